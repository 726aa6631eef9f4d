// The Ogg Opus reader against opusenc and opusdec, and against streams rebuilt page by page: the trimming,
// the output gain, the channel mapping families, foreign streams, empty packets, the 20-minute limit, the
// memory an opening holds, and every refusal with its log line.
#include "CodecTestSupport.h"

#include "audio_codecs/OggOpusFormat.h"
#include "audio_codecs/OggPageWriter.h"
#include "audio_codecs/QuelvoraAudioFormats.h"
#include "tests/support/CapturedLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>

using namespace quelvora::test;
using quelvora::audio::OggOpusFormat;

namespace
{
    using Packet = std::vector<uint8_t>;

    // One page of a test stream: whole packets, the granule position and the raw header type.
    // Tests take these from a real file with specsOf, change a field and hand them to buildStream.
    struct PageSpec
    {
        std::vector<Packet> packets;
        // Ogg counts 48 kHz frames here for Opus, pre-skip included, up to the end of the last
        // packet on the page. The tests use -1 for a page that states no position.
        int64_t granule = 0;
        // Ogg flags: 2 marks the first page of a stream, 4 the last, and 0 a page in between.
        uint8_t headerType = 0;
    };

    // Turns each spec into a page of its own by flushing after its packets are queued, so the page
    // boundaries are exactly those the test asked for. A failed flush is recorded as a test
    // failure, but building goes on.
    juce::MemoryBlock buildStream (const std::vector<PageSpec>& pages)
    {
        // The block must outlive the stream writing to it. The inner scope ends the writer and the
        // stream before the return, because a MemoryOutputStream trims its block to the written
        // size only when it is flushed or destroyed.
        juce::MemoryBlock data;
        {
            juce::MemoryOutputStream stream (data, false);
            quelvora::audio::OggPageWriter writer (stream);

            for (const auto& page : pages)
            {
                for (const auto& packet : page.packets)
                    writer.queuePacket (packet.data(), packet.size());
                EXPECT_TRUE (writer.flush (page.granule, page.headerType, true));
            }
        }
        return data;
    }

    // The reverse of buildStream. Serial numbers are not kept, so a rebuilt stream has the number
    // its new writer gives it; the test with interleaved streams depends on that.
    std::vector<PageSpec> specsOf (const juce::MemoryBlock& file)
    {
        std::vector<PageSpec> specs;
        for (const auto& page : parseOggPages (file))
            specs.push_back ({ page.packets, page.granulePosition, page.headerType });
        return specs;
    }

    /** One second of a stereo sine through the export format: pre-skip 312, last granule 48312. */
    const juce::MemoryBlock& writerFile()
    {
        // The file is encoded on first use and then shared by the tests, so those that alter it
        // work on the copies specsOf returns.
        static const auto data = []
        {
            auto format = quelvora::audio::createOpusExportFormat();
            juce::MemoryBlock bytes;
            juce::AudioBuffer<float> audio (2, 48000);
            for (int i = 0; i < 48000; ++i)
            {
                // The channels differ in pitch (about 439 Hz and 238 Hz) and in level, so swapped
                // or duplicated channels cannot pass a comparison.
                audio.setSample (0, i, 0.4f * (float) std::sin (i * 0.0575));
                audio.setSample (1, i, 0.3f * (float) std::sin (i * 0.0311));
            }
            // The writer takes ownership of the output stream, which in turn refers to bytes;
            // bytes is therefore declared first and outlives both.
            std::unique_ptr<juce::AudioFormatWriter> writer (
                format->createWriterFor (new juce::MemoryOutputStream (bytes, false), 48000.0, 2, 16, {}, 3));
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
            // Destroying the writer ends the file and releases its stream. The block must not be
            // returned before this, as its contents and size are not final until then.
            writer.reset();
            return bytes;
        }();
        return data;
    }

    bool decode (const juce::MemoryBlock& data, juce::AudioBuffer<float>& out, juce::String& error)
    {
        // The stream refers to the block without copying it, which is enough because the decoding
        // is over before this function returns.
        juce::MemoryInputStream in (data, false);
        return OggOpusFormat::decode (in, out, error);
    }

    // Records a failure with the decoder's own text and still returns the buffer, since an ASSERT
    // cannot be used in a function that returns a value. Callers that index the result should
    // check its size first.
    juce::AudioBuffer<float> decodeOrFail (const juce::MemoryBlock& data)
    {
        juce::AudioBuffer<float> out;
        juce::String error;
        EXPECT_TRUE (decode (data, out, error)) << error;
        return out;
    }

    // Builds an OpusHead packet with a pre-skip of 0x0138 = 312 frames, a rate of 48000 and no
    // gain, numbers stored low byte first. Tests patch it by offset: 9 is the channel count, 10
    // and 11 the pre-skip, 16 and 17 the gain, 18 the mapping family. The tail is the mapping
    // table that families other than 0 need: stream count, coupled count, then one entry per
    // channel.
    Packet headWith (int channels, int family, std::vector<uint8_t> tail = {})
    {
        Packet head { 'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, (uint8_t) channels, 0x38, 0x01,
                      0x80, 0xBB, 0x00, 0x00, 0, 0, (uint8_t) family };
        head.insert (head.end(), tail.begin(), tail.end());
        return head;
    }

    // Compares shape first, then the largest difference over all samples, so a mismatch gives one
    // failure and not thousands. A tolerance of 0 demands identical samples. The ASSERTs leave
    // only this helper; the calling test continues.
    void expectSameAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, float tolerance)
    {
        ASSERT_EQ (a.getNumChannels(), b.getNumChannels());
        ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
        float largest = 0;
        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                largest = std::max (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
        EXPECT_LE (largest, tolerance);
    }

    /** The process's peak resident memory in KiB since the last reset. */
    long peakResidentKiB()
    {
        std::ifstream status ("/proc/self/status");
        const std::string text ((std::istreambuf_iterator<char> (status)), std::istreambuf_iterator<char>());
        std::smatch match;
        // VmHWM is the Linux name for the peak. The result is -1 if the status text has no such
        // line.
        return std::regex_search (text, match, std::regex ("VmHWM:\\s+(\\d+)")) ? std::stol (match[1]) : -1;
    }

    // Needed before each measurement: the peak never falls by itself, so a larger one from an
    // earlier test would hide the growth of the step being measured.
    bool resetPeakResident()
    {
        std::ofstream clear ("/proc/self/clear_refs");
        // Linux takes 5 as the request to lower the recorded peak to the current resident size.
        // The destructor closes the file before the caller reads the peak again.
        clear << "5";
        return clear.good();
    }

    /** One second of silence through the export format, mono or stereo. */
    juce::MemoryBlock exportedSilence (int channels)
    {
        auto format = quelvora::audio::createOpusExportFormat();
        juce::MemoryBlock bytes;
        juce::AudioBuffer<float> audio (channels, 48000);
        // A new AudioBuffer has undefined contents, so the silence has to be written.
        audio.clear();
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format->createWriterFor (new juce::MemoryOutputStream (bytes, false), 48000.0, (unsigned int) channels, 16, {}, 0));
        // This function returns a value, so it cannot ASSERT; the null check below keeps a failed
        // creation from crashing the run.
        EXPECT_NE (writer, nullptr);
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        writer.reset();
        return bytes;
    }

    /** A long stream from a short one: its two header pages, then one of its audio packets (960 frames)
        repeated, 50 to a page with their granule positions, the last page ending at lastGranule. */
    juce::MemoryBlock repeatedPacketStream (const juce::MemoryBlock& source, int packets, int64_t lastGranule)
    {
        constexpr int packetsPerPage = 50;
        const auto sourcePages = specsOf (source);
        // Taken from the fourth page, that is, after the two header pages and the first audio
        // page. With at(), a source of fewer pages throws instead of reading out of bounds.
        const auto packet = sourcePages.at (3).packets.at (0);
        std::vector<PageSpec> pages (sourcePages.begin(), sourcePages.begin() + 2);

        // The inner loop advances the count, so each pass makes one page. 60,001 packets give
        // 1,200 full pages and a last page with a single packet.
        for (int done = 0; done < packets;)
        {
            PageSpec page;
            for (; done < packets && (int) page.packets.size() < packetsPerPage; ++done)
                page.packets.push_back (packet);
            // A full page ends at the frames of all packets so far: 48,000 after the first page,
            // 96,000 after the second. Only the last page takes the caller's value, which may lie
            // inside its final packet to trim the end.
            page.granule = done == packets ? lastGranule : (int64_t) done * 960;
            page.headerType = done == packets ? 4 : 0;
            pages.push_back (std::move (page));
        }

        return buildStream (pages);
    }

    // The reference decoding. Float output avoids a rounding to 16 bits that would be larger than
    // some of the differences the comparisons look for.
    juce::AudioBuffer<float> opusdecFloat (const TemporaryFolder& folder, const juce::File& opus)
    {
        const auto wav = folder.file (opus.getFileNameWithoutExtension() + "-opusdec.wav");
        runToolOrFail ({ "opusdec", "--quiet", "--float", opus.getFullPathName(), wav.getFullPathName() });
        return readWav (wav);
    }
}

TEST (OggOpusReader, TheWriterFileReadsBackItsSecondAndMatchesOpusdec)
{
    TemporaryFolder folder;
    const auto file = folder.file ("writer.opus");
    ASSERT_TRUE (file.replaceWithData (writerFile().getData(), writerFile().getSize()));

    OggOpusFormat format;
    // The reader owns the stream once it is created; the flag makes the format delete it if the
    // opening fails, so nothing leaks either way.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 48000);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_TRUE (reader->usesFloatingPointData);

    const auto ours = readAll (*reader);
    // Two decoders may round differently, so a small tolerance is allowed. A shift by even one
    // frame of these sines would exceed it many times over.
    expectSameAudio (ours, opusdecFloat (folder, file), 1.0e-4f);
}

TEST (OggOpusReader, OpusencFilesReadBackTheirExactLength)
{
    struct Case { int channels; int frames; };
    // None of the lengths is a whole number of 960-frame packets: 12345 is 12 packets and 825
    // frames, 48007 is 50 packets and 7 frames, and 500 is less than one packet. The exact length
    // can only come from the pre-skip and the last granule position.
    const Case cases[] = { { 1, 12345 }, { 2, 48007 }, { 2, 500 } };

    TemporaryFolder folder;

    for (const auto& c : cases)
    {
        const auto name = juce::String (c.channels) + "-" + juce::String (c.frames);
        const auto wav = folder.file (name + ".wav");
        const auto opus = folder.file (name + ".opus");
        // In sox the suffix s counts samples, so the source has exactly the frame count of the
        // case.
        runToolOrFail ({ "sox", "-r", "48000", "-n", "-c", juce::String (c.channels), "-b", "16", wav.getFullPathName(),
                         "synth", juce::String (c.frames) + "s", "sine", "300", "sine", "700", "gain", "-6" });
        runToolOrFail ({ "opusenc", "--quiet", wav.getFullPathName(), opus.getFullPathName() });

        OggOpusFormat format;
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (opus.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr) << name;
        EXPECT_EQ (reader->lengthInSamples, c.frames) << name;
        EXPECT_EQ ((int) reader->numChannels, c.channels) << name;

        const auto ours = readAll (*reader);
        expectSameAudio (ours, opusdecFloat (folder, opus), 1.0e-4f);

        const auto source = readWav (wav);
        // Opus is lossy, so the source is compared by correlation and not sample by sample. The
        // 500-frame case is checked only for its length, its channels and against opusdec.
        if (c.frames > 10000)
        {
            EXPECT_GT (correlation (ours.getReadPointer (0), source.getReadPointer (0), c.frames, 0), 0.98) << name;
        }
    }
}

TEST (OggOpusReader, SixChannelsOfMappingFamilyOneKeepTheFirstTwo)
{
    TemporaryFolder folder;
    const auto wav = folder.file ("surround.wav");
    const auto opus = folder.file ("surround.opus");
    // Each channel has its own pitch, so a decoded channel can be traced to its source channel by
    // correlation alone.
    runToolOrFail ({ "sox", "-r", "48000", "-n", "-c", "6", "-b", "16", wav.getFullPathName(), "synth", "24000s",
                     "sine", "220", "sine", "330", "sine", "550", "sine", "90", "sine", "770", "sine", "990", "gain", "-8" });
    runToolOrFail ({ "opusenc", "--quiet", wav.getFullPathName(), opus.getFullPathName() });

    // Confirms what the test rests on: if opusenc chose another family, the channel order checked
    // below would not apply.
    ASSERT_EQ (parseOggPages (loadFile (opus))[0].packets[0][18], 1); // mapping family 1

    const auto decoded = decodeOrFail (loadFile (opus));
    ASSERT_EQ (decoded.getNumChannels(), 2);
    ASSERT_EQ (decoded.getNumSamples(), 24000);

    // The Ogg Opus order of 5.1 is front left, centre, front right, ...; opusenc takes the WAV order
    // front left, front right, centre, ... So the kept channels are the source's first and third.
    const auto source = readWav (wav);
    EXPECT_GT (correlation (decoded.getReadPointer (0), source.getReadPointer (0), 24000, 0), 0.9);
    EXPECT_GT (correlation (decoded.getReadPointer (1), source.getReadPointer (2), 24000, 0), 0.9);
    // The counter-check: plain WAV order would put the front right channel, 330 Hz, here instead
    // of the centre channel's 550 Hz.
    EXPECT_LT (std::abs (correlation (decoded.getReadPointer (1), source.getReadPointer (1), 24000, 0)), 0.2);
}

TEST (OggOpusReader, AFileWithManyChannelsCostsNoMoreMemoryThanItsTwoOutputChannels)
{
    TemporaryFolder folder;
    const auto wav = folder.file ("many.wav");
    const auto opus = folder.file ("many.opus");
    runToolOrFail ({ "sox", "-r", "48000", "-n", "-c", "255", "-b", "16", wav.getFullPathName(), "trim", "0", "960s" });
    runToolOrFail ({ "opusenc", "--quiet", wav.getFullPathName(), opus.getFullPathName() });

    // Five seconds of 255 channels: the opusenc packets, repeated. Holding every channel would take
    // 255 x 240000 floats (245 MB); the two output channels take under 2 MB.
    auto pages = specsOf (loadFile (opus));
    // Two header pages and at least one audio page must be there before they are indexed below.
    ASSERT_GE (pages.size(), 3u);
    ASSERT_EQ (pages[0].packets[0][9], 255);
    // This has to be a copy, because the resize that follows destroys the page it comes from.
    const auto audioPacket = pages[2].packets.at (0);
    pages.resize (2);
    // Every page holds one packet and states no granule position, so nothing trims the end and the
    // length follows from the packets alone: 250 x 960 - 312 = 239,688 frames.
    for (int i = 0; i < 250; ++i)
        pages.push_back ({ { audioPacket }, -1, 0 });
    const auto stream = buildStream (pages);

    // The stream is already built at this point, so its memory is part of the starting value and
    // the growth belongs to the decoding.
    ASSERT_TRUE (resetPeakResident());
    const auto before = peakResidentKiB();
    const auto decoded = decodeOrFail (stream);
    const auto growth = peakResidentKiB() - before;

    EXPECT_EQ (decoded.getNumChannels(), 2);
    EXPECT_EQ (decoded.getNumSamples(), 250 * 960 - 312);
    // 64 MiB lies far above the two output channels and far below the 245 MB of all 255, so normal
    // variation does not decide the result.
    EXPECT_LT (growth, 64 * 1024) << "KiB";
}

TEST (OggOpusReader, EmptyPacketsCarryNoAudioAndCostNoDecoding)
{
    // 39 pages of 255 zero-length packets: about 11 KB that libopus, handed each packet, would conceal
    // as 120 ms apiece (20 minutes of audio).
    constexpr int emptyPages = 39;
    // An empty packet takes one lacing value of 0, and a page has room for 255 of them. At 120 ms
    // each, 39 pages would come to 9,945 x 5760 = 57,283,200 frames, just under the 20-minute
    // limit, so that limit alone would not stop them.
    const PageSpec emptyPage { std::vector<Packet> (255), -1, 0 };
    const auto writerPages = specsOf (writerFile());
    const auto headers = std::vector<PageSpec> (writerPages.begin(), writerPages.begin() + 2);
    int audioPackets = 0;
    for (size_t i = 2; i < writerPages.size(); ++i)
        audioPackets += (int) writerPages[i].packets.size();

    auto onlyEmpty = headers;
    onlyEmpty.insert (onlyEmpty.end(), emptyPages, emptyPage);

    // The writer's file with the empty pages before its audio and an empty packet after every audio packet.
    auto mixed = headers;
    mixed.insert (mixed.end(), emptyPages, emptyPage);
    for (size_t i = 2; i < writerPages.size(); ++i)
    {
        // The copy keeps the page's granule position and header type; only its packets are
        // replaced, so the end trimming stays that of the writer's file.
        auto page = writerPages[i];
        page.packets.clear();
        for (const auto& packet : writerPages[i].packets)
        {
            page.packets.push_back (packet);
            page.packets.push_back ({});
        }
        mixed.push_back (page);
    }

    // An empty error text means that the stream must open; the expectations below derive the
    // result from it.
    struct Case { const char* description; juce::MemoryBlock stream; const char* error; int64_t decoderCalls; };
    const Case cases[] = {
        { "header pages and empty pages only", buildStream (onlyEmpty), "The Opus stream is empty.", 0 },
        { "empty packets around the writer's audio", buildStream (mixed), "", audioPackets },
    };

    const auto expected = decodeOrFail (writerFile());

    for (const auto& c : cases)
    {
        // Keeps the premise true: the streams add no more than a few KB to the writer's file, so
        // the cost at stake is decoding and not input size.
        ASSERT_LT (c.stream.getSize(), 16u * 1024 + writerFile().getSize()) << c.description;
        juce::MemoryInputStream in (c.stream, false);
        juce::AudioBuffer<float> out;
        juce::String error;
        OggOpusFormat::DecodeWork work;
        const auto decoded = OggOpusFormat::decodeWithFrameLimit (in, out, error, OggOpusFormat::maximumDecodedFrames, &work);

        EXPECT_EQ (decoded, *c.error == 0) << c.description;
        EXPECT_EQ (error, c.error) << c.description;
        // The count shows that empty packets never reach libopus. Comparing the audio alone would
        // not reveal packets that were decoded and then dropped.
        EXPECT_EQ (work.decoderCalls, c.decoderCalls) << c.description;

        if (decoded)
            expectSameAudio (out, expected, 0.0f);
    }
}

namespace
{
    /** A stream of the given header and one audio packet repeated, as many to a page as its lacing
        values allow, the last page ending at the packets' total duration. */
    juce::MemoryBlock streamOfOnePacket (const Packet& head, const Packet& packet, int packets, int framesPerPacket)
    {
        // The comment page is borrowed from the writer's file and keeps the default granule
        // position and header type of 0.
        std::vector<PageSpec> pages { { { head }, 0, 2 }, { { specsOf (writerFile())[1].packets[0] } } };
        // A packet takes one lacing value per full 255 bytes and one more for the rest. Two bytes
        // take 1, so 255 packets fit on a page; 764 bytes take 3, so 85 fit. The lower bound of 1
        // keeps the page loop advancing for larger packets.
        const auto perPage = (size_t) std::max (1, 255 / ((int) packet.size() / 255 + 1));

        for (int done = 0; done < packets;)
        {
            PageSpec page;
            for (; done < packets && page.packets.size() < perPage; ++done)
                page.packets.push_back (packet);
            // For the last page this is the total duration, so only the pre-skip is trimmed.
            page.granule = (int64_t) done * framesPerPacket;
            page.headerType = done == packets ? 4 : 0;
            pages.push_back (std::move (page));
        }

        return buildStream (pages);
    }

    /** An identification header of family 255: every channel a stream of its own. */
    Packet discreteHead (int channels)
    {
        // The table gives as many streams as channels, none of them coupled, and then maps channel
        // c to stream c. With 255 channels the entries run from 0 to 254 and stay clear of 255,
        // which Opus reserves for a silent channel.
        std::vector<uint8_t> table { (uint8_t) channels, 0 };
        for (int c = 0; c < channels; ++c)
            table.push_back ((uint8_t) c);
        return headWith (channels, 255, table);
    }

    /** 120 ms in six frames of no bytes (code 3, fixed size 0): one stream's part of a packet, framed by
        its own length unless it is the last. */
    Packet emptyFrames (bool selfDelimited)
    {
        // The third byte is the explicit frame size of 0 that lets a decoder find where the next
        // stream's part begins.
        return selfDelimited ? Packet { 0xFB, 0x06, 0x00 } : Packet { 0xFB, 0x06 };
    }

    Packet emptyFramesOfStreams (int streams)
    {
        Packet packet;
        for (int s = 0; s < streams; ++s)
        {
            // Only the last stream's part may leave its length out, as it runs to the end of the
            // packet. For 255 streams this gives 254 x 3 + 2 = 764 bytes.
            const auto part = emptyFrames (s < streams - 1);
            packet.insert (packet.end(), part.begin(), part.end());
        }
        return packet;
    }
}

// Packets of a byte or two that announce 120 ms each (six frames of no bytes, which libopus conceals),
// alone or in hundreds of streams: what the bytes cannot carry is refused before anything is decoded,
// and a few seconds of them read as opusdec reads them.
TEST (OggOpusReader, AudioBeyondWhatThePacketsCanCarryIsRefusedBeforeDecoding)
{
    TemporaryFolder folder;
    struct Case
    {
        const char* description;
        juce::MemoryBlock stream;
        const char* error;
    };

    // The first case comes to 10,000 x 5760 - 312 = 57,599,688 frames and the second to a tenth of
    // that, so both are within the 20-minute limit and must be refused for their density. The
    // third has equally thin packets but only six seconds of them, and must open.
    const Case cases[] = {
        { "10,000 stereo packets FF 06 (20 minutes in 31 KB)", streamOfOnePacket (headWith (2, 0), { 0xFF, 0x06 }, 10'000, 5760),
          "The Opus stream holds more audio than its packets can carry." },
        { "1,000 packets of 255 streams of empty frames (768 KB)",
          streamOfOnePacket (discreteHead (255), emptyFramesOfStreams (255), 1'000, 5760),
          "The Opus stream holds more audio than its packets can carry." },
        { "50 stereo packets FF 06 (6 seconds)", streamOfOnePacket (headWith (2, 0), { 0xFF, 0x06 }, 50, 5760), "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        juce::MemoryInputStream in (c.stream, false);
        juce::AudioBuffer<float> out;
        juce::String error;
        OggOpusFormat::DecodeWork work;
        const auto opened = OggOpusFormat::decodeWithFrameLimit (in, out, error, OggOpusFormat::maximumDecodedFrames, &work);

        EXPECT_EQ (error, c.error);
        EXPECT_EQ (opened, *c.error == 0);

        if (! opened)
        {
            // A refusal has to come from measuring the packets; a single decoder call would mean
            // that work was spent on the stream first.
            EXPECT_EQ (work.decoderCalls, 0);
            continue;
        }

        const auto file = folder.file ("empty-frames.opus");
        // opusdec reads from a file, so the same bytes are written out for it.
        ASSERT_TRUE (file.replaceWithData (c.stream.getData(), c.stream.getSize()));
        const auto reference = opusdecFloat (folder, file);
        EXPECT_EQ (out.getNumSamples(), reference.getNumSamples());
        EXPECT_EQ (out.getNumSamples(), 50 * 5760 - 312);
    }
}

TEST (OggOpusReader, TheHeaderGainScalesEverySample)
{
    auto pages = specsOf (writerFile());
    // The gain is a signed number of 1/256 dB, low byte first, so 00 01 is 256, or 1 dB. The
    // factor expected below is 10^(1/20) = 1.1220185. The change is made on the specs because an
    // Ogg page's checksum covers its packets and has to be made anew.
    pages[0].packets[0][16] = 0x00; // 256/256 dB
    pages[0].packets[0][17] = 0x01;

    const auto plain = decodeOrFail (writerFile());
    const auto louder = decodeOrFail (buildStream (pages));
    // Must hold before the loop below indexes both buffers with one length.
    ASSERT_EQ (louder.getNumSamples(), plain.getNumSamples());

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < plain.getNumSamples(); i += 97)
            EXPECT_NEAR (louder.getSample (c, i), plain.getSample (c, i) * 1.1220185f, 1.0e-6f);
}

TEST (OggOpusReader, TheLastGranulePositionTrimsTheEndOnlyWhenItLiesInsideTheDecodedAudio)
{
    // Decoding stops with the packet that reaches the end: the packets after it are never decoded.
    struct Case { const char* description; int64_t lastGranule; int expectedLength; int packetsDecoded; };
    // The writer's file holds 51 packets, 48,960 frames. An end at 20,000 lies in packet 21, since
    // 20 packets reach 19,200 and 21 reach 20,160; 19,688 frames remain after the pre-skip. An end
    // at or before the pre-skip would leave nothing, and one at or past the total cuts nothing, so
    // both give the full 48,648.
    const Case cases[] = {
        { "the writer's own end", 48312, 48000, 51 },
        { "an earlier end", 20000, 20000 - 312, 21 },
        { "zero", 0, 51 * 960 - 312, 51 },
        { "at the pre-skip", 312, 51 * 960 - 312, 51 },
        { "past the decoded total", 51 * 960, 51 * 960 - 312, 51 },
        { "far past it", 1 << 30, 51 * 960 - 312, 51 },
    };

    for (const auto& c : cases)
    {
        auto pages = specsOf (writerFile());
        pages.back().granule = c.lastGranule;
        // Earlier audio pages must not carry a later granule than the one tried here.
        for (size_t i = 2; i + 1 < pages.size(); ++i)
            pages[i].granule = -1;

        const auto stream = buildStream (pages);
        juce::MemoryInputStream in (stream, false);
        juce::AudioBuffer<float> decoded;
        juce::String error;
        OggOpusFormat::DecodeWork work;
        ASSERT_TRUE (OggOpusFormat::decodeWithFrameLimit (in, decoded, error, OggOpusFormat::maximumDecodedFrames, &work))
            << c.description << ": " << error;
        EXPECT_EQ (decoded.getNumSamples(), c.expectedLength) << c.description;
        // The length alone would not tell whether the tail was skipped or decoded and thrown away;
        // the count does.
        EXPECT_EQ (work.decoderCalls, c.packetsDecoded) << c.description;
    }

    // The samples up to an earlier end are those of the whole stream.
    const auto whole = decodeOrFail (writerFile());
    auto earlier = specsOf (writerFile());
    earlier.back().granule = 20000;
    const auto shortened = decodeOrFail (buildStream (earlier));
    ASSERT_EQ (shortened.getNumSamples(), 20000 - 312);
    // Equality is exact because both runs decode the same packets from the start, so the decoder
    // goes through the same states. The ASSERT stops at the first difference.
    for (int i = 0; i < shortened.getNumSamples(); i += 5)
        ASSERT_EQ (shortened.getSample (1, i), whole.getSample (1, i)) << i;

    // Trimming starts at the pre-skip: the first sample is decoded frame 312.
    auto noSkip = specsOf (writerFile());
    // Bytes 10 and 11 are the pre-skip. With 0 the decoder's first frames stay in the output, so
    // sample i of the trimmed audio is sample i + 312 here.
    noSkip[0].packets[0][10] = 0;
    noSkip[0].packets[0][11] = 0;
    noSkip.back().granule = 48000;
    const auto untrimmed = decodeOrFail (buildStream (noSkip));
    const auto trimmed = decodeOrFail (writerFile());
    for (int i = 0; i < 1000; i += 7)
        EXPECT_EQ (trimmed.getSample (0, i), untrimmed.getSample (0, i + 312));
}

TEST (OggOpusReader, PagesOfAnotherLogicalStreamAreIgnored)
{
    auto other = specsOf (writerFile());
    // Headers start with "Opus" and are left intact, so the second stream looks genuine. Audio
    // packets keep their first byte, which describes the packet, and lose their contents.
    for (auto& page : other)
        for (auto& packet : page.packets)
            if (packet.size() > 8 && std::memcmp (packet.data(), "Opus", 4) != 0)
                std::fill (packet.begin() + 1, packet.end(), (uint8_t) 0x5A); // garbage if it were decoded

    const auto ownPages = parseOggPages (writerFile());
    const auto foreignPages = parseOggPages (buildStream (other));
    // The serial number is all that tells the two streams apart; if they were equal, the pages
    // would count as one stream and the test would prove nothing.
    ASSERT_NE (ownPages[0].serialNumber, foreignPages[0].serialNumber);

    std::vector<OggPage> interleaved;
    for (size_t i = 0; i < ownPages.size(); ++i)
    {
        // The writer's page comes first in each pair, so its stream is the first to begin and the
        // one whose audio is expected.
        interleaved.push_back (ownPages[i]);
        if (i < foreignPages.size())
            interleaved.push_back (foreignPages[i]);
    }

    expectSameAudio (decodeOrFail (joinPages (interleaved)), decodeOrFail (writerFile()), 0.0f);
}

TEST (OggOpusReader, RefusesBrokenStreamsWithTheirOwnTextAndLogsIt)
{
    const auto tags = specsOf (writerFile())[1].packets[0];
    // The packets of the first audio page, used as valid audio in front of or in place of damaged
    // data.
    const auto audio = specsOf (writerFile())[2].packets;
    const auto full = writerFile();
    auto longPreSkip = headWith (2, 0);
    longPreSkip[10] = 0xD0; // 2000 frames, more than the one packet holds
    longPreSkip[11] = 0x07;

    struct Case { const char* description; juce::MemoryBlock data; const char* error; };
    // The first three cases expect an empty text: the data is not recognised as Ogg Opus, and the
    // refusal is silent. From the first valid OpusHead on, each fault has its own text. The
    // malformed packet follows a page of good audio, which shows that a damaged stream is refused
    // whole and not cut short.
    const Case cases[] = {
        { "not Ogg", juce::MemoryBlock ("RIFF\x24\0\0\0WAVEfmt ", 16), "" },
        { "ends inside the identification header", juce::MemoryBlock (full.getData(), 40), "" },
        { "first packet is not OpusHead", buildStream ({ { { tags }, 0, 2 } }), "" },
        { "no channels", buildStream ({ { { headWith (0, 0) }, 0, 2 }, { { tags } } }), "Unsupported Opus channel layout." },
        { "three channels in family 0", buildStream ({ { { headWith (3, 0) }, 0, 2 }, { { tags } } }),
          "Unsupported Opus channel layout." },
        { "family 1 without its mapping table", buildStream ({ { { headWith (2, 1) }, 0, 2 }, { { tags } } }),
          "Damaged Opus header." },
        { "family 1 with no streams", buildStream ({ { { headWith (2, 1, { 0, 0, 0, 1 }) }, 0, 2 }, { { tags } } }),
          "The Opus stream could not be opened." },
        { "ends after the identification header", buildStream ({ { { headWith (2, 0) }, 0, 2 } }),
          "The Opus stream has no audio." },
        { "ends after the comment header", buildStream ({ { { headWith (2, 0) }, 0, 2 }, { { tags } } }),
          "The Opus stream is empty." },
        { "a malformed audio packet", buildStream ({ { { headWith (2, 0) }, 0, 2 }, { { tags } }, { audio, 9600 },
                                                     { { { 0x03, 0x00 } }, 10560, 4 } }),
          "Damaged Opus audio packet." },
        { "shorter than its pre-skip", buildStream ({ { { longPreSkip }, 0, 2 }, { { tags } },
                                                     { { audio[0] }, 312, 4 } }),
          "The Opus stream is empty." },
    };

    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> out;
        juce::String error;
        // Every case runs twice: here for the error text, and below through createReaderFor for
        // the log line the text becomes.
        EXPECT_FALSE (decode (c.data, out, error)) << c.description;
        EXPECT_EQ (error, c.error) << c.description;

        // Created after the direct decoding, so it holds only what createReaderFor logs.
        CapturedLog log;
        juce::MemoryInputStream stream (c.data, false);
        OggOpusFormat format;
        // The stream is a local variable, so the flag must be false; with true the format would
        // delete it on refusal.
        EXPECT_EQ (format.createReaderFor (&stream, false), nullptr) << c.description;
        EXPECT_EQ (log.lines(), *c.error == 0 ? juce::StringArray()
                                               : juce::StringArray (juce::String ("[IMPORT] Ogg Opus: ") + c.error))
            << c.description;
    }
}

TEST (OggOpusReader, TheFrameLimitCountsTheAudioLeftAfterTrimming)
{
    // The writer's file decodes to 51 packets of 960 frames; trimmed of its pre-skip and end, 48000 remain.
    struct Case { int64_t limit; bool opens; };
    // 47999 and 48000 lie on either side of the trimmed length. At 48000 the file must open
    // although its packets decode to 48,960 frames, so the limit cannot be applied to the
    // untrimmed total.
    const Case cases[] = { { 960 * 20, false }, { 47999, false }, { 48000, true }, { 51 * 960, true } };

    for (const auto& c : cases)
    {
        // Each case needs a stream of its own, as the one before leaves its position moved.
        juce::MemoryInputStream in (writerFile(), false);
        juce::AudioBuffer<float> out;
        juce::String error;
        OggOpusFormat::DecodeWork work;
        EXPECT_EQ (OggOpusFormat::decodeWithFrameLimit (in, out, error, c.limit, &work), c.opens) << c.limit;
        EXPECT_EQ (error, c.opens ? "" : "The file is longer than 20 minutes.") << c.limit;

        // A stream that is too long is refused from its measurements, before anything is decoded.
        EXPECT_EQ (work.decoderCalls, c.opens ? 51 : 0) << c.limit;
    }
}

TEST (OggOpusReader, AFileOfExactlyTwentyMinutesOpensAndOneFrameMoreIsRefused)
{
    // 60,001 packets of 960 frames: 20 minutes and the pre-skip of 312 frames, with the end trimmed to
    // exactly 57,600,000 frames after the pre-skip, or to one frame more.
    constexpr int packets = 60'001;
    const auto twentyMinutes = OggOpusFormat::maximumDecodedFrames;

    struct Case { int64_t length; bool opens; };
    const Case cases[] = { { twentyMinutes, true }, { twentyMinutes + 1, false } };

    for (const auto& c : cases)
    {
        const auto stream = repeatedPacketStream (exportedSilence (1), packets, c.length + 312);
        CapturedLog log;
        ASSERT_TRUE (resetPeakResident());
        const auto before = peakResidentKiB();
        OggOpusFormat format;
        // The input stream refers to the block without copying it, so the growth does not include
        // a second copy of the file. The block is declared first and outlives the reader.
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::MemoryInputStream (stream, false), true));
        const auto growthKiB = peakResidentKiB() - before;

        if (! c.opens)
        {
            EXPECT_EQ (reader, nullptr);
            EXPECT_EQ (log.lines(), juce::StringArray ("[IMPORT] Ogg Opus: The file is longer than 20 minutes."));
            // The audio would take 225,000 KiB, so a reader that allocated its output before
            // checking the length would far exceed 16 MiB.
            EXPECT_LT (growthKiB, 16 * 1024) << "refused before any audio is held";
            continue;
        }

        ASSERT_NE (reader, nullptr) << log.lines().joinIntoString ("\n");
        EXPECT_EQ (reader->lengthInSamples, twentyMinutes);
        EXPECT_EQ (reader->numChannels, 1u);

        // The opening holds the decoded audio and little more.
        const auto audioKiB = (double) twentyMinutes * sizeof (float) / 1024.0;
        // The bound is 270,000 KiB. A second full copy, for instance from a buffer that grows by
        // reallocation, would break it.
        EXPECT_LT ((double) growthKiB, 1.2 * audioKiB);

        // Filled with ones, so that a zero afterwards can only have been written by the read.
        std::vector<float> last (10, 1.0f);
        // JUCE passes sample destinations as int pointers even when the reader delivers floats,
        // hence the cast.
        int* destination[] = { reinterpret_cast<int*> (last.data()) };
        // Five frames lie before the end and five after it. The read must still succeed, with
        // zeros past the end.
        ASSERT_TRUE (reader->readSamples (destination, 1, 0, twentyMinutes - 5, 10));
        EXPECT_EQ (last[9], 0.0f);
    }
}

TEST (OggOpusReader, OpeningAStereoFileHoldsLittleMoreThanItsDecodedAudio)
{
    // Two minutes of stereo: 6,000 packets of 960 frames, 44 MiB of decoded audio.
    constexpr int packets = 6000;
    // The last granule position equals the packets' total, so only the 312 frames of pre-skip are
    // trimmed.
    const auto stream = repeatedPacketStream (exportedSilence (2), packets, (int64_t) packets * 960);

    ASSERT_TRUE (resetPeakResident());
    const auto before = peakResidentKiB();
    OggOpusFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::MemoryInputStream (stream, false), true));
    const auto growthKiB = peakResidentKiB() - before;

    ASSERT_NE (reader, nullptr);
    ASSERT_EQ (reader->lengthInSamples, packets * 960 - 312);
    const auto audioKiB = (double) reader->lengthInSamples * 2 * sizeof (float) / 1024.0;
    // The audio takes about 44,998 KiB, so the growth has to lie between roughly 40,500 and 54,000
    // KiB.
    EXPECT_LT ((double) growthKiB, 1.2 * audioKiB);
    // The lower bound guards the measurement itself: a peak that was not recorded would pass any
    // upper bound.
    EXPECT_GT ((double) growthKiB, 0.9 * audioKiB) << "the decoded audio itself is resident";
}

TEST (OggOpusReader, AStreamThatCannotGoBackIsRefusedWithItsOwnText)
{
    /** A stream that only reads forward, as a network stream may. */
    class ForwardOnlyStream : public juce::MemoryInputStream
    {
    public:
        using juce::MemoryInputStream::MemoryInputStream;
        // Accepts only the position it is already at. Any other request returns false and leaves
        // the stream where it was.
        bool setPosition (juce::int64 position) override
        {
            return position == getPosition() && juce::MemoryInputStream::setPosition (position);
        }
    };

    // The reader measures a stream before decoding it, so it reads it twice; one larger than the
    // reader's input buffer cannot be read again from its start.
    const auto stream = repeatedPacketStream (writerFile(), 2000, 2000 * 960);
    ASSERT_GT (stream.getSize(), 4u * 65536);

    CapturedLog log;
    OggOpusFormat format;
    ForwardOnlyStream forwardOnly (stream, false);
    EXPECT_EQ (format.createReaderFor (&forwardOnly, false), nullptr);
    EXPECT_EQ (log.lines(), juce::StringArray ("[IMPORT] Ogg Opus: The Opus stream could not be read again."));

    // The same bytes through a stream that can seek must open, which shows that the refusal above
    // came from the stream and not from its contents.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::MemoryInputStream (stream, false), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 2000 * 960 - 312);
}

TEST (OggOpusReader, ReadsZerosPastTheEndAndForChannelsTheFileLacks)
{
    OggOpusFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (new juce::MemoryInputStream (writerFile(), true), true));
    ASSERT_NE (reader, nullptr);

    std::vector<float> channels[3];
    // No decoded sample comes near 9, so any value left unwritten by the read stands out.
    for (auto& channel : channels)
        channel.assign (100, 9.0f);
    // Three destinations for a file of two channels: the third has no source and must be filled
    // with zeros, not left alone.
    int* destinations[] = { reinterpret_cast<int*> (channels[0].data()), reinterpret_cast<int*> (channels[1].data()),
                            reinterpret_cast<int*> (channels[2].data()) };

    // The read starts at frame 47,960, so indices 0 to 39 are the file's last frames and 40 to 99
    // lie past its end.
    ASSERT_TRUE (reader->readSamples (destinations, 3, 0, 48000 - 40, 100));
    const auto whole = decodeOrFail (writerFile());

    for (int i = 0; i < 100; ++i)
    {
        EXPECT_EQ (channels[0][(size_t) i], i < 40 ? whole.getSample (0, 48000 - 40 + i) : 0.0f) << i;
        EXPECT_EQ (channels[1][(size_t) i], i < 40 ? whole.getSample (1, 48000 - 40 + i) : 0.0f) << i;
        EXPECT_EQ (channels[2][(size_t) i], 0.0f) << i;
    }
}
