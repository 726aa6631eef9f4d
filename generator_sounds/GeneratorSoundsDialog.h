/** The message window of the generator-sound library, kept apart so that the themed message dialog can
    take its place without touching the library's logic. */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quelvora
{
    /** A new message window with this title and message, no icon and no buttons yet, centred over the
        parent when there is one; the caller adds the buttons and enters its modal state. */
    juce::AlertWindow* createGeneratorSoundsDialog (const juce::String& title, const juce::String& message, juce::Component* parent);
}
