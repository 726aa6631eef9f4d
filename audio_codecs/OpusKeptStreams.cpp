/*
 * Takes multistream Opus packets apart and decodes just the streams that feed the kept channels.
 * open checks the layout, notes the stream and side behind each kept channel and makes one decoder
 * per stream needed; it must succeed before packets are passed in. measure and decode both go
 * through splitPacket, which runs parsePart stream by stream and leaves the results in parts.
 * Those results point into the caller's packet, so they hold only as long as it does. The decoders
 * carry state from one packet to the next, so decode expects packets in stream order.
 */
#include "audio_codecs/OpusKeptStreams.h"

#include <algorithm>
#include <cstring>

namespace quelvora::audio
{
    namespace
    {
        constexpr int opusSampleRate = 48000;
        constexpr int largestFrameBytes = 1275;
        constexpr int mutedChannel = 255;

        /** A frame length as RFC 6716 codes it in one or two bytes; the bytes it took, or -1. */
        int readFrameLength (const uint8_t* data, int available, int& length)
        {
            if (available < 1)
                return -1;

            if (data[0] < 252)
            {
                length = data[0];
                return 1;
            }

            if (available < 2)
                return -1;

            // The first byte is 252 to 255 here, and each step of the second adds four: 253 then
            // 10 gives 4 * 10 + 253 = 293. The largest result, 4 * 255 + 255 = 1275, equals
            // largestFrameBytes.
            length = 4 * data[1] + data[0];
            return 2;
        }
    }

    //==============================================================================
    bool OpusKeptStreams::open (int channels, int streams, int coupledStreams, const std::vector<unsigned char>& mapping,
                                int keptChannels)
    {
        // Streams and coupled streams together may not exceed 255, so the highest decoded channel
        // index is 254 and 255 stays free to mean a muted channel. The mapping may be longer than
        // the channel count; the extra entries are ignored.
        if (channels < 1 || streams < 1 || coupledStreams < 0 || coupledStreams > streams
            || streams > 255 - coupledStreams || (int) mapping.size() < channels || keptChannels > channels)
            return false;

        const auto decodedChannels = streams + coupledStreams;

        for (int c = 0; c < channels; ++c)
            if (mapping[(size_t) c] != mutedChannel && mapping[(size_t) c] >= decodedChannels)
                return false;

        streamCount = streams;
        coupledCount = coupledStreams;
        keptSources.assign ((size_t) keptChannels, Source {});
        decoderOfStream.assign ((size_t) streams, -1);
        decoders.clear();
        decodedStreamIndex.clear();

        for (int c = 0; c < keptChannels; ++c)
        {
            const auto index = (int) mapping[(size_t) c];

            if (index == mutedChannel)
                continue;

            // Coupled streams come first and carry two channels each.
            auto& source = keptSources[(size_t) c];
            // With 3 streams, 2 of them coupled, indices 0 to 3 are the sides of streams 0 and 1,
            // and index 4 is the mono stream 4 - 2 = 2. Index 3 gives stream 1, channel 1.
            source.stream = index < 2 * coupledStreams ? index / 2 : index - coupledStreams;
            source.channel = index < 2 * coupledStreams ? index % 2 : 0;

            // Two kept channels may share a stream, such as the sides of a stereo pair; they also
            // share its decoder, so the stream is decoded once per packet.
            if (decoderOfStream[(size_t) source.stream] >= 0)
                continue;

            int error = OPUS_OK;
            std::unique_ptr<OpusDecoder, DecoderDeleter> decoder (
                opus_decoder_create (opusSampleRate, source.stream < coupledStreams ? 2 : 1, &error));

            if (decoder == nullptr || error != OPUS_OK)
                return false;

            decoderOfStream[(size_t) source.stream] = (int) decoders.size();
            decodedStreamIndex.push_back (source.stream);
            decoders.push_back (std::move (decoder));
        }

        parts.assign ((size_t) streams, Part {});
        streamOutput.assign ((size_t) largestPacketFrames * 2, 0.0f);
        // One byte more than the largest frame, for the table-of-contents byte that decode puts in
        // front.
        framePacket.assign ((size_t) largestFrameBytes + 1, 0);
        return true;
    }

    //==============================================================================
    bool OpusKeptStreams::parsePart (const uint8_t* data, int size, bool selfDelimited, Part& part)
    {
        if (size < 1)
            return false;

        part.tableOfContents = data[0];
        const auto* cursor = data + 1;
        auto left = size - 1;
        auto padding = 0;

        // Reads one length field and moves cursor and left together. Once the switch below has
        // taken the length fields, cursor stands at the first frame byte.
        const auto take = [&cursor, &left] (int& length)
        {
            const auto used = readFrameLength (cursor, left, length);

            if (used < 0)
                return false;

            cursor += used;
            left -= used;
            return true;
        };

        // The low two bits choose the packing: one frame, two of equal length, two with their own
        // lengths, or a counted set. A self-delimited part codes one length more than a plain one,
        // because its end cannot be worked out from the packet size.
        switch (part.tableOfContents & 3)
        {
            case 0:
                part.frameCount = 1;

                if (! selfDelimited)
                    part.frameBytes[0] = left;
                else if (! take (part.frameBytes[0]))
                    return false;

                break;

            case 1:
                part.frameCount = 2;

                if (selfDelimited)
                {
                    if (! take (part.frameBytes[0]))
                        return false;
                }
                else
                {
                    if ((left & 1) != 0)
                        return false;

                    part.frameBytes[0] = left / 2;
                }

                part.frameBytes[1] = part.frameBytes[0];
                break;

            case 2:
                part.frameCount = 2;

                if (! take (part.frameBytes[0]) || part.frameBytes[0] > left)
                    return false;

                if (! selfDelimited)
                    part.frameBytes[1] = left - part.frameBytes[0];
                else if (! take (part.frameBytes[1]))
                    return false;

                break;

            default:
            {
                if (left < 1)
                    return false;

                const auto countByte = *cursor++;
                --left;
                part.frameCount = countByte & 0x3f;

                // The shortest Opus frame is 120 samples at 48 kHz, so the limit of 5760 samples
                // also holds the count to 48, the size of the arrays in Part.
                if (part.frameCount == 0
                    || part.frameCount * opus_packet_get_samples_per_frame (data, opusSampleRate) > largestPacketFrames)
                    return false;

                if ((countByte & 0x40) != 0)
                {
                    // A length byte of 255 stands for 254 padding bytes and says that another
                    // length byte follows: 255 then 10 makes 264. The padding lies behind the
                    // frames, so it is taken out of left now and added to part.bytes at the end.
                    for (uint8_t lengthByte = 255; lengthByte == 255;)
                    {
                        if (left <= 0)
                            return false;

                        lengthByte = *cursor++;
                        --left;
                        const auto bytes = lengthByte == 255 ? 254 : (int) lengthByte;
                        left -= bytes;
                        padding += bytes;
                    }

                    if (left < 0)
                        return false;
                }

                const auto variable = (countByte & 0x80) != 0;
                // With a count of one and variable lengths, the loop below does not run and a
                // plain part's single frame takes all that is left.
                auto lastBytes = left;

                if (variable)
                {
                    for (int i = 0; i < part.frameCount - 1; ++i)
                    {
                        if (! take (part.frameBytes[i]) || part.frameBytes[i] > left)
                            return false;

                        // Worked out afresh after each length, since take also shrinks left by the
                        // length bytes. If three frames start with lengths 10 and 20, and 50 bytes
                        // are left after the second length, the last frame has 50 - 10 - 20 = 20.
                        // A negative result is caught by the range check after the switch.
                        lastBytes = left;
                        for (int j = 0; j <= i; ++j)
                            lastBytes -= part.frameBytes[j];
                    }

                    if (! selfDelimited)
                        part.frameBytes[part.frameCount - 1] = lastBytes;
                    else if (! take (part.frameBytes[part.frameCount - 1]))
                        return false;
                }
                else
                {
                    if (selfDelimited)
                    {
                        if (! take (part.frameBytes[0]))
                            return false;
                    }
                    else
                    {
                        if (left % part.frameCount != 0)
                            return false;

                        part.frameBytes[0] = left / part.frameCount;
                    }

                    for (int i = 1; i < part.frameCount; ++i)
                        part.frameBytes[i] = part.frameBytes[0];
                }

                break;
            }
        }

        auto frameTotal = 0;

        for (int i = 0; i < part.frameCount; ++i)
        {
            // Zero passes: an empty frame has no bytes of its own but still counts towards the
            // duration.
            if (part.frameBytes[i] < 0 || part.frameBytes[i] > largestFrameBytes)
                return false;

            part.frames[i] = cursor + frameTotal;
            frameTotal += part.frameBytes[i];
        }

        // A self-delimited part may leave bytes over, which belong to the streams after it; a
        // plain part has to use up its bytes exactly.
        if (frameTotal > left || (! selfDelimited && frameTotal != left))
            return false;

        part.bytes = (int) (cursor - data) + frameTotal + padding;
        return part.bytes <= size;
    }

    bool OpusKeptStreams::splitPacket (const uint8_t* packet, int size, int& frames) const
    {
        auto offset = 0;
        frames = 0;

        for (int s = 0; s < streamCount; ++s)
        {
            // parts is scratch space that is written even from const calls, so measure and decode
            // must not overlap on one object.
            auto& part = parts[(size_t) s];

            if (! parsePart (packet + offset, size - offset, s < streamCount - 1, part))
                return false;

            const auto partFrames = part.frameCount * opus_packet_get_samples_per_frame (packet + offset, opusSampleRate);

            // Every stream of a packet lasts as long as the first.
            if (s > 0 && partFrames != frames)
                return false;

            frames = partFrames;
            // The part's full size, padding included, leads to the next stream's table-of-contents
            // byte.
            offset += part.bytes;
        }

        return frames > 0;
    }

    bool OpusKeptStreams::measure (const uint8_t* packet, int size, int& frames, int& decodedBytes) const
    {
        if (! splitPacket (packet, size, frames))
            return false;

        decodedBytes = 0;

        // Whole parts are counted, so their table-of-contents, length and padding bytes are
        // included.
        for (const auto stream : decodedStreamIndex)
            decodedBytes += parts[(size_t) stream].bytes;

        return true;
    }

    int OpusKeptStreams::decode (const uint8_t* packet, int size, float* keptInterleaved, int maximumFrames)
    {
        int frames = 0;

        // Checked before anything is written, so a packet refused here leaves the output and the
        // decoders as they were.
        if (! splitPacket (packet, size, frames) || frames > maximumFrames || frames > largestPacketFrames)
            return OPUS_INVALID_PACKET;

        const auto keptChannels = (int) keptSources.size();

        // Muted channels have no decoder that would write them, so they are zeroed here.
        for (int c = 0; c < keptChannels; ++c)
            if (keptSources[(size_t) c].stream < 0)
                for (int i = 0; i < frames; ++i)
                    keptInterleaved[i * keptChannels + c] = 0.0f;

        for (size_t d = 0; d < decoders.size(); ++d)
        {
            const auto stream = decodedStreamIndex[d];
            const auto& part = parts[(size_t) stream];
            const auto streamChannels = stream < coupledCount ? 2 : 1;
            auto done = 0;

            // Each frame as a packet of its own: the stream's table of contents, told it holds one frame.
            framePacket[0] = (uint8_t) (part.tableOfContents & 0xfc);

            for (int f = 0; f < part.frameCount; ++f)
            {
                std::memcpy (framePacket.data() + 1, part.frames[f], (size_t) part.frameBytes[f]);
                // The length includes the table-of-contents byte, so an empty frame goes in as a
                // one-byte packet. In a coupled stream, done = 960 puts the next frame at float
                // 1920, and frames - done keeps libopus within the duration found by splitPacket.
                const auto got = opus_decode_float (decoders[d].get(), framePacket.data(), part.frameBytes[f] + 1,
                                                    streamOutput.data() + done * streamChannels, frames - done, 0);

                // Channels of streams decoded earlier are already written by now, so a negative
                // answer can leave the output partly filled.
                if (got < 0)
                    return got;

                done += got;
            }

            if (done != frames)
                return OPUS_INVALID_PACKET;

            for (int c = 0; c < keptChannels; ++c)
            {
                const auto& source = keptSources[(size_t) c];

                if (source.stream != stream)
                    continue;

                for (int i = 0; i < frames; ++i)
                    keptInterleaved[i * keptChannels + c] = streamOutput[(size_t) (i * streamChannels + source.channel)];
            }
        }

        return frames;
    }
}
