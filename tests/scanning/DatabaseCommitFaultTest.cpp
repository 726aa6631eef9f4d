// A process killed at any moment of a commit leaves a database and a backup that each hold one whole
// catalogue that was written. A helper process commits changing catalogues in a loop; the test kills
// it with SIGKILL at random moments, many times, and reads both files after every kill.
#include "scanning/QuelvoraPluginDatabaseStore.h"
#include "tests/scanning/CommitLoopCatalogue.h"
#include "tests/support/ScannerProcess.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <thread>

namespace
{
    constexpr int kills = 60;

    /** The generation whose catalogue the file holds exactly, or -1 when it holds none of them. */
    int generationHeldBy (const juce::File& file, int firstGeneration)
    {
        const auto text = file.loadFileAsString();
        const auto root = juce::parseXML (text);

        if (root == nullptr || ! root->hasTagName ("KNOWNPLUGINS") || root->getFirstChildElement() == nullptr)
            return -1;

        const auto generation = quelvora::benchmarks::syntheticGeneration (root->getFirstChildElement()->getStringAttribute ("name"));

        if (generation < firstGeneration || text != quelvora::test::commitLoopText (generation))
            return -1;

        return generation;
    }
}

TEST (DatabaseCommitFault, KilledCommitsLeaveWholeCataloguesBehind)
{
    quelvora::test::IsolatedUser user;
    const juce::File database (juce::String ((user.quelvoraData() / "PluginDatabase" / "plugin_database.xml").string()));
    const auto backup = QuelvoraDatabaseFolder::around (database).backup;

    std::mt19937 random (20261107);
    std::uniform_int_distribution<int> delayMs (5, 120);
    std::set<int> databaseGenerations;
    int lastDatabaseGeneration = -1;

    for (int run = 0; run < kills; ++run)
    {
        SCOPED_TRACE ("kill " + std::to_string (run));

        // Each run starts at a generation of its own, so every catalogue on disk names its writer.
        const auto firstGeneration = 1000 * (run + 1);
        const int before = lastDatabaseGeneration;

        quelvora::test::ScannerProcess helper (user, { database.getFullPathName().toStdString(), std::to_string (firstGeneration) },
                                               {}, QUELVORA_COMMIT_LOOP_EXECUTABLE);
        ASSERT_TRUE (helper.started());
        std::this_thread::sleep_for (std::chrono::milliseconds (delayMs (random)));
        ASSERT_TRUE (helper.isRunning()) << helper.standardError();
        helper.kill();

        if (! database.exists())
            continue;

        const auto held = generationHeldBy (database, 1000);
        ASSERT_GE (held, 1000) << "the database holds no whole catalogue";
        ASSERT_TRUE (held >= firstGeneration || held == before) << "the database went back to an older catalogue";
        databaseGenerations.insert (held);
        lastDatabaseGeneration = held;

        if (backup.exists())
        {
            const auto backedUp = generationHeldBy (backup, 1000);
            ASSERT_GE (backedUp, 1000) << "the backup holds no whole catalogue";
            EXPECT_LE (backedUp, held);
        }

        for (const auto& f : database.getParentDirectory().findChildFiles (juce::File::findFiles, false))
            EXPECT_TRUE (f == database || f == backup || f.getFileName().startsWithChar ('.')) << f.getFullPathName();
    }

    // The kills landed at many different points of the loop.
    EXPECT_GT ((int) databaseGenerations.size(), kills / 2);
}
