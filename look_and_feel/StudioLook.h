/** The colours of the photographic studio renderer: one record derived from the current theme on every
    call, so a theme change shows on the next paint.

    Read by the dialog title bar and its window buttons, and by the studio knob, key and fader painters
    for components under the studio-skin property.
*/
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quelvora::studio
{
    /** A plain value record; "a -> b by t" below means a.interpolatedWith (b, t). */
    struct Look
    {
        bool light = false;            ///< the effective palette is a light one
        juce::Colour body;             ///< panel tone of studio hardware
        juce::Colour bodyHighlight;
        juce::Colour bodyShadow;
        juce::Colour plate;
        juce::Colour plateTop;
        juce::Colour plateBottom;
        juce::Colour screen;
        juce::Colour screenEdge;
        juce::Colour screenText;
        juce::Colour accent;           ///< colour role 22
        juce::Colour accent2;          ///< the palette's accent2, or accent when that is fully transparent
        juce::Colour hot;              ///< the palette's hot, or 0xffff8a3d when that is fully transparent
        juce::Colour text;             ///< colour role 18
        juce::Colour dim;              ///< colour role 19
        juce::Colour line;
        juce::Colour glow;
        juce::Colour metalLight;
        juce::Colour metalMid;
        juce::Colour metalDark;
        juce::Colour ink;
        juce::Colour shadow;
        juce::Colour sheen;
        juce::Colour track;
        juce::Colour knobHighlight;
        juce::Colour knobFace;
    };

    /** The look of the current theme, computed afresh. */
    Look look();
}
