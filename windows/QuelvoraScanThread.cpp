// Starting a scan from the window, and the thread that runs it.
#include "windows/QuelvoraScanThread.h"

#include "app/LocalizedText.h"
#include "theme/QuelvoraDesign.h"

//==============================================================================
QuelvoraPluginScannerContent::ScanThread::ScanThread (QuelvoraPluginScannerContent& ownerToUse,
                                                      juce::StringArray foldersToSearch,
                                                      bool rescanVerifiedEntries)
    : juce::Thread ("PluginScanThread"),
      owner (&ownerToUse),
      searchFolders (std::move (foldersToSearch)),
      rescanVerified (rescanVerifiedEntries)
{
}

QuelvoraPluginScannerContent::ScanThread::~ScanThread()
{
    // The content waits for the thread before it lets the object go: the thread reads the members
    // above until its last line.
    jassert (! isThreadRunning());
}

void QuelvoraPluginScannerContent::ScanThread::run()
{
    owner->scanning = true;

    quelvora::scan::runScan (owner->scanner, searchFolders, rescanVerified, *this,
                             [this] { return threadShouldExit(); });

    owner->scanProgress = 1.0;
    owner->scanning = false;
    owner->scanFinished = true;
}

void QuelvoraPluginScannerContent::ScanThread::statusChanged (const juce::String& status)
{
    const juce::ScopedLock sl (owner->statusLock);
    owner->statusText = status;
}

void QuelvoraPluginScannerContent::ScanThread::progressChanged (double fraction)
{
    owner->scanProgress = fraction;
}

//==============================================================================
void QuelvoraPluginScannerContent::startScan()
{
    if (scanning)
        return;

    // The previous scan ended but the timer has not closed it yet: close it first, so that what it set
    // aside is not overwritten.
    if (scanFinished.exchange (false))
        handleScanEnd();

    // Nothing changes while another scanner has the database: this one scans nothing.
    auto refusal = quelvora::FolderLock::State::held;
    auto begun = quelvora::scan::beginScan (scanner, rescanVerifiedToggle.getToggleState(), &refusal);

    if (! begun.has_value())
    {
        showCatalogueRefusal (refusal == quelvora::FolderLock::State::heldElsewhere ? QuelvoraPluginScanner::EditOutcome::heldElsewhere
                                                                                    : QuelvoraPluginScanner::EditOutcome::unavailable);
        return;
    }

    rescanSnapshot = std::move (*begun);

    // The scan button cancels from now on.
    scanButton.setButtonText (quelvora::localization::text ("plugin_scanner.cancel_scan", "Cancel Scan"));
    scanButton.setEnabled (true);

    setStatus (quelvora::localization::text ("plugin_scanner.starting", "Starting scan..."), QuelvoraDesign::accentPrimary);

    progressValue = 0.0;
    scanProgress = 0.0;
    {
        const juce::ScopedLock sl (statusLock);
        statusText = quelvora::scan::discoveringText();
    }

    cancelPending = false;
    scanning = true;

    setScanControlsEnabled (false);
    progressBar.setVisible (true);

    const auto rescanVerified = rescanVerifiedToggle.getToggleState();
    auto folders = quelvora::scan::gatherSearchFolders (scanner.formatManager, customFolders);

    // The previous thread has passed its last step (scanning was clear), so this wait is at most a
    // moment.
    if (scanThread != nullptr)
        scanThread->waitForThreadToExit (-1);

    scanThread = std::make_unique<ScanThread> (*this, std::move (folders), rescanVerified);
    scanThread->startThread (juce::Thread::Priority::background);
}
