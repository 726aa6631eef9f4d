/** The owner of the plug-in catalogue and of everything that fills it: the formats, the known-plug-in
    list, the database store and the scan records.
*/
#pragma once

#include "app/QuelvoraUserDataPaths.h"

class QuelvoraPluginScanner
{
public:
    //==============================================================================
    /** Builds the scanner on a folder set that must outlive it. */
    explicit QuelvoraPluginScanner (const QuelvoraUserDataPaths& folderSet);

    /** Worker exit codes. */
    static constexpr int workerFoundPlugins = 0;
    static constexpr int workerMissingArguments = 42;
    static constexpr int workerNothingFound = 43;

    /** The scan worker role: true when "--plugin-scan-worker" is one of the options, with the process's
        return value set. */
    static bool runIsolatedWorker (const juce::String& commandLine);

    //==============================================================================
    const QuelvoraUserDataPaths& paths;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelvoraPluginScanner)
};
