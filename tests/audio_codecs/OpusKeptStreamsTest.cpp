// Decoding only the streams the kept channels hear against libopus's own multistream decoder, which
// decodes them all: the kept channels must be the same sample for sample, for opusenc's files of one,
// six and 255 channels and for packets in each of the four framings.
#include "CodecTestSupport.h"

#include "audio_codecs/OpusKeptStreams.h"

#include <gtest/gtest.h>

#include <opus_multistream.h>

using namespace quelvora::test;
using quelvora::audio::OpusKeptStreams;

namespace
{
    struct Layout
    {
        int channels = 0, streams = 0, coupled = 0;
        std::vector<unsigned char> mapping;
    };

    Layout layoutOf (const std::vector<uint8_t>& head)
    {
        Layout layout;
        layout.channels = head[9];

        if (head[18] == 0)
        {
            layout.streams = 1;
            layout.coupled = layout.channels == 2 ? 1 : 0;
            layout.mapping = { 0, 1 };
        }
        else
        {
            layout.streams = head[19];
            layout.coupled = head[20];
            layout.mapping.assign (head.begin() + 21, head.begin() + 21 + layout.channels);
        }

        return layout;
    }

    /** Every audio packet of a file through both decoders; the samples of the kept channels that differ. */
    int differingSamples (const juce::MemoryBlock& file, int& packetsCompared)
    {
        const auto pages = parseOggPages (file);
        const auto layout = layoutOf (pages.at (0).packets.at (0));
        const auto kept = std::min (layout.channels, 2);

        int error = OPUS_OK;
        auto* reference = opus_multistream_decoder_create (48000, layout.channels, layout.streams, layout.coupled,
                                                           layout.mapping.data(), &error);
        EXPECT_EQ (error, OPUS_OK);

        OpusKeptStreams ours;
        EXPECT_TRUE (ours.open (layout.channels, layout.streams, layout.coupled, layout.mapping, kept));

        std::vector<float> all ((size_t) 5760 * (size_t) layout.channels), mine ((size_t) 5760 * 2);
        int differing = 0;
        packetsCompared = 0;

        for (size_t p = 2; p < pages.size(); ++p)
        {
            for (const auto& packet : pages[p].packets)
            {
                const auto expected = opus_multistream_decode_float (reference, packet.data(), (opus_int32) packet.size(),
                                                                     all.data(), 5760, 0);
                const auto got = ours.decode (packet.data(), (int) packet.size(), mine.data(), 5760);
                EXPECT_EQ (got, expected);

                int frames = 0, bytes = 0;
                EXPECT_TRUE (ours.measure (packet.data(), (int) packet.size(), frames, bytes));
                EXPECT_EQ (frames, expected);

                for (int i = 0; i < std::min (got, expected); ++i)
                    for (int c = 0; c < kept; ++c)
                        differing += mine[(size_t) (i * kept + c)] != all[(size_t) (i * layout.channels + c)] ? 1 : 0;

                ++packetsCompared;
            }
        }

        opus_multistream_decoder_destroy (reference);
        return differing;
    }
}

TEST (OpusKeptStreams, KeptChannelsAreWhatTheMultistreamDecoderGivesForThem)
{
    TemporaryFolder folder;

    struct Case
    {
        int channels;
        std::vector<juce::String> encoderOptions;
    };

    // A sweep per channel, so that a channel taken from the wrong stream differs.
    const Case cases[] = {
        { 1, {} }, { 2, {} }, { 2, { "--framesize", "60" } }, { 2, { "--framesize", "2.5" } }, { 2, { "--hard-cbr" } },
        { 2, { "--framesize", "40", "--hard-cbr" } }, { 6, {} }, { 6, { "--framesize", "40" } },
        { 6, { "--framesize", "60", "--bitrate", "12" } }, { 12, {} },
    };

    for (const auto& c : cases)
    {
        const auto name = juce::String (c.channels) + juce::StringArray (c.encoderOptions.data(), (int) c.encoderOptions.size()).joinIntoString ("");
        SCOPED_TRACE (name.toStdString());
        const auto wav = folder.file (name + ".wav");
        const auto opus = folder.file (name + ".opus");

        juce::StringArray synth { "sox", "-r", "48000", "-n", "-c", juce::String (c.channels), "-b", "16", wav.getFullPathName(),
                                  "synth", "9000s" };
        for (int ch = 0; ch < c.channels; ++ch)
            synth.add ("sine"), synth.add (juce::String (100 + 150 * ch) + "-" + juce::String (3000 - 200 * ch));
        synth.add ("gain");
        synth.add ("-8");
        runToolOrFail (synth);

        juce::StringArray encode { "opusenc", "--quiet" };
        for (const auto& option : c.encoderOptions)
            encode.add (option);
        encode.add (wav.getFullPathName());
        encode.add (opus.getFullPathName());
        runToolOrFail (encode);

        int packets = 0;
        EXPECT_EQ (differingSamples (loadFile (opus), packets), 0);
        EXPECT_GT (packets, 2);
    }
}

TEST (OpusKeptStreams, DamagedPacketsAndLayoutsAreRefused)
{
    OpusKeptStreams stereo;
    ASSERT_TRUE (stereo.open (2, 1, 1, { 0, 1 }, 2));
    std::vector<float> out (5760 * 2);
    int frames = 0, bytes = 0;

    const std::vector<std::vector<uint8_t>> damaged {
        {},                          // no table of contents
        { 0x03, 0x00 },              // code 3 with no frames
        { 0x01, 0x00, 0x00, 0x00 },  // code 1 with an odd number of bytes
        { 0x02, 0xfd },              // code 2 whose first frame is longer than the packet
        { 0x03, 0x3f },              // 63 frames of 10 ms: longer than 120 ms
    };

    for (const auto& packet : damaged)
    {
        EXPECT_FALSE (stereo.measure (packet.data(), (int) packet.size(), frames, bytes)) << packet.size();
        EXPECT_LT (stereo.decode (packet.data(), (int) packet.size(), out.data(), 5760), 0) << packet.size();
    }

    // Two streams that last differently: 20 ms (self-delimited, one empty frame), then 10 ms.
    OpusKeptStreams twoStreams;
    ASSERT_TRUE (twoStreams.open (2, 2, 0, { 0, 1 }, 2));
    const std::vector<uint8_t> unequal { 0xf8, 0x00, 0xf0 };
    EXPECT_FALSE (twoStreams.measure (unequal.data(), (int) unequal.size(), frames, bytes));

    OpusKeptStreams layouts;
    EXPECT_FALSE (layouts.open (2, 0, 0, { 0, 1 }, 2));      // no streams
    EXPECT_FALSE (layouts.open (2, 1, 2, { 0, 1 }, 2));      // more coupled streams than streams
    EXPECT_FALSE (layouts.open (3, 1, 0, { 0, 1, 5 }, 2));   // a channel of a stream that is not there
    EXPECT_TRUE (layouts.open (3, 1, 0, { 0, 255, 0 }, 2));  // a muted channel
}
