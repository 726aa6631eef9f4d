/** The application object: tells the start-up roles apart from the command line, in a fixed order, and
    tears the process down again.

    One executable serves six roles: the crash review window, the crash-report upload worker, the
    instrument life-cycle test, the generator-sound worker, the plug-in scan worker and, when none of
    these applies, the interactive scanner with its window. The system starts the worker and crash roles
    itself, so the order of the tests and the exit codes are a contract with those parts.
*/
#pragma once

#include "app/QuelvoraUserDataPaths.h"
#include "generator_sounds/NativeInstrumentLifecycleProbe.h"
#include "scanning/QuelvoraPluginScanner.h"
#include "windows/QuelvoraPluginScannerWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PluginScannerApplication : public juce::JUCEApplication
{
public:
    //==============================================================================
    PluginScannerApplication();
    ~PluginScannerApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

    /** Exit code of a life-cycle test request without an absolute report file. */
    static constexpr int lifecycleMissingReportExitCode = 2;

private:
    //==============================================================================
    void startLifecycleTest (const juce::File& report);
    void startInteractiveScanner();
    static void postQuit();

    // Filled only by the role that needs it; all four live on the message thread.
    std::unique_ptr<quelvora::dev::NativeInstrumentLifecycleProbe> lifecycleTest;
    std::unique_ptr<QuelvoraUserDataPaths> folderSet;
    std::unique_ptr<QuelvoraPluginScanner> scanner;
    std::unique_ptr<QuelvoraPluginScannerWindow> scannerWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginScannerApplication)
};
