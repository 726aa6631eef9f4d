/*
 * Checks the command line for the crash review option and, when it is there, passes the completion
 * callback to the message loop.
 */
#include "crash/CrashReportConsent.h"

#include "app/CommandLineOptions.h"

#include <juce_events/juce_events.h>

namespace quelvora
{
    bool CrashReportConsent::runIfRequested (const juce::String& commandLine, std::function<void()> onComplete)
    {
        if (! commandline::hasOption (commandLine, "--quelvora-crash-review"))
            return false;

        // Posted, not called directly: on the message thread, the caller gets its result before
        // onComplete runs.
        juce::MessageManager::callAsync ([onComplete = std::move (onComplete)]
                                         {
                                             if (onComplete)
                                                 onComplete();
                                         });
        return true;
    }
}
