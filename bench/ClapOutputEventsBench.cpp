// What a CLAP plug-in's output events cost the audio thread: a test instrument pushes N note ons into
// every 512-frame block, in time order or backwards, and the host turns them into the block's MIDI.
// A block lasts 10.7 ms at 48 kHz; the cost per event should stay flat as N grows, and beyond the
// host's bound on events per block the refused pushes cost next to nothing. Beside it, the same notes
// added one by one with the framework's MidiBuffer::addEvent, as the host once collected them (addEvent
// searches the buffer from its start, so n notes cost n^2); that column stops at 16,000 notes.
//
//     build/bench/quelvora-clap-output-events-bench [events...]   (default: 250 1000 4000 16000 32000)
#include "clap_host/PluginInstance.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
    constexpr int defaultEventCounts[] = { 250, 1000, 4000, 16000, 32000 };
    constexpr int blockSize = 512;
    constexpr double sampleRate = 48000.0;
    constexpr int blocksPerFigure = 50;

    using Clock = std::chrono::steady_clock;

    juce::PluginDescription floodDescription()
    {
        juce::PluginDescription description;
        description.name = "Test Event Flood";
        description.pluginFormatName = "CLAP";
        description.fileOrIdentifier = QUELVORA_TEST_FIXTURES_DIR "/clap/hosted.clap";
        description.uniqueId = description.deprecatedUid = juce::String ("org.quelvora.test.event-flood").hashCode();
        return description;
    }

    /** Milliseconds per block, and the MIDI events the last block handed back. */
    std::pair<double, int> costPerBlock (quelvora::clap_host::PluginInstance& instance)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize ((size_t) quelvora::clap_host::PluginInstance::maximumOutputEventsPerBlock
                         * quelvora::clap_host::MidiOutputQueue::bytesPerMessage);
        instance.processBlock (buffer, midi);

        const auto start = Clock::now();

        for (int b = 0; b < blocksPerFigure; ++b)
        {
            midi.clear();
            instance.processBlock (buffer, midi);
        }

        const auto ms = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
        return { ms / blocksPerFigure, midi.getNumEvents() };
    }

    /** Milliseconds to add the notes of one block with MidiBuffer::addEvent, in time order. */
    double frameworkCostPerBlock (int events)
    {
        const auto note = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127);
        juce::MidiBuffer midi;
        const auto blocks = events > 4000 ? 1 : 5;
        const auto start = Clock::now();

        for (int b = 0; b < blocks; ++b)
        {
            midi.clear();

            for (int i = 0; i < events; ++i)
                midi.addEvent (note, (int) ((juce::int64) i * blockSize / events));
        }

        return std::chrono::duration<double, std::milli> (Clock::now() - start).count() / blocks;
    }

    constexpr int largestFrameworkFigure = 16000;
}

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI framework;

    std::vector<int> eventCounts;

    for (int i = 1; i < argc; ++i)
        eventCounts.push_back (std::atoi (argv[i]));

    if (eventCounts.empty())
        eventCounts.assign (std::begin (defaultEventCounts), std::end (defaultEventCounts));

    juce::String error;
    auto instance = quelvora::clap_host::PluginInstance::create (floodDescription(), sampleRate, blockSize, error);

    if (instance == nullptr)
    {
        std::printf ("The test instrument could not be created: %s\n", error.toRawUTF8());
        return 1;
    }

    instance->prepareToPlay (sampleRate, blockSize);

    std::printf ("Output note ons per %d-frame block: milliseconds per block (mean of %d), MIDI events kept\n\n",
                 blockSize, blocksPerFigure);
    std::printf ("%10s %14s %12s %16s %14s %12s %16s %18s\n", "events", "in order ms", "kept", "us per event",
                 "backwards ms", "kept", "us per event", "addEvent ms");

    for (const auto events : eventCounts)
    {
        setenv ("QUELVORA_CLAP_FIXTURE_FLOOD_EVENTS", std::to_string (events).c_str(), 1);

        setenv ("QUELVORA_CLAP_FIXTURE_FLOOD_ORDER", "forward", 1);
        const auto forward = costPerBlock (*instance);

        setenv ("QUELVORA_CLAP_FIXTURE_FLOOD_ORDER", "reverse", 1);
        const auto reverse = costPerBlock (*instance);

        std::printf ("%10d %14.3f %12d %16.3f %14.3f %12d %16.3f", events, forward.first, forward.second,
                     forward.first * 1000.0 / events, reverse.first, reverse.second, reverse.first * 1000.0 / events);

        if (events <= largestFrameworkFigure)
            std::printf (" %18.3f\n", frameworkCostPerBlock (events));
        else
            std::printf (" %18s\n", "-");
    }

    instance->releaseResources();
    return 0;
}
