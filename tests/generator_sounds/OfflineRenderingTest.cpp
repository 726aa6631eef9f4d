// The audibility probe and the drum preview, rendered through an in-process instrument.
#include "tests/generator_sounds/FakeInstrument.h"
#include "tests/generator_sounds/GeneratorSoundsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quelvora::test;
using Sounds = quelvora::QuelvoraExternalGeneratorSounds;

namespace
{
    // Drives the audibility probe and the drum renderer with a fake instrument whose voice
    // function computes a sample from the note, the frames since its note-on and the channel. The
    // fake records the preparation, blocks, MIDI events and transport positions it is given, and
    // the tests compare these with the result, the diagnostics or the WAV file read back. A fake
    // settle clock is set up before the code under test is called, so the settle wait can be
    // measured and can also change what a voice returns. Frame counts are written out as
    // arithmetic, because the trims, fades and note starts must be exact to the frame.
    constexpr int probeFramesPerNote = 346 * 512;
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

    /** A voice that sounds at a fixed level on the given notes only. */
    auto soundingOn (std::vector<int> notes, float level = 0.5f)
    {
        // Notes and level are captured by copy, since the returned voice outlives this call's
        // parameters. The channel is ignored, so both sides get the same level.
        return [notes, level] (int note, juce::int64, int)
        {
            return std::find (notes.begin(), notes.end(), note) != notes.end() ? level : 0.0f;
        };
    }

    /** A voice that holds a level from one frame after its note-on to another (inclusive). */
    auto burst (juce::int64 first, juce::int64 last, float level)
    {
        // Both ends count, so burst (3000, 3000, level) sounds for exactly one frame.
        return [=] (int, juce::int64 since, int) { return since >= first && since <= last ? level : 0.0f; };
    }

    // 8388608 is 2 to the power 23. A level such as 0.95 is not a whole number of steps, so
    // samples read back from a file are compared within one or two of them.
    constexpr float quantum = 1.0f / 8388608.0f;    // one step of a 24-bit sample
}

//==============================================================================
TEST (AudibilityProbe, PassesOnTheFirstDefaultNoteThatSounds)
{
    FakeSettleClock clock;
    FakeInstrument instrument;
    // The sound's own note is 60, which puts it between the fixed notes 36 and 72. Sounding on 60
    // alone makes the first try fail and the second pass.
    instrument.voice = soundingOn ({ 60 });

    Sounds::AudioProbeDiagnostics seen;
    // The old text must be gone after a passing probe, which shows that the diagnostics are reset
    // and not merely added to.
    seen.failure = "left over";
    EXPECT_TRUE (Sounds::probeInstrumentAudio (instrument, programSound ("Default", 0, 60), 0, &seen));

    EXPECT_EQ (seen.failure, "");
    ASSERT_EQ (seen.notes.size(), 2u);
    EXPECT_EQ (seen.notes[0].first, 36);
    EXPECT_LT (seen.notes[0].second, 0.001f);
    EXPECT_EQ (seen.notes[1], std::make_pair (60, 0.5f));
    EXPECT_EQ (instrument.notesPlayed(), (std::vector<int> { 36, 60 })) << "72 is not tried";
    EXPECT_EQ (seen.lastNote, 60);
    // One note takes 346 blocks of 512 frames, 177152 in all or about 4 seconds at 44100, so two
    // notes make 354304.
    EXPECT_EQ (seen.processedFrames, 2 * probeFramesPerNote);
    EXPECT_EQ (seen.inputChannels, 0);
    EXPECT_EQ (seen.outputChannels, 2);
}

TEST (AudibilityProbe, PlaysEachNoteAfterAnAllSoundOffAt110OnTheAuditionChannel)
{
    FakeSettleClock clock;
    FakeInstrument instrument;
    // This head reports no position at all, so the transport values checked below cannot have come
    // from it. It is also the pointer that must be back in place afterwards.
    struct HostHead final : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return {}; }
    } hostHead;

    instrument.setPlayHead (&hostHead);

    auto sound = programSound ("Default", 0, 48);
    sound.auditionChannel = 5;
    Sounds::AudioProbeDiagnostics seen;
    // No voice is set, and the fake is then silent, so the probe has to go through all three
    // default notes before it gives up.
    EXPECT_FALSE (Sounds::probeInstrumentAudio (instrument, sound, 0, &seen));
    EXPECT_EQ (seen.failure, "inaudible-preset");
    EXPECT_EQ (seen.lastNote, 72);
    EXPECT_EQ (seen.notes.size(), 3u);

    EXPECT_EQ (instrument.prepareCalls, 1);
    EXPECT_EQ (instrument.preparedRate, 44100.0);
    EXPECT_EQ (instrument.preparedBlockSize, 512);
    EXPECT_TRUE (instrument.preparedOffline);
    EXPECT_EQ (instrument.releaseCalls, 1);
    EXPECT_EQ (instrument.getPlayHead(), &hostHead) << "the host's play head is put back";
    EXPECT_EQ (instrument.processCalls, 3 * 346);

    ASSERT_EQ (instrument.events.size(), 6u);

    // Events come in pairs, the all-sound-off at an even index and its note-on right after it.
    for (size_t index = 0; index < 3; ++index)
    {
        const auto& off = instrument.events[index * 2];
        const auto& on = instrument.events[index * 2 + 1];
        // Note 1 starts at frame 177152 and note 2 at 354304. The index is widened before the
        // multiplication, so the product is computed in 64 bits.
        const auto noteStart = (juce::int64) index * probeFramesPerNote;

        EXPECT_TRUE (off.message.isAllSoundOff());
        EXPECT_EQ (off.message.getChannel(), 5);
        EXPECT_EQ (off.frame, noteStart);
        EXPECT_TRUE (on.message.isNoteOn());
        EXPECT_EQ (on.message.getChannel(), 5);
        EXPECT_EQ (on.message.getVelocity(), 110);
        // The note-on comes one whole block after the all-sound-off, so a block is processed
        // between the two.
        EXPECT_EQ (on.frame, noteStart + 512);
        EXPECT_EQ (on.message.getNoteNumber(), (std::vector<int> { 36, 48, 72 })[index]);
    }

    // The probe's transport: 120 BPM in 4/4, moving on 512 frames a block.
    ASSERT_EQ (instrument.positions.size(), 3u * 346u);
    // Block 200 starts at frame 102400, which is about 2.32 seconds or 4.64 quarter notes at 120
    // BPM. It therefore lies in the second bar, whose start is at 4.0; a block in the first bar
    // could not tell a computed bar start from a constant 0.
    const auto& position = instrument.positions[200];
    EXPECT_TRUE (position.getIsPlaying());
    EXPECT_FALSE (position.getIsRecording());
    EXPECT_FALSE (position.getIsLooping());
    // The fallbacks here and below differ from the expected values, so a field that was never set
    // fails the check.
    EXPECT_EQ (position.getBpm().orFallback (0.0), 120.0);
    EXPECT_EQ (position.getTimeSignature().orFallback (juce::AudioPlayHead::TimeSignature { 3, 8 }), (juce::AudioPlayHead::TimeSignature { 4, 4 }));
    EXPECT_EQ (position.getTimeInSamples().orFallback (-1), 200 * 512);
    EXPECT_DOUBLE_EQ (position.getTimeInSeconds().orFallback (0.0), 200 * 512 / 44100.0);
    EXPECT_DOUBLE_EQ (position.getPpqPosition().orFallback (0.0), 2.0 * 200 * 512 / 44100.0);
    EXPECT_DOUBLE_EQ (position.getPpqPositionOfLastBarStart().orFallback (-1.0), 4.0);
    EXPECT_FALSE (position.getLoopPoints().hasValue());
    EXPECT_FALSE (position.getHostTimeNs().hasValue());
    EXPECT_EQ (instrument.positions[0].getTimeInSamples().orFallback (-1), 0);
}

// Notes listed in auditionNotes are all required, whereas one sounding note is enough among the
// default ones. They are played in order, and the first that fails ends the probe.
TEST (AudibilityProbe, AuditionNotesMustAllSound)
{
    struct Case
    {
        const char* label;
        std::vector<int> auditionNotes;
        std::function<float (int, juce::int64, int)> voice;
        bool passes;
        const char* failure;
        int lastNote;
        // A silent note is recorded with its low peak, but a note with a non-finite sample is not.
        // With NaN in the second note the last note is 50, yet the record holds 40 alone.
        std::vector<int> notesRecorded;
    };

    const Case cases[] = {
        { "all sound", { 40, 90 }, soundingOn ({ 40, 90 }), true, "", 90, { 40, 90 } },
        { "the second is silent", { 40, 90 }, soundingOn ({ 40 }), false, "inaudible-required-register", 90, { 40, 90 } },
        { "the first is silent", { 40, 90 }, soundingOn ({ 90 }), false, "inaudible-required-register", 40, { 40 } },
        { "NaN in a block of the second",
          { 40, 50 },
          [] (int note, juce::int64 since, int) { return note == 50 && since == 3000 ? notANumber : 0.5f; },
          false, "nonfinite-audio", 50, { 40 } },
        { "infinity on the right channel",
          { 40 },
          [] (int, juce::int64, int channel) { return channel == 1 ? std::numeric_limits<float>::infinity() : 0.5f; },
          false, "nonfinite-audio", 40, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        FakeSettleClock clock;
        FakeInstrument instrument;
        instrument.voice = c.voice;

        auto sound = programSound ("Default", 0);
        sound.auditionNotes = c.auditionNotes;
        Sounds::AudioProbeDiagnostics seen;

        EXPECT_EQ (Sounds::probeInstrumentAudio (instrument, sound, 0, &seen), c.passes);
        EXPECT_EQ (seen.failure, c.failure);
        EXPECT_EQ (seen.lastNote, c.lastNote);

        std::vector<int> recorded;
        // The peaks are dropped, since the cases list note numbers only.
        for (const auto& [note, peak] : seen.notes)
            recorded.push_back (note);

        EXPECT_EQ (recorded, c.notesRecorded);
        EXPECT_EQ (instrument.releaseCalls, 1);
    }
}

TEST (AudibilityProbe, LayoutsItCannotPlayFailBeforeAnyProcessing)
{
    struct Case
    {
        const char* label;
        FakeInstrument::Layout layout;
        bool midi;
    };

    // The layout gives inputs first, then outputs.
    const Case cases[] = {
        { "an effect without MIDI input", { 2, 2 }, false },
        { "no output", { 2, 0 }, true },
        { "more than 64 input channels", { 65, 2 }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        FakeSettleClock clock;
        FakeInstrument instrument (c.layout, c.midi);
        // The voice would be audible on the first default note, so a failure can only come from
        // the layout.
        instrument.voice = soundingOn ({ 36 });

        Sounds::AudioProbeDiagnostics seen;
        // A wait of 2000 is asked for here, which gives the check for no settle wait its meaning:
        // the layout is refused before the wait begins.
        EXPECT_FALSE (Sounds::probeInstrumentAudio (instrument, programSound ("Default", 0), 2000, &seen));
        EXPECT_EQ (seen.failure, "unsupported-midi-or-audio-layout");
        EXPECT_EQ (seen.inputChannels, c.layout.inputs);
        EXPECT_EQ (seen.outputChannels, c.layout.outputs);
        EXPECT_EQ (seen.processedFrames, 0);
        EXPECT_EQ (instrument.processCalls, 0);
        EXPECT_EQ (clock.slept, 0) << "no settle wait";
        // The instrument is released once even though no block was processed.
        EXPECT_EQ (instrument.releaseCalls, 1);
    }

    // The widest layout it still plays: 64 channels on the larger side.
    FakeSettleClock clock;
    FakeInstrument widest ({ 64, 8 });
    widest.voice = soundingOn ({ 36 });
    // Diagnostics are optional; a null pointer is accepted.
    EXPECT_TRUE (Sounds::probeInstrumentAudio (widest, programSound ("Default", 0), 0, nullptr));
}

// The program at index 1 now has another name than the stored sound, so the stored index alone
// must not be enough to select it.
TEST (AudibilityProbe, AStaleProgramFailsTheRestoreStep)
{
    FakeSettleClock clock;
    FakeInstrument instrument;
    instrument.programs = { "Default", "Renamed" };
    instrument.voice = soundingOn ({ 36 });

    Sounds::AudioProbeDiagnostics seen;
    EXPECT_FALSE (Sounds::probeInstrumentAudio (instrument, programSound ("Old Name", 1), 0, &seen));
    EXPECT_EQ (seen.failure, "restore-state: Preset is no longer available; refresh Generator Sounds.");
    // -1 means that no note was started.
    EXPECT_EQ (seen.lastNote, -1);
    EXPECT_EQ (seen.outputChannels, 0) << "the channels are recorded after the restore";
    EXPECT_EQ (instrument.processCalls, 0);
    EXPECT_EQ (instrument.releaseCalls, 1);
}

// The release and the return of the play head must also happen while the exception unwinds. No
// play head was set beforehand, so null is the value to return to.
TEST (AudibilityProbe, AnExceptionFromThePluginPassesThroughAfterTheRelease)
{
    FakeSettleClock clock;
    FakeInstrument instrument;
    instrument.throwWhileProcessing = true;

    EXPECT_THROW (Sounds::probeInstrumentAudio (instrument, programSound ("Default", 0), 0, nullptr), std::runtime_error);
    EXPECT_EQ (instrument.releaseCalls, 1);
    EXPECT_EQ (instrument.getPlayHead(), nullptr);
}

TEST (SettleWait, AnInstrumentThatLoadsInTheBackgroundIsHeardAfterTheWait)
{
    for (const auto settle : { 0, 2000 })
    {
        SCOPED_TRACE (settle);
        FakeSettleClock clock;
        // The voice turns audible exactly 2000 ms after the start. The comparison in the voice
        // includes equality, so a wait of 2000 just reaches it, while with no wait the notes stay
        // silent.
        const auto readyAt = clock.now + 2000.0;

        FakeInstrument instrument;
        // The voice refers to clock and readyAt, which live as long as the instrument within this
        // round of the loop.
        instrument.voice = [&] (int, juce::int64, int) { return clock.now >= readyAt ? 0.5f : 0.0f; };

        Sounds::AudioProbeDiagnostics seen;
        EXPECT_EQ (Sounds::probeInstrumentAudio (instrument, programSound ("Default", 0), settle, &seen), settle == 2000);
    }
}

TEST (SettleWait, IsClampedToFiveSeconds)
{
    // Pairs of the wait asked for and the wait expected: -5 is raised to 0, 9000 is lowered to
    // 5000, and both limits are kept as they are.
    const std::pair<int, int> cases[] = { { -5, 0 }, { 0, 0 }, { 1500, 1500 }, { 5000, 5000 }, { 9000, 5000 } };

    for (const auto& [asked, waited] : cases)
    {
        FakeSettleClock probeClock;
        FakeInstrument instrument;
        instrument.voice = soundingOn ({ 36 });
        Sounds::probeInstrumentAudio (instrument, programSound ("Default", 0), asked, nullptr);
        EXPECT_EQ (probeClock.slept, waited) << "probe, " << asked;

        // A second clock counts the drum's wait from 0, apart from the probe's.
        FakeSettleClock drumClock;
        FakeInstrument drum;
        ScratchFolder folder;
        Sounds::renderDrum (drum, programSound ("Default", 0), folder.path.getChildFile ("k.wav"), asked);
        EXPECT_EQ (drumClock.slept, waited) << "drum, " << asked;
    }
}

//==============================================================================
TEST (DrumPreview, IsTrimmedFadedAndWrittenAs24BitStereo)
{
    FakeSettleClock clock;
    ScratchFolder folder;
    FakeInstrument instrument;
    instrument.programs = { "Kick" };
    // The drum's note-on is at frame 0, so these numbers are also frames of the untrimmed render.
    instrument.voice = burst (1000, 20000, 0.5f);

    auto sound = programSound ("Kick", 0, 38);
    sound.auditionChannel = 7;
    // The previews folder does not exist yet; the renderer has to create it.
    const auto target = folder.path.getChildFile ("previews").getChildFile ("kick.wav");
    ASSERT_TRUE (Sounds::renderDrum (instrument, sound, target, 0));

    const auto wav = readWav (target);
    ASSERT_TRUE (wav.has_value());
    EXPECT_EQ (wav->rate, 44100.0);
    EXPECT_EQ (wav->samples.getNumChannels(), 2);
    EXPECT_EQ (wav->bits, 24);

    const auto& samples = wav->samples;
    // The start is 1000 - 16 = 984 and the end is 20000 + 512 = 20512, not included, which leaves
    // 19528 frames.
    ASSERT_EQ (samples.getNumSamples(), 19528) << "from frame 984 to 512 frames past the last audible one";

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto* s = samples.getReadPointer (channel);
        EXPECT_EQ (s[0], 0.0f);
        EXPECT_EQ (s[15], 0.0f) << "16 frames of lead-in before the sound";
        // The 8-frame fade-in falls wholly within this silent lead-in, so the sound itself starts
        // at full level at index 16.
        EXPECT_NEAR (s[16], 0.5f, quantum);
        EXPECT_NEAR (s[19016], 0.5f, quantum) << "the last audible frame";
        EXPECT_EQ (s[19017], 0.0f);
    }

    // A sound that starts at once shows the fade-in on its first 8 frames and the fade-out on its last 128.
    FakeInstrument immediate;
    // The first audible frame is 0, so there is no room for the lead-in and the trim starts at 0.
    // The last audible frame is 19999, which gives 19999 + 512 frames.
    immediate.voice = [] (int, juce::int64 since, int) { return since < 20000 ? 0.5f : 0.0f; };
    const auto second = folder.path.getChildFile ("immediate.wav");
    ASSERT_TRUE (Sounds::renderDrum (immediate, programSound ("Default", 0), second, 0));
    auto faded = readWav (second);
    ASSERT_TRUE (faded.has_value());
    const auto length = faded->samples.getNumSamples();
    ASSERT_EQ (length, 19999 + 512);

    const auto* s = faded->samples.getReadPointer (0);
    // The gain on frame k is k / 8: frame 0 is silent, frame 4 has 0.25, and full level is reached
    // at frame 8.
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR (s[k], 0.5f * (float) k / 8.0f, quantum) << k;
    EXPECT_NEAR (s[8], 0.5f, quantum);
}

TEST (DrumPreview, IsCutAtThreeSecondsWithTheFadeOutOnTheLastFrame)
{
    FakeSettleClock clock;
    ScratchFolder folder;
    FakeInstrument instrument;
    // The voice never stops, so the end comes from the length of the render and not from the last
    // audible frame.
    instrument.voice = burst (1000, std::numeric_limits<juce::int64>::max(), 0.5f);

    const auto target = folder.path.getChildFile ("long.wav");
    ASSERT_TRUE (Sounds::renderDrum (instrument, programSound ("Default", 0), target, 0));
    const auto wav = readWav (target);
    ASSERT_TRUE (wav.has_value());

    const auto length = wav->samples.getNumSamples();
    // Three seconds at 44100 are 132300 frames; less the 984 trimmed from the front, 131316
    // remain.
    ASSERT_EQ (length, 132300 - 984);

    const auto* s = wav->samples.getReadPointer (1);
    // This is the last frame before the fade. Over the 128 frames after it the gain is 1 - k /
    // 128: full at k = 0, half at k = 64, and 1 / 128 at k = 127, so the file ends close to zero
    // but not at it.
    EXPECT_NEAR (s[length - 129], 0.5f, quantum);
    EXPECT_NEAR (s[length - 128], 0.5f, quantum) << "the fade-out starts at full level";
    EXPECT_NEAR (s[length - 64], 0.5f * (1.0f - 64.0f / 128.0f), quantum);
    EXPECT_NEAR (s[length - 1], 0.5f / 128.0f, quantum);
}

TEST (DrumPreview, LoudSoundsAreBroughtDownToTheLimitAndQuietOnesKept)
{
    // The peak is taken without its sign. A level of 1.6 is scaled by 0.95 / 1.6 = 0.59375, and
    // -1.2 comes out as -0.95 with its sign kept. At or below 0.95 nothing is scaled, so quiet
    // sounds are not raised.
    const std::pair<float, float> cases[] = { { 1.6f, 0.95f }, { 0.95f, 0.95f }, { 0.5f, 0.5f }, { -1.2f, -0.95f } };

    for (const auto& [level, expected] : cases)
    {
        FakeSettleClock clock;
        ScratchFolder folder;
        FakeInstrument instrument;
        instrument.voice = burst (0, 5000, level);

        const auto target = folder.path.getChildFile ("level.wav");
        ASSERT_TRUE (Sounds::renderDrum (instrument, programSound ("Default", 0), target, 0)) << level;
        const auto wav = readWav (target);
        ASSERT_TRUE (wav.has_value());
        // Frame 2000 is well clear of both fades, so it shows the level gain alone. Two steps of
        // tolerance leave room for the scaling as well as the rounding to 24 bits.
        EXPECT_NEAR (wav->samples.getSample (0, 2000), expected, 2 * quantum) << level;
        EXPECT_NEAR (wav->samples.getSample (1, 2000), expected, 2 * quantum) << level;
    }
}

TEST (DrumPreview, PlaysTheNoteOnChannelOneForAQuarterSecond)
{
    FakeSettleClock clock;
    ScratchFolder folder;
    FakeInstrument instrument;
    instrument.voice = burst (0, 5000, 0.5f);

    auto sound = programSound ("Default", 0, 41);
    // The audition channel is set to something other than 1 to show that the drum renderer does
    // not use it, unlike the probe.
    sound.auditionChannel = 9;
    ASSERT_TRUE (Sounds::renderDrum (instrument, sound, folder.path.getChildFile ("k.wav"), 0));

    EXPECT_EQ (instrument.preparedBlockSize, 256);
    EXPECT_EQ (instrument.preparedRate, 44100.0);
    EXPECT_TRUE (instrument.preparedOffline);
    // 517 blocks of 256 frames make 132352, the first whole number of blocks to cover 132300; 516
    // would give 132096.
    EXPECT_EQ (instrument.processCalls, 517);
    EXPECT_EQ (instrument.releaseCalls, 1);
    EXPECT_TRUE (instrument.positions.empty()) << "no play head";

    ASSERT_EQ (instrument.events.size(), 2u);
    EXPECT_TRUE (instrument.events[0].message.isNoteOn());
    EXPECT_EQ (instrument.events[0].message.getChannel(), 1);
    EXPECT_EQ (instrument.events[0].message.getNoteNumber(), 41);
    EXPECT_EQ (instrument.events[0].message.getVelocity(), 110);
    EXPECT_EQ (instrument.events[0].frame, 0);
    EXPECT_TRUE (instrument.events[1].message.isNoteOff());
    EXPECT_EQ (instrument.events[1].message.getChannel(), 1);
    EXPECT_EQ (instrument.events[1].message.getNoteNumber(), 41);
    // 11025 is a quarter of 44100. It lies 17 frames into the block that starts at 11008, so the
    // note-off is placed within a block and not rounded to its edge.
    EXPECT_EQ (instrument.events[1].frame, 11025);
}

TEST (DrumPreview, AMonoInstrumentFillsBothSides)
{
    FakeSettleClock clock;
    ScratchFolder folder;
    FakeInstrument instrument ({ 0, 1 });
    instrument.voice = burst (0, 5000, 0.25f);

    const auto target = folder.path.getChildFile ("mono.wav");
    ASSERT_TRUE (Sounds::renderDrum (instrument, programSound ("Default", 0), target, 0));
    const auto wav = readWav (target);
    ASSERT_TRUE (wav.has_value());
    EXPECT_NEAR (wav->samples.getSample (1, 1000), 0.25f, quantum);
    // Exact equality is right here, because both sides come from the same output channel.
    EXPECT_EQ (wav->samples.getSample (0, 1000), wav->samples.getSample (1, 1000));

    // The right side is output channel 1 when there is one.
    FakeInstrument stereo;
    // The two channels differ in level and in sign, so swapped, mixed or copied sides would all
    // show.
    stereo.voice = [] (int, juce::int64 since, int channel) { return since < 5000 ? (channel == 0 ? 0.25f : -0.5f) : 0.0f; };
    // The target already holds the mono file, so this also checks that an existing preview is
    // replaced.
    ASSERT_TRUE (Sounds::renderDrum (stereo, programSound ("Default", 0), target, 0));
    const auto split = readWav (target);
    ASSERT_TRUE (split.has_value());
    EXPECT_NEAR (split->samples.getSample (0, 1000), 0.25f, quantum);
    EXPECT_NEAR (split->samples.getSample (1, 1000), -0.5f, quantum);
}

TEST (DrumPreview, SoundsThatGiveNoOneShotWriteNoFile)
{
    struct Case
    {
        const char* label;
        FakeInstrument::Layout layout;
        std::function<float (int, juce::int64, int)> voice;
        juce::StringArray programs;
    };

    // In the row with NaN past the kept range, the sound ends at frame 499 and the trim would stop
    // at 1011, but the bad sample is on the last rendered frame, 132299. The whole render is
    // therefore checked, not just the part to be written. In the last row the instrument's program
    // at index 0 no longer has the stored name.
    const Case cases[] = {
        { "silent", {}, [] (int, juce::int64, int) { return 0.0f; }, { "Default" } },
        { "a single audible sample", {}, burst (3000, 3000, 0.5f), { "Default" } },
        { "below the peak threshold", {}, burst (0, 5000, 0.0009f), { "Default" } },
        { "NaN", {}, [] (int, juce::int64 since, int) { return since == 100 ? notANumber : 0.5f; }, { "Default" } },
        { "NaN past the kept range", {}, [] (int, juce::int64 since, int) { return since == 132299 ? notANumber : (since < 500 ? 0.5f : 0.0f); }, { "Default" } },
        { "no output", { 2, 0 }, burst (0, 5000, 0.5f), { "Default" } },
        { "more than 64 channels", { 65, 2 }, burst (0, 5000, 0.5f), { "Default" } },
        { "a stale program", {}, burst (0, 5000, 0.5f), { "Renamed" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        FakeSettleClock clock;
        ScratchFolder folder;
        FakeInstrument instrument (c.layout);
        instrument.voice = c.voice;
        instrument.programs = c.programs;

        const auto target = folder.path.getChildFile ("none.wav");
        EXPECT_FALSE (Sounds::renderDrum (instrument, programSound ("Default", 0), target, 0));
        EXPECT_FALSE (target.exists());
        // The folder must be empty, which covers leftovers under other names than the target's.
        EXPECT_EQ (folder.path.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "no temporary file is left";
        EXPECT_EQ (instrument.releaseCalls, 1);
    }
}

TEST (DrumPreview, ASoundWithAStateIsRestoredFromIt)
{
    FakeSettleClock clock;
    ScratchFolder folder;
    FakeInstrument instrument;
    instrument.voice = burst (0, 5000, 0.5f);

    // The index of -1 names no program, so the restore has to rely on the state. The state reaches
    // the instrument unchanged, and no program is selected along the way.
    auto sound = programSound ("Kick", -1);
    sound.state.append ("abc", 3);

    ASSERT_TRUE (Sounds::renderDrum (instrument, sound, folder.path.getChildFile ("s.wav"), 0));
    ASSERT_EQ (instrument.restoredStates.size(), 1u);
    EXPECT_EQ (instrument.restoredStates[0], sound.state);
    EXPECT_TRUE (instrument.programSelections.empty());
}
