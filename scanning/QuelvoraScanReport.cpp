/*
 * Turns a copy of the scan records into a text report and saves it through a temporary file. The
 * text is built in memory first, counters before the record lines, and the target is replaced only
 * after the whole report has been written without error.
 */
#include "scanning/QuelvoraScanReport.h"

#include <algorithm>

namespace quelvora::scanreport
{
    using ScanStatus = QuelvoraScanRecords::Status;

    juce::String redactedText (const QuelvoraScanRecords& records)
    {
        // A copy of its own, so the sort below leaves the stored order alone.
        auto copies = records.all();

        // One counter per status from VALID to REJECTED; SCANNED and unknown values count only as
        // candidates.
        constexpr int firstCounted = (int) ScanStatus::valid, lastCounted = (int) ScanStatus::rejected;
        // Indexed directly by status value, so there are nine slots and slot 0 is never
        // incremented.
        int counts[lastCounted + 1] = {};

        for (const auto& record : copies)
        {
            const auto status = (int) record.status;

            if (status >= firstCounted && status <= lastCounted)
                ++counts[status];
        }

        const auto count = [&counts] (ScanStatus status) { return juce::String (counts[(int) status]); };
        // Before the process's first scan there is no start to measure from, and the report says no time
        // has passed rather than the time since 1970.
        const auto startedMs = records.startMs();
        // The wall clock can be set back during a scan, so a negative difference is shown as 0.
        const auto elapsed = startedMs > 0 ? juce::jmax ((juce::int64) 0, juce::Time::currentTimeMillis() - startedMs) : (juce::int64) 0;

        juce::String text;
        const auto line = [&text] (const juce::String& content) { text << content << "\n"; };

        line ("QuelVORA plug-in scan report");
        line ("Generated: " + juce::Time::getCurrentTime().toISO8601 (true));
        line ("Total candidates: " + juce::String (copies.size()));
        line ("Valid: " + count (ScanStatus::valid));
        line ("Failed: " + count (ScanStatus::failed));
        line ("Crashed: " + count (ScanStatus::crashed));
        line ("Timed out: " + count (ScanStatus::timedOut));
        line ("Duplicate/skipped verified: " + count (ScanStatus::duplicate));
        line ("Missing dependency: " + count (ScanStatus::notLoadable));
        line ("Cancelled: " + count (ScanStatus::cancelled));
        line ("Rejected path/type: " + count (ScanStatus::rejected));
        line ("Elapsed ms: " + juce::String (elapsed));
        line ({});

        // Slowest first; records with equal durations may come out in any order.
        std::sort (copies.begin(), copies.end(),
                   [] (const QuelvoraScanRecords::Record& a, const QuelvoraScanRecords::Record& b) { return a.durationMs > b.durationMs; });

        for (const auto& record : copies)
        {
            auto recordLine = QuelvoraScanRecords::statusToString (record.status) + " | " + record.displayName + " | "
                              + juce::String (record.durationMs) + " ms";

            if (record.detail.isNotEmpty())
                recordLine << " | " << record.detail;

            line (recordLine);
        }

        return text;
    }

    bool write (const QuelvoraScanRecords& records, const juce::File& file)
    {
        // Pairs are replaced before single carriage returns; the other way round, each "\r\n"
        // would become two line feeds.
        const auto report = redactedText (records).replace ("\r\n", "\n").replaceCharacter ('\r', '\n');

        if (! file.getParentDirectory().createDirectory())
            return false;

        // Hidden file beside the target; on an early return its destructor deletes it and the old
        // report stays as it was.
        juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
        {
            // The inner block closes the stream before the temporary file is moved over the
            // target.
            juce::FileOutputStream out (temporary.getFile());

            if (! out.openedOk() || ! out.writeText (report, false, false, nullptr))
                return false;

            // Buffered text may reach the disk only here, so the status is checked again
            // afterwards to catch a late failure such as a full disk.
            out.flush();

            if (out.getStatus().failed())
                return false;
        }

        return temporary.overwriteTargetFileWithTemporary();
    }
}
