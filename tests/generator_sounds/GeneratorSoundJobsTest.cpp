// The worker's jobs and the restore step on an in-process instrument: the cases no real plug-in gives on
// demand (exceptions, an empty or oversized state, thousands of programs).
#include "tests/generator_sounds/FakeInstrument.h"
#include "tests/generator_sounds/GeneratorSoundsTestSupport.h"

#include <gtest/gtest.h>

using namespace quelvora::test;
using Sounds = quelvora::QuelvoraExternalGeneratorSounds;

namespace
{
    // Runs the job functions of Sounds in the test process on a FakeInstrument whose programs,
    // voice, state and exceptions are set before the call. Jobs that write a result get a path in
    // a ScratchFolder; the tests read it back as XML or through Sounds::readFile and compare it
    // with what the fake recorded, such as program selections, restored states and releases. The
    // tests that play a sound create a FakeSettleClock before the job runs. A job's return value
    // and its findings are separate: a check that finds silence still returns true and puts the
    // failure in its report.
    juce::MemoryBlock bytes (const char* text) { return { text, strlen (text) }; }
}

TEST (GeneratorSoundWorkerRole, IsNotTakenForATextInsideAnotherArgument)
{
    EXPECT_FALSE (Sounds::runWorker ("--input=/tmp/--generator-sound-worker/x.xml --output=/tmp/y.xml"));
    EXPECT_FALSE (Sounds::runWorker ("--generator-sound-workers"));
    // The input path is relative and cannot be used, yet the answer is true: the return value says
    // that the command line was meant for the worker, not that the job succeeded.
    EXPECT_TRUE (Sounds::runWorker ("--generator-sound-worker --input=relative.xml --output=/tmp/y.xml"));
}

TEST (RestoreSoundState, PutsTheSoundIntoTheInstrumentOrSaysWhyNot)
{
    constexpr auto stale = "Preset is no longer available; refresh Generator Sounds.";

    struct Case
    {
        const char* label;
        const char* name;
        int program;
        const char* state;
        bool restored;
        const char* error;
        // The program indices the instrument must have been switched to, in order. Program 0 under
        // the plug-in's name succeeds with an empty list, because nothing is selected for it.
        std::vector<int> selections;
        size_t statesGiven;
    };

    // A state takes precedence: program 7 does not exist among the four, yet that sound is
    // restored. Without a state, the name must match the program's name after trimming and with
    // the same case, so " Bright Lead " fits "Bright Lead " but "bright lead" does not. The
    // plug-in's own name is matched regardless of case, and is accepted for program 0 but not for
    // 1 or -1.
    const Case cases[] = {
        { "a state is given whole", "Anything", 7, "saved", true, "", {}, 1 },
        { "program 0 named like the plug-in", "  fake SYNTH ", 0, "", true, "", {}, 0 },
        { "program named like its program", " Bright Lead ", 3, "", true, "", { 3 }, 0 },
        { "program 3 differing in case", "bright lead", 3, "", false, stale, {}, 0 },
        { "program past the last", "Bright Lead", 4, "", false, stale, {}, 0 },
        { "no program and no state", "Fake Synth", -1, "", false, stale, {}, 0 },
        { "program 1 named like the plug-in", "Fake Synth", 1, "", false, stale, {}, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        FakeInstrument instrument;
        instrument.programs = { "Init", "Pad", "Kick", "Bright Lead " };

        auto sound = programSound (c.name, c.program);
        sound.state = bytes (c.state);

        juce::String error;
        EXPECT_EQ (Sounds::restoreSoundState (instrument, sound, error), c.restored);
        EXPECT_EQ (error, c.error);
        EXPECT_EQ (instrument.programSelections, c.selections);
        // Fatal, because the comparison below reads element 0 and must not do so on an empty list.
        ASSERT_EQ (instrument.restoredStates.size(), c.statesGiven);

        if (c.statesGiven > 0)
        {
            EXPECT_EQ (instrument.restoredStates[0], sound.state);
        }
    }

    // An exception from the instrument must end as false with a fixed message instead of leaving
    // restoreSoundState. The sound carries a state so that the throwing call is reached at all.
    FakeInstrument throwing;
    throwing.throwWhileRestoring = true;
    auto sound = programSound ("Kick", -1);
    sound.state = bytes ("saved");
    juce::String error;
    EXPECT_FALSE (Sounds::restoreSoundState (throwing, sound, error));
    EXPECT_EQ (error, "Could not restore the saved instrument sound.");
}

TEST (AudibilityCheck, WritesTheReportAndTheRawStateOfAnAudibleSound)
{
    FakeSettleClock clock;
    ScratchFolder folder;
    FakeInstrument instrument ({ 2, 4 });
    // Sound comes from note 36 alone, which is why the report must name it as the last note and
    // hold a single NOTE element.
    instrument.voice = [] (int note, juce::int64, int) { return note == 36 ? 0.25f : 0.0f; };
    instrument.stateToGive = bytes ("abc");

    // The output's folder does not exist yet: it is made before the state is written.
    const auto output = folder.path.getChildFile ("new").getChildFile ("check.xml");
    ASSERT_TRUE (Sounds::checkAudibility (instrument, programSound ("Default", 0, 48), output));
    EXPECT_EQ (clock.slept, 2000);

    // The state file shares the report's base name, so new/check.xml gets new/check.state, and it
    // holds the instrument's bytes without any wrapping.
    EXPECT_EQ (output.withFileExtension (".state").loadFileAsString(), "abc");

    const auto report = juce::parseXML (output);
    ASSERT_NE (report, nullptr);
    EXPECT_EQ (report->getTagName(), "AUDIO_CHECK");
    EXPECT_EQ (report->getStringAttribute ("audible"), "1");
    EXPECT_EQ (report->getStringAttribute ("failure"), "");
    EXPECT_EQ (report->getStringAttribute ("lastNote"), "36");
    EXPECT_EQ (report->getStringAttribute ("inputChannels"), "2");
    EXPECT_EQ (report->getStringAttribute ("outputChannels"), "4");
    // 346 * 512 is 177152 frames. The comparison is exact, so a change to the number or length of
    // the notes the check plays shows up here.
    EXPECT_EQ (report->getStringAttribute ("processedFrames"), juce::String (346 * 512));
    // SHA-256 of "abc", from the standard's own test vectors.
    EXPECT_EQ (report->getStringAttribute ("stateHash"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    ASSERT_EQ (report->getNumChildElements(), 1);
    EXPECT_EQ (report->getChildElement (0)->getTagName(), "NOTE");
    EXPECT_EQ (report->getChildElement (0)->getStringAttribute ("midi"), "36");
    EXPECT_DOUBLE_EQ (report->getChildElement (0)->getDoubleAttribute ("peak"), 0.25);

    // Reading attributes by name cannot show their order or an extra one; joining the names in
    // document order pins both.
    juce::StringArray order;
    for (int index = 0; index < report->getNumAttributes(); ++index)
        order.add (report->getAttributeName (index));
    EXPECT_EQ (order.joinIntoString (","), "audible,failure,lastNote,inputChannels,outputChannels,processedFrames,stateHash");
}

TEST (AudibilityCheck, AFailedCheckIsStillReported)
{
    struct Case
    {
        const char* label;
        // Runs after the loud default voice is set, so a case changes just the one thing that
        // makes it fail. The first case changes nothing and relies on the fake having no state to
        // give.
        std::function<void (FakeInstrument&)> setUp;
        const char* failure;
        bool stateFile;
    };

    // The first three cases play an audible sound and still report audible 0, because a sound
    // whose state cannot be captured does not pass. The oversized state is 67108865 bytes, one
    // more than 64 MiB.
    const Case cases[] = {
        { "an empty state", [] (FakeInstrument&) {}, "state-capture", false },
        { "a state over 64 MiB", [] (FakeInstrument& i) { i.stateToGive.setSize (64 * 1024 * 1024 + 1, true); }, "state-capture", false },
        { "an exception while giving the state", [] (FakeInstrument& i) { i.stateToGive = bytes ("abc"); i.throwWhileGivingState = true; }, "state-capture", false },
        { "an exception while rendering", [] (FakeInstrument& i) { i.throwWhileProcessing = true; }, "plugin-exception", false },
        { "a silent sound", [] (FakeInstrument& i) { i.voice = [] (int, juce::int64, int) { return 0.0f; }; }, "inaudible-preset", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        FakeSettleClock clock;
        ScratchFolder folder;
        FakeInstrument instrument;
        instrument.voice = [] (int, juce::int64, int) { return 0.5f; };
        c.setUp (instrument);

        const auto output = folder.path.getChildFile ("check.xml");
        // True even in these cases: the job did its work by writing the report, and the reason for
        // the failure is in its attributes.
        ASSERT_TRUE (Sounds::checkAudibility (instrument, programSound ("Default", 0), output));

        const auto report = juce::parseXML (output);
        ASSERT_NE (report, nullptr);
        EXPECT_EQ (report->getStringAttribute ("audible"), "0");
        EXPECT_EQ (report->getStringAttribute ("failure"), c.failure);
        EXPECT_FALSE (report->hasAttribute ("stateHash"));
        EXPECT_EQ (output.withFileExtension (".state").exists(), c.stateFile);
        // The instrument must be released exactly once on each of these paths, including those
        // where it throws.
        EXPECT_EQ (instrument.releaseCalls, 1);
    }
}

TEST (ProgramEnumeration, ReadsNoMoreThan16384Programs)
{
    ScratchFolder folder;
    FakeInstrument instrument;
    instrument.programs.clear();

    for (int index = 0; index < 20000; ++index)
        instrument.programs.add ("P" + juce::String (index));    // one token that names no role

    // Index 16383 is the last of the 16384 programs read and 16384 the first left out. Both names
    // count as pads, so a limit that is off by one gives two sounds or none.
    instrument.programs.set (16383, "Last Pad");
    instrument.programs.set (16384, "Beyond Pad");

    const auto output = folder.path.getChildFile ("programs-1.xml");
    ASSERT_TRUE (Sounds::enumeratePrograms (instrument, programSound ("Default", 0), output));

    const auto sounds = Sounds::readFile (output);
    ASSERT_EQ (sounds.size(), 1u);
    EXPECT_EQ (sounds[0].name, "Last Pad");
    EXPECT_EQ (sounds[0].program, 16383);
}

TEST (ProgramEnumeration, AnInstrumentWithoutProgramsWritesAnEmptyResult)
{
    ScratchFolder folder;
    FakeInstrument instrument;
    instrument.programs.clear();

    const auto output = folder.path.getChildFile ("programs-1.xml");
    ASSERT_TRUE (Sounds::enumeratePrograms (instrument, programSound ("Default", 0), output));

    // The XML is parsed directly because a list of sounds would not show that CATALOGUE_SOURCE is
    // written even when there is no SOUND.
    const auto root = juce::parseXML (output);
    ASSERT_NE (root, nullptr);
    EXPECT_NE (root->getChildByName ("CATALOGUE_SOURCE"), nullptr);
    EXPECT_EQ (root->getChildByName ("SOUND"), nullptr);
}

TEST (Capture, WritesTheSavedSoundAndADrumsPreviewBesideIt)
{
    struct Case
    {
        const char* label;
        const char* name;
        const char* state;
        std::function<float (int, juce::int64, int)> voice;
        bool written, preview;
    };

    const auto sounding = [] (int, juce::int64 since, int) { return since < 4000 ? 0.5f : 0.0f; };
    const auto silent = [] (int, juce::int64, int) { return 0.0f; };

    // The name decides the kind of sound. A tonal sound is saved although its voice is silent,
    // since it needs no preview, while a drum whose preview fails is not saved at all. A missing
    // state prevents the capture even when the voice sounds.
    const Case cases[] = {
        { "a drum", "My Kick", "kick state", sounding, true, true },
        { "a tonal sound", "My Pad", "pad state", silent, true, false },
        { "a drum that renders nothing", "My Kick", "kick state", silent, false, false },
        { "no state", "My Pad", "", sounding, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        FakeSettleClock clock;
        ScratchFolder folder;
        FakeInstrument instrument;
        instrument.voice = c.voice;

        auto sound = programSound (c.name, -1);
        sound.state = bytes (c.state);
        sound.genre = "Techno";

        const auto output = folder.path.getChildFile ("saved-1.xml");
        EXPECT_EQ (Sounds::captureSound (instrument, sound, output), c.written);
        EXPECT_EQ (output.existsAsFile(), c.written);
        EXPECT_EQ (output.withFileExtension (".wav").existsAsFile(), c.preview);

        if (! c.written)
            continue;

        const auto sounds = Sounds::readFile (output);
        ASSERT_EQ (sounds.size(), 1u);
        EXPECT_EQ (sounds[0].name, c.name);
        EXPECT_EQ (sounds[0].genre, "Techno");
        EXPECT_EQ (sounds[0].state, sound.state);
        EXPECT_EQ (sounds[0].preview, c.preview ? output.withFileExtension (".wav") : juce::File());
        ASSERT_FALSE (instrument.restoredStates.empty());
        // The saved state goes into the instrument for the tonal sound too, although no preview is
        // made from it.
        EXPECT_EQ (instrument.restoredStates[0], sound.state);
    }
}
