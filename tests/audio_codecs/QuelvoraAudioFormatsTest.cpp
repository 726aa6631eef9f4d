// The format registry (order, default, which reader a file reaches through the manager), the lossy
// bitrate table and the AAC and video stubs.
#include "CodecTestSupport.h"

#include "audio_codecs/QuelvoraAudioFormats.h"

#include <gtest/gtest.h>

using namespace quelvora::test;

// The expected list is built from a second manager that holds just the framework's own formats, so
// the check does not depend on which of those the platform adds. What is fixed is their
// surroundings: the MP3 format comes before them, and the 64-bit float WAV and Opus formats come
// after.
TEST (QuelvoraAudioFormats, RegistersTheFormatsInTheirFixedOrderWithTheFrameworksWavAsDefault)
{
    juce::AudioFormatManager manager;
    quelvora::audio::registerStandardFormats (manager);

    // Registration order matters because the manager offers a file to its formats in this order
    // and returns the first reader it gets.
    juce::StringArray names;
    for (int i = 0; i < manager.getNumKnownFormats(); ++i)
        names.add (manager.getKnownFormat (i)->getFormatName());

    juce::AudioFormatManager basic;
    basic.registerBasicFormats();
    juce::StringArray expected { "Quelvora MP3" };
    for (int i = 0; i < basic.getNumKnownFormats(); ++i)
        expected.add (basic.getKnownFormat (i)->getFormatName());
    expected.add ("WAV 64-bit float");
    expected.add ("Ogg Opus");

    EXPECT_EQ (names, expected);
    // Names are compared because each manager owns its own format objects. Being first in the list
    // must not make the MP3 format the default.
    EXPECT_EQ (manager.getDefaultFormat()->getFormatName(), basic.getDefaultFormat()->getFormatName());
    EXPECT_EQ (manager.getKnownFormat (manager.getNumKnownFormats() - 1)->getFileExtensions(),
               juce::StringArray ({ ".opus", ".ogg", ".oga" }));
}

TEST (QuelvoraAudioFormats, EachFileReachesTheReaderThatCanReadIt)
{
    TemporaryFolder folder;
    const auto wav16 = folder.file ("plain.wav");
    const auto wav64 = folder.file ("wide.wav");
    const auto vorbis = folder.file ("vorbis.ogg");
    const auto opusAsOgg = folder.file ("opus.ogg");
    const auto opus = folder.file ("opus.opus");
    const auto mp3 = folder.file ("sweep.mp3");

    // The list is taken by value, so the insertions stay local. The synth effect has to follow the
    // output path, which is why it is appended last; 4800s means 4800 samples, or 0.1 seconds at
    // 48000 Hz.
    auto sox = [] (juce::StringArray arguments)
    {
        arguments.insert (0, "sox");
        arguments.addArray ({ "synth", "4800s", "sine", "440" });
        runToolOrFail (arguments);
    };
    sox ({ "-r", "48000", "-n", "-c", "2", "-b", "16", wav16.getFullPathName() });
    sox ({ "-r", "48000", "-n", "-c", "2", "-e", "floating-point", "-b", "64", wav64.getFullPathName() });
    sox ({ "-r", "48000", "-n", "-c", "2", vorbis.getFullPathName() });
    // Both encoders read wav16, so it must have been written before this point.
    runToolOrFail ({ "opusenc", "--quiet", wav16.getFullPathName(), opus.getFullPathName() });
    ASSERT_TRUE (opus.copyFileTo (opusAsOgg));
    runToolOrFail ({ "lame", "--quiet", wav16.getFullPathName(), mp3.getFullPathName() });

    juce::AudioFormatManager manager;
    quelvora::audio::registerStandardFormats (manager);

    // The lossy files must also report exactly 4800 frames. An MP3 frame holds 1152 samples and
    // 4800 is no multiple of that, so the reader has to leave out the encoder's delay and padding.
    struct Case { juce::File file; const char* format; int frames; };
    const Case cases[] = {
        { wav16, "WAV file", 4800 },
        { wav64, "WAV 64-bit float", 4800 },
        { opus, "Ogg Opus", 4800 },
        { opusAsOgg, "Ogg Opus", 4800 }, // the framework's Vorbis reader sees it first and refuses it
        { mp3, "Quelvora MP3", 4800 },
        { vorbis, "Ogg-Vorbis file", 4800 },
    };

    for (const auto& c : cases)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (manager.createReaderFor (c.file));
        ASSERT_NE (reader, nullptr) << c.file.getFileName();
        EXPECT_EQ (reader->getFormatName(), c.format) << c.file.getFileName();
        EXPECT_EQ (reader->lengthInSamples, c.frames) << c.file.getFileName();
    }
}

TEST (QuelvoraAudioFormats, LossyBitrateTableClampsItsIndex)
{
    EXPECT_EQ (quelvora::audio::lossyBitrateOptions(),
               juce::StringArray ({ "96 kbps", "128 kbps", "160 kbps", "192 kbps", "256 kbps", "320 kbps" }));

    // Indexes outside 0 to 5 take the nearest end of the table: -1 gives 96 and 9 gives 320.
    const std::pair<int, int> cases[] = { { -1, 96 }, { 0, 96 }, { 1, 128 }, { 2, 160 }, { 3, 192 },
                                          { 4, 256 }, { 5, 320 }, { 9, 320 } };
    for (const auto& [index, kbps] : cases)
        EXPECT_EQ (quelvora::audio::lossyBitrateKbps (index), kbps) << index;

    auto opus = quelvora::audio::createOpusExportFormat();
    ASSERT_NE (opus, nullptr);
    EXPECT_EQ (opus->getFormatName(), "Opus");
    // The export format must offer the same list, so that one index means the same bitrate in both
    // places.
    EXPECT_EQ (opus->getQualityOptions(), quelvora::audio::lossyBitrateOptions());
}

TEST (QuelvoraAudioFormats, TheStubsAnswerThatThisPlatformHasNoAacOrNativeVideo)
{
    EXPECT_EQ (quelvora::audio::createAacExportFormat(), nullptr);
    EXPECT_FALSE (quelvora::audio::isAacEncoderAvailable());
    EXPECT_FALSE (quelvora::video::isNativeVideoSupported());

    juce::String error;
    EXPECT_EQ (quelvora::video::openNativeVideo (juce::File ("/nonexistent.mp4"), 0, error), nullptr);
    EXPECT_EQ (error, "Video track playback is available on Windows in this version.");

    // Cleared so that the next comparison proves the second call set the message itself.
    error.clear();
    // The frame callback records whether it ran, since the stub has to fail before it asks for a
    // picture.
    bool called = false;
    EXPECT_FALSE (quelvora::video::writeTestVideo (juce::File ("/nonexistent.mp4"), 64, 64, 30, 10,
                                                   [&called] (int, juce::Image&) { called = true; }, error));
    EXPECT_EQ (error, "Video track playback is available on Windows in this version.");
    EXPECT_FALSE (called);
}

// The callback asks for cancellation at once, yet the framework's own WAV reader must still
// deliver its samples.
TEST (QuelvoraAudioFormats, SetReaderCancellationLeavesOtherReadersAlone)
{
    // The inner scope destroys the writer, and with it the stream it owns, so the header and the
    // block are complete before they are read.
    juce::MemoryBlock data;
    {
        juce::WavAudioFormat wav;
        juce::AudioBuffer<float> audio (1, 100);
        audio.clear();
        audio.setSample (0, 10, 0.5f);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (data, false), 44100.0, 1, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, 100);
    }

    juce::WavAudioFormat wav;
    // The stream refers to the block without copying it, so data must outlive the reader.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::MemoryInputStream (data, false), true));
    ASSERT_NE (reader, nullptr);
    quelvora::audio::setReaderCancellation (*reader, [] { return true; });
    const auto samples = readAll (*reader);
    // The tolerance is about three 16-bit steps of 1/32768. A silent result would give 0 here and
    // fail.
    EXPECT_NEAR (samples.getSample (0, 10), 0.5f, 1.0e-4f);
}
