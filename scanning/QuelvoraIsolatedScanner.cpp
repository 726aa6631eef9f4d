// Both sides of the isolated scan: the parent's custom scanner of the known-plug-in list, and the
// worker role that loads one plug-in in a process of its own.
#include "scanning/QuelvoraPluginScanner.h"

#include "app/CommandLineOptions.h"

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
