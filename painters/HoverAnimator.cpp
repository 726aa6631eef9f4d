/*
 * Keeps one entry per control and channel, fed from two sides. Painters call touch, which sets the
 * target, shows a new hover at once and starts the timer. The timer then checks that the mouse is
 * still there, pokes hovered controls to repaint so that they touch again, fades ended hovers and
 * erases finished entries. It runs at 60 Hz while something fades, at 10 Hz while something is
 * hovered, and stops otherwise.
 */
#include "painters/HoverAnimator.h"

#include "painters/AnimationClock.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quelvora::chrome
{
    namespace
    {
        constexpr int animatingHz = 60;
        constexpr int idleHz = 10;               ///< checks on a hovered control that is not animating
        constexpr float settledDistance = 0.002f;
        constexpr float fadeStep = 0.35f;        ///< share of the remaining distance per tick when fading out
        constexpr float snapDistance = 0.02f;
        constexpr double pokeIntervalMs = 120;   ///< how often a hovered control is asked to repaint
        constexpr double staleTouchMs = 260;     ///< without a touch for this long, after unanswered pokes...
        constexpr double stalePokeMs = 90;       ///< ...and this long after the last poke, the hover ends
    }

    HoverAnimator& HoverAnimator::instance()
    {
        static HoverAnimator animator;
        return animator;
    }

    HoverAnimator::~HoverAnimator()
    {
        stopTimer();
    }

    void HoverAnimator::runAt (int hz)
    {
        // Restarting a timer begins its interval anew, so a timer already running at the wanted
        // rate is left alone.
        JUCE_ASSERT_MESSAGE_THREAD
        if (! isTimerRunning() || rateHz != hz)
        {
            rateHz = hz;
            startTimerHz (hz);
        }
    }

    HoverAnimator::Entry* HoverAnimator::touch (juce::Component& control, bool active, int channel, juce::Rectangle<int> area)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        const auto now = animationTimeMs();
        const auto target = active ? 1.0f : 0.0f;
        const Key key { &control, channel };

        auto found = entries.find (key);
        // The key is a raw address. If the control has been deleted and a new one was made at the
        // same address, the old entry must not pass its hover value on.
        if (found != entries.end() && found->second.component == nullptr)
        {
            entries.erase (found);
            found = entries.end();
        }

        if (found == entries.end())
        {
            if (! active)
                return nullptr;

            Entry fresh;
            fresh.component = &control;
            fresh.target = 1.0f;
            fresh.changedAtMs = now;
            found = entries.emplace (key, fresh).first;
        }

        auto& entry = found->second;

        if (target != entry.target)
            entry.changedAtMs = now;

        // Showing needs no animation: the painter that made this touch already reads 1. That
        // leaves the fade-out as the one case in which value and target differ below.
        if (target > 0.5f)
            entry.value = 1.0f;

        entry.target = target;
        // Any touch, active or not, proves that the control still paints, so the count of
        // unanswered pokes starts again.
        entry.pokes = 0;
        entry.lastTouchMs = now;
        entry.area = area;

        if (std::abs (entry.value - entry.target) > settledDistance && (! isTimerRunning() || rateHz != animatingHz))
        {
            rateHz = animatingHz;
            startTimerHz (animatingHz);
        }
        else if (! isTimerRunning() && target > 0.5f)
        {
            rateHz = idleHz;
            startTimerHz (idleHz);
        }

        // The pointer holds until the entry is erased, as an unordered_map does not move its
        // elements when it grows. Callers should not keep it beyond the paint, because
        // timerCallback erases entries.
        return &entry;
    }

    void HoverAnimator::repaintHoverArea (Entry& entry)
    {
        auto* control = entry.component.getComponent();
        const auto area = entry.area.getWidth() >= 1 && entry.area.getHeight() >= 1 ? entry.area : control->getLocalBounds();

        if (auto* target = dynamic_cast<HoverRepaintTarget*> (control))
            target->repaintHoverArea (area);
        else
            control->repaint (area);
    }

    void HoverAnimator::timerCallback()
    {
        const auto now = animationTimeMs();

        std::vector<juce::Component*> underMouse;
        for (const auto& source : juce::Desktop::getInstance().getMouseSources())
            if (auto* c = source.getComponentUnderMouse())
                underMouse.push_back (c);

        if (entries.empty())
        {
            stopTimer();
            return;
        }

        bool animated = false;
        bool anyHovered = false;

        for (auto it = entries.begin(); it != entries.end();)
        {
            auto& entry = it->second;
            auto* control = entry.component.getComponent();

            if (control == nullptr)
            {
                it = entries.erase (it);
                continue;
            }

            if (entry.target > 0.5f)
            {
                // A mouse over a child still counts as being on the control.
                const auto mouseOnControl = std::any_of (underMouse.begin(), underMouse.end(), [control] (juce::Component* c)
                                                         { return c == control || control->isParentOf (c); });

                if (! control->isShowing() || ! mouseOnControl)
                {
                    // Ending a hover changes the target alone; the code below then fades the
                    // value.
                    entry.target = 0.0f;
                    entry.changedAtMs = now;
                }
                else if (now - entry.lastTouchMs > staleTouchMs && entry.lastTouchMs < entry.lastPokeMs
                         && now - entry.lastPokeMs > stalePokeMs && entry.pokes > 1)
                {
                    // The control has stopped painting its hover: its repaints no longer reach a touch.
                    entry.target = 0.0f;
                    entry.changedAtMs = now;
                }
                else if (now - entry.lastPokeMs > pokeIntervalMs && now - entry.lastTouchMs > pokeIntervalMs)
                {
                    // A poke counts as unanswered when the next one is due and no touch came in
                    // between. With ticks every 100 ms and no answer, pokes go out about 200, 400
                    // and 600 ms after the last touch, the count reaches 2 at the third, and the
                    // hover ends at about 700 ms.
                    if (entry.lastTouchMs < entry.lastPokeMs)
                        ++entry.pokes;

                    entry.lastPokeMs = now;
                    repaintHoverArea (entry);
                }
            }

            const auto d = entry.target - entry.value;

            if (std::abs (d) > settledDistance)
            {
                // A fade runs 1, 0.65, 0.4225 and so on; the ninth tick leaves about 0.0207, and
                // the tenth falls under the snap distance and becomes 0.
                entry.value += d > 0 ? d : fadeStep * d;

                if (std::abs (entry.target - entry.value) <= snapDistance)
                    entry.value = entry.target;

                repaintHoverArea (entry);
                animated = true;
            }
            else if (entry.value == 0.0f && entry.target == 0.0f)
            {
                // An entry goes one tick after its value reached 0, so the repaint for the final
                // value has been requested by then.
                it = entries.erase (it);
                continue;
            }

            anyHovered = anyHovered || entry.target > 0.5f;
            ++it;
        }

        // Fading sets the fast rate even when other controls are merely hovered.
        if (animated || anyHovered)
            runAt (animated ? animatingHz : idleHz);
        else
            stopTimer();
    }
}
