/** One scan of the scanner's catalogue at a time, on the background thread "PluginScanThread": the
    session starts it, lets it be cancelled, and closes it once its thread has ended, putting back what
    a cut-short "Rescan Verified" scan set aside and committing.

    The scanner window drives a session from the message thread and follows it with its timer: the
    thread only writes the session's progress, status line and flags, which any thread may read.
*/
#pragma once

#include "scanning/QuelvoraPluginScan.h"

#include <atomic>
#include <memory>
#include <optional>

class QuelvoraScanSession
{
public:
    //==============================================================================
    /** How long stopping waits for a cancelled scan thread before it says so in the log; it keeps
        waiting after that, because the thread object must outlive its thread. */
    static constexpr int threadExitWaitMs = 7000;

    /** How a scan ended, as closeEndedScan found it. */
    struct Ending
    {
        bool cancelled = false; ///< Cancel was asked for; what the scan set aside was put back
        bool committed = false; ///< the closing commit succeeded
    };

    /** Builds a session over a scanner that outlives it. */
    explicit QuelvoraScanSession (QuelvoraPluginScanner& scannerToUse);

    /** Stops a running scan as stop does. */
    ~QuelvoraScanSession();

    //==============================================================================
    /** Starts a whole scan of every format's default folders and the custom folders. Refused (and
        nothing changes) while another process holds the database or its lock cannot be used: the
        state says which; held when the scan has started. Only while no scan runs, and after the last
        one was closed (closeEndedScan), so that what it set aside is not overwritten. Message thread
        only. */
    quelvora::FolderLock::State start (bool rescanVerified, const juce::StringArray& customFolders);

    /** Asks the running scan to stop after the current worker, which is killed at its next poll; false
        (and nothing done) when no scan runs. Message thread only. */
    bool cancel();

    /** Closes a scan whose thread has ended and that is not closed yet: puts back what a cancelled
        rescan set aside, commits and gives up the database. Nothing when there is none to close.
        Message thread only. */
    std::optional<Ending> closeEndedScan();

    /** Stops a running scan and waits for its thread; an ended scan that was not closed yet is
        closed, restoring what it set aside when it was cut short. Message thread only. */
    void stop();

    //==============================================================================
    /** True from start until the scan thread has passed its last step; any thread. */
    bool isScanning() const noexcept { return scanning.load(); }

    /** The fraction of the current format's pass; any thread. */
    double progress() const noexcept { return scanProgress.load(); }

    /** The scan's status line: the discovery text at first, then the file being examined; any thread. */
    juce::String status() const;

    class ScanThread;

private:
    //==============================================================================
    QuelvoraPluginScanner& scanner;

    // Shared with the scan thread: the thread sets scanning at its start and clears it at its end,
    // then sets scanFinished; closeEndedScan exchanges scanFinished back. cancelPending is set by
    // cancel and read on the message thread.
    std::atomic<bool> scanning { false };
    std::atomic<bool> scanFinished { false };
    std::atomic<bool> cancelPending { false };

    /** The fraction of the current format's pass, written by the scan thread. */
    std::atomic<double> scanProgress { 0.0 };

    /** The status line the scan thread writes; guarded by statusLock. */
    juce::String statusText;
    juce::CriticalSection statusLock;

    /** The catalogue as it was when a "Rescan Verified" scan started. Message thread only. */
    quelvora::scan::Snapshot rescanSnapshot;

    /** The thread of the current or last scan; replaced only once its thread has ended. */
    std::unique_ptr<ScanThread> scanThread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelvoraScanSession)
};
