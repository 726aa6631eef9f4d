// Dialog windows on the desktop under Xvfb: the set-up, title-bar dragging with its memory, message
// dialog placement and the dialog keys.
#include "dialogs/DialogTransportKeys.h"
#include "dialogs/DialogWindowSetup.h"
#include "painters/DraggablePopup.h"
#include "dialogs/QuelvoraDialogWindowLookAndFeel.h"
#include "look_and_feel/QuelvoraMessageDialog.h"
#include "app/StartupHandOvers.h"
#include "look_and_feel/QuelvoraLookAndFeel.h"
#include "tests/support/WindowTestSupport.h"
#include "tests/support/X11Window.h"

#include <gtest/gtest.h>

namespace
{
    using quelvora::draggablepopup::WindowMemory;
    using quelvora::test::runLoopUntil;
    using R = juce::Rectangle<int>;

    class DialogWindows : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // A skip in SetUp also keeps the test body from running, so the tests below can rely
            // on a display.
            if (! quelvora::test::x11::displayAvailable())
                GTEST_SKIP() << "no X display";

            quelvora::test::ignoreXErrorsAsTheApplicationDoes();
            // The remembered places are shared by the whole process and found by window name, so
            // one left by an earlier test would move a dialog opened here.
            quelvora::draggablepopup::sessionPlaces().clear();
        }

        /** A dialog window with content, sized, not yet on the desktop. */
        static std::unique_ptr<juce::DialogWindow> makeDialog (const juce::String& name, int width, int height)
        {
            auto window = std::make_unique<juce::DialogWindow> (name, juce::Colours::darkgrey, true, true);
            auto* content = new juce::Component();
            content->setSize (width, height);
            // The window takes ownership of the content and sizes itself around it, so width and
            // height are those of the content, and the window comes out larger by its title bar
            // and borders.
            window->setContentOwned (content, true);
            return window;
        }

        // Counts through all levels below the component, since a tooltip window may sit in the
        // content as well as directly in the window. The component itself is not counted.
        static int tooltipWindowsIn (juce::Component& component)
        {
            int count = 0;

            for (auto* child : component.getChildren())
                count += (dynamic_cast<juce::TooltipWindow*> (child) != nullptr ? 1 : 0) + tooltipWindowsIn (*child);

            return count;
        }

        /** A mouse event on the window at a point of its own. */
        static juce::MouseEvent eventAt (juce::Component& window, juce::Point<int> local, juce::Point<int> downAt, bool dragged)
        {
            const auto now = juce::Time::getCurrentTime();
            // Both points are in the window's own coordinates, and the window is both the event's
            // component and its originator, as for a press on the bare title bar. The zeros are
            // pressure, orientation, rotation and tilt.
            return { juce::Desktop::getInstance().getMainMouseSource(), local.toFloat(), juce::ModifierKeys::leftButtonModifier,
                     0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &window, &window, now, downAt.toFloat(), now, 1, dragged };
        }
    };

    TEST_F (DialogWindows, SetUpGivesTitleBarLimitsTooltipAndMemoryOnceEvenWhenRepeated)
    {
        auto window = makeDialog ("Set-up dialog", 822, 840);
        quelvora::configureDialogWindow (*window, true, 20);
        // The property holds the address of the window's WindowMemory as an integer. It is read
        // between the two calls, so that the comparison below shows whether the second call
        // replaced the object.
        const auto memory = window->getProperties()[WindowMemory::propertyId];
        quelvora::configureDialogWindow (*window, true, 20);

        EXPECT_FALSE (window->isUsingNativeTitleBar());
        // The requested height of 20 is raised to 32.
        EXPECT_EQ (window->getTitleBarHeight(), 32) << "at least 32";
        EXPECT_EQ (&window->getLookAndFeel(), &quelvora::sharedDialogWindowLookAndFeel());
        // A component without a look of its own inherits its parent's, so the content would take
        // on the dialog look unless the set-up prevents it.
        EXPECT_NE (&window->getContentComponent()->getLookAndFeel(), &quelvora::sharedDialogWindowLookAndFeel())
            << "the content keeps its own look";
        EXPECT_EQ (window->getProperties()[WindowMemory::propertyId], memory);
        // Two missing properties would also compare equal; a non-zero address rules that out.
        EXPECT_NE ((juce::int64) memory, 0);
        EXPECT_EQ (tooltipWindowsIn (*window), 1);
        EXPECT_TRUE ((bool) window->getProperties()["quelvoraPopupGlass"]);

        // At least the window's size, at most the display's user area less 96 by 112 (whatever screen the
        // display has, as long as it is larger than the smallest limits).
        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window->getScreenBounds());
        ASSERT_NE (display, nullptr);
        // Below these sizes the floors of 360 by 260 would take over and the subtraction expected
        // further down would not hold.
        ASSERT_GT (display->userArea.getWidth() - 96, 360);
        ASSERT_GT (display->userArea.getHeight() - 112, 260);
        auto* constrainer = window->getConstrainer();
        ASSERT_NE (constrainer, nullptr);
        EXPECT_EQ (constrainer->getMaximumWidth(), display->userArea.getWidth() - 96);
        EXPECT_EQ (constrainer->getMaximumHeight(), display->userArea.getHeight() - 112);
        // 822 plus the borders is above the smallest minimum of 320, so the window's own width
        // becomes the limit.
        EXPECT_EQ (constrainer->getMinimumWidth(), window->getWidth());
    }

    TEST_F (DialogWindows, AWindowThatHasATooltipWindowGetsNoSecond)
    {
        auto window = makeDialog ("Own tips", 400, 300);
        // This tooltip window makes itself a child of the content, one level below the window, so
        // the set-up has to search deeper than the window's direct children to find it.
        juce::TooltipWindow own (window->getContentComponent(), 600);
        quelvora::configureDialogWindow (*window, false, 38);

        EXPECT_EQ (tooltipWindowsIn (*window), 1);
        EXPECT_FALSE (window->getProperties().contains ("quelvoraDialogTooltip"));
        // The content shows the local tooltip window without owning it, so it is detached before
        // the two are destroyed.
        window->getContentComponent()->removeChildComponent (&own);
    }

    TEST_F (DialogWindows, TitleBarDragStopsAtTheScreenEdgeAndIsRememberedForTheNextWindow)
    {
        auto window = makeDialog ("Dragged dialog", 400, 300);
        quelvora::configureDialogWindow (*window, true, 38);
        // A known start makes the expected place below computable: dragging 20 pixels up from y =
        // 100 gives 80.
        window->setTopLeftPosition (100, 100);
        window->addToDesktop();
        window->setVisible (true);

        // Goes back from the stored integer to the pointer, so that the test can hand mouse events
        // straight to the object instead of moving the real pointer.
        auto* memory = reinterpret_cast<WindowMemory*> ((juce::pointer_sized_int) (juce::int64) window->getProperties()[WindowMemory::propertyId]);
        ASSERT_NE (memory, nullptr);
        const auto titleBar = window->getTitleBarArea();
        // The vertical middle of the title bar, 40 pixels in from its left edge.
        const auto grip = titleBar.getCentre().withX (titleBar.getX() + 40);

        // A click without a move records nothing.
        memory->mouseDown (eventAt (*window, grip, grip, false));
        // The press alone starts the drag state; a place is stored on release, and then only if
        // the window was dragged.
        EXPECT_TRUE (memory->isDragging());
        memory->mouseUp (eventAt (*window, grip, grip, false));
        EXPECT_TRUE (quelvora::draggablepopup::sessionPlaces().empty());

        // Dragging 5000 pixels to the right stops at the screen's right edge.
        memory->mouseDown (eventAt (*window, grip, grip, false));
        const auto far = grip + juce::Point<int> (5000, -20);
        memory->mouseDrag (eventAt (*window, far, grip, true));
        const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        // The wanted x of 100 + 5000 is cut to the area's right edge less the window's width,
        // while y follows the mouse, so the two axes are limited separately.
        EXPECT_EQ (window->getBounds(), R (screen.getRight() - window->getWidth(), 80, window->getWidth(), window->getHeight()));
        // The drag has moved the window, and with it the origin of its local coordinates.
        // Subtracting that movement, the new position less (100, 100), keeps the release at the
        // same screen point as the last drag.
        memory->mouseUp (eventAt (*window, far - window->getPosition() + juce::Point<int> (100, 100), grip, true));
        // Places are filed under "window:" and the window's name, which is why the second dialog
        // has to carry the same name.
        ASSERT_EQ (quelvora::draggablepopup::sessionPlaces().count ("window:Dragged dialog"), 1u);

        // The same name opens again at that place.
        const auto place = window->getPosition();
        window.reset();
        auto again = makeDialog ("Dragged dialog", 400, 300);
        quelvora::configureDialogWindow (*again, true, 38);
        // The new window has not been moved by the test: the set-up alone puts it at the
        // remembered place.
        EXPECT_EQ (again->getPosition(), place);
    }

    TEST_F (DialogWindows, PressesOnAButtonOrAFullScreenTitleBarStartNoDrag)
    {
        auto window = makeDialog ("Pressed dialog", 400, 300);
        quelvora::configureDialogWindow (*window, true, 38);
        window->addToDesktop();
        window->setVisible (true);
        auto* memory = reinterpret_cast<WindowMemory*> ((juce::pointer_sized_int) (juce::int64) window->getProperties()[WindowMemory::propertyId]);

        auto* close = window->getCloseButton();
        ASSERT_NE (close, nullptr);
        const auto now = juce::Time::getCurrentTime();
        // The same kind of press, but with the close button as component and originator, so it
        // must be left to the button.
        memory->mouseDown ({ juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, {}, 0, 0, 0, 0, 0, close, close,
                             now, { 5.0f, 5.0f }, now, 1, false });
        EXPECT_FALSE (memory->isDragging());

        window->setFullScreen (true);
        // The grip is taken after the switch to full screen, because the title bar's area changes
        // with the window's size.
        const auto grip = window->getTitleBarArea().getCentre();
        memory->mouseDown (eventAt (*window, grip, grip, false));
        EXPECT_FALSE (memory->isDragging());
    }

    //==============================================================================
    TEST_F (DialogWindows, MessageDialogCentresOnceOverItsOwnersWindow)
    {
        // The dialog is given inside, an empty child at the owner's top left. Centring on that
        // child would aim at (100, 100); the expected centre is that of the top-level window,
        // (600, 500).
        juce::Component owner, inside;
        owner.addAndMakeVisible (inside);
        quelvora::test::showOnDesktop (owner, { 100, 100, 1000, 800 });

        QuelvoraMessageDialog dialog ("Title", "A message", juce::MessageBoxIconType::InfoIcon, &inside);
        dialog.addButton ("OK", 0);
        // Corner less corner gives width and height as a point. It is taken after the button is
        // added, so that it is the size the dialog is shown with.
        const auto size = dialog.getBounds().getBottomRight() - dialog.getPosition();
        dialog.addToDesktop();
        dialog.setVisible (true);

        EXPECT_TRUE (dialog.hasBeenPlaced());
        // The owner's centre less half the size: a dialog of 400 x 200, for example, would land at
        // (400, 400).
        EXPECT_EQ (dialog.getBounds(), R (100 + 500 - size.x / 2, 100 + 400 - size.y / 2, size.x, size.y));

        dialog.setVisible (false);
        // Moved while hidden, so that a second placement on showing would be noticed.
        dialog.setTopLeftPosition (10, 10);
        dialog.setVisible (true);
        EXPECT_EQ (dialog.getPosition(), juce::Point<int> (10, 10)) << "placed once only";
    }

    TEST_F (DialogWindows, MessageDialogWithoutOwnerUsesTheLargestResizableWindow)
    {
        juce::ResizableWindow small ("small", true), large ("large", true);
        small.setBounds (0, 0, 300, 200);
        large.setBounds (1000, 100, 800, 600);
        small.setVisible (true);
        large.setVisible (true);

        QuelvoraMessageDialog dialog ("Title", "A message", juce::MessageBoxIconType::NoIcon, nullptr);
        dialog.addButton ("OK", 0);
        dialog.addToDesktop();
        dialog.setVisible (true);

        // The centre of large is (1000 + 400, 100 + 300) = (1400, 400), that of small (150, 100).
        // The tolerance of 1 allows for halving an odd dialog size.
        EXPECT_NEAR (dialog.getBounds().getCentreX(), 1400, 1);
        EXPECT_NEAR (dialog.getBounds().getCentreY(), 400, 1);
    }

    //==============================================================================
    TEST_F (DialogWindows, ACallOutBoxDraggedAwayOpensAgainAtItsOffset)
    {
        using quelvora::draggablepopup::CallOutDrag;

        juce::Component target;
        quelvora::test::showOnDesktop (target, { 600, 400, 60, 30 });
        QuelvoraLookAndFeel lookAndFeel;

        // A call-out box shows its content without owning it: the contents outlive the boxes.
        std::vector<std::unique_ptr<juce::Label>> contents;

        const auto openBox = [&]
        {
            // The label's name matters: it becomes the last part of the key under which the box's
            // offset is remembered.
            auto& content = *contents.emplace_back (std::make_unique<juce::Label> ("callout content", "text"));
            content.setSize (200, 100);
            auto box = std::make_unique<juce::CallOutBox> (content, target.getScreenBounds(), nullptr);
            box->setLookAndFeel (&lookAndFeel);
            box->setVisible (true);
            juce::Image image (juce::Image::ARGB, box->getWidth(), box->getHeight(), true);
            juce::Graphics g (image);
            juce::Image cached;
            // The drag handler is attached by painting the background, so the box is painted into
            // an image here instead of waiting for the screen. The second paint has to cope with a
            // handler that is already there.
            lookAndFeel.drawCallOutBoxBackground (*box, g, juce::Path(), cached);
            lookAndFeel.drawCallOutBoxBackground (*box, g, juce::Path(), cached);
            return box;
        };

        auto box = openBox();
        auto* drag = CallOutDrag::of (*box);
        ASSERT_NE (drag, nullptr) << "one handler from the first paint";
        // The place the box chose beside its target, before any drag; the offsets below are
        // measured from it.
        const auto home = box->getBounds();

        const auto now = juce::Time::getCurrentTime();
        // The press point is fixed at (5, 5), and box is captured by reference, so these events
        // belong to whatever box holds when they are made.
        const auto at = [&] (juce::Point<int> p, bool dragged) -> juce::MouseEvent
        {
            return { juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(), juce::ModifierKeys::leftButtonModifier,
                     0, 0, 0, 0, 0, box.get(), box.get(), now, juce::Point<float> (5, 5), now, 1, dragged };
        };

        // From (5, 5) to (45, 5) is an offset of (40, 0). The release repeats the local point
        // although the box has moved by then, and must not add another 40.
        drag->mouseDown (at ({ 5, 5 }, false));
        drag->mouseDrag (at ({ 45, 5 }, true));
        drag->mouseUp (at ({ 45, 5 }, true));
        EXPECT_EQ (box->getBounds(), home + juce::Point<int> (40, 0));
        EXPECT_EQ (drag->appliedOffset(), juce::Point<int> (40, 0));
        box->setLookAndFeel (nullptr);
        box.reset();

        auto reopened = openBox();
        // The target has not moved, so the new box has the same home and the remembered offset
        // leads to the same bounds. They are awaited in the message loop, as they need not be in
        // place when openBox returns.
        ASSERT_TRUE (runLoopUntil ([&] { return reopened->getBounds() == home + juce::Point<int> (40, 0); }))
            << reopened->getBounds().toString();
        EXPECT_TRUE (CallOutDrag::of (*reopened)->placeKey().startsWith ("callout:"));
        EXPECT_TRUE (CallOutDrag::of (*reopened)->placeKey().endsWith (":callout content"));
        reopened->setLookAndFeel (nullptr);
    }

    TEST_F (DialogWindows, TransportKeysAreAttachedOncePerComponent)
    {
        juce::Component window, child, grandChild;
        window.addAndMakeVisible (child);
        child.addAndMakeVisible (grandChild);
        child.setBounds (0, 0, 200, 200);
        grandChild.setBounds (0, 0, 100, 100);
        // Without this the grandchild would refuse the focus, and the key would not start at the
        // bottom of the tree.
        grandChild.setWantsKeyboardFocus (true);
        quelvora::test::showOnDesktop (window, { 300, 300, 300, 300 });

        // Attaching to the window also reaches the components below it, so both must already be in
        // the tree. The repeat must add no second listener.
        quelvora::DialogTransportKeys::attach (window);
        quelvora::DialogTransportKeys::attach (window);

        int asked = 0;
        // Returning false leaves the key unhandled, so it travels on from the focused component to
        // its parents; true would end the journey after the first call.
        quelvora::globalShortcutKeyHandler = [&asked] (const juce::KeyPress&) { ++asked; return false; };

        grandChild.grabKeyboardFocus();
        // Focus arrives through the window system, so it is awaited. Without it the peer would
        // begin at the window and the handler would be asked fewer times.
        ASSERT_TRUE (runLoopUntil ([&] { return grandChild.hasKeyboardFocus (false); }));
        window.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::spaceKey));
        quelvora::globalShortcutKeyHandler = nullptr;

        // A doubled listener on each of the three components would give 6.
        EXPECT_EQ (asked, 3) << "once for each of the grandchild, the child and the window";
    }
}
