/** Decodes, of an Opus multistream packet, only the streams that the kept output channels hear.

    libopus's multistream decoder decodes every stream of a packet, whatever channels the caller keeps,
    so a file of 255 streams costs 255 decodes per packet for the two channels a reader keeps. This
    class takes the packet apart itself, in the framing of RFC 6716 (every stream but the last
    delimits itself, Appendix B), and hands each frame of the kept streams to a decoder of that stream
    alone, as a packet of one frame with the stream's own table-of-contents byte. That is what the
    multistream decoder does frame by frame, so the kept channels come out the same, sample for sample
    (a test compares the two). A packet whose parts do not parse, or whose streams last differently,
    is damaged, as libopus would say.
*/
#pragma once

#include <opus.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace quelvora::audio
{
    class OpusKeptStreams
    {
    public:
        //==============================================================================
        /** Sets up for a stream layout (RFC 7845: channel count, stream and coupled stream counts, the
            mapping table) of which the first keptChannels channels are kept; false for a layout that
            is not valid or a decoder that cannot be made. */
        bool open (int channels, int streams, int coupledStreams, const std::vector<unsigned char>& mapping, int keptChannels);

        /** How many of the layout's streams the kept channels hear: what decoding costs. */
        int decodedStreams() const { return (int) decoders.size(); }

        /** The frames (48 kHz) a packet holds and the bytes of the parts that are decoded; false when
            the packet is damaged. */
        bool measure (const uint8_t* packet, int size, int& frames, int& decodedBytes) const;

        /** Decodes one packet into the kept channels, interleaved, for at most maximumFrames frames;
            answers the frames, or a negative number for a damaged packet. */
        int decode (const uint8_t* packet, int size, float* keptInterleaved, int maximumFrames);

        /** The most frames one packet holds (120 ms at 48 kHz). */
        static constexpr int largestPacketFrames = 5760;

    private:
        //==============================================================================
        /** One stream's part of a packet: its table-of-contents byte, its frames, and the bytes it takes. */
        struct Part
        {
            uint8_t tableOfContents = 0;
            int frameCount = 0;
            const uint8_t* frames[48] {};
            int frameBytes[48] {};
            int bytes = 0;
        };

        static bool parsePart (const uint8_t* data, int size, bool selfDelimited, Part& part);
        bool splitPacket (const uint8_t* packet, int size, int& frames) const;

        struct DecoderDeleter
        {
            void operator() (OpusDecoder* decoder) const { opus_decoder_destroy (decoder); }
        };

        /** Where a kept channel comes from: a decoded stream and its channel, or silence (stream -1). */
        struct Source
        {
            int stream = -1;
            int channel = 0;
        };

        int streamCount = 0;
        int coupledCount = 0;
        std::vector<Source> keptSources;

        /** One decoder per decoded stream, by position in decodedStreamIndex. */
        std::vector<std::unique_ptr<OpusDecoder, DecoderDeleter>> decoders;
        std::vector<int> decodedStreamIndex;
        std::vector<int> decoderOfStream;   ///< per stream of the layout: its decoder, or -1

        mutable std::vector<Part> parts;
        std::vector<float> streamOutput;
        std::vector<uint8_t> framePacket;
    };
}
