/** The one way the tests wait for a state outside their own thread (a window, a file, a log line, a
    process): the condition is asked again and again until it holds or the deadline passes. A test
    never waits a fixed time before input instead. */
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace quelvora::test
{
    /** Asks the condition until it holds or the time is up; true when it holds. */
    inline bool waitUntil (const std::function<bool()>& condition,
                           std::chrono::milliseconds timeout = std::chrono::seconds (5))
    {
        constexpr auto pollInterval = std::chrono::milliseconds (20);
        const auto deadline = std::chrono::steady_clock::now() + timeout;

        while (! condition())
        {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;

            std::this_thread::sleep_for (pollInterval);
        }

        return true;
    }
}
