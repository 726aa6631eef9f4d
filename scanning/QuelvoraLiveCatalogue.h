/** The scanner's live catalogue and records, for the code that fills them: the scan steps, and the
    tests and benchmarks that arrange a catalogue or time a scan. Everything else reads the scanner's
    copies and changes the catalogue through its operations, which hold the database while they do.
*/
#pragma once

#include "scanning/QuelvoraPluginScanner.h"

struct QuelvoraPluginScanner::LiveCatalogue
{
    /** The list itself; its own lock makes every member call safe from any thread. */
    static juce::KnownPluginList& list (QuelvoraPluginScanner& scanner) noexcept { return scanner.knownPlugins; }

    /** Empties the records for a new scan; any thread. */
    static void clearRecords (QuelvoraPluginScanner& scanner)
    {
        const juce::ScopedLock sl (scanner.recordsLock);
        scanner.records.clear();
        scanner.recordIndex.clear();
    }
};
