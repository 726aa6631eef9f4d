#include "audio_codecs/OggOpusFormat.h"

#include "audio_codecs/OpusKeptStreams.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace quelvora::audio
{
    namespace
    {
        constexpr int opusSampleRate = 48000;
        constexpr int inputBufferBytes = 65536;
        constexpr int largestPacketFrames = OpusKeptStreams::largestPacketFrames;
        constexpr int oggPageHeaderBytes = 27;
        constexpr int opusHeadMinimumBytes = 19;
        constexpr int maximumOutputChannels = 2;

        /** What one byte of packet data can carry at most, in frames of one stream: 400 bit/s, below the
            lowest rate libopus encodes at. Only the streams the kept channels hear are decoded, so their
            frames are counted once per decoded stream, against the bytes of those streams' parts. A
            stream that claims more (zero-length frames that the decoder would conceal, packets of a
            byte or two that announce 120 ms) is refused before anything is decoded, so that the memory
            and the decoding follow the size of the file. */
        constexpr int64_t largestFramesPerPacketByte = 960;

        /** Audio beyond what the bytes can carry that a stream may hold anyway: ten seconds, for a
            short stream of silent packets. */
        constexpr int64_t uncarriedFramesAllowed = 10 * opusSampleRate;

        uint16_t readLittleEndian16 (const uint8_t* bytes) { return (uint16_t) (bytes[0] | (bytes[1] << 8)); }

        int64_t readLittleEndian64 (const uint8_t* bytes)
        {
            uint64_t value = 0;
            for (int i = 7; i >= 0; --i)
                value = (value << 8) | bytes[i];
            return (int64_t) value;
        }

        /** Takes the packets of one logical Ogg stream apart: the stream whose serial number the first page
            carries. Pages of other streams are skipped; page checksums are not verified. */
        class OggPacketReader
        {
        public:
            explicit OggPacketReader (juce::InputStream& source) : stream (source) {}

            /** The next packet of the followed stream; false at the end of the stream, on a short read or
                a broken page. */
            bool readPacket (std::vector<uint8_t>& packet)
            {
                packet.clear();

                for (;;)
                {
                    while (nextLacingValue < lacingValues.size())
                    {
                        const auto size = (int) lacingValues[nextLacingValue++];

                        if (size == 0)
                            return true;

                        const auto oldSize = packet.size();
                        packet.resize (oldSize + (size_t) size);

                        if (stream.read (packet.data() + oldSize, size) != size)
                            return false;

                        if (size < 255)
                            return true;
                    }

                    if (! readPage())
                        return false;
                }
            }

            /** The last granule position that a page of the followed stream carried, or -1. */
            int64_t lastGranulePosition() const { return lastGranule; }

        private:
            bool readPage()
            {
                for (;;)
                {
                    uint8_t header[oggPageHeaderBytes];

                    if (stream.read (header, oggPageHeaderBytes) != oggPageHeaderBytes
                        || std::memcmp (header, "OggS", 4) != 0)
                        return false;

                    const auto segmentCount = (int) header[26];
                    std::vector<uint8_t> lacing ((size_t) segmentCount);

                    if (segmentCount > 0 && stream.read (lacing.data(), segmentCount) != segmentCount)
                        return false;

                    const auto pageSerial = (uint32_t) header[14] | ((uint32_t) header[15] << 8)
                                          | ((uint32_t) header[16] << 16) | ((uint32_t) header[17] << 24);

                    if (! hasSerial)
                    {
                        serial = pageSerial;
                        hasSerial = true;
                    }

                    if (pageSerial == serial)
                    {
                        const auto granule = readLittleEndian64 (header + 6);

                        if (granule >= 0)
                            lastGranule = granule;

                        lacingValues = std::move (lacing);
                        nextLacingValue = 0;
                        return true;
                    }

                    int64_t bodyBytes = 0;
                    for (auto value : lacing)
                        bodyBytes += value;

                    const auto target = stream.getPosition() + bodyBytes;
                    const auto total = stream.getTotalLength();

                    if ((total >= 0 && target > total) || ! stream.setPosition (target))
                        return false;
                }
            }

            juce::InputStream& stream;
            uint32_t serial = 0;
            bool hasSerial = false;
            int64_t lastGranule = -1;
            std::vector<uint8_t> lacingValues;
            size_t nextLacingValue = 0;
        };

        /** The stream is measured first and decoded after; this is a stream that could not be rewound for
            that, or that changed in between. */
        constexpr const char* notReadAgainText = "The Opus stream could not be read again.";

        bool fail (juce::String& error, const char* text)
        {
            error = text;
            return false;
        }
    }

    //==============================================================================
    OggOpusFormat::OggOpusFormat() : juce::AudioFormat ("Ogg Opus", juce::StringArray { ".opus", ".ogg", ".oga" }) {}

    juce::Array<int> OggOpusFormat::getPossibleSampleRates() { return { opusSampleRate }; }
    juce::Array<int> OggOpusFormat::getPossibleBitDepths() { return { 32 }; }
    bool OggOpusFormat::canDoStereo() { return true; }
    bool OggOpusFormat::canDoMono() { return true; }
    bool OggOpusFormat::isCompressed() { return true; }

    juce::AudioFormatReader* OggOpusFormat::createReaderFor (juce::InputStream* sourceStream,
                                                             bool deleteStreamIfOpeningFails)
    {
        if (sourceStream == nullptr)
            return nullptr;

        juce::AudioBuffer<float> decoded;
        juce::String error;
        bool decodedOk = false;

        {
            juce::BufferedInputStream buffered (sourceStream, inputBufferBytes, false);
            decodedOk = decode (buffered, decoded, error);
        }

        if (decodedOk)
        {
            delete sourceStream;
            return new Reader (std::move (decoded));
        }

        if (error.isNotEmpty())
            juce::Logger::writeToLog ("[IMPORT] Ogg Opus: " + error);

        if (deleteStreamIfOpeningFails)
            delete sourceStream;

        return nullptr;
    }

    juce::AudioFormatWriter* OggOpusFormat::createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                                             const juce::StringPairArray&, int)
    {
        return nullptr;
    }

    bool OggOpusFormat::decode (juce::InputStream& stream, juce::AudioBuffer<float>& output, juce::String& error)
    {
        return decodeWithFrameLimit (stream, output, error, maximumDecodedFrames);
    }

    bool OggOpusFormat::decodeWithFrameLimit (juce::InputStream& stream, juce::AudioBuffer<float>& output,
                                              juce::String& error, int64_t frameLimit, DecodeWork* work)
    {
        DecodeWork unobserved;
        auto& done = work != nullptr ? *work : unobserved;
        done = {};

        const auto start = stream.getPosition();

        {
            char magic[4] = {};
            const auto got = stream.read (magic, 4);
            stream.setPosition (start);

            if (got != 4 || std::memcmp (magic, "OggS", 4) != 0)
                return false;
        }

        OggPacketReader packets (stream);
        std::vector<uint8_t> packet;

        if (! packets.readPacket (packet) || packet.size() < (size_t) opusHeadMinimumBytes
            || std::memcmp (packet.data(), "OpusHead", 8) != 0)
            return false;

        const auto channels = (int) packet[9];
        const auto preSkip = (int64_t) readLittleEndian16 (packet.data() + 10);
        const auto outputGain = (int16_t) readLittleEndian16 (packet.data() + 16);
        const auto mappingFamily = (int) packet[18];

        if (channels == 0 || (channels > 2 && mappingFamily == 0))
            return fail (error, "Unsupported Opus channel layout.");

        int streamCount = 1;
        int coupledCount = channels == 2 ? 1 : 0;
        std::vector<unsigned char> mapping { 0, 1 };

        if (mappingFamily != 0)
        {
            if (packet.size() < (size_t) (21 + channels))
                return fail (error, "Damaged Opus header.");

            streamCount = packet[19];
            coupledCount = packet[20];
            mapping.assign (packet.begin() + 21, packet.begin() + 21 + channels);
        }

        // Only the channels that reach the output are kept (and only their streams decoded), so that a
        // file with many channels costs no more than a stereo one.
        const auto keptChannels = std::min (channels, maximumOutputChannels);
        OpusKeptStreams decoder;

        if (! decoder.open (channels, streamCount, coupledCount, mapping, keptChannels))
            return fail (error, "The Opus stream could not be opened.");

        if (! packets.readPacket (packet))
            return fail (error, "The Opus stream has no audio.");

        // The stream is read twice. The first reading measures it from the packets' own durations (their
        // table-of-contents bytes, without decoding) and its last granule position, so that the length
        // after trimming is known, and a stream that is too long refused, before any audio is held. The
        // second decodes into a buffer of exactly that length and stops at the trimmed end: the memory is
        // the output itself, and the decoding is bounded by the audio delivered, whatever the pages hold
        // after it.
        int64_t decodedFrames = 0;
        int64_t decodedBytes = 0;

        while (packets.readPacket (packet))
        {
            // An Opus packet holds at least its table-of-contents byte, so an empty one carries no audio;
            // libopus would take it for a lost packet and conceal a whole scratch buffer of frames.
            if (packet.empty())
                continue;

            int frames = 0, bytes = 0;

            if (! decoder.measure (packet.data(), (int) packet.size(), frames, bytes))
                return fail (error, "Damaged Opus audio packet.");

            decodedFrames += frames;
            decodedBytes += bytes;
        }

        if (decodedFrames * decoder.decodedStreams() > decodedBytes * largestFramesPerPacketByte + uncarriedFramesAllowed)
            return fail (error, "The Opus stream holds more audio than its packets can carry.");

        const auto lastGranule = packets.lastGranulePosition();
        const auto end = (lastGranule > preSkip && lastGranule < decodedFrames) ? lastGranule : decodedFrames;
        const auto length = end - preSkip;

        if (length < 1)
            return fail (error, "The Opus stream is empty.");

        // The limit is on the audio delivered, after the pre-skip and the end are trimmed (and the
        // buffer's own length is an int).
        if (length > std::min (frameLimit, (int64_t) std::numeric_limits<int>::max()))
            return fail (error, "The file is longer than 20 minutes.");

        OggPacketReader audio (stream);

        if (! stream.setPosition (start) || ! audio.readPacket (packet) || ! audio.readPacket (packet))
            return fail (error, notReadAgainText);

        if (output.getNumChannels() != keptChannels || output.getNumSamples() != (int) length)
            output.setSize (keptChannels, (int) length);

        const auto gain = (float) std::pow (10.0, outputGain / 5120.0);
        std::vector<float> scratch ((size_t) largestPacketFrames * (size_t) keptChannels);

        // position: the frames decoded so far, the pre-skip included.
        for (int64_t position = 0; position < end;)
        {
            if (! audio.readPacket (packet))
                return fail (error, notReadAgainText);

            if (packet.empty())
                continue;

            const auto frames = decoder.decode (packet.data(), (int) packet.size(), scratch.data(), largestPacketFrames);
            ++done.decoderCalls;

            if (frames <= 0)
                return fail (error, "Damaged Opus audio packet.");

            const auto first = std::max (position, preSkip);
            const auto last = std::min (position + frames, end);

            for (int c = 0; c < keptChannels; ++c)
            {
                auto* destination = output.getWritePointer (c);

                for (auto frame = first; frame < last; ++frame)
                    destination[frame - preSkip] = scratch[(size_t) (frame - position) * (size_t) keptChannels + (size_t) c] * gain;
            }

            position += frames;
        }

        return true;
    }

    //==============================================================================
    OggOpusFormat::Reader::Reader (juce::AudioBuffer<float>&& decoded)
        : juce::AudioFormatReader (nullptr, "Ogg Opus"), samples (std::move (decoded))
    {
        sampleRate = opusSampleRate;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        numChannels = (unsigned int) samples.getNumChannels();
        lengthInSamples = samples.getNumSamples();
    }

    bool OggOpusFormat::Reader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                             juce::int64 startSampleInFile, int numSamples)
    {
        for (int c = 0; c < numDestChannels; ++c)
        {
            if (destChannels[c] == nullptr)
                continue;

            auto* destination = reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer;
            const auto* source = c < samples.getNumChannels() ? samples.getReadPointer (c) : nullptr;

            for (int i = 0; i < numSamples; ++i)
            {
                const auto position = startSampleInFile + i;
                destination[i] = (source != nullptr && position >= 0 && position < lengthInSamples)
                                     ? source[position] : 0.0f;
            }
        }

        return true;
    }
}
