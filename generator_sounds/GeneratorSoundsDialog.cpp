/*
 * Hands the caller a newly allocated themed message dialog, without an icon, as a plain
 * juce::AlertWindow pointer.
 */
#include "generator_sounds/GeneratorSoundsDialog.h"

#include "dialogs/QuelvoraMessageDialog.h"

namespace quelvora
{
    juce::AlertWindow* createGeneratorSoundsDialog (const juce::String& title, const juce::String& message, juce::Component* parent)
    {
        return new QuelvoraMessageDialog (title, message, juce::MessageBoxIconType::NoIcon, parent);
    }
}
