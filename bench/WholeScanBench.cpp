// A whole scan of a large plug-in tree through the same steps as the window's scan thread: 1,000 VST3
// bundles (copies of the test plug-ins under distinct names) in a temporary ~/.vst3, plus the
// installed LV2 plug-ins. Prints the first scan's time and the share spent committing each examined
// file's outcome (its journal entry, and the whole commits that fold the journal in), then the time of a second scan with nothing changed, the workers it started and
// whether it wrote the database. Every run gets temporary HOME and XDG folders. Another number of VST3
// bundles may be given as the argument (16 beside the 313 LV2 plug-ins of the Debian LSP, x42, Calf and
// Dragonfly sets and the examples makes a set of 329).
#include "bench/TemporaryUser.h"
#include "scanning/QuelvoraIsolatedScanner.h"
#include "scanning/QuelvoraPluginScanner.h"
#include "scanning/QuelvoraPluginScan.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace
{
    constexpr int defaultBundleCount = 1000;

    double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

    /** The isolated scanner of the real executable, noting when each examination ends. */
    struct TimedScanner : juce::KnownPluginList::CustomScanner
    {
        explicit TimedScanner (QuelvoraPluginScanner& owner) : inner (owner.isolatedScannerOwner(), { juce::File (QUELVORA_SCANNER_EXECUTABLE) }) {}

        bool findPluginTypesFor (juce::AudioPluginFormat& format, juce::OwnedArray<juce::PluginDescription>& results,
                                 const juce::String& fileOrIdentifier) override
        {
            ++workers;
            const auto answer = inner.findPluginTypesFor (format, results, fileOrIdentifier);
            examinedAt = nowMs();
            return answer;
        }

        QuelvoraIsolatedScanner inner;
        int workers = 0;
        double examinedAt = 0.0;
    };

    /** The progress step comes right after each file's commit; the time since the examination ended
        is the commit (and the list's own bookkeeping). */
    struct CommitClock : quelvora::scan::Progress
    {
        explicit CommitClock (TimedScanner& s) : scanner (s) {}

        void statusChanged (const juce::String&) override {}

        void progressChanged (double) override
        {
            if (scanner.examinedAt > 0.0)
                committingMs += nowMs() - scanner.examinedAt;

            scanner.examinedAt = 0.0;
        }

        TimedScanner& scanner;
        double committingMs = 0.0;
    };

    /** Copies of the test bundles under distinct names; their files are hard links to the fixture's,
        so that thousands of bundles cost no disk space and no copying. */
    void installBundles (const fs::path& folder, int bundleCount)
    {
        const fs::path fixtures (QUELVORA_TEST_FIXTURES_DIR);
        const char* names[] = { "QuelvoraTestInstrument", "QuelvoraTestEffect" };

        for (int i = 0; i < bundleCount; ++i)
        {
            const std::string name = names[i % 2];
            const auto copyName = name + "Copy" + std::to_string (i);
            const auto source = fixtures / "vst3" / (name + ".vst3");
            const auto target = folder / (copyName + ".vst3");
            fs::create_directories (folder);
            fs::copy (source, target, fs::copy_options::recursive | fs::copy_options::create_hard_links);

            for (const auto& architecture : fs::directory_iterator (target / "Contents"))
                if (fs::exists (architecture.path() / (name + ".so")))
                    fs::rename (architecture.path() / (name + ".so"), architecture.path() / (copyName + ".so"));
        }
    }

    struct ScanFigures
    {
        double totalMs = 0.0, committingMs = 0.0;
        int workers = 0;
    };

    ScanFigures scan (QuelvoraPluginScanner& scanner, TimedScanner& timed)
    {
        timed.workers = 0;
        CommitClock clock (timed);
        const auto start = nowMs();

        auto whole = QuelvoraPluginScan::beginScan (scanner, false);

        if (whole == nullptr)
        {
            std::fprintf (stderr, "another scanner holds the benchmark's plug-in database\n");
            std::exit (1);
        }

        whole->run (quelvora::scan::gatherSearchFolders (scanner.formatManager, {}), clock, [] { return false; });
        whole->finish (false);

        return { nowMs() - start, clock.committingMs, timed.workers };
    }
}

int main (int argc, char** argv)
{
    const auto bundleCount = argc > 1 ? std::max (0, std::atoi (argv[1])) : defaultBundleCount;
    const auto root = quelvora::benchmarks::makeTemporaryUser ("quelvora-whole-scan-bench");
    juce::ScopedJuceInitialiser_GUI framework;

    installBundles (root / "home" / ".vst3", bundleCount);

    {
        QuelvoraUserDataPaths folders;
        QuelvoraPluginScanner scanner (folders);
        auto timed = std::make_unique<TimedScanner> (scanner);
        auto& timedScanner = *timed;
        auto& catalogue = scanner.catalogue.list();
        catalogue.setCustomScanner (std::move (timed));

        const auto database = QuelvoraDatabaseFolder (folders.pluginDatabase).database;

        std::printf ("Whole scan of %d VST3 bundles and the installed LV2 plug-ins\n", bundleCount);

        const auto first = scan (scanner, timedScanner);
        std::printf ("  first scan:  %8.0f ms = %.1f ms per file, %d workers, %d descriptions; committing %.0f ms = %.2f ms per file = %.1f%% (target < 10%%)\n",
                     first.totalMs, first.totalMs / juce::jmax (1, first.workers), first.workers, scanner.numPlugins(),
                     first.committingMs, first.committingMs / juce::jmax (1, first.workers), 100.0 * first.committingMs / first.totalMs);

        // One commit of the full catalogue, alternating between two catalogues so that each writes.
        {
            juce::PluginDescription extra;
            extra.name = "Bench";
            extra.pluginFormatName = "VST3";
            extra.fileOrIdentifier = "/bench/Extra.vst3";
            constexpr int commits = 20;
            const auto start = nowMs();

            for (int i = 0; i < commits; ++i)
            {
                if (i % 2 == 0)
                    catalogue.addType (extra);
                else
                    catalogue.removeType (extra);

                scanner.catalogue.commit();
            }

            std::printf ("  one commit of the full catalogue: %.1f ms\n", (nowMs() - start) / commits);
        }

        const auto writtenAt = database.getLastModificationTime();
        const auto second = scan (scanner, timedScanner);
        const auto rewritten = database.getLastModificationTime() != writtenAt;

        std::printf ("  second scan: %8.0f ms, %d workers, database %s (target < 2000 ms, no worker, no commit)\n",
                     second.totalMs, second.workers, rewritten ? "rewritten" : "not written");
    }

    std::error_code ignored;
    fs::remove_all (root, ignored);
    return 0;
}
