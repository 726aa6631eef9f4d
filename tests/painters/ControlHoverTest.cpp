/*
 * Checks how hover fades are computed, how controls are registered and forgotten, and how the
 * animation rate is chosen. The fade tests write directly into the stored state and set exit times
 * relative to a manual clock, so no real time has to pass. Registration tests compare the running
 * counter with the number of stored states, since the two part company once dead controls are
 * dropped.
 */
#include "painters/ControlHover.h"

#include "tests/painters/ManualClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    using quelvora::ui::ControlHover;

    using quelvora::test::ManualClock;

    TEST (ControlHover, HoverAmountIsTheSquareOfTheFadeLeft)
    {
        ManualClock clock;
        ControlHover hover;
        juce::Component control, unknown;
        hover.registerControl (control);

        EXPECT_EQ (hover.hoverAmount (control), 0.0f) << "registered, never hovered";
        EXPECT_EQ (hover.hoverAmount (unknown), 0.0f);

        // Registration must already have created the entry, or at() throws.
        auto& state = hover.states.at (&control);
        state.hovering = true;
        // While the pointer is over the control, the amount is 1 whatever exit time is stored.
        EXPECT_EQ (hover.hoverAmount (control), 1.0f);

        state.hovering = false;
        // The amount is (1 - ago / 130) squared, with the base held between 0 and 1. At 65 ms it
        // is 0.5 squared, 0.25; at 117 ms 0.1 squared, 0.01.
        const std::pair<double, float> cases[] = { { 0, 1.0f }, { 65, 0.25f }, { 117, 0.01f }, { 130, 0.0f }, { 500, 0.0f },
                                                   { -50, 1.0f } }; // an exit in the future counts as just now
        for (const auto& [ago, amount] : cases)
        {
            state.exitMs = clock.now - ago;
            EXPECT_NEAR (hover.hoverAmount (control), amount, 1e-6f) << ago << " ms ago";
        }
    }

    TEST (ControlHover, ARegisteredControlIsNotRegisteredAgainAndAGoneOneReadsZero)
    {
        ControlHover hover;
        auto control = std::make_unique<juce::Component>();

        hover.registerControl (*control);
        // Set by hand as a marker: a fresh state would not be hovering, so a reset would show.
        hover.states.at (control.get()).hovering = true;
        hover.registerControl (*control);

        EXPECT_EQ (hover.registrations, 1);
        EXPECT_TRUE (hover.states.at (control.get()).hovering) << "the second registration must not reset the state";

        const auto* address = control.get();
        control.reset();
        EXPECT_EQ (hover.hoverAmount (*address), 0.0f);
    }

    TEST (ControlHover, Every128thRegistrationForgetsTheControlsThatAreGone)
    {
        ControlHover hover;
        std::vector<std::unique_ptr<juce::Component>> doomed, alive;

        // All made before any goes, so that no two share an address.
        for (int i = 0; i < 10; ++i)
            hover.registerControl (*doomed.emplace_back (std::make_unique<juce::Component>()));
        // Ten plus 117 stops one short of the 128th registration.
        for (int i = 0; i < 117; ++i)
            hover.registerControl (*alive.emplace_back (std::make_unique<juce::Component>()));
        doomed.clear();

        EXPECT_EQ (hover.registrations, 127);
        EXPECT_EQ (hover.states.size(), 127u); // the dead ones are still held

        hover.registerControl (*alive.emplace_back (std::make_unique<juce::Component>()));
        EXPECT_EQ (hover.registrations, 128);
        // The sweep drops the ten dead controls and keeps 117 + 1 living ones, while the counter
        // never goes back.
        EXPECT_EQ (hover.states.size(), 118u);
    }

    TEST (ControlHover, TheFadeRunsAtTheDisplayRateUpTo60Hz)
    {
        struct Case
        {
            std::optional<double> display;
            int setting;
            int hz;
        };

        // The result is the lower of the display rate and 60. Missing, NaN or out-of-range rates
        // fall back to 60, which is why 29.9 gives 60 while 30.0 gives 50. An unlisted setting
        // such as 30 is ignored.
        const Case cases[] = {
            { 144.0, 0, 60 },  { 50.0, 0, 50 },   { std::nullopt, 0, 60 }, { 55.4, 0, 55 },
            { 30.0, 0, 50 },   // reported rates below 50 count as 50
            { 29.9, 0, 60 },   { 501.0, 0, 60 }, { std::numeric_limits<double>::quiet_NaN(), 0, 60 },
            { 144.0, 90, 60 }, { 55.0, 60, 55 }, { 144.0, 30, 60 }, // the setting caps only at 60, 90, 120 or 144
        };

        for (const auto& c : cases)
            EXPECT_EQ (ControlHover::fadeRateHz (c.display, c.setting), c.hz)
                << (c.display ? juce::String (*c.display) : juce::String ("none")) << " Hz, setting " << c.setting;
    }
}
