// Why a popup menu closes, as the program's hook hears it, and the rule that keeps a menu under the
// mouse open while the application has lost the focus. Real menus on the test's X display.
#include "tests/support/WindowTestSupport.h"
#include "tests/framework_patches/XServerProbe.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace quelvora::test;

namespace
{
    // One call of the hook. The window pointer serves for comparison only, since the menu may be
    // deleted soon after the report.
    struct Dismissal
    {
        std::string reason;
        juce::Component* window;
        bool isSubmenu;
    };

    // Global because the hook is a free function that cannot reach the fixture. It outlives a
    // single test, so SetUp must empty it.
    std::vector<Dismissal> dismissals;

    void recordDismissal (const char* reason, juce::Component* window, bool isSubmenu)
    {
        dismissals.push_back ({ reason, window, isSubmenu });
    }

    /** The component the menus are attached to; it records the keys a menu hands back to it. */
    struct Host : public juce::Component
    {
        Host() { setWantsKeyboardFocus (true); }

        bool keyPressed (const juce::KeyPress& key) override
        {
            keys.push_back (key);
            // Reports the key as used, so it is not offered to anything else.
            return true;
        }

        std::vector<juce::KeyPress> keys;
    };

    /** The framework's menu windows on the desktop, the top-level one first. */
    std::vector<juce::Component*> menuWindows()
    {
        // Selects by name and visibility, which leaves out the host window and menus already
        // hidden. Callers take the front as the top-level menu and the back as its submenu.
        std::vector<juce::Component*> windows;
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c->getName() == "menu" && c->isVisible())
                windows.push_back (c);

        return windows;
    }

    // Calls the window directly, without the X server, so the key reaches this window whichever
    // one has the focus. Its handler has run on return, so the tests can check the reports at
    // once.
    void press (juce::Component* window, int keyCode)
    {
        window->keyPressed (juce::KeyPress (keyCode));
    }

    class PopupMenuDismissal : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // A fatal failure in SetUp skips the test body, but TearDown still runs, so it has to
            // cope with a menu that was never opened.
            ASSERT_TRUE (probe.connected()) << "window tests need an X display (the test command starts Xvfb)";
            dismissals.clear();
            juce::juce_quelvoraPopupMenuEnded = recordDismissal;

            showOnDesktop (host, { 200, 200, 300, 200 });
            // The X server refuses to give the focus to a window that is not viewable, so this
            // wait must come before the focus request.
            ASSERT_TRUE (runLoopUntil ([this] { return isViewableOnTheServer (host); }));
            host.toFront (true);
            probe.focus ((unsigned long) host.getPeer()->getNativeHandle());
            ASSERT_TRUE (runLoopUntil ([] { return juce::Process::isForegroundProcess(); }));
            // Clear of the host, which covers 200 to 500 across and 200 to 400 down, so that a
            // menu does not open under the pointer and react to it.
            probe.movePointerTo (1000, 800);
        }

        void TearDown() override
        {
            // The hook goes first, so that the closing below is not recorded.
            juce::juce_quelvoraPopupMenuEnded = nullptr;
            juce::PopupMenu::dismissAllActiveMenus();

            // The menu's callback comes asynchronously; the next test must not meet it.
            runLoopUntil ([this] { return menuWindows().empty() && (! opened || *result != -1); });
        }

        /** Opens a menu with an item, a submenu of two items and another item, and waits for it. */
        juce::Component* openMenu()
        {
            juce::PopupMenu inner;
            inner.addItem (11, "Inner one");
            inner.addItem (12, "Inner two");

            juce::PopupMenu menu;
            menu.addItem (1, "First");
            menu.addSubMenu ("More", inner);
            menu.addItem (2, "Second");

            opened = true;
            // The callback holds its own share of the result, so a late call still writes to live
            // memory. It receives the chosen item's id, or 0 if the menu closed without a choice.
            menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&host),
                                [chosenItem = result] (int chosen) { *chosenItem = chosen; });

            // A function that returns a value cannot use the fatal ASSERT checks. It returns null
            // on failure, and the tests assert on that.
            EXPECT_TRUE (runLoopUntil ([] { return menuWindows().size() == 1; }));
            return menuWindows().empty() ? nullptr : menuWindows().front();
        }

        // The first down key highlights First, the second highlights More, and the right key opens
        // its submenu. This relies on nothing being highlighted beforehand.
        juce::Component* openSubmenu (juce::Component* top)
        {
            press (top, juce::KeyPress::downKey);
            press (top, juce::KeyPress::downKey);
            press (top, juce::KeyPress::rightKey);
            EXPECT_TRUE (runLoopUntil ([] { return menuWindows().size() == 2; }));
            return menuWindows().size() == 2 ? menuWindows().back() : nullptr;
        }

        XServerProbe probe;
        Host host;
        // -1 means that the callback has not come yet. It cannot be confused with an item's id or
        // with the 0 of a dismissed menu.
        std::shared_ptr<int> result = std::make_shared<int> (-1);
        // Tells TearDown whether a callback is due. Without it, a test that opened no menu would
        // wait for a result that stays -1.
        bool opened = false;
    };
}

TEST_F (PopupMenuDismissal, EscapeInASubmenuReportsTheSubmenuAndClosesTheWholeChain)
{
    auto* top = openMenu();
    ASSERT_NE (top, nullptr);
    auto* submenu = openSubmenu (top);
    ASSERT_NE (submenu, nullptr);

    press (submenu, juce::KeyPress::escapeKey);

    // Two windows close but one report is made, naming the submenu where the key was pressed. The
    // size is asserted before the entry is read.
    ASSERT_EQ (dismissals.size(), 1u);
    EXPECT_EQ (dismissals[0].reason, "escape key");
    EXPECT_EQ (dismissals[0].window, submenu);
    EXPECT_TRUE (dismissals[0].isSubmenu);
    EXPECT_TRUE (runLoopUntil ([] { return menuWindows().empty(); }));
    EXPECT_TRUE (runLoopUntil ([this] { return *result == 0; }));
}

TEST_F (PopupMenuDismissal, LeftKeyHidesOnlyASubmenuAndInATopLevelMenuGoesToTheAttachedComponent)
{
    auto* top = openMenu();
    ASSERT_NE (top, nullptr);

    press (top, juce::KeyPress::leftKey);
    // With no submenu to hide, the key closes nothing and is handed to the host.
    EXPECT_TRUE (dismissals.empty());
    ASSERT_EQ (host.keys.size(), 1u);
    EXPECT_EQ (host.keys[0].getKeyCode(), juce::KeyPress::leftKey);

    auto* submenu = openSubmenu (top);
    ASSERT_NE (submenu, nullptr);
    press (submenu, juce::KeyPress::leftKey);

    ASSERT_EQ (dismissals.size(), 1u);
    EXPECT_EQ (dismissals[0].reason, "left key");
    EXPECT_EQ (dismissals[0].window, submenu);
    EXPECT_TRUE (dismissals[0].isSubmenu);
    EXPECT_TRUE (runLoopUntil ([] { return menuWindows().size() == 1; }));
    EXPECT_EQ (menuWindows().front(), top);
    // Still no callback: the menu as a whole remains open, and TearDown closes it.
    EXPECT_EQ (*result, -1);
}

TEST_F (PopupMenuDismissal, ReturnOnAnItemReportsItemChosenAndChoosesIt)
{
    auto* top = openMenu();
    ASSERT_NE (top, nullptr);

    // A new menu has nothing highlighted, so one down key reaches First, whose id is 1.
    press (top, juce::KeyPress::downKey);
    press (top, juce::KeyPress::returnKey);

    ASSERT_EQ (dismissals.size(), 1u);
    EXPECT_EQ (dismissals[0].reason, "item chosen");
    EXPECT_EQ (dismissals[0].window, top);
    EXPECT_FALSE (dismissals[0].isSubmenu);
    EXPECT_TRUE (runLoopUntil ([this] { return *result == 1; }));
}

TEST_F (PopupMenuDismissal, DismissAllActiveMenusReportsEachWindowOnlyWhenThereAreMenus)
{
    // With no menu open the call returns false and the hook stays silent.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_TRUE (dismissals.empty());

    auto* top = openMenu();
    ASSERT_NE (top, nullptr);
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());

    ASSERT_EQ (dismissals.size(), 1u);
    EXPECT_EQ (dismissals[0].reason, "dismissAllActiveMenus");
    EXPECT_EQ (dismissals[0].window, top);
    EXPECT_TRUE (runLoopUntil ([] { return menuWindows().empty(); }));
}

TEST_F (PopupMenuDismissal, AMenuUnderTheMouseStaysOpenWhenAnotherApplicationTakesTheFocus)
{
    auto* top = openMenu();
    ASSERT_NE (top, nullptr);

    // Over the first item, which opens no submenu.
    const auto bounds = top->getScreenBounds();
    // The three items share the height about equally, so a sixth of the way down is the middle of
    // the first: in a menu 72 high, 12 down in an item of 24. Over More, a submenu would open and
    // spoil the window count below.
    probe.movePointerTo (bounds.getCentreX(), bounds.getY() + bounds.getHeight() / 6);
    // Passing true includes child components, because the pointer is over an item inside the menu
    // window.
    ASSERT_TRUE (runLoopUntil ([top] { return top->isMouseOver (true); }));

    probe.focusAnotherApplication();
    // Without this wait, the quiet period below could pass while the application still had the
    // focus, and so would prove nothing.
    ASSERT_TRUE (runLoopUntil ([] { return ! juce::Process::isForegroundProcess(); }));

    // Many position checks later (the menu looks at the mouse 20 times a second), it is still open.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
    // The 500 ms give the menu about ten checks, none of which may close it.
    EXPECT_TRUE (dismissals.empty());
    EXPECT_EQ (menuWindows().size(), 1u);

    // With the mouse outside it, the next check closes it.
    probe.movePointerTo (1000, 800);
    ASSERT_TRUE (runLoopUntil ([] { return ! dismissals.empty(); }, 2000));
    EXPECT_EQ (dismissals[0].reason, "focus lost, mouse outside (another app in front)");
    EXPECT_EQ (dismissals[0].window, top);
    EXPECT_FALSE (dismissals[0].isSubmenu);
    EXPECT_TRUE (runLoopUntil ([] { return menuWindows().empty(); }));
    // The test does not set this flag itself, so this checks that it is on by default.
    EXPECT_TRUE (juce::juce_quelvoraMenuChildFocusCountsAsApp);
}
