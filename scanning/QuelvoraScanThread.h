/** The background thread "PluginScanThread" of a scan session: it runs one begun scan over the folders
    it was given and tells its listener the scan's progress, its status line and its end.
*/
#pragma once

#include "scanning/QuelvoraPluginScan.h"

class QuelvoraScanThread : public juce::Thread,
                           private quelvora::scan::Progress
{
public:
    //==============================================================================
    /** Told on the scan thread, from its first step to its last. */
    struct Listener
    {
        virtual ~Listener() = default;

        virtual void scanStatusChanged (const juce::String& status) = 0;
        virtual void scanProgressChanged (double fraction) = 0;

        /** The thread's last step: after it the thread touches neither the scan nor the listener. */
        virtual void scanEnded() = 0;
    };

    /** The scan and the listener must outlive the thread's run. */
    QuelvoraScanThread (QuelvoraPluginScan& scanToRun, Listener& listenerToTell, juce::StringArray foldersToSearch);

    /** The thread must have ended before the object is destroyed. */
    ~QuelvoraScanThread() override;

    void run() override;

private:
    //==============================================================================
    void statusChanged (const juce::String& status) override;
    void progressChanged (double fraction) override;

    QuelvoraPluginScan& scan;
    Listener& listener;

    /** Every format's default folders, then the custom folders. */
    const juce::StringArray searchFolders;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelvoraScanThread)
};
