// The scanner's own catalogue operations and its scan session, without a window: each operation
// commits and says so, changes nothing while another process holds the database, and keeps a change
// that did not reach the disk in memory only; a session starts, cancels, closes and stops a scan.
#include "scanning/QuelvoraDatabaseFolder.h"
#include "scanning/QuelvoraPluginDirectoryScanner.h"
#include "scanning/QuelvoraScanSession.h"
#include "tests/scanning/WholeScanSupport.h"
#include "tests/scanning/DatabaseStoreTestAccess.h"
#include "tests/support/WaitUntil.h"

using namespace quelvora::test;
using Outcome = QuelvoraPluginScanner::EditOutcome;

namespace
{
    /** What the catalogue holds: its files (sorted), its blacklist (sorted) and the pedal file. */
    struct State
    {
        juce::StringArray files, blacklist, pedal;

        bool operator== (const State& other) const
        {
            return files == other.files && blacklist == other.blacklist && pedal == other.pedal;
        }
    };

    std::ostream& operator<< (std::ostream& out, const State& s)
    {
        return out << "files [" << s.files.joinIntoString (", ") << "] blacklist [" << s.blacklist.joinIntoString (", ")
                   << "] pedal [" << s.pedal.joinIntoString (", ") << "]";
    }

    juce::StringArray sorted (juce::StringArray a)
    {
        a.sort (false);
        return a;
    }

    /** Closes the session's scan once its thread has ended, polling without a fixed sleep; nothing
        when it has not ended within a minute. */
    std::optional<QuelvoraScanSession::Ending> closeWhenEnded (QuelvoraScanSession& session)
    {
        std::optional<QuelvoraScanSession::Ending> ending;
        quelvora::test::waitUntil ([&] { ending = session.closeEndedScan(); return ending.has_value(); }, std::chrono::seconds (60));
        return ending;
    }

    class CatalogueOperations : public WholeScanTest
    {
    protected:
        juce::File pedal() const { return quelvora::scan::pedalFile (*scanner); }

        juce::String present() const { return juce::String ((user.root() / "Here.vst3").string()); }

        /** Two plug-ins, one of whose files is gone, and two quarantined files that the pedal file
            lists too; committed. */
        void arrange()
        {
            ASSERT_TRUE (juce::File (present()).createDirectory());
            liveCatalogue().clear();
            liveCatalogue().clearBlacklistedFiles();
            liveCatalogue().addType (plugin ("Here", present()));
            liveCatalogue().addType (plugin ("Gone", "/nowhere/Gone.vst3"));
            liveCatalogue().addToBlacklist ("/opt/p/Crashy.vst3");
            liveCatalogue().addToBlacklist ("/opt/p/Other.vst3");
            ASSERT_TRUE (scanner->catalogue.commit());
            ASSERT_TRUE (pedal().replaceWithText ("/opt/p/Crashy.vst3\n/opt/p/Other.vst3\n"));
        }

        State inMemory() const
        {
            return { filesOf (*scanner->copyOfCatalogue()), sorted (scanner->blacklistedFiles()),
                     sorted (QuelvoraPluginDirectoryScanner::readPedal (pedal())) };
        }

        State onDisk() const
        {
            const auto list = catalogueOnDisk();
            return { filesOf (*list), sorted (list->getBlacklistedFiles()), sorted (QuelvoraPluginDirectoryScanner::readPedal (pedal())) };
        }
    };
}

TEST_F (CatalogueOperations, EachCommitsWhenFreeChangesNothingWhenHeldAndStaysInMemoryWhenTheCommitFails)
{
    struct Case
    {
        const char* name;
        std::function<Outcome (QuelvoraPluginScanner&, int& removed)> run;
        juce::StringArray files, blacklist, pedal; ///< after the operation
        int removed = -1;                          ///< what removeMissing says it removed; -1, not asked
    };

    const auto here = present();
    const juce::StringArray both { "/opt/p/Crashy.vst3", "/opt/p/Other.vst3" };
    const juce::StringArray allFiles = sorted ({ here, "/nowhere/Gone.vst3" });

    const Case cases[] = {
        { "disable", [here] (auto& s, int&) { return s.disable (plugin ("Here", here)); },
          { "/nowhere/Gone.vst3" }, sorted ({ "/opt/p/Crashy.vst3", "/opt/p/Other.vst3", here }), both },
        { "enable", [] (auto& s, int&) { return s.enable ("/opt/p/Crashy.vst3"); },
          allFiles, { "/opt/p/Other.vst3" }, { "/opt/p/Other.vst3" } },
        { "remove missing", [] (auto& s, int& removed) { return s.removeMissing (&removed); },
          { here }, both, both, 1 },
        { "clear blacklist", [] (auto& s, int&) { return s.clearBlacklist(); },
          allFiles, {}, {} },
        { "clear all", [] (auto& s, int&) { return s.clearAll(); },
          {}, both, both },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const State after { c.files, c.blacklist, c.pedal };

        // Free: made, committed and said so.
        arrange();
        int removed = -1;
        EXPECT_EQ (c.run (*scanner, removed), Outcome::committed);
        EXPECT_EQ (inMemory(), after);
        EXPECT_EQ (onDisk(), after);
        EXPECT_EQ (removed, c.removed);

        // Another process holds the database: refused, and nothing anywhere changes.
        arrange();
        const auto before = inMemory();
        const auto bytes = databaseFile().loadFileAsString();
        {
            quelvora::FolderLock other (folders->pluginDatabase, QuelvoraDatabaseFolder (folders->pluginDatabase).lockName);
            ASSERT_TRUE (other.isHeld());
            removed = -1;
            EXPECT_EQ (c.run (*scanner, removed), Outcome::heldElsewhere);
        }
        EXPECT_EQ (inMemory(), before);
        EXPECT_EQ (databaseFile().loadFileAsString(), bytes);
        EXPECT_EQ (removed, c.removed == -1 ? -1 : 0) << "nothing was removed";

        // The commit fails: the change is made in memory only, and the disk keeps the last catalogue.
        arrange();
        const auto committedBytes = databaseFile().loadFileAsString();
        QuelvoraPluginDatabaseStore::TestAccess::beforeVerify (scanner->catalogue.databaseStore(), [] (const juce::File& written) { written.replaceWithText ("damaged"); });
        EXPECT_EQ (c.run (*scanner, removed), Outcome::commitFailed);
        QuelvoraPluginDatabaseStore::TestAccess::beforeVerify (scanner->catalogue.databaseStore(), {});
        EXPECT_EQ (inMemory(), after);
        EXPECT_EQ (databaseFile().loadFileAsString(), committedBytes);
    }
}

TEST_F (CatalogueOperations, AFolderThatCannotBeLockedRefusesEveryOperation)
{
    arrange();
    const auto before = inMemory();

    // A file where the database folder should be: its lock can be neither made nor taken.
    auto database = folders->pluginDatabase;
    ASSERT_TRUE (database.deleteRecursively() && database.replaceWithText ("not a folder"));

    const std::function<Outcome()> operations[] = {
        [&] { return scanner->disable (plugin ("Here", present())); },
        [&] { return scanner->enable ("/opt/p/Crashy.vst3"); },
        [&] { return scanner->removeMissing(); },
        [&] { return scanner->clearBlacklist(); },
        [&] { return scanner->clearAll(); },
    };

    for (const auto& operation : operations)
        EXPECT_EQ (operation(), Outcome::unavailable);

    EXPECT_EQ (filesOf (*scanner->copyOfCatalogue()), before.files);
    EXPECT_EQ (sorted (scanner->blacklistedFiles()), before.blacklist);

    ASSERT_TRUE (database.deleteFile() && database.createDirectory());
}

//==============================================================================
TEST_F (CatalogueOperations, ASessionRunsOneScanAndClosesItOnce)
{
    const auto instrument = installVst3 ("QuelvoraTestInstrument");
    QuelvoraScanSession session (*scanner);

    EXPECT_FALSE (session.cancel()) << "nothing to cancel";
    EXPECT_FALSE (session.closeEndedScan().has_value()) << "nothing to close";

    ASSERT_EQ (session.start (false, {}), quelvora::FolderLock::State::held);
    EXPECT_TRUE (session.isScanning());

    const auto ending = closeWhenEnded (session);
    ASSERT_TRUE (ending.has_value());
    EXPECT_FALSE (ending->cancelled);
    EXPECT_TRUE (ending->committed);
    EXPECT_FALSE (session.isScanning());
    EXPECT_EQ (session.progress(), 1.0);
    EXPECT_FALSE (session.closeEndedScan().has_value()) << "a scan is closed once";
    EXPECT_TRUE (filesOf (*catalogueOnDisk()).contains (instrument));

    // Closed, the database is free again: another scanner may change it.
    auto other = std::make_unique<QuelvoraPluginScanner> (*folders);
    EXPECT_EQ (other->clearBlacklist(), Outcome::committed);
}

TEST_F (CatalogueOperations, ASessionStartsNothingWhileAnotherProcessHoldsTheDatabase)
{
    quelvora::FolderLock other (folders->pluginDatabase, QuelvoraDatabaseFolder (folders->pluginDatabase).lockName);
    ASSERT_TRUE (other.isHeld());
    QuelvoraScanSession session (*scanner);

    EXPECT_EQ (session.start (true, {}), quelvora::FolderLock::State::heldElsewhere);
    EXPECT_FALSE (session.isScanning());
    EXPECT_FALSE (session.cancel());
    EXPECT_FALSE (session.closeEndedScan().has_value());
}

// A rescan that ended cut short, and that nobody closed before the next start: the start closes it first,
// so what the first one set aside is back before the second sets the catalogue aside again.
TEST_F (CatalogueOperations, AStartClosesAnEndedScanFirst)
{
    const auto verified = scanVerifiedCatalogue ({ "QuelvoraTestEffect", "QuelvoraTestInstrument" });
    ASSERT_GE (verified.size(), 2);
    QuelvoraScanSession session (*scanner);

    ASSERT_EQ (session.start (true, {}), quelvora::FolderLock::State::held);
    EXPECT_TRUE (session.cancel());
    ASSERT_TRUE (quelvora::test::waitUntil ([&] { return ! session.isScanning(); }, std::chrono::seconds (60)));

    ASSERT_EQ (session.start (true, {}), quelvora::FolderLock::State::held);
    EXPECT_TRUE (session.cancel());

    const auto ending = closeWhenEnded (session);
    ASSERT_TRUE (ending.has_value());
    EXPECT_TRUE (ending->cancelled);
    EXPECT_EQ (filesOf (liveCatalogue()), verified);
    EXPECT_EQ (filesOf (*catalogueOnDisk()), verified);
}

TEST_F (CatalogueOperations, ACancelledOrStoppedRescanPutsEveryVerifiedEntryBack)
{
    const auto verified = scanVerifiedCatalogue ({ "QuelvoraTestEffect", "QuelvoraTestInstrument" });
    ASSERT_GE (verified.size(), 2);

    // Cancelled at once: the scan ends as cancelled and the verified catalogue is back, on disk too.
    {
        QuelvoraScanSession session (*scanner);
        ASSERT_EQ (session.start (true, {}), quelvora::FolderLock::State::held);
        EXPECT_TRUE (session.cancel());

        const auto ending = closeWhenEnded (session);
        ASSERT_TRUE (ending.has_value());
        EXPECT_TRUE (ending->cancelled);
        EXPECT_TRUE (ending->committed);
        EXPECT_EQ (filesOf (liveCatalogue()), verified);
        EXPECT_EQ (filesOf (*catalogueOnDisk()), verified);
    }

    // Stopped by its owner going (the window closing) before the scan was closed.
    {
        QuelvoraScanSession session (*scanner);
        ASSERT_EQ (session.start (true, {}), quelvora::FolderLock::State::held);
    }

    EXPECT_EQ (filesOf (liveCatalogue()), verified);
    EXPECT_EQ (filesOf (*catalogueOnDisk()), verified);
    EXPECT_FALSE (QuelvoraDatabaseFolder::around (databaseFile()).setAside.exists());
}

// The database is the scan's from its start to its close, however the scan ends: another process can
// take it neither while the scan runs nor once its thread has ended and the scan waits to be closed,
// and it can as soon as the scan is closed, cancelled and closed, stopped, or its session or the scan
// object itself goes; a rescan that goes unclosed puts its verified entries back first.
TEST_F (CatalogueOperations, AScanHoldsTheDatabaseForItsWholeLifeAndGivesItUpHoweverItEnds)
{
    const auto verified = scanVerifiedCatalogue ({ "QuelvoraTestEffect", "QuelvoraTestInstrument" });
    ASSERT_GE (verified.size(), 2);

    const auto takenElsewhere = [this]
    {
        const quelvora::FolderLock other (folders->pluginDatabase, QuelvoraDatabaseFolder (folders->pluginDatabase).lockName);
        return other.isHeld();
    };

    const auto endedButNotClosed = [&] (QuelvoraScanSession& session)
    {
        EXPECT_TRUE (quelvora::test::waitUntil ([&] { return ! session.isScanning(); }, std::chrono::seconds (60)));
        EXPECT_FALSE (takenElsewhere()) << "ended, not closed yet";
    };

    struct Case
    {
        const char* name;
        std::function<void (std::unique_ptr<QuelvoraScanSession>&)> end;
    };

    const Case cases[] = {
        { "closed once ended", [&] (auto& session) { endedButNotClosed (*session); EXPECT_TRUE (session->closeEndedScan().has_value()); } },
        { "cancelled and closed", [&] (auto& session)
          {
              EXPECT_TRUE (session->cancel());
              endedButNotClosed (*session);
              EXPECT_TRUE (session->closeEndedScan().has_value());
          } },
        { "stopped", [] (auto& session) { session->stop(); } },
        { "its session goes", [] (auto& session) { session.reset(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto session = std::make_unique<QuelvoraScanSession> (*scanner);
        ASSERT_EQ (session->start (true, {}), quelvora::FolderLock::State::held);
        EXPECT_FALSE (takenElsewhere()) << "while it runs";

        c.end (session);

        EXPECT_TRUE (takenElsewhere());
        EXPECT_EQ (filesOf (*catalogueOnDisk()), verified);
        EXPECT_FALSE (QuelvoraDatabaseFolder (folders->pluginDatabase).setAside.exists());
    }

    // The scan object alone, begun and let go without being finished.
    auto scan = QuelvoraPluginScan::beginScan (*scanner, true);
    ASSERT_NE (scan, nullptr);
    EXPECT_FALSE (takenElsewhere());
    EXPECT_EQ (catalogueOnDisk()->getNumTypes(), 0) << "set aside, and committed empty";

    scan.reset();

    EXPECT_TRUE (takenElsewhere());
    EXPECT_EQ (filesOf (*catalogueOnDisk()), verified);
    EXPECT_EQ (filesOf (liveCatalogue()), verified);
    EXPECT_FALSE (QuelvoraDatabaseFolder (folders->pluginDatabase).setAside.exists());
}
