// Whole scans over fixture trees in a user of their own: what they examine, record, skip, commit and
// report, run through the same steps as the window's scan thread.
#include "scanning/QuelvoraHostablePaths.h"
#include "scanning/QuelvoraPluginDirectoryScanner.h"
#include "scanning/QuelvoraScannerListRules.h"
#include "tests/scanning/WholeScanSupport.h"

#include "clap_host/QuelvoraClapPluginFormat.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/WaitUntil.h"

#include <atomic>
#include <fstream>
#include <thread>

using namespace quelvora::test;
namespace fixtures = quelvora::test::fixtures;
using ScanStatus = QuelvoraPluginScanner::ScanStatus;

namespace
{
    juce::String report (const QuelvoraPluginScanner& scanner)
    {
        return quelvora::scan::reportFile (scanner).loadFileAsString();
    }
}

TEST_F (WholeScanTest, FirstScanCommitsEveryPluginAndASecondExaminesOnlyContainers)
{
    const auto instrument = installVst3 ("QuelvoraTestInstrument");
    const auto effect = installVst3 ("QuelvoraTestEffect");

    scanAll();

    auto records = recordsByPath();
    for (const auto& file : { instrument, effect })
        EXPECT_EQ (records[file].status, ScanStatus::valid) << file;

    EXPECT_EQ (records[fixtures::exampleAmpIdentifier].status, ScanStatus::valid);
    EXPECT_TRUE (workers->examinedFiles().contains (fixtures::exampleAmpIdentifier));

    // The fraction of each format's pass after every scanned file: the two VST3 bundles, no CLAP
    // file, then the LV2 amplifier, whose pass starts again from the beginning.
    EXPECT_EQ (lastFractions, (std::vector<double> { 0.5, 1.0, 1.0 }));

    // The database on disk holds exactly the catalogue in memory.
    const auto onDisk = catalogueOnDisk();
    EXPECT_EQ (onDisk->getNumTypes(), scanner->numPlugins());
    EXPECT_EQ (filesOf (*onDisk), filesOf (liveCatalogue()));
    EXPECT_TRUE (filesOf (*onDisk).contains (instrument));

    const auto firstReport = report (*scanner);
    EXPECT_TRUE (firstReport.startsWith ("QuelVORA plug-in scan report\n")) << firstReport;
    EXPECT_FALSE (firstReport.contains (juce::String (user.home().string()))) << firstReport;
    EXPECT_TRUE (firstReport.contains ("\nVALID | QuelvoraTestInstrument | ")) << firstReport;

    // Nothing changed: every known file is recorded as kept, no worker starts and the database is not
    // written again.
    const auto committed = databaseFile().loadFileAsString();
    const auto committedAt = databaseFile().getLastModificationTime();
    workers->forget();

    scanAll();

    EXPECT_TRUE (workers->examinedFiles().isEmpty()) << workers->examinedFiles().joinIntoString (", ");
    EXPECT_TRUE (lastFractions.empty()) << "the progress moved on a file that was not scanned";
    records = recordsByPath();
    EXPECT_EQ (records.size(), (size_t) filesOf (liveCatalogue()).size());

    for (const auto& [path, record] : records)
    {
        EXPECT_EQ (record.status, ScanStatus::duplicate) << path;
        EXPECT_EQ (record.detail, quelvora::scan::duplicateDetail);
        EXPECT_EQ (record.durationMs, 0);
    }

    EXPECT_EQ (databaseFile().loadFileAsString(), committed);
    EXPECT_EQ (databaseFile().getLastModificationTime(), committedAt);
    EXPECT_TRUE (report (*scanner).contains ("\nDUPLICATE | QuelvoraTestInstrument | 0 ms | Existing verified entry retained\n"));

    // A likely multi-plug-in container is examined on every scan, known or not.
    const auto suite = installVst3 ("QuelvoraTestEffect", "QuelvoraEffectSuite");

    for (int scan = 0; scan < 2; ++scan)
    {
        workers->forget();
        scanAll();

        EXPECT_EQ (workers->examinedFiles(), juce::StringArray (suite));
        EXPECT_EQ (lastFractions.size(), 1u);
        EXPECT_EQ (recordsByPath()[suite].status, ScanStatus::valid);
        EXPECT_EQ (recordsByPath()[effect].status, ScanStatus::duplicate);
    }
}

TEST_F (WholeScanTest, PedalEntriesAreQuarantinedWithoutARecordUntilTakenOffTheBlacklist)
{
    const auto instrument = installVst3 ("QuelvoraTestInstrument");
    const auto effect = installVst3 ("QuelvoraTestEffect");
    const auto suite = installVst3 ("QuelvoraTestEffect", "QuelvoraEffectSuite");

    // A scanner process died on these two: even the container stays quarantined.
    const auto pedal = quelvora::scan::pedalFile (*scanner);
    ASSERT_TRUE (pedal.replaceWithText (effect + "\n" + suite + "\n"));

    scanAll();

    auto records = recordsByPath();
    EXPECT_EQ (records.count (effect), 0u);
    EXPECT_EQ (records.count (suite), 0u);
    EXPECT_EQ (records[instrument].status, ScanStatus::valid);
    EXPECT_FALSE (workers->examinedFiles().contains (effect));

    for (const auto& file : { effect, suite })
    {
        EXPECT_TRUE (scanner->blacklistedFiles().contains (file)) << file;
        EXPECT_TRUE (catalogueOnDisk()->getBlacklistedFiles().contains (file)) << file;
        EXPECT_FALSE (report (*scanner).contains (juce::File (file).getFileNameWithoutExtension()));
    }

    EXPECT_EQ (QuelvoraPluginDirectoryScanner::readPedal (pedal), juce::StringArray (effect, suite));

    // The user gives the effect another chance: it leaves both lists and the next scan examines it.
    scanner->catalogue.takeOffBlacklist (effect);

    EXPECT_FALSE (scanner->blacklistedFiles().contains (effect));
    EXPECT_EQ (QuelvoraPluginDirectoryScanner::readPedal (pedal), juce::StringArray (suite));

    scanAll();

    records = recordsByPath();
    EXPECT_EQ (records[effect].status, ScanStatus::valid);
    EXPECT_EQ (records.count (suite), 0u);
    EXPECT_TRUE (filesOf (*catalogueOnDisk()).contains (effect));
}

// A scanner process that ends in the middle of a scan, after a plug-in crashed its worker: what the
// scan had committed (to the database or its journal) is what the next start finds, the crashed
// plug-in quarantined, and the database it writes is the one the scan's own closing commit writes.
TEST_F (WholeScanTest, AScanThatEndsBeforeItsCommitIsTakenUpWholeByTheNextStart)
{
    const auto instrument = installVst3 ("QuelvoraTestInstrument");
    const auto aborting = juce::String (fixtures::copyVst3Bundle ("QuelvoraAbortingPlugin", user.home() / ".vst3").string());

    auto scan = QuelvoraPluginScan::beginScan (*scanner, false);
    ASSERT_NE (scan, nullptr);
    RecordedProgress progress;

    // The process ends once both VST3 files are examined, before any other format's pass.
    scan->run (quelvora::scan::gatherSearchFolders (scanner->formatManager, {}), progress,
               [this] { return scanner->scanRecords().size() >= 2; });
    ASSERT_EQ (recordsByPath()[aborting].status, ScanStatus::crashed);

    // What that process leaves in its database folder, taken by the next process's start.
    const auto left = juce::File (juce::String ((user.root() / "next").string()));
    const QuelvoraUserDataPaths next (left);

    for (const auto& file : folders->pluginDatabase.findChildFiles (juce::File::findFiles, false))
        ASSERT_TRUE (file.copyFileTo (next.pluginDatabase.getChildFile (file.getFileName())));

    const auto restarted = std::make_unique<QuelvoraPluginScanner> (next);
    EXPECT_FALSE (QuelvoraDatabaseFolder (next.pluginDatabase).journal.exists());
    EXPECT_EQ (filesOf (*restarted->copyOfCatalogue()), juce::StringArray (instrument));
    EXPECT_TRUE (restarted->blacklistedFiles().contains (aborting));

    ASSERT_TRUE (scan->finish (false));
    EXPECT_EQ (next.pluginDatabase.getChildFile ("plugin_database.xml").loadFileAsString(), databaseFile().loadFileAsString());
}

TEST_F (WholeScanTest, APluginWritingAHostileResultFailsAndTheScanGoesOn)
{
    // Each plug-in's library, once loaded by the worker, writes a document where the worker's result
    // belongs and ends the worker as a success: nested 200,000 levels deep, the same with its tags
    // written in overlong UTF-8 (plain text to a reader of bytes), and a short one hidden the same way
    // on which the framework's reader never ends. The scanner reading any of them with the framework's
    // reader would overflow its own stack or stay in the parser for ever.
    const struct
    {
        const char* fixture;
        const char* reason;
    } hostileResults[] = {
        { "QuelvoraNestingOutputPlugin", "nests elements deeper than 8 levels" },
        { "QuelvoraOverlongOutputPlugin", "is not UTF-8 in its shortest form at byte 61" },
        { "QuelvoraLoopingOutputPlugin", "is not UTF-8 in its shortest form at byte 61" },
    };

    std::map<juce::String, const char*> reasons;

    for (const auto& hostile : hostileResults)
        reasons[installVst3 (hostile.fixture)] = hostile.reason;

    const auto effect = installVst3 ("QuelvoraTestEffect");
    CapturedLog log;

    scanAll();

    auto records = recordsByPath();
    const auto refusals = log.lines().joinIntoString ("\n");

    for (const auto& [hostile, reason] : reasons)
    {
        SCOPED_TRACE (hostile);
        EXPECT_EQ (records[hostile].status, ScanStatus::failed);
        EXPECT_EQ (records[hostile].detail, "Worker returned malformed metadata");
        EXPECT_FALSE (filesOf (*catalogueOnDisk()).contains (hostile));
        EXPECT_TRUE (scanner->blacklistedFiles().contains (hostile));

        const auto start = refusals.indexOf ("[PLUGIN SCANNER] Refused the scan worker's result for " + hostile + ": ");
        ASSERT_GE (start, 0) << refusals;
        EXPECT_TRUE (refusals.substring (start).upToFirstOccurrenceOf ("\n", false, false).contains (reason)) << refusals;
    }

    EXPECT_EQ (records[effect].status, ScanStatus::valid);
    EXPECT_TRUE (filesOf (*catalogueOnDisk()).contains (effect));
}

namespace
{
    /** Keeps every line written to the framework's logger together with the entries the pedal file
        held when the line was written. */
    class PedalWatchingLog : public juce::Logger
    {
    public:
        explicit PedalWatchingLog (const juce::File& pedalToWatch)
            : pedal (pedalToWatch), previous (juce::Logger::getCurrentLogger())
        {
            juce::Logger::setCurrentLogger (this);
        }

        ~PedalWatchingLog() override { juce::Logger::setCurrentLogger (previous); }

        std::vector<std::pair<juce::String, juce::StringArray>> linesWithPedal() const
        {
            const juce::ScopedLock sl (lock);
            return lines;
        }

    private:
        void logMessage (const juce::String& message) override
        {
            const juce::ScopedLock sl (lock);
            lines.emplace_back (message, QuelvoraPluginDirectoryScanner::readPedal (pedal));
        }

        const juce::File pedal;
        juce::Logger* previous;
        juce::CriticalSection lock;
        std::vector<std::pair<juce::String, juce::StringArray>> lines;
    };
}

TEST_F (WholeScanTest, ABundleWithHostileModuleInformationIsExaminedWhileThePedalNamesIt)
{
    // An aborting bundle whose module information holds 200,000 opening brackets written in overlong
    // UTF-8: an array nested that deep to the framework's JSON reader, which the scanner's own
    // container test would run into before any worker starts.
    const auto hostile = installVst3 ("QuelvoraAbortingPlugin", "QuelvoraOverlongModuleInfo");
    const auto effect = installVst3 ("QuelvoraTestEffect");
    const auto moduleInfo = QuelvoraHostablePaths::moduleInformationFile (hostile);
    ASSERT_TRUE (plantBytes (moduleInfo, "{\"Classes\":" + overlongNestedJson (200000) + "}"));

    PedalWatchingLog log (quelvora::scan::pedalFile (*scanner));
    scanAll();

    auto records = recordsByPath();
    EXPECT_EQ (records[hostile].status, ScanStatus::crashed);
    EXPECT_TRUE (scanner->blacklistedFiles().contains (hostile));
    EXPECT_EQ (records[effect].status, ScanStatus::valid);

    // Every reading of the file is refused. The first two are the scan's own examination of the bundle
    // (the container test before the duplicate decision, and the watchdog's choice), and each happens
    // while the pedal names the bundle: had the reading ended the scanner, the next start would have
    // quarantined it. Later passes read it again while they review the blacklist.
    const auto refusal = "[PLUGIN SCANNER] Refused " + moduleInfo.getFullPathName() + " is not UTF-8 in its shortest form at byte 12";
    std::vector<bool> pedalNamedIt;

    for (const auto& [line, pedalEntries] : log.linesWithPedal())
    {
        if (line.contains (moduleInfo.getFullPathName()))
        {
            EXPECT_EQ (line, refusal);
            pedalNamedIt.push_back (pedalEntries.contains (hostile));
        }
    }

    ASSERT_GE (pedalNamedIt.size(), 2u);
    EXPECT_TRUE (pedalNamedIt[0]);
    EXPECT_TRUE (pedalNamedIt[1]);
    EXPECT_TRUE (QuelvoraPluginDirectoryScanner::readPedal (quelvora::scan::pedalFile (*scanner)).isEmpty());
}

TEST_F (WholeScanTest, CancelledRescanReportsTheCancelledFileAndGetsTheCatalogueBack)
{
    scanVerifiedCatalogue ({ "QuelvoraTestInstrument", "QuelvoraTestEffect" });
    const auto before = filesOf (liveCatalogue());
    ASSERT_GE (before.size(), 3);

    const auto hanging = installVst3 ("QuelvoraHangingPlugin");
    auto scan = QuelvoraPluginScan::beginScan (*scanner, true);
    ASSERT_NE (scan, nullptr);

    // Set aside and committed empty: the database refills as the rescan verifies files.
    juce::StringArray setAside;
    for (const auto& type : scan->setAsideDescriptions())
        setAside.addIfNotAlreadyThere (type.fileOrIdentifier);
    setAside.sort (false);
    EXPECT_EQ (setAside, before);
    EXPECT_EQ (scanner->numPlugins(), 0);
    EXPECT_EQ (catalogueOnDisk()->getNumTypes(), 0);

    std::atomic<bool> stop { false };
    RecordedProgress progress;

    std::thread scanThread ([&]
    {
        scan->run (quelvora::scan::gatherSearchFolders (scanner->formatManager, {}), progress, [&] { return stop.load(); });
    });

    // The cancel comes while the hanging plug-in's worker runs.
    const auto workerRuns = quelvora::test::waitUntil ([&] { return ! quelvora::test::processesMentioning ("--plugin=" + hanging.toStdString()).empty(); },
                                                       std::chrono::seconds (10));
    scanner->cancelRequested = true;
    stop = true;
    scanThread.join();
    ASSERT_TRUE (workerRuns);

    const auto text = report (*scanner);
    EXPECT_TRUE (text.contains ("\nCancelled: 1\n")) << text;
    EXPECT_TRUE (text.contains ("\nCANCELLED | QuelvoraHangingPlugin | ")) << text;

    scan->finish (true);

    EXPECT_TRUE (scan->setAsideDescriptions().isEmpty());
    EXPECT_EQ (filesOf (liveCatalogue()), before);
    EXPECT_EQ (filesOf (*catalogueOnDisk()), before);
}

TEST_F (WholeScanTest, RestoreSkipsWhatIsPresentAgainOrBlacklisted)
{
    const auto description = [] (const juce::String& file, int uid)
    {
        juce::PluginDescription d;
        d.name = juce::File (file).getFileNameWithoutExtension();
        d.pluginFormatName = "VST3";
        d.fileOrIdentifier = file;
        d.uniqueId = uid;
        return d;
    };

    const auto present = description ("/plugins/Present.vst3", 1);
    const auto missing = description ("/plugins/Missing.vst3", 2);
    const auto quarantined = description ("/plugins/Quarantined.vst3", 3);

    auto rescanned = present;
    rescanned.version = "2.0";
    liveCatalogue().addType (rescanned);
    liveCatalogue().addToBlacklist (quarantined.fileOrIdentifier);

    const QuelvoraCatalogue::Hold hold (scanner->catalogue);
    ASSERT_TRUE (hold.isHeld());
    ASSERT_TRUE (scanner->catalogue.putBack ({ present, missing, quarantined }));

    const auto types = scanner->plugins();
    ASSERT_EQ (types.size(), 2);
    EXPECT_EQ (liveCatalogue().getTypeForFile (present.fileOrIdentifier)->version, "2.0");
    EXPECT_NE (liveCatalogue().getTypeForFile (missing.fileOrIdentifier), nullptr);
    EXPECT_EQ (liveCatalogue().getTypeForFile (quarantined.fileOrIdentifier), nullptr);
}

TEST_F (WholeScanTest, CustomFoldersAreSearchedAfterTheDefaultsTrimmedAndOnce)
{
    const auto defaults = quelvora::scan::gatherSearchFolders (scanner->formatManager, {});
    ASSERT_FALSE (defaults.isEmpty());

    const auto home = juce::String (user.home().string());
    const auto custom = juce::String (fixtures::customLv2Folder());
    const auto searched = quelvora::scan::gatherSearchFolders (scanner->formatManager, {
        "  " + custom + "\t", "   ", "", custom, defaults[0].toUpperCase(), home + "/Extra", home + "/extra" });

    juce::StringArray expected (defaults);
    expected.add (custom);
    expected.add (home + "/Extra");
    EXPECT_EQ (searched, expected);

    for (int i = 0; i < defaults.size(); ++i)
        for (int j = i + 1; j < defaults.size(); ++j)
            EXPECT_FALSE (defaults[i].equalsIgnoreCase (defaults[j])) << defaults[i];

    // The custom LV2 folder, blanks and all, is searched and its plug-in verified in a worker that is
    // told the same folder.
    ASSERT_TRUE (folders->pluginDatabase.getChildFile ("custom_folders.txt").replaceWithText ("  " + custom + "\t\n"));
    scanAll (false, { "  " + custom + "\t" });

    EXPECT_EQ (recordsByPath()[fixtures::customLv2Identifier].status, ScanStatus::valid);
    EXPECT_TRUE (filesOf (*catalogueOnDisk()).contains (fixtures::customLv2Identifier));
}

// A format's host takes whatever folder it is given for its own kind: the LV2 host loads every
// sub-folder as a bundle. An LV2 bundle put into a VST3 or CLAP default folder is therefore found only
// when the LV2 host is given that folder too; a custom folder is every format's.
TEST_F (WholeScanTest, EachFormatSearchesOnlyItsOwnDefaultFoldersAndTheCustomOnes)
{
    const auto custom = juce::String ((user.root() / "custom").string());
    const auto searched = quelvora::scan::gatherSearchFolders (scanner->formatManager, { custom });
    const auto home = juce::String (user.home().string());

    struct FolderCase
    {
        const char* format;
        juce::StringArray expected;
    };

    for (const auto& c : { FolderCase { "VST3", { home + "/.vst3", custom } },
                           FolderCase { "CLAP", { home + "/.clap", custom } },
                           FolderCase { "LV2", { home + "/.lv2", custom } } })
    {
        int index = 0;

        while (scanner->formatManager.getFormat (index)->getName() != c.format)
            ++index;

        EXPECT_EQ (quelvora::scan::foldersOfFormat (scanner->formatManager, index, searched), c.expected) << c.format;
    }

    for (const auto* otherFolder : { ".vst3", ".clap" })
    {
        SCOPED_TRACE (otherFolder);
        std::filesystem::create_directories (user.home() / otherFolder);
        std::filesystem::copy (std::filesystem::path (fixtures::customLv2Folder()) / "quelvora-custom-amp.lv2",
                               user.home() / otherFolder / "quelvora-custom-amp.lv2", std::filesystem::copy_options::recursive);
        makeScanner();
        scanAll();

        // The LV2 pass ran: its own folder's amplifier has a record.
        EXPECT_EQ (recordsByPath().count (fixtures::exampleAmpIdentifier), 1u);
        EXPECT_EQ (recordsByPath().count (fixtures::customLv2Identifier), 0u);
        std::filesystem::remove_all (user.home() / otherFolder / "quelvora-custom-amp.lv2");
    }
}

// The class a worker gives an LV2 plug-in is what the window's row and its type filter read: an LV2
// instrument is listed under the instruments with the class's own label in its summary.
TEST_F (WholeScanTest, LV2InstrumentsAreListedUnderTheInstrumentsWithTheirClass)
{
    std::filesystem::copy (fixtures::lv2ClassesFolder() / "quelvora-classes.lv2", user.home() / ".lv2" / "quelvora-classes.lv2",
                           std::filesystem::copy_options::recursive);
    scanAll();

    const auto dot = quelvora::scannerlist::summarySeparator;
    const auto instruments = quelvora::scannerlist::visibleTypes (scanner->plugins(), quelvora::scannerlist::instruments,
                                                                  quelvora::scannerlist::byName, {}, {});
    ASSERT_EQ (instruments.size(), 1);
    EXPECT_EQ (instruments[0].name, "Quelvora Test LV2 Instrument");
    EXPECT_EQ (quelvora::scannerlist::describe (instruments[0], "Instrument", "Effect"),
               "Instrument" + dot + "Instrument Plugin" + dot + "LV2" + dot + "0 in / 2 out");

    juce::StringArray effects;

    for (const auto& d : quelvora::scannerlist::visibleTypes (scanner->plugins(), quelvora::scannerlist::effects,
                                                              quelvora::scannerlist::byName, {}, {}))
        effects.add (quelvora::scannerlist::describe (d, "Instrument", "Effect"));

    const juce::StringArray expectedEffects { "Effect" + dot + "MIDI Plugin" + dot + "LV2",
                                              "Effect" + dot + "Amplifier Plugin" + dot + "LV2" + dot + "1 in / 1 out" };
    EXPECT_EQ (effects, expectedEffects);
}

// The one scan of the machine's own default folders: whatever is installed there, the user's own
// plug-ins are among them and every record has a known outcome.
TEST_F (WholeScanTest, WithoutTheTestLimitTheFormatsOwnDefaultFoldersAreScanned)
{
    const auto instrument = installVst3 ("QuelvoraTestInstrument");
    setenv (QuelvoraHostablePaths::testPluginRootVariable, "", 1);
    makeScanner();

    const auto folders = quelvora::scan::gatherSearchFolders (scanner->formatManager, {});

    for (const auto* folder : { "/usr/lib/vst3", "/usr/local/lib/vst3" })
        EXPECT_TRUE (folders.contains (folder)) << folders.joinIntoString (";");

    EXPECT_TRUE (folders.contains (juce::String ((user.home() / ".vst3").string())));

    scanAll();

    EXPECT_EQ (recordsByPath()[instrument].status, ScanStatus::valid);
    EXPECT_EQ (recordsByPath()[fixtures::exampleAmpIdentifier].status, ScanStatus::valid);

    for (const auto& [path, record] : recordsByPath())
        EXPECT_NE (QuelvoraPluginScanner::statusToString (record.status), "UNKNOWN") << path;

    EXPECT_EQ (filesOf (*catalogueOnDisk()), filesOf (liveCatalogue()));
}

// Links in a scan folder that loop: a link to its own folder, and two links to each other's parents.
// Each real folder is walked once and each real bundle scanned and catalogued once, under its path
// without links.
TEST_F (WholeScanTest, LinkLoopsInAScanFolderListEachPluginOnce)
{
    namespace fs = std::filesystem;

    struct Link { const char* at; const char* target; };
    struct Case
    {
        const char* description;
        std::vector<std::pair<const char*, const char*>> bundles;   // fixture, folder below the scan folder
        std::vector<Link> links;
    };

    for (const auto& c : std::vector<Case> {
             { "a link to its own folder", { { "QuelvoraTestEffect", "" } }, { { "self", "." } } },
             { "links to each other's parents", { { "QuelvoraTestEffect", "a" }, { "QuelvoraTestInstrument", "b" } },
               { { "a/to-b", "../b" }, { "b/to-a", "../a" } } } })
    {
        SCOPED_TRACE (c.description);
        const auto folder = user.root() / "custom" / c.description;
        fs::create_directories (folder);
        juce::StringArray expected;

        for (const auto& [fixture, below] : c.bundles)
            expected.add (fixtures::copyVst3Bundle (fixture, folder / below).c_str());

        for (const auto& link : c.links)
            fs::create_directory_symlink (link.target, folder / link.at);

        juce::VST3PluginFormat vst3;
        auto listed = QuelvoraPluginDirectoryScanner::findPluginFiles (vst3, juce::FileSearchPath (folder.c_str()));
        listed.sort (false);
        expected.sort (false);
        EXPECT_EQ (listed.joinIntoString ("\n"), expected.joinIntoString ("\n"));

        makeScanner();
        scanAll (false, { folder.c_str() });

        juce::StringArray recorded;

        for (const auto& [path, record] : recordsByPath())
            if (path.endsWith (".vst3"))
                recorded.add (path);

        recorded.sort (false);
        EXPECT_EQ (recorded.joinIntoString ("\n"), expected.joinIntoString ("\n"));

        int entries = 0;

        for (const auto& type : catalogueOnDisk()->getTypes())
            entries += type.fileOrIdentifier.startsWith (folder.c_str()) ? 1 : 0;

        EXPECT_EQ (entries, expected.size());
    }
}

// The CLAP format's own search ends a link loop at its depth limit, having met the same file under
// many paths; the scan keeps the first of them.
TEST_F (WholeScanTest, AFileFoundUnderSeveralLinkedPathsIsListedOnce)
{
    namespace fs = std::filesystem;
    const auto folder = user.root() / "clap loop";
    fs::create_directories (folder);
    std::ofstream (folder / "plug-in.clap") << "not loaded here";
    fs::create_directory_symlink (".", folder / "self");

    QuelvoraClapPluginFormat clap;
    const auto listed = clap.searchPathsForPlugins (juce::FileSearchPath (folder.c_str()), true);
    ASSERT_GT (listed.size(), 1) << "the format's search no longer meets the file twice";

    const auto kept = QuelvoraPluginDirectoryScanner::onePerRealFile (listed);
    ASSERT_EQ (kept.size(), 1) << kept.joinIntoString ("\n");
    EXPECT_EQ (kept[0], listed[0]);
    EXPECT_TRUE (fs::equivalent (kept[0].toStdString(), folder / "plug-in.clap"));

    // Identifiers, which name no file, are all kept.
    const juce::StringArray identifiers { "urn:a", "urn:b", "urn:a" };
    EXPECT_EQ (QuelvoraPluginDirectoryScanner::onePerRealFile (identifiers), identifiers);
}

// The framework's LV2 specification bundles live in the user's cache, written once; a damaged copy is
// written again whole, and hidden copies that killed writers left are swept once they are old.
TEST_F (WholeScanTest, LV2SpecificationBundlesAreKeptWholeInTheUsersCache)
{
    namespace fs = std::filesystem;
    const auto cache = juce::LV2PluginFormat::getResourceCacheFolder();
    ASSERT_TRUE (cache.isAChildOf (juce::File (user.cacheHome().c_str()))) << cache.getFullPathName();

    const auto manifest = cache.getChildFile ("instance-access.lv2").getChildFile ("manifest.ttl");
    const auto size = manifest.getSize();
    ASSERT_GT (size, 0) << "the scanner's LV2 format wrote no bundles";

    const auto leftBehind = [&] (const juce::String& suffix, bool old)
    {
        const auto copy = cache.getSiblingFile ("." + cache.getFileName() + "-" + suffix);
        EXPECT_TRUE (copy.getChildFile ("partial.ttl").create().wasOk());

        if (old)
        {
            EXPECT_TRUE (copy.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1)));
        }

        return copy;
    };

    const auto killedLongAgo = leftBehind ("0123abcd", true);
    const auto beingWritten = leftBehind ("4567cdef", false);
    ASSERT_TRUE (manifest.replaceWithText ("@prefix"));

    {
        juce::LV2PluginFormat another;
    }

    EXPECT_EQ (manifest.getSize(), size);
    EXPECT_FALSE (killedLongAgo.exists());
    EXPECT_TRUE (beingWritten.exists());
}
