// The gapless MP3 reader against lame's files (with and without the Xing/LAME header, and with a Xing frame
// that has lost its LAME extension, joined or cut short), its sniffing, restarts, cancellation, the
// allocation budget and reads that run past the end.
#include "CodecTestSupport.h"

#include "audio_codecs/QuelvoraAudioFormats.h"
#include "audio_codecs/QuelvoraGaplessMp3Reader.h"
#include "tests/support/CapturedLog.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quelvora::test;

namespace
{
    constexpr int sourceFrames = 44100;

    /** A stream over memory that counts how often reading starts again from the first byte. */
    class CountingInputStream : public juce::InputStream
    {
    public:
        explicit CountingInputStream (const juce::MemoryBlock& data, int& restartsFromZero, juce::int64& bytesRead)
            : source (data, true), restarts (restartsFromZero), total (bytesRead) {}

        juce::int64 getTotalLength() override { return source.getTotalLength(); }
        bool isExhausted() override { return source.isExhausted(); }
        juce::int64 getPosition() override { return source.getPosition(); }
        bool setPosition (juce::int64 position) override { return source.setPosition (position); }

        int read (void* destination, int bytes) override
        {
            if (source.getPosition() == 0)
                ++restarts;
            const auto got = source.read (destination, bytes);
            total += got;
            return got;
        }

    private:
        juce::MemoryInputStream source;
        int& restarts;
        juce::int64& total;
    };

    /** The bytes of the MPEG-1 layer III frame whose header starts here, or 0 when it is not one. */
    int layer3FrameBytes (const uint8_t* header)
    {
        constexpr int kbps[16] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0 };
        constexpr int rates[4] = { 44100, 48000, 32000, 0 };
        const auto bitrate = kbps[header[2] >> 4];
        const auto rate = rates[(header[2] >> 2) & 3];

        if (header[0] != 0xFF || (header[1] & 0xFE) != 0xFA || bitrate == 0 || rate == 0)
            return 0;

        return 144000 * bitrate / rate + ((header[2] >> 1) & 1);
    }

    /** A copy of lame's tagged file whose Xing/Info frame has lost its LAME extension (zeroed from the
        "LAME" string to the end of the frame), as encoders that write a bare Xing frame leave it. */
    void writeWithoutLameExtension (const juce::File& tagged, const juce::File& destination)
    {
        juce::MemoryBlock data;
        ASSERT_TRUE (tagged.loadFileAsData (data));
        auto* bytes = static_cast<uint8_t*> (data.getData());
        const auto frameBytes = layer3FrameBytes (bytes);
        ASSERT_GT (frameBytes, 0);

        const std::string firstFrame (reinterpret_cast<const char*> (bytes), (size_t) frameBytes);
        ASSERT_NE (firstFrame.find ("Info"), std::string::npos);
        const auto lame = firstFrame.find ("LAME");
        ASSERT_NE (lame, std::string::npos);

        std::fill (bytes + lame, bytes + frameBytes, (uint8_t) 0);
        ASSERT_TRUE (destination.replaceWithData (data.getData(), data.getSize()));
    }

    /** lame's files of one sweep, made once per test program. */
    struct Mp3Fixtures
    {
        TemporaryFolder folder;
        juce::File source = folder.file ("sweep.wav");
        juce::File tagged = folder.file ("sweep.mp3");
        juce::File untagged = folder.file ("sweep-t.mp3");
        juce::File withId3 = folder.file ("sweep-id3.mp3");
        juce::File mono = folder.file ("sweep-mono.mp3");
        juce::File monoSource = folder.file ("sweep-mono.wav");
        juce::File xingWithoutLame = folder.file ("sweep-xing.mp3");
        juce::File otherRateSource = folder.file ("sweep-48k-mono.wav");
        juce::File otherRate = folder.file ("sweep-48k-mono.mp3");
        juce::File otherRateUntagged = folder.file ("sweep-48k-mono-t.mp3");
        juce::File monoUntagged = folder.file ("sweep-mono-t.mp3");

        Mp3Fixtures()
        {
            runToolOrFail ({ "sox", "-r", "44100", "-n", "-c", "2", "-b", "16", source.getFullPathName(),
                             "synth", juce::String (sourceFrames) + "s", "sine", "200-4000", "sine", "3000-300", "gain", "-6" });
            runToolOrFail ({ "sox", "-r", "44100", "-n", "-c", "1", "-b", "16", monoSource.getFullPathName(),
                             "synth", juce::String (sourceFrames) + "s", "sine", "300-5000", "gain", "-6" });
            runToolOrFail ({ "lame", "--quiet", "-b", "192", source.getFullPathName(), tagged.getFullPathName() });
            runToolOrFail ({ "lame", "--quiet", "-b", "192", "-t", source.getFullPathName(), untagged.getFullPathName() });
            runToolOrFail ({ "lame", "--quiet", "-b", "192", "--add-id3v2", "--tt", "Sweep", source.getFullPathName(),
                             withId3.getFullPathName() });
            runToolOrFail ({ "lame", "--quiet", "-b", "96", monoSource.getFullPathName(), mono.getFullPathName() });
            writeWithoutLameExtension (tagged, xingWithoutLame);
            runToolOrFail ({ "sox", "-r", "48000", "-n", "-c", "1", "-b", "16", otherRateSource.getFullPathName(),
                             "synth", "30000s", "sine", "500-2000", "gain", "-6" });
            runToolOrFail ({ "lame", "--quiet", "-b", "128", otherRateSource.getFullPathName(), otherRate.getFullPathName() });
            runToolOrFail ({ "lame", "--quiet", "-b", "128", "-t", otherRateSource.getFullPathName(), otherRateUntagged.getFullPathName() });
            runToolOrFail ({ "lame", "--quiet", "-b", "96", "-t", monoSource.getFullPathName(), monoUntagged.getFullPathName() });
        }

        /** Two files joined byte for byte, as cat joins them. */
        juce::File joined (const juce::File& first, const juce::File& second) const
        {
            const auto file = folder.file (first.getFileNameWithoutExtension() + "+" + second.getFileName());
            auto data = loadFile (first);
            data.append (loadFile (second).getData(), loadFile (second).getSize());
            EXPECT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
            return file;
        }
    };

    const Mp3Fixtures& fixtures()
    {
        static const Mp3Fixtures files;
        return files;
    }

    /** A folder for the files a test makes from the fixtures. */
    const TemporaryFolder& folder()
    {
        static const TemporaryFolder made;
        return made;
    }

    std::unique_ptr<QuelvoraGaplessMp3Reader> openFile (const juce::File& file, std::function<bool()> cancel = {},
                                                        std::shared_ptr<QuelvoraMp3AllocationBudget> budget = {})
    {
        std::unique_ptr<juce::InputStream> stream (file.createInputStream().release());
        return QuelvoraGaplessMp3Reader::openStream (stream, std::move (cancel), std::move (budget));
    }

    /** The correlation of the decoded and the source channel at lag 0, and the best one at any other lag
        up to two MP3 frames away (every lag near 0, where a sweep's neighbours correlate strongly). */
    std::pair<double, double> alignment (const float* decoded, const float* source, int frames)
    {
        const auto atZero = correlation (decoded, source, frames, 0);
        double elsewhere = -1;
        for (int lag = -2304; lag <= 2304; lag += (lag > -8 && lag < 8) ? 1 : 3)
            if (lag != 0)
                elsewhere = std::max (elsewhere, correlation (decoded, source, frames, lag));
        return { atZero, elsewhere };
    }

    /** The number of MPEG-1 layer III frames in a file without tags, by walking the frame headers. */
    int64_t countLayer3Frames (const juce::MemoryBlock& file)
    {
        const auto* bytes = static_cast<const uint8_t*> (file.getData());
        size_t position = 0;
        int64_t frames = 0;

        while (position + 4 <= file.getSize())
        {
            const auto frameBytes = layer3FrameBytes (bytes + position);

            if (frameBytes == 0)
            {
                ADD_FAILURE() << "no MPEG-1 layer III frame at byte " << position;
                break;
            }

            position += (size_t) frameBytes;
            ++frames;
        }

        return frames;
    }

    struct Destination
    {
        explicit Destination (int channels, int frames, float fill = 5.0f)
            : data ((size_t) channels, std::vector<float> ((size_t) frames, fill))
        {
            for (auto& channel : data)
                pointers.push_back (reinterpret_cast<int*> (channel.data()));
        }

        std::vector<std::vector<float>> data;
        std::vector<int*> pointers;
    };
}

TEST (GaplessMp3Reader, LamesTaggedFilesReadBackExactlyTheSourceAlignedAtLagZero)
{
    struct Case { const char* description; juce::File mp3; juce::File source; int channels; };
    const Case cases[] = {
        { "stereo with the LAME header", fixtures().tagged, fixtures().source, 2 },
        { "behind an ID3v2 tag", fixtures().withId3, fixtures().source, 2 },
        { "mono", fixtures().mono, fixtures().monoSource, 1 },
    };

    for (const auto& c : cases)
    {
        auto reader = openFile (c.mp3);
        ASSERT_NE (reader, nullptr) << c.description;
        EXPECT_EQ (reader->lengthInSamples, sourceFrames) << c.description;
        EXPECT_EQ ((int) reader->numChannels, c.channels) << c.description;
        EXPECT_EQ (reader->sampleRate, 44100.0) << c.description;
        EXPECT_TRUE (reader->usesFloatingPointData);

        const auto decoded = readAll (*reader);
        const auto source = readWav (c.source);

        for (int ch = 0; ch < c.channels; ++ch)
        {
            const auto [atZero, elsewhere] = alignment (decoded.getReadPointer (ch), source.getReadPointer (ch), sourceFrames);
            EXPECT_GT (atZero, 0.95) << c.description << " channel " << ch;
            EXPECT_LT (elsewhere, atZero) << c.description << " channel " << ch;
        }
    }
}

TEST (GaplessMp3Reader, AFileWithoutTheHeaderIsMeasuredByCountingEveryFrame)
{
    auto reader = openFile (fixtures().untagged);
    ASSERT_NE (reader, nullptr);

    // Without the header nothing says how much of the decoded audio is the encoder's delay and padding:
    // the length is everything the frames hold.
    EXPECT_EQ (reader->lengthInSamples, countLayer3Frames (loadFile (fixtures().untagged)) * 1152);

    // Every counted frame decodes, and the audio is the source, shifted by the encoder's delay.
    const auto decoded = readAll (*reader);
    const auto source = readWav (fixtures().source);
    double best = -1;
    for (int lag = 0; lag <= 2000; ++lag)
        best = std::max (best, correlation (source.getReadPointer (0), decoded.getReadPointer (0), sourceFrames, lag));
    EXPECT_GT (best, 0.95);
}

TEST (GaplessMp3Reader, AXingFrameWithoutTheLameHeaderTrimsNothing)
{
    // The same audio frames as the file without any header frame, behind a Xing/Info frame that gives a
    // frame count but no encoder delay: every decoded frame is kept, as when there is no Xing frame.
    auto bare = openFile (fixtures().xingWithoutLame);
    auto untagged = openFile (fixtures().untagged);
    ASSERT_NE (bare, nullptr);
    ASSERT_NE (untagged, nullptr);
    EXPECT_EQ (bare->lengthInSamples, countLayer3Frames (loadFile (fixtures().untagged)) * 1152);
    ASSERT_EQ (bare->lengthInSamples, untagged->lengthInSamples);

    const auto fromBare = readAll (*bare);
    const auto fromUntagged = readAll (*untagged);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < fromBare.getNumSamples(); ++i)
            ASSERT_EQ (fromBare.getSample (c, i), fromUntagged.getSample (c, i)) << "channel " << c << " frame " << i;

    // A read that restarts the decoder keeps the same framing.
    Destination out (2, 100);
    ASSERT_TRUE (bare->readSamples (out.pointers.data(), 2, 0, 1000, 100));
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (out.data[0][(size_t) i], fromUntagged.getSample (0, 1000 + i)) << i;
}

TEST (GaplessMp3Reader, AStreamThatChangesFormatIsRefusedAndSaysWhere)
{
    const auto& f = fixtures();
    struct Case { const char* description; juce::File first; juce::File second; };
    const Case cases[] = {
        { "44.1 kHz stereo, then 48 kHz mono", f.tagged, f.otherRate },
        { "stereo, then mono at the same rate", f.tagged, f.mono },
        { "mono, then stereo at the same rate", f.mono, f.tagged },
        { "without header frames: 44.1 kHz stereo, then 48 kHz mono", f.untagged, f.otherRateUntagged },
        { "without header frames: stereo, then mono", f.untagged, f.monoUntagged },
        { "a file without header frames, then one with them", f.untagged, f.otherRate },
    };

    for (const auto& c : cases)
    {
        const auto whole = f.joined (c.first, c.second);
        CapturedLog log;
        EXPECT_EQ (openFile (whole), nullptr) << c.description;
        ASSERT_EQ (log.lines().size(), 1) << c.description;
        EXPECT_TRUE (log.lines()[0].startsWith ("[IMPORT] MP3: the format changes from ")) << log.lines()[0];
        EXPECT_TRUE (log.lines()[0].endsWith ("; the file is refused.")) << log.lines()[0];
    }

    // A file that holds one stream says nothing.
    for (const auto& single : { f.tagged, f.untagged, f.withId3, f.mono, f.xingWithoutLame, f.otherRate })
    {
        CapturedLog log;
        EXPECT_NE (openFile (single), nullptr) << single.getFileName();
        EXPECT_TRUE (log.lines().isEmpty()) << single.getFileName() << ": " << log.lines().joinIntoString ("\n");
    }
}

// Joined files of one format are read whole, as lame's own decoder reads them: the first part sample for
// sample as it reads alone, then the second with its header frame starting its own trimming.
TEST (GaplessMp3Reader, FilesOfOneFormatJoinedAsCatJoinsThemReadWhole)
{
    const auto& f = fixtures();
    const juce::File pairs[][2] = { { f.tagged, f.tagged }, { f.withId3, f.withId3 }, { f.untagged, f.untagged },
                                    { f.mono, f.mono } };

    for (const auto& pair : pairs)
    {
        const auto whole = f.joined (pair[0], pair[1]);
        SCOPED_TRACE (whole.getFileName());
        auto first = openFile (pair[0]);
        ASSERT_NE (first, nullptr);
        const auto alone = readAll (*first);

        CapturedLog log;
        auto reader = openFile (whole);
        ASSERT_NE (reader, nullptr);
        EXPECT_TRUE (log.lines().isEmpty()) << log.lines().joinIntoString ("\n");

        // Without header frames nothing is trimmed, here as in each file alone; with them the length is
        // that of lame's own decoding.
        if (pair[0] == f.untagged)
        {
            EXPECT_EQ (reader->lengthInSamples, 2 * (juce::int64) alone.getNumSamples());
        }
        else
        {
            const auto reference = folder().file (whole.getFileNameWithoutExtension() + "-lame.wav");
            runToolOrFail ({ "lame", "--quiet", "--decode", whole.getFullPathName(), reference.getFullPathName() });
            EXPECT_EQ (reader->lengthInSamples, readWav (reference).getNumSamples());
            EXPECT_GT (reader->lengthInSamples, 2 * (juce::int64) alone.getNumSamples());
        }

        const auto decoded = readAll (*reader);
        int differentInFirstPart = 0;

        for (int ch = 0; ch < (int) first->numChannels; ++ch)
            for (int i = 0; i < alone.getNumSamples(); ++i)
                differentInFirstPart += decoded.getSample (ch, i) != alone.getSample (ch, i) ? 1 : 0;

        EXPECT_EQ (differentInFirstPart, 0);
    }
}

// A file cut short whose header frame still counts the frames of the whole: its length is what it holds,
// and blocks read at random places are what a straight read gives there.
TEST (GaplessMp3Reader, ACutFileIsAsLongAsWhatItHoldsAndRandomReadsAgreeWithAStraightOne)
{
    const auto& f = fixtures();
    const auto data = loadFile (f.tagged);
    const auto cut = folder().file ("sweep-cut.mp3");
    ASSERT_TRUE (cut.replaceWithData (data.getData(), data.getSize() / 2));

    auto reader = openFile (cut);
    ASSERT_NE (reader, nullptr);
    EXPECT_LT (reader->lengthInSamples, sourceFrames * 3 / 4);
    EXPECT_GT (reader->lengthInSamples, sourceFrames / 3);

    const auto straight = readAll (*reader);
    ASSERT_EQ (straight.getNumSamples(), (int) reader->lengthInSamples);

    juce::Random random (3);
    int mismatches = 0;

    for (int seek = 0; seek < 300; ++seek)
    {
        const auto start = random.nextInt ((int) reader->lengthInSamples + 100);
        const auto frames = 1 + random.nextInt (3000);
        Destination block (2, frames);
        ASSERT_TRUE (reader->readSamples (block.pointers.data(), 2, 0, start, frames));

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < frames; ++i)
            {
                const auto position = start + i;
                const auto expected = position < straight.getNumSamples() ? straight.getSample (ch, position) : 0.0f;
                mismatches += block.data[(size_t) ch][(size_t) i] != expected ? 1 : 0;
            }
    }

    EXPECT_EQ (mismatches, 0);
}

TEST (GaplessMp3Reader, OpensOnlyStreamsThatStartLikeMp3)
{
    struct Case { const char* description; std::vector<uint8_t> bytes; bool looksLikeMp3; };
    const Case cases[] = {
        { "ID3 tag", { 'I', 'D', '3' }, true },
        { "MPEG-1 layer 3 sync", { 0xFF, 0xFB, 0x90 }, true },
        { "lowest frame sync", { 0xFF, 0xE0, 0x00 }, true },
        { "sync bits missing", { 0xFF, 0xD0, 0x00 }, false },
        { "RIFF", { 'R', 'I', 'F' }, false },
        { "too short", { 0xFF }, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (QuelvoraGaplessMp3Format::looksLikeMp3 (c.bytes.data(), (int) c.bytes.size()), c.looksLikeMp3)
            << c.description;

    // A WAV stream is refused after reading its first three bytes, and the caller keeps it where it was.
    QuelvoraGaplessMp3Format format;
    juce::MemoryBlock wav;
    ASSERT_TRUE (fixtures().source.loadFileAsData (wav));
    int restarts = 0;
    juce::int64 bytesRead = 0;
    CountingInputStream wavStream (wav, restarts, bytesRead);
    EXPECT_EQ (format.createReaderFor (&wavStream, false), nullptr);
    EXPECT_EQ (bytesRead, 3);
    EXPECT_EQ (wavStream.getPosition(), 0);

    // Frame sync bytes followed by junk pass the sniffing but open no reader; the stream stays the caller's.
    juce::MemoryBlock junk (4096, true);
    static_cast<uint8_t*> (junk.getData())[0] = 0xFF;
    static_cast<uint8_t*> (junk.getData())[1] = 0xFB;
    juce::MemoryInputStream junkStream (junk, false);
    EXPECT_EQ (format.createReaderFor (&junkStream, false), nullptr);
    EXPECT_EQ (junkStream.getTotalLength(), 4096);

    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (fixtures().tagged.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->getFormatName(), "Quelvora MP3");
}

TEST (GaplessMp3Reader, OnlyAReadBeforeTheDecodePositionRestartsTheDecoder)
{
    juce::MemoryBlock mp3;
    ASSERT_TRUE (fixtures().tagged.loadFileAsData (mp3));
    const auto whole = readAll (*openFile (fixtures().tagged));

    auto openCounted = [&mp3] (int& restarts, juce::int64& bytes)
    {
        std::unique_ptr<juce::InputStream> stream (new CountingInputStream (mp3, restarts, bytes));
        return QuelvoraGaplessMp3Reader::openStream (stream, {}, {});
    };

    int restarts = 0;
    juce::int64 bytes = 0;
    auto reader = openCounted (restarts, bytes);
    ASSERT_NE (reader, nullptr);

    auto readRange = [&reader, &whole] (int start, int frames)
    {
        Destination out (2, frames);
        ASSERT_TRUE (reader->readSamples (out.pointers.data(), 2, 0, start, frames));
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frames; ++i)
                ASSERT_EQ (out.data[(size_t) c][(size_t) i], whole.getSample (c, start + i)) << start + i;
    };

    const auto afterOpening = restarts;
    readRange (0, 100);
    readRange (1000, 1000);
    EXPECT_EQ (restarts, afterOpening);

    readRange (100, 50); // before the decode position (2000)
    const auto perRestart = restarts - afterOpening;
    EXPECT_GT (perRestart, 0);

    readRange (20000, 4096 * 3 + 5); // several chunks forward
    EXPECT_EQ (restarts, afterOpening + perRestart);

    readRange (10, 10); // backward again: one more restart of the same cost
    EXPECT_EQ (restarts, afterOpening + 2 * perRestart);
}

TEST (GaplessMp3Reader, ACancelPredicateStopsOpeningAndReading)
{
    std::unique_ptr<juce::InputStream> stream (fixtures().tagged.createInputStream().release());
    auto* raw = stream.get();
    EXPECT_EQ (QuelvoraGaplessMp3Reader::openStream (stream, [] { return true; }, {}), nullptr);
    EXPECT_EQ (stream.get(), raw); // handed back

    auto reader = openFile (fixtures().tagged);
    ASSERT_NE (reader, nullptr);

    quelvora::audio::setReaderCancellation (*reader, [] { return true; });
    Destination out (2, 500);
    EXPECT_FALSE (reader->readSamples (out.pointers.data(), 2, 0, 1000, 500));
    for (const auto& channel : out.data)
        EXPECT_TRUE (std::all_of (channel.begin(), channel.end(), [] (float v) { return v == 0.0f; }));

    // A predicate that turns true part-way stops a long read between chunks.
    int polls = 0;
    quelvora::audio::setReaderCancellation (*reader, [&polls] { return ++polls > 6; });
    Destination longRead (2, 30000);
    EXPECT_FALSE (reader->readSamples (longRead.pointers.data(), 2, 0, 0, 30000));
    EXPECT_EQ (longRead.data[0].back(), 0.0f);

    // Removing the predicate lets a fresh read go through (it restarts from the beginning).
    quelvora::audio::setReaderCancellation (*reader, {});
    Destination again (2, 100);
    EXPECT_TRUE (reader->readSamples (again.pointers.data(), 2, 0, 0, 100));
}

TEST (GaplessMp3Reader, AReadAcrossTheEndGivesTheLastFramesAndThenZeros)
{
    auto reader = openFile (fixtures().tagged);
    ASSERT_NE (reader, nullptr);
    const auto whole = readAll (*openFile (fixtures().tagged));

    Destination out (2, 100);
    ASSERT_TRUE (reader->readSamples (out.pointers.data(), 2, 0, sourceFrames - 50, 100));

    for (int i = 0; i < 100; ++i)
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (out.data[(size_t) c][(size_t) i], i < 50 ? whole.getSample (c, sourceFrames - 50 + i) : 0.0f) << i;

    EXPECT_GT (whole.getMagnitude (sourceFrames - 50, 50), 0.01f);

    struct Refusal { const char* description; int channels; int offset; juce::int64 start; int frames; };
    const Refusal refusals[] = {
        { "more channels than the file", 3, 0, 0, 10 },
        { "negative channel count", -1, 0, 0, 10 },
        { "negative offset", 2, -1, 0, 10 },
        { "negative start", 2, 0, -5, 10 },
        { "negative count", 2, 0, 0, -1 },
    };

    Destination spare (3, 20);
    for (const auto& r : refusals)
        EXPECT_FALSE (reader->readSamples (spare.pointers.data(), r.channels, r.offset, r.start, r.frames)) << r.description;

    EXPECT_TRUE (reader->readSamples (spare.pointers.data(), 2, 0, sourceFrames + 10, 20));
    EXPECT_EQ (spare.data[0][0], 0.0f);
}

//==============================================================================
TEST (Mp3AllocationBudget, CountsHeadersAgainstTheLimitAndRefusesWhatDoesNotFit)
{
    QuelvoraMp3AllocationBudget budget (1024);

    EXPECT_EQ (budget.allocate (1009), nullptr);
    EXPECT_EQ (budget.getRefusals(), 1);
    EXPECT_EQ (budget.allocate (std::numeric_limits<size_t>::max() - 8), nullptr); // size + header overflows
    EXPECT_EQ (budget.getRefusals(), 2);

    auto* full = static_cast<uint8_t*> (budget.allocate (1008));
    ASSERT_NE (full, nullptr);
    EXPECT_EQ (budget.getUsed(), 1024);
    EXPECT_EQ (budget.allocate (0), nullptr);
    EXPECT_EQ (budget.getRefusals(), 3);
    budget.release (full);
    EXPECT_EQ (budget.getUsed(), 0);
    EXPECT_EQ (budget.getPeak(), 1024);

    auto* block = static_cast<uint8_t*> (budget.allocate (500));
    ASSERT_NE (block, nullptr);
    for (int i = 0; i < 500; ++i)
        block[i] = (uint8_t) i;

    // Growing needs the new block while the old one still counts: 616 + 516 bytes do not fit.
    EXPECT_EQ (budget.resize (block, 600), nullptr);
    EXPECT_EQ (budget.getRefusals(), 4);
    EXPECT_EQ (budget.getUsed(), 516);
    EXPECT_EQ (block[499], (uint8_t) 499); // the old block is still valid

    auto* smaller = static_cast<uint8_t*> (budget.resize (block, 400));
    ASSERT_NE (smaller, nullptr);
    EXPECT_EQ (budget.getUsed(), 416);
    for (int i = 0; i < 400; ++i)
        ASSERT_EQ (smaller[i], (uint8_t) i);

    EXPECT_EQ (budget.resize (smaller, 0), nullptr);
    EXPECT_EQ (budget.getUsed(), 0);

    auto* fresh = budget.resize (nullptr, 100);
    ASSERT_NE (fresh, nullptr);
    EXPECT_EQ (budget.getUsed(), 116);
    budget.release (fresh);
    budget.release (nullptr);
    EXPECT_EQ (budget.getUsed(), 0);
    EXPECT_EQ (budget.getRefusals(), 4);
    EXPECT_EQ (budget.getLimit(), 1024);
}

TEST (Mp3AllocationBudget, BoundsTheReadersThatShareIt)
{
    auto own = openFile (fixtures().tagged);
    ASSERT_NE (own, nullptr);
    EXPECT_EQ (own->getBudget().getLimit(), QuelvoraMp3AllocationBudget::defaultLimitBytes);
    const auto perReader = own->getBudget().getUsed();
    EXPECT_GE (perReader, 32768 + QuelvoraMp3AllocationBudget::headerBytes);

    auto tiny = std::make_shared<QuelvoraMp3AllocationBudget> (1024);
    std::unique_ptr<juce::InputStream> stream (fixtures().tagged.createInputStream().release());
    EXPECT_EQ (QuelvoraGaplessMp3Reader::openStream (stream, {}, tiny), nullptr);
    EXPECT_NE (stream, nullptr);
    EXPECT_EQ (tiny->getRefusals(), 1);
    EXPECT_EQ (tiny->getUsed(), 0);

    auto shared = std::make_shared<QuelvoraMp3AllocationBudget> (2 * perReader);
    auto first = openFile (fixtures().tagged, {}, shared);
    auto second = openFile (fixtures().mono, {}, shared);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (openFile (fixtures().tagged, {}, shared), nullptr);
    EXPECT_EQ (shared->getRefusals(), 1);

    first.reset();
    EXPECT_EQ (shared->getUsed(), perReader);
    EXPECT_NE (openFile (fixtures().tagged, {}, shared), nullptr);
    second.reset();
    EXPECT_EQ (shared->getUsed(), 0);
}
