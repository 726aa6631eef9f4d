/** The animation clock of the dialogs' tests: it stands still until the test moves it. */
#pragma once

#include "painters/AnimationClock.h"

namespace quelvora::test
{
    struct ManualClock
    {
        explicit ManualClock (double start = 10'000.0) : now (start) {}

        double now;
        chrome::ScopedAnimationClock scope { [this] { return now; } };
    };
}
