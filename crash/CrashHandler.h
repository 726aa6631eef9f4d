/** The fatal-signal and terminate handlers of every process except the crash review and upload
    processes.

    Until crash capture is in place, installing the handlers reserves nothing and a crashing process
    ends as the system ends it.
*/
#pragma once

#include <juce_core/juce_core.h>

class CrashHandler
{
public:
    /** Installs the handlers for this process; an empty root selects the default crash folder. */
    static void initialise (const juce::String& processName, const juce::File& crashRoot);

    /** Ends crash capture for a process that is shutting down normally. */
    static void shutdown();
};
