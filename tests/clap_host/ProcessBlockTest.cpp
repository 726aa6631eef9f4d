// A hosted CLAP plug-in's audio callback: sub-blocks and their events, the transport, error and silence
// rules, channel clearing, the plug-in's output events, and a plug-in found by a scan that is created
// through a format manager and processes audio.
#include "clap_host/PluginInstance.h"
#include "clap_host/QuelvoraClapPluginFormat.h"
#include "tests/clap_host/ClapFixtures.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <chrono>
#include <thread>

using quelvora::clap_host::PluginInstance;
using namespace quelvora::test;

namespace
{
    /** A buffer whose channel c holds c + 1 + sample / 1000. */
    juce::AudioBuffer<float> rampBuffer (int channels, int samples)
    {
        // The new buffer's samples are not initialised, but the loops below write every one of
        // them. Channel 1 at sample 500 holds 2.5, so each channel and position can be recognised.
        juce::AudioBuffer<float> buffer (channels, samples);

        for (int c = 0; c < channels; ++c)
            for (int s = 0; s < samples; ++s)
                buffer.setSample (c, s, (float) (c + 1) + (float) s / 1000.0f);

        return buffer;
    }

    // What the test plug-ins make of rampBuffer: twice the input plus 0.25. Channel 1 at sample
    // 500 goes from 2.5 to 5.25. The offset tells processed silence, 0.25, from a silenced block,
    // 0.
    float doubledPlusOffset (int channel, int sample)
    {
        return ((float) (channel + 1) + (float) sample / 1000.0f) * 2.0f + 0.25f;
    }

    /** The process calls of one plug-in, without its id and thread. */
    std::vector<std::string> processCalls (const FixtureCallLog& calls, const std::string& pluginId)
    {
        std::vector<std::string> result;

        // The space after the id keeps out lines of a plug-in whose longer id starts with this
        // one.
        for (auto line : calls.linesStartingWith ("hosted process " + pluginId + " "))
        {
            // Cuts off the prefix, the id and one space; the next line drops the last word, the
            // thread, leaving text such as "frames=512 steady=0 events=2 transport=none".
            line = line.substr (std::string ("hosted process ").size() + pluginId.size() + 1);
            result.push_back (line.substr (0, line.rfind (' ')));
        }

        return result;
    }

    std::vector<std::string> inputEvents (const FixtureCallLog& calls, const std::string& pluginId)
    {
        std::vector<std::string> result;

        for (const auto& line : calls.linesStartingWith ("hosted event " + pluginId + " "))
            result.push_back (line.substr (std::string ("hosted event ").size() + pluginId.size() + 1));

        return result;
    }

    // Gives the same position however often it is asked, so any movement between sub-blocks must
    // come from the instance itself.
    class FixedPlayHead : public juce::AudioPlayHead
    {
    public:
        explicit FixedPlayHead (juce::AudioPlayHead::PositionInfo p) : position (p) {}
        juce::Optional<PositionInfo> getPosition() const override { return position; }

    private:
        PositionInfo position;
    };
}

TEST (ProcessBlock, SplitsALongBlockIntoSubBlocksOfTheActivationSize)
{
    FixtureCallLog calls;
    const std::string id = "org.quelvora.test.gain";
    auto instance = hostedInstance (id, 48000.0, 512);
    ASSERT_NE (instance, nullptr);

    // A change made before the block reaches the plug-in as an event at time 0 of the first
    // sub-block, ahead of the notes.
    instance->getClapParameters()[0]->setValue (1.0f);

    auto buffer = rampBuffer (2, 1000);
    juce::MidiBuffer midi;
    // Added out of order on purpose; the MIDI buffer sorts by position. The block is cut at 512,
    // so the controller at 600 arrives in the second part at 600 - 512 = 88. The note-off at 1200
    // lies beyond the 1000 samples and must not reach the plug-in.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 600);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 100);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 1200);
    instance->processBlock (buffer, midi);

    EXPECT_EQ (processCalls (calls, id), (std::vector<std::string> {
        "frames=512 steady=0 events=2 transport=none",
        "frames=488 steady=512 events=1 transport=none" }));

    EXPECT_EQ (inputEvents (calls, id), (std::vector<std::string> {
        "param time=0 id=1 value=1 note=-1 port=-1 channel=-1 key=-1 cookie=set",
        "note-on time=100 port=0 channel=0 key=60 velocity=1.000000",
        "midi time=88 port=0 data=b0 07 64" }));

    EXPECT_EQ (calls.count ("hosted event-past-end"), 0);

    // Samples 511 and 512 are the two sides of the cut, and 0 and 999 the ends of the block.
    for (int c = 0; c < 2; ++c)
        for (int s : { 0, 511, 512, 999 })
            EXPECT_FLOAT_EQ (buffer.getSample (c, s), doubledPlusOffset (c, s)) << c << " " << s;

    // The next block goes on counting frames.
    midi.clear();
    instance->processBlock (buffer, midi);
    // The counter stands at 512 + 488 = 1000. No events also means that the parameter change from
    // before is not sent twice.
    EXPECT_EQ (processCalls (calls, id)[2], "frames=512 steady=1000 events=0 transport=none");
}

TEST (ProcessBlock, ALaterSubBlockOfAPlayingTransportIsMovedOnBySecondsAndBeats)
{
    FixtureCallLog calls;
    const std::string id = "org.quelvora.test.gain";
    auto instance = hostedInstance (id, 48000.0, 512);
    ASSERT_NE (instance, nullptr);

    juce::AudioPlayHead::PositionInfo position;
    // 120 beats per minute are two beats per second, which is the factor 2.0 in the expected beats
    // below.
    position.setBpm (120.0);
    position.setPpqPosition (0.0);
    position.setTimeInSeconds (0.0);
    position.setIsPlaying (true);
    FixedPlayHead head (position);
    instance->setPlayHead (&head);

    auto buffer = rampBuffer (2, 1024);
    juce::MidiBuffer midi;
    instance->processBlock (buffer, midi);
    // The instance was declared before the play head and is destroyed after it, so it must give up
    // the pointer while the play head still exists.
    instance->setPlayHead (nullptr);

    const auto flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_SECONDS_TIMELINE
                     | CLAP_TRANSPORT_IS_PLAYING;
    // CLAP stores beats and seconds as fixed-point numbers scaled by 2^31. 512 samples at 48 kHz
    // are about 0.010667 seconds, which gives 22906492; the beats are twice the time before
    // rounding, 45812984.
    const auto seconds = std::llround (512.0 / 48000.0 * 2147483648.0);
    const auto beats = std::llround (512.0 / 48000.0 * 2.0 * 2147483648.0);

    // The four numbers are flags, beats, seconds and tempo. Only the two positions move on between
    // the sub-blocks.
    EXPECT_EQ (processCalls (calls, id), (std::vector<std::string> {
        "frames=512 steady=0 events=0 transport=" + std::to_string (flags) + ",0,0,120",
        "frames=512 steady=512 events=0 transport=" + std::to_string (flags) + "," + std::to_string (beats) + ","
            + std::to_string (seconds) + ",120" }));
}

TEST (ProcessBlock, AnErrorSilencesOnlyItsOwnSubBlock)
{
    FixtureCallLog calls;
    // Set before the instance exists and counted from 1, so the first process call, for samples 0
    // to 511, is the one that fails.
    setenv ("QUELVORA_CLAP_FIXTURE_PROCESS_ERROR_CALL", "1", 1);
    auto instance = hostedInstance ("org.quelvora.test.gain", 48000.0, 512);
    ASSERT_NE (instance, nullptr);

    auto buffer = rampBuffer (2, 1000);
    juce::MidiBuffer midi;
    instance->processBlock (buffer, midi);
    unsetenv ("QUELVORA_CLAP_FIXTURE_PROCESS_ERROR_CALL");

    for (int c = 0; c < 2; ++c)
    {
        // The failed part must be exactly zero, without its input left in it, while sample 512,
        // the first of the next call, is processed as usual.
        EXPECT_EQ (buffer.getMagnitude (c, 0, 512), 0.0f) << c;
        EXPECT_FLOAT_EQ (buffer.getSample (c, 512), doubledPlusOffset (c, 512)) << c;
        EXPECT_FLOAT_EQ (buffer.getSample (c, 999), doubledPlusOffset (c, 999)) << c;
    }
}

TEST (ProcessBlock, ChannelsThatOnlyCarryInputComeBackSilent)
{
    auto instance = hostedInstance ("org.quelvora.test.narrow", 48000.0, 512);
    ASSERT_NE (instance, nullptr);

    auto buffer = rampBuffer (2, 64);
    juce::MidiBuffer midi;
    instance->processBlock (buffer, midi);

    EXPECT_FLOAT_EQ (buffer.getSample (0, 10), doubledPlusOffset (0, 10));
    // Channel 1 went in with values from 2.0 upwards and this plug-in has no output for it, so
    // unless the host clears it the input would be heard as output.
    EXPECT_EQ (buffer.getMagnitude (1, 0, 64), 0.0f);
}

TEST (ProcessBlock, SilencesEveryBlockUntilThePluginIsActive)
{
    FixtureCallLog calls;
    // Without a sample rate and block size the instance is created but not prepared, so the
    // plug-in is not active yet.
    auto instance = hostedInstance ("org.quelvora.test.gain");
    ASSERT_NE (instance, nullptr);

    auto buffer = rampBuffer (2, 64);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    instance->processBlock (buffer, midi);

    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);
    // The audio is silenced, but the note is left in the buffer, and the counts below show that
    // the plug-in was not called for it.
    EXPECT_EQ (midi.getNumEvents(), 1);
    EXPECT_EQ (calls.count ("hosted plugin-start-processing"), 0);
    EXPECT_EQ (calls.count ("hosted process"), 0);
}

TEST (ProcessBlock, APluginThatSpeaksOnlyClapNotesGetsNoMidiOrSysEx)
{
    FixtureCallLog calls;
    const std::string id = "org.quelvora.test.clap-notes";
    auto instance = hostedInstance (id, 48000.0, 512);
    ASSERT_NE (instance, nullptr);

    auto buffer = rampBuffer (2, 64);
    juce::MidiBuffer midi;
    // Just the payload: createSysExMessage adds the start and end bytes.
    const juce::uint8 sysex[] = { 0x7e, 0x7f, 0x09, 0x01 };
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 20), 1);
    midi.addEvent (juce::MidiMessage::createSysExMessage (sysex, sizeof (sysex)), 2);
    // By MIDI convention a note-on with velocity 0 is a note-off, so it reaches the plug-in as a
    // CLAP note-off. JUCE counts channels from 1 and CLAP from 0, hence channel=1 for channel 2.
    midi.addEvent (juce::MidiMessage::noteOn (2, 64, (juce::uint8) 0), 3);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 100), 4);
    instance->processBlock (buffer, midi);

    EXPECT_EQ (inputEvents (calls, id), (std::vector<std::string> {
        "note-off time=3 port=0 channel=1 key=64 velocity=0.000000" }));
}

TEST (ProcessBlock, EventSlotsHoldTwoPerParameterBeside2048AndTheRestIsDropped)
{
    struct Case { const char* id; juce::uint32 expected; };

    // 2248 is 2048 plus twice 100 parameters. A plug-in without parameters gets 2048, so 952 of
    // the 3000 notes are dropped there and 752 in the first case.
    for (const auto& c : { Case { "org.quelvora.test.many-params", 2248 }, Case { "org.quelvora.test.clap-notes", 2048 } })
    {
        FixtureCallLog calls;
        // With room for 4096 samples the 3000 notes fall into a single process call, so the event
        // slots and not a split limit them.
        auto instance = hostedInstance (c.id, 48000.0, 4096);
        ASSERT_NE (instance, nullptr);

        juce::MidiBuffer midi;

        for (int i = 0; i < 3000; ++i)
            midi.addEvent (juce::MidiMessage::noteOn (1, i % 128, (juce::uint8) 100), i);

        auto buffer = rampBuffer (2, 4096);
        instance->processBlock (buffer, midi);

        EXPECT_EQ (processCalls (calls, c.id), std::vector<std::string> {
            "frames=4096 steady=0 events=" + std::to_string (c.expected) + " transport=none" }) << c.id;
    }
}

TEST (ProcessBlock, ThePluginsOutputEventsBecomeMidiAndParameterReports)
{
    FixtureCallLog calls;
    const std::string id = "org.quelvora.test.midi-synth";
    auto instance = hostedInstance (id, 48000.0, 256);
    ASSERT_NE (instance, nullptr);

    auto buffer = rampBuffer (2, 300);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    instance->processBlock (buffer, midi);

    // An instrument without inputs writes only its offset.
    EXPECT_FLOAT_EQ (buffer.getSample (0, 299), 0.25f);

    // Two sub-blocks (256 + 44) each pushed the same events; the notes given to it are used up.
    std::vector<std::string> received;

    // After processBlock the buffer holds the plug-in's output in place of the input, with
    // positions relative to the whole block. The size in bytes is included because a program
    // change has two bytes and the others three.
    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();
        received.push_back (std::to_string (metadata.samplePosition) + " " + message.getDescription().toStdString()
                            + " (" + std::to_string (message.getRawDataSize()) + " bytes)");
    }

    // The plug-in times its events from the start of each call. The host must add the sub-block's
    // start, so the note at 3 in the second call comes back at 256 + 3 = 259.
    const auto eventsAt = [] (int offset)
    {
        return std::vector<std::string> {
            std::to_string (offset + 3) + " Note on C3 Velocity 1 Channel 1 (3 bytes)",
            std::to_string (offset + 4) + " Note off C#3 Velocity 64 Channel 16 (3 bytes)",
            std::to_string (offset + 5) + " Controller Volume (coarse): 100 Channel 1 (3 bytes)",
            std::to_string (offset + 6) + " Program change 5 Channel 1 (2 bytes)" };
    };

    auto expected = eventsAt (0);
    const auto later = eventsAt (256);
    expected.insert (expected.end(), later.begin(), later.end());
    EXPECT_EQ (received, expected);

    // One line for each of the two process calls. Both report that pushing a null event was
    // refused.
    EXPECT_EQ (calls.linesStartingWith ("hosted pushed"), (std::vector<std::string> {
        "hosted pushed " + id + " 11 null-refused", "hosted pushed " + id + " 11 null-refused" }));

    auto& gain = *instance->getClapParameters()[0];
    EXPECT_EQ (gain.info.id, 1u);
    // The value was reported by the plug-in, not set by this test, so it shows that the output
    // event reached the host's parameter.
    EXPECT_FLOAT_EQ (gain.getValue(), 0.75f);
    EXPECT_TRUE (gain.changedByPlugin);
    // Both gesture counts are totals over the two sub-blocks.
    EXPECT_EQ (gain.gestureBeginCount, 4);
    EXPECT_EQ (gain.gestureEndCount, 2);
}

namespace
{
    struct FloodCase
    {
        const char* order;
        int pushed;
        // The difference from the pushed count is what try_push must have refused.
        int taken;
        const char* namedFor;   ///< the one fault the plug-in is named for, or null
    };

    // GoogleTest prints a parameter through this operator, so a failure shows the order and count
    // instead of raw bytes.
    std::ostream& operator<< (std::ostream& stream, const FloodCase& c) { return stream << c.order << " " << c.pushed; }

    // Events in reverse order are all taken and sorted, but the plug-in is named for it. Of the 10
    // in the last case, 2 lie outside the block and are refused. The third case takes its limit
    // from the class, so it follows a changed limit as long as that stays below 5000.
    const FloodCase floodCases[] = {
        { "forward", 1000, 1000, nullptr },
        { "reverse", 1000, 1000, "pushed output events out of time order" },
        { "forward", 5000, (int) PluginInstance::maximumOutputEventsPerBlock, "pushed more output events in one block than the host takes" },
        { "outside", 10, 8, "pushed an output event timed outside its block" },
    };
}

class ProcessBlockOutputFlood : public ::testing::TestWithParam<FloodCase> {};

// Notes come back in time order inside the block, as many as the host takes, and try_push tells the
// plug-in which it did not take.
TEST_P (ProcessBlockOutputFlood, TakesNotesInTimeOrderUpToTheBoundInsideTheBlock)
{
    const auto& c = GetParam();
    const std::string id = "org.quelvora.test.event-flood";
    FixtureCallLog calls;
    CapturedLog log;
    // Both values must be in place before the plug-in is created and processes, and they are
    // withdrawn at the end of the test, so one case does not affect the next.
    ScopedEnvironment environment;
    environment.set ("QUELVORA_CLAP_FIXTURE_FLOOD_EVENTS", std::to_string (c.pushed));
    environment.set ("QUELVORA_CLAP_FIXTURE_FLOOD_ORDER", std::string (c.order));

    auto instance = hostedInstance (id, 48000.0, 512);
    ASSERT_NE (instance, nullptr);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    instance->processBlock (buffer, midi);
    // No message loop runs in this test, so the timer's work is done by hand before the log is
    // checked.
    instance->timerCallback();

    EXPECT_EQ (calls.linesStartingWith ("hosted flood"), std::vector<std::string> {
        "hosted flood " + id + " taken=" + std::to_string (c.taken) + " refused=" + std::to_string (c.pushed - c.taken) });

    EXPECT_EQ (midi.getNumEvents(), c.taken);
    int previous = 0;
    int wrong = 0;

    for (const auto metadata : midi)
    {
        // The conditional covers the whole chain of alternatives, so an event adds one however
        // many of the three rules it breaks. Equal positions are allowed; only a step backwards
        // counts as wrong order.
        wrong += metadata.samplePosition < previous || metadata.samplePosition >= 512 || ! metadata.getMessage().isNoteOn() ? 1 : 0;
        previous = metadata.samplePosition;
    }

    EXPECT_EQ (wrong, 0);
    EXPECT_EQ (log.lines(), c.namedFor != nullptr ? std::vector<std::string> { "[CLAP] " + id + " misbehaved: " + c.namedFor }
                                                  : std::vector<std::string> {});
}

// Builds names such as "forward1000". They must be unique and consist of letters and digits, which
// is why the count is appended: "forward" occurs twice.
INSTANTIATE_TEST_SUITE_P (Fixtures, ProcessBlockOutputFlood, ::testing::ValuesIn (floodCases),
                          [] (const auto& info) { return std::string (info.param.order) + std::to_string (info.param.pushed); });

TEST (ProcessBlock, APortWiderThanItsBusGetsEveryChannelItDeclares)
{
    FixtureCallLog calls;
    const std::string id = "org.quelvora.test.hundred-channels";
    auto instance = hostedInstance (id, 48000.0, 64);
    ASSERT_NE (instance, nullptr);
    // The bus has 64 channels while the plug-in's port declares 100, so 36 of the port's channels
    // have no counterpart in the host's buffer and need memory from elsewhere.
    ASSERT_EQ (instance->getTotalNumOutputChannels(), 64);

    juce::AudioBuffer<float> buffer (64, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    instance->processBlock (buffer, midi);

    // The plug-in must receive all 100 channel pointers, since it may write to each channel it
    // declared.
    EXPECT_EQ (calls.linesStartingWith ("hosted process-channels"), std::vector<std::string> {
        "hosted process-channels " + id + " port=0 given=100" });
    EXPECT_FLOAT_EQ (buffer.getSample (0, 0), 0.25f);
    // The last channel must carry its own value, different from the first, so the surplus channels
    // have not displaced it.
    EXPECT_FLOAT_EQ (buffer.getSample (63, 63), 63.25f);
}

TEST (ProcessBlock, AudioAndMessageThreadsMayUseTheInstanceAtOnce)
{
    auto instance = hostedInstance ("org.quelvora.test.gain", 48000.0, 512);
    ASSERT_NE (instance, nullptr);

    std::atomic<bool> running { true };
    // Atomic because the audio thread writes them while the loop below reads them.
    std::atomic<int> blocks { 0 }, processedBlocks { 0 }, wrongSamples { 0 };

    std::thread audio ([&]
    {
        while (running)
        {
            // 700 samples exceed the largest size prepared below, 384, so each processed block is
            // split in two or three and a change of settings can fall between its parts.
            auto buffer = rampBuffer (2, 700);
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
            instance->processBlock (buffer, midi);
            ++blocks;

            // Either the whole block was processed or it was silenced.
            const auto sample = buffer.getSample (1, 650);

            // Processing turns this sample into (2 + 0.65) * 2 + 0.25 = 5.55, so zero can only
            // mean a silenced block.
            if (sample != 0.0f)
                ++processedBlocks;

            if (sample != 0.0f && std::abs (sample - doubledPlusOffset (1, 650)) > 1.0e-5f)
                ++wrongSamples;
        }
    });

    // Keep changing what processing depends on until the audio thread has had many blocks, some of
    // them processed; a pause now and then leaves it room on a busy machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);

    // Runs for at least 40 rounds and until both counters are high enough; the deadline ends the
    // test even if the audio thread makes no progress. Nothing between the thread's start and its
    // join may return early, since destroying a running std::thread ends the program.
    for (int round = 0; (round < 40 || blocks < 4000 || processedBlocks < 10) && std::chrono::steady_clock::now() < deadline; ++round)
    {
        if (round % 8 == 7)
            std::this_thread::sleep_for (std::chrono::microseconds (200));

        // Alternates the rate and goes through the sizes 256, 320 and 384, so the activation
        // changes every round.
        instance->prepareToPlay (round % 2 == 0 ? 44100.0 : 48000.0, 256 + 64 * (round % 3));
        // The cast applies to round before the remainder is taken, giving the indices 0 to 4. The
        // values run from 0 to 0.975, and the expected sound does not depend on them.
        instance->getClapParameters()[(size_t) round % 5]->setValue ((float) (round % 40) / 40.0f);
        instance->reset();

        if (round % 10 == 0)
            instance->rebuildParameters();
    }

    running = false;
    // The join comes before the counters are read and before the instance is destroyed, which the
    // thread uses up to its last block.
    audio.join();
    // Without this check the test could pass with every block silenced.
    EXPECT_GT (processedBlocks, 0);
    EXPECT_EQ (wrongSamples, 0);
}

TEST (ProcessBlock, APluginFoundByAScanIsCreatedThroughTheFormatManagerAndProcesses)
{
    juce::AudioPluginFormatManager formats;
    // The manager takes ownership of the format, so it is not deleted here.
    formats.addFormat (new QuelvoraClapPluginFormat());

    juce::OwnedArray<juce::PluginDescription> found;
    formats.getFormat (0)->findAllTypesForFile (found, clapFixture ("hosted.clap"));

    // Points into the array, which owns the descriptions and must outlive it. Null if the scan
    // found no such plug-in, which stops the test before the pointer is used.
    const auto* gain = [&found]() -> const juce::PluginDescription*
    {
        for (const auto* description : found)
            if (description->name == "Test Gain")
                return description;

        return nullptr;
    }();
    ASSERT_NE (gain, nullptr);

    juce::String error;
    auto instance = formats.createPluginInstance (*gain, 44100.0, 256, error);
    ASSERT_NE (instance, nullptr) << error;
    EXPECT_EQ (error, "");
    EXPECT_EQ (instance->getName(), "Test Gain");
    EXPECT_EQ (instance->getPluginDescription().pluginFormatName, "CLAP");
    EXPECT_EQ (instance->getPluginDescription().uniqueId, gain->uniqueId);

    // Creation already received the rate and size, but the instance is prepared explicitly as a
    // host would do, since a plug-in that is not active gives silence.
    instance->prepareToPlay (44100.0, 256);
    auto buffer = rampBuffer (2, 256);
    juce::MidiBuffer midi;
    instance->processBlock (buffer, midi);

    for (int c = 0; c < 2; ++c)
        EXPECT_FLOAT_EQ (buffer.getSample (c, 200), doubledPlusOffset (c, 200)) << c;

    instance->releaseResources();
}
