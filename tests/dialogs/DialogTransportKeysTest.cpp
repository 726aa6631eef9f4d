// The dialog keys: what goes to an editor, what to the global shortcut handler, and what stays.
#include "app/StartupHandOvers.h"
#include "dialogs/DialogTransportKeys.h"
#include "dialogs/EditorKeyboardTarget.h"

#include <gtest/gtest.h>

namespace
{
    using quelvora::DialogTransportKeys;
    using Route = DialogTransportKeys::Route;
    using juce::KeyPress;
    using juce::ModifierKeys;

    // Plain ints, so that a case can combine them with |, as in shift | ctrl, before press() wraps
    // the result in ModifierKeys.
    constexpr int shift = ModifierKeys::shiftModifier, ctrl = ModifierKeys::ctrlModifier, alt = ModifierKeys::altModifier;

    // The text character stays 0, so a press is told apart by key code and modifiers alone.
    KeyPress press (int code, int modifiers = 0) { return KeyPress (code, ModifierKeys (modifiers), 0); }

    TEST (DialogTransportKeys, RoutingTable)
    {
        struct Case
        {
            const char* name;
            KeyPress key;
            // typing says that the key's origin is a text field, editor that an editor encloses
            // it. The table gives both directly, so no components are needed here.
            bool typing, editor;
            Route expected;
        };

        // Typing beats an enclosing editor, and an enclosing editor replaces the global keys
        // instead of adding to them: home and shift+B are global without an editor but go nowhere
        // inside one. Modifiers must match exactly, so shift+B is routed while B alone and
        // ctrl+shift+B are not; the letter's case makes no difference.
        const Case cases[] = {
            { "space typed into a text field", press (KeyPress::spaceKey), true, true, Route::none },
            { "space, no editor", press (KeyPress::spaceKey), false, false, Route::global },
            { "home, no editor", press (KeyPress::homeKey), false, false, Route::global },
            { "shift+B, no editor", press ('B', shift), false, false, Route::global },
            { "shift+b, no editor", press ('b', shift), false, false, Route::global },
            { "ctrl+shift+B, no editor", press ('B', shift | ctrl), false, false, Route::none },
            { "B alone, no editor", press ('B'), false, false, Route::none },
            { "shift+space, no editor", press (KeyPress::spaceKey, shift), false, false, Route::none },
            { "F11, no editor", press (KeyPress::F11Key), false, false, Route::none },
            { "space in an editor", press (KeyPress::spaceKey), false, true, Route::editor },
            { "escape in an editor", press (KeyPress::escapeKey), false, true, Route::editor },
            { "F11 in an editor", press (KeyPress::F11Key), false, true, Route::editor },
            { "delete in an editor", press (KeyPress::deleteKey), false, true, Route::editor },
            { "backspace in an editor", press (KeyPress::backspaceKey), false, true, Route::editor },
            { "alt+delete in an editor", press (KeyPress::deleteKey, alt), false, true, Route::none },
            { "ctrl+shift+Z in an editor", press ('Z', ctrl | shift), false, true, Route::editor },
            { "ctrl+a in an editor", press ('a', ctrl), false, true, Route::editor },
            { "ctrl+B in an editor", press ('B', ctrl), false, true, Route::none },
            { "Z alone in an editor", press ('Z'), false, true, Route::none },
            { "home in an editor", press (KeyPress::homeKey), false, true, Route::none },
            { "shift+B in an editor", press ('B', shift), false, true, Route::none },
        };

        for (const auto& c : cases)
            EXPECT_EQ (DialogTransportKeys::routeFor (c.key, c.typing, c.editor), c.expected) << c.name;
    }

    // Stands in the component tree as an editor and takes whatever key it is offered, keeping the
    // key and the component it came from.
    struct Editor : juce::Component, quelvora::ui::EditorKeyboardTarget
    {
        bool handleEditorKey (const KeyPress& key, juce::Component* originating) override
        {
            received.add (key);
            from = originating;
            return true;
        }

        juce::Array<KeyPress> received;
        juce::Component* from = nullptr;
    };

    /** The global handler, recording the keys it gets, for one test. */
    struct ScopedGlobalHandler
    {
        ScopedGlobalHandler()
        {
            // The handler is process-wide and this lambda holds this, so the destructor has to
            // clear it before the recorder goes; otherwise a later key would reach a dead object.
            quelvora::globalShortcutKeyHandler = [this] (const KeyPress& key) { keys.add (key); return true; };
        }
        ~ScopedGlobalHandler() { quelvora::globalShortcutKeyHandler = nullptr; }
        juce::Array<KeyPress> keys;
    };

    TEST (DialogTransportKeys, KeysGoToTheNearestEditorOrTheGlobalHandler)
    {
        // The tree is window > editor > (inside, field), with outside next to the editor. Nothing
        // is shown or focused, because keyPressed is called directly with the originating
        // component.
        auto& keys = DialogTransportKeys::instance();
        Editor editor;
        juce::TextButton inside, outside;
        juce::TextEditor field;
        juce::Component window;
        window.addChildComponent (editor);
        editor.addChildComponent (inside);
        editor.addChildComponent (field);
        window.addChildComponent (outside);

        // Space from outside is routed to the global handler, which is not set yet; this must
        // therefore run before the recorder below is created.
        EXPECT_FALSE (keys.keyPressed (press (KeyPress::spaceKey), &outside)) << "an empty handler handles nothing";

        ScopedGlobalHandler global;

        EXPECT_TRUE (keys.keyPressed (press ('Z', ctrl | shift), &inside));
        // The editor is told of the button where the key began, not of itself.
        EXPECT_EQ (editor.from, &inside);
        EXPECT_FALSE (keys.keyPressed (press (KeyPress::homeKey), &inside));
        EXPECT_FALSE (keys.keyPressed (press (KeyPress::spaceKey), &field)) << "typing wins";
        // One key, the ctrl+shift+Z: neither the refused home nor the typed space got here.
        EXPECT_EQ (editor.received.size(), 1);

        EXPECT_TRUE (keys.keyPressed (press (KeyPress::spaceKey), &outside));
        // A key without an originating component counts as having no editor around it.
        EXPECT_TRUE (keys.keyPressed (press (KeyPress::homeKey), nullptr));
        // The recorder was in place for the editor's keys too, so a count of 2 also shows that
        // none of those leaked to the global handler.
        EXPECT_EQ (global.keys.size(), 2);
    }
}
