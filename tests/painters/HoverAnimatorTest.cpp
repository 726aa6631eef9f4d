/*
 * Steps the hover animator by hand: the tests touch controls, move a clock that otherwise stands
 * still, call timerCallback() themselves, and then read the animator's entries and timer rate.
 * None of them runs a message loop, so a tick happens just where a test makes the call. Where a
 * test has both, the clock is declared before the animator, so the animator is destroyed while the
 * manual clock is still in force.
 */
#include "painters/HoverAnimator.h"

#include "tests/painters/ManualClock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using quelvora::chrome::HoverAnimator;

    using quelvora::test::ManualClock;

    /** A control that repaints its hover area itself, and remembers what it was asked to repaint. */
    struct SelfRepaintingControl : juce::Component, quelvora::chrome::HoverRepaintTarget
    {
        // Only stores the area, so a test can count the requests and compare their rectangles
        // without a window.
        void repaintHoverArea (juce::Rectangle<int> area) override { areas.push_back (area); }
        std::vector<juce::Rectangle<int>> areas;
    };

    TEST (HoverAnimator, AnInactiveTouchOfAnUnknownControlReturnsNullAndStartsNoTimer)
    {
        ManualClock clock;
        HoverAnimator animator;
        juce::Component control;

        EXPECT_EQ (animator.touch (control, false), nullptr);
        EXPECT_TRUE (animator.entries.empty());
        EXPECT_FALSE (animator.isTimerRunning());
    }

    TEST (HoverAnimator, HoverShowsAtOnceThenFadesBy35PercentPerTickAndTheEntryGoes)
    {
        ManualClock clock;
        HoverAnimator animator;
        juce::Component control;

        auto* entry = animator.touch (control, true);
        ASSERT_NE (entry, nullptr);
        EXPECT_EQ (entry->value, 1.0f);
        EXPECT_TRUE (animator.isTimerRunning());
        EXPECT_EQ (animator.rateHz, 10); // hovered and settled: only idle checks

        entry = animator.touch (control, false);
        ASSERT_NE (entry, nullptr);
        EXPECT_EQ (entry->value, 1.0f);
        EXPECT_EQ (entry->target, 0.0f);
        EXPECT_EQ (animator.rateHz, 60);

        for (int tick = 1; tick <= 9; ++tick)
        {
            clock.now += 16.7;
            animator.timerCallback();
            ASSERT_EQ (animator.entries.size(), 1u);
            // The values run 0.65, 0.4225 and so on down to 0.65^9, about 0.0207. That is still
            // more than 0.02 from the target, which is why the loop ends at nine ticks.
            EXPECT_NEAR (animator.entries.begin()->second.value, std::pow (0.65, tick), 1e-5) << "tick " << tick;
            EXPECT_EQ (animator.rateHz, 60);
        }

        animator.timerCallback(); // 0.65^10 is within 0.02 of the target: snapped
        ASSERT_EQ (animator.entries.size(), 1u);
        EXPECT_EQ (animator.entries.begin()->second.value, 0.0f);
        EXPECT_TRUE (animator.isTimerRunning());

        // The tick that snaps the value keeps the entry and the timer, and the one after it
        // removes both. The control thus gets a tick at exactly 0 before its entry goes.
        animator.timerCallback();
        EXPECT_TRUE (animator.entries.empty());
        EXPECT_FALSE (animator.isTimerRunning());
    }

    TEST (HoverAnimator, AHiddenControlLosesItsHoverAndAGoneOneItsEntry)
    {
        ManualClock clock;
        HoverAnimator animator;
        juce::Component hidden;
        auto gone = std::make_unique<juce::Component>();

        animator.touch (hidden, true);
        animator.touch (*gone, true);
        // The entry outlives its control here, and the next tick has to notice that the component
        // is gone.
        gone.reset();

        clock.now += 100;
        animator.timerCallback();

        // A plain component starts out invisible, so the tick turns the hidden control's target to
        // 0 and takes the first fade step at once: 1 x 0.65 = 0.65.
        ASSERT_EQ (animator.entries.size(), 1u);
        const auto& entry = animator.entries.begin()->second;
        EXPECT_EQ (entry.component.getComponent(), &hidden);
        EXPECT_EQ (entry.target, 0.0f);
        EXPECT_EQ (entry.changedAtMs, clock.now);
        EXPECT_NEAR (entry.value, 0.65f, 1e-6f);
    }

    TEST (HoverAnimator, ChannelsAreSeparateAndTheHoverAreaGoesToAControlThatRepaintsItself)
    {
        ManualClock clock;
        HoverAnimator animator;
        SelfRepaintingControl control;
        control.setSize (30, 20);

        animator.touch (control, true, 0, { 2, 3, 4, 5 });
        // With no area given, channel 1 stands for the control's whole local bounds, 30 x 20.
        animator.touch (control, true, 1);
        EXPECT_EQ (animator.entries.size(), 2u);

        animator.touch (control, false, 0, { 2, 3, 4, 5 });
        animator.touch (control, false, 1);
        animator.timerCallback();

        ASSERT_EQ (control.areas.size(), 2u);
        // The areas are searched for, so the test does not depend on which channel is ticked
        // first.
        EXPECT_NE (std::find (control.areas.begin(), control.areas.end(), juce::Rectangle<int> (2, 3, 4, 5)), control.areas.end());
        EXPECT_NE (std::find (control.areas.begin(), control.areas.end(), juce::Rectangle<int> (0, 0, 30, 20)), control.areas.end());
    }

    TEST (HoverAnimator, KeysHashTheAddressWithTwiceTheSignExtendedChannel)
    {
        juce::Component control;
        const auto address = (std::uint64_t) (juce::pointer_sized_uint) &control;
        const HoverAnimator::KeyHash hash;

        EXPECT_EQ (hash ({ &control, 0 }), (size_t) address);
        // Channel 3 doubled is 6. Channel -1 widens to 64 set bits, and doubling that clears only
        // the lowest one.
        EXPECT_EQ (hash ({ &control, 3 }), (size_t) (address ^ 6u));
        EXPECT_EQ (hash ({ &control, -1 }), (size_t) (address ^ 0xfffffffffffffffeull));
    }
}
