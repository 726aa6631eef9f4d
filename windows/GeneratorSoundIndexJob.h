/** The generator-sound indexing job: a thread with the framework's progress window that indexes the
    installed instruments one worker process at a time, then shows a summary and deletes itself.

    Every job is listed in liveJobs() from its launch until its destructor, so the application's shutdown
    can stop the jobs still running.
*/
#pragma once

#include "generator_sounds/GeneratorSoundIndexer.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quelvora
{
    class GeneratorSoundIndexJob : public juce::ThreadWithProgressWindow
    {
    public:
        using Sound = QuelvoraExternalGeneratorSounds::Sound;

        //==============================================================================
        /** A job over these instruments, centred on the parent when there is one; not yet started. */
        GeneratorSoundIndexJob (std::vector<Sound> instruments, bool captureMode, bool forceRescan,
                                juce::Component* parent, GeneratorSoundIndexer::Settings settings);

        /** Stops the thread (waiting up to the cancel time-out) and leaves liveJobs(). */
        ~GeneratorSoundIndexJob() override;

        /** Creates a job, lists it in liveJobs() and starts its thread behind its progress window. */
        static GeneratorSoundIndexJob* launch (std::vector<Sound> instruments, bool captureMode, bool forceRescan,
                                               juce::Component* parent, GeneratorSoundIndexer::Settings settings);

        /** The running jobs, in the order they were started; message thread only. */
        static std::vector<GeneratorSoundIndexJob*>& liveJobs();

        /** Asks every listed job to stop, then deletes them, the last one first, until none is left. */
        static void stopAllJobs();

        /** How long a stopping job waits for its thread. */
        static constexpr int cancelTimeOutMilliseconds = 4000;

        /** What the job has counted; complete once its thread has ended. */
        const GeneratorSoundIndexer::Totals& totals() const noexcept { return indexer.totals(); }

    private:
        //==============================================================================
        void run() override;
        void threadComplete (bool userPressedCancel) override;

        GeneratorSoundIndexer indexer;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GeneratorSoundIndexJob)
    };

    /** Opens the library window over the parent (which may be null) without blocking: the number of sounds
        in the library, and buttons that index the list's instruments or rescan all of them. */
    void showGeneratorSoundLibrary (juce::KnownPluginList& list, juce::Component* parent,
                                    GeneratorSoundIndexer::Settings settings = {});
}
