/*
 * Checks how facts about the plug-in database pass from a start-up thread to the code that needs
 * them. An announcement names the database file and marks its facts as pending; a producer thread
 * then stores the facts, sets the ready flag under the shared mutex and signals the condition;
 * take() waits for that and hands the facts over once. While it waits on the message thread it
 * calls the keep-alive listener, and a long wait leaves one log line. All of this state belongs to
 * the process, so the fixture resets it around each test. A last test covers the global keyboard
 * hooks, which are process-wide too.
 */
#include "app/StartupHandOvers.h"

#include "tests/support/CapturedLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using quelvora::startup::PluginDatabaseFacts;
using quelvora::test::CapturedLog;

namespace
{
    const juce::File database ("/tmp/quelvora-facts/plugin_database.xml");

    /** "At once": no wait for facts that never come (which would never end), with room for a busy
        machine's scheduling. */
    constexpr double atOnceMs = 50.0;

    /** Puts the process-wide hand-over back to its start state around every test. */
    class StartupFacts : public ::testing::Test
    {
    protected:
        void SetUp() override { reset(); }
        // Clearing afterwards matters as much as before: the listeners set by the tests capture
        // local counters by reference, and those are gone once the test body has returned.
        void TearDown() override { reset(); }

        static void reset()
        {
            auto& state = PluginDatabaseFacts::state();
            std::lock_guard<std::mutex> lock (state.mutex);
            state.pending = state.ready = false;
            state.databaseFile = juce::File();
            state.facts.reset();
            quelvora::startup::keepAliveListener() = nullptr;
        }

        // The file and the pending flag change under one lock, so take() cannot see one without
        // the other. Ready stays false, which is the state that makes it wait.
        static void announce (const juce::File& file)
        {
            auto& state = PluginDatabaseFacts::state();
            std::lock_guard<std::mutex> lock (state.mutex);
            state.databaseFile = file;
            state.pending = true;
        }

        /** Publishes facts from another thread after a delay, as a start-up task would. */
        static std::thread publishLater (std::chrono::milliseconds delay)
        {
            // The delay is captured by value because the thread outlives this call. The caller has
            // to join the returned thread, since destroying a joinable std::thread ends the
            // program.
            return std::thread ([delay]
            {
                std::this_thread::sleep_for (delay);
                auto facts = std::make_shared<PluginDatabaseFacts::Facts>();
                facts->hostable["/plugins/a.vst3"] = true;
                facts->multiPluginContainers["/plugins/shell.vst3"] = false;

                auto& state = PluginDatabaseFacts::state();
                {
                    // Changing the flag under the mutex keeps a waiter from missing it between its
                    // check and its sleep. The block ends before the notification, so a woken
                    // waiter does not run straight into a held lock.
                    std::lock_guard<std::mutex> lock (state.mutex);
                    state.facts = std::move (facts);
                    state.ready = true;
                }
                state.condition.notify_all();
            });
        }

        static int waitLines (const CapturedLog& log)
        {
            int count = 0;

            for (const auto& line : log.lines())
                if (line.startsWith ("[STARTUP] plug-in file checks: waited ") && line.endsWith (" ms"))
                    ++count;

            return count;
        }
    };

    double millisecondsSince (std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    }
}

TEST_F (StartupFacts, WithoutFactsForTheFileTakeReturnsNothingAtOnce)
{
    struct Case { const char* name; bool announced; juce::File announcedFile; };
    const Case cases[] = {
        { "nothing announced", false, {} },
        { "announced for another database", true, juce::File ("/tmp/other/plugin_database.xml") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // SetUp runs once per test, not once per case. This also drops the listener that refers to
        // the counter of the case before.
        reset();

        if (c.announced)
            announce (c.announcedFile);

        int keepAlives = 0;
        quelvora::startup::keepAliveListener() = [&keepAlives] { ++keepAlives; };

        CapturedLog log;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ (PluginDatabaseFacts::take (database), nullptr);
        EXPECT_LT (millisecondsSince (start), atOnceMs);
        EXPECT_EQ (keepAlives, 0);
        EXPECT_TRUE (log.lines().isEmpty());
    }
}

TEST_F (StartupFacts, LateFactsAreWaitedForWithKeepAlivesAndLoggedOnce)
{
    announce (database);
    std::atomic<int> keepAlives { 0 };
    quelvora::startup::keepAliveListener() = [&keepAlives] { ++keepAlives; };

    CapturedLog log;
    auto producer = publishLater (std::chrono::milliseconds (120));
    const auto start = std::chrono::steady_clock::now();

    ASSERT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
    const auto facts = PluginDatabaseFacts::take (database);
    const auto waited = millisecondsSince (start);
    producer.join();

    ASSERT_NE (facts, nullptr);
    EXPECT_TRUE (facts->hostable.at ("/plugins/a.vst3"));
    EXPECT_FALSE (facts->multiPluginContainers.at ("/plugins/shell.vst3"));
    // The clock starts just after the producer does, so the measured wait can be slightly shorter
    // than 120 ms.
    EXPECT_GE (waited, 115.0);

    // One keep-alive per 15 ms slice: about eight in 120 ms.
    EXPECT_GE (keepAlives.load(), 4);
    // A wait of 121 ms holds eight whole slices, and the extra one allows for a call in a slice
    // that was not completed. The lower bound of four leaves room for slices that a busy machine
    // stretches.
    EXPECT_LE (keepAlives.load(), (int) (waited / 15.0) + 1);

    ASSERT_EQ (waitLines (log), 1);
    const auto reported = log.lines()[0].fromFirstOccurrenceOf ("waited ", false, false).upToFirstOccurrenceOf (" ms", false, false);
    EXPECT_TRUE (reported.containsOnly ("0123456789."));
    // Exactly one decimal, as in "120.3". Without a point JUCE returns the whole string, so "120"
    // would give a length of 3 and fail.
    EXPECT_EQ (reported.fromLastOccurrenceOf (".", false, false).length(), 1);
    EXPECT_GE (reported.getDoubleValue(), 115.0);
    // The reported wait lies inside the measured span, so only rounding can lift it above that.
    EXPECT_LE (reported.getDoubleValue(), waited + 1.0);

    // Handed over once: the second take finds nothing and does not wait.
    const auto again = std::chrono::steady_clock::now();
    EXPECT_EQ (PluginDatabaseFacts::take (database), nullptr);
    EXPECT_LT (millisecondsSince (again), atOnceMs);
    EXPECT_EQ (waitLines (log), 1);
}

TEST_F (StartupFacts, AShortWaitIsNotLogged)
{
    announce (database);
    CapturedLog log;
    auto producer = publishLater (std::chrono::milliseconds (20));
    const auto start = std::chrono::steady_clock::now();
    const auto facts = PluginDatabaseFacts::take (database);
    const auto waited = millisecondsSince (start);
    producer.join();

    ASSERT_NE (facts, nullptr);

    // A loaded machine may stretch the wait past the threshold, and then the line is right; whatever
    // the machine, a line is only written for a wait that reached it, as the line itself says.
    ASSERT_LE (waitLines (log), 1);

    if (waitLines (log) == 1)
    {
        const auto reported = log.lines()[0].fromFirstOccurrenceOf ("waited ", false, false).upToFirstOccurrenceOf (" ms", false, false);
        EXPECT_GE (reported.getDoubleValue(), (double) PluginDatabaseFacts::waitWorthLoggingMs) << log.lines()[0];
        EXPECT_GE (waited, (double) PluginDatabaseFacts::waitWorthLoggingMs);
    }
}

TEST_F (StartupFacts, TheKeepAliveRunsOnlyOnTheMessageThread)
{
    announce (database);
    std::atomic<int> keepAlives { 0 };
    quelvora::startup::keepAliveListener() = [&keepAlives] { ++keepAlives; };

    CapturedLog log;
    auto producer = publishLater (std::chrono::milliseconds (80));
    std::shared_ptr<PluginDatabaseFacts::Facts> facts;
    // Here take() waits on a thread that is not the message thread. The join below also makes its
    // write to the shared pointer visible before the checks read it.
    std::thread consumer ([&facts] { facts = PluginDatabaseFacts::take (database); });
    consumer.join();
    producer.join();

    EXPECT_NE (facts, nullptr);
    EXPECT_EQ (keepAlives.load(), 0);
}

TEST (GlobalKeyHooks, EmptyHooksLeaveKeysToTheFramework)
{
    EXPECT_EQ (quelvora::globalShortcutKeyHandler, nullptr);
    EXPECT_EQ (quelvora::globalKeyStateChangedHandler, nullptr);
    EXPECT_EQ (quelvora::globalKeyReleasedHandler, nullptr);

    const juce::KeyPress space (juce::KeyPress::spaceKey);
    EXPECT_FALSE (quelvora::passShortcutKeyToHost (space));

    juce::KeyPress seen;
    quelvora::globalShortcutKeyHandler = [&seen] (const juce::KeyPress& key) { seen = key; return true; };
    EXPECT_TRUE (quelvora::passShortcutKeyToHost (space));
    EXPECT_EQ (seen, space);
    // The handler refers to a local variable, and the checks at the top expect empty hooks if the
    // tests are repeated in the same process.
    quelvora::globalShortcutKeyHandler = nullptr;
}
