/** One child process of a worker role, started with an exact argument array and watched from the
    parent.

    The framework's child-process class can only start a child while capturing its output, and it takes
    the arguments as one text to split again. A worker gets its arguments exactly as given (a path with
    blanks, tabs, newlines or quotes stays one argument), its standard input, output and error go to the
    null device, and a child that is killed is always waited for, so no zombie is left behind.

    One thread owns an object: start, poll, kill and destroy it from the same thread.
*/
#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

class QuelvoraWorkerProcess
{
public:
    //==============================================================================
    QuelvoraWorkerProcess() = default;

    /** Kills and reaps a child that is still running. */
    ~QuelvoraWorkerProcess();

    /** Starts the executable with these arguments (the first is the executable's own path) and this
        process's environment, where each key of environmentChanges replaces or adds a variable.
        Returns false when the child could not be started. */
    bool start (const juce::StringArray& arguments, const juce::StringPairArray& environmentChanges = {});

    /** True while the child runs; notices the child's end without waiting for it. */
    bool isRunning();

    /** Waits at most this long for the child to end, returning as soon as it does; true when it has
        ended. */
    bool waitForEnd (int timeoutMs);

    /** The child's exit code once it has ended: its own code, or 128 plus the signal number when a
        signal ended it; -1 while it runs or when it never started. */
    int getExitCode() const noexcept { return exitCode; }

    /** Ends the child at once (SIGKILL) and waits for it to be gone. */
    void kill();

    /** The child's process id, or -1 when none was started. */
    pid_t getProcessId() const noexcept { return childPid; }

private:
    //==============================================================================
    bool reap (bool block);

    pid_t childPid = -1;
    int childHandle = -1;   // a process file descriptor that becomes readable when the child ends
    bool running = false;
    int exitCode = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelvoraWorkerProcess)
};
