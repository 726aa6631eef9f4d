// Tooltip arbitration under Xvfb: however many tooltip windows exist, one tip shows, from the window
// best placed for the component under the mouse.
#include "tests/support/WindowTestSupport.h"
#include "tests/support/X11Window.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    using quelvora::test::runLoopUntil;

    constexpr int tipDelayMs = 50;

    class TooltipArbitration : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (! quelvora::test::x11::displayAvailable())
                GTEST_SKIP() << "no X display";

            // The pointer starts away from the windows (a pointer left in the screen's corner by an earlier
            // program is not seen to enter a window under Xvfb).
            movePointerTo ({ 1900, 1070 });

            panel.setBounds (20, 20, 300, 200);
            button.setBounds (40, 40, 150, 60);
            button.setTooltip ("Tip of the button");
            window.addAndMakeVisible (panel);
            panel.addAndMakeVisible (button);
            quelvora::test::showOnDesktop (window, { 200, 200, 400, 300 });
            quelvora::test::showOnDesktop (otherWindow, { 700, 200, 300, 300 });
            ASSERT_TRUE (runLoopUntil ([this]
            {
                return quelvora::test::isViewableOnTheServer (window) && quelvora::test::isViewableOnTheServer (otherWindow);
            }));

            // The framework shows tips only while the application is the active one.
            window.setWantsKeyboardFocus (true);
            window.toFront (true);
            ASSERT_TRUE (runLoopUntil ([] { return juce::Process::isForegroundProcess(); }));
        }

        void TearDown() override
        {
            movePointerTo ({ 1900, 1070 });
        }

        /** Moves the pointer as a user's mouse does (through the X test extension), once; returns when
            the server has it there. */
        static void movePointerTo (juce::Point<int> screen)
        {
            quelvora::test::x11::runCommand ("xdotool mousemove --sync " + std::to_string (screen.x) + " " + std::to_string (screen.y));
        }

        /** Puts the pointer on the button (whose window the server shows) and waits until the framework
            sees it there. */
        void hoverTheButton()
        {
            const auto source = juce::Desktop::getInstance().getMainMouseSource();
            movePointerTo (button.localPointToGlobal (juce::Point<int> (30, 30)));
            runLoopUntil ([&] { return source.getComponentUnderMouse() == &button; });

            ASSERT_EQ (source.getComponentUnderMouse(), &button) << "the pointer did not reach the button: "
                << (source.getComponentUnderMouse() != nullptr ? source.getComponentUnderMouse()->getName() : juce::String ("nothing"));
        }

        /** Runs the loop for a while, failing if ever more than one of the windows shows a tip, and
            returns the one showing at the end. */
        juce::TooltipWindow* runAndWatch (std::initializer_list<juce::TooltipWindow*> windows, int ms = 900)
        {
            const auto end = juce::Time::getMillisecondCounterHiRes() + ms;
            juce::TooltipWindow* showing = nullptr;

            while (juce::Time::getMillisecondCounterHiRes() < end)
            {
                juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
                int visible = 0;
                showing = nullptr;

                for (auto* tip : windows)
                    if (tip != nullptr && tip->isVisible())
                    {
                        ++visible;
                        showing = tip;
                    }

                EXPECT_LE (visible, 1) << "two tips at once";
            }

            return showing;
        }

        /** The tooltip windows that the X server lists (parentless tips are windows of their own). */
        static int mappedTipWindows()
        {
            const auto tree = quelvora::test::x11::runCommand ("xwininfo -root -tree");
            int count = 0;

            for (std::string::size_type at = 0; (at = tree.find ("\"tooltip\"", at)) != std::string::npos; ++at)
                ++count;

            return count;
        }

        juce::Component window, otherWindow, panel;
        juce::TextButton button { "button" };
    };

    TEST_F (TooltipArbitration, TwoParentlessWindowsShowOneTipTheFirstUntilItGoes)
    {
        auto first = std::make_unique<juce::TooltipWindow> (nullptr, tipDelayMs);
        juce::TooltipWindow second (nullptr, tipDelayMs);
        EXPECT_FALSE (first->isOpaque()) << "the look-and-feel paints a shaped tip";

        hoverTheButton();
        EXPECT_EQ (runAndWatch ({ first.get(), &second }), first.get());
        EXPECT_EQ (first->getTipFor (button), "Tip of the button");
        EXPECT_EQ (mappedTipWindows(), 1) << "one tip window, and only one, on the screen";

        first.reset();
        // The tip goes with its window; the next tip needs the mouse to come to rest on the button again.
        movePointerTo ({ 1900, 1070 });
        runAndWatch ({ &second }, 300);
        hoverTheButton();
        EXPECT_EQ (runAndWatch ({ &second }), &second);
    }

    TEST_F (TooltipArbitration, TheDeeperParentWinsAndAnotherWindowsTipNeverShows)
    {
        // The parentless window first: it starts the framework's mouse polling, without which a pointer
        // that has not moved yet is not always seen entering a window under Xvfb.
        juce::TooltipWindow parentless (nullptr, tipDelayMs);
        hoverTheButton();

        juce::TooltipWindow onWindow (&window, tipDelayMs);
        juce::TooltipWindow onPanel (&panel, tipDelayMs);
        juce::TooltipWindow elsewhere (&otherWindow, tipDelayMs);

        EXPECT_EQ (runAndWatch ({ &parentless, &onWindow, &onPanel, &elsewhere }), &onPanel);
    }

    TEST_F (TooltipArbitration, AWindowThatContainsTheComponentBeatsAParentlessOne)
    {
        juce::TooltipWindow parentless (nullptr, tipDelayMs);
        hoverTheButton();

        juce::TooltipWindow onWindow (&window, tipDelayMs);
        juce::TooltipWindow elsewhere (&otherWindow, tipDelayMs);
        EXPECT_EQ (runAndWatch ({ &parentless, &onWindow, &elsewhere }), &onWindow);
    }

    TEST_F (TooltipArbitration, TheStockBehaviourReturnsWithTheFlagOff)
    {
        juce::juce_quelvoraTooltipFixes = false;
        juce::TooltipWindow stock (nullptr, tipDelayMs);
        juce::juce_quelvoraTooltipFixes = true;

        EXPECT_TRUE (stock.isOpaque());
    }
}
