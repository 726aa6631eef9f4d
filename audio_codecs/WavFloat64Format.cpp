/*
 * Walks the chunks of a RIFF or RF64 stream once, in the reader's constructor, and later converts
 * 64-bit samples to 32-bit floats on demand. The format object hands the stream to a new reader
 * and judges success by the reader's first sample position, which stays 0 unless parsing reached a
 * usable data chunk. Parsing also fixes the channel count and length, from which each read
 * computes its byte offset. Reads share the stream position and one scratch buffer, so they must
 * not overlap.
 */
#include "audio_codecs/WavFloat64Format.h"

#include <cstring>

namespace quelvora::audio
{
    namespace
    {
        constexpr int bytesPerSample = 8;
        constexpr uint16_t ieeeFloatTag = 3;
        constexpr uint16_t extensibleTag = 0xFFFE;
        // In RF64 files this 32-bit size means that the real one is elsewhere.
        constexpr uint32_t sizeFromDs64 = 0xFFFFFFFFu;

        // Samples are read in blocks of about this many bytes, so that a file claiming thousands of channels
        // does not make one read allocate channels times frames doubles at once.
        constexpr juce::int64 readBlockBytes = 1 << 20;

        // Compares exactly four bytes, so ids need no terminator, and the space in "fmt " counts.
        bool isId (const char* id, const char* expected) { return std::memcmp (id, expected, 4) == 0; }
    }

    WavFloat64Format::WavFloat64Format()
        : juce::AudioFormat ("WAV 64-bit float", juce::StringArray { ".wav", ".wave", ".bwf" })
    {
    }

    juce::Array<int> WavFloat64Format::getPossibleSampleRates() { return {}; }
    juce::Array<int> WavFloat64Format::getPossibleBitDepths() { return { 64 }; }
    bool WavFloat64Format::canDoStereo() { return true; }
    bool WavFloat64Format::canDoMono() { return true; }
    bool WavFloat64Format::isCompressed() { return false; }

    juce::AudioFormatReader* WavFloat64Format::createReaderFor (juce::InputStream* sourceStream,
                                                                bool deleteStreamIfOpeningFails)
    {
        if (sourceStream == nullptr)
            return nullptr;

        auto reader = std::make_unique<Reader> (sourceStream);

        if (reader->firstSamplePosition() > 0)
            return reader.release();

        // The base class deletes its input on destruction, so clearing the pointer leaves the
        // stream with the caller, at whatever position parsing reached.
        if (! deleteStreamIfOpeningFails)
            reader->input = nullptr;

        return nullptr;
    }

    juce::AudioFormatWriter* WavFloat64Format::createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                                                const juce::StringPairArray&, int)
    {
        return nullptr;
    }

    //==============================================================================
    WavFloat64Format::Reader::Reader (juce::InputStream* stream)
        : juce::AudioFormatReader (stream, "WAV 64-bit float")
    {
        parseHeader();
    }

    void WavFloat64Format::Reader::parseHeader()
    {
        char id[4] = {};

        if (input->read (id, 4) != 4)
            return;

        const auto isRf64 = isId (id, "RF64");

        if (! isRf64 && ! isId (id, "RIFF"))
            return;

        // The overall size is skipped, not checked; the length comes from the data chunk and the
        // stream.
        input->readInt();

        if (input->read (id, 4) != 4 || ! isId (id, "WAVE"))
            return;

        // -1 stands for no ds64 chunk and is treated like a size of 0 below.
        juce::int64 ds64DataSize = -1;
        bool formatUsable = false;

        while (! input->isExhausted())
        {
            if (input->read (id, 4) != 4)
                return;

            // Unsigned, so that sizes from 2 GiB up do not turn negative.
            const auto size = (uint32_t) input->readInt();
            const auto dataPosition = input->getPosition();

            if (isId (id, "ds64") && size >= 16)
            {
                input->readInt64();
                ds64DataSize = input->readInt64();
            }
            else if (isId (id, "fmt ") && size >= 16)
            {
                auto tag = (uint16_t) input->readShort();
                const auto channels = (uint16_t) input->readShort();
                const auto rate = (uint32_t) input->readInt();
                // Byte rate and block alignment are passed over; the frame size is computed from
                // the channel count instead.
                input->readInt();
                input->readShort();
                const auto bits = (uint16_t) input->readShort();

                // The extensible form keeps the real tag in the first two bytes of its sub-format,
                // after the extension size, valid bits and channel mask.
                if (tag == extensibleTag && size >= 40)
                {
                    input->readShort();
                    input->readShort();
                    input->readInt();
                    tag = (uint16_t) input->readShort();
                }

                numChannels = channels;
                sampleRate = rate;
                bitsPerSample = bits;
                formatUsable = tag == ieeeFloatTag && bits == 64;
            }
            else if (isId (id, "data"))
            {
                const auto totalLength = input->getTotalLength();
                juce::int64 chunkLength = size;

                // A writer that cannot seek back (ffmpeg on a pipe) leaves the ds64 data size at 0, with
                // the samples running to the end of the file; so only a size above 0 is believed.
                if (isRf64 && size == sizeFromDs64)
                    chunkLength = ds64DataSize > 0 ? ds64DataSize : totalLength - dataPosition;

                // The format must be known by now: a "fmt " chunk placed after the data is never
                // reached.
                if (! formatUsable || chunkLength < 1 || numChannels == 0 || sampleRate <= 0)
                    return;

                usesFloatingPointData = true;
                // Clips a truncated file to the bytes present and drops a partial last frame: 1000
                // bytes of stereo give 1000 / 16 = 62 frames. A stream of unknown length (-1)
                // yields 0 frames and is refused.
                const auto available = std::max ((juce::int64) 0, totalLength - dataPosition);
                lengthInSamples = std::min (chunkLength, available) / ((juce::int64) numChannels * bytesPerSample);
                firstSample = lengthInSamples > 0 ? dataPosition : 0;
                return;
            }

            // Chunks are padded to even sizes, so a 27-byte chunk is followed by the next at 28.
            // Jumping from dataPosition makes it irrelevant how much a branch consumed.
            if (! input->setPosition (dataPosition + size + (size & 1u)))
                return;
        }
    }

    bool WavFloat64Format::Reader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                                juce::int64 startSampleInFile, int numSamples)
    {
        if (numSamples <= 0)
            return true;

        const auto channels = (juce::int64) numChannels;
        const auto frameBytes = channels * bytesPerSample;
        // With 100 frames in the file, a read of 32 from 90 gets 10 here and 22 zeros at the end;
        // a start outside the file gives silence throughout.
        const auto frames = (startSampleInFile < 0 || startSampleInFile >= lengthInSamples)
                                ? (juce::int64) 0
                                : std::min (lengthInSamples - startSampleInFile, (juce::int64) numSamples);
        // For 100000 stereo frames, 1048576 / 16 gives blocks of 65536, so the loop reads 65536
        // and then 34464. The byte count therefore fits the int that read() takes.
        const auto blockFrames = std::max ((juce::int64) 1, std::min (frames, readBlockBytes / frameBytes));
        scratch.resize ((size_t) (channels * blockFrames));

        juce::int64 framesRead = 0;

        if (frames >= 1 && input->setPosition (firstSample + startSampleInFile * frameBytes))
        {
            while (framesRead < frames)
            {
                const auto wanted = std::min (blockFrames, frames - framesRead);
                const auto bytes = input->read (scratch.data(), (int) (wanted * frameBytes));
                // A failed read counts as 0 bytes, and an incomplete frame is discarded.
                const auto got = std::max (0, bytes) / frameBytes;

                for (int c = 0; c < numDestChannels; ++c)
                {
                    if (destChannels[c] == nullptr)
                        continue;

                    // The int pointers really address floats, as usesFloatingPointData announces.
                    auto* destination = reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer + framesRead;

                    for (juce::int64 i = 0; i < got; ++i)
                    {
                        double value = 0.0;

                        // Destination channels beyond the file's own receive zeros.
                        if (c < channels)
                        {
                            // Converts from little-endian as an integer first, then copies the
                            // bits into the double.
                            const auto bits = juce::ByteOrder::littleEndianInt64 (scratch.data() + i * channels + c);
                            std::memcpy (&value, &bits, sizeof (value));
                        }

                        destination[i] = (float) value;
                    }
                }

                framesRead += got;

                if (got < wanted)
                    break;
            }
        }

        // Silences whatever was not delivered, whether past the end or after a short read, so the
        // caller never sees stale samples.
        for (int c = 0; c < numDestChannels; ++c)
            if (destChannels[c] != nullptr)
                std::fill (reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer + framesRead,
                           reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer + numSamples, 0.0f);

        return true;
    }
}
