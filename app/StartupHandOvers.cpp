/*
 * Hands plug-in facts once from a producer to a waiting taker, and defines the global key hooks.
 * The producer fills the shared State under its mutex and notifies; take waits on the same
 * condition in short slices, lets the keep-alive listener run between them, then moves the facts
 * out. The hooks start empty, so passShortcutKeyToHost tests its hook before calling it.
 */
#include "app/StartupHandOvers.h"

#include <chrono>

namespace quelvora::startup
{
    PluginDatabaseFacts::State& PluginDatabaseFacts::state()
    {
        static State instance;
        return instance;
    }

    std::function<void()>& keepAliveListener()
    {
        static std::function<void()> listener;
        return listener;
    }

    std::shared_ptr<PluginDatabaseFacts::Facts> PluginDatabaseFacts::take (const juce::File& databaseFile)
    {
        auto& s = state();
        std::unique_lock<std::mutex> lock (s.mutex);

        if (! s.pending || s.databaseFile != databaseFile)
            return {};

        const auto startedMs = juce::Time::getMillisecondCounterHiRes();

        while (! s.ready)
        {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (waitSliceMs);

            // Spurious wake-ups go back to waiting for the same deadline.
            if (s.condition.wait_until (lock, deadline, [&s] { return s.ready; }))
                break;

            // The keep-alive runs without the lock, so the producer can publish meanwhile.
            lock.unlock();

            if (juce::MessageManager::existsAndIsCurrentThread())
                if (auto& listener = keepAliveListener())
                    listener();

            // The loop condition reads ready, so the lock must be held again first; that test also
            // catches facts published while the keep-alive ran.
            lock.lock();
        }

        const auto waitedMs = juce::Time::getMillisecondCounterHiRes() - startedMs;

        // pending and ready stay set, so a second take for this file finds nothing.
        auto facts = std::move (s.facts);
        // Nothing below touches the state, so writing the log does not hold up other users of the
        // mutex.
        lock.unlock();

        if (waitedMs >= waitWorthLoggingMs)
            juce::Logger::writeToLog ("[STARTUP] plug-in file checks: waited " + juce::String (waitedMs, 1) + " ms");

        return facts;
    }
}

namespace quelvora
{
    std::function<bool (const juce::KeyPress&)> globalShortcutKeyHandler;
    std::function<bool (bool)> globalKeyStateChangedHandler;
    std::function<void (int)> globalKeyReleasedHandler;

    bool passShortcutKeyToHost (const juce::KeyPress& key)
    {
        return globalShortcutKeyHandler != nullptr && globalShortcutKeyHandler (key);
    }
}
