/** The process log of the interactive scanner: installs the framework's logger that writes "log.txt" in
    the Logs folder. In every other role no logger is installed and log lines go to standard error.
*/
#pragma once

#include <juce_core/juce_core.h>

class RollingLogManager
{
public:
    /** Opens the log and installs it as the framework's logger. */
    static void initialise();

    /** Detaches the log from the framework, then deletes it, writing the lines still queued. */
    static void shutdown();
};
