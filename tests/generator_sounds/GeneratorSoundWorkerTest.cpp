// Black-box tests of the generator-sound worker role: the real executable with the test instrument,
// whose programs, sounds, layout and state each test scripts through QUELVORA_TEST_INSTRUMENT_SCRIPT,
// and with a CLAP instrument whose programs are the presets its provider announces.
#include "generator_sounds/QuelvoraExternalGeneratorSounds.h"
#include "clap_host/PresetStore.h"
#include "tests/clap_host/ClapFixtures.h"
#include "tests/generator_sounds/GeneratorSoundsTestSupport.h"

#include <gtest/gtest.h>

#include <juce_cryptography/juce_cryptography.h>

using namespace quelvora::test;
using Sounds = quelvora::QuelvoraExternalGeneratorSounds;
namespace fs = std::filesystem;

namespace
{
    // Starts the real executable with --generator-sound-worker and judges it from outside, by its
    // exit code (0 or 44), the files it leaves and the calls the CLAP fixtures log. A WorkerRun
    // owns what a run needs: an isolated user, the instrument script and a folder for the input.
    // Its run() writes the given sounds to the input file, starts the process and returns its
    // result; the test then reads the output with Sounds::readFile or as XML. One WorkerRun can be
    // run repeatedly, and files of earlier runs stay with its user, which the capture and preset
    // cache tests depend on.
    constexpr int success = 0, failure = 44;

    /** A worker run: the instrument scripted, the input written, the output in the isolated user's folder. */
    struct WorkerRun
    {
        explicit WorkerRun (const juce::String& script = "{}")
        {
            // Kept apart from the isolated user's folder, so the input and the script do not count
            // among the files a run is found to have written.
            inputFolder = juce::File (makeTemporaryFolder ("quelvora-worker-input").string());
            scriptFile = inputFolder.getChildFile ("instrument.json");
            scriptFile.replaceWithText (script);
        }

        ~WorkerRun() { inputFolder.deleteRecursively(); }

        /** A program sound of the test instrument. */
        static Sounds::Sound program (const juce::String& name, int index)
        {
            Sounds::Sound sound;
            sound.plugin = testInstrument();
            sound.name = name;
            // The role follows from the name, so a test chooses a drum or a tonal sound by what it
            // calls it. The state stays empty until a test sets one.
            sound.role = Sounds::classify (name);
            sound.program = index;
            return sound;
        }

        ProcessResult run (const std::vector<Sounds::Sound>& sounds, const std::vector<std::string>& mode = {},
                           const std::optional<std::string>& outputArgument = std::nullopt)
        {
            // The same file is overwritten by each run, so a second run on this object sees just
            // its own sounds.
            const auto input = inputFolder.getChildFile ("input.xml");
            Sounds::writeFile (input, sounds, nullptr);

            // Without an output argument the default path is used, but an empty string is passed
            // on as a bare "--output=", which the empty-output case needs.
            std::vector<std::string> arguments { "--generator-sound-worker", "--input=" + input.getFullPathName().toStdString(),
                                                 "--output=" + outputArgument.value_or (output().getFullPathName().toStdString()) };
            arguments.insert (arguments.end(), mode.begin(), mode.end());

            return runScanner (user, arguments, std::chrono::seconds (60),
                               { { "QUELVORA_TEST_INSTRUMENT_SCRIPT", scriptFile.getFullPathName().toStdString() } });
        }

        // Lies inside the isolated user's folder, so that the result and the previews beside it
        // appear in the run's list of files.
        juce::File output() const { return juce::File (user.root().string()).getChildFile ("library").getChildFile ("programs-test.xml"); }

        IsolatedUser user;
        juce::File inputFolder, scriptFile;
    };
}

TEST (GeneratorSoundWorker, TheTestInstrumentIsKnown)
{
    // testInstrument() returns an empty description when its scan fails. Checking the name here
    // shows that cause directly, where the other tests would fail in less obvious ways.
    ASSERT_EQ (testInstrument().name, "QuelvoraTestInstrument");
    EXPECT_TRUE (testInstrument().isInstrument);
}

TEST (GeneratorSoundWorker, ArgumentsItCannotUseEndWith44AndWriteNothing)
{
    auto missingPlugin = WorkerRun::program ("Warm Pad", 0);
    missingPlugin.plugin.fileOrIdentifier = "/nonexistent/QuelvoraMissing.vst3";

    auto clapInstrument = WorkerRun::program ("Warm Pad", 0);
    clapInstrument.plugin.pluginFormatName = "CLAP";
    // The file exists but is a VST3 module, so the refusal must come from loading it as CLAP and
    // not from a missing path.
    clapInstrument.plugin.fileOrIdentifier = fixtures::vst3 ("QuelvoraTestInstrument");

    auto lv2Instrument = WorkerRun::program ("Warm Pad", 0);
    lv2Instrument.plugin.pluginFormatName = "LV2";

    struct Case
    {
        const char* label;
        std::vector<Sounds::Sound> sounds;
        std::optional<std::string> output;
        std::vector<std::string> mode;
    };

    // The last case has a valid program index and is still refused, because a capture works from a
    // saved state and does not fall back to the program. The empty list of sounds gives an input
    // file that is written but offers nothing to work on.
    const Case cases[] = {
        { "a relative output", { WorkerRun::program ("Warm Pad", 0) }, "library/out.xml", {} },
        { "an empty output", { WorkerRun::program ("Warm Pad", 0) }, "", {} },
        { "an input without a valid sound", {}, std::nullopt, {} },
        { "a missing plug-in", { missingPlugin }, std::nullopt, {} },
        { "a CLAP description of a file that is no CLAP plug-in", { clapInstrument }, std::nullopt, {} },
        { "an LV2 instrument", { lv2Instrument }, std::nullopt, {} },
        { "a capture without a state", { WorkerRun::program ("Kick Drum", 1) }, std::nullopt, { "--capture" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        WorkerRun worker;
        const auto result = worker.run (c.sounds, c.mode, c.output);
        EXPECT_EQ (result.exitCode, failure) << result.standardError;
        // Files left by crash capture are not the job's own output, so they are taken out before
        // the folder is required to be empty.
        const auto files = withoutCrashCaptureFiles (result.files);
        EXPECT_TRUE (files.empty()) << "first file written: " << (files.empty() ? "" : files.front());
    }

    // A relative input, and an input that is no generator-sound file.
    WorkerRun worker;
    const auto output = worker.output().getFullPathName().toStdString();
    // Started by hand, since run() passes an absolute input path and could not produce this case.
    auto result = runScanner (worker.user, { "--generator-sound-worker", "--input=input.xml", "--output=" + output });
    EXPECT_EQ (result.exitCode, failure);
    EXPECT_TRUE (withoutCrashCaptureFiles (result.files).empty());

    const auto foreign = worker.inputFolder.getChildFile ("foreign.xml");
    // Well-formed XML under another root tag, so the refusal has to come from checking the content
    // and not from a parse error.
    foreign.replaceWithText ("<QUELVORA_PLUGIN_SCAN/>");
    result = runScanner (worker.user, { "--generator-sound-worker", "--input=" + foreign.getFullPathName().toStdString(), "--output=" + output });
    EXPECT_EQ (result.exitCode, failure);
    EXPECT_TRUE (withoutCrashCaptureFiles (result.files).empty());
}

TEST (GeneratorSoundWorker, EnumerationKeepsDrumsWithPreviewsAndTonalPrograms)
{
    // The repeated entry expands in place, so the indices are: Init 0, Kick Loop 120 1, Snare
    // Silent 2, Hat Broken 3, the thirty kicks 4 to 33, the two Warm Pads 34 and 35, Sub Bass 36
    // and Program X 37. The expected values below depend on this numbering, so an entry added in
    // front shifts them.
    WorkerRun worker (R"({ "programs": [
        { "name": "Init" },
        { "name": "Kick Loop 120" },
        { "name": "Snare Silent", "silent": true },
        { "name": "Hat Broken", "nan": true },
        { "name": "Kick {index}", "repeat": 30 },
        { "name": " Warm Pad " },
        { "name": "Warm Pad" },
        { "name": "Sub Bass" },
        { "name": "Program X" } ] })");

    // The one sound given tells the worker which plug-in to load; the result covers the programs
    // of the whole instrument.
    const auto result = worker.run ({ WorkerRun::program ("Kick 4", 4) });
    ASSERT_EQ (result.exitCode, success) << result.standardError;

    const auto output = worker.output();
    const auto sounds = Sounds::readFile (output);

    std::vector<int> kicks;
    std::vector<juce::String> tonal;

    for (const auto& sound : sounds)
    {
        EXPECT_EQ (sound.plugin.createIdentifierString(), testInstrument().createIdentifierString());

        if (sound.role == "Kick")
        {
            kicks.push_back (sound.program);
            EXPECT_EQ (sound.name, "Kick " + juce::String (sound.program));
            EXPECT_EQ (sound.preview, Sounds::programPreviewFile (output, sound.program));
        }
        else
        {
            tonal.push_back (sound.role + ":" + sound.name + ":" + juce::String (sound.program));
            EXPECT_EQ (sound.preview, juce::File());
        }
    }

    // Programs 4 to 27 are the first 24 of the thirty kicks. The failed drums at 2 and 3 do not
    // use up the limit; if they did, the list would end at 25.
    std::vector<int> firstTwentyFour;
    for (int program = 4; program < 28; ++program)
        firstTwentyFour.push_back (program);

    EXPECT_EQ (kicks, firstTwentyFour) << "the silent and broken drums are dropped, and only 24 drums are rendered";
    // Names are trimmed, but two programs of the same name both stay, told apart by their index.
    // These programs come after the last rendered kick, so reaching the drum limit does not end
    // the listing.
    EXPECT_EQ (tonal, (std::vector<juce::String> { "Pad:Warm Pad:34", "Pad:Warm Pad:35", "808:Sub Bass:36" }));

    const auto root = juce::parseXML (output);
    ASSERT_NE (root, nullptr);
    ASSERT_NE (root->getChildByName ("CATALOGUE_SOURCE"), nullptr);

    // Only the 24 previews and the result were written; the failed renders left nothing.
    const auto wavs = output.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.wav");
    EXPECT_EQ (wavs.size(), 24);
    EXPECT_EQ (withoutCrashCaptureFiles (result.files).size(), 25u);

    // A preview plays the kick: a 0.25 second note, trimmed, in 44.1 kHz 24-bit stereo.
    const auto wav = readWav (Sounds::programPreviewFile (output, 4));
    ASSERT_TRUE (wav.has_value());
    EXPECT_EQ (wav->rate, 44100.0);
    EXPECT_EQ (wav->bits, 24);
    const auto* samples = &wav->samples;
    EXPECT_EQ (samples->getNumChannels(), 2);
    // 0.25 s at 44100 Hz is 11025 frames, and 512 more make 11537; the tolerance accepts 11473 to
    // 11601.
    EXPECT_NEAR (samples->getNumSamples(), 11025 + 512, 64) << "the note-off at 0.25 s and 512 frames of tail";
    EXPECT_NEAR (samples->getMagnitude (0, 0, samples->getNumSamples()), 0.2f, 0.01f);
}

TEST (GeneratorSoundWorker, AudibilityCheckOfAStaleProgramReportsTheRestoreFailure)
{
    // Program 1 exists but is no longer called "Warm Pad", and this difference in name is what
    // makes the requested sound stale.
    WorkerRun worker (R"({ "programs": [ { "name": "Init" }, { "name": "Renamed Pad" } ] })");

    // The first valid sound is the one checked: the invalid one before it is passed over, the playable
    // one after it is not looked at.
    auto invalid = WorkerRun::program ("Nameless", 1);
    // "Drums" is not a role the worker accepts, which makes the whole sound invalid.
    invalid.role = "Drums";

    // With both modes given, the audibility check is the one that runs. A capture would have ended
    // with 44 here, as none of these sounds has a state.
    const auto result = worker.run ({ invalid, WorkerRun::program ("Warm Pad", 1), WorkerRun::program ("Renamed Pad", 1) },
                                    { "--verify-audio", "--capture" });
    ASSERT_EQ (result.exitCode, success) << result.standardError;

    const auto report = juce::parseXML (worker.output());
    ASSERT_NE (report, nullptr);
    EXPECT_EQ (report->getTagName(), "AUDIO_CHECK");
    EXPECT_EQ (report->getStringAttribute ("audible"), "0");
    EXPECT_EQ (report->getStringAttribute ("failure"), "restore-state: Preset is no longer available; refresh Generator Sounds.");
    // Restoring comes before playing, so after its failure no note has been tried and no frame
    // rendered: -1 and 0 say exactly that.
    EXPECT_EQ (report->getStringAttribute ("lastNote"), "-1");
    EXPECT_EQ (report->getStringAttribute ("processedFrames"), "0");
    EXPECT_FALSE (report->hasAttribute ("stateHash"));
    EXPECT_FALSE (worker.output().withFileExtension (".state").exists());
}

TEST (GeneratorSoundWorker, AudibleSoundsLeaveAStateThatCaptureTurnsIntoAPreview)
{
    // Program 0 is silent: the capture's preview sounds only when the saved state selected program 1.
    WorkerRun worker (R"({ "programs": [ { "name": "Kick Silent", "silent": true }, { "name": "Kick Deep" } ],
                          "inputs": 2, "outputs": 4, "statePayload": ";payload" })");

    const auto check = worker.run ({ WorkerRun::program ("Kick Deep", 1) }, { "--verify-audio" });
    ASSERT_EQ (check.exitCode, success) << check.standardError;

    const auto report = juce::parseXML (worker.output());
    ASSERT_NE (report, nullptr);
    EXPECT_EQ (report->getStringAttribute ("audible"), "1") << report->toString();
    EXPECT_EQ (report->getStringAttribute ("failure"), "");
    EXPECT_EQ (report->getStringAttribute ("inputChannels"), "2");
    EXPECT_EQ (report->getStringAttribute ("outputChannels"), "4");
    ASSERT_NE (report->getChildByName ("NOTE"), nullptr);
    EXPECT_EQ (report->getChildByName ("NOTE")->getStringAttribute ("midi"), "36");

    const auto stateFile = worker.output().withFileExtension (".state");
    juce::MemoryBlock state;
    ASSERT_TRUE (stateFile.loadFileAsData (state));
    ASSERT_GT (state.getSize(), 0u);
    // The hash covers the file's bytes as they are, so a report can be matched to its state file.
    EXPECT_EQ (report->getStringAttribute ("stateHash"), juce::SHA256 (state).toHexString());

    // The state alone recreates the sound.
    auto saved = WorkerRun::program ("My Kick", -1);
    saved.state = state;
    // A name of its own keeps the capture from overwriting the report and state of the check
    // before it.
    const auto captureOutput = worker.output().getSiblingFile ("saved-1.xml");

    const auto capture = worker.run ({ saved }, { "--capture" }, captureOutput.getFullPathName().toStdString());
    ASSERT_EQ (capture.exitCode, success) << capture.standardError;

    const auto sounds = Sounds::readFile (captureOutput);
    ASSERT_EQ (sounds.size(), 1u);
    EXPECT_EQ (sounds[0].name, "My Kick");
    EXPECT_EQ (sounds[0].state, state);
    EXPECT_EQ (sounds[0].preview, captureOutput.withFileExtension (".wav"));
    EXPECT_TRUE (sounds[0].preview.existsAsFile());
}

TEST (GeneratorSoundWorker, AudibilityCheckSeesNaN)
{
    WorkerRun worker (R"({ "programs": [ { "name": "Init" }, { "name": "Broken Lead", "nan": true } ] })");

    const auto result = worker.run ({ WorkerRun::program ("Broken Lead", 1) }, { "--verify-audio" });
    ASSERT_EQ (result.exitCode, success) << result.standardError;

    const auto report = juce::parseXML (worker.output());
    ASSERT_NE (report, nullptr);
    EXPECT_EQ (report->getStringAttribute ("audible"), "0");
    EXPECT_EQ (report->getStringAttribute ("failure"), "nonfinite-audio");
    EXPECT_EQ (report->getStringAttribute ("lastNote"), "36");
    // Note 36 was being played when the NaN appeared. The check ends there without a NOTE element,
    // so no peak is given for it.
    EXPECT_EQ (report->getNumChildElements(), 0);
}

TEST (GeneratorSoundWorker, AClapInstrumentsPresetsAreItsProgramsAndTheirCacheServesTheNextRun)
{
    FixtureCallLog calls;
    // Listed out of order on purpose: the programs must come out sorted, with "Warm Pad 2" before
    // "Warm Pad 10", which a plain character comparison would reverse.
    PresetLibrary library (presetsSynthId, "location plugin\n"
                                    "preset Warm Pad 10|pads/10|\n"
                                    "preset Init|init|\n"
                                    "preset Warm Pad 2|pads/2|\n"
                                    "preset Kick 1|kicks/1|\n"
                                    "preset Deep Bass|bass|\n");
    WorkerRun worker;

    Sounds::Sound sound;
    sound.plugin = library.description ("Preset Synth");
    sound.plugin.isInstrument = true;
    // No preset has exactly this name, and preset 0 is another one. Enumeration uses the sound for
    // its plug-in, so this does not matter.
    sound.name = "Warm Pad";
    sound.role = "Pad";
    sound.program = 0;

    const juce::File moduleFile (library.copy.path);
    // Belongs to the isolated user, so it outlasts a single process and is shared by the three
    // runs below.
    const auto cacheFolder = juce::File ((worker.user.quelvoraData() / "PluginDatabase" / "ClapPresets").string());
    // The name is derived from the module path and the plug-in's id together, so two plug-ins in
    // one module get different names to hash or store under.
    const auto cache = cacheFolder.getChildFile (quelvora::clap_host::presets::cacheFileName (library.copy.path + "|" + presetsSynthId));

    // Size and modification time are read at each call, so the same function gives the new stamp
    // after the module's time is changed below.
    const auto expectedCache = [&]
    {
        // The framework's default text form: the declaration, CRLF line ends, and attributes past the
        // 60th column (the module path always takes the root past it) wrapped under the first one.
        juce::String text;
        text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
             << "<CLAP_PRESETS plugin=\"" << presetsSynthId << "\" module=\"" << library.copy.path << "\"\r\n"
             << juce::String::repeatedString (" ", 14) << "stamp=\""
             << juce::String (moduleFile.getSize()) << ":" << juce::String (moduleFile.getLastModificationTime().toMilliseconds())
             << "\">\r\n";

        // Each entry starts inside the name attribute and closes it itself; the quote that ends
        // loadKey is added by the loop body.
        for (const auto* preset : { "Deep Bass\" kind=\"1\" location=\"\" loadKey=\"bass",
                                    "Init\" kind=\"1\" location=\"\" loadKey=\"init",
                                    "Kick 1\" kind=\"1\" location=\"\" loadKey=\"kicks/1",
                                    "Warm Pad 2\" kind=\"1\" location=\"\" loadKey=\"pads/2",
                                    "Warm Pad 10\" kind=\"1\" location=\"\" loadKey=\"pads/10" })
            text << "  <PRESET name=\"" << preset << "\"/>\r\n";

        return text << "</CLAP_PRESETS>\r\n";
    };

    // The programs found, as "role:name:program", with the kick's preview.
    const auto enumerate = [&] (const juce::File& output)
    {
        const auto result = worker.run ({ sound }, {}, output.getFullPathName().toStdString());
        // Not fatal, because GoogleTest's ASSERT macros return without a value and cannot be used
        // in a function that returns one.
        EXPECT_EQ (result.exitCode, success) << result.standardError;
        std::vector<juce::String> found;

        for (const auto& program : Sounds::readFile (output))
        {
            EXPECT_EQ (program.plugin.createIdentifierString(), sound.plugin.createIdentifierString());
            found.push_back (program.role + ":" + program.name + ":" + juce::String (program.program));

            if (program.role == "Kick")
            {
                EXPECT_EQ (program.preview, Sounds::programPreviewFile (output, program.program));
                EXPECT_TRUE (program.preview.existsAsFile());
            }
        }

        return found;
    };

    // The presets in natural order are the programs; "Init" is no sound, and leaves its index unused.
    const std::vector<juce::String> programs { "Bass:Deep Bass:0", "Kick:Kick 1:2", "Pad:Warm Pad 2:3", "Pad:Warm Pad 10:4" };
    const auto firstOutput = worker.output();
    EXPECT_EQ (enumerate (firstOutput), programs);

    // Discovered once, on the worker's own thread rather than the store's background one, and cached.
    ASSERT_EQ (calls.linesStartingWith ("presets provider-init").size(), 1u);
    // The logged line ends with the thread's name, here in its first 15 characters, the length
    // Linux keeps.
    EXPECT_FALSE (juce::String (calls.linesStartingWith ("presets provider-init").front()).endsWith ("Quelvora CLAP p"));
    // Counting folders and files of every kind also shows that writing the cache left no temporary
    // file beside it.
    EXPECT_EQ (cacheFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_EQ (cache.loadFileAsString(), expectedCache());

    // The drum preview was rendered with the kick's preset loaded.
    const auto loads = calls.linesStartingWith ("presets preset-load");
    ASSERT_FALSE (loads.empty());
    // The kick's key is the one key loaded: tonal presets are listed without being loaded.
    for (const auto& load : loads)
        EXPECT_EQ (load, "presets preset-load " + presetsSynthId.toStdString() + " 1 null kicks/1 main");

    // A second process reads the cache file: the same programs, the provider never started.
    EXPECT_EQ (enumerate (firstOutput.getSiblingFile ("second.xml")), programs);
    EXPECT_EQ (calls.count ("presets provider-init"), 1);

    // A module with a new modification time is discovered again, and its cache rewritten.
    ASSERT_TRUE (moduleFile.setLastModificationTime (moduleFile.getLastModificationTime() + juce::RelativeTime::seconds (5)));
    EXPECT_EQ (enumerate (firstOutput.getSiblingFile ("third.xml")), programs);
    EXPECT_EQ (calls.count ("presets provider-init"), 2);
    EXPECT_EQ (cache.loadFileAsString(), expectedCache());
}

// The worker renders on its message thread, which is the plug-in's audio thread while it processes:
// the host calls CLAP keeps for the main thread are refused there, as on any audio thread.
TEST (GeneratorSoundWorker, AClapPluginGetsNoMainThreadHostCallsFromTheBlocksTheWorkerRenders)
{
    const std::string id = "org.quelvora.test.main-thread-from-process";
    FixtureCallLog calls;
    WorkerRun worker;

    Sounds::Sound sound;
    // Program 0 named as the plug-in: its default sound.
    sound.plugin = hostedDescription (id, "Test Main Thread From Process");
    sound.plugin.isInstrument = true;
    sound.name = sound.plugin.name;
    sound.role = "Pad";
    sound.program = 0;

    // The audibility check is used because it makes the worker render blocks, and the plug-in
    // tries its host calls from within them.
    const auto result = worker.run ({ sound }, { "--verify-audio" });
    EXPECT_EQ (result.exitCode, success) << result.standardError;

    const auto answers = calls.linesStartingWith ("hosted main-thread-calls");
    // Without this the loop below would pass on an empty log, having checked nothing.
    ASSERT_FALSE (answers.empty()) << result.standardError;

    for (const auto& line : answers)
        EXPECT_EQ (line, "hosted main-thread-calls " + id + " register_timer=0 unregister_timer=0 register_fd=0 unregister_fd=0");

    // Since the registration was refused, no timer may fire later in the run either.
    EXPECT_EQ (calls.count ("hosted timer-tick"), 0);
}
