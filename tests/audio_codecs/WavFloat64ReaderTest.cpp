// The 64-bit float WAV reader: the headers it accepts and refuses (RIFF, RF64 with and without ds64, or
// with its ds64 data size left at 0, plain and extensible format chunks, padding, short and overlong
// data), its samples against sox, and reads that run past the end.
#include "CodecTestSupport.h"

#include "audio_codecs/WavFloat64Format.h"

#include <gtest/gtest.h>

#include <optional>

using namespace quelvora::test;
using quelvora::audio::WavFloat64Format;

namespace
{
    // One chunk of a hand-built file. The id needs at least four characters, because wavFile
    // writes exactly four bytes of it.
    struct Chunk
    {
        std::string id;
        juce::MemoryBlock body;
        std::optional<uint32_t> claimedSize = {}; // the size field, when it is not the body's size
    };

    // JUCE writes the integer in little-endian order, as RIFF needs, and the cast keeps the bit
    // pattern, so 0xFFFFFFFF survives.
    void append32 (juce::MemoryOutputStream& out, uint32_t value) { out.writeInt ((int) value); }

    // Joins the chunks behind a 12-byte header. The overall size field stays 0 in every file, so
    // the accepted cases also show that the reader does not rely on it.
    juce::MemoryBlock wavFile (const char* riffId, const std::vector<Chunk>& chunks)
    {
        juce::MemoryOutputStream out;
        out.write (riffId, 4);
        append32 (out, 0);
        out.write ("WAVE", 4);

        for (const auto& chunk : chunks)
        {
            out.write (chunk.id.data(), 4);
            // A claimed size changes this field alone and the body is still written whole, which
            // lets a test make the two disagree.
            append32 (out, chunk.claimedSize.value_or ((uint32_t) chunk.body.getSize()));
            out.write (chunk.body.getData(), chunk.body.getSize());
            // RIFF chunks start on even offsets, and the pad byte is not counted in the size
            // field. A 3-byte LIST body therefore takes 8 + 3 + 1 = 12 bytes, and a reader that
            // skipped only 11 would miss the next chunk.
            if (chunk.id != "data" && (chunk.body.getSize() & 1) != 0)
                out.writeByte (0);
        }

        return out.getMemoryBlock();
    }

    // Gives a 16-byte plain chunk, or a 40-byte extensible one when a sub-format is passed. For
    // stereo at 44100 Hz and 64 bits, a frame is 2 * 64 / 8 = 16 bytes and the byte rate is
    // 705600.
    Chunk fmtChunk (uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                    std::optional<uint16_t> subFormat = {})
    {
        juce::MemoryOutputStream out;
        out.writeShort ((short) tag);
        out.writeShort ((short) channels);
        append32 (out, rate);
        append32 (out, rate * channels * bits / 8);
        out.writeShort ((short) (channels * bits / 8));
        out.writeShort ((short) bits);

        if (subFormat.has_value())
        {
            // The size of the extension that follows: 2 + 4 + 2 + 14 = 22 bytes.
            out.writeShort (22);
            out.writeShort ((short) bits);
            append32 (out, 3);
            // The 16-byte sub-format identifier begins with an ordinary format tag, and the fixed
            // tail completes it. That tag is what separates the accepted extensible file from the
            // refused one.
            out.writeShort ((short) *subFormat);
            const uint8_t guidTail[14] = { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 };
            out.write (guidTail, sizeof (guidTail));
        }

        return { "fmt ", out.getMemoryBlock() };
    }

    /** Frame f, channel c holds (f + 1) * (c == 0 ? 0.125 : -0.01). */
    double sampleValue (int frame, int channel) { return (frame + 1) * (channel == 0 ? 0.125 : -0.01); }

    // Writes interleaved doubles, so a frame takes 8 bytes per channel. The extra bytes go after
    // the last whole frame to build data that ends inside one.
    Chunk dataChunk (int frames, int channels, std::optional<uint32_t> claimedSize = {}, int extraBytes = 0)
    {
        juce::MemoryOutputStream out;
        for (int f = 0; f < frames; ++f)
            for (int c = 0; c < channels; ++c)
                out.writeDouble (sampleValue (f, c));
        for (int i = 0; i < extraBytes; ++i)
            out.writeByte (0x11);
        return { "data", out.getMemoryBlock(), claimedSize };
    }

    // Of the three 64-bit fields only the middle one, the data size, is filled in; the RIFF size
    // and the sample count stay 0.
    Chunk ds64Chunk (uint64_t dataBytes)
    {
        juce::MemoryOutputStream out;
        out.writeInt64 (0);
        out.writeInt64 ((juce::int64) dataBytes);
        out.writeInt64 (0);
        return { "ds64", out.getMemoryBlock() };
    }

    Chunk otherChunk (const char* id, size_t bytes) { return { id, juce::MemoryBlock (bytes, true) }; }

    // The stream keeps its own copy of the bytes, so a temporary block may be passed. The format
    // object is gone on return, so the reader must not depend on it.
    std::unique_ptr<juce::AudioFormatReader> open (const juce::MemoryBlock& data)
    {
        WavFloat64Format format;
        return std::unique_ptr<juce::AudioFormatReader> (
            format.createReaderFor (new juce::MemoryInputStream (data, true), true));
    }

    // The extensible tag says that the real sample type stands in the sub-format.
    constexpr uint16_t pcm = 1, ieeeFloat = 3, extensible = 0xFFFE;
}

TEST (WavFloat64Reader, AcceptsOnlySixtyFourBitFloatFilesWithAUsableDataChunk)
{
    const auto stereoFloat = fmtChunk (ieeeFloat, 2, 44100, 64);

    struct Case { const char* description; juce::MemoryBlock file; int expectedFrames; }; // -1: refused
    // A stereo frame is 16 bytes, so dataChunk (10, 2) holds 160. A claim of 1600 is cut to those
    // 160 and gives 10 frames, while 160 + 12 bytes also give 10 because the partial frame is
    // dropped. Eight bytes make no frame and are refused. For RF64, a ds64 size of 96 gives 6
    // frames when the data field is 0xFFFFFFFF, but an explicit field of 64 wins and gives 4.
    const Case cases[] = {
        { "plain RIFF", wavFile ("RIFF", { stereoFloat, dataChunk (10, 2) }), 10 },
        { "32-bit float", wavFile ("RIFF", { fmtChunk (ieeeFloat, 2, 44100, 32), dataChunk (10, 2) }), -1 },
        { "64-bit integer", wavFile ("RIFF", { fmtChunk (pcm, 2, 44100, 64), dataChunk (10, 2) }), -1 },
        { "extensible with a float sub-format",
          wavFile ("RIFF", { fmtChunk (extensible, 2, 44100, 64, ieeeFloat), dataChunk (10, 2) }), 10 },
        { "extensible with an integer sub-format",
          wavFile ("RIFF", { fmtChunk (extensible, 2, 44100, 64, pcm), dataChunk (10, 2) }), -1 },
        { "extensible tag in a 16-byte format chunk", wavFile ("RIFF", { fmtChunk (extensible, 2, 44100, 64), dataChunk (10, 2) }), -1 },
        { "odd chunk before the format, with its pad byte",
          wavFile ("RIFF", { otherChunk ("LIST", 3), stereoFloat, otherChunk ("junk", 5), dataChunk (10, 2) }), 10 },
        { "no format chunk", wavFile ("RIFF", { dataChunk (10, 2) }), -1 },
        { "format chunk shorter than 16 bytes", wavFile ("RIFF", { { "fmt ", juce::MemoryBlock (14, true) }, dataChunk (10, 2) }), -1 },
        { "no channels", wavFile ("RIFF", { fmtChunk (ieeeFloat, 0, 44100, 64), dataChunk (10, 2) }), -1 },
        { "no sample rate", wavFile ("RIFF", { fmtChunk (ieeeFloat, 2, 0, 64), dataChunk (10, 2) }), -1 },
        { "not WAVE", [&] { auto f = wavFile ("RIFF", { stereoFloat, dataChunk (10, 2) }); static_cast<char*> (f.getData())[8] = 'X'; return f; }(), -1 },
        { "not RIFF", wavFile ("RIFX", { stereoFloat, dataChunk (10, 2) }), -1 },
        { "empty data chunk", wavFile ("RIFF", { stereoFloat, dataChunk (0, 2) }), -1 },
        { "less than one frame of data", wavFile ("RIFF", { stereoFloat, dataChunk (0, 2, {}, 8) }), -1 },
        { "no data chunk", wavFile ("RIFF", { stereoFloat }), -1 },
        { "data claiming more than the file holds", wavFile ("RIFF", { stereoFloat, dataChunk (10, 2, 1600) }), 10 },
        { "data ending inside a frame", wavFile ("RIFF", { stereoFloat, dataChunk (10, 2, {}, 12) }), 11 - 1 },
        { "RF64 with its length in ds64",
          wavFile ("RF64", { ds64Chunk (6 * 16), stereoFloat, dataChunk (10, 2, 0xFFFFFFFFu) }), 6 },
        { "RF64 without ds64 reads to the end",
          wavFile ("RF64", { stereoFloat, dataChunk (10, 2, 0xFFFFFFFFu) }), 10 },
        { "RF64 written to a pipe, its ds64 data size left at 0, reads to the end",
          wavFile ("RF64", { ds64Chunk (0), stereoFloat, dataChunk (10, 2, 0xFFFFFFFFu) }), 10 },
        { "RF64 with an explicit data size", wavFile ("RF64", { ds64Chunk (6 * 16), stereoFloat, dataChunk (10, 2, 4 * 16) }), 4 },
        { "RIFF ignores ds64", wavFile ("RIFF", { ds64Chunk (6 * 16), stereoFloat, dataChunk (10, 2, 0xFFFFFFFFu) }), 10 },
    };

    for (const auto& c : cases)
    {
        auto reader = open (c.file);

        if (c.expectedFrames < 0)
        {
            // A refusal that fails the check does not end the loop, so the remaining cases still
            // run.
            EXPECT_EQ (reader, nullptr) << c.description;
            continue;
        }

        // Here the test has to stop, because the lines below dereference the reader.
        ASSERT_NE (reader, nullptr) << c.description;
        EXPECT_EQ (reader->lengthInSamples, c.expectedFrames) << c.description;
        EXPECT_EQ (reader->numChannels, 2u) << c.description;
        EXPECT_EQ (reader->sampleRate, 44100.0) << c.description;
        EXPECT_EQ (reader->bitsPerSample, 64u) << c.description;
        // Tells callers that the integer buffers they pass to the reader are filled with floats.
        EXPECT_TRUE (reader->usesFloatingPointData) << c.description;

        const auto samples = readAll (*reader);
        // The comparison is exact, as the reader should round each double to float just as the
        // cast does. Frame 9 of channel 0 is 10 * 0.125 = 1.25, so clipping to 1 would show up in
        // the ten-frame cases.
        for (int f = 0; f < c.expectedFrames; ++f)
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ (samples.getSample (ch, f), (float) sampleValue (f, ch)) << c.description << " frame " << f;
    }
}

TEST (WavFloat64Reader, ARefusedStreamStaysWithTheCallerUnlessItAskedForDeletion)
{
    const auto refused = wavFile ("RIFF", { fmtChunk (ieeeFloat, 1, 44100, 32), dataChunk (4, 1) });
    WavFloat64Format format;

    // This stream lives on the stack and the flag is false, so the format must not delete it when
    // it refuses the 32-bit header.
    juce::MemoryInputStream kept (refused, false);
    EXPECT_EQ (format.createReaderFor (&kept, false), nullptr);
    EXPECT_EQ (kept.getTotalLength(), (juce::int64) refused.getSize()); // still alive and ours

    // With the flag true the format takes over the stream even on refusal, and the test keeps no
    // pointer to free.
    EXPECT_EQ (format.createReaderFor (new juce::MemoryInputStream (refused, true), true), nullptr);
    // A null stream has to be refused without being touched, even when deletion is asked for.
    EXPECT_EQ (format.createReaderFor (nullptr, true), nullptr);
}

TEST (WavFloat64Reader, AReadPastTheEndGivesTheLastFramesAndThenZeros)
{
    auto reader = open (wavFile ("RIFF", { fmtChunk (ieeeFloat, 2, 48000, 64), dataChunk (50, 2) }));
    ASSERT_NE (reader, nullptr);

    // Three destinations for a two-channel file: one to fill, one null to be skipped and one with
    // no channel behind it. The 105 samples are the offset of 5 plus the 100 requested, and the 7s
    // reveal untouched places.
    std::vector<float> channels[3];
    for (auto& channel : channels)
        channel.assign (105, 7.0f);
    // The reader interface takes int pointers even for float data, hence the casts.
    int* destinations[] = { reinterpret_cast<int*> (channels[0].data()), nullptr,
                            reinterpret_cast<int*> (channels[2].data()) };

    // Called directly, not through read(), so the reader's own end handling is tested. File frames
    // 40 to 49 land at indexes 5 to 14, and the other 90 samples must become 0.
    ASSERT_TRUE (reader->readSamples (destinations, 3, 5, 40, 100));

    for (int i = 0; i < 100; ++i)
    {
        EXPECT_EQ (channels[0][(size_t) (5 + i)], i < 10 ? (float) sampleValue (40 + i, 0) : 0.0f) << i;
        EXPECT_EQ (channels[2][(size_t) (5 + i)], 0.0f) << i; // the file has no third channel
    }

    EXPECT_EQ (channels[0][4], 7.0f); // nothing before the start offset is touched
    EXPECT_TRUE (std::all_of (channels[1].begin(), channels[1].end(), [] (float v) { return v == 7.0f; }));

    // Frame 50 is the first one past the end, and the call still succeeds. Index 0 held 7 until
    // now, so the 0 must come from this read.
    ASSERT_TRUE (reader->readSamples (destinations, 1, 0, 50, 3)); // entirely past the end
    EXPECT_EQ (channels[0][0], 0.0f);
}

TEST (WavFloat64Reader, ReadsSoxsSixtyFourBitFilesAsSoxsOwnThirtyTwoBitOnes)
{
    TemporaryFolder folder;

    // The synth effect gives each channel its own tone, so swapped or wrongly interleaved channels
    // would not match the reference.
    for (int channels : { 1, 2, 3 })
    {
        const auto name = juce::String (channels);
        const auto wide = folder.file (name + "-64.wav");
        const auto narrow = folder.file (name + "-32.wav");

        for (const auto& [file, bits] : { std::pair { wide, "64" }, std::pair { narrow, "32" } })
            runToolOrFail ({ "sox", "-r", "44100", "-n", "-c", name, "-e", "floating-point", "-b", bits,
                             file.getFullPathName(), "synth", "3000s", "sine", "440", "sine", "1234", "sine", "91", "gain", "-3" });

        WavFloat64Format format;
        // The stream is released to the format, which from then on deletes it on failure or passes
        // it to the reader.
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (wide.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr) << name;
        const auto ours = readAll (*reader);
        const auto reference = readWav (narrow);
        ASSERT_EQ (ours.getNumChannels(), reference.getNumChannels());
        // Both lengths are fixed before the loop, which indexes 3000 samples in each buffer.
        ASSERT_EQ (ours.getNumSamples(), 3000);
        ASSERT_EQ (reference.getNumSamples(), 3000);

        // Floats between 0.5 and 1 are about 6e-8 apart, so the tolerance lets the two roundings
        // differ by a single step there.
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < 3000; ++i)
                ASSERT_NEAR (ours.getSample (c, i), reference.getSample (c, i), 1.0e-7f) << name << " " << c << " " << i;
    }
}
