#include "crash/QuelvoraCrashReports.h"

#include "app/CommandLineOptions.h"

namespace quelvora
{
    bool CrashReports::runWorkerIfRequested (const juce::String& commandLine)
    {
        return commandline::hasOption (commandLine, "--quelvora-crash-report-worker");
    }

    void CrashReports::launchPendingSender() {}

    void CrashReports::launchPendingReview() {}
}
