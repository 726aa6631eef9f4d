// How long the plug-in database takes to commit and to load, for synthetic catalogues of 100 to 5,000
// descriptions, beside the same catalogue written by the framework alone (createXml, then a plain
// replaceWithText: no backup, no read-back), and the load beside one that adds the descriptions one
// by one (the framework's addType, which compares each with all before it). A commit here always changes the catalogue, so each
// one writes, refreshes the backup and verifies; the unchanged commit is the one the scan thread makes
// after most files.
//
//     build/bench/quelvora-database-store-bench [folder]      (default: the system's temporary folder)
#include "bench/SyntheticCatalogue.h"
#include "scanning/QuelvoraPluginDatabaseStore.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
    constexpr int catalogueSizes[] = { 100, 500, 1000, 2000, 5000 };
    constexpr double targetCommitOverPlain = 2.0;
    constexpr double targetUnchangedMs = 1.0;
    constexpr double targetLoadMs = 100.0;

    /** Linear loading: the time per description at the largest size within this factor of the
        smallest size's. */
    constexpr double targetLoadGrowth = 2.0;

    using Clock = std::chrono::steady_clock;

    double elapsedMs (Clock::time_point start)
    {
        return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
    }

    double median (std::vector<double> times)
    {
        std::sort (times.begin(), times.end());
        return times[times.size() / 2];
    }

    /** The median times of two kinds of work done alternately, so that both see the same machine. */
    std::pair<double, double> alternateMedianMs (int runs, const std::function<void (int)>& first, const std::function<void (int)>& second)
    {
        std::vector<double> a, b;

        for (int run = 0; run < runs; ++run)
        {
            auto start = Clock::now();
            first (run);
            a.push_back (elapsedMs (start));

            start = Clock::now();
            second (run);
            b.push_back (elapsedMs (start));
        }

        return { median (a), median (b) };
    }

    double medianMs (int runs, const std::function<void (int)>& work)
    {
        return alternateMedianMs (runs, work, [] (int) {}).first;
    }

    int runsFor (int size) { return size >= 5000 ? 15 : (size >= 1000 ? 60 : 200); }
}

int main (int argc, char** argv)
{
    const auto base = argc > 1 ? juce::File (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]))
                               : juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto folder = base.getNonexistentChildFile ("quelvora-database-bench", {});
    const auto plugins = juce::File ("/opt/quelvora-bench/plugins");

    std::printf ("Plug-in database: commit and load, median milliseconds (files in %s)\n\n", folder.getFullPathName().toRawUTF8());
    std::printf ("%12s %12s %12s %10s %12s %12s %14s %12s %10s\n", "descriptions", "plain write", "commit", "ratio", "unchanged",
                 "load", "load/desc us", "one by one", "file KiB");

    bool withinTargets = true;
    double previousCommitPerDescription = 0.0;
    double firstLoadPerDescription = 0.0, lastLoadPerDescription = 0.0, lastLoadMs = 0.0;

    for (const auto size : catalogueSizes)
    {
        folder.deleteRecursively();
        folder.createDirectory();

        // Two catalogues of the same size that differ, so that every commit writes.
        juce::KnownPluginList lists[2];
        quelvora::benchmarks::addSyntheticCatalogue (lists[0], size, 1, plugins);
        quelvora::benchmarks::addSyntheticCatalogue (lists[1], size, 2, plugins);

        const auto plainFile = folder.getChildFile ("plain.xml");
        QuelvoraPluginDatabaseStore store { QuelvoraDatabaseFolder (folder.getChildFile ("PluginDatabase")).database };
        store.save (lists[1]);

        bool allSaved = true;
        const auto [plainMs, commitMs] = alternateMedianMs (runsFor (size),
            [&] (int run) { plainFile.replaceWithText (lists[run % 2].createXml()->toString()); },
            [&] (int run) { allSaved = store.save (lists[run % 2]) && allSaved; });
        const auto unchangedMs = medianMs (runsFor (size), [&] (int) { allSaved = store.save (lists[1]) && allSaved; });

        const auto loadMs = medianMs (runsFor (size), [&] (int)
        {
            QuelvoraPluginDatabaseStore reader { store.databaseFile };
            juce::KnownPluginList loaded;
            reader.load (loaded, {});
        });

        const auto oneByOneMs = medianMs (juce::jmax (3, runsFor (size) / 5), [&] (int)
        {
            juce::KnownPluginList loaded;

            if (const auto root = juce::parseXML (store.databaseFile))
                for (auto* element : root->getChildIterator())
                    if (juce::PluginDescription description; description.loadFromXml (*element))
                        loaded.addType (description);
        });

        const auto ratio = commitMs / plainMs;
        const auto loadPerDescriptionUs = 1000.0 * loadMs / size;
        std::printf ("%12d %12.3f %12.3f %10.2f %12.3f %12.3f %14.2f %12.3f %10.1f\n", size, plainMs, commitMs, ratio, unchangedMs,
                     loadMs, loadPerDescriptionUs, oneByOneMs, (double) store.databaseFile.getSize() / 1024.0);

        if (firstLoadPerDescription == 0.0)
            firstLoadPerDescription = loadPerDescriptionUs;

        lastLoadPerDescription = loadPerDescriptionUs;
        lastLoadMs = loadMs;

        if (! allSaved)
        {
            std::printf ("  a commit failed\n");
            withinTargets = false;
        }

        withinTargets = withinTargets && ratio <= targetCommitOverPlain;

        if (size == 5000)
            withinTargets = withinTargets && unchangedMs < targetUnchangedMs;

        const auto perDescription = commitMs / size;

        if (previousCommitPerDescription > 0.0)
            std::printf ("%12s commit per description %.4f ms (previous size %.4f ms)\n", "", perDescription, previousCommitPerDescription);

        previousCommitPerDescription = perDescription;
    }

    folder.deleteRecursively();

    std::printf ("\nTargets: commit within %.0fx the plain write at every size; unchanged commit under %.0f ms at 5,000: %s\n",
                 targetCommitOverPlain, targetUnchangedMs, withinTargets ? "met" : "NOT met");

    const auto loadGrowth = lastLoadPerDescription / firstLoadPerDescription;
    std::printf ("Targets: load under %.0f ms at 5,000 (%.1f ms), per description within %.0fx from 100 to 5,000 (%.2fx): %s\n",
                 targetLoadMs, lastLoadMs, targetLoadGrowth, loadGrowth,
                 lastLoadMs < targetLoadMs && loadGrowth <= targetLoadGrowth ? "met" : "NOT met");
    return 0;
}
