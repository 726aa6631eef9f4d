/** One child process of a worker role, started with an exact argument array and watched from the
    parent.

    The framework's child-process class can only start a child while capturing its output, and it takes
    the arguments as one text to split again. A worker gets its arguments exactly as given (a path with
    blanks, tabs, newlines or quotes stays one argument), its standard input, output and error go to the
    null device, and a child that is killed is always waited for, so no zombie is left behind.

    The child leads a process group of its own, and kill ends the whole group, so processes that a
    plug-in starts go with its worker. The kernel kills the child when the thread that started it ends
    (with the process or not), so a worker never outlives its scanner; the worker role passes that on
    to its group (QuelvoraPluginScanner::runIsolatedWorker).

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

    /** The exit code of a child that could not become the worker (exec failed, or its parent was
        gone before it got there). */
    static constexpr int childStartFailed = 127;

    /** Ends the child and its process group at once (SIGKILL) and waits for the child to be gone. */
    void kill();

    /** The child's process id, or -1 when none was started. */
    pid_t getProcessId() const noexcept { return childPid; }

    /** The worker's side, called once at its start: when it leads its own process group (as start
        makes it), the end of its parent ends the whole group instead of the worker alone, so a helper
        process its plug-in started does not live on either. */
    static void endGroupWithParent();

private:
    //==============================================================================
    bool reap (bool block);

    pid_t childPid = -1;
    int childHandle = -1;   // a process file descriptor that becomes readable when the child ends
    bool running = false;
    int exitCode = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelvoraWorkerProcess)
};
