#include "program/PluginScannerApplication.h"

#include "app/BuildIdentity.h"
#include "app/CommandLineOptions.h"
#include "app/DesktopScale.h"
#include "app/RollingLogManager.h"
#include "crash/CrashHandler.h"
#include "windows/CrashReportConsent.h"
#include "crash/QuelvoraCrashReports.h"
#include "scanning/QuelvoraIsolatedScanner.h"
#include "scanning/QuelvoraIsolatedWorker.h"
#include "scanning/QuelvoraScanWorkerProtocol.h"
#include "windows/GeneratorSoundIndexJob.h"
#include "generator_sounds/QuelvoraExternalGeneratorSounds.h"

namespace
{
    /** Deletes an owned object after emptying its pointer, so nothing reaches it half-destroyed. */
    template <typename Object>
    void release (std::unique_ptr<Object>& owner)
    {
        std::unique_ptr<Object> doomed (owner.release());
        doomed.reset();
    }
}

//==============================================================================
PluginScannerApplication::PluginScannerApplication() = default;

PluginScannerApplication::~PluginScannerApplication()
{
    // Reverse of declaration: the window before the scanner (its content refers to the scanner), the
    // scanner (with its final commit) before the folder set it refers to.
    release (scannerWindow);
    release (scanner);
    release (folderSet);
    release (lifecycleTest);
}

const juce::String PluginScannerApplication::getApplicationName()    { return quelvora::build::applicationName; }
const juce::String PluginScannerApplication::getApplicationVersion() { return quelvora::build::version; }
bool PluginScannerApplication::moreThanOneInstanceAllowed()          { return true; }
void PluginScannerApplication::systemRequestedQuit()                  { quit(); }

void PluginScannerApplication::postQuit()
{
    juce::MessageManager::callAsync ([] { juce::JUCEApplicationBase::quit(); });
}

//==============================================================================
void PluginScannerApplication::initialise (const juce::String& commandLine)
{
    if (quelvora::CrashReportConsent::runIfRequested (commandLine, [] { juce::JUCEApplicationBase::quit(); }))
        return;

    if (quelvora::CrashReports::runWorkerIfRequested (commandLine))
    {
        postQuit();
        return;
    }

    // Every role from here on, the workers included, is covered by crash capture. Only the scanner
    // window hands waiting reports on: a scan starts a worker for every plug-in, and each would start
    // an upload and a review process of its own. A worker's report is written only if it crashes.
    if (commandLine.contains (quelvora::scanworker::workerOption) || commandLine.contains ("--generator-sound-worker"))
        CrashHandler::initialiseForWorker (quelvora::build::applicationName);
    else
        CrashHandler::initialise (quelvora::build::applicationName, {});

    if (quelvora::commandline::hasOption (commandLine, "--native-instrument-lifecycle-probe"))
    {
        const auto report = quelvora::commandline::optionValue (commandLine, "--report");

        if (quelvora::isAbsolutePathText (report))
        {
            startLifecycleTest (juce::File (report));
        }
        else
        {
            setApplicationReturnValue (lifecycleMissingReportExitCode);
            quit();
        }

        return;
    }

    // The two workers are told apart by a plain substring first; a text that only appears inside
    // another argument falls through to the next role.
    if (commandLine.contains ("--generator-sound-worker")
        && quelvora::QuelvoraExternalGeneratorSounds::runWorker (commandLine))
    {
        postQuit();
        return;
    }

    if (commandLine.contains (quelvora::scanworker::workerOption)
        && QuelvoraIsolatedWorker::runIsolatedWorker (commandLine))
    {
        postQuit();
        return;
    }

    startInteractiveScanner();
}

void PluginScannerApplication::startLifecycleTest (const juce::File& report)
{
    lifecycleTest = std::make_unique<quelvora::dev::NativeInstrumentLifecycleProbe> (report, [] (bool passed)
    {
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->setApplicationReturnValue (passed ? 0 : 1);

        juce::JUCEApplicationBase::quit();
    });
}

void PluginScannerApplication::startInteractiveScanner()
{
    RollingLogManager::initialise();
    juce::Logger::writeToLog ("[BUILD] Standalone scanner " + quelvora::build::buildText());

    quelvora::CrashReports::launchPendingSender();
    quelvora::CrashReports::launchPendingReview();

    // A scanner that was killed while its worker wrote leaves the result file behind.
    QuelvoraIsolatedScanner::removeStaleResultFiles (juce::File::getSpecialLocation (juce::File::tempDirectory));

    quelvora::desktopscale::apply();

    folderSet = std::make_unique<QuelvoraUserDataPaths>();
    scanner = std::make_unique<QuelvoraPluginScanner> (*folderSet);
    scannerWindow = std::make_unique<QuelvoraPluginScannerWindow> (*scanner, [] { juce::JUCEApplicationBase::quit(); });
}

//==============================================================================
void PluginScannerApplication::shutdown()
{
    release (lifecycleTest);

    // Indexing jobs still running are stopped and deleted; none outlives the window it was started from.
    quelvora::GeneratorSoundIndexJob::stopAllJobs();

    release (scannerWindow);
    release (scanner);
    release (folderSet);

    CrashHandler::shutdown();
    RollingLogManager::shutdown();
}
