/*
 * Reads animation time through one shared slot, where empty means JUCE's counter. Each
 * ScopedAnimationClock restores what it displaced, so nested ones must end in reverse order.
 */
#include "painters/AnimationClock.h"

namespace quelvora::chrome
{
    namespace
    {
        std::function<double()>& clock()
        {
            static std::function<double()> replacement;
            return replacement;
        }
    }

    double animationTimeMs()
    {
        return clock() ? clock()() : juce::Time::getMillisecondCounterHiRes();
    }

    ScopedAnimationClock::ScopedAnimationClock (std::function<double()> replacement)
        : saved (std::exchange (clock(), std::move (replacement)))
    {
    }

    ScopedAnimationClock::~ScopedAnimationClock()
    {
        clock() = std::move (saved);
    }
}
