/** What happened to each plug-in file in the last scan, and when that scan started. The isolated
    scanner writes a record for every file it examines and the scan one for every file it keeps; the
    window and the report read copies.
*/
#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <optional>
#include <unordered_map>

class QuelvoraScanRecords
{
public:
    //==============================================================================
    /** The outcome of a scanned path. The values are stored and shown, so they are fixed. */
    enum class Status : std::int32_t
    {
        scanned = 0,
        valid = 1,
        failed = 2,
        crashed = 3,
        timedOut = 4,
        duplicate = 5,
        notLoadable = 6,
        cancelled = 7,
        rejected = 8
    };

    /** What happened to one path in the last scan; the latest outcome of a path replaces the earlier. */
    struct Record
    {
        juce::String path;        ///< the file or identifier exactly as scanned
        juce::String displayName; ///< the file name without extension, or "<plug-in>"
        Status status = Status::scanned;
        juce::String detail;      ///< one redacted line of at most 240 characters
        juce::int64 durationMs = 0;
    };

    /** The longest detail a record keeps. */
    static constexpr int maximumDetailLength = 240;

    QuelvoraScanRecords() = default;

    //==============================================================================
    /** Adds or replaces the record of a path; the detail is cleaned to one redacted line. Any thread. */
    void record (const juce::String& path, Status status, const juce::String& detail, juce::int64 durationMs);

    /** Empties the records and takes the start time of a new scan. Any thread. */
    void startScan();

    /** The records, in the order their paths were first recorded; a copy. Any thread. */
    juce::Array<Record> all() const;

    /** The record of a path, if it has one. Any thread. */
    std::optional<Record> recordFor (const juce::String& path) const;

    /** Wall-clock milliseconds when the last scan started; 0 before the first. */
    juce::int64 startMs() const noexcept { return scanStartMs.load(); }

    /** Tests only: sets the start time the report measures from. */
    void setStartMsForTesting (juce::int64 ms) noexcept { scanStartMs = ms; }

    //==============================================================================
    /** The name a path or identifier is shown by: the framework's file-name rule (the text after the
        last separator, up to its last dot), an absolute path normalised as a file first. */
    static juce::String fileNameWithoutExtension (const juce::String& fileOrIdentifier);

    /** The text shown for a status; "UNKNOWN" for any value outside the enumeration. */
    static juce::String statusToString (Status status);

private:
    //==============================================================================
    /** Guards records and recordIndex; the scan thread writes them, the window and the report read
        copies. recordIndex gives each recorded path's place in records. */
    juce::CriticalSection lock;
    juce::Array<Record> records;
    std::unordered_map<juce::String, int> recordIndex;

    std::atomic<juce::int64> scanStartMs { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelvoraScanRecords)
};
