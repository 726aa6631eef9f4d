/** The crash-report store: the one folder, "Crashes" in the Logs folder, in which every process of the
    system keeps its crash reports, with the small JSON files that record what became of each of them.

    A report is a set of files sharing the base name "crash-" and a 32-digit report identifier: the crash
    record (".txt", created empty by the crash handler and filled only by its crash path), its metadata
    ("meta.json"), and, once somebody has decided about it, the approval ("approved.json"), the refusal
    ("reviewed.json") or the confirmed upload ("sent.json"). Which of them exist is the report's state.

    Several processes use the store at once without a lock: each writes only its own record and metadata,
    and every JSON file is replaced whole through a temporary file.
*/
#pragma once

#include <juce_core/juce_core.h>

class QuelvoraUserDataPaths;

namespace quelvora
{
    struct CrashReports
    {
        //==============================================================================
        /** Prepares this process's report: prunes the store, makes sure the installation identifier
            exists and writes the metadata of a new report. Returns the crash record the caller is to
            create, or the empty File when the report cannot be prepared. An empty root selects the user's
            normal folders, any other root a folder set laid out under it. */
        static juce::File prepareSession (const char* processName, const juce::File& root);

        /** Keeps the 50 newest non-empty reports that are at most 90 days old, and empty records for 90
            days; deletes the rest with their sibling files. Files that are not report names stay. */
        static void pruneLocalReports (const juce::File& storeFolder);

        /** The newest non-empty report that was neither declined, approved nor sent; the empty File when
            there is none. */
        static juce::File nextUnreviewedReport();

        /** Records the user's refusal of a report in its "reviewed.json". */
        static void decline (const juce::File& record);

        /** The store folder of a folder set: "Crashes" in its Logs folder. */
        static juce::File storeFolder (const QuelvoraUserDataPaths& folders);

        /** A sibling of a crash record: its name with "txt" replaced by the extension ("meta.json",
            "approved.json", "reviewed.json" or "sent.json"). */
        static juce::File sibling (const juce::File& record, const char* extension);

        /** A moment as the report files write it: local ISO 8601 with milliseconds and the UTC offset. */
        static juce::String timeText (juce::Time moment);

        //==============================================================================
        /** True when "--quelvora-crash-report-worker" is one of the options; every upload has finished
            when it returns. Nothing is uploaded yet. */
        static bool runWorkerIfRequested (const juce::String& commandLine);

        /** Starts a detached upload process when approved reports wait to be sent; nothing does yet. */
        static void launchPendingSender();

        /** Starts a detached review process when a report waits to be reviewed; nothing does yet. */
        static void launchPendingReview();
    };

    /** True when the file's name without its last extension is "crash-" followed by 32 lower-case
        hexadecimal digits. */
    bool isReportName (const juce::File& file);

    /** Writes a value as multi-line JSON (two-space indent, CRLF line ends, no final line end, at most
        15 decimal places) to a temporary file beside the target, readable by its owner only, and then
        renames it over the target. False when either step fails; the target then keeps what it held. */
    bool writeJson (const juce::File& target, const juce::var& value);

    namespace crashfiles
    {
        /** Writes every byte to a descriptor, going on after interruptions and partial writes; true when
            all were written. Async-signal-safe: the crash path writes the record with it. */
        bool writeAll (int descriptor, const void* bytes, size_t count) noexcept;
    }
}
