// The Ogg Opus writer: refused options, the page layout checked against libogg's checksum and opusinfo,
// the finishing of short and empty files, the bit rates and the lacing of the page writer.
#include "CodecTestSupport.h"

#include "audio_codecs/OggOpusFormat.h"
#include "audio_codecs/OggPageWriter.h"
#include "audio_codecs/OpusExportFormat.h"
#include "audio_codecs/QuelvoraAudioFormats.h"

#include <gtest/gtest.h>
#include <opus.h>

#include <cmath>

using namespace quelvora::test;

namespace
{
    // Channel c carries (c + 1) times the base frequency at a peak of 0.5, so with the default a
    // stereo buffer holds 440 Hz and 880 Hz. The divisor fixes the rate at 48 kHz.
    juce::AudioBuffer<float> sine (int channels, int frames, double frequency = 440.0)
    {
        juce::AudioBuffer<float> buffer (channels, frames);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                buffer.setSample (c, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi
                                                                 * frequency * (c + 1) * i / 48000.0));
        return buffer;
    }

    // The stream belongs to the returned writer only if there is one. On a null result it stays
    // with the caller, which the refusal tests rely on when they pass a stream they still own.
    std::unique_ptr<juce::AudioFormatWriter> makeWriter (juce::AudioFormat& format, juce::OutputStream* stream,
                                                         int channels, int quality = 5)
    {
        return std::unique_ptr<juce::AudioFormatWriter> (
            format.createWriterFor (stream, 48000.0, (unsigned int) channels, 16, {}, quality));
    }

    /** Writes the buffer through the export format and returns the file's bytes. */
    juce::MemoryBlock encode (const juce::AudioBuffer<float>& audio, int quality = 5)
    {
        auto format = quelvora::audio::createOpusExportFormat();
        juce::MemoryBlock data;
        {
            // The file is complete only once the writer is destroyed, as that writes the last page
            // and deletes the memory stream, which then cuts the block to the bytes written. Hence
            // the inner scope before data is returned.
            auto writer = makeWriter (*format, new juce::MemoryOutputStream (data, false), audio.getNumChannels(), quality);
            EXPECT_NE (writer, nullptr);
            // An empty buffer skips the write altogether, so the result is what opening and
            // closing a writer gives by itself.
            if (writer != nullptr && audio.getNumSamples() > 0)
            {
                EXPECT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
            }
        }
        return data;
    }

    void expectChecksumsValid (const std::vector<OggPage>& pages)
    {
        for (const auto& page : pages)
        {
            // The checksum is recomputed on a copy, so that the value parsed from the file
            // survives to be compared with it.
            auto copy = page;
            setPageChecksum (copy);
            EXPECT_EQ (page.storedChecksum, copy.storedChecksum) << "page " << page.sequenceNumber;
        }
    }

    // The caller must make sure that four bytes follow the offset; there is no range check here.
    uint32_t le32 (const std::vector<uint8_t>& bytes, size_t offset)
    {
        return juce::ByteOrder::littleEndianInt (bytes.data() + offset);
    }

    /** Accepts the first bytes it is given and refuses everything after them. */
    class FailingOutputStream : public juce::OutputStream
    {
    public:
        FailingOutputStream (size_t acceptedBytes, int& refusedCounter)
            : capacity (acceptedBytes), refusedWrites (refusedCounter) {}

        bool write (const void*, size_t size) override
        {
            // A write that does not fit is refused whole, with nothing counted as written. The
            // failed flag then sticks, so a later, smaller write is refused and counted too, even
            // if it would fit in what is left.
            if (failed || written + size > capacity)
            {
                ++refusedWrites;
                failed = true;
                return false;
            }
            written += size;
            return true;
        }

        void flush() override {}
        // Seeking is refused, so a writer can't go back to patch bytes it has already sent.
        bool setPosition (juce::int64) override { return false; }
        juce::int64 getPosition() override { return (juce::int64) written; }

        size_t capacity, written = 0;
        int& refusedWrites; // outlives the stream, which the writer deletes
        bool failed = false;
    };
}

TEST (OpusWriter, RefusesOptionsItCannotEncodeAndLeavesTheStreamWithTheCaller)
{
    struct Case { const char* description; double rate; int channels; };
    const Case cases[] = {
        { "44100 Hz", 44100.0, 2 },
        { "three channels", 48000.0, 3 },
        { "no channels", 48000.0, 0 },
    };

    auto format = quelvora::audio::createOpusExportFormat();

    for (const auto& c : cases)
    {
        juce::MemoryOutputStream stream;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format->createWriterFor (&stream, c.rate, (unsigned int) c.channels, 16, {}, 0));
        EXPECT_EQ (writer, nullptr) << c.description;
        // The refusal has to come before any header byte goes out, since the caller may go on to
        // use the stream for something else.
        EXPECT_EQ (stream.getDataSize(), 0u) << c.description;
        writer.release(); // a writer that wrongly took the stream must not delete a stack object
    }

    juce::MemoryOutputStream stream;
    // This goes through the overload that takes a channel layout instead of a channel count, which
    // must refuse three channels as well.
    std::unique_ptr<juce::AudioFormatWriter> layoutWriter (
        format->createWriterFor (&stream, 48000.0, juce::AudioChannelSet::createLCR(), 16, {}, 0));
    EXPECT_EQ (layoutWriter, nullptr);
    layoutWriter.release();

    // This stream must be on the heap: the call succeeds, so the writer takes it over and deletes
    // it.
    auto* heapStream = new juce::MemoryOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> stereoWriter (
        format->createWriterFor (heapStream, 48000.0, juce::AudioChannelSet::stereo(), 16, {}, 0));
    ASSERT_NE (stereoWriter, nullptr);
    EXPECT_EQ (stereoWriter->getNumChannels(), 2);
}

TEST (OpusWriter, AHeaderPageThatCannotBeWrittenGivesNoWriterAndKeepsTheStream)
{
    auto format = quelvora::audio::createOpusExportFormat();

    // The identification page is 47 bytes: 27 of fixed page header, one lacing value and the
    // 19-byte packet. With 60 accepted it gets through, and the comment page after it does not.
    for (size_t accepted : { (size_t) 0, (size_t) 60 }) // nothing, or the identification page only
    {
        int refused = 0;
        // The test keeps ownership and lends the raw pointer. Were a writer returned after all,
        // releasing it below would prevent a second delete of the same stream.
        auto stream = std::make_unique<FailingOutputStream> (accepted, refused);
        auto writer = makeWriter (*format, stream.get(), 2);
        EXPECT_EQ (writer, nullptr) << accepted;
        writer.release();
    }
}

TEST (OpusWriter, OneSecondOfStereoLaysOutTheHeaderPagesAudioPagesAndTheLastPage)
{
    const auto pages = parseOggPages (encode (sine (2, 48000)));
    // Two header pages and at least one audio page are needed for the indexing below to stay in
    // range.
    ASSERT_GE (pages.size(), 3u);
    expectChecksumsValid (pages);

    for (size_t i = 0; i < pages.size(); ++i)
    {
        EXPECT_EQ (pages[i].sequenceNumber, i);
        EXPECT_EQ (pages[i].serialNumber, pages[0].serialNumber);
        // 2 marks the first page of the stream and 4 the last. An exact match also means that the
        // continuation flag, 1, is never set, so no packet runs over from one page to the next.
        EXPECT_EQ (pages[i].headerType, i == 0 ? 2 : (i + 1 == pages.size() ? 4 : 0)) << "page " << i;
    }

    // Page 0: only the identification header.
    ASSERT_EQ (pages[0].packets.size(), 1u);
    const auto& head = pages[0].packets[0];
    ASSERT_EQ (head.size(), 19u);
    EXPECT_EQ (std::string (head.begin(), head.begin() + 8), "OpusHead");
    EXPECT_EQ (head[8], 1);
    EXPECT_EQ (head[9], 2);
    // The pre-skip is a 16-bit little-endian value: the bytes 0x38 and 0x01 give 56 + 256 = 312.
    EXPECT_EQ (head[10] | (head[11] << 8), 312);
    EXPECT_EQ (le32 (head, 12), 48000u);
    EXPECT_EQ (head[16] | (head[17] << 8), 0);
    // Channel mapping family 0 has no stream table after it, which is why the header ends at 19
    // bytes.
    EXPECT_EQ (head[18], 0);
    EXPECT_EQ (pages[0].granulePosition, 0);

    // Page 1: only the comment header.
    ASSERT_EQ (pages[1].packets.size(), 1u);
    const auto& tags = pages[1].packets[0];
    const auto vendor = std::string ("libopus ") + opus_get_version_string();
    // In order: the signature, the vendor length, the vendor string, the comment count, the length
    // of the one comment, and its 16 characters. The vendor string depends on the libopus in use,
    // so the offsets after it are computed from its size.
    ASSERT_EQ (tags.size(), 8 + 4 + vendor.size() + 4 + 4 + 16);
    EXPECT_EQ (std::string (tags.begin(), tags.begin() + 8), "OpusTags");
    EXPECT_EQ (le32 (tags, 8), vendor.size());
    EXPECT_EQ (std::string (tags.begin() + 12, tags.begin() + 12 + (long) vendor.size()), vendor);
    EXPECT_EQ (le32 (tags, 12 + vendor.size()), 1u);
    EXPECT_EQ (le32 (tags, 16 + vendor.size()), 16u);
    EXPECT_EQ (std::string (tags.end() - 16, tags.end()), "ENCODER=QuelVORA");
    EXPECT_EQ (pages[1].granulePosition, 0);

    // Audio pages carry whole 960-frame packets; the last page ends the programme after the pre-skip.
    size_t audioPackets = 0;
    // Starting from zero makes the first audio page prove that its position is above that of the
    // header pages.
    int64_t previousGranule = 0;

    for (size_t i = 2; i < pages.size(); ++i)
    {
        audioPackets += pages[i].packets.size();
        EXPECT_GT (pages[i].granulePosition, previousGranule);
        previousGranule = pages[i].granulePosition;

        // The last page is left out because its position is cut to the end of the programme: 51
        // packets hold 48960 frames, but it says 48312.
        if (i + 1 < pages.size())
        {
            EXPECT_EQ (pages[i].granulePosition, (int64_t) audioPackets * 960) << "page " << i;
        }
    }

    // 48000 frames of input plus the 312 of pre-skip. A decoder drops the 648 frames of the last
    // packet that lie beyond this position.
    EXPECT_EQ (pages.back().granulePosition, 48312);
    EXPECT_EQ (audioPackets, 51u); // 48312 frames need 51 packets of 960
}

TEST (OpusWriter, OpusinfoAcceptsTheFileAndReportsItsPreSkipAndLength)
{
    TemporaryFolder folder;
    const auto file = folder.file ("one-second.opus");
    const auto data = encode (sine (2, 48000));
    ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));

    const auto report = runToolOrFail ({ "opusinfo", file.getFullPathName() });
    EXPECT_TRUE (report.contains ("Pre-skip: 312")) << report;
    // The length is the last position less the pre-skip: (48312 - 312) / 48000 = 1 second. A last
    // page that left out the pre-skip would show up here as a shorter file.
    EXPECT_TRUE (report.contains ("Playback length: 0m:01.000s")) << report;
    EXPECT_TRUE (report.contains ("ENCODER=QuelVORA")) << report;
    EXPECT_FALSE (report.containsIgnoreCase ("warning")) << report;
}

TEST (OpusWriter, AFileClosedAtOnceHoldsTheHeadersOnePacketOfSilenceAndTheLastPage)
{
    const auto pages = parseOggPages (encode (juce::AudioBuffer<float> (1, 0)));
    ASSERT_EQ (pages.size(), 3u);
    expectChecksumsValid (pages);
    EXPECT_EQ (pages[2].headerType, 4);
    // No input frames plus the pre-skip of 312, which a single 960-frame packet covers. The
    // playable length is therefore zero.
    EXPECT_EQ (pages[2].granulePosition, 312);
    EXPECT_EQ (pages[2].packets.size(), 1u);
}

TEST (OpusWriter, TheQualityIndexChoosesTheEncoderBitrate)
{
    struct Case { int channels; int quality; int bitsPerSecond; };
    // Mono gets half the stereo rate: 96000 / 2 = 48000 at index 0 and 320000 / 2 = 160000 at
    // index 5. Neither comes down to the 32 kbit/s floor. Index -4 acts as 0, and 17 gives the
    // same rate as 5.
    const Case cases[] = {
        { 1, 0, 48000 },   // mono: half the rate, at least 32 kbit/s
        { 1, 5, 160000 },
        { 2, 0, 96000 },
        { 2, 5, 320000 },
        { 2, -4, 96000 },  // the index is clamped
        { 2, 17, 320000 },
    };

    auto format = quelvora::audio::createOpusExportFormat();

    for (const auto& c : cases)
    {
        auto writer = makeWriter (*format, new juce::MemoryOutputStream(), c.channels, c.quality);
        ASSERT_NE (writer, nullptr);
        EXPECT_EQ (quelvora::audio::opusWriterBitrate (*writer), c.bitsPerSecond)
            << c.channels << " channels, quality " << c.quality;
    }

    // A writer of another format has no Opus bit rate, and the query answers -1 for it.
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> wavWriter (
        wav.createWriterFor (new juce::MemoryOutputStream(), 48000.0, 1, 16, {}, 0));
    ASSERT_NE (wavWriter, nullptr);
    EXPECT_EQ (quelvora::audio::opusWriterBitrate (*wavWriter), -1);
}

TEST (OpusWriter, AMissingSecondChannelIsEncodedFromTheFirst)
{
    const auto source = sine (1, 9600);
    auto format = quelvora::audio::createOpusExportFormat();
    juce::MemoryBlock data;
    {
        // The scope closes the writer, and with it the file, before the block is read back below.
        auto writer = makeWriter (*format, new juce::MemoryOutputStream (data, false), 2);
        ASSERT_NE (writer, nullptr);
        std::vector<int> samples ((size_t) source.getNumSamples());
        // JUCE writers take samples scaled to the full 32-bit range whatever the bit depth. As a
        // float the factor rounds up to 2147483648, so a sample of 1.0 would overflow; the sine's
        // peak of 0.5 stays well inside.
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = (int) (source.getSample (0, (int) i) * 2147483647.0f);
        // The writer was opened for two channels, but the second pointer is null. The last null
        // ends the list, as JUCE's write expects.
        const int* channels[] = { samples.data(), nullptr, nullptr };
        ASSERT_TRUE (writer->write (channels, (int) samples.size()));
    }

    juce::MemoryInputStream in (data, false);
    juce::AudioBuffer<float> decoded;
    juce::String error;
    ASSERT_TRUE (quelvora::audio::OggOpusFormat::decode (in, decoded, error)) << error;
    ASSERT_EQ (decoded.getNumChannels(), 2);
    // Both decoded channels come from the same input and must agree almost exactly. The match with
    // the source has a looser limit because the coding is lossy, and it holds only if the decoder
    // has removed the pre-skip, as a shift in time would lower the correlation.
    EXPECT_GT (correlation (decoded.getReadPointer (0), decoded.getReadPointer (1), decoded.getNumSamples(), 0), 0.999);
    EXPECT_GT (correlation (decoded.getReadPointer (0), source.getReadPointer (0), decoded.getNumSamples(), 0), 0.99);
}

TEST (OpusWriter, AfterAStreamFailureEveryWriteFailsAndNoLastPageIsAttempted)
{
    auto format = quelvora::audio::createOpusExportFormat();
    int refused = 0;
    auto writer = makeWriter (*format, new FailingOutputStream (200, refused), 2, 5); // the header pages only
    ASSERT_NE (writer, nullptr);

    // 60 packets are 1.2 seconds, about 48000 bytes at 320 kbit/s, far beyond the 200 the stream
    // accepts, so the failure falls within this one call.
    const auto audio = sine (2, 960 * 60);
    EXPECT_FALSE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
    // One refusal, not several: the writer stops sending pages after the first that fails,
    // although there is more audio in the same call.
    EXPECT_EQ (refused, 1);
    EXPECT_FALSE (writer->writeFromAudioSampleBuffer (audio, 0, 960));

    // Destroying the writer would normally send the last page. The count can still be read because
    // it lives in the test and not in the deleted stream.
    writer.reset();
    EXPECT_EQ (refused, 1);
}

//==============================================================================
TEST (OggPageWriter, LacesEachPacketAndRefusesPagesThatNeedTooManyLacingValues)
{
    struct Case { const char* description; std::vector<size_t> packetSizes; std::vector<uint8_t> lacing; };
    // A packet is laced as 255s followed by one value below 255 that ends it: 600 = 255 + 255 +
    // 90. A multiple of 255 needs a closing zero, so 510 gives 255, 255, 0; without it the packet
    // would seem to go on.
    const Case cases[] = {
        { "one short packet", { 17 }, { 17 } },
        { "a packet of exactly 255 bytes ends with a zero", { 255 }, { 255, 0 } },
        { "600 bytes", { 600 }, { 255, 255, 90 } },
        { "an empty packet", { 0 }, { 0 } },
        { "two packets", { 510, 3 }, { 255, 255, 0, 3 } },
    };

    for (const auto& c : cases)
    {
        juce::MemoryBlock data;
        juce::MemoryOutputStream stream (data, false);
        quelvora::audio::OggPageWriter writer (stream);

        for (auto size : c.packetSizes)
        {
            // Each packet is filled with the low byte of its own size, for example 254 for 510
            // bytes and 3 for three, so packets that were swapped or split in the wrong place
            // compare unequal.
            const std::vector<uint8_t> packet (size, (uint8_t) size);
            writer.queuePacket (packet.data(), packet.size());
        }

        ASSERT_TRUE (writer.flush (1234, quelvora::audio::OggPageWriter::middlePage, false)) << c.description;
        // Flushing cuts the block to the bytes written. Until then it can be larger than the
        // stream's contents, and the parser would read the excess.
        stream.flush();

        const auto pages = parseOggPages (data);
        ASSERT_EQ (pages.size(), 1u) << c.description;
        EXPECT_EQ (pages[0].lacingValues, c.lacing) << c.description;
        EXPECT_EQ (pages[0].granulePosition, 1234);
        EXPECT_EQ (pages[0].serialNumber, writer.getSerialNumber());
        ASSERT_EQ (pages[0].packets.size(), c.packetSizes.size()) << c.description;
        for (size_t i = 0; i < c.packetSizes.size(); ++i)
            EXPECT_EQ (pages[0].packets[i], std::vector<uint8_t> (c.packetSizes[i], (uint8_t) c.packetSizes[i]));
        expectChecksumsValid (pages);
    }
}

TEST (OggPageWriter, WritesAnEmptyPageOnlyWhenForcedAndKeepsPacketsThatDoNotFit)
{
    juce::MemoryBlock data;
    juce::MemoryOutputStream stream (data, false);
    quelvora::audio::OggPageWriter writer (stream);

    // With nothing queued and no force, flushing succeeds without writing a page.
    EXPECT_TRUE (writer.flush (0, quelvora::audio::OggPageWriter::middlePage, false));
    EXPECT_EQ (stream.getDataSize(), 0u);

    // 256 lacing values: one more than a page holds.
    const std::vector<uint8_t> packet (255 * 255, 1);
    writer.queuePacket (packet.data(), packet.size());
    // Force does not override the limit. The refused flush leaves the stream untouched and the
    // packet queued, as the counts below show.
    EXPECT_FALSE (writer.flush (0, quelvora::audio::OggPageWriter::middlePage, true));
    EXPECT_EQ (stream.getDataSize(), 0u);
    EXPECT_EQ (writer.getQueuedPacketCount(), 1u);
    EXPECT_EQ (writer.getQueuedBytes(), packet.size());

    // A second writer is needed because the first still holds the packet that does not fit. The
    // stream is still empty, so the block ends up with this writer's page alone.
    quelvora::audio::OggPageWriter empty (stream);
    EXPECT_TRUE (empty.flush (99, quelvora::audio::OggPageWriter::lastPage, true));
    stream.flush();
    const auto pages = parseOggPages (data);
    ASSERT_EQ (pages.size(), 1u);
    EXPECT_TRUE (pages[0].lacingValues.empty());
    EXPECT_EQ (pages[0].headerType, 4);
    expectChecksumsValid (pages);
}
