// The thread that runs a session's scan.
#include "scanning/QuelvoraScanThread.h"

//==============================================================================
QuelvoraScanSession::ScanThread::ScanThread (QuelvoraScanSession& sessionToUse,
                                             juce::StringArray foldersToSearch,
                                             bool rescanVerifiedEntries)
    : juce::Thread ("PluginScanThread"),
      session (sessionToUse),
      searchFolders (std::move (foldersToSearch)),
      rescanVerified (rescanVerifiedEntries)
{
}

QuelvoraScanSession::ScanThread::~ScanThread()
{
    // The session waits for the thread before it lets the object go: the thread reads the members
    // above until its last line.
    jassert (! isThreadRunning());
}

void QuelvoraScanSession::ScanThread::run()
{
    session.scanning = true;

    quelvora::scan::runScan (session.scanner, searchFolders, rescanVerified, *this,
                             [this] { return threadShouldExit(); });

    session.scanProgress = 1.0;
    session.scanning = false;
    session.scanFinished = true;
}

void QuelvoraScanSession::ScanThread::statusChanged (const juce::String& status)
{
    jassert (juce::Thread::getCurrentThreadId() == getThreadId());
    const juce::ScopedLock sl (session.statusLock);
    session.statusText = status;
}

void QuelvoraScanSession::ScanThread::progressChanged (double fraction)
{
    jassert (juce::Thread::getCurrentThreadId() == getThreadId());
    session.scanProgress = fraction;
}
