/** One scan of the scanner's catalogue at a time, on the background thread "PluginScanThread": the
    session starts it, lets it be cancelled, and closes it once its thread has ended, putting back what
    a cut-short "Rescan Verified" scan set aside and committing. The session holds one scan object
    (QuelvoraPluginScan) from the start to the close, and that object holds the database.

    The scanner window drives a session from the message thread and follows it with its timer: the
    thread only reports its progress, its status line and its end, which any thread may read.
*/
#pragma once

#include "scanning/QuelvoraScanThread.h"

#include <atomic>
#include <memory>
#include <optional>

class QuelvoraScanSession : private QuelvoraScanThread::Listener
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
    ~QuelvoraScanSession() override;

    //==============================================================================
    /** Starts a whole scan of every format's default folders and the custom folders. Refused (and
        nothing changes) while another process holds the database or its lock cannot be used: the
        state says which; held when the scan has started. Only while no scan runs; a scan that has
        ended but was not closed yet is closed first (closeEndedScan), so that what it set aside is
        put back before anything is set aside again. Message thread only. */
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
    bool isScanning() const noexcept
    {
        const auto now = phase.load();
        return now == Phase::running || now == Phase::cancelling;
    }

    /** The fraction of the current format's pass; any thread. */
    double progress() const noexcept { return scanProgress.load(); }

    /** The scan's status line: the discovery text at first, then the file being examined; any thread. */
    juce::String status() const;

private:
    //==============================================================================
    /** Where the current or last scan is. One value, so that no reader sees a scan that is neither
        running nor ended. */
    enum class Phase
    {
        idle,             ///< no scan, or the last one closed
        running,          ///< set by start
        cancelling,       ///< running, and cancel was asked for
        ended,            ///< the thread has passed its last step; not closed yet
        endedAfterCancel  ///< the same, for a scan that was cancelled
    };

    // The scan thread's reports, from that thread only.
    void scanStatusChanged (const juce::String& status) override;
    void scanProgressChanged (double fraction) override;
    void scanEnded() override;

    QuelvoraPluginScanner& scanner;

    // The message thread moves it to running, cancelling and back to idle; the scan thread moves it
    // from running or cancelling to the matching end (scanEnded).
    std::atomic<Phase> phase { Phase::idle };

    /** The fraction of the current format's pass, written by the scan thread. */
    std::atomic<double> scanProgress { 0.0 };

    /** The status line the scan thread writes; guarded by statusLock. */
    juce::String statusText;
    juce::CriticalSection statusLock;

    /** The scan from start to its close, and with it the hold on the database. Message thread only;
        the thread runs it in between. */
    std::unique_ptr<QuelvoraPluginScan> scan;

    /** The thread of the current or last scan; replaced only once its thread has ended. */
    std::unique_ptr<QuelvoraScanThread> scanThread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelvoraScanSession)
};
