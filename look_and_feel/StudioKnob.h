/** The studio knob and key of the photographic studio renderer: a photographed knob cap on a socket
    inside a value arc, painted by hand when a photograph is missing, and a raised hardware key for
    buttons, toggles and combo boxes. Colours come from the studio look and the caller's colour.

    Threading: paint code on the message thread; the painted knob-body cache has no lock.
*/
#pragma once

#include "look_and_feel/StudioLook.h"

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <map>

namespace quelvora::studio
{
    /** A rotary knob in area: value arc over a track, the knob cap, pointer and ring. proportion is the
        value 0..1; angles are radians clockwise from twelve o'clock. Nothing below 8 x 8 pixels. */
    void drawKnob (juce::Graphics& g, juce::Rectangle<float> area, float proportion, float startAngle, float endAngle,
                   juce::Colour colour, bool enabled, float hover, bool bipolar, bool focused);

    /** A raised key; lit paints the face in colour (an accent key), pressed is the button-down state. */
    void drawKey (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, bool lit, bool pressed,
                  float hover, bool enabled, bool focused, float cornerRadius, bool rounded);

    namespace detail
    {
        /** The radii of a knob in its area. */
        struct KnobGeometry
        {
            juce::Point<float> centre;
            float radius = 0;       ///< half the smaller side
            float track = 0;        ///< track width
            float arcRadius = 0;
            float bodyRadius = 0;   ///< the cap's radius, smaller when it sits in a socket
        };

        KnobGeometry knobGeometry (juce::Rectangle<float> area, bool socket);

        /** The painted knob body of about size pixels across (at least 8), on a transparent image half
            as large again; cached per diameter and theme. */
        juce::Image knobBody (float size, const Look& look);

        /** Paints a knob body (shadow, body, face, rims) whose disc fills area's width. */
        void paintKnobBody (juce::Graphics& g, juce::Rectangle<float> area, const Look& look);

        /** The cache key of a body of diameter d in the current theme: the diameter, the palette's panel,
            panelAlt, accent and bg colours and its light flag, separated by ':'. */
        juce::String knobBodyKey (int diameter);

        std::map<juce::String, juce::Image>& knobBodyCache();

        /** The body cache is emptied at the next miss once it holds more than this many entries. */
        constexpr std::size_t maximumKnobBodies = 96;
    }
}
