// The indexing run without its thread or window: counting the library, gathering the instruments, the
// up-to-date test and the workers, here stand-ins that end, hang or write as each test says, on a clock
// they advance themselves.
#include "generator_sounds/GeneratorSoundIndexer.h"
#include "tests/generator_sounds/GeneratorSoundsTestSupport.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/HostileFiles.h"

#include <gtest/gtest.h>

using namespace quelvora::test;
using quelvora::GeneratorSoundIndexer;
using Sounds = quelvora::QuelvoraExternalGeneratorSounds;

namespace
{
    // Builds a description from fixed values, so two calls with the same name and format are equal
    // and a test can change one field to see what that field alone does. The identifier follows
    // from both arguments: "Synth" with "VST3" gives "/plugins/Synth.vst3", and the upper and
    // lower case of that path matters to the blacklist test.
    juce::PluginDescription instrument (const juce::String& name, const juce::String& format = "VST3")
    {
        juce::PluginDescription description;
        description.name = name;
        description.pluginFormatName = format;
        description.fileOrIdentifier = "/plugins/" + name + "." + format.toLowerCase();
        description.uniqueId = name.hashCode();
        description.isInstrument = true;
        description.version = "1.0";
        description.lastFileModTime = juce::Time (2026, 0, 5, 10, 0);
        return description;
    }

    Sounds::Sound sound (const juce::PluginDescription& plugin, const juce::String& name, int program)
    {
        Sounds::Sound result;
        result.plugin = plugin;
        result.name = name;
        result.role = Sounds::classify (name);
        result.program = program;
        // Comes last because the note is worked out from the sound filled in so far, its role and
        // program among them.
        result.note = Sounds::programTriggerNote (result);
        return result;
    }

    /** A result file as a worker writes it: the sounds, the drums among them with their previews. */
    void writeResult (const juce::File& file, const juce::PluginDescription& plugin, const juce::StringArray& names)
    {
        std::vector<Sounds::Sound> sounds;

        // The position in the list is the program number, and the preview's file name is derived
        // from it, so a test can find the preview of names[2] again with programPreviewFile (file,
        // 2).
        for (int program = 0; program < names.size(); ++program)
        {
            auto found = sound (plugin, names[program], program);

            if (Sounds::isDrum (found.role))
            {
                found.preview = Sounds::programPreviewFile (file, program);
                // The three letters are no audio. The tests need the preview to exist as a file,
                // not to play.
                found.preview.replaceWithText ("wav");
            }

            sounds.push_back (found);
        }

        // Passing the plugin records it as the source of the catalogue, apart from the sounds.
        // ASSERT_TRUE leaves just this function when it fails, so the calling test is marked
        // failed but runs on.
        ASSERT_TRUE (Sounds::writeFile (file, sounds, &plugin));
    }

    /** What a stand-in worker does: ends after this many polls (never when negative) with this exit code,
        writing a result of these programs when it ends by itself. */
    struct Behaviour
    {
        // Polls are counted as waits of more than zero milliseconds. With 0 the worker has already
        // ended at the first look, even at one that doesn't wait.
        int pollsToRun = 0;
        int exitCode = 0;
        // When empty, the worker leaves the disk as it was. The exit code plays no part in this: a
        // worker ending with 44 still writes its programs first.
        juce::StringArray writes;
    };

    /** The launcher of stand-in workers, one behaviour for all of them, and the clock they advance. */
    struct FakeWorkers
    {
        // What happened to one worker. It is kept by the launcher and not in the worker, because
        // the indexer gets ownership of the worker while the tests read these records after the
        // run.
        struct Launch
        {
            juce::StringArray arguments;
            int polls = 0;
            bool killed = false;
            double killedAt = -1.0;
        };

        // Holds an index into the launches and not a reference to its record, because adding a
        // later launch can move the vector's elements and would leave a reference dangling.
        class Worker final : public GeneratorSoundIndexer::Worker
        {
        public:
            Worker (FakeWorkers& ownerToUse, size_t launchIndex) : owner (ownerToUse), index (launchIndex) {}

            // Stands in for real waiting: a positive wait moves the shared clock on by exactly
            // that time and counts as one poll, while a wait of zero is a look that costs nothing.
            // No test here sleeps, however long the time limit is.
            bool waitForEnd (int milliseconds) override
            {
                // Once the worker has ended or been killed, further looks neither move the clock
                // nor write the result a second time.
                if (ended)
                    return true;

                if (milliseconds > 0)
                {
                    owner.now += milliseconds;
                    ++launch().polls;

                    // Runs after the poll is counted and before the worker may end, so the
                    // callback sees the number of the current poll.
                    if (owner.onPoll)
                        owner.onPoll();
                }

                // The sign is tested first: with -1 the second comparison would hold at once and a
                // hanging worker would end at its first look.
                if (owner.behaviour.pollsToRun >= 0 && launch().polls >= owner.behaviour.pollsToRun)
                    end();

                return ended;
            }

            int exitCode() const override { return code; }

            // Ends the worker without going through end(), so a killed worker writes no result.
            // The code 128 + 9 is the shell's convention for a process ended by signal 9.
            void kill() override
            {
                launch().killed = true;
                launch().killedAt = owner.now;
                ended = true;
                code = 128 + 9;
            }

        private:
            FakeWorkers::Launch& launch() { return owner.launches[index]; }

            // The worker ending by itself. It does what a real one is asked to do through its
            // command line: read the one instrument from the input file and write the sounds to
            // the output file.
            void end()
            {
                ended = true;
                code = owner.behaviour.exitCode;

                if (! owner.behaviour.writes.isEmpty())
                {
                    const auto arguments = launch().arguments;
                    const auto output = arguments[arguments.size() - 1].fromFirstOccurrenceOf ("--output=", false, false);
                    // Read when the worker ends and not when it starts, so the indexer has to keep
                    // the input file until then. The result is written for the instrument found
                    // here, which proves that the description survived the trip through the file.
                    const auto input = Sounds::readFile (juce::File (arguments[2].fromFirstOccurrenceOf ("--input=", false, false)));
                    ASSERT_EQ (input.size(), 1u);
                    writeResult (juce::File (output), input.front().plugin, owner.behaviour.writes);
                }
            }

            FakeWorkers& owner;
            size_t index;
            bool ended = false;
            int code = -1;
        };

        // Both functions capture this object, so it has to stay in place and outlive the indexer
        // given these settings.
        GeneratorSoundIndexer::Settings settings (const juce::File& library)
        {
            GeneratorSoundIndexer::Settings result;
            result.executable = juce::File ("/opt/quelvora/quelvora-plugin-scanner");
            result.libraryFolder = library;
            result.launch = [this] (const juce::StringArray& arguments) -> std::unique_ptr<GeneratorSoundIndexer::Worker>
            {
                // The record is added before the worker is made, so the worker's index is the new
                // size less one: the first launch gets 0.
                launches.push_back ({ arguments });
                return std::make_unique<Worker> (*this, launches.size() - 1);
            };
            // Reads the clock at each call, so the indexer sees the time its own waits have used
            // up.
            result.clockMilliseconds = [this] { return now; };
            return result;
        }

        Behaviour behaviour;
        std::vector<Launch> launches;
        std::function<void()> onPoll;
        // Starts above zero, so the time of a kill can't be mistaken for the -1 of a worker that
        // was not killed.
        double now = 1000.0;
    };

    // Runs the whole indexing on the calling thread and returns the totals once it is over. By
    // default the run is not forced and is not asked to stop.
    GeneratorSoundIndexer::Totals index (FakeWorkers& workers, const juce::File& library, std::vector<juce::PluginDescription> plugins,
                                          bool force = false, std::function<bool()> shouldStop = [] { return false; })
    {
        std::vector<Sounds::Sound> instruments;

        for (const auto& plugin : plugins)
            instruments.push_back (GeneratorSoundIndexer::jobSound (plugin));

        GeneratorSoundIndexer indexer (instruments, false, force, workers.settings (library));
        indexer.indexAll (shouldStop, [] (double, const juce::String&) {});
        return indexer.totals();
    }

    // Uses EXPECT and not ASSERT, so one wrong run shows all its wrong numbers. Failures are
    // reported at these lines, and in the table tests the SCOPED_TRACE label tells which case they
    // belong to.
    void expectTotals (const GeneratorSoundIndexer::Totals& totals, int sounds, int drums, int failed)
    {
        EXPECT_EQ (totals.soundsFound, sounds);
        EXPECT_EQ (totals.drumPreviews, drums);
        EXPECT_EQ (totals.failedInstruments, failed);
    }
}

TEST (GeneratorSoundLibrary, CountsTheSoundsOfEveryResultDirectlyInTheFolder)
{
    ScratchFolder library;
    EXPECT_EQ (GeneratorSoundIndexer::countLibrary (library.path), 0);
    EXPECT_EQ (GeneratorSoundIndexer::countLibrary (library.path.getChildFile ("missing")), 0);

    const auto synth = instrument ("Synth");
    writeResult (library.path.getChildFile ("programs-1.xml"), synth, { "Warm Pad", "Bright Lead", "Sub Bass", "Kick 1", "Big Choir" });
    writeResult (library.path.getChildFile ("saved-2.xml"), synth, { "Pad 1", "Pad 2", "Pad 3", "Lead 1", "Lead 2", "Keys 1", "Arp 1" });
    library.path.getChildFile ("unrelated.xml").replaceWithText ("<SETTINGS volume=\"3\"/>");
    library.path.getChildFile ("notes.txt").replaceWithText ("<GENERATOR_SOUNDS/>");
    writeResult (library.path.getChildFile ("nested").getChildFile ("programs-3.xml"), synth, { "Pad 4" });

    // 5 sounds from the first file and 7 from the second. The nested folder holds a valid result
    // too, which would make 13 if the count went into subfolders.
    EXPECT_EQ (GeneratorSoundIndexer::countLibrary (library.path), 12);
    EXPECT_EQ (GeneratorSoundIndexer::libraryMessage (12),
               "12 sounds available. Scan host-readable presets from installed instruments. "
               "For private preset browsers, save a sound from the plug-in Presets menu.");
}

TEST (GeneratorSoundLibrary, HostileFilesInTheLibraryCountAsNoSoundsAndAreNeverUpToDate)
{
    // The library window counts every file of the folder when it opens: none of these may take the
    // process down or hold it up.
    for (const auto kind : { Hostile::nested, Hostile::fifo, Hostile::linkToDevZero })
    {
        SCOPED_TRACE (nameOf (kind));
        ScratchFolder library;
        const auto synth = instrument ("Synth");
        // A good result beside the hostile file: the count has to stay at its 2 sounds, so
        // refusing one file must not end the counting.
        writeResult (library.path.getChildFile ("programs-1.xml"), synth, { "Warm Pad", "Bright Lead" });
        const auto hostile = library.path.getChildFile ("programs-2.xml");
        ASSERT_TRUE (plant (kind, hostile, deeplyNestedXml ("GENERATOR_SOUNDS", "SOUND", 200000)));

        CapturedLog log;
        EXPECT_EQ (GeneratorSoundIndexer::countLibrary (library.path), 2);
        EXPECT_FALSE (GeneratorSoundIndexer::isUpToDate (hostile, synth));

        const auto lines = log.lines();
        ASSERT_FALSE (lines.isEmpty());
        // The space after the path makes sure that the whole path is printed and that more text
        // follows it.
        EXPECT_TRUE (lines[0].startsWith ("[GENERATOR SOUNDS] Refused " + hostile.getFullPathName() + " ")) << lines[0];
    }
}

TEST (GeneratorSoundLibrary, GathersTheVst3AndClapInstrumentsOffTheBlacklist)
{
    juce::KnownPluginList list;
    auto effect = instrument ("Delay");
    // Still a VST3 with an ordinary path, so the missing instrument flag is all that can keep it
    // out.
    effect.isInstrument = false;
    const auto blacklisted = instrument ("Broken");

    // Seven types, of which two may remain. The "LV2" and "AudioUnit" formats are dropped, and so
    // is "vst3", since the format's name has to match in its case as well.
    for (const auto& type : { instrument ("Synth"), effect, instrument ("Organ", "LV2"), instrument ("Clapper", "CLAP"),
                              instrument ("Sampler", "vst3"), blacklisted, instrument ("Unit", "AudioUnit") })
        list.addType (type);

    list.addToBlacklist (blacklisted.fileOrIdentifier);
    list.addToBlacklist ("/plugins/synth.VST3");   // another spelling of a file is another file

    // Each gathered job carries the plug-in with the same fixed values: the name "Discovery", the
    // role "Lead", program 0 and an empty state.
    const auto gathered = GeneratorSoundIndexer::gatherInstruments (list);

    ASSERT_EQ (gathered.size(), 2u);
    juce::StringArray names;

    for (const auto& job : gathered)
    {
        names.add (job.plugin.name);
        EXPECT_EQ (job.name, "Discovery");
        EXPECT_EQ (job.role, "Lead");
        EXPECT_EQ (job.program, 0);
        EXPECT_TRUE (job.state.isEmpty());
    }

    // Sorted so that the test doesn't depend on the order in which the list returns its types.
    names.sort (false);
    EXPECT_EQ (names.joinIntoString (","), "Clapper,Synth");
}

TEST (GeneratorSoundIndexing, StartsWorkersOnlyForResultsThatAreNotUpToDate)
{
    ScratchFolder library;
    const auto synth = instrument ("Synth");
    // One path serves all the cases. The output argument checked below shows that a changed
    // version or file time leads to the same file name, so a rescan replaces the old result.
    const auto result = library.path.getChildFile (Sounds::programsFileName (synth));

    auto newerVersion = synth;
    newerVersion.version = "1.1";
    auto rebuiltFile = synth;
    rebuiltFile.lastFileModTime = synth.lastFileModTime + juce::RelativeTime::seconds (1);

    struct Case
    {
        const char* label;
        juce::PluginDescription installed;
        bool force;
        bool deletePreview;
        bool workerRuns;
    };

    const Case cases[] = {
        { "the stored result matches", synth, false, false, false },
        { "a drum preview is gone", synth, false, true, true },
        { "the version changed", newerVersion, false, false, true },
        { "the plug-in file changed", rebuiltFile, false, false, true },
        { "rescanning all", synth, true, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Written anew for each case, because the worker of the case before may have replaced the
        // result and a preview may have been deleted.
        writeResult (result, synth, { "Warm Pad", "Kick 1", "Snare 1" });

        if (c.deletePreview)
        {
            // Program 2 is "Snare 1", the third name written above. Its preview alone is missing,
            // while the result file itself still matches the instrument.
            ASSERT_TRUE (Sounds::programPreviewFile (result, 2).deleteFile());
        }

        // The test of the file knows nothing of forcing. When rescanning all, the result is up to
        // date and a worker runs all the same, hence the second half of the condition.
        EXPECT_EQ (GeneratorSoundIndexer::isUpToDate (result, c.installed), ! c.workerRuns || c.force);

        FakeWorkers workers;
        // One sound more than the stored result, so the totals tell where the sounds came from: 4
        // from a worker, 3 from the file already there. Both have 2 drums.
        workers.behaviour.writes = { "Warm Pad", "Bright Lead", "Kick 1", "Snare 1" };
        const auto totals = index (workers, library.path, { c.installed }, c.force);

        ASSERT_EQ (workers.launches.size(), c.workerRuns ? 1u : 0u);

        if (c.workerRuns)
        {
            const auto& arguments = workers.launches.front().arguments;
            ASSERT_EQ (arguments.size(), 4);
            EXPECT_EQ (arguments[0], "/opt/quelvora/quelvora-plugin-scanner");
            EXPECT_EQ (arguments[1], "--generator-sound-worker");
            EXPECT_TRUE (arguments[2].startsWith ("--input=" + juce::File::getSpecialLocation (juce::File::tempDirectory)
                                                                   .getChildFile ("quelvora-generator-").getFullPathName()));
            EXPECT_EQ (arguments[3], "--output=" + result.getFullPathName());
            EXPECT_FALSE (juce::File (arguments[2].fromFirstOccurrenceOf ("=", false, false)).exists()) << "the input file stays behind";
            expectTotals (totals, 4, 2, 0);
        }
        else
        {
            // A skipped instrument still counts: its 3 stored sounds and 2 drum previews go into
            // the totals though no worker was started.
            expectTotals (totals, 3, 2, 0);
        }
    }
}

TEST (GeneratorSoundIndexing, AStoredResultWithoutItsInstrumentIsNotUpToDate)
{
    ScratchFolder library;
    const auto synth = instrument ("Synth");
    const auto result = library.path.getChildFile ("programs-x.xml");

    // Without a catalogue source the first sound names the instrument.
    ASSERT_TRUE (Sounds::writeFile (result, { sound (synth, "Warm Pad", 0) }, nullptr));
    EXPECT_TRUE (GeneratorSoundIndexer::isUpToDate (result, synth));

    auto other = synth;
    // The name, path and version stay the same, so the identifier alone has to tell the two
    // instruments apart.
    other.uniqueId += 1;
    EXPECT_FALSE (GeneratorSoundIndexer::isUpToDate (result, other));

    // From no XML at all to the right root with an empty source. The last two parse well but name
    // no instrument, neither through a source nor through a first sound.
    for (const auto* text : { "", "not xml", "<OTHER version=\"1\"/>", "<GENERATOR_SOUNDS version=\"1\"/>",
                              "<GENERATOR_SOUNDS version=\"1\"><CATALOGUE_SOURCE/></GENERATOR_SOUNDS>" })
    {
        SCOPED_TRACE (text);
        result.replaceWithText (text);
        EXPECT_FALSE (GeneratorSoundIndexer::isUpToDate (result, synth));
    }

    EXPECT_FALSE (GeneratorSoundIndexer::isUpToDate (library.path.getChildFile ("missing.xml"), synth));
}

TEST (GeneratorSoundIndexing, AWorkerCountsOnlyWhenItEndedByItselfWithZeroAndWroteItsResult)
{
    ScratchFolder library;
    const auto synth = instrument ("Synth");
    auto stale = synth;
    // The older version makes the stored result out of date, so a worker has to run, and it also
    // lets a file left untouched be told from a new one.
    stale.version = "0.9";
    const auto result = library.path.getChildFile (Sounds::programsFileName (synth));

    struct Case
    {
        const char* label;
        Behaviour behaviour;
        int sounds, drums, failed;
    };

    // The numbers are polls, exit code and written names, then the expected sounds, drums and
    // failures. "Kit 1" gives no sound that counts, so that instrument fails in spite of its exit
    // code 0. In the last row a fresh result is on disk, and the code 44 alone keeps its sound out
    // of the totals.
    const Case cases[] = {
        { "a worker that writes its result", { 2, 0, { "Warm Pad", "Kick 1" } }, 2, 1, 0 },
        { "a result with no sound", { 2, 0, { "Kit 1" } }, 0, 0, 1 },
        { "killed from outside, an old result on disk", { 2, 128 + 9, {} }, 0, 0, 1 },
        { "ended with 0, the old result untouched", { 2, 0, {} }, 0, 0, 1 },
        { "ended with 44 after writing", { 2, 44, { "Warm Pad" } }, 0, 0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        writeResult (result, stale, { "Old Pad", "Old Lead" });

        FakeWorkers workers;
        workers.behaviour = c.behaviour;
        expectTotals (index (workers, library.path, { synth }), c.sounds, c.drums, c.failed);
        EXPECT_TRUE (result.existsAsFile()) << "a failed worker leaves the old result in place";
    }

    // A worker that cannot be started fails its instrument and the run goes on.
    FakeWorkers workers;
    workers.behaviour.writes = { "Warm Pad" };
    auto settings = workers.settings (library.path);
    auto launches = 0;
    settings.launch = [&launches, real = settings.launch] (const juce::StringArray& arguments) -> std::unique_ptr<GeneratorSoundIndexer::Worker>
    {
        return ++launches == 1 ? nullptr : real (arguments);
    };

    // The first start returns null and gives the one failure. The second worker needs no polls,
    // ends at its first look and brings the one sound.
    GeneratorSoundIndexer indexer ({ GeneratorSoundIndexer::jobSound (instrument ("First")), GeneratorSoundIndexer::jobSound (instrument ("Second")) },
                                   false, true, settings);
    indexer.indexAll ([] { return false; }, [] (double, const juce::String&) {});
    expectTotals (indexer.totals(), 1, 0, 1);
}

TEST (GeneratorSoundIndexing, AHangingWorkerIsKilledAtTheTimeLimitAndTheRunGoesOn)
{
    ScratchFolder library;
    FakeWorkers workers;
    workers.behaviour = { -1, 0, {} };
    std::vector<double> shares;
    juce::StringArray names;

    GeneratorSoundIndexer indexer ({ GeneratorSoundIndexer::jobSound (instrument ("First")), GeneratorSoundIndexer::jobSound (instrument ("Second")) },
                                   false, false, workers.settings (library.path));
    indexer.indexAll ([] { return false; }, [&] (double share, const juce::String& name) { shares.push_back (share); names.add (name); });

    ASSERT_EQ (workers.launches.size(), 2u);

    for (const auto& launch : workers.launches)
    {
        EXPECT_TRUE (launch.killed);
        // The limit is reached by waits of the poll length, so the number of polls is the limit
        // divided by that length, with no extra wait before the kill.
        EXPECT_EQ (launch.polls, GeneratorSoundIndexer::workerTimeLimitMilliseconds / GeneratorSoundIndexer::workerPollMilliseconds);
    }

    // The clock moves during waits alone, so the kills lie exactly one time limit apart: the
    // second worker gets its full time, counted from its own start and not from the start of the
    // run.
    EXPECT_EQ (workers.launches[1].killedAt - workers.launches[0].killedAt, GeneratorSoundIndexer::workerTimeLimitMilliseconds);
    // Progress is reported once before each instrument, as the share already done: 0 of 2, then 1
    // of 2. No closing 1.0 is reported.
    EXPECT_EQ (shares, (std::vector<double> { 0.0, 0.5 }));
    EXPECT_EQ (names.joinIntoString (","), "First,Second");
    expectTotals (indexer.totals(), 0, 0, 2);
}

TEST (GeneratorSoundIndexing, CancelKillsTheRunningWorkerAtItsNextLookAndStartsNoOther)
{
    ScratchFolder library;
    FakeWorkers workers;
    workers.behaviour = { -1, 0, {} };
    auto cancelled = false;
    auto pollsAtCancel = -1;

    workers.onPoll = [&]
    {
        // Cancels from inside the seventh wait, while the worker is running. The indexer can
        // notice it when that wait returns, so the count has to stay at 7.
        if (workers.launches.back().polls == 7)
        {
            cancelled = true;
            pollsAtCancel = workers.launches.back().polls;
        }
    };

    const auto totals = index (workers, library.path, { instrument ("First"), instrument ("Second") }, false, [&] { return cancelled; });

    ASSERT_EQ (workers.launches.size(), 1u);
    EXPECT_TRUE (workers.launches[0].killed);
    EXPECT_EQ (workers.launches[0].polls, pollsAtCancel) << "the worker was waited for after the cancel";
    // The worker that was killed counts as a failed instrument. The second one was not started and
    // appears in none of the totals.
    expectTotals (totals, 0, 0, 1);
}

TEST (GeneratorSoundIndexing, SummaryCarriesTheFailureAndCancelLinesWhenTheyApply)
{
    // The three numbers are sounds, drum previews and failed instruments. The first line is there
    // even when all are zero, the failure line needs at least one failure, and the cancel line
    // comes last.
    EXPECT_EQ (GeneratorSoundIndexer::summaryText ({ 0, 0, 0 }, false), "0 sounds ready, including 0 drum one-shots.");
    EXPECT_EQ (GeneratorSoundIndexer::summaryText ({ 12, 3, 0 }, true),
               "12 sounds ready, including 3 drum one-shots.\nCancelled. Completed sounds remain available.");
    EXPECT_EQ (GeneratorSoundIndexer::summaryText ({ 5, 2, 1 }, true),
               "5 sounds ready, including 2 drum one-shots.\n"
               "Some instruments did not expose compatible presets. Save their current sound from the plug-in Presets menu.\n"
               "Cancelled. Completed sounds remain available.");
}
