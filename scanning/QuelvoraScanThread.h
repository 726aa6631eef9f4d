/** The background thread "PluginScanThread" of a scan session: it runs one whole scan over the folders
    it was given and reports its progress, its status line and its end to the session.
*/
#pragma once

#include "scanning/QuelvoraScanSession.h"

class QuelvoraScanSession::ScanThread : public juce::Thread,
                                        private quelvora::scan::Progress
{
public:
    //==============================================================================
    ScanThread (QuelvoraScanSession& sessionToUse, juce::StringArray foldersToSearch, bool rescanVerifiedEntries);

    /** The thread must have ended before the object is destroyed. */
    ~ScanThread() override;

    void run() override;

    //==============================================================================
    /** The session that started the thread; it outlives the thread. */
    QuelvoraScanSession& session;

    /** Every format's default folders, then the custom folders. */
    const juce::StringArray searchFolders;

    /** The "Rescan Verified" toggle when the scan started. */
    const bool rescanVerified;

private:
    //==============================================================================
    void statusChanged (const juce::String& status) override;
    void progressChanged (double fraction) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScanThread)
};
