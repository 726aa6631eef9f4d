/** One child process of a worker role, started with an exact argument array and watched from the
    parent.

    The framework's child-process class does not fit a worker: it gives the child no process group of
    its own and no parent-death signal, so a plug-in's helpers outlive a kill and the worker outlives
    its scanner; it cannot give the child an environment; it searches the path for argv[0] instead of
    running the file named; it drops empty arguments; and its kill does not reap, leaving a zombie.

    A worker gets its arguments exactly as given (a path with blanks, tabs, newlines or quotes stays one
    argument), its standard input, output and error go to the null device, and it holds no other
    descriptor of the scanner: a plug-in that read or wrote the scanner's message queue would freeze it
    or spin it.

    Between the scanner and the worker stands a guard: a small process of this one that runs nothing
    but system calls. It is the subreaper of everything the worker starts, so a helper that leaves the
    worker's process group or session is still its descendant. When the worker ends, when kill is
    called, or when the scanner ends in any way (its SIGKILL included), the guard kills the worker and
    every one of its descendants with SIGKILL, which no plug-in can block or ignore, waits for all of
    them and only then ends itself. The worker is killed by the kernel when its guard ends.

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

    /** True while the worker or anything it started runs; notices the end without waiting for it. */
    bool isRunning();

    /** Waits at most this long for the child to end, returning as soon as it does; true when it has
        ended. */
    bool waitForEnd (int timeoutMs);

    /** The worker's exit code once it and everything it started have ended: its own code, or 128 plus
        the signal number when a signal ended it; -1 while it runs or when it never started. */
    int getExitCode() const noexcept { return exitCode; }

    /** The exit code of a child that could not become the worker (exec failed, or its guard was gone
        before it got there). */
    static constexpr int childStartFailed = 127;

    /** Ends the worker and everything it started at once (SIGKILL) and waits until all are gone. */
    void kill();

    /** The worker's process id, or -1 when none was started. */
    pid_t getProcessId() const noexcept { return workerPid; }

private:
    //==============================================================================
    bool reap (bool block);
    void releaseGuard();

    pid_t guardPid = -1;
    pid_t workerPid = -1;
    int guardHandle = -1;     // a process file descriptor that becomes readable when the guard ends
    int lifeline = -1;        // closing it tells the guard to end everything; the scanner's end does too
    void* stacks = nullptr;   // the guard's and the worker's stacks, in use until the guard is reaped
    bool running = false;
    int exitCode = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelvoraWorkerProcess)
};
