/*
 * Turns mouse enter and exit events into a hover amount that painters read while drawing. An event
 * is traced from the component it hit up to the nearest registered control, whose entry in the
 * shared map then records the hover or the moment of leaving. The amount is never stored: it is
 * computed from that moment and the animation clock at each query, so the timer's job is only to
 * request repaints until the fades have ended. A control must be registered before its events or
 * queries have any effect.
 */
#include "painters/ControlHover.h"

#include "painters/AnimationClock.h"
#include "theme/AppearanceRuntimeState.h"

#include <cmath>

namespace quelvora::ui
{
    namespace
    {
        // Must stay a power of two, because purgeEvery - 1 serves as a bit mask in
        // registerControl.
        constexpr int purgeEvery = 128; ///< registrations between sweeps of the dead controls
        constexpr int defaultFadeHz = 60;

        // Linear and unclamped: 1 at the exit, 0.5 after 65 ms, negative past 130 ms.
        // timerCallback relies on the negative values to recognise a finished fade.
        float fadeLeft (double nowMs, double exitMs)
        {
            return 1.0f - (float) ((nowMs - exitMs) / ControlHover::fadeMs);
        }
    }

    ControlHover& ControlHover::instance()
    {
        static ControlHover registry;
        return registry;
    }

    void ControlHover::attach (juce::Component& control)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        instance().registerControl (control);
    }

    ControlHover::~ControlHover()
    {
        stopTimer();

        for (auto& [address, state] : states)
            if (auto* control = state.component.getComponent())
                control->removeMouseListener (this);
    }

    void ControlHover::registerControl (juce::Component& control)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        auto& state = states[&control];

        // A new entry, or one whose control died and whose address was reused, holds a null
        // pointer here and goes on to be set up.
        if (state.component.getComponent() == &control)
            return;

        state.hovering = false;
        state.fading = false;
        // Far enough back that the fade counts as over: at clock 0 fadeLeft gives about -6.7, so
        // the amount is 0.
        state.exitMs = -1000.0;
        state.component = &control;
        control.addMouseListener (this, true);

        if ((registrations & (purgeEvery - 1)) == purgeEvery - 1)
        {
            for (auto it = states.begin(); it != states.end();)
                it = it->second.component == nullptr ? states.erase (it) : std::next (it);
        }

        ++registrations;
    }

    float ControlHover::hoverAmount (const juce::Component& control) const
    {
        // The cast is only for the key lookup. The pointer test that follows rejects a stale entry
        // left at a reused address.
        const auto found = states.find (const_cast<juce::Component*> (&control));

        if (found == states.end() || found->second.component.getComponent() != &control)
            return 0.0f;

        if (found->second.hovering)
            return 1.0f;

        // Squaring makes the fade drop quickly at first: halfway, at 65 ms, the amount is 0.25.
        const auto v = fadeLeft (chrome::animationTimeMs(), found->second.exitMs);
        return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v * v);
    }

    ControlHover::State* ControlHover::registeredAncestorOf (juce::Component* component)
    {
        // The event may come from a nested child, so the search climbs the parents and the nearest
        // live registration wins.
        for (auto* c = component; c != nullptr; c = c->getParentComponent())
            if (const auto found = states.find (c); found != states.end() && found->second.component.getComponent() == c)
                return &found->second;

        return nullptr;
    }

    void ControlHover::mouseEnter (const juce::MouseEvent& event)
    {
        auto* state = registeredAncestorOf (event.eventComponent);

        if (state == nullptr || state->hovering)
            return;

        state->hovering = true;
        state->fading = false;
        state->component->repaint();
    }

    void ControlHover::mouseExit (const juce::MouseEvent& event)
    {
        auto* state = registeredAncestorOf (event.eventComponent);
        if (state == nullptr)
            return;

        auto* control = state->component.getComponent();

        // Leaving a child for the control itself (or another child) is no exit of the control.
        if (control->getLocalBounds().toFloat().contains (event.getEventRelativeTo (control).position))
        {
            if (! state->hovering)
            {
                state->hovering = true;
                state->fading = false;
                control->repaint();
            }

            return;
        }

        // A repeated exit must not restart a fade that is already running.
        if (! state->hovering)
            return;

        state->hovering = false;
        state->fading = true;
        state->exitMs = chrome::animationTimeMs();

        // One timer serves all fades; while it runs it keeps the rate chosen for the control that
        // started it.
        if (! isTimerRunning())
            startTimerHz (fadeRateFor (*control));

        control->repaint();
    }

    int ControlHover::fadeRateHz (std::optional<double> displayRefreshHz, int frameRateSetting)
    {
        // Missing, non-finite or out-of-range rates keep the default. The result lies between 50
        // and 60: a 50 Hz display gives 50, a 144 Hz one 60.
        auto hz = defaultFadeHz;

        if (displayRefreshHz && std::isfinite (*displayRefreshHz) && *displayRefreshHz >= 30.0 && *displayRefreshHz <= 500.0)
            hz = juce::jlimit (50, 144, juce::roundToInt (*displayRefreshHz));

        if (frameRateSetting == 60 || frameRateSetting == 90 || frameRateSetting == 120 || frameRateSetting == 144)
            hz = juce::jmin (hz, frameRateSetting);

        return juce::jmin (hz, defaultFadeHz);
    }

    int ControlHover::fadeRateFor (juce::Component& control) const
    {
        const auto& displays = juce::Desktop::getInstance().getDisplays();
        const auto* display = control.getPeer() != nullptr ? displays.getDisplayForRect (control.getScreenBounds())
                                                           : displays.getPrimaryDisplay();

        return fadeRateHz (display != nullptr ? display->verticalFrequencyHz : std::nullopt,
                           appearanceRuntimeState().animationFrameRate);
    }

    void ControlHover::timerCallback()
    {
        const auto now = chrome::animationTimeMs();
        bool anyFading = false;

        for (auto it = states.begin(); it != states.end();)
        {
            auto& state = it->second;
            auto* control = state.component.getComponent();

            if (control == nullptr)
            {
                // erase already returns the next entry, so the increment at the end of the loop is
                // skipped.
                it = states.erase (it);
                continue;
            }

            if (state.fading)
            {
                // Repainting before the end test gives the tick that ends the fade one last paint,
                // at amount 0.
                control->repaint();

                if (control->isShowing())
                {
                    const auto v = fadeLeft (now, state.exitMs);
                    if (v < 0.0f)
                        state.fading = false;
                    else if (v <= 1.0f)
                        state.fading = v * v > 0.0f;
                }
                else
                {
                    state.fading = false;
                }
            }

            anyFading = anyFading || state.fading;
            ++it;
        }

        // The next real exit starts the timer again.
        if (! anyFading)
            stopTimer();
    }
}
