/*
 * Runs the real scanner on a throwaway user folder and checks what it leaves in memory, on disk
 * and in the log. A test that needs a catalogue writes the database first and constructs the
 * scanner afterwards, because construction loads and filters it. Destruction commits once more, so
 * tests about the file at shutdown keep the scanner in an inner block and look after it has
 * closed. The fixture's paths lie under one temporary root. The start-up facts lie outside it, so
 * the test that raises their flags lowers them again. The last test shares one scanner between
 * three threads.
 */
#include "scanning/QuelvoraPluginScanner.h"
#include "scanning/QuelvoraPluginScanner.h"

#include "app/StartupHandOvers.h"
#include "scanning/QuelvoraPluginScan.h"
#include "tests/support/CapturedLog.h"
#include "tests/scanning/DatabaseStoreTestAccess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using Status = QuelvoraPluginScanner::ScanStatus;
using quelvora::test::CapturedLog;

namespace
{
    // Counted in the captured log by the failed-commit test, so it has to change together with the
    // text that the scanner logs.
    constexpr const char* commitFailedLine = "[PLUGIN SCANNER] Could not commit database; previous catalogue retained.";

    /** A folder set under a temporary root, with a plug-in folder beside it. */
    class Scanner : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // createTempFile only picks an unused name and creates nothing, which leaves the path
            // free to become a folder. The database path is only named here too: a test that
            // writes no database starts without one.
            root = juce::File::createTempFile ("scanner");
            ASSERT_TRUE (root.createDirectory());
            folders = std::make_unique<QuelvoraUserDataPaths> (root.getChildFile ("user"));
            database = folders->pluginDatabase.getChildFile ("plugin_database.xml");
            plugins = root.getChildFile ("plugins");
            ASSERT_TRUE (plugins.createDirectory());
        }

        // Scanners are locals of the test bodies, so their destructors have already made the last
        // commit when the tree is deleted.
        void TearDown() override
        {
            folders.reset();
            root.deleteRecursively();
        }

        // Makes a real folder, the shape of a VST3 bundle on Linux. An existing folder counts as
        // success, so a name may be used twice. EXPECT is used because ASSERT cannot return from a
        // function that has a result.
        juce::String bundle (const juce::String& name) const
        {
            const auto f = plugins.getChildFile (name);
            EXPECT_TRUE (f.createDirectory().wasOk());
            return f.getFullPathName();
        }

        // The text inside does not matter, only that the path is a file and not a folder: the
        // loading test keeps a CLAP entry of this kind and loses one that is a folder.
        juce::String regularFile (const juce::String& name) const
        {
            const auto f = plugins.getChildFile (name);
            EXPECT_TRUE (f.replaceWithText ("binary"));
            return f.getFullPathName();
        }

        // Builds the path and leaves the disk alone, for entries whose plug-in is gone.
        juce::String missing (const juce::String& name) const { return plugins.getChildFile (name).getFullPathName(); }

        /** Writes a database of (name, format, file) entries and blacklisted files. */
        void writeDatabase (const std::vector<std::array<juce::String, 3>>& entries, const juce::StringArray& blacklisted = {}) const
        {
            juce::XmlElement rootElement ("KNOWNPLUGINS");
            // Each entry gets its own uid, counted in hex from 1. The list treats descriptions
            // with the same file and ids as duplicates and keeps one, so without this "Rack One"
            // and "Rack Two", which share a bundle, would collapse before the filter under test
            // saw them.
            int uid = 1;

            for (const auto& [name, format, file] : entries)
            {
                auto* e = rootElement.createNewChildElement ("PLUGIN");
                e->setAttribute ("name", name);
                e->setAttribute ("format", format);
                e->setAttribute ("file", file);
                e->setAttribute ("uid", juce::String::toHexString (uid++));
            }

            for (const auto& file : blacklisted)
                rootElement.createNewChildElement ("BLACKLISTED")->setAttribute ("id", file);

            ASSERT_TRUE (rootElement.writeTo (database));
        }

        // Sorted, so that tests do not depend on the catalogue's order. The false means that
        // letter case counts; expected names have to be written in that same order.
        static juce::StringArray namesIn (const juce::KnownPluginList& list)
        {
            juce::StringArray names;

            for (const auto& d : list.getTypes())
                names.add (d.name);

            names.sort (false);
            return names;
        }

        // Used on both sides of blacklist comparisons, because the order of full paths under a
        // random root cannot be written down in advance.
        static juce::StringArray sorted (juce::StringArray a)
        {
            a.sort (false);
            return a;
        }

        juce::File root, database, plugins;
        std::unique_ptr<QuelvoraUserDataPaths> folders;
    };
}

TEST_F (Scanner, OwnsTheThreeFormatsInScanOrder)
{
    QuelvoraPluginScanner scanner (*folders);

    // The count comes first and is fatal: with fewer formats, the getFormat calls below could
    // return null and be dereferenced.
    ASSERT_EQ (scanner.formatManager.getNumFormats(), 3);
    EXPECT_EQ (scanner.formatManager.getFormat (0)->getName(), "VST3");
    EXPECT_EQ (scanner.formatManager.getFormat (1)->getName(), "CLAP");
    EXPECT_EQ (scanner.formatManager.getFormat (2)->getName(), "LV2");
    EXPECT_EQ (scanner.catalogue.databaseStore().databaseFile, database);
}

TEST_F (Scanner, LoadingDropsWhatCannotBeHostedAndForcesTheNextCommit)
{
    const auto good = bundle ("Good.vst3");
    const auto shell = bundle ("Studio Rack.vst3");

    // Five of the eleven entries survive. Two may share one bundle, and an LV2 identifier needs no
    // file. The others go for one reason each: a blank name, a format name in the wrong letter
    // case, a format that is not among the three, a missing bundle, an LV2 entry holding a path
    // instead of an identifier, and a CLAP that is a folder.
    writeDatabase ({
        { "Good", "VST3", good },
        { "Rack One", "VST3", shell },
        { "Rack Two", "VST3", shell },
        { "Synth", "CLAP", regularFile ("Synth.clap") },
        { "Amp", "LV2", "urn:quelvora:amp" },
        { "   ", "VST3", good },
        { "Lower", "vst3", good },
        { "Unit", "AU", good },
        { "Gone", "VST3", missing ("Gone.vst3") },
        { "Bundle Path", "LV2", "/usr/lib/lv2/amp.lv2" },
        { "Folder Clap", "CLAP", bundle ("Folder.clap") },
    });
    const auto original = database.loadFileAsString();

    {
        QuelvoraPluginScanner scanner (*folders);
        EXPECT_EQ (namesIn (*scanner.copyOfCatalogue()), juce::StringArray ("Amp", "Good", "Rack One", "Rack Two", "Synth"));
        // An empty text means that the store does not take the filtered list for what is on disk.
        // Otherwise the destructor's commit could find nothing new and leave the dropped entries
        // in the file.
        EXPECT_TRUE (QuelvoraPluginDatabaseStore::TestAccess::lastCommittedXml (scanner.catalogue.databaseStore()).isEmpty());
    }

    // The destructor's commit wrote the cleaned catalogue and kept the original as the backup.
    juce::KnownPluginList reread;
    reread.recreateFromXml (*juce::parseXML (database));
    EXPECT_EQ (namesIn (reread), juce::StringArray ("Amp", "Good", "Rack One", "Rack Two", "Synth"));
    EXPECT_EQ (QuelvoraDatabaseFolder::around (database).backup.loadFileAsString(), original);
}

TEST_F (Scanner, AnUnchangedCatalogueIsNotRewrittenAtShutdown)
{
    // The blacklisted file does not exist either, yet its entry must not count as a change: a
    // missing file is dropped from the plug-in entries but stays blacklisted.
    writeDatabase ({ { "Good", "VST3", bundle ("Good.vst3") } }, { missing ("Crash.vst3") });
    // An old time, so that a rewrite would show as the present one. Months count from 0 here,
    // which makes this 1 February.
    const auto modified = juce::Time (2001, 1, 1, 0, 0);
    ASSERT_TRUE (database.setLastModificationTime (modified));

    {
        QuelvoraPluginScanner scanner (*folders);
        EXPECT_FALSE (QuelvoraPluginDatabaseStore::TestAccess::lastCommittedXml (scanner.catalogue.databaseStore()).isEmpty());
    }

    EXPECT_EQ (database.getLastModificationTime(), modified);
    EXPECT_FALSE (QuelvoraDatabaseFolder::around (database).backup.exists());
}

TEST_F (Scanner, LikelyContainersLeaveTheBlacklistAtConstruction)
{
    const auto twoClasses = bundle ("Pair.vst3");
    // create() also makes the missing parent folders, which writing the text would not do.
    ASSERT_TRUE (juce::File (twoClasses).getChildFile ("Contents/Resources/moduleinfo.json").create().wasOk());
    ASSERT_TRUE (juce::File (twoClasses).getChildFile ("Contents/Resources/moduleinfo.json").replaceWithText (
        R"({ "Classes": [ { "Category": "Audio Module Class", "Name": "A" }, { "Category": "Audio Module Class", "Name": "B" } ] })"));

    const auto crash = missing ("Crash.vst3");
    // Two of the five entries leave: "Big Shell.vst3", which is not on disk and can only be told
    // by its name, and "Pair.vst3", whose name says nothing but whose moduleinfo.json lists two
    // audio classes. The word "shell" alone is not enough, as the LV2 identifier and the CLAP file
    // stay.
    writeDatabase ({}, { missing ("Big Shell.vst3"), crash, twoClasses, "urn:quelvora:shell", missing ("Shell.clap") });

    QuelvoraPluginScanner scanner (*folders);
    EXPECT_EQ (sorted (scanner.blacklistedFiles()), sorted ({ crash, "urn:quelvora:shell", missing ("Shell.clap") }));
}

TEST_F (Scanner, FactsHandedOverAtStartUpReplaceTheFileChecks)
{
    const auto existing = bundle ("Existing.vst3");
    const auto absent = missing ("Absent.vst3");
    const auto shell = missing ("Big Shell.vst3");
    const auto plain = missing ("Plain.vst3");
    const auto unknownShell = missing ("Other Suite.vst3");
    writeDatabase ({ { "Existing", "VST3", existing }, { "Absent", "VST3", absent }, { "Checked", "VST3", bundle ("Checked.vst3") } },
                   { shell, plain, unknownShell });

    auto facts = std::make_shared<quelvora::startup::PluginDatabaseFacts::Facts>();
    // The verdicts contradict what the disk and the names would say, so the result shows which
    // source was used: the existing bundle is called unhostable and the absent one hostable, "Big
    // Shell" no container and "Plain" one. "Checked" and "Other Suite" are left out, to show that
    // the usual checks still apply to them.
    facts->hostable = { { existing, false }, { absent, true } };
    facts->multiPluginContainers = { { shell, false }, { plain, true } };

    auto& state = quelvora::startup::PluginDatabaseFacts::state();
    {
        // The facts must be in place before the scanner is constructed, as its constructor uses
        // them. The lock is released first, so that the constructor can take the same mutex.
        std::lock_guard<std::mutex> lock (state.mutex);
        state.databaseFile = database;
        state.pending = state.ready = true;
        state.facts = facts;
    }

    QuelvoraPluginScanner scanner (*folders);

    {
        // The state outlives this test, so a scanner constructed later in the same process must
        // not find these verdicts waiting.
        std::lock_guard<std::mutex> lock (state.mutex);
        state.pending = state.ready = false;
        state.databaseFile = juce::File();
    }

    // Verdicts of the hand-over count as they are; paths it does not know are checked on disk.
    EXPECT_EQ (namesIn (*scanner.copyOfCatalogue()), juce::StringArray ("Absent", "Checked"));
    EXPECT_EQ (sorted (scanner.blacklistedFiles()), sorted ({ shell }));
}

TEST_F (Scanner, WithoutAnyDatabaseTheCatalogueStartsEmptyAndNothingIsWritten)
{
    {
        QuelvoraPluginScanner scanner (*folders);
        EXPECT_EQ (scanner.numPlugins(), 0);
        EXPECT_TRUE (scanner.blacklistedFiles().isEmpty());
        // Gives the scanner two chances to write, here and in its destructor; an empty catalogue
        // with no file behind it must use neither.
        scanner.catalogue.commit();
    }

    EXPECT_FALSE (database.exists());
    EXPECT_FALSE (QuelvoraDatabaseFolder::around (database).backup.exists());
}

// A rescan of verified entries empties the catalogue only once the entries are kept beside the
// database; when they cannot be, the catalogue stays as it is, on disk too.
TEST_F (Scanner, ARescanThatCannotSetTheCatalogueAsideLeavesItInPlace)
{
    writeDatabase ({ { "Good", "VST3", bundle ("Good.vst3") } });
    const auto before = database.loadFileAsString();
    CapturedLog log;
    QuelvoraPluginScanner scanner (*folders);

    // The set-aside file's place is taken by a folder.
    ASSERT_TRUE (QuelvoraDatabaseFolder::around (database).setAside.getChildFile ("occupied").create().wasOk());

    const auto scan = QuelvoraPluginScan::beginScan (scanner, true);

    // The scan still begins. Nothing was set aside, so the one entry must still be in the live
    // catalogue, or it would be in neither place.
    ASSERT_NE (scan, nullptr);
    EXPECT_TRUE (scan->setAsideDescriptions().isEmpty());
    EXPECT_EQ (scanner.numPlugins(), 1);
    EXPECT_EQ (database.loadFileAsString(), before);
    EXPECT_EQ (log.count ("[PLUGIN SCANNER] Could not set the verified catalogue aside; it stays in place for this scan."), 1);
}

TEST_F (Scanner, AFailedCommitIsLoggedOnEveryAttemptAndChangesNothing)
{
    writeDatabase ({ { "Good", "VST3", bundle ("Good.vst3") } });
    const auto before = database.loadFileAsString();
    // Declared outside the block, so that it is still capturing when the scanner's destructor
    // commits.
    CapturedLog log;

    {
        QuelvoraPluginScanner scanner (*folders);
        // Makes the list differ from the loaded database. An unchanged catalogue is not written,
        // so without this entry the commit would never reach the blocked backup.
        juce::PluginDescription added;
        added.name = "Added";
        added.pluginFormatName = "LV2";
        added.fileOrIdentifier = "urn:quelvora:added";
        scanner.catalogue.list().addType (added);

        // The backup's place is taken by a folder: the commit cannot keep the old database safe.
        const auto backup = QuelvoraDatabaseFolder::around (database).backup;
        ASSERT_TRUE (backup.getChildFile ("occupied").create().wasOk());

        scanner.catalogue.commit();
        // A failed commit must not be remembered as done: if it were, this second one would find
        // nothing new and log nothing, and the count would stay at 1.
        scanner.catalogue.commit();
        EXPECT_EQ (log.count (commitFailedLine), 2);
        EXPECT_EQ (scanner.numPlugins(), 2);
    }

    EXPECT_EQ (log.count (commitFailedLine), 3) << "the destructor's commit fails the same way";
    EXPECT_EQ (database.loadFileAsString(), before);
}

//==============================================================================
TEST_F (Scanner, RecordsKeepTheLatestOutcomePerPathInFirstOrder)
{
    // Five outcomes give four records. The second outcome for "A.vst3" replaces the first but
    // keeps its place at index 0, while "a.vst3" is a path of its own. The negative duration of -5
    // is stored as 0.
    QuelvoraPluginScanner scanner (*folders);
    scanner.records.record ("/plugins/A.vst3", Status::crashed, "worker died", 900);
    scanner.records.record ("urn:quelvora:amp", Status::valid, "", 12);
    scanner.records.record ("/plugins/a.vst3", Status::rejected, "other case, other path", 0);
    scanner.records.record ("/plugins/A.vst3", Status::timedOut, "killed by the watchdog", -5);
    scanner.records.record ("/", Status::failed, "root", 1);

    const auto records = scanner.scanRecords();
    ASSERT_EQ (records.size(), 4);

    const auto& first = records.getReference (0);
    EXPECT_EQ (first.path, "/plugins/A.vst3");
    EXPECT_EQ (first.displayName, "A");
    EXPECT_EQ (first.status, Status::timedOut);
    EXPECT_EQ (first.detail, "killed by the watchdog");
    EXPECT_EQ (first.durationMs, 0);

    // An identifier is shown whole, unlike a file, which loses its folder and extension. The root
    // path leaves no name at all and gets the placeholder.
    EXPECT_EQ (records.getReference (1).displayName, "urn:quelvora:amp");
    EXPECT_EQ (records.getReference (2).path, "/plugins/a.vst3");
    EXPECT_EQ (records.getReference (3).displayName, "<plug-in>");
}

TEST_F (Scanner, DetailsBecomeOneRedactedLineOfAtMost240Characters)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();
    ASSERT_TRUE (home.isNotEmpty());

    struct Case { const char* description; juce::String detail, expected; };
    // CR and LF each become a blank, so a pair leaves two. The last case fixes the order of steps:
    // trimming comes before the cut at 240. Cutting first would spend one character on the leading
    // line break and leave only 239 of the letter.
    const Case cases[] = {
        { "home folder", "could not open " + home + "/.vst3/A.vst3", "could not open <user-home>/.vst3/A.vst3" },
        { "home folder in other letter case", "at " + home.toUpperCase() + "/x and " + home + "/y", "at <user-home>/x and <user-home>/y" },
        { "CR LF pairs", "first\r\nsecond\r\nthird", "first  second  third" },
        { "blank ends", "  \r\n padded \n", "padded" },
        { "long detail", juce::String::repeatedString ("x", 300), juce::String::repeatedString ("x", 240) },
        { "long after cleaning", "\n" + juce::String::repeatedString ("y", 250) + "\n", juce::String::repeatedString ("y", 240) },
    };

    QuelvoraPluginScanner scanner (*folders);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        // The same path each time replaces the one record, so getLast() is the case just recorded.
        scanner.records.record ("/plugins/A.vst3", Status::failed, c.detail, 1);
        EXPECT_EQ (scanner.scanRecords().getLast().detail, c.expected);
    }
}

TEST (ScanStatus, TextsOfEveryValue)
{
    // Pins numbers to texts, so reordering the enumeration shows here. 9 and -1 lie just outside
    // the named values and must still give a text.
    const std::pair<int, const char*> cases[] = {
        { 0, "SCANNED" }, { 1, "VALID" }, { 2, "FAILED" }, { 3, "CRASHED/QUARANTINED" }, { 4, "TIMED OUT/RETRYABLE" },
        { 5, "DUPLICATE" }, { 6, "NOT LOADABLE/RETRYABLE" }, { 7, "CANCELLED" }, { 8, "REJECTED" }, { 9, "UNKNOWN" }, { -1, "UNKNOWN" },
    };

    for (const auto& [value, text] : cases)
        EXPECT_EQ (QuelvoraPluginScanner::statusToString ((Status) value), text) << value;
}

//==============================================================================
TEST_F (Scanner, TheBlacklistTakesChangesFromSeveralThreadsWhileCommitting)
{
    QuelvoraPluginScanner scanner (*folders);
    auto& live = scanner.catalogue.list();
    constexpr int rounds = 3000;
    // The threads only raise this flag; it is checked once they have been joined.
    std::atomic<bool> failed { false };

    // Accepts a stem, digits and the extension, nothing else, so a name damaged by a race is
    // noticed.
    const auto isAddedName = [] (const juce::String& file)
    {
        for (const auto* stem : { "/plugins/Crash ", "/plugins/Big Shell " })
            if (file.startsWith (stem) && file.endsWith (".vst3")
                && file.fromFirstOccurrenceOf (stem, false, false).upToLastOccurrenceOf (".vst3", false, false).containsOnly ("0123456789"))
                return true;

        return false;
    };

    // The scan thread's side: the framework blacklists files that fail and applies the pedal file.
    std::thread scanSide ([&]
    {
        for (int i = 0; i < rounds; ++i)
        {
            // The remainders bring the same 97 and 13 names back again and again, so adding keeps
            // running into the duplicate test and into names that the other thread is removing.
            live.addToBlacklist ("/plugins/Crash " + juce::String (i % 97) + ".vst3");
            live.addToBlacklist ("/plugins/Big Shell " + juce::String (i % 13) + ".vst3");

            if (i % 50 == 0)
                scanner.catalogue.commit();
        }
    });

    // The window's side: reads and edits the blacklist, and commits after each edit.
    std::thread windowSide ([&]
    {
        for (int i = 0; i < rounds; ++i)
        {
            // A copy taken while the other thread adds is whole: only names that were added, each
            // once (a torn copy or a racy duplicate test shows here).
            auto snapshot = scanner.blacklistedFiles();

            for (const auto& file : snapshot)
                if (! isAddedName (file))
                    failed = true;

            // Taken first, because removeDuplicates shortens the copy in place.
            const auto size = snapshot.size();
            snapshot.removeDuplicates (false);

            if (snapshot.size() != size)
                failed = true;

            // 7 and 97 share no factor, so this reaches all 97 names but in another order than
            // they are added: 0, 7, 14 and so on, with number 1 at round 14.
            scanner.catalogue.takeOffBlacklist ("/plugins/Crash " + juce::String ((i * 7) % 97) + ".vst3");

            if (i % 10 == 0)
                scanner.catalogue.releaseLikelyContainersFromBlacklist();

            if (i % 60 == 0)
                scanner.catalogue.commit();

            // Empties the list at once, six times in the run, while the others add to it, commit
            // it and read it.
            if (i % 500 == 0)
                live.clearBlacklistedFiles();
        }
    });

    // The report and the list read the whole catalogue meanwhile.
    std::thread readerSide ([&]
    {
        for (int i = 0; i < rounds / 3; ++i)
            if (live.createXml() == nullptr)
                failed = true;
    });

    // Joined before the flag is read and before the locals that the threads refer to go away.
    scanSide.join();
    windowSide.join();
    readerSide.join();
    EXPECT_FALSE (failed.load());

    // Containers added after the window's last release may still be listed; this removes them, so
    // that only the crash names can remain.
    scanner.catalogue.releaseLikelyContainersFromBlacklist();
    const auto final = scanner.blacklistedFiles();
    auto distinct = final;
    distinct.removeDuplicates (false);
    // How many names remain depends on timing, so the checks compare sizes with each other and not
    // with a fixed number.
    EXPECT_EQ (distinct.size(), final.size());

    for (const auto& file : final)
        EXPECT_TRUE (file.startsWith ("/plugins/Crash ")) << file;

    scanner.catalogue.commit();
    const auto saved = juce::parseXML (database);
    ASSERT_NE (saved, nullptr);
    // No plug-in was added, so the children of the saved root are the blacklist entries alone and
    // their number must match.
    EXPECT_EQ (saved->getNumChildElements(), final.size());
}
