/** The keyboard rule every button of the system's windows follows beside the framework's own (which
    presses a focused button with Return only): Space presses the focused button too, as on every desktop.
    Windows and dialogs that route keys elsewhere ask this first. Message thread only.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quelvora::lookandfeel
{
    /** True when the key is Space without Shift, Ctrl, Alt or Command. */
    bool isPlainSpace (const juce::KeyPress& key);

    /** Presses the button when the key is a plain Space and the component is an enabled, showing
        button that has the keyboard focus (or lies inside one); true when it pressed it. */
    bool pressFocusedButton (const juce::KeyPress& key, juce::Component* focused);
}
