#include "painters/AnimationClock.h"
#include "painters/ControlHover.h"
#include "painters/HoverAnimator.h"
#include "tests/support/WindowTestSupport.h"
#include "tests/support/X11Window.h"

#include <gtest/gtest.h>

namespace
{
    using quelvora::test::runLoopUntil;

    /** A window holding a button that holds a label, and the pointer parked outside the button. */
    class HoverWindow : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (! quelvora::test::x11::displayAvailable())
                GTEST_SKIP() << "no X display";

            button.setBounds (20, 20, 200, 120);
            label.setBounds (100, 40, 80, 40);
            window.addAndMakeVisible (button);
            button.addAndMakeVisible (label);
            quelvora::test::showOnDesktop (window, { 300, 300, 300, 200 });
            ASSERT_TRUE (runLoopUntil ([this] { return quelvora::test::isViewableOnTheServer (window); }));

            // From outside the window, so that the pointer enters it even where an earlier test left it.
            movePointerTo ({ 10, 10 });
            pointAt (window, { 280, 180 });
            ASSERT_TRUE (runLoopUntil ([this] { return underMouse() == &window; }));
        }

        /** Moves the pointer as a user's mouse does (through the X test extension); returns when the
            server has it there. The framework's own move of the pointer is not used: moved that way from
            the label out of the button, the button's hover ended only about three seconds later. */
        static void movePointerTo (juce::Point<int> screen)
        {
            quelvora::test::x11::runCommand ("xdotool mousemove --sync " + std::to_string (screen.x) + " " + std::to_string (screen.y));
        }

        static void pointAt (juce::Component& c, juce::Point<int> local)
        {
            movePointerTo (c.localPointToGlobal (local));
        }

        static juce::Component* underMouse()
        {
            return juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
        }

        juce::Component window;
        juce::TextButton button { "button" };
        juce::Label label { "label", "label" };
    };

    TEST_F (HoverWindow, MovingFromAButtonOntoItsChildLabelKeepsTheButtonHovered)
    {
        quelvora::ui::ControlHover hover;
        hover.registerControl (button);
        const auto& state = hover.states.at (&button);

        pointAt (button, { 10, 10 });
        ASSERT_TRUE (runLoopUntil ([&] { return state.hovering; }));
        EXPECT_EQ (hover.hoverAmount (button), 1.0f);

        pointAt (label, { 40, 20 });
        ASSERT_TRUE (runLoopUntil ([] { return underMouse() != nullptr && dynamic_cast<juce::Label*> (underMouse()) != nullptr; }));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_TRUE (state.hovering);
        EXPECT_FALSE (state.fading);
        EXPECT_FALSE (hover.isTimerRunning());

        pointAt (window, { 280, 180 });
        ASSERT_TRUE (runLoopUntil ([&] { return ! state.hovering; }));
        EXPECT_TRUE (state.fading);
        EXPECT_TRUE (hover.isTimerRunning());
        EXPECT_GT (state.exitMs, 0.0);

        // The fade ends on its own after 130 ms, and the timer with it.
        ASSERT_TRUE (runLoopUntil ([&] { return ! state.fading && ! hover.isTimerRunning(); }, 2000));
        EXPECT_EQ (hover.hoverAmount (button), 0.0f);
    }

    TEST_F (HoverWindow, AControlThatStopsPaintingItsHoverLosesItWhileTheMouseStaysOnIt)
    {
        pointAt (button, { 10, 10 });
        ASSERT_TRUE (runLoopUntil ([this] { return underMouse() == &button; }));

        double now = 1'000'000.0;
        const quelvora::chrome::ScopedAnimationClock clock ([&now] { return now; });
        quelvora::chrome::HoverAnimator animator;
        auto* entry = animator.touch (button, true);

        // Repaint requests every 120 ms; the second one unanswered, 260 ms after the last touch, ends it.
        const std::pair<double, int> ticks[] = { { 130, 0 }, { 260, 1 }, { 390, 2 } };
        for (const auto& [at, pokes] : ticks)
        {
            now = 1'000'000.0 + at;
            animator.timerCallback();
            EXPECT_EQ (entry->target, 1.0f) << at;
            EXPECT_EQ (entry->pokes, pokes) << at;
            EXPECT_EQ (entry->lastPokeMs, now) << at;
        }

        now = 1'000'000.0 + 520;
        animator.timerCallback();
        EXPECT_EQ (entry->target, 0.0f);
        EXPECT_EQ (animator.rateHz, 60);

        // A control that answers its repaints with a touch stays hovered.
        quelvora::chrome::HoverAnimator answered;
        for (int step = 0; step <= 8; ++step)
        {
            now = 2'000'000.0 + step * 130.0;
            if (step > 0)
                answered.timerCallback();
            answered.touch (button, true);
        }
        EXPECT_EQ (answered.entries.begin()->second.target, 1.0f);
    }
}
