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
    quelvora::scan::runScan (session.scanner, searchFolders, rescanVerified, *this,
                             [this] { return threadShouldExit(); });

    session.reportEnd();
}

void QuelvoraScanSession::ScanThread::statusChanged (const juce::String& status)
{
    jassert (juce::Thread::getCurrentThreadId() == getThreadId());
    session.reportStatus (status);
}

void QuelvoraScanSession::ScanThread::progressChanged (double fraction)
{
    jassert (juce::Thread::getCurrentThreadId() == getThreadId());
    session.reportProgress (fraction);
}
