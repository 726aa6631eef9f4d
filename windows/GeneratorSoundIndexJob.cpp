/*
 * Runs the sound indexer on a background thread behind a progress window and manages each job's
 * life from launch to deletion. The library dialog gathers the instruments, and its callback
 * starts a job through launch(). The thread reports progress and asks for cancellation through two
 * callbacks. A job ends in threadComplete(), which shows the totals, or in stopAllJobs(); both
 * delete it, and the destructor takes it out of the shared list.
 */
#include "windows/GeneratorSoundIndexJob.h"

#include "app/LocalizedText.h"
#include "windows/GeneratorSoundsDialog.h"

namespace quelvora
{
    //==============================================================================
    GeneratorSoundIndexJob::GeneratorSoundIndexJob (std::vector<Sound> instruments, bool captureMode, bool forceRescan,
                                                    juce::Component* parent, GeneratorSoundIndexer::Settings settings)
        : juce::ThreadWithProgressWindow (localization::uiText ("Generator Sounds"), true, true, cancelTimeOutMilliseconds,
                                          localization::uiText ("Cancel"), parent),
          indexer (std::move (instruments), captureMode, forceRescan, std::move (settings))
    {
    }

    GeneratorSoundIndexJob::~GeneratorSoundIndexJob()
    {
        // The thread reads the indexer, which goes before the base class stops the thread.
        stopThread (cancelTimeOutMilliseconds);

        // A job that was never listed is simply not found, so one made without launch() can be
        // destroyed the same way.
        auto& jobs = liveJobs();
        jobs.erase (std::remove (jobs.begin(), jobs.end(), this), jobs.end());
    }

    GeneratorSoundIndexJob* GeneratorSoundIndexJob::launch (std::vector<Sound> instruments, bool captureMode, bool forceRescan,
                                                            juce::Component* parent, GeneratorSoundIndexer::Settings settings)
    {
        // Nothing else owns the job: threadComplete() or stopAllJobs() deletes it, so the returned
        // pointer must not be used after either.
        auto* job = new GeneratorSoundIndexJob (std::move (instruments), captureMode, forceRescan, parent, std::move (settings));
        liveJobs().push_back (job);
        job->setStatusMessage (localization::uiText ("Reading compatible instrument presets..."));
        job->launchThread (juce::Thread::Priority::normal);
        return job;
    }

    std::vector<GeneratorSoundIndexJob*>& GeneratorSoundIndexJob::liveJobs()
    {
        static std::vector<GeneratorSoundIndexJob*> jobs;
        return jobs;
    }

    void GeneratorSoundIndexJob::stopAllJobs()
    {
        auto& jobs = liveJobs();

        // All threads are signalled before the first delete, so they wind down together while the
        // destructors below wait for them in turn.
        for (auto* job : jobs)
            job->signalThreadShouldExit();

        // The destructor takes the job out of the list, so the loop never looks at a deleted job again.
        while (! jobs.empty())
            delete jobs.back();
    }

    //==============================================================================
    void GeneratorSoundIndexJob::run()
    {
        // Cancel only sets the thread's exit flag; the indexer learns of it by calling the first
        // callback.
        indexer.indexAll ([this] { return threadShouldExit(); },
                          [this] (double share, const juce::String& name)
                          {
                              setProgress (share);
                              setStatusMessage (name);
                          });
        setProgress (1.0);
    }

    void GeneratorSoundIndexJob::threadComplete (bool userPressedCancel)
    {
        // The summary text is built here, before the job and its totals are deleted; the box
        // itself stays open afterwards.
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, localization::uiText ("Generator Sounds"),
                                                GeneratorSoundIndexer::summaryText (indexer.totals(), userPressedCancel),
                                                {}, nullptr);
        // No member may be touched after this line.
        delete this;
    }

    //==============================================================================
    void showGeneratorSoundLibrary (juce::KnownPluginList& list, juce::Component* parent, GeneratorSoundIndexer::Settings settings)
    {
        enum Choice { close = 0, scan = 1, rescanAll = 2 };

        // Counted first, because settings is moved into the callback further down.
        const auto message = GeneratorSoundIndexer::libraryMessage (GeneratorSoundIndexer::countLibrary (settings.libraryFolder));
        auto* dialog = createGeneratorSoundsDialog (localization::uiText ("Generator Sounds"), message, parent);
        dialog->addButton (localization::uiText ("Scan Instrument Sounds"), scan);
        dialog->addButton (localization::uiText ("Rescan All Sounds"), rescanAll);
        dialog->addButton (localization::uiText ("Close"), close);

        // Gathered now because the callback runs after this function has returned, when the list
        // may be gone.
        auto instruments = GeneratorSoundIndexer::gatherInstruments (list);
        juce::Component::SafePointer<juce::Component> safeParent (parent);

        dialog->enterModalState (true, juce::ModalCallbackFunction::create (
            [instruments = std::move (instruments), safeParent, settings = std::move (settings)] (int choice)
            {
                // Close gives 0, which starts nothing. The safe pointer is null if the parent went
                // while the dialog was open.
                if (choice == scan || choice == rescanAll)
                    GeneratorSoundIndexJob::launch (instruments, false, choice == rescanAll, safeParent.getComponent(), settings);
            }), true);
    }
}
