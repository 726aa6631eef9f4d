/** The custom scanner of the scanner's known-plug-in list: every plug-in file is examined in a worker
    process of this executable, under a watchdog, so that a plug-in that crashes or hangs never takes
    the scanner down.

    The worker is started with "--plugin-scan-worker", "--plugin=" and the file or identifier,
    "--format=" and the format's name, and "--output=" and a temporary result file; it writes the
    descriptions it finds under the root "QUELVORA_PLUGIN_SCAN" and exits with 0, 42 or 43
    (QuelvoraScanWorkerProtocol). Every ending becomes a scan record of the owner and a yes/no answer
    to the list, which blacklists the file on "no". The worker side is QuelvoraIsolatedWorker.

    It works for an owner that gives it no more than it needs: the cancel flag it polls, the records
    it writes and the folder set whose custom folders a worker is told.
*/
#pragma once

#include "app/QuelvoraUserDataPaths.h"
#include "scanning/QuelvoraScanRecords.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class QuelvoraIsolatedScanner : public juce::KnownPluginList::CustomScanner
{
public:
    //==============================================================================
    /** How long a worker may run before the watchdog kills it: an ordinary file, and a likely
        multi-plug-in container that instantiates many plug-ins. */
    static constexpr juce::int64 workerTimeoutMs = 45000;
    static constexpr juce::int64 containerWorkerTimeoutMs = 600000;

    /** How often the running worker is checked for a cancel and the watchdog; its end is noticed at
        once. */
    static constexpr int pollIntervalMs = 25;

    /** The worker executable and the watchdog limits. The defaults are the running executable and the
        limits above; tests give their own here, and nothing else changes them. */
    struct WorkerSettings
    {
        juce::File executable = runningExecutable();
        juce::int64 timeoutMs = workerTimeoutMs;
        juce::int64 containerTimeoutMs = containerWorkerTimeoutMs;
    };

    /** What the isolated scanner works for; everything in it outlives the scanner. */
    struct Owner
    {
        const std::atomic<bool>& cancelRequested; ///< polled while a worker runs
        QuelvoraScanRecords& records;             ///< given a record for every examined file
        const QuelvoraUserDataPaths& paths;       ///< whose custom folders an LV2 worker is told
    };

    //==============================================================================
    /** The scanner's own: the running executable under the standard limits. */
    explicit QuelvoraIsolatedScanner (Owner ownerToUse);

    QuelvoraIsolatedScanner (Owner ownerToUse, WorkerSettings settingsToUse);

    /** Examines one file or identifier in a worker; false asks the list to blacklist it. Runs on the
        scanning thread and blocks it for the worker's lifetime. */
    bool findPluginTypesFor (juce::AudioPluginFormat& format,
                             juce::OwnedArray<juce::PluginDescription>& results,
                             const juce::String& fileOrIdentifier) override;

    /** This process's own executable file. */
    static juce::File runningExecutable();

    /** The worker's result file for one scan: in the temporary folder, named after this process (its
        id and start time) and a fresh identifier. */
    static juce::File newResultFile();

    /** Deletes the result files in the folder that scanners which have ended left behind: those named
        after a process that no longer runs, and those of older names untouched for longer than any
        worker may run. Returns how many went. */
    static int removeStaleResultFiles (const juce::File& folder);

    /** What the worker's environment adds for this plug-in: for LV2, the extra folders, the bundle the
        parent's own LV2 host found the plug-in in and the bundles that shape its plug-in classes. */
    juce::StringPairArray workerEnvironment (juce::AudioPluginFormat& format, const juce::String& fileOrIdentifier) const;

    //==============================================================================
private:
    const Owner owner;
    const WorkerSettings settings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelvoraIsolatedScanner)
};
