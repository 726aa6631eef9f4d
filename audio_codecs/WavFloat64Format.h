/** Reads WAV files whose samples are 64-bit IEEE floats, in RIFF files and in RF64 files (with or without
    a ds64 chunk, or with its data size left at 0 by a writer on a pipe), and delivers them to the
    framework as 32-bit floats. It stands behind the framework's own WAV reader, which refuses more than
    32 bits per sample.
*/
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace quelvora::audio
{
    class WavFloat64Format : public juce::AudioFormat
    {
    public:
        WavFloat64Format();

        /** Empty: any sample rate is read. */
        juce::Array<int> getPossibleSampleRates() override;
        juce::Array<int> getPossibleBitDepths() override;
        bool canDoStereo() override;
        bool canDoMono() override;
        bool isCompressed() override;

        juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream,
                                                  bool deleteStreamIfOpeningFails) override;

        /** No writer: this format is for reading only. */
        juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                                  const juce::StringPairArray&, int) override;
        using juce::AudioFormat::createWriterFor;

        //==============================================================================
        /** Reads the samples straight from the data chunk of the stream it owns. */
        class Reader : public juce::AudioFormatReader
        {
        public:
            /** Parses the header; the reader is usable only when firstSamplePosition() is above 0. */
            explicit Reader (juce::InputStream* stream);

            bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                              juce::int64 startSampleInFile, int numSamples) override;

            /** The byte position of the first sample, 0 when the file cannot be read. */
            juce::int64 firstSamplePosition() const { return firstSample; }

        private:
            void parseHeader();

            juce::int64 firstSample = 0;
            std::vector<double> scratch;

            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Reader)
        };

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WavFloat64Format)
    };
}
