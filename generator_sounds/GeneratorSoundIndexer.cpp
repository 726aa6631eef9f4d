/*
 * Runs one worker process after another over a list of instruments and adds up the sounds their
 * result files hold. indexAll passes each instrument to indexInstrument, which either reuses a
 * current result or writes an input file and lets runWorker watch the process. Workers report back
 * only through their exit code and the result file, so success needs both the right code and a
 * newly replaced file. Fresh and reused results go through countResult alike, and the totals it
 * shares with indexInstrument grow over the whole run. The static functions stand apart from that
 * state.
 */
#include "generator_sounds/GeneratorSoundIndexer.h"

#include "app/LocalizedText.h"
#include "scanning/QuelvoraWorkerProcess.h"

#include <optional>

#include <sys/stat.h>

namespace quelvora
{
    namespace
    {
        using Sounds = QuelvoraExternalGeneratorSounds;

        void logLine (const juce::String& text)
        {
            juce::Logger::writeToLog ("[GENERATOR SOUNDS] " + text);
        }

        /** A worker in a process of its own. */
        class ProcessWorker final : public GeneratorSoundIndexer::Worker
        {
        public:
            // This is not part of the Worker interface: startWorkerProcess calls it on the
            // concrete type before handing the worker out, so the polling loop only sees workers
            // that have started.
            bool start (const juce::StringArray& arguments) { return process.start (arguments); }

            bool waitForEnd (int milliseconds) override { return process.waitForEnd (milliseconds); }
            int exitCode() const override               { return process.getExitCode(); }
            void kill() override                        { process.kill(); }

        private:
            QuelvoraWorkerProcess process;
        };

        /** What tells one version of a file from another: the file itself and its modification time.
            A result is always moved into place whole, so a new one is another file even when it was
            written within the same tick of the file system's clock as the one it replaced. */
        struct FileVersion
        {
            dev_t device = 0;
            ino_t inode = 0;
            timespec modified {};

            bool operator== (const FileVersion& other) const
            {
                return device == other.device && inode == other.inode
                    && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
            }
        };

        std::optional<FileVersion> versionOf (const juce::File& file)
        {
            struct stat info {};

            // stat follows symbolic links, so a link is judged by its target. A missing file, a
            // folder or any other non-regular file has no version.
            if (stat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
                return std::nullopt;

            return FileVersion { info.st_dev, info.st_ino, info.st_mtim };
        }

        int countPreviews (const std::vector<Sounds::Sound>& sounds)
        {
            int previews = 0;

            for (const auto& sound : sounds)
                if (sound.preview.existsAsFile())
                    ++previews;

            return previews;
        }
    }

    //==============================================================================
    GeneratorSoundIndexer::GeneratorSoundIndexer (std::vector<Sound> instrumentsToIndex, bool capture, bool force,
                                                  Settings settingsToUse)
        : instruments (std::move (instrumentsToIndex)),
          captureMode (capture),
          forceRescan (force),
          settings (std::move (settingsToUse))
    {
    }

    void GeneratorSoundIndexer::indexAll (const std::function<bool()>& shouldStop,
                                          const std::function<void (double, const juce::String&)>& progress)
    {
        for (size_t index = 0; index < instruments.size(); ++index)
        {
            if (shouldStop())
                break;

            // The share counts the instruments already finished: with four of them it reports 0,
            // 0.25, 0.5 and 0.75, and never 1. An empty list skips the loop, so there is no
            // division by zero.
            progress ((double) index / (double) instruments.size(), instruments[index].plugin.name);
            indexInstrument (instruments[index], shouldStop);
        }
    }

    void GeneratorSoundIndexer::indexInstrument (const Sound& instrument, const std::function<bool()>& shouldStop)
    {
        const auto input = Sounds::newWorkerInputFile();
        // Outside capture mode the name follows from the instrument, which is what lets a later
        // run find the earlier result and test it.
        const auto resultFile = settings.libraryFolder.getChildFile (captureMode ? Sounds::newSavedSoundFileName()
                                                                                 : Sounds::programsFileName (instrument.plugin));

        // Capture mode and a forced rescan skip the test and always start a worker. A reused
        // result is still counted, so the totals cover the whole list and not just the instruments
        // scanned this time.
        if (! captureMode && ! forceRescan && isUpToDate (resultFile, instrument.plugin))
        {
            countResult (resultFile);
            return;
        }

        if (! Sounds::writeFile (input, { instrument }, nullptr))
        {
            logLine ("Could not write the worker input " + input.getFullPathName());
            ++counted.failedInstruments;
            return;
        }

        juce::StringArray arguments { settings.executable.getFullPathName(), "--generator-sound-worker",
                                      "--input=" + input.getFullPathName(), "--output=" + resultFile.getFullPathName() };

        if (captureMode)
            arguments.add ("--capture");

        // A false result adds one failure, whether the worker did not start, ran out of time, was
        // stopped or left no new result. A worker that succeeds with an empty list is counted as
        // failed inside countResult instead, so no instrument counts twice.
        if (runWorker (arguments, resultFile, shouldStop))
            countResult (resultFile);
        else
            ++counted.failedInstruments;

        // By now runWorker has returned, so the worker has ended, was killed or never started, and
        // nothing is still reading the input.
        input.deleteFile();
    }

    bool GeneratorSoundIndexer::runWorker (const juce::StringArray& arguments, const juce::File& resultFile,
                                           const std::function<bool()>& shouldStop)
    {
        // The result's name is the same in every run, so a file that is already there proves nothing:
        // only a file replaced after the worker started is its result.
        const auto earlierResult = versionOf (resultFile);
        // The clock is read before the launch, so the time spent starting the process counts
        // towards the limit. The earlier version must likewise be taken before the launch, or a
        // fast worker's result could pass for the old file.
        const auto started = settings.clockMilliseconds();
        auto worker = settings.launch (arguments);

        if (worker == nullptr)
        {
            logLine ("Could not start the worker for " + resultFile.getFileName());
            return false;
        }

        // Waiting zero milliseconds only asks whether the worker has ended. This comes before the
        // time check, so a worker found finished is judged by its result even if the limit has
        // passed meanwhile.
        while (! worker->waitForEnd (0))
        {
            // Keeping this apart from the stop request lets the log name the time limit only when
            // that was the cause; a requested stop is not logged.
            const auto timedOut = settings.clockMilliseconds() - started >= settings.timeLimitMilliseconds;

            if (timedOut || shouldStop())
            {
                worker->kill();

                if (timedOut)
                    logLine ("Worker killed after " + juce::String (settings.timeLimitMilliseconds) + " ms: " + resultFile.getFileName());

                return false;
            }

            // The wait returns early when the worker ends, so a short job does not sit out the
            // whole interval. With the default 60000 and 25, an overdue worker is noticed at the
            // first look after the limit, about 25 ms late at most.
            worker->waitForEnd (settings.pollMilliseconds);
        }

        const auto written = versionOf (resultFile);
        // With no file before and one now this is true; with the same device, inode and time as
        // before it is false. It is also false when the file is gone afterwards.
        const auto replaced = written.has_value() && ! (earlierResult.has_value() && *written == *earlierResult);

        // Neither test is enough alone: a worker can exit well without writing, or replace the
        // file and then fail.
        if (worker->exitCode() != Sounds::workerSuccessExitCode || ! replaced)
        {
            logLine ("Worker ended with " + juce::String (worker->exitCode())
                     + (replaced ? juce::String() : juce::String (" and no new result")) + ": " + resultFile.getFileName());
            return false;
        }

        return true;
    }

    void GeneratorSoundIndexer::countResult (const juce::File& resultFile)
    {
        const auto sounds = Sounds::readFile (resultFile);

        counted.soundsFound += (int) sounds.size();
        counted.drumPreviews += countPreviews (sounds);

        // A file that cannot be read and one that lists nothing both count as a failed instrument
        // if readFile gives back no sounds.
        if (sounds.empty())
            ++counted.failedInstruments;
    }

    //==============================================================================
    int GeneratorSoundIndexer::countLibrary (const juce::File& folder)
    {
        int count = 0;

        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.xml", juce::File::FollowSymlinks::yes))
            count += (int) Sounds::readFile (file).size();

        return count;
    }

    juce::String GeneratorSoundIndexer::libraryMessage (int soundCount)
    {
        // The number goes in after the text is localized, so the lookup key stays the same for
        // every count and a translation can put the placeholder where its grammar needs it.
        return localization::uiText ("{count} sounds available. Scan host-readable presets from installed instruments. "
                                     "For private preset browsers, save a sound from the plug-in Presets menu.")
            .replace ("{count}", juce::String (soundCount));
    }

    std::vector<GeneratorSoundIndexer::Sound> GeneratorSoundIndexer::gatherInstruments (const juce::KnownPluginList& list)
    {
        const auto blacklist = list.getBlacklistedFiles();
        std::vector<Sound> gathered;

        for (const auto& type : list.getTypes())
        {
            const auto hostedFormat = type.pluginFormatName == "VST3" || type.pluginFormatName == "CLAP";

            // The blacklist is matched on the exact file or identifier string, including upper and
            // lower case.
            if (type.isInstrument && hostedFormat && ! blacklist.contains (type.fileOrIdentifier))
                gathered.push_back (jobSound (type));
        }

        return gathered;
    }

    GeneratorSoundIndexer::Sound GeneratorSoundIndexer::jobSound (const juce::PluginDescription& instrument)
    {
        Sound sound;
        sound.plugin = instrument;
        sound.name = "Discovery";
        sound.role = "Lead";
        sound.program = 0;
        return sound;
    }

    bool GeneratorSoundIndexer::isUpToDate (const juce::File& resultFile, const juce::PluginDescription& instrument)
    {
        const auto root = Sounds::parseFile (resultFile);

        if (root == nullptr || ! root->hasTagName ("GENERATOR_SOUNDS"))
            return false;

        auto* source = root->getChildByName ("CATALOGUE_SOURCE");

        // A result without a CATALOGUE_SOURCE element is identified by the plug-in stored in its
        // first SOUND. With neither element there is nothing to compare, and the instrument is
        // scanned again.
        if (source == nullptr)
            source = root->getChildByName ("SOUND");

        auto* pluginElement = source != nullptr ? source->getChildByName ("PLUGIN") : nullptr;
        juce::PluginDescription stored;

        if (pluginElement == nullptr || ! stored.loadFromXml (*pluginElement))
            return false;

        // All three must match, so a plug-in updated in place is scanned again even if only its
        // version or its file time changed.
        if (stored.createIdentifierString() != instrument.createIdentifierString()
            || stored.version != instrument.version
            || stored.lastFileModTime != instrument.lastFileModTime)
            return false;

        // Only drum sounds need their preview file; one missing preview is enough for a new scan.
        // A result that names its plug-in but lists no sounds passes, so that instrument is not
        // asked again until it changes or a rescan is forced.
        for (const auto& sound : Sounds::readFile (resultFile))
            if (Sounds::isDrum (sound.role) && ! sound.preview.existsAsFile())
                return false;

        return true;
    }

    juce::String GeneratorSoundIndexer::summaryText (const Totals& totals, bool cancelled)
    {
        auto text = localization::uiText ("{presets} sounds ready, including {drums} drum one-shots.")
                        .replace ("{presets}", juce::String (totals.soundsFound))
                        .replace ("{drums}", juce::String (totals.drumPreviews));

        // This line and the next are independent, so a cancelled run with failures shows three
        // lines in all.
        if (totals.failedInstruments > 0)
            text << "\n" << localization::uiText ("Some instruments did not expose compatible presets. "
                                                  "Save their current sound from the plug-in Presets menu.");

        if (cancelled)
            text << "\n" << localization::uiText ("Cancelled. Completed sounds remain available.");

        return text;
    }

    std::unique_ptr<GeneratorSoundIndexer::Worker> GeneratorSoundIndexer::startWorkerProcess (const juce::StringArray& arguments)
    {
        auto worker = std::make_unique<ProcessWorker>();

        // A null worker makes runWorker log the failure and return false, so the run goes on with
        // the next instrument.
        if (! worker->start (arguments))
            return nullptr;

        return worker;
    }
}
