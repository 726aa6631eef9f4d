/** Small helpers of the generator-sound tests: a scratch folder, a WAV reader and the test instrument's
    description. */
#pragma once

#include "tests/scanning/ScanFixtures.h"
#include "tests/support/ScannerProcess.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace quelvora::test
{
    /** A new temporary folder, removed with everything in it on destruction. */
    struct ScratchFolder
    {
        ScratchFolder() : path (makeTemporaryFolder ("quelvora-sounds").string()) {}
        ~ScratchFolder() { path.deleteRecursively(); }

        ScratchFolder (const ScratchFolder&) = delete;
        ScratchFolder& operator= (const ScratchFolder&) = delete;

        juce::File path;
    };

    /** A WAV file's format and samples. */
    struct WavContent
    {
        double rate = 0.0;
        int bits = 0;
        juce::AudioBuffer<float> samples;
    };

    inline std::optional<WavContent> readWav (const juce::File& file)
    {
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::FileInputStream (file), true));

        if (reader == nullptr)
            return std::nullopt;

        WavContent wav;
        wav.rate = reader->sampleRate;
        wav.bits = (int) reader->bitsPerSample;
        wav.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&wav.samples, 0, (int) reader->lengthInSamples, 0, true, true);
        return wav;
    }

    /** The test instrument's description, as the scan worker reports it; made once per test program. */
    inline const juce::PluginDescription& testInstrument()
    {
        static const juce::PluginDescription description = []
        {
            IsolatedUser user;
            const auto output = user.root() / "scan.xml";
            const auto result = runScanner (user, { "--plugin-scan-worker", "--plugin=" + fixtures::vst3 ("QuelvoraTestInstrument"),
                                                    "--output=" + output.string() });
            juce::PluginDescription found;
            const auto root = juce::parseXML (juce::File (output.string()));

            if (result.exitCode == 0 && root != nullptr && root->getFirstChildElement() != nullptr)
                found.loadFromXml (*root->getFirstChildElement());

            return found;
        }();

        return description;
    }
}
