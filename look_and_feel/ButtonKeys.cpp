/*
 * Turns a plain Space into a click by walking up from the focused component to the nearest button,
 * which alone decides the outcome.
 */
#include "look_and_feel/ButtonKeys.h"

namespace quelvora::lookandfeel
{
    bool isPlainSpace (const juce::KeyPress& key)
    {
        // Mouse-button flags stay outside the mask, so Space still counts while a mouse button is
        // held.
        constexpr int anyModifier = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier
                                  | juce::ModifierKeys::altModifier | juce::ModifierKeys::commandModifier;

        return key.getKeyCode() == juce::KeyPress::spaceKey && (key.getModifiers().getRawFlags() & anyModifier) == 0;
    }

    bool pressFocusedButton (const juce::KeyPress& key, juce::Component* focused)
    {
        if (! isPlainSpace (key))
            return false;

        for (auto* component = focused; component != nullptr; component = component->getParentComponent())
        {
            if (auto* button = dynamic_cast<juce::Button*> (component))
            {
                // An unusable button ends the search, so an outer button never gets its key.
                if (! button->isEnabled() || ! button->isShowing() || ! button->hasKeyboardFocus (true))
                    return false;

                button->triggerClick();
                return true;
            }
        }

        return false;
    }
}
