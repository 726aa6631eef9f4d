/*
 * Encodes mono or stereo audio at 48 kHz to Ogg Opus while it is being written. Sample blocks of
 * any length are gathered into 20 ms frames, each frame becomes one packet, and OggPageWriter
 * groups the packets into pages. A writer must get through start() before it accepts samples, and
 * it takes ownership of the stream only after that. Its destructor pads the tail and writes the
 * last page, so the output is complete only once the writer is destroyed. Reading is passed on to
 * OggOpusFormat.
 */
#include "audio_codecs/OpusExportFormat.h"

#include "audio_codecs/OggOpusFormat.h"
#include "audio_codecs/OggPageWriter.h"
#include "audio_codecs/QuelvoraAudioFormats.h"

#include <opus.h>

#include <vector>

namespace quelvora::audio
{
    namespace
    {
        constexpr int opusSampleRate = 48000;
        constexpr int framesPerPacket = 960;        // 20 ms
        constexpr int largestPacketBytes = 4000;
        constexpr int defaultPreSkip = 312;
        // A page is closed at 4000 bytes or 50 packets (one second). The packet that crosses the
        // limit adds at most 4000 bytes to fewer than 4000, so a page needs no more than 31 full
        // lacing values plus 50 closing ones, well under the 255 that flush() allows.
        constexpr size_t pageBytesThreshold = 4000;
        constexpr size_t pagePacketThreshold = 50;
        constexpr int minimumMonoKbps = 32;
        constexpr const char* encoderComment = "ENCODER=QuelVORA";

        void appendLittleEndian (juce::MemoryOutputStream& out, uint32_t value, int bytes)
        {
            for (int i = 0; i < bytes; ++i)
                out.writeByte ((char) (value >> (8 * i)));
        }

        /** What a writer is made from: the 7.0.5 writer calls reduce to this. */
        struct OpusWriterSettings
        {
            double sampleRate = 0;
            int channels = 0;
            int bitsPerSample = 16;
            int qualityIndex = 0;
        };

        //==============================================================================
        class OpusOggWriter : public juce::AudioFormatWriter
        {
        public:
            // The base class is given no stream yet, because its destructor deletes the one it
            // holds and a failed start() must leave the stream to the caller. Until adoptStream()
            // runs, only the page writer refers to it.
            OpusOggWriter (juce::OutputStream& destination, int channelCount, int bitDepth)
                : juce::AudioFormatWriter (nullptr, "Ogg Opus", opusSampleRate, (unsigned int) channelCount,
                                           (unsigned int) bitDepth),
                  pages (destination),
                  frameBuffer ((size_t) channelCount * framesPerPacket),
                  packet ((size_t) largestPacketBytes)
            {
            }

            // Runs before the base class destructor deletes the stream, so the last page can still
            // be written. After a failed start() there is no encoder and nothing more is written.
            ~OpusOggWriter() override
            {
                if (encoder == nullptr)
                    return;

                finishStream();
                opus_encoder_destroy (encoder);
            }

            /** Creates the encoder and writes both header pages; false leaves no encoder behind. */
            bool start (int kbps)
            {
                int error = OPUS_OK;
                encoder = opus_encoder_create (opusSampleRate, (int) numChannels, OPUS_APPLICATION_AUDIO, &error);

                if (encoder == nullptr || error != OPUS_OK)
                {
                    releaseEncoder();
                    return false;
                }

                // The option is a stereo rate; mono gets half of it but at least 32 kbit/s. 128
                // becomes 64000 bit/s for mono, while 48 would give 24 and is raised to 32000.
                const auto bitrate = numChannels == 2 ? kbps * 1000 : std::max (kbps / 2, minimumMonoKbps) * 1000;
                opus_encoder_ctl (encoder, OPUS_SET_BITRATE (bitrate));
                opus_encoder_ctl (encoder, OPUS_SET_COMPLEXITY (10));
                opus_encoder_ctl (encoder, OPUS_SET_VBR (1));

                // The encoder's delay in frames, which players drop from the start of the decoded
                // audio. It must be known before the identification header is built, since that
                // header stores it.
                opus_int32 lookahead = defaultPreSkip;
                opus_encoder_ctl (encoder, OPUS_GET_LOOKAHEAD (&lookahead));
                preSkip = std::max (0, (int) lookahead);

                const auto head = identificationHeader();
                pages.queuePacket (head.getData(), head.getSize());

                // Each header is flushed onto a page of its own at position 0, as Ogg Opus
                // requires audio to begin on a fresh page.
                if (pages.flush (0, OggPageWriter::firstPage, false))
                {
                    const auto tags = commentHeader();
                    pages.queuePacket (tags.getData(), tags.getSize());

                    if (pages.flush (0, OggPageWriter::middlePage, false))
                        return true;
                }

                releaseEncoder();
                return false;
            }

            /** Takes over the stream once the headers are written. */
            void adoptStream (std::unique_ptr<juce::OutputStream> stream) { output = stream.release(); }

            // Expects samples scaled to the full 32-bit range, whatever bit depth was declared. A
            // partly filled frame waits for the next call: 1000 samples yield one packet and leave
            // 40 behind. Once encoding or a page write has failed, further calls are refused.
            bool write (const int** samples, int numSamples) override
            {
                if (encoder == nullptr || ! ok || samples == nullptr)
                    return false;

                const auto channels = (int) numChannels;
                constexpr float integerToFloat = 1.0f / 2147483648.0f;

                for (int i = 0; i < numSamples; ++i)
                {
                    for (int c = 0; c < channels; ++c)
                    {
                        const int* source = samples[std::min (c, channels - 1)];

                        // A missing channel repeats the first one; if that is missing too, the
                        // frame gets silence.
                        if (source == nullptr)
                            source = samples[0];

                        frameBuffer[(size_t) (framesFilled * channels + c)] =
                            source != nullptr ? (float) source[i] * integerToFloat : 0.0f;
                    }

                    if (++framesFilled == framesPerPacket && ! encodeBlock())
                        return false;
                }

                samplesWritten += numSamples;
                return true;
            }

            int encoderBitrate()
            {
                opus_int32 bitrate = -1;
                if (encoder != nullptr)
                    opus_encoder_ctl (encoder, OPUS_GET_BITRATE (&bitrate));
                return bitrate;
            }

        private:
            // Gain 0 leaves the level unchanged, and the closing 0 is the channel mapping family
            // for mono and stereo, which needs no mapping table. More than two channels would need
            // another family and a longer header.
            juce::MemoryBlock identificationHeader() const
            {
                juce::MemoryOutputStream out;
                out.write ("OpusHead", 8);
                out.writeByte (1);
                out.writeByte ((char) numChannels);
                appendLittleEndian (out, (uint32_t) preSkip, 2);
                appendLittleEndian (out, (uint32_t) opusSampleRate, 4);
                appendLittleEndian (out, 0, 2);
                out.writeByte (0);
                return out.getMemoryBlock();
            }

            static juce::MemoryBlock commentHeader()
            {
                const auto vendor = juce::String ("libopus ") + opus_get_version_string();
                // Points into the vendor string, which therefore has to live until the bytes are
                // written. Lengths count UTF-8 bytes, not characters.
                const auto vendorBytes = vendor.toUTF8();
                const auto vendorLength = (uint32_t) std::strlen (vendorBytes);
                const auto commentLength = (uint32_t) std::strlen (encoderComment);

                juce::MemoryOutputStream out;
                out.write ("OpusTags", 8);
                appendLittleEndian (out, vendorLength, 4);
                out.write (vendorBytes, vendorLength);
                appendLittleEndian (out, 1, 4);
                appendLittleEndian (out, commentLength, 4);
                out.write (encoderComment, commentLength);
                return out.getMemoryBlock();
            }

            /** Encodes the full frame buffer as one packet and writes a page when enough is queued. */
            bool encodeBlock()
            {
                framesFilled = 0;
                const auto bytes = opus_encode_float (encoder, frameBuffer.data(), framesPerPacket,
                                                      packet.data(), largestPacketBytes);
                if (bytes < 0)
                    return ok = false;

                // Advanced before the flush, because a page's position is the end of its last
                // packet, pre-skip included: 50 packets from the start give 48000.
                encodedPosition += framesPerPacket;
                pages.queuePacket (packet.data(), (size_t) bytes);

                if (pages.getQueuedBytes() >= pageBytesThreshold || pages.getQueuedPacketCount() >= pagePacketThreshold)
                    if (! pages.flush (encodedPosition, OggPageWriter::middlePage, false))
                        return ok = false;

                return ok = true;
            }

            /** Pads the programme with silence until the pre-skip is covered and writes the last page. */
            void finishStream()
            {
                if (! ok)
                    return;

                // The encoder's delay pushes the programme's end back by the pre-skip. With 1000
                // samples and a pre-skip of 312 the target is 1312, so a second packet is encoded
                // up to 1920, and the last page's position of 1312 tells the decoder to drop the
                // final 608 frames.
                const auto target = samplesWritten + preSkip;

                while (encodedPosition < target)
                {
                    // The first pass keeps the samples still waiting and silences the rest; a
                    // further pass is all silence. 950 waiting frames with a pre-skip of 312 need
                    // two passes.
                    std::fill (frameBuffer.begin() + (std::ptrdiff_t) (framesFilled * (int) numChannels),
                               frameBuffer.end(), 0.0f);

                    if (! encodeBlock())
                        return;
                }

                // Forced because encodeBlock() may just have emptied the queue, and the
                // end-of-stream flag needs a page even then.
                pages.flush (target, OggPageWriter::lastPage, true);
            }

            void releaseEncoder()
            {
                if (encoder != nullptr)
                    opus_encoder_destroy (encoder);

                // Tells the destructor that there is no stream to finish and no encoder left to
                // destroy.
                encoder = nullptr;
            }

            OggPageWriter pages;
            OpusEncoder* encoder = nullptr;
            std::vector<float> frameBuffer;
            int framesFilled = 0;
            std::vector<unsigned char> packet;
            int preSkip = defaultPreSkip;
            // Frames per channel accepted by write(), without padding; encodedPosition counts
            // whole packets and so includes it.
            int64_t samplesWritten = 0;
            int64_t encodedPosition = 0;
            bool ok = true;

            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OpusOggWriter)
        };

        //==============================================================================
        class OpusExportFormat : public juce::AudioFormat
        {
        public:
            OpusExportFormat() : juce::AudioFormat ("Opus", juce::StringArray { ".opus" }) {}

            juce::Array<int> getPossibleSampleRates() override { return { opusSampleRate }; }
            juce::Array<int> getPossibleBitDepths() override { return { 16, 24 }; }
            bool canDoStereo() override { return true; }
            bool canDoMono() override { return true; }
            bool isCompressed() override { return true; }
            juce::StringArray getQualityOptions() override { return lossyBitrateOptions(); }

            juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream,
                                                      bool deleteStreamIfOpeningFails) override
            {
                OggOpusFormat reader;
                return reader.createReaderFor (sourceStream, deleteStreamIfOpeningFails);
            }

            juce::AudioFormatWriter* createWriterFor (juce::OutputStream* streamToWriteTo, double sampleRateToUse,
                                                      unsigned int numberOfChannels, int bitsPerSample,
                                                      const juce::StringPairArray&, int qualityOptionIndex) override
            {
                return createWriter (streamToWriteTo, { sampleRateToUse, (int) numberOfChannels, bitsPerSample,
                                                        qualityOptionIndex });
            }

            juce::AudioFormatWriter* createWriterFor (juce::OutputStream* streamToWriteTo, double sampleRateToUse,
                                                      const juce::AudioChannelSet& channelLayout, int bitsPerSample,
                                                      const juce::StringPairArray&, int qualityOptionIndex) override
            {
                return createWriter (streamToWriteTo, { sampleRateToUse, channelLayout.size(), bitsPerSample,
                                                        qualityOptionIndex });
            }

        private:
            /** The writer owns the stream on success; on failure the caller keeps it. */
            static juce::AudioFormatWriter* createWriter (juce::OutputStream* rawStream, const OpusWriterSettings& settings)
            {
                std::unique_ptr<juce::OutputStream> stream (rawStream);
                auto writer = makeWriter (stream, settings);
                // On success the pointer has already moved into the writer and this does nothing.
                // On failure it lets go without deleting, so the caller's stream survives.
                stream.release();
                return writer.release();
            }

            static std::unique_ptr<OpusOggWriter> makeWriter (std::unique_ptr<juce::OutputStream>& stream,
                                                              const OpusWriterSettings& settings)
            {
                // Nothing here resamples, so rates more than half a hertz from 48 kHz are turned
                // down.
                if (stream == nullptr || std::abs (settings.sampleRate - opusSampleRate) > 0.5
                    || (settings.channels != 1 && settings.channels != 2))
                    return {};

                const auto kbps = lossyBitrateKbps (settings.qualityIndex);
                // Only reported through the base class; the encoder is fed floats whatever the
                // depth.
                const auto bitDepth = juce::jlimit (16, 32, settings.bitsPerSample);

                auto writer = std::make_unique<OpusOggWriter> (*stream, settings.channels, bitDepth);

                if (! writer->start (kbps))
                    return {};

                writer->adoptStream (std::move (stream));
                return writer;
            }

            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OpusExportFormat)
        };
    }

    std::unique_ptr<juce::AudioFormat> createOpusExportFormat()
    {
        return std::make_unique<OpusExportFormat>();
    }

    // Asks the encoder for the rate in bits per second, and gives -1 for a writer of another kind.
    int opusWriterBitrate (juce::AudioFormatWriter& writer)
    {
        if (auto* opusWriter = dynamic_cast<OpusOggWriter*> (&writer))
            return opusWriter->encoderBitrate();

        return -1;
    }
}
