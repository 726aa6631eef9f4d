/** Styling of plug-in and scanner panels from the current theme: design colour roles through the user
    colour filter, and the knob look-and-feel on the panels' editors and buttons. Message thread only.
*/
#pragma once

#include "theme/ColorFilter.h"
#include "theme/QuelvoraDesign.h"

#include <juce_gui_basics/juce_gui_basics.h>

class QuelvoraKnobLookAndFeel;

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
