// A helper for the scan journal's kill test: plays a scan that never ends on the database given on the
// command line. Each examined file adds one description to the list (every seventh is blacklisted
// instead, as a worker that said no), its outcome is committed as the scan commits it, and then the
// number of outcomes committed so far is printed on a line of its own.
//
//     quelvora_scan_journal_loop <database file> <run>
#include "scanning/QuelvoraPluginDatabaseStore.h"
#include "tests/scanning/ScanJournalOutcomes.h"

#include <chrono>
#include <cstdio>
#include <thread>

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s <database file> <run>\n", argv[0]);
        return 2;
    }

    QuelvoraPluginDatabaseStore store { juce::File (juce::String::fromUTF8 (argv[1])) };
    const auto run = juce::String (argv[2]).getIntValue();

    juce::KnownPluginList list;
    store.load (list, {});
    store.setScanning (true);

    for (int file = 0;; ++file)
    {
        const auto outcome = quelvora::test::journalOutcome (run, file);

        if (outcome.blacklisted)
            list.addToBlacklist (outcome.fileOrIdentifier);

        list.addTypes (outcome.found);

        if (! store.commitScanned (list, outcome))
        {
            std::fprintf (stderr, "commit of outcome %d failed\n", file);
            return 1;
        }

        std::printf ("%d\n", file + 1);
        std::fflush (stdout);

        // What a worker takes at the least, so that the catalogue grows at a scan's pace.
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
}
