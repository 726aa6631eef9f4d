/** The scanner window's content: the hero header, the filter band, the plug-in list, the status row and
    the footer dock over the scanner's catalogue.

    A scan is started here (startScan), run on the scan thread, and followed and finished by the 10 Hz
    timer; the scan button cancels a running scan.
*/
#pragma once

#include "scanning/QuelvoraPluginScan.h"
#include "scanning/QuelvoraPluginScanner.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

class QuelvoraPluginScannerContent : public juce::Component,
                                     private juce::Timer
{
public:
    //==============================================================================
    static constexpr int initialWidth = 700, initialHeight = 500;

    /** How often the timer copies the scan's progress and status into the window. */
    static constexpr int timerHz = 10;

    /** How long closing the window waits for a cancelled scan thread before it says so in the log; it
        keeps waiting after that, because the thread object must outlive its thread. */
    static constexpr int threadExitWaitMs = 7000;

    /** Builds the content over a scanner that outlives it. */
    explicit QuelvoraPluginScannerContent (QuelvoraPluginScanner& scannerToUse);

    /** Stops a running scan and waits for its thread; the catalogue set aside by a "Rescan Verified"
        scan that did not finish is put back and committed. */
    ~QuelvoraPluginScannerContent() override;

    void resized() override;

    /** Starts a whole scan on the scan thread; does nothing while a scan runs. Message thread. */
    void startScan();

    /** Asks the running scan to stop after the current worker, which is killed at once. */
    void cancelScan();

    /** Asks, in a message dialog over the window, whether to remove every plug-in from the catalogue;
        the blacklist stays. */
    void confirmClearAll();

    class ScanThread;

private:
    //==============================================================================
    void timerCallback() override;

    /** The end of a scan, once the scan thread has ended: restore after a cancel, commit, status. */
    void handleScanEnd();

    /** Enables or disables every control that must not act while a scan runs. */
    void setScanControlsEnabled (bool shouldBeEnabled);

    void setStatus (const juce::String& text, int colourRole);

    //==============================================================================
    QuelvoraPluginScanner& scanner;

    juce::TextButton scanButton, clearAllButton;
    juce::ToggleButton rescanVerifiedToggle;

    /** False from the start of a scan until the timer has handled its end. Message thread. */
    bool controlsEnabled = true;

    /** The catalogue as it was when a "Rescan Verified" scan started. Message thread only. */
    quelvora::scan::Snapshot rescanSnapshot;

    /** Read by the progress bar on the message thread; the timer copies scanProgress into it. */
    double progressValue = 0.0;
    juce::ProgressBar progressBar { progressValue };
    juce::Label statusLabel;

    // Shared with the scan thread: the thread sets scanning at its start and clears it at its end,
    // then sets scanFinished; the timer exchanges scanFinished back. cancelPending is set by Cancel on
    // the message thread and read by the timer.
    std::atomic<bool> scanning { false };
    std::atomic<bool> scanFinished { false };
    std::atomic<bool> cancelPending { false };

    /** The status line the scan thread writes and the timer shows; guarded by statusLock. */
    juce::String statusText;
    juce::CriticalSection statusLock;

    /** The fraction of the current format's pass, written by the scan thread. */
    std::atomic<double> scanProgress { 0.0 };

    /** The user's extra scan folders. Message thread. */
    juce::StringArray customFolders;

    /** The thread of the current or last scan; replaced only once its thread has ended. */
    std::unique_ptr<ScanThread> scanThread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelvoraPluginScannerContent)
};
