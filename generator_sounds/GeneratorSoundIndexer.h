/** The work of a generator-sound indexing run without its thread or window: which instruments are
    indexed, whether a stored result is still up to date, one worker process per instrument under its
    time limit, the counting of what the workers wrote, and the texts the library window and the summary
    show.

    The indexing job runs indexAll on its own thread; tests run it directly with a launcher, an executable,
    a time limit and a clock of their own.
*/
#pragma once

#include "generator_sounds/QuelvoraExternalGeneratorSounds.h"

#include <functional>
#include <memory>
#include <vector>

namespace quelvora
{
    class GeneratorSoundIndexer
    {
    public:
        using Sound = QuelvoraExternalGeneratorSounds::Sound;

        //==============================================================================
        /** A worker process as the indexer watches it. */
        struct Worker
        {
            virtual ~Worker() = default;

            /** Waits at most this long, returning early when the worker ends; true once it has ended. */
            virtual bool waitForEnd (int milliseconds) = 0;

            /** Its exit code once it has ended; 128 plus the signal number when a signal ended it. */
            virtual int exitCode() const = 0;

            /** Ends it at once and waits until it is gone. */
            virtual void kill() = 0;
        };

        /** Starts a worker with this exact argument vector (the executable first); nullptr when it could
            not be started. */
        using Launcher = std::function<std::unique_ptr<Worker> (const juce::StringArray& arguments)>;

        /** The longest a worker may run before it is killed and its instrument counted as failed. */
        static constexpr int workerTimeLimitMilliseconds = 60000;

        /** How often a running worker is looked at, and the job asked whether it should stop. */
        static constexpr int workerPollMilliseconds = 25;

        /** Where and how workers run: the real executable, limit and clock unless a test puts in its own. */
        struct Settings
        {
            juce::File executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
            juce::File libraryFolder = QuelvoraExternalGeneratorSounds::folder();
            int timeLimitMilliseconds = workerTimeLimitMilliseconds;
            int pollMilliseconds = workerPollMilliseconds;
            Launcher launch = startWorkerProcess;
            std::function<double()> clockMilliseconds = [] { return juce::Time::getMillisecondCounterHiRes(); };
        };

        /** What a run has counted so far. */
        struct Totals
        {
            int soundsFound = 0;        ///< sounds in the results counted
            int drumPreviews = 0;       ///< counted sounds whose preview file exists
            int failedInstruments = 0;  ///< instruments that yielded no sound
        };

        //==============================================================================
        GeneratorSoundIndexer (std::vector<Sound> instrumentsToIndex, bool capture, bool force, Settings settingsToUse);

        /** Indexes every instrument in order, asking shouldStop before each one and while a worker runs;
            progress receives the share done (0 to 1) and the instrument's name before each one. */
        void indexAll (const std::function<bool()>& shouldStop,
                       const std::function<void (double, const juce::String&)>& progress);

        const Totals& totals() const noexcept { return counted; }

        //==============================================================================
        /** The number of sounds in the library: every "*.xml" file directly in the folder, read whole. */
        static int countLibrary (const juce::File& folder);

        /** The library window's message for that many sounds, localized. */
        static juce::String libraryMessage (int soundCount);

        /** The instruments a run indexes: the VST3 and CLAP instruments of the list that are not on its
            blacklist, each as the job sound the worker reads. */
        static std::vector<Sound> gatherInstruments (const juce::KnownPluginList& list);

        /** The worker's input sound of an instrument: named "Discovery", role "Lead", program 0. */
        static Sound jobSound (const juce::PluginDescription& instrument);

        /** True when the stored result was made from this very instrument file and none of its drum
            previews is missing. */
        static bool isUpToDate (const juce::File& resultFile, const juce::PluginDescription& instrument);

        /** The summary at the end of a run, localized: the totals, then a line for failed instruments and
            one for a cancelled run when they apply. */
        static juce::String summaryText (const Totals& totals, bool cancelled);

        /** The default launcher: a process of its own with the arguments exactly as given. */
        static std::unique_ptr<Worker> startWorkerProcess (const juce::StringArray& arguments);

    private:
        //==============================================================================
        void indexInstrument (const Sound& instrument, const std::function<bool()>& shouldStop);
        bool runWorker (const juce::StringArray& arguments, const juce::File& resultFile,
                        const std::function<bool()>& shouldStop);
        void countResult (const juce::File& resultFile);

        // Owned by the thread that runs indexAll; read by others only after it has ended.
        const std::vector<Sound> instruments;
        const bool captureMode, forceRescan;
        const Settings settings;
        Totals counted;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GeneratorSoundIndexer)
    };
}
