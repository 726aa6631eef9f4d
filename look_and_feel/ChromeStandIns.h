/** Two small chrome pictures that the look-and-feels draw with: the power-switch toggle of tick boxes
    and toggle buttons, and the magnifier of search fields. They follow the shared chrome drawings
    exactly, so a caller can move to quelvora::chrome::drawPowerToggle and QuelvoraVectorUI::drawIcon
    (icon 6) by renaming the call once those are part of the program.

    Stateless; they read the theme on every call. Message thread only.
*/
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quelvora::lookandfeel
{
    /** A rounded switch body with a power symbol, lit in colour when on; hover 0..1. With symbolOnly the
        body and its outline are left out. Nothing for an area under 6 pixels either way. */
    void drawPowerSwitch (juce::Graphics&, juce::Rectangle<float> area, bool on, juce::Colour colour,
                          float hover, bool pressed, bool symbolOnly);

    /** The magnifier line icon stroked into the square that fits the area. Nothing under 2 pixels. */
    void drawMagnifier (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour);
}
