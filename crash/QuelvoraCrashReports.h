/** The crash-report store: the one folder, "Crashes" in the Logs folder, in which every process of the
    system keeps its crash reports, with the small JSON files that record what became of each of them.

    A report is a set of files sharing the base name "crash-" and a 32-digit report identifier: the crash
    record (".txt", created empty by the crash handler and filled only by its crash path), its metadata
    ("meta.json"), and, once somebody has decided about it, the approval ("approved.json"), the refusal
    ("reviewed.json") or the confirmed upload ("sent.json"). Which of them exist is the report's state.
    An approved report that the endpoint answered without confirming it also counts those answers
    ("refusals.json"), so that it goes after the others and is declined once it keeps being refused.

    Several processes use the store at once without a lock: each writes only its own record and metadata,
    and every JSON file is replaced whole through a temporary file.
*/
#pragma once

#include <juce_core/juce_core.h>

class QuelvoraUserDataPaths;

namespace quelvora
{
    /** The command-line option of the crash review process, and of the upload process. */
    inline constexpr const char* crashReviewOption = "--quelvora-crash-review";
    inline constexpr const char* crashUploadOption = "--quelvora-crash-report-worker";

    /** The names of the store's crash records. */
    inline constexpr const char* crashRecordPattern = "crash-*.txt";

    struct CrashReports
    {
        //==============================================================================
        /** Prepares this process's report: prunes the store, makes sure the installation identifier
            exists and writes the metadata of a new report. Returns the crash record the caller is to
            create, or the empty File when the report cannot be prepared. An empty root selects the user's
            normal folders, any other root a folder set laid out under it. */
        static juce::File prepareSession (const char* processName, const juce::File& root);

        /** A report of this process that nothing has been written for yet: the name its record is to
            get, and the text of its metadata. */
        struct UnwrittenReport
        {
            juce::File record;
            juce::String metadataText;
        };

        /** Prepares a report of this process in the user's normal store while writing and creating
            nothing, for a short-lived worker whose crash path writes both files; the store is pruned
            only when it holds more records than pruning keeps (a scan whose plug-ins crash). The record is
            the empty File when the store folder or the installation identifier is missing (the
            scanner makes both): such a process prepares its report with prepareSession. */
        static UnwrittenReport prepareUnwrittenReport (const char* processName);

        /** The metadata of a report ("meta.json"). */
        static juce::var metadataOf (const char* processName, const juce::String& reportId, const juce::String& installationId);

        /** Keeps the 50 newest non-empty reports that are at most 90 days old, and empty records for 90
            days while their process runs; deletes the rest with their sibling files, and the siblings
            left without a record. The report a review window shows stays and is not counted. Files
            that are not report names stay. */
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
        /** The review payload of a report: its metadata followed by "occurred_at", "exception_code",
            "fault_module" and "log" (the record and the tail of the process log, redacted, at most 49152
            bytes of UTF-8). A void var when the report is not valid: a name that is not a report name, a
            record of 0 or more than 16384 bytes, metadata that is not an object or names another report. */
        static juce::var makePayload (const juce::File& record);

        /** Writes the report's "approved.json": the payload (a copy of the one given, or one made afresh
            when it is not an object) with "user_consent", "consented_at" and the redacted note of the
            user (its first maxNoteCharacters). False, with nothing written, when there is no payload or
            it names another report, and when the write fails. */
        static bool approve (const juce::File& record, const juce::String& note, const juce::var& payload);

        /** The user's note as the review window builds it: "When: " and up to 200 characters, then
            "\n\n" and up to 1000 characters of description. All of it is kept. */
        static constexpr int maxNoteCharacters = 6 + 200 + 2 + 1000;

        //==============================================================================
        /** The upload role: when "--quelvora-crash-report-worker" is one of the options, runs one upload
            run over the user's store and returns true once it has finished; false otherwise. */
        static bool runWorkerIfRequested (const juce::String& commandLine);

        /** Starts a detached upload process when an approved report waits to be sent and no upload
            process is running. */
        static void launchPendingSender();

        /** Starts a detached review process when a report waits to be reviewed and no review process is
            running. */
        static void launchPendingReview();

        /** One upload run over the store "Crashes" in the given Logs folder, to the configured endpoint:
            each approved, consented and unsent report, oldest first, at most 10, is sent once; each
            confirmed upload gets its "sent.json". True when every report that was due was confirmed and
            recorded (or none was due). False at once, touching nothing, while another run holds the
            store's upload lock. */
        static bool sendPending (const juce::File& logsFolder);
    };

    /** True when the file's name without its last extension is "crash-" followed by 32 lower-case
        hexadecimal digits. */
    bool isReportName (const juce::File& file);

    /** Writes a value as multi-line JSON (two-space indent, CRLF line ends, no final line end, at most
        15 decimal places) to a temporary file beside the target, readable by its owner only, and then
        renames it over the target. False when either step fails; the target then keeps what it held. */
    bool writeJson (const juce::File& target, const juce::var& value);

    /** Reads one of the store's JSON files; void when it is missing or not JSON, or when it is refused
        (not a regular file, a link, larger or deeper nested than any the store writes), which is logged. */
    juce::var readJson (const juce::File& file);

    /** True when a parsed JSON value is an object (the framework's isObject holds for arrays too). */
    inline bool isJsonObject (const juce::var& value) { return value.getDynamicObject() != nullptr; }

    /** The JSON text form of the report files: multi-line, two-space indent, CRLF line ends, no final
        line end, at most 15 decimal places. */
    juce::String jsonText (const juce::var& value);

    namespace crashfiles
    {
        /** Creates the report store folder (and any missing parents) readable by its owner only, and
            takes an existing store folder of the user's back to that mode; the reports hold the user's
            own words and log. A failure is returned, not logged. */
        juce::Result createStoreFolder (const juce::File& storeFolder);

        /** Marks an open crash record as held by its running process (a shared lock, which the
            system releases when the process ends in any way); true when it worked. */
        bool holdRecord (int descriptor) noexcept;

        /** True unless the record is a regular file that no process holds (see holdRecord). */
        bool isRecordInUse (const juce::File& record);

        /** Writes every byte to a descriptor, going on after interruptions and partial writes; true when
            all were written. Async-signal-safe: the crash path writes the record with it. */
        bool writeAll (int descriptor, const void* bytes, size_t count) noexcept;
    }
}
