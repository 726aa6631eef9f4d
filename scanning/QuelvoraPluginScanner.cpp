#include "scanning/QuelvoraPluginScanner.h"

#include "app/CommandLineOptions.h"

#include <juce_events/juce_events.h>

QuelvoraPluginScanner::QuelvoraPluginScanner (const QuelvoraUserDataPaths& folderSet)
    : paths (folderSet)
{
}

bool QuelvoraPluginScanner::runIsolatedWorker (const juce::String& commandLine)
{
    const auto arguments = quelvora::commandline::argumentsOf (commandLine);

    if (! arguments.containsOption ("--plugin-scan-worker"))
        return false;

    const auto plugin = arguments.getValueForOption ("--plugin");
    const auto output = arguments.getValueForOption ("--output");
    const auto code = (plugin.isEmpty() || output.isEmpty()) ? workerMissingArguments : workerNothingFound;

    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->setApplicationReturnValue (code);

    return true;
}
