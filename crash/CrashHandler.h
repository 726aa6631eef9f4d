/** Crash capture for every process except the crash review and upload processes.

    Initialisation reserves one crash record for this process in the report store and prepares
    everything the crash path needs in static memory. When the process then dies of a fatal signal
    (SIGFPE, SIGILL, SIGSEGV, SIGBUS, SIGABRT, SIGSYS) or an unhandled exception, the crash path completes
    the record with async-signal-safe calls only, starts the same executable with
    "--quelvora-crash-review" unless the run is automated, and ends the process with exit code 1. A
    process that ends normally calls shutdown, which deletes its still-empty record and the record's
    metadata, so a clean run leaves nothing behind.

    The record is plain text with LF line ends:

        QUELVORA CRASH REPORT
        App: Quelvora 1.2.0.1 | workspace-release | 20261107-workspace
        Process: <process name>
        Occurred epoch: <seconds since 1970 UTC>
        Exception Code: Signal-<number, 6 for an unhandled exception>
        Fault Module: Unknown
        Crash review: skipped (automated test run)     (automated runs only)

    The class has static members only: its state lives in its source file.
*/
#pragma once

#include <juce_core/juce_core.h>

class CrashHandler
{
public:
    //==============================================================================
    /** Installs crash capture once per process; later calls change nothing. An empty root selects the
        user's normal crash folder. When the store cannot prepare a report or the record cannot be
        created, nothing is installed. Call it on the message thread. */
    static void initialise (const char* processName, const juce::File& root);

    /** Crash capture for a short-lived worker, in the user's normal store: the record is an unnamed
        file, and only the crash path writes the metadata and links the record into the store under
        its name, so a worker that ends normally creates, renames and deletes nothing. Where the store
        folder or the installation identifier is still missing, or the file system has no unnamed
        files, this is initialise with the normal store. Call it on the message thread. */
    static void initialiseForWorker (const char* processName);

    /** Ends crash capture for a process that is ending normally: the previous terminate handler comes
        back and the empty record goes with its metadata. The fatal-signal handler stays. */
    static void shutdown();

    /** Whether a process's arguments, as "/proc/self/cmdline" holds them (each ended by a NUL byte),
        belong to an automated test run: one of them, unquoted, trimmed and cut before its first "=",
        begins with "--quelvora-capture-", or begins with "--quelvora-" and ends with "-test", "-tests"
        or "-probe". Case-sensitive; the program's own path counts like any argument. */
    static bool isAutomatedCommandLine (const juce::MemoryBlock& argumentBytes);

private:
    CrashHandler() = delete;
};
