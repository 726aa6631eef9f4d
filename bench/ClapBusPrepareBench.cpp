// How long a CLAP instrument with very many output ports takes to become playable, as the generator-sound
// worker makes it so: created (its ports become buses), every bus enabled, prepared (the plug-in
// activated with staging for every port) and one block processed. The test plug-in has 12,500 to
// 100,000 mono output ports; the worker must prepare the largest well within its 60 second limit.
//
//     build/bench/quelvora-clap-bus-prepare-bench [ports...]      (default: 12500 25000 50000 100000)
#include "clap_host/PluginInstance.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
    constexpr int defaultPortCounts[] = { 12500, 25000, 50000, 100000 };
    constexpr int blockSize = 256;
    constexpr double sampleRate = 48000.0;

    /** The largest instrument prepares (enable and prepare together) within this. */
    constexpr double targetPrepareMs = 1000.0;

    using Clock = std::chrono::steady_clock;

    double elapsedMs (Clock::time_point start)
    {
        return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
    }

    juce::PluginDescription numberedPortsDescription()
    {
        juce::PluginDescription description;
        description.name = "Test Numbered Ports";
        description.pluginFormatName = "CLAP";
        description.fileOrIdentifier = QUELVORA_TEST_FIXTURES_DIR "/clap/hosted.clap";
        description.uniqueId = description.deprecatedUid = juce::String ("org.quelvora.test.numbered-ports").hashCode();
        return description;
    }
}

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI framework;

    std::vector<int> portCounts;

    for (int i = 1; i < argc; ++i)
        portCounts.push_back (std::atoi (argv[i]));

    if (portCounts.empty())
        portCounts.assign (std::begin (defaultPortCounts), std::end (defaultPortCounts));

    std::printf ("CLAP instrument with N mono output ports: milliseconds per step\n\n");
    std::printf ("%10s %12s %12s %12s %12s %14s %16s\n", "ports", "create", "enable all", "prepare", "one block",
                 "enable+prep", "prep per port us");

    bool withinTarget = true;

    for (const auto ports : portCounts)
    {
        setenv ("QUELVORA_CLAP_FIXTURE_OUTPUT_PORTS", std::to_string (ports).c_str(), 1);

        auto start = Clock::now();
        juce::String error;
        auto instance = quelvora::clap_host::PluginInstance::create (numberedPortsDescription(), sampleRate, blockSize, error);
        const auto createMs = elapsedMs (start);

        if (instance == nullptr)
        {
            std::printf ("%10d could not be created: %s\n", ports, error.toRawUTF8());
            return 1;
        }

        start = Clock::now();
        instance->enableAllBuses();
        const auto enableMs = elapsedMs (start);

        start = Clock::now();
        instance->prepareToPlay (sampleRate, blockSize);
        const auto prepareMs = elapsedMs (start);

        juce::AudioBuffer<float> buffer (instance->getTotalNumOutputChannels(), blockSize);
        juce::MidiBuffer midi;
        start = Clock::now();
        instance->processBlock (buffer, midi);
        const auto blockMs = elapsedMs (start);

        const auto lastPortRight = buffer.getNumChannels() == ports && buffer.getSample (ports - 1, 0) == (float) ports;
        std::printf ("%10d %12.1f %12.1f %12.1f %12.1f %14.1f %16.3f%s\n", ports, createMs, enableMs, prepareMs, blockMs,
                     enableMs + prepareMs, 1000.0 * prepareMs / ports, lastPortRight ? "" : "  (wrong output)");

        withinTarget = withinTarget && lastPortRight && (ports < 100000 || enableMs + prepareMs < targetPrepareMs);
        instance->releaseResources();
    }

    unsetenv ("QUELVORA_CLAP_FIXTURE_OUTPUT_PORTS");
    std::printf ("\nTarget: 100,000 ports enabled and prepared in under %.0f ms, every port's output in its own channel: %s\n",
                 targetPrepareMs, withinTarget ? "met" : "NOT met");
    return 0;
}
