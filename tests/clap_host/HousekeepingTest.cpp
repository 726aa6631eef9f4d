// The hosted instance's housekeeping tick, called directly with a movable clock: requests the plug-in
// makes through its host are served in order on the message thread, each once.
#include "clap_host/PluginInstance.h"
#include "tests/clap_host/EditorFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using quelvora::clap_host::PluginInstance;
using namespace quelvora::test;

namespace
{
    const std::string editorId = "org.quelvora.test.editor";

    // Reads the fixture's call log from a remembered position on, so a test can count the lines
    // before an action and then look only at what the action caused. The order of the calls is
    // kept.
    std::vector<std::string> linesAfter (const FixtureCallLog& calls, size_t skip, const std::string& prefix)
    {
        std::vector<std::string> result;
        const auto all = calls.lines();

        // rfind with position 0 can match only at the very start, which makes it a prefix test.
        for (size_t k = skip; k < all.size(); ++k)
            if (all[k].rfind (prefix, 0) == 0)
                result.push_back (all[k]);

        return result;
    }

    /** What the framework's listeners heard from one parameter and from the processor, in order. */
    struct Heard : juce::AudioProcessorParameter::Listener, juce::AudioProcessorListener
    {
        // The parameter index is ignored, so a test that wants to tell parameters apart gives each
        // one its own Heard. Two decimals are enough for the values used, such as 0.25.
        void parameterValueChanged (int, float value) override { events.push_back ("value " + juce::String (value, 2).toStdString()); }
        void parameterGestureChanged (int, bool starting) override { events.push_back (starting ? "begin" : "end"); }

        // Has to be overridden but stays empty, since value changes are collected by the
        // parameter's own listener.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            // Counts notifications, not changed parameters: one call with the flag set adds one
            // however many parameters it concerns.
            infoChanges += details.parameterInfoChanged ? 1 : 0;
            stateChanges += details.nonParameterStateChanged ? 1 : 0;
        }

        std::vector<std::string> events;
        int infoChanges = 0, stateChanges = 0;
    };

    /** Pushes events into the instance as the plug-in's output list would. */
    void pluginReports (PluginInstance& instance, std::initializer_list<std::pair<uint16_t, double>> events, clap_id id)
    {
        // The list's context is the instance, which is how the static callback finds the object
        // the events belong to.
        clap_output_events_t list { &instance, PluginInstance::tryPushOutputEvent };

        for (const auto& [type, value] : events)
        {
            if (type == CLAP_EVENT_PARAM_VALUE)
            {
                clap_event_param_value_t change {};
                change.header = { sizeof (change), 0, CLAP_CORE_EVENT_SPACE_ID, type, 0 };
                change.param_id = id;
                change.value = value;
                list.try_push (&list, &change.header);
            }
            else
            {
                // A gesture has no value, so the second half of its pair is ignored.
                clap_event_param_gesture_t gesture {};
                gesture.header = { sizeof (gesture), 0, CLAP_CORE_EVENT_SPACE_ID, type, 0 };
                gesture.param_id = id;
                list.try_push (&list, &gesture.header);
            }
        }
    }
}

TEST (Housekeeping, RestartWhileActiveReactivatesWithTheSameSizesAndWhileInactiveIsForgotten)
{
    for (const auto prepared : { true, false })
    {
        SCOPED_TRACE (prepared ? "active" : "inactive");
        FixtureCallLog calls;
        auto instance = editorInstance (editorId, prepared ? 256 : 0);
        ASSERT_NE (instance, nullptr);

        // Taken after the preparation, so the first activation does not count as part of the
        // restart.
        const auto before = calls.lines().size();
        ASSERT_TRUE (pluginCallsHost ("restart"));
        // The tick is called directly instead of waiting for the real timer, which makes the test
        // independent of the message loop.
        instance->timerCallback();

        const auto lifeCycle = linesAfter (calls, before, "editor plugin-");
        // The reactivation must repeat what prepareToPlay set up: 48000 Hz and blocks of 1 to 256
        // frames, both steps on the main thread. An inactive plug-in has nothing to restart, so no
        // call is expected.
        const std::vector<std::string> restarted { "editor plugin-deactivate " + editorId + " main",
                                                   "editor plugin-activate " + editorId + " 48000 1 256 main" };
        EXPECT_EQ (lifeCycle, prepared ? restarted : std::vector<std::string> {});

        // Served once: neither the next tick nor a later activation repeats it.
        instance->prepareToPlay (48000.0, 256);
        // Counted after prepareToPlay, whose own activation is legitimate; only what the following
        // tick adds would be a repeated restart.
        const auto afterActivation = calls.lines().size();
        instance->timerCallback();
        EXPECT_TRUE (linesAfter (calls, afterActivation, "editor plugin-").empty());
    }
}

TEST (Housekeeping, AMainThreadCallbackRequestIsServedOnceOnTheMainThread)
{
    FixtureCallLog calls;
    auto instance = editorInstance (editorId);
    ASSERT_NE (instance, nullptr);

    pluginCallsHost ("callback");
    // Two requests before a tick are one flag set twice, so the plug-in is called back once, and
    // the second tick finds nothing left.
    pluginCallsHost ("callback");
    instance->timerCallback();
    instance->timerCallback();
    EXPECT_EQ (calls.linesStartingWith ("editor plugin-on-main-thread"),
               std::vector<std::string> { "editor plugin-on-main-thread " + editorId + " main" });
}

TEST (Housekeeping, HostChangesReachAnIdlePluginThroughFlushAndARunningOneThroughItsNextBlock)
{
    // One situation and the path the change must take. flushRole is the thread role the plug-in
    // should see during the flush.
    struct Case
    {
        const char* name;
        bool active;
        juce::uint32 idleMs;
        const char* flushRole;   // null: no flush, the change waits for the next block
    };

    // The limit lies between the rows: 100 ms without a block is still taken for running audio,
    // 200 ms is not. An inactive plug-in gets no blocks at all, so it is flushed at once, whatever
    // the clock says.
    const Case cases[] = {
        { "active, idle past the limit", true, 200, "audio" },
        { "active, just processed", true, 0, nullptr },
        { "active, idle within the limit", true, 100, nullptr },
        { "inactive", false, 0, "main" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Declared before the instance so that the clock is in place when the instance is created
        // and is restored only after it is gone. Each round starts again with an offset of 0.
        MovableClock clock;
        FixtureCallLog calls;
        auto instance = editorInstance (editorId, c.active ? 64 : 0);
        ASSERT_NE (instance, nullptr);

        if (c.active)
            processSilence (*instance);

        const auto before = calls.lines().size();
        clapParameter (*instance, 2).setValueNotifyingHost (0.75f);
        clock.advance (c.idleMs);
        instance->timerCallback();

        const auto flushes = linesAfter (calls, before, "editor params-flush");
        const auto events = linesAfter (calls, before, "editor event " + editorId + " param");

        if (c.flushRole != nullptr)
        {
            // CLAP wants the flush of an active plug-in on the audio thread and that of an
            // inactive one on the main thread. The tick runs on the message thread both times, so
            // for the active plug-in it has to take on the audio role.
            EXPECT_EQ (flushes, std::vector<std::string> { "editor params-flush " + editorId + " " + c.flushRole });
            ASSERT_EQ (events.size(), 1u);
            EXPECT_NE (events[0].find ("id=2 value=0.75"), std::string::npos) << events[0];
        }
        else
        {
            EXPECT_TRUE (flushes.empty());
            EXPECT_TRUE (events.empty());
            // The change was held back, not lost: the next block carries it as an ordinary input
            // event.
            processSilence (*instance);
            const auto inBlock = linesAfter (calls, before, "editor event " + editorId + " param");
            ASSERT_EQ (inBlock.size(), 1u);
            EXPECT_NE (inBlock[0].find ("id=2 value=0.75"), std::string::npos) << inBlock[0];
        }

        // Nothing is sent twice.
        const auto afterFirst = calls.lines().size();
        // A full second is well past the idle limit, so a change still marked as pending would
        // certainly cause another flush here.
        clock.advance (1000);
        instance->timerCallback();
        EXPECT_TRUE (linesAfter (calls, afterFirst, "editor params-flush").empty());
    }
}

TEST (Housekeeping, AFlushRequestWaitsWhileBlocksArriveAndIsServedOnceProcessingPauses)
{
    MovableClock clock;
    FixtureCallLog calls;
    auto instance = editorInstance (editorId, 64);
    ASSERT_NE (instance, nullptr);

    processSilence (*instance);
    pluginCallsHost ("flush");
    // Only the little real time since the block has passed, so the request is left waiting instead
    // of being served or dropped.
    instance->timerCallback();
    EXPECT_EQ (calls.count ("editor params-flush"), 0);

    // With the time already gone this is just over the limit. The plug-in does not ask again; the
    // request from before has to be served.
    clock.advance (151);
    instance->timerCallback();
    instance->timerCallback();
    EXPECT_EQ (calls.count ("editor params-flush"), 1);
}

TEST (Housekeeping, RescanFlagsRebuildRefreshOrAnnounceAsTheyAsk)
{
    // valueReRead tells whether the host takes the plug-in's value again, infoChanges how many
    // announcements the listeners get.
    struct Case
    {
        const char* name;
        uint32_t flags;
        bool valueReRead;
        int infoChanges;
    };

    // Info and text are announced separately, so asking for both gives 2. Values alone touch the
    // parameters but announce no changed information. Asking for all and values together does
    // both: one announcement and a fresh value.
    const Case cases[] = {
        { "values", CLAP_PARAM_RESCAN_VALUES, true, 0 },
        { "text", CLAP_PARAM_RESCAN_TEXT, false, 1 },
        { "info and text", CLAP_PARAM_RESCAN_INFO | CLAP_PARAM_RESCAN_TEXT, false, 2 },
        { "all with values", CLAP_PARAM_RESCAN_ALL | CLAP_PARAM_RESCAN_VALUES, true, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto instance = editorInstance (editorId);
        ASSERT_NE (instance, nullptr);
        Heard heard;
        instance->addListener (&heard);

        // The host's copy drifts from the plug-in's 0.5 without the plug-in hearing of it.
        auto& gain = clapParameter (*instance, 1);
        // Writes the field directly, because a regular setter would queue the change for the
        // plug-in and the two values would no longer differ.
        gain.value = 0.125f;
        ASSERT_TRUE (pluginCallsHost ("rescan", c.flags));
        instance->timerCallback();

        EXPECT_EQ (heard.infoChanges, c.infoChanges);
        // The reference was taken before the tick, so the parameter object has to survive it, even
        // when all parameters are rescanned. 0.5 means the plug-in's value was read, 0.125 that
        // the host's copy was left alone.
        EXPECT_FLOAT_EQ (gain.getValue(), c.valueReRead ? 0.5f : 0.125f);
        // The listener is destroyed before the instance, as it was declared later, so it has to be
        // taken off first.
        instance->removeListener (&heard);
    }
}

TEST (Housekeeping, GesturesAndTheValueReachListenersInTheOrderCountedBetweenTicks)
{
    auto instance = editorInstance (editorId);
    ASSERT_NE (instance, nullptr);
    Heard gain, tone;
    clapParameter (*instance, 1).addListener (&gain);
    clapParameter (*instance, 2).addListener (&tone);

    // The value comes between the gestures, yet listeners hear the begins first and the end last.
    pluginReports (*instance, { { CLAP_EVENT_PARAM_GESTURE_BEGIN, 0 }, { CLAP_EVENT_PARAM_VALUE, 0.25 },
                                { CLAP_EVENT_PARAM_GESTURE_BEGIN, 0 }, { CLAP_EVENT_PARAM_GESTURE_END, 0 } }, 1);
    instance->timerCallback();
    // The second tick must add nothing: the first one used up the counts and the value.
    instance->timerCallback();

    // Two begins and one end arrive as they were counted; the tick does not make up for the
    // missing end.
    EXPECT_EQ (gain.events, (std::vector<std::string> { "begin", "begin", "value 0.25", "end" }));
    EXPECT_TRUE (tone.events.empty());
    clapParameter (*instance, 1).removeListener (&gain);
    clapParameter (*instance, 2).removeListener (&tone);
}

TEST (Housekeeping, TenDirtyMarksWithinASecondGiveOneSnapshotAndTheNextComesTwoSecondsLater)
{
    MovableClock clock;
    FixtureCallLog calls;
    auto instance = editorInstance (editorId);
    ASSERT_NE (instance, nullptr);
    Heard heard;
    instance->addListener (&heard);
    // Counts saves since the log was created, so the expected numbers below are running totals.
    const auto saves = [&calls] { return calls.count ("editor state-save"); };

    // The first tick takes the snapshot every instance owes from the start.
    clock.advance (3000);
    instance->timerCallback();
    ASSERT_EQ (saves(), 1);

    // More than two seconds after the first snapshot, so the first mark in the loop is served at
    // once and the interval starts anew from there.
    clock.advance (2500);

    for (int mark = 0; mark < 10; ++mark)
    {
        pluginCallsHost ("mark-dirty");
        instance->timerCallback();
        clock.advance (100);
    }

    // The mark at 0 ms gave the second snapshot; the nine at 100 to 900 ms fall within its
    // interval and wait. Listeners are told of each mark on its own tick, hence 10 announcements
    // for one save.
    EXPECT_EQ (saves(), 2);
    EXPECT_EQ (heard.stateChanges, 10);

    // The marks after the snapshot are served once the interval has passed, and then nothing is owed.
    clock.advance (2001 - 1000);
    // The loop left the clock 1000 ms after the snapshot and the advance adds 1001, so 2001 ms
    // have passed and the nine waiting marks share one save.
    instance->timerCallback();
    EXPECT_EQ (saves(), 3);
    clock.advance (5000);
    instance->timerCallback();
    EXPECT_EQ (saves(), 3);
    instance->removeListener (&heard);
}

TEST (Housekeeping, ParameterReportsFromThePluginAlsoOweASnapshot)
{
    MovableClock clock;
    FixtureCallLog calls;
    auto instance = editorInstance (editorId);
    ASSERT_NE (instance, nullptr);

    clock.advance (3000);
    instance->timerCallback();
    clock.advance (2001);
    // The interval has passed here but nothing has changed, so no save happens. That leaves the
    // report below as the only possible cause of the next one.
    instance->timerCallback();
    ASSERT_EQ (calls.count ("editor state-save"), 1);

    pluginReports (*instance, { { CLAP_EVENT_PARAM_VALUE, 0.75 } }, 2);
    instance->timerCallback();
    EXPECT_EQ (calls.count ("editor state-save"), 2);
}

TEST (Housekeeping, TicksWhileAnotherThreadProcessesNeverFlushAndTheChangeGoesWithTheBlocks)
{
    MovableClock clock;
    FixtureCallLog calls;
    auto instance = editorInstance (editorId, 64);
    ASSERT_NE (instance, nullptr);

    // The snapshot every instance owes is taken first: the fixture's state is not guarded against its
    // own process, which the real plug-ins do themselves.
    instance->timerCallback();

    // Shared between the two threads, so it has to be atomic for the loop to see the stop
    // reliably.
    std::atomic<bool> running { true };
    std::thread audio ([&]
    {
        while (running)
        {
            processSilence (*instance);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    processSilence (*instance);

    // Thirty ticks about 3 ms apart, with blocks about every 2 ms: the pauses stay far below the
    // idle limit although a flush is asked for before each tick. The alternating values make every
    // step a real change.
    for (int tick = 0; tick < 30; ++tick)
    {
        pluginCallsHost ("flush");
        clapParameter (*instance, 2).setValueNotifyingHost (tick % 2 == 0 ? 0.25f : 0.75f);
        instance->timerCallback();
        std::this_thread::sleep_for (std::chrono::milliseconds (3));
    }

    running = false;
    // The thread uses the instance, so it has to end before the instance does. The clock is moved
    // only after this, as its offset is a plain integer.
    audio.join();

    EXPECT_EQ (calls.count ("editor params-flush"), 0);
    EXPECT_FALSE (calls.linesStartingWith ("editor event " + editorId + " param").empty());

    // With the blocks stopped and the limit passed, the thirty requests are served together by a
    // single flush.
    clock.advance (200);
    instance->timerCallback();
    EXPECT_EQ (calls.count ("editor params-flush"), 1);
}
