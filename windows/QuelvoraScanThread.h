/** The background thread "PluginScanThread" of the scanner window: it runs one whole scan over the
    folders it was given and reports through the content's scan-state members, which the content's
    timer reads on the message thread.
*/
#pragma once

#include "windows/QuelvoraPluginScannerContent.h"

class QuelvoraPluginScannerContent::ScanThread : public juce::Thread,
                                                 private quelvora::scan::Progress
{
public:
    //==============================================================================
    ScanThread (QuelvoraPluginScannerContent& ownerToUse, juce::StringArray foldersToSearch, bool rescanVerifiedEntries);

    /** The thread must have ended before the object is destroyed. */
    ~ScanThread() override;

    void run() override;

    //==============================================================================
    /** The content that started the thread; it outlives the thread. */
    QuelvoraPluginScannerContent* const owner;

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
