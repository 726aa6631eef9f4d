/** The import side of Opus: reads an Ogg Opus file completely into memory at 48 kHz as 32-bit floats,
    with the stream's pre-skip and end trimming applied and the header's output gain folded in.

    The Ogg pages are taken apart here (following the serial number of the first page, without
    checking page checksums); libopus decodes the packets. At most the first two channels are kept.
    The stream is measured before it is decoded, so an opening holds the decoded audio and little more,
    and decodes nothing past the trimmed end.
*/
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>

namespace quelvora::audio
{
    class OggOpusFormat : public juce::AudioFormat
    {
    public:
        OggOpusFormat();

        juce::Array<int> getPossibleSampleRates() override;
        juce::Array<int> getPossibleBitDepths() override;
        bool canDoStereo() override;
        bool canDoMono() override;
        bool isCompressed() override;

        /** Decodes the whole stream; on success the reader has deleted the stream it was given. On failure
            the stream is deleted only when the flag asks for it, and a decode error is logged. */
        juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream,
                                                  bool deleteStreamIfOpeningFails) override;

        /** No writer: the export side is the Opus export format. */
        juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                                  const juce::StringPairArray&, int) override;
        using juce::AudioFormat::createWriterFor;

        /** The longest stream read, in 48 kHz frames after the pre-skip and the end are trimmed (20 minutes). */
        static constexpr int64_t maximumDecodedFrames = 57'600'000;

        /** Decodes an Ogg Opus stream from its current position into the buffer (at most two channels).
            The stream is read twice, to measure it and then to decode it, so it must be able to go back to
            that position. A stream that is not Ogg Opus fails without an error text; every other failure
            sets it. */
        static bool decode (juce::InputStream& stream, juce::AudioBuffer<float>& output, juce::String& error);

        /** What one decode cost, as the tests that bound it see it. */
        struct DecodeWork
        {
            int64_t decoderCalls = 0; // packets handed to libopus
        };

        /** decode() with a different frame limit, so that tests can reach the length refusal, and with an
            account of its work when one is asked for. */
        static bool decodeWithFrameLimit (juce::InputStream& stream, juce::AudioBuffer<float>& output,
                                          juce::String& error, int64_t frameLimit, DecodeWork* work = nullptr);

        //==============================================================================
        /** Serves the decoded samples from memory. */
        class Reader : public juce::AudioFormatReader
        {
        public:
            explicit Reader (juce::AudioBuffer<float>&& decoded);

            bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                              juce::int64 startSampleInFile, int numSamples) override;

        private:
            juce::AudioBuffer<float> samples;

            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Reader)
        };

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OggOpusFormat)
    };
}
