/** Styling of plug-in and scanner panels from the current theme, and the user colour filter on top of
    the design colour roles.

    The filter is configured by one process-wide record that nothing in this program writes, so it stays
    off and every colour passes unchanged; the same record carries the text-size factor that the font
    getters of the windows read. Message thread only; the record is read without a lock.
*/
#pragma once

#include "theme/QuelvoraDesign.h"

#include <juce_gui_basics/juce_gui_basics.h>

class QuelvoraKnobLookAndFeel;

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

struct QuelvoraPluginUITheme
{
    /** A design colour role passed through the user colour filter. */
    static juce::Colour roleColour (QuelvoraDesign::ColourRole role);

    /** The one knob look-and-feel of the panel controls, made on first use and destroyed at exit: every
        component styled with it must be deleted before the process ends. */
    static QuelvoraKnobLookAndFeel& knobLookAndFeel();

    /** Gives the editor the knob look-and-feel as a console field, with the theme's font and colours;
        tall selects the taller variant (more room above and below, the panel colour behind). */
    static void styleTextEditor (juce::TextEditor& editor, bool tall);

    /** Gives the button the knob look-and-feel, registers it for the hover fade and colours it, with
        accent as its quelvoraAccent colour. */
    static void styleButton (juce::TextButton& button, juce::Colour accent);

    QuelvoraPluginUITheme() = delete;
};
