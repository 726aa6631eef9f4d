/*
 * Builds the library's dialog as a QuelvoraMessageDialog but returns the base type, hiding the
 * themed class from callers.
 */
#include "windows/GeneratorSoundsDialog.h"

#include "look_and_feel/QuelvoraMessageDialog.h"

namespace quelvora
{
    juce::AlertWindow* createGeneratorSoundsDialog (const juce::String& title, const juce::String& message, juce::Component* parent)
    {
        return new QuelvoraMessageDialog (title, message, juce::MessageBoxIconType::NoIcon, parent);
    }
}
