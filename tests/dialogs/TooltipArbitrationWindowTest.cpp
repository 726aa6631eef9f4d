// Tooltip arbitration under Xvfb: however many tooltip windows exist, one tip shows, from the window
// best placed for the component under the mouse.
#include "tests/dialogs/WindowTestSupport.h"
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

            panel.setBounds (20, 20, 300, 200);
            button.setBounds (40, 40, 150, 60);
            button.setTooltip ("Tip of the button");
            window.addAndMakeVisible (panel);
            panel.addAndMakeVisible (button);
            quelvora::test::showOnDesktop (window, { 200, 200, 400, 300 });
            quelvora::test::showOnDesktop (otherWindow, { 700, 200, 300, 300 });
            ASSERT_TRUE (runLoopUntil ([this] { return window.isShowing() && otherWindow.isShowing(); }));

            // The framework shows tips only while the application is the active one.
            window.setWantsKeyboardFocus (true);
            window.toFront (true);
            ASSERT_TRUE (runLoopUntil ([] { return juce::Process::isForegroundProcess(); }));
            juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        }

        void TearDown() override
        {
            juce::Desktop::setMousePosition ({ 1900, 1070 });
        }

        /** Puts the pointer on the button and waits until the framework sees it there. */
        void hoverTheButton()
        {
            juce::Desktop::setMousePosition (button.localPointToGlobal (juce::Point<int> (20, 20)));
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
            juce::Desktop::setMousePosition (button.localPointToGlobal (juce::Point<int> (30, 30)));
            ASSERT_TRUE (runLoopUntil ([this]
            {
                return juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse() == &button;
            })) << "the pointer did not reach the button: "
                << [] { auto* c = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
                        return c != nullptr ? c->getName() + " " + c->getBounds().toString() : juce::String ("nothing"); }();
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
        juce::Desktop::setMousePosition ({ 1900, 1070 });
        runAndWatch ({ &second }, 300);
        hoverTheButton();
        EXPECT_EQ (runAndWatch ({ &second }), &second);
    }

    TEST_F (TooltipArbitration, TheDeeperParentWinsAndAnotherWindowsTipNeverShows)
    {
        juce::TooltipWindow parentless (nullptr, tipDelayMs);
        juce::TooltipWindow onWindow (&window, tipDelayMs);
        auto onPanel = std::make_unique<juce::TooltipWindow> (&panel, tipDelayMs);
        juce::TooltipWindow elsewhere (&otherWindow, tipDelayMs);

        hoverTheButton();
        EXPECT_EQ (runAndWatch ({ &parentless, &onWindow, onPanel.get(), &elsewhere }), onPanel.get());

        // Without the panel's, the window's own beats the parentless one.
        onPanel.reset();
        juce::Desktop::setMousePosition ({ 1900, 1070 });
        runAndWatch ({ &parentless, &onWindow, &elsewhere }, 300);
        hoverTheButton();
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
