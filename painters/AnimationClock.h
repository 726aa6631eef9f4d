/** The time base of the hover fades and the popup glass animations: the framework's high-resolution
    millisecond counter, which tests replace with a clock of their own.

    Message thread only.
*/
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace quelvora::chrome
{
    /** Now, in milliseconds of juce::Time::getMillisecondCounterHiRes() (or of the test's clock). */
    double animationTimeMs();

    /** Replaces the clock for its lifetime. */
    class ScopedAnimationClock
    {
    public:
        explicit ScopedAnimationClock (std::function<double()> clock);
        ~ScopedAnimationClock();

    private:
        std::function<double()> saved;
        JUCE_DECLARE_NON_COPYABLE (ScopedAnimationClock)
    };
}
