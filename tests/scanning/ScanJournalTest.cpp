// The scan journal: each examined file's outcome is kept in a small synced journal and folded into the
// database now and then, so a scan never commits the whole catalogue per file. What the tests hold it
// to: the database is always a whole catalogue, a kill loses at most the outcome being committed, a
// journal left behind is folded at the next start into exactly the database a whole commit would have
// written, and a journal someone else put there is refused before it is parsed.
#include "scanning/QuelvoraPluginDatabaseStore.h"
#include "scanning/QuelvoraPluginScanner.h"
#include "tests/scanning/ScanJournalOutcomes.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/ScannerProcess.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <thread>

using Outcome = QuelvoraPluginDatabaseStore::ScanOutcome;

namespace
{
    juce::PluginDescription description (const juce::String& name, const juce::String& file, int uid, const juce::String& version = "1.0")
    {
        juce::PluginDescription d;
        d.name = name;
        d.pluginFormatName = "VST3";
        d.fileOrIdentifier = file;
        d.manufacturerName = "Umbra Labs";
        d.category = "Fx|Reverb";
        d.version = version;
        d.uniqueId = uid;
        d.numInputChannels = d.numOutputChannels = 2;
        return d;
    }

    /** What the known-plug-in list does with an examined file's outcome. */
    void apply (juce::KnownPluginList& list, const Outcome& outcome)
    {
        if (outcome.blacklisted)
            list.addToBlacklist (outcome.fileOrIdentifier);

        for (const auto& d : outcome.found)
            list.addType (d);
    }

    class ScanJournal : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            root = juce::File::createTempFile ("journal");
            ASSERT_TRUE (root.createDirectory());
            folders = std::make_unique<QuelvoraUserDataPaths> (root.getChildFile ("user"));
            database = folders->pluginDatabase.getChildFile ("plugin_database.xml");
            journal = QuelvoraDatabaseFolder::around (database).journal;
            backup = QuelvoraDatabaseFolder::around (database).backup;
            store.emplace (database);
        }

        void TearDown() override
        {
            folders.reset();
            root.deleteRecursively();
        }

        /** The bytes a whole commit of the list writes, made by a store of its own elsewhere. */
        juce::String wholeCommitOf (const juce::KnownPluginList& list) const
        {
            QuelvoraPluginDatabaseStore elsewhere { root.getChildFile ("elsewhere").getChildFile ("plugin_database.xml") };
            EXPECT_TRUE (elsewhere.save (list));
            return elsewhere.databaseFile.loadFileAsString();
        }

        juce::File root, database, journal, backup;
        std::unique_ptr<QuelvoraUserDataPaths> folders;
        std::optional<QuelvoraPluginDatabaseStore> store;
    };
}

// Outcomes that add descriptions, add several for one shell, replace one in its place, and blacklist
// a file, over a catalogue that has a blacklist of its own: the journal left by a process that ended
// before folding is folded by the next store, or the next scanner when it takes the database, into the
// very bytes that a whole commit of the first process's list writes.
TEST_F (ScanJournal, AJournalLeftBehindIsFoldedIntoWhatAWholeCommitWrites)
{
    juce::KnownPluginList list;
    list.addType (description ("Hall", "/p/Hall.vst3", 1));
    list.addType (description ("Plate", "/p/Plate.vst3", 2));
    list.addType (description ("Spring", "/p/Spring.vst3", 3));
    list.addToBlacklist ("/p/Crashing.vst3");
    ASSERT_TRUE (store->save (list));
    const auto before = database.loadFileAsString();

    const std::vector<Outcome> outcomes {
        { "/p/Room.vst3", false, { description ("Room", "/p/Room.vst3", 4) } },
        { "/p/Suite.vst3", false, { description ("Suite A", "/p/Suite.vst3", 5), description ("Suite B", "/p/Suite.vst3", 6),
                                    description ("Suite C", "/p/Suite.vst3", 7) } },
        { "/p/Plate.vst3", false, { description ("Plate", "/p/Plate.vst3", 2, "2.0") } },
        { "/p/Hangs.vst3", true, {} },
        { "/p/Broken.vst3", true, {} },
    };

    store->setScanning (true);

    for (const auto& outcome : outcomes)
    {
        apply (list, outcome);
        ASSERT_TRUE (store->commitScanned (list, outcome));
    }

    // Within a second of the last whole commit, only the journal was written.
    ASSERT_TRUE (journal.existsAsFile());
    EXPECT_EQ (database.loadFileAsString(), before);
    const auto expected = wholeCommitOf (list);
    const auto left = journal.loadFileAsString();

    for (const auto byScanner : { false, true })
    {
        SCOPED_TRACE (byScanner ? "a scanner takes the database" : "a store folds");
        ASSERT_TRUE (database.replaceWithText (before, false, false, nullptr));
        ASSERT_TRUE (journal.replaceWithText (left, false, false, nullptr));

        quelvora::test::CapturedLog log;

        if (byScanner)
        {
            QuelvoraPluginScanner next (*folders);
            EXPECT_EQ (database.loadFileAsString(), expected);
            EXPECT_EQ (next.blacklistedFiles(), juce::StringArray ("/p/Crashing.vst3", "/p/Hangs.vst3", "/p/Broken.vst3"));
        }
        else
        {
            QuelvoraPluginDatabaseStore next { database };
            EXPECT_TRUE (next.foldLeftJournal());
            EXPECT_EQ (database.loadFileAsString(), expected);
        }

        EXPECT_FALSE (journal.exists());
        EXPECT_TRUE (log.lines().contains ("[PLUGIN SCANNER] A scan ended before committing its last 5 examined files; they are folded into the database."))
            << log.lines().joinIntoString ("\n");
    }
}

// A process killed while writing an outcome leaves that outcome torn, wherever the write stopped: the
// next start folds every whole outcome, and the journal still goes.
TEST_F (ScanJournal, ATornLastOutcomeIsLeftOutAndTheOnesBeforeItFolded)
{
    juce::KnownPluginList list;
    ASSERT_TRUE (store->save (list));
    store->setScanning (true);

    juce::KnownPluginList withoutLast;
    juce::MemoryBlock whole, written;

    for (int file = 0; file < 4; ++file)
    {
        const Outcome outcome { "/p/" + juce::String (file) + ".vst3", file == 1,
                                { description ("N" + juce::String (file), "/p/" + juce::String (file) + ".vst3", 10 + file) } };

        if (file == 3)
            ASSERT_TRUE (journal.loadFileAsData (whole));
        else
            apply (withoutLast, outcome);

        apply (list, outcome);
        ASSERT_TRUE (store->commitScanned (list, outcome));
    }

    ASSERT_TRUE (journal.loadFileAsData (written));
    const auto tail = std::strlen ("\r\n</SCANJOURNAL>\r\n");
    const auto lastStart = whole.getSize() - tail;
    const auto withoutLastText = wholeCommitOf (withoutLast), allText = wholeCommitOf (list);
    const auto databaseBefore = database.loadFileAsString();

    // Where the write stopped: in the line break before the last outcome, in its start tag, in its
    // description, before its end tag, and in the journal's own closing tag, which leaves it whole.
    const struct { size_t kept; bool lastIsWhole; } cuts[] {
        { lastStart + 1, false }, { lastStart + 20, false }, { written.getSize() - tail - 30, false },
        { written.getSize() - tail - 3, false }, { written.getSize() - 5, true },
    };

    for (const auto& [kept, lastIsWhole] : cuts)
    {
        SCOPED_TRACE ("torn after " + std::to_string (kept) + " of " + std::to_string (written.getSize()) + " bytes");
        const auto& expected = lastIsWhole ? allText : withoutLastText;
        ASSERT_TRUE (journal.replaceWithData (written.getData(), kept));
        ASSERT_TRUE (database.replaceWithText (databaseBefore, false, false, nullptr));

        QuelvoraPluginDatabaseStore next { database };
        EXPECT_TRUE (next.foldLeftJournal());
        EXPECT_EQ (database.loadFileAsString(), expected);
        EXPECT_FALSE (journal.exists());
    }
}

// While a scan runs, the database only ever changes by a whole commit, which empties the journal, and
// the backup keeps what the first commit of the scan copied: the catalogue from before the scan.
TEST_F (ScanJournal, AScanCopiesTheBackupOnceAndEveryWholeCommitEmptiesTheJournal)
{
    juce::KnownPluginList list;
    list.addType (description ("Hall", "/p/Hall.vst3", 1));
    ASSERT_TRUE (store->save (list));
    list.addType (description ("Plate", "/p/Plate.vst3", 2));
    ASSERT_TRUE (store->save (list));
    const auto beforeScan = database.loadFileAsString();

    store->setScanning (true);

    for (int file = 0; file < 3; ++file)
    {
        const Outcome outcome { "/p/" + juce::String (file) + ".vst3", false,
                                { description ("N" + juce::String (file), "/p/" + juce::String (file) + ".vst3", 10 + file) } };
        apply (list, outcome);
        ASSERT_TRUE (store->commitScanned (list, outcome));
        EXPECT_TRUE (journal.existsAsFile());

        // A fold: the scan's periodic commit, or one of the window's actions.
        ASSERT_TRUE (store->save (list));
        EXPECT_FALSE (journal.exists());
        EXPECT_EQ (database.loadFileAsString(), wholeCommitOf (list));
        EXPECT_EQ (backup.loadFileAsString(), beforeScan);
    }

    store->setScanning (false);
    const auto lastOfScan = database.loadFileAsString();
    list.addType (description ("Spring", "/p/Spring.vst3", 3));
    ASSERT_TRUE (store->save (list));
    EXPECT_EQ (backup.loadFileAsString(), lastOfScan);
}

// A journal that is no file of the scan's (a FIFO, a link to /dev/zero, a document nested deeper than a
// journal, text that is no journal) is refused before any parser reads it, logged once and removed;
// the database stays as it was.
TEST_F (ScanJournal, AJournalThatIsNoneOfTheScansIsRefusedAndRemoved)
{
    juce::KnownPluginList list;
    list.addType (description ("Hall", "/p/Hall.vst3", 1));
    ASSERT_TRUE (store->save (list));
    const auto before = database.loadFileAsString();

    using quelvora::test::Hostile;
    const struct { const char* name; std::function<bool()> plant; } cases[] {
        { "FIFO", [this] { return quelvora::test::plant (Hostile::fifo, journal, {}); } },
        { "link to /dev/zero", [this] { return quelvora::test::plant (Hostile::linkToDevZero, journal, {}); } },
        { "nested", [this] { return quelvora::test::plant (Hostile::nested, journal, quelvora::test::deeplyNestedXml ("SCANJOURNAL", "EXAMINED", 100000)); } },
        { "nested one level too deep", [this] { return journal.replaceWithText ("<SCANJOURNAL><EXAMINED file=\"/p/Room.vst3\"><PLUGIN name=\"Room\" format=\"VST3\" file=\"/p/Room.vst3\"><X/></PLUGIN></EXAMINED></SCANJOURNAL>"); } },
        { "not a journal", [this] { return journal.replaceWithText ("<KNOWNPLUGINS/>"); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (c.plant());

        quelvora::test::CapturedLog log;
        QuelvoraPluginDatabaseStore next { database };

        EXPECT_TRUE (next.foldLeftJournal());
        EXPECT_FALSE (journal.exists() || journal.isSymbolicLink());
        EXPECT_EQ (database.loadFileAsString(), before);

        const auto lines = log.lines();
        ASSERT_EQ (lines.size(), 1) << lines.joinIntoString ("\n");
        EXPECT_TRUE (lines[0].startsWith ("[PLUGIN SCANNER] Refused the scan journal")) << lines[0];
    }
}

namespace
{
    /** How many outcomes of a run (journalOutcome order) the catalogue holds, when it holds exactly the
        first ones of that run; -1 when it holds others. */
    int outcomesHeld (const juce::KnownPluginList& catalogue, int run)
    {
        const auto prefix = quelvora::test::journalFile (run, 0).upToLastOccurrenceOf ("-", true, false);
        std::set<int> held;

        for (const auto& type : catalogue.getTypes())
            if (type.fileOrIdentifier.startsWith (prefix))
                held.insert (type.fileOrIdentifier.fromLastOccurrenceOf ("-", false, false).getIntValue());

        for (const auto& file : catalogue.getBlacklistedFiles())
            if (file.startsWith (prefix))
                held.insert (file.fromLastOccurrenceOf ("-", false, false).getIntValue());

        const auto count = (int) held.size();
        return count == 0 || *held.rbegin() == count - 1 ? count : -1;
    }
}

// A scan killed at random moments, many times, some of them during a whole commit: after every kill
// the database is a whole catalogue, and once the next start has folded the journal it holds every
// outcome the scan had committed, and at most the one it was committing besides, with nothing lost
// from earlier runs.
TEST_F (ScanJournal, AKilledScanLosesAtMostTheOutcomeItWasCommitting)
{
    constexpr int kills = 24;
    quelvora::test::IsolatedUser user;
    const juce::File killedDatabase (juce::String ((user.quelvoraData() / "PluginDatabase" / "plugin_database.xml").string()));
    std::mt19937 random (20261227);
    std::uniform_int_distribution<int> delayMs (20, 1600);
    std::vector<int> heldPerRun;
    int folds = 0;

    for (int run = 0; run < kills; ++run)
    {
        SCOPED_TRACE ("kill " + std::to_string (run));
        const auto left = QuelvoraDatabaseFolder::around (killedDatabase).journal;

        quelvora::test::ScannerProcess helper (user, { killedDatabase.getFullPathName().toStdString(), std::to_string (run) },
                                               {}, QUELVORA_SCAN_JOURNAL_LOOP_EXECUTABLE);
        ASSERT_TRUE (helper.started());
        std::this_thread::sleep_for (std::chrono::milliseconds (delayMs (random)));
        ASSERT_TRUE (helper.isRunning()) << helper.standardError();
        helper.kill();

        const auto printed = juce::StringArray::fromLines (juce::String (helper.standardOutput()).trim());
        const auto committed = printed.isEmpty() ? 0 : printed[printed.size() - 1].getIntValue();

        // What the workstation reads at this moment: a whole catalogue.
        if (killedDatabase.exists())
        {
            const auto xml = juce::parseXML (killedDatabase);
            ASSERT_NE (xml, nullptr);
            ASSERT_TRUE (xml->hasTagName ("KNOWNPLUGINS"));
        }

        if (left.exists())
            ++folds;

        QuelvoraPluginDatabaseStore next { killedDatabase };
        ASSERT_TRUE (next.foldLeftJournal());

        juce::KnownPluginList catalogue;
        next.load (catalogue, {});

        const auto held = outcomesHeld (catalogue, run);
        ASSERT_TRUE (held == committed || held == committed + 1) << held << " outcomes held, " << committed << " committed";

        for (int earlier = 0; earlier < run; ++earlier)
            ASSERT_EQ (outcomesHeld (catalogue, earlier), heldPerRun[(size_t) earlier]) << "run " << earlier;

        heldPerRun.push_back (held);
    }

    // Most kills left outcomes in the journal, to be folded at the next start.
    EXPECT_GT (folds, kills / 2);
}
