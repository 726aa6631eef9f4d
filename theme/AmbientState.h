/** The process-wide ambient animation state that backdrops read: its time drives their slow drift.
    Nothing in this program advances it, so every backdrop here stays still at time 0. */
#pragma once

namespace quelvora::ambient
{
    struct State
    {
        double time = 0.0;  ///< seconds of ambient animation
    };

    inline State& state()
    {
        static State ambient;
        return ambient;
    }
}
