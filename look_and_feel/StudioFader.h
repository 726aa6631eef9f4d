/** The studio fader of the photographic studio renderer: a recessed slot with a photographed overlay
    and scale ticks, a glowing value fill, and a thumb that is a photographed cap on vertical faders
    (painted by hand when the photograph is missing) and a round knob on horizontal ones.

    Threading: paint code on the message thread; no state of its own.
*/
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace quelvora::studio
{
    /** A linear fader in area. position is the thumb's coordinate along the axis (y for vertical faders,
        x for horizontal ones); zeroPosition is the coordinate of the value 0 for a bipolar fader, or
        negative when the fader is not bipolar. */
    void drawFader (juce::Graphics& g, juce::Rectangle<float> area, float position, bool vertical, juce::Colour colour,
                    bool enabled, float hover, bool focused, float zeroPosition);

    namespace detail
    {
        /** The slot along the middle of a fader's area. */
        juce::Rectangle<float> faderSlot (juce::Rectangle<float> area, bool vertical);

        /** The cap of a vertical fader centred on the slot's axis at the position. */
        juce::Rectangle<float> faderCap (juce::Rectangle<float> area, juce::Rectangle<float> slot, float position);

        /** The value fill inside the slot: from the thumb to the slot's end, or between the thumb and
            the zero position when that is not negative. */
        juce::Rectangle<float> faderFill (juce::Rectangle<float> slot, float position, bool vertical, float zeroPosition);

        /** The 3 x 3 cells of the slot overlay: where each source cell of the scaled photograph goes. */
        struct NinePatchCell
        {
            juce::Rectangle<int> source;
            juce::Rectangle<float> destination;
        };

        /** The overlay's cells around the slot for a photograph of photoWidth pixels scaled to overlay;
            empty when the photograph is too small for its borders. */
        std::vector<NinePatchCell> slotOverlayCells (juce::Rectangle<float> slot, int photoWidth, juce::Rectangle<int> overlay);
    }
}
