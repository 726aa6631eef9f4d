// The one way into a plug-in names a plug-in that breaks its side of CLAP in one log line per fault,
// once in the process, against the fixture plug-ins.
#include "clap_host/PluginInstance.h"
#include "clap_host/QuelvoraClapPluginFormat.h"
#include "tests/clap_host/ClapFixtures.h"
#include "tests/clap_host/EditorFixtures.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quelvora::test;
using quelvora::clap_host::PluginInstance;

namespace
{
    /** Runs the message loop until the log holds at least count lines, for two seconds at the most. */
    void waitForLines (const CapturedLog& log, size_t count)
    {
        // Running out of time is not reported here; the caller's comparison of the log fails
        // instead. The loop runs in slices of 10 ms so that timers and messages can do the
        // logging, and it is not entered when enough lines are there already.
        const auto deadline = juce::Time::getMillisecondCounter() + 2000;

        while (log.lines().size() < count && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    // Builds the whole expected line, so the tests also pin the prefix and the wording: an id of
    // "a" and a fault of "b" give "[CLAP] a misbehaved: b".
    std::string misbehaved (const std::string& pluginId, const std::string& what)
    {
        return "[CLAP] " + pluginId + " misbehaved: " + what;
    }

    /** A plug-in of "hosted.clap" that cannot be created: what creating it gives (null, checked). */
    std::unique_ptr<PluginInstance> failedCreation (const std::string& pluginId)
    {
        // Creation reports failure through the null result, which is handed on so that the cases
        // below can return it like any other instance.
        juce::String error;
        auto instance = PluginInstance::create (hostedDescription (pluginId), 48000.0, 512, error);
        EXPECT_EQ (instance, nullptr) << pluginId;
        return instance;
    }

    // One fault and the single line it must leave in the log. The name becomes part of the test's
    // name and so has to be letters and digits only; the description is free text for the failure
    // trace.
    struct MisbehaviourCase
    {
        const char* name;
        const char* description;
        /** Breaks the rule of its kind, more than once where it can; the instance, when there is one,
            lives on while the log is read. */
        std::function<std::unique_ptr<PluginInstance>()> misbehave;
        std::string line;
    };

    std::ostream& operator<< (std::ostream& stream, const MisbehaviourCase& c) { return stream << c.name; }

    const MisbehaviourCase misbehaviourCases[] = {
        { "WrongThread", "host functions of the main thread called from the plug-in's own thread",
          []
          {
              auto instance = editorInstance ("org.quelvora.test.editor");
              // Called twice from the other thread: both calls must be refused, but only one line
              // may come of them.
              EXPECT_FALSE (onOtherThread ([] { return pluginCallsHost ("register-timer", 50); }));
              EXPECT_FALSE (onOtherThread ([] { return pluginCallsHost ("register-timer", 50); }));

              // On the main thread the same call is served and says nothing.
              EXPECT_TRUE (pluginCallsHost ("register-timer", 50));
              return instance;
          },
          misbehaved ("org.quelvora.test.editor", "called register_timer off the main thread") },

        { "NullOutputEvent", "null output events pushed while processing, named from the message thread",
          []
          {
              auto instance = hostedInstance ("org.quelvora.test.pushes-events", 48000.0, 64);

              // A lambda that returns a value cannot use the ASSERT macros, which return void, so
              // a missing instance is skipped here and the test then fails for want of its line.
              if (instance != nullptr)
              {
                  // Two blocks repeat the fault, while the log may name it only once.
                  processSilence (*instance);
                  processSilence (*instance);
              }

              return instance;
          },
          misbehaved ("org.quelvora.test.pushes-events", "pushed a null output event") },

        { "MissingFunction", "a function every CLAP plug-in has is missing",
          [] { return failedCreation ("org.quelvora.test.malformed"); },
          misbehaved ("org.quelvora.test.malformed", "lacks functions every CLAP plug-in must have") },

        { "UnreadablePort", "an audio port the plug-in declares cannot be read",
          [] { return failedCreation ("org.quelvora.test.port-fails"); },
          misbehaved ("org.quelvora.test.port-fails", "cannot describe an audio port it declares") },

        { "VastPort", "a port of more channels than a host can stage is refused",
          [] { return failedCreation ("org.quelvora.test.vast-port"); },
          misbehaved ("org.quelvora.test.vast-port", "declares an audio port wider than a host can give it") },

        { "EmptyId", "a plug-in whose id is empty is still named",
          []
          {
              juce::String error;
              auto description = hostedDescription ("", "Test Without Id");
              auto instance = PluginInstance::create (description, 48000.0, 512, error);
              EXPECT_EQ (instance, nullptr);
              return instance;
          },
          misbehaved ("(no id)", "lacks functions every CLAP plug-in must have") },

        { "UnknownProcessStatus", "process answers a status CLAP does not define, and the block is silenced",
          []
          {
              // Set before the instance is created and kept until the lambda returns, so it covers
              // both blocks. 77 is outside the statuses CLAP defines for process.
              quelvora::test::ScopedEnvironment environment;
              environment.set ("QUELVORA_CLAP_FIXTURE_PROCESS_STATUS", std::string ("77"));
              auto instance = hostedInstance ("org.quelvora.test.narrow", 48000.0, 64);

              if (instance != nullptr)
              {
                  juce::AudioBuffer<float> buffer (2, 64);
                  buffer.clear();
                  juce::MidiBuffer midi;
                  instance->processBlock (buffer, midi);
                  instance->processBlock (buffer, midi);
                  // The input was silent as well, so a level above zero could only come from
                  // output of the plug-in that was let through despite the bad status.
                  EXPECT_EQ (buffer.getMagnitude (0, 0, 64), 0.0f);
              }

              return instance;
          },
          misbehaved ("org.quelvora.test.narrow", "answered process with a status CLAP does not define") },
    };
}

class PluginCallsMisbehaviour : public ::testing::TestWithParam<MisbehaviourCase> {};

TEST_P (PluginCallsMisbehaviour, IsNamedInOneLineOnce)
{
    SCOPED_TRACE (GetParam().description);
    // Capturing starts before the fault, since several cases log while the instance is being
    // created. Being declared first, the log also outlives the instance.
    CapturedLog log;
    const auto instance = GetParam().misbehave();
    // Needed for faults met on another thread or during a block, whose line may be written only
    // later from the message thread.
    waitForLines (log, 1);

    // Another tick finds nothing more to say.
    if (instance != nullptr)
        instance->timerCallback();

    // The whole log is compared, so a repeated line or a complaint about anything else fails the
    // case too.
    EXPECT_EQ (log.lines(), std::vector<std::string> { GetParam().line });
}

// Names the tests after the cases instead of their index, so one kind of fault can be picked with
// a filter.
INSTANTIATE_TEST_SUITE_P (Fixtures, PluginCallsMisbehaviour, ::testing::ValuesIn (misbehaviourCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (PluginCalls, EachPluginIsNamedForEachOfItsFaultsOnce)
{
    CapturedLog log;
    const auto first = editorInstance ("org.quelvora.test.editor");
    EXPECT_FALSE (onOtherThread ([] { return pluginCallsHost ("register-timer", 50); }));

    // pluginCallsHost takes no plug-in. The expected lines show that calls made after this
    // creation count against editor-resizable, although the first instance is still alive.
    const auto second = editorInstance ("org.quelvora.test.editor-resizable");
    EXPECT_FALSE (onOtherThread ([] { return pluginCallsHost ("register-fd", 0); }));
    EXPECT_FALSE (onOtherThread ([] { return pluginCallsHost ("register-timer", 50); }));
    // Repeats a fault this plug-in was already named for, with another one in between, so
    // remembering just the latest fault would not be enough.
    EXPECT_FALSE (onOtherThread ([] { return pluginCallsHost ("register-fd", 0); }));

    // A second instance of a plug-in already named says nothing new.
    const auto third = editorInstance ("org.quelvora.test.editor");
    EXPECT_FALSE (onOtherThread ([] { return pluginCallsHost ("register-timer", 50); }));

    // Five refused calls leave three lines: a line belongs to a pair of plug-in and fault, so
    // register_timer appears once for each of the two plug-ins, in the order in which the faults
    // first happened.
    EXPECT_EQ (log.lines(), (std::vector<std::string> {
        misbehaved ("org.quelvora.test.editor", "called register_timer off the main thread"),
        misbehaved ("org.quelvora.test.editor-resizable", "called register_fd off the main thread"),
        misbehaved ("org.quelvora.test.editor-resizable", "called register_timer off the main thread") }));
}

TEST (PluginCalls, APluginTheScanLeavesOutForAMissingFunctionIsNamedOnceWithItsInstance)
{
    // Capturing starts before the scan, because the scan and the creation further down meet the
    // same fault and their lines have to be counted together.
    CapturedLog log;
    QuelvoraClapPluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, clapFixture ("hosted.clap"));

    std::vector<std::string> names;

    for (const auto* description : found)
        names.push_back (description->name.toStdString());

    EXPECT_EQ (std::count (names.begin(), names.end(), "Test Malformed"), 0);
    EXPECT_EQ (std::count (names.begin(), names.end(), "Test Without Id"), 0);
    // Shows that the scan did read the file; with an empty result the two zero counts above would
    // pass as well.
    EXPECT_EQ (std::count (names.begin(), names.end(), "Test Gain"), 1);

    // Meets the fault a second time, now by way of an instance. The result is null and is checked
    // inside the helper, so it is dropped here.
    failedCreation ("org.quelvora.test.malformed");

    const auto lines = log.lines();
    // Counts single lines instead of comparing the whole log, so other lines from scanning the
    // same file do not matter.
    EXPECT_EQ (std::count (lines.begin(), lines.end(), misbehaved ("org.quelvora.test.malformed", "lacks functions every CLAP plug-in must have")), 1);
    EXPECT_EQ (std::count (lines.begin(), lines.end(), misbehaved ("(no id)", "lacks functions every CLAP plug-in must have")), 1);
}

TEST (PluginCalls, UnusableRangesARepeatedIdAndAnEndlessLatencyAreNamedAndTakenSafely)
{
    CapturedLog log;
    auto instance = hostedInstance ("org.quelvora.test.bad-params", 48000.0, 64);
    ASSERT_NE (instance, nullptr);

    // The first of two parameters with one id is kept; values of an unusable range map to 0.
    ASSERT_EQ (instance->getClapParameters().size(), 2u);
    // The name tells which of the two parameters with one id survived, as the size alone would be
    // the same if the later one had replaced it.
    EXPECT_EQ (juce::String (instance->getClapParameters()[0]->getName (64)), "Upside Down");
    EXPECT_EQ (instance->getClapParameters()[0]->getValue(), 0.0f);
    EXPECT_EQ (instance->getClapParameters()[1]->getDefaultValue(), 0.0f);
    // The reported latency is cut to the maximum rather than refused, so the instance stays
    // usable.
    EXPECT_EQ (instance->getLatencySamples(), (int) PluginInstance::maximumLatencySamples);

    // All three faults leave the instance alive, and each is named once, in this order.
    EXPECT_EQ (log.lines(), (std::vector<std::string> {
        misbehaved ("org.quelvora.test.bad-params", "describes a parameter whose range or default cannot be used"),
        misbehaved ("org.quelvora.test.bad-params", "lists two parameters with one id"),
        misbehaved ("org.quelvora.test.bad-params", "reported a latency longer than the host takes") }));
}

// A worker that renders on its message thread makes that thread the audio thread while it processes:
// what CLAP keeps for the main thread is refused there as on any audio thread, and nothing is logged
// from inside the block.
TEST (PluginCalls, MainThreadHostCallsFromProcessOnTheMessageThreadAreRefusedAndNamed)
{
    // The rest of the test depends on this: on another thread the calls would be refused anyway
    // and would prove nothing about processing on the message thread.
    ASSERT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
    const std::string id = "org.quelvora.test.main-thread-from-process";
    FixtureCallLog calls;
    CapturedLog log;
    auto instance = hostedInstance (id, 48000.0, 64);
    ASSERT_NE (instance, nullptr);

    processSilence (*instance);
    // The faults have happened by now but are only remembered, because writing a log line inside
    // the block could hold up the audio thread.
    EXPECT_EQ (log.lines(), std::vector<std::string> {});

    // Called directly instead of running the message loop, so the remembered faults are written at
    // a known point.
    instance->timerCallback();
    // The fixture notes what the host answered: 0 for each of the four calls, meaning refused. The
    // two preset reports are missing here because they return nothing, so only the log below can
    // show that they were noticed.
    EXPECT_EQ (calls.linesStartingWith ("hosted main-thread-calls"), std::vector<std::string> {
        "hosted main-thread-calls " + id + " register_timer=0 unregister_timer=0 register_fd=0 unregister_fd=0" });
    EXPECT_EQ (log.lines(), (std::vector<std::string> {
        misbehaved (id, "called register_timer off the main thread"),
        misbehaved (id, "called unregister_timer off the main thread"),
        misbehaved (id, "called register_fd off the main thread"),
        misbehaved (id, "called unregister_fd off the main thread"),
        misbehaved (id, "reported a preset-load error off the main thread"),
        misbehaved (id, "reported a loaded preset off the main thread") }));
}
