#include "scanning/QuelvoraScanThread.h"

//==============================================================================
QuelvoraScanThread::QuelvoraScanThread (QuelvoraPluginScan& scanToRun, Listener& listenerToTell, juce::StringArray foldersToSearch)
    : juce::Thread ("PluginScanThread"),
      scan (scanToRun),
      listener (listenerToTell),
      searchFolders (std::move (foldersToSearch))
{
}

QuelvoraScanThread::~QuelvoraScanThread()
{
    // The session waits for the thread before it lets the object go: the thread reads the members
    // above until its last line.
    jassert (! isThreadRunning());
}

void QuelvoraScanThread::run()
{
    scan.run (searchFolders, *this, [this] { return threadShouldExit(); });
    listener.scanEnded();
}

void QuelvoraScanThread::statusChanged (const juce::String& status)
{
    jassert (juce::Thread::getCurrentThreadId() == getThreadId());
    listener.scanStatusChanged (status);
}

void QuelvoraScanThread::progressChanged (double fraction)
{
    jassert (juce::Thread::getCurrentThreadId() == getThreadId());
    listener.scanProgressChanged (fraction);
}
