/*
 * Catches key presses anywhere in a dialog and decides whether they belong to an editor, to the
 * host or to the dialog itself. One shared listener sits on the window and its descendants; for
 * each key it looks upwards from the component concerned for a text field and an editor target,
 * then lets a pure rule choose the route. The rule sees only the key and two flags, so it needs no
 * live components. A false result leaves the key to the framework's normal handling.
 */
#include "dialogs/DialogTransportKeys.h"

#include "app/StartupHandOvers.h"
#include "dialogs/EditorKeyboardTarget.h"
#include "look_and_feel/ButtonKeys.h"

namespace quelvora
{
    namespace
    {
        // Raw flags can also carry mouse-button bits; masking with this set keeps a held mouse
        // button from making a plain key look modified.
        constexpr int anyModifier = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier
                                  | juce::ModifierKeys::altModifier;

        bool withoutModifiers (const juce::KeyPress& key)
        {
            return (key.getModifiers().getRawFlags() & anyModifier) == 0;
        }

        bool isEditorKey (const juce::KeyPress& key)
        {
            static const int plainKeys[] = { juce::KeyPress::spaceKey, juce::KeyPress::escapeKey, juce::KeyPress::F11Key,
                                             juce::KeyPress::deleteKey, juce::KeyPress::backspaceKey };

            for (auto code : plainKeys)
                if (key.getKeyCode() == code && withoutModifiers (key))
                    return true;

            // From here on only Ctrl combinations count, so a bare C typed inside an editor target
            // is not routed.
            if (! key.getModifiers().isCtrlDown())
                return false;

            // The key code may arrive in either case: 'z' becomes 'Z' and is found in the list.
            // Shift is not tested, so Ctrl+Shift+Z passes as well as Ctrl+Z.
            const auto letter = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());
            return juce::String ("ACDVXYZ").containsChar (letter);
        }

        bool isTransportKey (const juce::KeyPress& key)
        {
            const auto code = key.getKeyCode();

            if ((code == juce::KeyPress::spaceKey || code == juce::KeyPress::homeKey) && withoutModifiers (key))
                return true;

            // The whole flag set must equal Shift, so Ctrl+Shift+B does not match.
            return (code == 'B' || code == 'b') && key.getModifiers().getRawFlags() == juce::ModifierKeys::shiftModifier;
        }

        template <typename Type>
        Type* selfOrAncestor (juce::Component* component)
        {
            // The search begins at the component itself and ends after the top-level parent; a
            // null start gives null.
            for (; component != nullptr; component = component->getParentComponent())
                if (auto* found = dynamic_cast<Type*> (component))
                    return found;

            return nullptr;
        }
    }

    DialogTransportKeys::Route DialogTransportKeys::routeFor (const juce::KeyPress& key, bool typingIntoTextField,
                                                              bool insideEditorTarget)
    {
        if (typingIntoTextField)
            return Route::none;

        if (insideEditorTarget)
            return isEditorKey (key) ? Route::editor : Route::none;

        return isTransportKey (key) ? Route::global : Route::none;
    }

    DialogTransportKeys& DialogTransportKeys::instance()
    {
        static DialogTransportKeys listener;
        return listener;
    }

    void DialogTransportKeys::attach (juce::Component& component)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        auto& listener = instance();
        // Removing first makes a repeated attach harmless: the component ends up with one
        // registration.
        component.removeKeyListener (&listener);
        component.addKeyListener (&listener);

        for (auto* child : component.getChildren())
            attach (*child);
    }

    bool DialogTransportKeys::keyPressed (const juce::KeyPress& key, juce::Component* originating)
    {
        // The focused component is checked too, because the key can be reported for an ancestor of
        // the text field that has the focus.
        const auto typing = selfOrAncestor<juce::TextEditor> (originating) != nullptr
                         || selfOrAncestor<juce::TextEditor> (juce::Component::getCurrentlyFocusedComponent()) != nullptr;
        auto* target = selfOrAncestor<ui::EditorKeyboardTarget> (originating);

        // In a dialog, Space on the focused button presses it before it could start the transport.
        if (! typing && target == nullptr && lookandfeel::pressFocusedButton (key, originating))
            return true;

        switch (routeFor (key, typing, target != nullptr))
        {
            // The target cannot be null here: this route is returned only when the flag passed in
            // said that one was found.
            case Route::editor: return target->handleEditorKey (key, originating);
            // With no handler installed the key counts as unused and travels on.
            case Route::global: return globalShortcutKeyHandler ? globalShortcutKeyHandler (key) : false;
            case Route::none:   break;
        }

        return false;
    }
}
