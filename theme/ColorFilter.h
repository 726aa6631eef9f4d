/** The user colour filter on top of the design colour roles, and the text-size factor.

    The filter is configured by one process-wide record that nothing in this program writes, so it stays
    off and every colour passes unchanged; the same record carries the text-size factor that the font
    getters of the windows read. Message thread only; the record is read without a lock.
*/
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quelvora
{
    /** The user colour filter and the text-size factor. */
    struct ColorFilterSettings
    {
        bool enabled = false;
        float brightness = 0.0f;      ///< -1..1: negative darkens, positive lifts toward white
        float contrast = 1.0f;        ///< 0.25..3 around mid grey
        float saturation = 1.0f;      ///< 0..2 around the luminance
        float vibrance = 1.0f;        ///< 0..2, acting more on weakly saturated colours
        float hueShiftDegrees = 0.0f;
        float temperature = 0.0f;     ///< -1..1: negative bluer, positive redder
        float tint = 0.0f;            ///< -1..1: negative greener, positive toward magenta
        float textScale = 1.25f;      ///< not used by the filter; font getters clamp it to 0.8..3
    };

    /** The one record; constant-initialised, alive for the whole process. */
    inline ColorFilterSettings& colorFilterSettings()
    {
        static ColorFilterSettings settings;
        return settings;
    }

    /** The text-size factor as every font getter reads it: the record's textScale clamped to 0.8..3. */
    inline float textSizeFactor()
    {
        const auto f = colorFilterSettings().textScale;
        return f < 0.8f ? 0.8f : (f > 3.0f ? 3.0f : f);
    }

    /** The colour passed through the user colour filter; unchanged while the filter is off. */
    juce::Colour applyCustomColorToColour (juce::Colour colour);
}
