/** The plain-text summary of the last scan: counters per outcome, the elapsed time and one line per
    record. It names files only by their display names, so it can be passed on without showing the
    user's folders.
*/
#pragma once

#include "scanning/QuelvoraScanRecords.h"

namespace quelvora::scanreport
{
    /** The report of the records, without any folder path. */
    juce::String redactedText (const QuelvoraScanRecords& records);

    /** Writes the report to the file as UTF-8 without a byte-order mark, every line ending in a single
        line feed; false when it could not be written. */
    bool write (const QuelvoraScanRecords& records, const juce::File& file);
}
