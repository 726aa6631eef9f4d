/** The message window of the generator-sound library: a themed message dialog, made in one place apart
    from the library's logic. */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quelvora
{
    /** A new message dialog with this title and message, no icon and no buttons yet, placed over the
        parent's window when there is one; the caller adds the buttons and enters its modal state. */
    juce::AlertWindow* createGeneratorSoundsDialog (const juce::String& title, const juce::String& message, juce::Component* parent);
}
