// Two scanners over one database folder, as two windows of the program would be: one at a time scans
// or changes the catalogue, the other changes nothing, and whoever comes next starts from what the
// last one committed.
#include "windows/QuelvoraPluginScannerContent.h"
#include "tests/scanning/WholeScanSupport.h"
#include "tests/scanning/DatabaseStoreTestAccess.h"
#include "tests/support/CapturedLog.h"
#include "look_and_feel/QuelvoraPluginUITheme.h"

using namespace quelvora::test;
using State = quelvora::FolderLock::State;
using Outcome = QuelvoraPluginScanner::EditOutcome;

namespace
{
    class SharedCatalogue : public WholeScanTest
    {
    protected:
        /** A second scanner on the same folders, as another process of the program. */
        std::unique_ptr<QuelvoraPluginScanner> makeSecond() { return std::make_unique<QuelvoraPluginScanner> (*folders); }

        /** A whole scan by the fixture's scanner, from its start to its closing commit. */
        void scanToTheEnd (bool rescanVerified)
        {
            auto scan = QuelvoraPluginScan::beginScan (*scanner, rescanVerified);
            ASSERT_NE (scan, nullptr);
            RecordedProgress progress;
            scan->run (quelvora::scan::gatherSearchFolders (scanner->formatManager, {}), progress, [] { return false; });
            ASSERT_TRUE (scan->finish (false));
        }
    };
}

TEST_F (SharedCatalogue, WhileOneScansTheOtherChangesNothingAndThenStartsFromItsCommits)
{
    const auto effect = installVst3 ("QuelvoraTestEffect");
    auto second = makeSecond();
    CapturedLog log;

    auto scan = QuelvoraPluginScan::beginScan (*scanner, false);
    ASSERT_NE (scan, nullptr);

    // The second scanner can neither scan, nor edit, nor commit while the first holds the database.
    auto refusal = State::held;
    EXPECT_EQ (QuelvoraPluginScan::beginScan (*second, false, &refusal), nullptr);
    EXPECT_EQ (refusal, State::heldElsewhere);
    EXPECT_EQ (second->catalogue.edit ([] (auto& list) { list.addToBlacklist ("/opt/p/Bad.vst3"); }), Outcome::heldElsewhere);
    EXPECT_TRUE (second->blacklistedFiles().isEmpty()) << "the refused change was not made";
    second->catalogue.list().addType (plugin ("Stray", "/opt/p/Stray.vst3"));
    EXPECT_FALSE (second->catalogue.commit());
    EXPECT_EQ (log.count ("[PLUGIN SCANNER] Another scanner holds the plug-in database; nothing committed."), 1);

    RecordedProgress progress;
    scan->run (quelvora::scan::gatherSearchFolders (scanner->formatManager, {}), progress, [] { return false; });
    ASSERT_TRUE (scan->finish (false));
    const auto scanned = filesOf (*catalogueOnDisk());
    ASSERT_TRUE (scanned.contains (effect));
    ASSERT_TRUE (scanned.contains (fixtures::exampleAmpIdentifier));

    // Free again: the second scanner's change starts from the first one's catalogue, which replaces
    // the stray entry it never managed to commit.
    EXPECT_EQ (second->catalogue.edit ([] (auto& list) { list.addToBlacklist ("/opt/p/Bad.vst3"); }), Outcome::committed);
    EXPECT_EQ (log.count ("[PLUGIN SCANNER] Another scanner changed the plug-in database; its catalogue of "
                          + juce::String (scanned.size()) + " plug-ins is loaded."), 1);

    const auto onDisk = catalogueOnDisk();
    EXPECT_EQ (filesOf (*onDisk), scanned);
    EXPECT_EQ (onDisk->getBlacklistedFiles(), juce::StringArray { "/opt/p/Bad.vst3" });

    // And the first one, whose catalogue is now the older, takes the blacklist entry in before its own
    // change rather than committing over it.
    EXPECT_EQ (scanner->catalogue.edit ([] (auto& list) { list.addToBlacklist ("/opt/p/Worse.vst3"); }), Outcome::committed);
    EXPECT_EQ (catalogueOnDisk()->getBlacklistedFiles(), (juce::StringArray { "/opt/p/Bad.vst3", "/opt/p/Worse.vst3" }));
    EXPECT_EQ (filesOf (*catalogueOnDisk()), scanned);
}

TEST_F (SharedCatalogue, ARescansSetAsideBelongsToTheScannerThatHoldsTheDatabase)
{
    installVst3 ("QuelvoraTestEffect");
    installVst3 ("QuelvoraTestInstrument");
    scanToTheEnd (false);
    const auto verified = filesOf (*catalogueOnDisk());
    ASSERT_GE (verified.size(), 3);

    // The database as a rescan leaves it while it runs, and as one cut short by the end of its
    // process leaves it: the verified entries set aside and the catalogue committed empty.
    auto hold = std::make_unique<QuelvoraCatalogue::Hold> (scanner->catalogue);
    ASSERT_TRUE (hold->isHeld());
    ASSERT_TRUE (scanner->catalogue.setAside (scanner->catalogue.plugins()));
    scanner->catalogue.list().clear();
    ASSERT_TRUE (scanner->catalogue.commit());
    const auto setAside = QuelvoraDatabaseFolder::around (databaseFile()).setAside;
    ASSERT_TRUE (setAside.existsAsFile());
    ASSERT_EQ (catalogueOnDisk()->getNumTypes(), 0);

    {
        CapturedLog log;
        auto second = makeSecond();
        EXPECT_EQ (log.count ("[PLUGIN SCANNER] Another scanner holds the plug-in database; the catalogue set aside beside it is left to that scanner."), 1);
        EXPECT_TRUE (setAside.existsAsFile());
        second.reset();
        EXPECT_TRUE (setAside.existsAsFile()) << "its last commit did not take the database either";
        EXPECT_EQ (catalogueOnDisk()->getNumTypes(), 0);
    }

    // The rescanning holder lets the database go without closing its rescan, as a process that ends;
    // the next scanner to take it puts every verified entry back.
    hold.reset();
    auto next = makeSecond();
    EXPECT_FALSE (setAside.exists());
    EXPECT_EQ (filesOf (*catalogueOnDisk()), verified);
    EXPECT_EQ (filesOf (*next->copyOfCatalogue()), verified);

    // The scanner that set it aside has an empty catalogue in memory; its last commit takes in what is
    // on disk first and so loses nothing.
    scanner.reset();
    EXPECT_EQ (filesOf (*catalogueOnDisk()), verified);
}

TEST_F (SharedCatalogue, TheWindowSaysWhyAChangeOrAScanDidNotHappen)
{
    liveCatalogue().addToBlacklist ("/opt/p/Crashy.vst3");
    liveCatalogue().addType (plugin ("Gone", "/nowhere/Gone.vst3"));
    ASSERT_TRUE (scanner->catalogue.commit());
    const auto before = databaseFile().loadFileAsString();

    auto content = std::make_unique<QuelvoraPluginScannerContent> (*scanner);
    content->setSize (920, 650);
    juce::Label* status = nullptr;

    for (auto* c : content->getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (c))
            status = label;

    ASSERT_NE (status, nullptr);
    const auto error = QuelvoraPluginUITheme::roleColour (QuelvoraDesign::error);
    const auto inUse = juce::String ("Another scanner window is using the plug-in database. Try again once it has finished.");

    // Another process holds the database: nothing is changed, nothing is scanned.
    {
        quelvora::FolderLock other (folders->pluginDatabase, QuelvoraDatabaseFolder (folders->pluginDatabase).lockName);
        ASSERT_TRUE (other.isHeld());

        struct Action { const char* name; std::function<void()> run; };
        const Action actions[] = {
            { "clear blacklist", [&] { content->handleOptionsResult (5, {}); } },
            { "remove missing", [&] { content->handleOptionsResult (4, {}); } },
            { "enable", [&] { content->handleRowResult (1, "/opt/p/Crashy.vst3", {}); } },
            { "scan", [&] { content->startScan(); } },
        };

        for (const auto& action : actions)
        {
            SCOPED_TRACE (action.name);
            action.run();
            EXPECT_EQ (status->getText(), inUse);
            EXPECT_EQ (status->findColour (juce::Label::textColourId), error);
            EXPECT_EQ (scanner->blacklistedFiles(), juce::StringArray { "/opt/p/Crashy.vst3" });
            EXPECT_EQ (scanner->numPlugins(), 1);
            EXPECT_EQ (databaseFile().loadFileAsString(), before);
        }
    }

    // A commit that fails (its written file does not read back as written) is not reported as done;
    // the change stays in memory.
    QuelvoraPluginDatabaseStore::TestAccess::beforeVerify (scanner->catalogue.databaseStore(), [] (const juce::File& written) { written.replaceWithText ("damaged"); });

    content->handleOptionsResult (5, {});
    EXPECT_EQ (status->getText(), "The plug-in database could not be saved; the change lasts until the program ends.");
    EXPECT_EQ (status->findColour (juce::Label::textColourId), error);
    EXPECT_TRUE (scanner->blacklistedFiles().isEmpty());

    content->handleOptionsResult (4, {});
    EXPECT_EQ (status->getText(), "The plug-in database could not be saved; the change lasts until the program ends.");
    EXPECT_EQ (scanner->numPlugins(), 0);
    EXPECT_EQ (databaseFile().loadFileAsString(), before);

    content.reset();
    QuelvoraPluginDatabaseStore::TestAccess::beforeVerify (scanner->catalogue.databaseStore(), {});
}
