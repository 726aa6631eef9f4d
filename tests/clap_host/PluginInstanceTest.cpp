// A hosted CLAP plug-in's creation, buses, activation, queries and tear-down, against the "hosted"
// fixture family, whose call log names each call's thread as the host reports it.
#include "clap_host/PluginInstance.h"
#include "tests/clap_host/ClapFixtures.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using quelvora::clap_host::PluginInstance;
using namespace quelvora::test;

namespace
{
    /** The life-cycle calls one plug-in received, in order, without its id. */
    std::vector<std::string> lifeCycle (const FixtureCallLog& calls, const std::string& pluginId)
    {
        std::vector<std::string> result;

        for (const auto& line : calls.linesStartingWith ("hosted plugin-"))
        {
            // Takes off the leading "hosted " and then cuts out the plug-in's id with the space
            // before it, so "hosted plugin-reset org.quelvora.test.gain audio" becomes
            // "plugin-reset audio". Whatever the fixture logs after the id, such as numbers or the
            // thread, stays in the entry.
            const auto name = line.substr (std::string ("hosted ").size());
            const auto idAt = name.find (" " + pluginId);

            if (idAt != std::string::npos)
                result.push_back (name.substr (0, idAt) + name.substr (idAt + 1 + pluginId.size()));
        }

        return result;
    }


    // What one bus should look like right after creation. The layout is compared with the bus's
    // default layout, which a disabled bus has as well, so a disabled bus still states a channel
    // set here.
    struct BusExpectation
    {
        bool isInput;
        int index;
        const char* name;
        juce::AudioChannelSet layout;
        bool enabled;
    };
}

// Only the first bus of each direction is expected to be enabled at creation; later ones exist
// with their own layout but stay off until a host asks for them.
TEST (PluginInstance, MakesOneBusPerPortWithItsChannelsNameAndDefaultState)
{
    FixtureCallLog calls;
    const auto instance = hostedInstance ("org.quelvora.test.ports");
    ASSERT_NE (instance, nullptr);

    ASSERT_EQ (instance->getBusCount (true), 2);
    ASSERT_EQ (instance->getBusCount (false), 2);

    for (const auto& bus : { BusExpectation { true, 0, "Three", juce::AudioChannelSet::discreteChannels (3), true },
                             BusExpectation { true, 1, "Hundred", juce::AudioChannelSet::discreteChannels (64), false },
                             BusExpectation { false, 0, "Zero", juce::AudioChannelSet::mono(), true },
                             BusExpectation { false, 1, "Output 2", juce::AudioChannelSet::stereo(), false } })
    {
        // getBus gives null for an index out of range, so the two asserted bus counts above are
        // what allows this pointer to be used unchecked.
        const auto* actual = instance->getBus (bus.isInput, bus.index);
        const auto where = std::string (bus.isInput ? "input " : "output ") + std::to_string (bus.index);
        EXPECT_EQ (actual->getName(), bus.name) << where;
        EXPECT_EQ (actual->getDefaultLayout(), bus.layout) << where;
        EXPECT_EQ (actual->isEnabled(), bus.enabled) << where;
    }

    // The description counts the channels of enabled buses: 3 inputs rather than 3 + 64, and 1
    // output rather than 1 + 2.
    juce::PluginDescription filled;
    instance->fillInPluginDescription (filled);
    EXPECT_EQ (filled.pluginFormatName, "CLAP");
    EXPECT_EQ (filled.numInputChannels, 3);
    EXPECT_EQ (filled.numOutputChannels, 1);
    EXPECT_EQ (filled.fileOrIdentifier.toStdString(), clapFixture ("hosted.clap"));
}

// A layout passes when it has one entry per port, its first input bus is on, and each enabled bus
// has exactly its port's channel count. Buses after the first may be off.
TEST (PluginInstance, AcceptsOnlyLayoutsWithEveryPortsOwnChannelCount)
{
    const auto instance = hostedInstance ("org.quelvora.test.ports");
    ASSERT_NE (instance, nullptr);

    const auto discrete = [] (int channels) { return juce::AudioChannelSet::discreteChannels (channels); };
    const auto layout = [] (juce::Array<juce::AudioChannelSet> inputs, juce::Array<juce::AudioChannelSet> outputs)
    {
        juce::AudioProcessor::BusesLayout result;
        result.inputBuses = inputs;
        result.outputBuses = outputs;
        return result;
    };

    struct Case { const char* what; juce::AudioProcessor::BusesLayout layout; bool supported; };
    // An empty {} inside a list is a default-made AudioChannelSet, which has no channels and so
    // means a disabled bus. That differs from "a bus missing", where the list itself is shorter
    // than the number of ports.
    const Case cases[] = {
        { "every bus enabled", layout ({ discrete (3), discrete (64) }, { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo() }), true },
        { "later buses disabled", layout ({ discrete (3), {} }, { juce::AudioChannelSet::mono(), {} }), true },
        { "the first bus disabled", layout ({ {}, discrete (64) }, { juce::AudioChannelSet::mono(), {} }), false },
        { "another channel count", layout ({ discrete (3), discrete (2) }, { juce::AudioChannelSet::mono(), {} }), false },
        { "a bus missing", layout ({ discrete (3) }, { juce::AudioChannelSet::mono(), {} }), false },
    };

    // This only asks and applies nothing, so no case depends on the ones before it.
    for (const auto& c : cases)
        EXPECT_EQ (instance->checkBusesLayoutSupported (c.layout), c.supported) << c.what;
}

// Having no audio ports is no reason to refuse a plug-in: creation succeeds, and no default stereo
// bus is made up for it.
TEST (PluginInstance, APluginWithoutAudioPortsHasNoBuses)
{
    const auto instance = hostedInstance ("org.quelvora.test.no-ports");
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getBusCount (true), 0);
    EXPECT_EQ (instance->getBusCount (false), 0);
}

TEST (PluginInstance, EveryPortOfAnInstrumentWithVeryManyPortsWritesItsOwnChannelOfTheBlock)
{
    // Each port k of the plug-in writes k; processBlock's buffer holds the enabled buses' channels in
    // bus order, so the one channel of an enabled bus j is the count of enabled buses before it.
    struct Case
    {
        int ports;
        int disableEvery;   ///< every bus whose index is a multiple of this, but the first, is disabled; 0: none
    };

    // The first case is about sheer number, the second about gaps. With 300 ports and every third
    // disabled, buses 3, 6 up to 297 are off, which is 99 of them, so the block has 201 channels.
    // Bus 4 then follows the enabled buses 0, 1 and 2, lies on channel 3 and must hold the value
    // 5.
    for (const auto& c : { Case { 100000, 0 }, Case { 300, 3 } })
    {
        SCOPED_TRACE (std::to_string (c.ports) + " ports");
        // Declared before the instance, so it is destroyed after it, and the port count is set
        // before the fixture is asked for the plug-in.
        ScopedEnvironment environment;
        environment.set ("QUELVORA_CLAP_FIXTURE_OUTPUT_PORTS", std::to_string (c.ports));
        const auto instance = hostedInstance ("org.quelvora.test.numbered-ports");
        ASSERT_NE (instance, nullptr);
        ASSERT_EQ (instance->getBusCount (false), c.ports);
        // Port names count from 1 while bus indices count from 0, so the last of 100000 buses has
        // index 99999 and the name "Port 100000".
        EXPECT_EQ (instance->getBus (false, c.ports - 1)->getName(), "Port " + juce::String (c.ports));

        // Bus 0 stays enabled in both cases. The test for a zero disableEvery has to come before
        // the remainder, since a remainder by zero is undefined.
        const auto enabled = [&c] (int bus) { return bus == 0 || c.disableEvery == 0 || bus % c.disableEvery != 0; };
        // Starting from the instance's current layout keeps the number of input and output buses
        // right; only the channel sets of the outputs are replaced.
        auto layout = instance->getBusesLayout();

        for (int bus = 0; bus < c.ports; ++bus)
            layout.outputBuses.getReference (bus) = enabled (bus) ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::disabled();

        // The layout has to be in place before prepareToPlay and before the buffer is made,
        // because the buffer's channel count is taken from the enabled buses.
        ASSERT_TRUE (instance->setBusesLayout (layout));
        instance->prepareToPlay (48000.0, 32);

        juce::AudioBuffer<float> buffer (instance->getTotalNumOutputChannels(), 32);
        // A channel that no port writes then reads 0, which can't be mistaken for a port's value
        // because those start at 1.
        buffer.clear();
        juce::MidiBuffer midi;
        instance->processBlock (buffer, midi);

        // The channel index moves on only past enabled buses, which is the expected mapping worked
        // out independently of the instance. Mismatches are counted rather than reported one by
        // one, since there may be 100000 of them.
        int channel = 0, wrong = 0;

        for (int bus = 0; bus < c.ports; ++bus)
        {
            if (! enabled (bus))
                continue;

            // The framework's own answer, where asking it for every bus stays quick.
            if (c.ports <= 1000)
            {
                EXPECT_EQ (instance->getChannelIndexInProcessBlockBuffer (false, bus, 0), channel) << "bus " << bus;
            }

            // Checking the first and the last of the 32 samples shows that the write reaches both
            // ends of the block. Comparing floats for equality is exact here, as whole numbers up
            // to 100000 fit in a float without rounding.
            if (buffer.getSample (channel, 0) != (float) (bus + 1) || buffer.getSample (channel, 31) != (float) (bus + 1))
                ++wrong;

            ++channel;
        }

        // The enabled buses must use up the buffer's channels exactly, with none left over.
        EXPECT_EQ (channel, buffer.getNumChannels());
        EXPECT_EQ (wrong, 0);
    }
}

// Each refusal must return no instance and an error text a user can read. Where the refusal comes
// after the plug-in was created, the plug-in must also have been destroyed.
TEST (PluginInstance, RefusesPluginsItCannotHostAndDestroysWhatItCreated)
{
    // destroyedId is null for the cases that fail before any plug-in exists: an id and name found
    // nowhere in the file, and a file that isn't there.
    struct Case { const char* what; juce::PluginDescription description; std::string error; const char* destroyedId; };
    const Case cases[] = {
        { "a port whose info cannot be read", hostedDescription ("org.quelvora.test.port-fails", "Test Port Fails"),
          "Test Port Fails: the audio output port 2 cannot be read", "org.quelvora.test.port-fails" },
        { "no process function", hostedDescription ("org.quelvora.test.malformed", "Test Malformed"),
          "Test Malformed lacks functions every CLAP plug-in must have", "org.quelvora.test.malformed" },
        { "nothing of that id or name", hostedDescription ("org.quelvora.test.gone", "Nobody"),
          "The CLAP file no longer contains Nobody", nullptr },
        { "no such file", [] { auto d = hostedDescription ("x", "Missing"); d.fileOrIdentifier = clapFixture ("missing.clap"); return d; }(),
          "Not a CLAP plug-in: " + clapFixture ("missing.clap"), nullptr },
    };

    for (const auto& c : cases)
    {
        FixtureCallLog calls;
        juce::String error;
        EXPECT_EQ (PluginInstance::create (c.description, 44100.0, 512, error), nullptr) << c.what;
        EXPECT_EQ (error.toStdString(), c.error) << c.what;

        if (c.destroyedId != nullptr)
        {
            // Exactly one destroy call: none would leak the plug-in, and a second would use it
            // after its end.
            EXPECT_EQ (calls.count (std::string ("hosted plugin-destroy ") + c.destroyedId), 1) << c.what;
        }
    }
}

// Both fixtures go by the name "Twin", so the name alone leads to the first of them, twin-a.
// Getting twin-b therefore proves that the hash decided.
TEST (PluginInstance, ChoosesTheDescriptorByIdHashBeforeTheFirstOneWithTheName)
{
    struct Case { const char* what; juce::PluginDescription description; const char* createdId; };

    auto byDeprecatedUid = hostedDescription ("org.quelvora.test.twin-b", "Twin");
    // Overwriting uniqueId leaves deprecatedUid as the only field whose hash can still match
    // twin-b.
    byDeprecatedUid.uniqueId = 12345;

    // The hash of this id matches neither twin, so the choice falls back to the name.
    auto byName = hostedDescription ("org.quelvora.test.unknown", "Twin");

    for (const auto& c : { Case { "the hash in deprecatedUid", byDeprecatedUid, "org.quelvora.test.twin-b" },
                           Case { "no hash matches", byName, "org.quelvora.test.twin-a" } })
    {
        FixtureCallLog calls;
        juce::String error;
        const auto instance = PluginInstance::create (c.description, 44100.0, 512, error);
        ASSERT_NE (instance, nullptr) << c.what << ": " << error;
        // Comparing the whole list of create calls also shows that the other twin wasn't created
        // along the way.
        EXPECT_EQ (calls.linesStartingWith ("hosted plugin-create"),
                   std::vector<std::string> { std::string ("hosted plugin-create ") + c.createdId }) << c.what;
    }
}

// A CLAP plug-in learns its rate and largest block only in activate, and must be deactivated
// before it can be activated again. Repeated prepareToPlay calls that the current activation
// already covers should therefore cost nothing.
TEST (PluginInstance, ActivatesOnlyWhenTheRateOrASizeBeyondTheLastActivationAsksForIt)
{
    FixtureCallLog calls;
    const std::string id = "org.quelvora.test.gain";
    auto instance = hostedInstance (id);
    ASSERT_NE (instance, nullptr);
    // Creation ends with init; the plug-in isn't active until prepareToPlay.
    EXPECT_EQ (lifeCycle (calls, id), (std::vector<std::string> { "plugin-create", "plugin-init" }));

    // The three calls at 44100 share one activation with a maximum of 32 frames, which covers 16,
    // 32 and 20. The call at 48000 keeps the size but changes the rate, so it takes a deactivate
    // and a new activate.
    instance->prepareToPlay (44100.0, 16);
    instance->prepareToPlay (44100.0, 32);
    instance->prepareToPlay (44100.0, 20);
    instance->prepareToPlay (48000.0, 32);
    // Activation alone doesn't start processing. The start call belongs to the audio thread and
    // shows up only once a block is processed, after the last activation.
    processSilence (*instance);
    instance->releaseResources();
    // A second release finds the plug-in inactive already and must add no calls to the log.
    instance->releaseResources();

    // Stopping is logged as the audio thread and deactivating as the main thread, although one
    // releaseResources call makes both. CLAP ties each of these functions to its thread, so the
    // host has to report the matching role while it makes the call.
    EXPECT_EQ (lifeCycle (calls, id), (std::vector<std::string> {
        "plugin-create", "plugin-init",
        "plugin-activate 44100 1 32 main",
        "plugin-deactivate main",
        "plugin-activate 48000 1 32 main",
        "plugin-start-processing audio",
        "plugin-stop-processing audio",
        "plugin-deactivate main" }));
}

// After a failed activate the plug-in is inactive, and CLAP allows neither start_processing nor
// process in that state. The instance has to stay usable for the workstation and give silence by
// itself.
TEST (PluginInstance, ARefusedActivationIsLoggedAndLeavesTheInstanceSilent)
{
    FixtureCallLog calls;
    CapturedLog captured;
    auto instance = hostedInstance ("org.quelvora.test.refuses");
    ASSERT_NE (instance, nullptr);

    instance->prepareToPlay (44100.0, 512);
    EXPECT_EQ (captured.lines(), std::vector<std::string> { "[CLAP] Hosted refused to activate at 44100 Hz / 512" });

    // The buffer is filled with 0.5 so that silence has to be written by processBlock; a buffer
    // left alone would show a magnitude of 0.5.
    juce::AudioBuffer<float> buffer (2, 64);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.5f, 64);

    juce::MidiBuffer midi;
    instance->processBlock (buffer, midi);

    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);
    EXPECT_EQ (calls.count ("hosted plugin-start-processing"), 0);
    EXPECT_EQ (calls.count ("hosted process"), 0);
}

TEST (PluginInstance, CapsLatencyAndTailAndAsksForTheTailOnlyWhileActive)
{
    struct Case { const char* id; double rate; int latency; double tailWhileActive; };

    for (const auto& c : { Case { "org.quelvora.test.gain", 44100.0, 4194304, 3600.0 },
                           Case { "org.quelvora.test.gain-plain", 48000.0, 64, 0.1 } })
    {
        auto instance = hostedInstance (c.id, c.rate);
        ASSERT_NE (instance, nullptr);
        // Before activation, and again after release, the tail is given as 0.
        EXPECT_EQ (instance->getTailLengthSeconds(), 0.0) << c.id;

        instance->prepareToPlay (c.rate, 256);
        EXPECT_EQ (instance->getLatencySamples(), c.latency) << c.id;
        EXPECT_DOUBLE_EQ (instance->getTailLengthSeconds(), c.tailWhileActive) << c.id;

        instance->releaseResources();
        EXPECT_EQ (instance->getTailLengthSeconds(), 0.0) << c.id;
    }
}

TEST (PluginInstance, AnswersMidiQueriesFromItsNotePorts)
{
    struct Case { const char* id; bool acceptsMidi, producesMidi, isMidiEffect; };

    // Accepting and producing are independent answers. A plug-in that does both is still no MIDI
    // effect, as the midi-synth row shows.
    for (const auto& c : { Case { "org.quelvora.test.gain", true, false, false },
                           Case { "org.quelvora.test.midi-synth", true, true, false },
                           Case { "org.quelvora.test.narrow", false, false, false } })
    {
        const auto instance = hostedInstance (c.id);
        ASSERT_NE (instance, nullptr);
        EXPECT_EQ (instance->acceptsMidi(), c.acceptsMidi) << c.id;
        EXPECT_EQ (instance->producesMidi(), c.producesMidi) << c.id;
        EXPECT_EQ (instance->isMidiEffect(), c.isMidiEffect) << c.id;
        // Expected of all three fixtures, so a workstation is to send them float buffers.
        EXPECT_FALSE (instance->supportsDoublePrecisionProcessing());
    }
}

TEST (PluginInstance, ResetReachesThePluginOnlyWhileActiveAndAsTheAudioThread)
{
    FixtureCallLog calls;
    auto instance = hostedInstance ("org.quelvora.test.gain");
    ASSERT_NE (instance, nullptr);

    // The plug-in isn't active yet, so the instance has to swallow this reset: CLAP allows reset
    // only on an active plug-in.
    instance->reset();
    EXPECT_EQ (calls.count ("hosted plugin-reset"), 0);

    instance->prepareToPlay (44100.0, 512);
    instance->reset();
    EXPECT_EQ (calls.linesStartingWith ("hosted plugin-reset"),
               std::vector<std::string> { "hosted plugin-reset org.quelvora.test.gain audio" });
}

// A log line must let a user tell which plug-in it is about. The first two messages use the
// plug-in's name, the misbehaviour report its id.
TEST (PluginInstance, HostCallbacksOfAHostedPluginNameIt)
{
    CapturedLog captured;
    auto instance = hostedInstance ("org.quelvora.test.gain");
    ASSERT_NE (instance, nullptr);

    // The gain fixture logs and announces new audio ports through its host when it is activated; its
    // latency, longer than the host takes, is named once it is read.
    instance->prepareToPlay (44100.0, 512);

    // The order matters: the first two lines arrive while activate is still running, the third
    // when the host reads the latency afterwards.
    EXPECT_EQ (captured.lines(), (std::vector<std::string> {
        "[CLAP] Hosted: activated at 44100",
        "[CLAP] Hosted changed its audio ports; reload the plug-in to use the new layout",
        "[CLAP] org.quelvora.test.gain misbehaved: reported a latency longer than the host takes" }));
}

// A workstation may drop an instance on any thread, while CLAP wants deactivate and destroy on the
// main thread. The destructor therefore does part of the work at once and posts the rest.
TEST (PluginInstance, DeletedOnAnotherThreadItDeactivatesAndDestroysOnTheMessageThreadBeforeTheLibraryGoes)
{
    FixtureCallLog calls;
    const std::string id = "org.quelvora.test.gain";
    auto instance = hostedInstance (id);
    ASSERT_NE (instance, nullptr);

    instance->prepareToPlay (44100.0, 512);
    // Gets processing started, without which there would be no stop call to look for below.
    processSilence (*instance);

    std::thread deleter ([&instance] { instance.reset(); });
    // Joining waits for the destructor but runs no messages, so the log now holds just what the
    // deleting thread did itself.
    deleter.join();

    // Processing stops at once on the deleting thread; the rest waits for the message thread.
    EXPECT_EQ (lifeCycle (calls, id).back(), "plugin-stop-processing audio");
    // The library must stay loaded as long as the plug-in does, so the entry's deinit has to wait
    // along with the destroy call.
    EXPECT_EQ (calls.count ("hosted plugin-destroy"), 0);
    EXPECT_EQ (calls.count ("hosted entry-deinit"), 0);

    // Runs the posted part of the tear-down on this thread, which is the message thread.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    const auto cycle = lifeCycle (calls, id);
    // Stepping back two from the end is only defined when there are at least two entries.
    ASSERT_GE (cycle.size(), 2u);
    EXPECT_EQ (std::vector<std::string> (cycle.end() - 2, cycle.end()),
               (std::vector<std::string> { "plugin-deactivate main", "plugin-destroy main" }));

    // Read from the full log, because lifeCycle keeps only plug-in calls and would leave out the
    // entry's deinit.
    const auto lines = calls.lines();
    // The destroy line goes on with the id and the thread, so it is found by its beginning; rfind
    // from position 0 matches only there.
    const auto destroyed = std::find_if (lines.begin(), lines.end(), [] (const auto& l) { return l.rfind ("hosted plugin-destroy", 0) == 0; });
    const auto deinitialised = std::find (lines.begin(), lines.end(), "hosted entry-deinit");
    ASSERT_NE (deinitialised, lines.end());
    // Both iterators point into the same vector, so the smaller one is the earlier call. If no
    // destroy line existed, find_if would give the end, which isn't less than the deinit line, and
    // the check would fail.
    EXPECT_LT (destroyed, deinitialised);
}

TEST (PluginInstance, DeletedOnTheMessageThreadItReleasesThePluginAtOnce)
{
    FixtureCallLog calls;
    const std::string id = "org.quelvora.test.gain";
    auto instance = hostedInstance (id);
    ASSERT_NE (instance, nullptr);

    instance->prepareToPlay (44100.0, 512);
    // No messages are run after this, so the two calls expected below must have been made inside
    // the destructor.
    instance.reset();

    const auto cycle = lifeCycle (calls, id);
    EXPECT_EQ (std::vector<std::string> (cycle.end() - 2, cycle.end()),
               (std::vector<std::string> { "plugin-deactivate main", "plugin-destroy main" }));
}
