/** The look-and-feel a message dialog's skin is built on. */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quelvora
{
    using MessageDialogSkinBase = juce::LookAndFeel_V4;
}
