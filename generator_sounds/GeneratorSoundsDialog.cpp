#include "generator_sounds/GeneratorSoundsDialog.h"

namespace quelvora
{
    juce::AlertWindow* createGeneratorSoundsDialog (const juce::String& title, const juce::String& message, juce::Component* parent)
    {
        return new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, parent);
    }
}
