// A scan with nothing changed over a large catalogue: every plug-in file is already in the database,
// so the scan examines none of them, starts no worker and commits nothing; what it costs is the walk
// of the folders and the scan's tests of each file against the catalogue, its blacklist and the
// records. 1,000 and 5,000 VST3 bundles (empty folders, which the scan lists like any bundle) in a
// temporary ~/.vst3, with a database that holds one description for each and a blacklist of one file in
// a hundred; the time per file at 5,000 beside the one at 1,000 shows whether the scan grows linearly.
//
//     build/bench/quelvora-rescan-bench
#include "bench/TemporaryUser.h"
#include "scanning/QuelvoraHostablePaths.h"
#include "scanning/QuelvoraPluginScanner.h"
#include "scanning/QuelvoraPluginScan.h"

#include <cstdio>

namespace fs = std::filesystem;

namespace
{
    constexpr int catalogueSizes[] = { 1000, 5000 };
    constexpr double targetMsAt5000 = 300.0;

    /** Linear: the time per file at 5,000 within this factor of the one at 1,000. */
    constexpr double targetGrowth = 1.5;

    /** A scanner that must not be reached: the rescan examines nothing. */
    struct NoWorker : juce::KnownPluginList::CustomScanner
    {
        bool findPluginTypesFor (juce::AudioPluginFormat&, juce::OwnedArray<juce::PluginDescription>&, const juce::String&) override
        {
            ++calls;
            return true;
        }

        int calls = 0;
    };

    struct Quiet : quelvora::scan::Progress
    {
        void statusChanged (const juce::String&) override {}
        void progressChanged (double) override {}
    };

    /** The bundles and the database that lists them, in a user of its own. */
    void installCatalogue (const fs::path& home, const juce::File& database, int count)
    {
        juce::KnownPluginList list;
        juce::Array<juce::PluginDescription> descriptions;

        for (int i = 0; i < count; ++i)
        {
            const auto bundle = home / ".vst3" / ("Northwind Effect " + std::to_string (i) + ".vst3");
            fs::create_directories (bundle / "Contents");

            juce::PluginDescription d;
            d.name = "Effect " + juce::String (i);
            d.manufacturerName = "Northwind Audio";
            d.pluginFormatName = "VST3";
            d.category = "Fx|Reverb";
            d.version = "1.0.0";
            d.fileOrIdentifier = juce::String (bundle.string());
            d.uniqueId = 0x51000000 + i;
            d.numInputChannels = d.numOutputChannels = 2;
            descriptions.add (d);

            if (i % 100 == 99)
                list.addToBlacklist (juce::String ((home / ".vst3" / ("Crashing " + std::to_string (i) + ".vst3")).string()));
        }

        list.addTypes (descriptions);
        QuelvoraPluginDatabaseStore store { database };

        if (! store.save (list))
            std::exit (1);
    }
}

int main()
{
    juce::ScopedJuceInitialiser_GUI framework;
    std::printf ("Unchanged rescan: no worker, no commit\n");
    double firstPerFile = 0.0, lastMs = 0.0, lastPerFile = 0.0;
    bool clean = true;

    for (const auto count : catalogueSizes)
    {
        const auto root = quelvora::benchmarks::makeTemporaryUser ("quelvora-rescan-bench");
        setenv (QuelvoraHostablePaths::testPluginRootVariable, root.c_str(), 1);

        double bestMs = 1.0e9;
        int workers = 0;
        bool written = false;

        {
            QuelvoraUserDataPaths folders;
            const auto database = QuelvoraDatabaseFolder (folders.pluginDatabase).database;
            installCatalogue (root / "home", database, count);

            QuelvoraPluginScanner scanner (folders);
            auto noWorker = std::make_unique<NoWorker>();
            auto& calls = noWorker->calls;
            scanner.catalogue.list().setCustomScanner (std::move (noWorker));
            const auto writtenAt = database.getLastModificationTime();

            for (int run = 0; run < 5; ++run)
            {
                Quiet quiet;
                const auto start = juce::Time::getMillisecondCounterHiRes();
                auto scan = QuelvoraPluginScan::beginScan (scanner, false);

                if (scan == nullptr)
                    return 1;

                scan->run (quelvora::scan::gatherSearchFolders (scanner.formatManager, {}), quiet, [] { return false; });
                scan->finish (false);
                bestMs = std::min (bestMs, juce::Time::getMillisecondCounterHiRes() - start);
            }

            workers = calls;
            written = database.getLastModificationTime() != writtenAt;
            clean = clean && workers == 0 && ! written && scanner.numPlugins() == count;
        }

        const auto perFile = bestMs / count;
        std::printf ("  %5d entries: %8.1f ms (best of 5), %.4f ms per file, %d workers, database %s\n",
                     count, bestMs, perFile, workers, written ? "rewritten" : "not written");

        if (firstPerFile == 0.0)
            firstPerFile = perFile;

        lastMs = bestMs;
        lastPerFile = perFile;

        std::error_code ignored;
        fs::remove_all (root, ignored);
    }

    const auto growth = lastPerFile / firstPerFile;
    std::printf ("Targets: under %.0f ms at 5,000 (%.1f ms), per file within %.1fx from 1,000 to 5,000 (%.2fx), nothing examined or written: %s\n",
                 targetMsAt5000, lastMs, targetGrowth, growth,
                 lastMs < targetMsAt5000 && growth < targetGrowth && clean ? "met" : "NOT met");
    return 0;
}
