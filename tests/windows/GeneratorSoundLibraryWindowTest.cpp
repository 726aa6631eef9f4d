// The library window and its indexing jobs on the desktop: the window opened as the scanner window
// opens it, its buttons pressed, the progress window and the summary read back, and the application's
// shutdown step run while jobs are busy. Workers are the real executable with the test instrument, or
// in-process stand-ins where a test needs one that never ends.
#include "windows/GeneratorSoundIndexJob.h"
#include "tests/support/WindowTestSupport.h"
#include "tests/generator_sounds/GeneratorSoundsTestSupport.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/X11Window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

using namespace quelvora::test;
using quelvora::GeneratorSoundIndexer;
using quelvora::GeneratorSoundIndexJob;
using Sounds = quelvora::QuelvoraExternalGeneratorSounds;

namespace
{
    constexpr int workerRunTimeoutMs = 60000;

    juce::AlertWindow* modalAlert()
    {
        return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    }

    /** The text of a message window: the framework keeps it only in its accessible description, after
        the title and ". ". */
    juce::String messageOf (juce::AlertWindow& window)
    {
        // For a window named Generator Sounds, the description "Generator Sounds. 7 sounds
        // available" gives "7 sounds available". Without that prefix the result is empty, not the
        // whole description.
        return window.getDescription().fromFirstOccurrenceOf (window.getName() + ". ", false, false);
    }

    juce::StringArray buttonsOf (juce::AlertWindow& window)
    {
        juce::StringArray texts;

        for (auto* child : window.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                texts.add (button->getButtonText());

        return texts;
    }

    /** Waits for a modal message window that passes the test. */
    template <typename Test>
    juce::AlertWindow* waitForAlert (Test test, int timeoutMs = 5000)
    {
        const auto found = [test] { return modalAlert() != nullptr && test (*modalAlert()); };
        // Windows open while messages are dispatched, so the loop has to run during the wait. The
        // pointer is good until the window is dismissed; null means that no matching window came
        // in time.
        return runLoopUntil (found, timeoutMs) ? modalAlert() : nullptr;
    }

    // Close is the button that marks the library window; the title would not do, as the progress
    // window and the summary have the same one.
    juce::AlertWindow* waitForLibraryWindow()
    {
        return waitForAlert ([] (juce::AlertWindow& window) { return buttonsOf (window).contains ("Close"); });
    }

    juce::AlertWindow* waitForProgressWindow()
    {
        return waitForAlert ([] (juce::AlertWindow& window) { return buttonsOf (window).contains ("Cancel"); });
    }

    juce::AlertWindow* waitForSummary()
    {
        return waitForAlert ([] (juce::AlertWindow& window) { return messageOf (window).contains (" sounds ready"); });
    }

    void press (juce::AlertWindow& window, const juce::String& button)
    {
        window.triggerButtonClick (button);
    }

    void dismiss (juce::AlertWindow* window)
    {
        if (window == nullptr)
            return;

        press (*window, "OK");
        // Compares addresses without reading the window, which may be deleted once it has left the
        // modal state.
        runLoopUntil ([window] { return modalAlert() != window; });
    }

    /** The children of a process ("self" for this one), from every one of its threads. */
    juce::StringArray childrenOf (const juce::String& process)
    {
        juce::StringArray children;

        // Linux lists children per thread, so the main thread's file alone would miss a process
        // started by a job's thread. The list ends in a space: "12 15 " splits into 12, 15 and an
        // empty text, which is dropped. A process that has gone has no task folder and gives no
        // children.
        for (const auto& task : juce::File ("/proc/" + process + "/task").findChildFiles (juce::File::findDirectories, false))
            for (const auto& child : juce::StringArray::fromTokens (task.getChildFile ("children").loadFileAsString(), " ", ""))
                if (child.isNotEmpty())
                    children.add (child);

        return children;
    }

    /** Processes of the generator-sound worker that this process has started and that still exist:
        each worker runs under a guard process of its own, so they are this process's grandchildren. */
    std::vector<pid_t> runningWorkers()
    {
        std::vector<pid_t> workers;

        for (const auto& guard : childrenOf ("self"))
        {
            for (const auto& child : childrenOf (guard))
            {
                // The arguments are separated by zero bytes.
                juce::MemoryBlock commandLine;
                juce::File ("/proc/" + child + "/cmdline").loadFileAsData (commandLine);
                // Built with its length, because a C string would end at the first zero byte,
                // right after the program's name, and the worker argument would not be found. A
                // process that has ended but is not yet reaped has an empty command line and is
                // not counted.
                const std::string arguments (static_cast<const char*> (commandLine.getData()), commandLine.getSize());

                if (arguments.find ("--generator-sound-worker") != std::string::npos)
                    workers.push_back ((pid_t) child.getIntValue());
            }
        }

        return workers;
    }

    /** A worker that only ends when it is killed. */
    struct EndlessWorker final : GeneratorSoundIndexer::Worker
    {
        explicit EndlessWorker (std::atomic<int>& killsToCount) : kills (killsToCount) {}

        // Sleeps the whole time given, then reports an end only if kill was called, so a job that
        // waits on it stays busy until it is cancelled or stopped.
        bool waitForEnd (int milliseconds) override
        {
            juce::Thread::sleep (milliseconds);
            return killed;
        }

        // 128 + 9 = 137 is the shell's code for a process ended by SIGKILL, signal 9; -1 stands
        // for still running.
        int exitCode() const override { return killed ? 128 + 9 : -1; }
        void kill() override { killed = true; ++kills; }

        // Refers to the fixture's counter, so the count can still be read when the worker is gone.
        std::atomic<int>& kills;
        bool killed = false;
    };

    class GeneratorSoundLibraryWindow : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (x11::displayAvailable()) << "window tests need an X display (the test command starts Xvfb)";
            showOnDesktop (parent, { 100, 100, 920, 650 });
            settings.executable = juce::File (scannerExecutable());
            settings.libraryFolder = library.path;
        }

        void TearDown() override
        {
            // Jobs go first, so none is left to open a further summary while the windows are being
            // closed.
            GeneratorSoundIndexJob::stopAllJobs();

            while (auto* window = modalAlert())
            {
                // The modal state ends through the message loop, so without the wait the outer
                // loop would meet the same window again.
                window->exitModalState (0);
                runLoopUntil ([window] { return modalAlert() != window; });
            }
        }

        /** Settings whose workers never end by themselves; every kill is counted. */
        GeneratorSoundIndexer::Settings endlessWorkers()
        {
            auto endless = settings;
            // Captures the fixture for its counters, so the jobs must be gone before the fixture
            // is; TearDown sees to that.
            endless.launch = [this] (const juce::StringArray&) -> std::unique_ptr<GeneratorSoundIndexer::Worker>
            {
                ++launches;
                return std::make_unique<EndlessWorker> (kills);
            };
            return endless;
        }

        juce::Component parent;
        ScratchFolder library;
        GeneratorSoundIndexer::Settings settings;
        std::atomic<int> launches { 0 }, kills { 0 };
    };
}

TEST_F (GeneratorSoundLibraryWindow, ScanRunsTheWorkerBehindTheProgressWindowAndASecondScanReusesItsResult)
{
    // A result already in the library counts, whoever made it.
    auto other = testInstrument();
    other.name = "Other Synth";
    other.uniqueId += 1;
    Sounds::Sound pad;
    pad.plugin = other;
    pad.name = "Warm Pad";
    pad.role = "Pad";
    pad.program = 0;
    ASSERT_TRUE (Sounds::writeFile (library.path.getChildFile ("programs-other.xml"), { pad, pad, pad }, &other));

    juce::KnownPluginList list;
    ASSERT_TRUE (testInstrument().isInstrument);
    list.addType (testInstrument());
    // An instrument in a further format. With it in the list the scan still starts one worker and
    // sums up 4 sounds.
    auto lv2 = testInstrument();
    lv2.pluginFormatName = "LV2";
    lv2.fileOrIdentifier = "urn:quelvora:test:lv2-instrument";
    list.addType (lv2);

    auto counted = settings;
    counted.launch = [this] (const juce::StringArray& arguments)
    {
        ++launches;
        return GeneratorSoundIndexer::startWorkerProcess (arguments);
    };

    const juce::String summary = "4 sounds ready, including 2 drum one-shots.";

    // Sounds in the library when the window opens, and worker starts so far. The first scan adds 4
    // to the 3 pads, so the second window shows 7; the starts stay at 1 because the stored result
    // is reused. The summary gives the 4 scanned sounds in both rounds, without the pads.
    for (const auto& [count, workers] : { std::pair { 3, 1 }, std::pair { 7, 1 } })
    {
        SCOPED_TRACE (count);
        quelvora::showGeneratorSoundLibrary (list, &parent, counted);

        auto* dialog = waitForLibraryWindow();
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getName(), "Generator Sounds");
        EXPECT_EQ (messageOf (*dialog), juce::String (count) + " sounds available. Scan host-readable presets from installed "
                                        "instruments. For private preset browsers, save a sound from the plug-in Presets menu.");
        EXPECT_EQ (buttonsOf (*dialog).joinIntoString ("|"), "Scan Instrument Sounds|Rescan All Sounds|Close");

        press (*dialog, "Scan Instrument Sounds");
        // The job has to be seen alive first: right after the press the list is still empty, and
        // the wait for its end below would be over at once.
        ASSERT_TRUE (runLoopUntil ([] { return ! GeneratorSoundIndexJob::liveJobs().empty(); }));

        auto* progress = waitForProgressWindow();
        ASSERT_NE (progress, nullptr);
        EXPECT_EQ (progress->getName(), "Generator Sounds");
        EXPECT_EQ (buttonsOf (*progress).joinIntoString ("|"), "Cancel");

        ASSERT_TRUE (runLoopUntil ([] { return GeneratorSoundIndexJob::liveJobs().empty(); }, workerRunTimeoutMs));
        auto* summaryWindow = waitForSummary();
        ASSERT_NE (summaryWindow, nullptr);
        EXPECT_EQ (summaryWindow->getName(), "Generator Sounds");
        EXPECT_EQ (messageOf (*summaryWindow), summary);
        EXPECT_EQ (launches.load(), workers) << "only the first scan needs a worker";
        dismiss (summaryWindow);

        EXPECT_EQ (Sounds::readFile (library.path.getChildFile (Sounds::programsFileName (testInstrument()))).size(), 4u);
    }

    // Close does nothing; Rescan All runs the worker again although the result is up to date.
    quelvora::showGeneratorSoundLibrary (list, &parent, counted);
    auto* dialog = waitForLibraryWindow();
    ASSERT_NE (dialog, nullptr);
    press (*dialog, "Close");
    ASSERT_TRUE (runLoopUntil ([dialog] { return modalAlert() != dialog; }));
    // Gives a job started by mistake 200 ms to appear; without running the loop, the posted
    // messages that could start one would not be handled.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_TRUE (GeneratorSoundIndexJob::liveJobs().empty());

    quelvora::showGeneratorSoundLibrary (list, &parent, counted);
    dialog = waitForLibraryWindow();
    ASSERT_NE (dialog, nullptr);
    press (*dialog, "Rescan All Sounds");
    ASSERT_TRUE (runLoopUntil ([] { return ! GeneratorSoundIndexJob::liveJobs().empty(); }));
    ASSERT_TRUE (runLoopUntil ([] { return GeneratorSoundIndexJob::liveJobs().empty(); }, workerRunTimeoutMs));
    auto* summaryWindow = waitForSummary();
    ASSERT_NE (summaryWindow, nullptr);
    EXPECT_EQ (messageOf (*summaryWindow), summary);
    EXPECT_EQ (launches.load(), 2);
    dismiss (summaryWindow);
}

TEST_F (GeneratorSoundLibraryWindow, AJobOverNoInstrumentEndsByItselfAndShutdownFindsNothingLeft)
{
    juce::KnownPluginList list;
    auto effect = testInstrument();
    effect.isInstrument = false;
    list.addType (effect);

    // With endless workers, a job that started one for the effect would not end, and the waits
    // below would fail.
    quelvora::showGeneratorSoundLibrary (list, &parent, endlessWorkers());
    auto* dialog = waitForLibraryWindow();
    ASSERT_NE (dialog, nullptr);
    press (*dialog, "Scan Instrument Sounds");

    ASSERT_TRUE (runLoopUntil ([] { return ! GeneratorSoundIndexJob::liveJobs().empty(); }));
    ASSERT_TRUE (runLoopUntil ([] { return GeneratorSoundIndexJob::liveJobs().empty(); }));
    auto* summaryWindow = waitForSummary();
    ASSERT_NE (summaryWindow, nullptr);
    EXPECT_EQ (messageOf (*summaryWindow), "0 sounds ready, including 0 drum one-shots.");

    // The job has left the list on its own end; the shutdown step finds nothing to stop.
    GeneratorSoundIndexJob::stopAllJobs();
    EXPECT_TRUE (GeneratorSoundIndexJob::liveJobs().empty());
    EXPECT_EQ (launches.load(), 0);
    dismiss (summaryWindow);
}

TEST_F (GeneratorSoundLibraryWindow, CancelKillsTheWorkerAndTheSummaryEndsWithTheCancelLine)
{
    juce::KnownPluginList list;
    list.addType (testInstrument());

    quelvora::showGeneratorSoundLibrary (list, &parent, endlessWorkers());
    auto* dialog = waitForLibraryWindow();
    ASSERT_NE (dialog, nullptr);
    press (*dialog, "Scan Instrument Sounds");
    // Cancel has to come after the worker's start, or there might be nothing to kill and the count
    // of 1 below would not be reached.
    ASSERT_TRUE (runLoopUntil ([this] { return launches.load() == 1; }));

    auto* progress = waitForProgressWindow();
    ASSERT_NE (progress, nullptr);
    press (*progress, "Cancel");

    ASSERT_TRUE (runLoopUntil ([] { return GeneratorSoundIndexJob::liveJobs().empty(); }));
    auto* summaryWindow = waitForSummary();
    ASSERT_NE (summaryWindow, nullptr);
    EXPECT_EQ (messageOf (*summaryWindow), "0 sounds ready, including 0 drum one-shots.\n"
                                           "Some instruments did not expose compatible presets. Save their current sound from the plug-in Presets menu.\n"
                                           "Cancelled. Completed sounds remain available.");
    EXPECT_EQ (kills.load(), 1);
    dismiss (summaryWindow);
}

TEST_F (GeneratorSoundLibraryWindow, ShutdownStopsAndDeletesEveryBusyJobWithoutASummary)
{
    std::vector<Sounds::Sound> instruments { GeneratorSoundIndexer::jobSound (testInstrument()) };

    // Launched directly, without the library window, once with a parent component and once
    // without, so both kinds must stop.
    GeneratorSoundIndexJob::launch (instruments, false, false, &parent, endlessWorkers());
    GeneratorSoundIndexJob::launch (instruments, false, true, nullptr, endlessWorkers());
    ASSERT_TRUE (runLoopUntil ([this] { return launches.load() == 2; }));
    ASSERT_EQ (GeneratorSoundIndexJob::liveJobs().size(), 2u);

    // The message loop does not run between this call and the checks: on return the list must be
    // empty and both workers killed, with no later message needed to finish.
    GeneratorSoundIndexJob::stopAllJobs();

    EXPECT_TRUE (GeneratorSoundIndexJob::liveJobs().empty());
    EXPECT_EQ (kills.load(), 2);

    // Nothing of the deleted jobs comes back: no timer, no summary.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (modalAlert(), nullptr);
}

TEST_F (GeneratorSoundLibraryWindow, ShutdownDuringARealWorkerLeavesNoWorkerRunning)
{
    // The description comes from a scan of the instrument as it loads normally.
    juce::KnownPluginList list;
    list.addType (testInstrument());

    // The instrument takes far longer to load than the test waits.
    const auto script = library.path.getChildFile ("hang.json");
    // A delay of two minutes against a wait of 10 seconds below, so the worker is still loading
    // when it is stopped. It inherits the environment at its start, which is why the script and
    // the variable are set before the button is pressed.
    script.replaceWithText (R"({ "createDelayMs": 120000 })");
    ScopedEnvironment environment;
    environment.set ("QUELVORA_TEST_INSTRUMENT_SCRIPT", script.getFullPathName().toStdString());

    quelvora::showGeneratorSoundLibrary (list, &parent, settings);
    auto* dialog = waitForLibraryWindow();
    ASSERT_NE (dialog, nullptr);
    press (*dialog, "Rescan All Sounds");

    ASSERT_TRUE (runLoopUntil ([] { return runningWorkers().size() == 1; }, 10000));
    const auto worker = runningWorkers().front();

    GeneratorSoundIndexJob::stopAllJobs();

    EXPECT_TRUE (GeneratorSoundIndexJob::liveJobs().empty());
    EXPECT_TRUE (runningWorkers().empty());
    // Signal 0 sends nothing and tests whether the process id exists. It still succeeds for an
    // ended process that nobody has reaped, which the list above leaves out, so this check covers
    // what that one cannot.
    EXPECT_NE (::kill (worker, 0), 0) << "the worker was not reaped";
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (modalAlert(), nullptr);
}
