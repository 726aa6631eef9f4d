#include "scanning/QuelvoraScanSession.h"

//==============================================================================
QuelvoraScanSession::QuelvoraScanSession (QuelvoraPluginScanner& scannerToUse)
    : scanner (scannerToUse)
{
}

QuelvoraScanSession::~QuelvoraScanSession()
{
    stop();
}

//==============================================================================
quelvora::FolderLock::State QuelvoraScanSession::start (bool rescanVerified, const juce::StringArray& customFolders)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (! isScanning());

    closeEndedScan();

    // Nothing changes while another scanner has the database: this one scans nothing.
    auto refusal = quelvora::FolderLock::State::held;
    auto begun = QuelvoraPluginScan::beginScan (scanner, rescanVerified, &refusal);

    if (begun == nullptr)
        return refusal;

    scanProgress = 0.0;
    {
        const juce::ScopedLock sl (statusLock);
        statusText = quelvora::scan::discoveringText();
    }

    phase = Phase::running;

    auto folders = quelvora::scan::gatherSearchFolders (scanner.formatManager, customFolders);

    // The previous thread has passed its last step (its scan was closed), so this wait is at most a
    // moment.
    if (scanThread != nullptr)
        scanThread->waitForThreadToExit (-1);

    jassert (scan == nullptr);
    scan = std::move (begun);
    scanThread = std::make_unique<QuelvoraScanThread> (*scan, static_cast<QuelvoraScanThread::Listener&> (*this), std::move (folders));
    scanThread->startThread (juce::Thread::Priority::background);
    return quelvora::FolderLock::State::held;
}

bool QuelvoraScanSession::cancel()
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto expected = Phase::running;

    if (scanThread == nullptr
        || (! phase.compare_exchange_strong (expected, Phase::cancelling) && expected != Phase::cancelling))
        return false;

    scanner.cancelRequested = true;
    scanThread->signalThreadShouldExit();
    return true;
}

std::optional<QuelvoraScanSession::Ending> QuelvoraScanSession::closeEndedScan()
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto now = phase.load();

    do
    {
        if (now != Phase::ended && now != Phase::endedAfterCancel)
            return std::nullopt;
    }
    while (! phase.compare_exchange_weak (now, Phase::idle));

    scanProgress = 1.0;

    Ending ending;
    ending.cancelled = now == Phase::endedAfterCancel;
    ending.committed = scan->finish (ending.cancelled);
    scan.reset();
    return ending;
}

void QuelvoraScanSession::stop()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (scanThread == nullptr)
        return;

    // Closing the window, or the application ending, in the middle of a scan: the running worker is
    // killed at its next poll and the thread leaves its loop; the thread object may only go once its
    // thread has ended.
    const auto interrupted = phase.load() != Phase::idle && phase.load() != Phase::ended;
    scanner.cancelRequested = true;
    scanThread->signalThreadShouldExit();

    if (! scanThread->waitForThreadToExit (threadExitWaitMs))
    {
        juce::Logger::writeToLog ("[PLUGIN SCANNER] The scan thread has not ended yet; waiting for it before closing.");
        scanThread->waitForThreadToExit (-1);
    }

    // A scan whose end was not handled yet is closed here, and one that was cut short gives the
    // catalogue it set aside back before the last commit, so no verified entry is lost.
    if (const auto before = phase.exchange (Phase::idle); before == Phase::ended || before == Phase::endedAfterCancel)
        scan->finish (interrupted);

    scan.reset();
    scanThread.reset();
}

juce::String QuelvoraScanSession::status() const
{
    const juce::ScopedLock sl (statusLock);
    return statusText;
}

//==============================================================================
void QuelvoraScanSession::scanStatusChanged (const juce::String& status)
{
    const juce::ScopedLock sl (statusLock);
    statusText = status;
}

void QuelvoraScanSession::scanProgressChanged (double fraction)
{
    scanProgress = fraction;
}

void QuelvoraScanSession::scanEnded()
{
    scanProgress = 1.0;
    auto now = phase.load();

    while (! phase.compare_exchange_weak (now, now == Phase::cancelling ? Phase::endedAfterCancel : Phase::ended)) {}
}
