#include "scanning/QuelvoraWorkerProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
    /** This process's environment with the given variables replaced or added. */
    std::vector<std::string> environmentWith (const juce::StringPairArray& changes)
    {
        std::vector<std::string> entries;

        for (auto** entry = environ; *entry != nullptr; ++entry)
        {
            const auto text = juce::String::fromUTF8 (*entry);

            if (! changes.getAllKeys().contains (text.upToFirstOccurrenceOf ("=", false, false)))
                entries.emplace_back (*entry);
        }

        for (const auto& key : changes.getAllKeys())
            entries.push_back ((key + "=" + changes[key]).toStdString());

        return entries;
    }

    std::vector<char*> pointersTo (std::vector<std::string>& texts)
    {
        std::vector<char*> pointers;

        for (auto& text : texts)
            pointers.push_back (text.data());

        pointers.push_back (nullptr);
        return pointers;
    }
}

namespace
{
    /** The signal the kernel sends a worker when its parent ends, once the worker has taken it over;
        one that plug-ins have no use for. */
    int parentEndedSignal() { return SIGRTMIN + 7; }

    void endProcessGroup (int)
    {
        ::kill (0, SIGKILL);
        _exit (QuelvoraWorkerProcess::childStartFailed);
    }
}

void QuelvoraWorkerProcess::endGroupWithParent()
{
    // A worker started by hand shares the process group of its shell, which is not its to end.
    if (getpgrp() != getpid())
        return;

    const auto parent = getppid();

    struct sigaction action {};
    action.sa_handler = endProcessGroup;
    sigemptyset (&action.sa_mask);

    if (sigaction (parentEndedSignal(), &action, nullptr) != 0 || prctl (PR_SET_PDEATHSIG, parentEndedSignal()) != 0)
        return;

    // A parent that ended before the signal was taken over sent the one the worker started with.
    if (getppid() != parent)
        endProcessGroup (0);
}

QuelvoraWorkerProcess::~QuelvoraWorkerProcess()
{
    kill();

    if (childHandle >= 0)
        close (childHandle);
}

bool QuelvoraWorkerProcess::start (const juce::StringArray& arguments, const juce::StringPairArray& environmentChanges)
{
    jassert (childPid < 0);

    if (arguments.isEmpty())
        return false;

    std::vector<std::string> argumentTexts;

    for (const auto& argument : arguments)
        argumentTexts.push_back (argument.toStdString());

    auto environmentTexts = environmentWith (environmentChanges);
    auto argv = pointersTo (argumentTexts);
    auto envp = pointersTo (environmentTexts);

    // The child writes its errno here when it cannot exec; a successful exec closes it unwritten.
    int execReport[2];

    if (pipe2 (execReport, O_CLOEXEC) != 0)
        return false;

    const auto parent = getpid();
    const auto pid = fork();

    if (pid < 0)
    {
        close (execReport[0]);
        close (execReport[1]);
        return false;
    }

    if (pid == 0)
    {
        // The child, until exec: only calls that are safe after a fork of a threaded process. It leads
        // a process group of its own, so that a kill reaches whatever the plug-in starts, and it is
        // killed when the thread that started it ends; a parent that is gone already ends it here.
        setpgid (0, 0);

        if (prctl (PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)
            _exit (childStartFailed);

        const auto nullInput = open ("/dev/null", O_RDONLY);
        const auto nullOutput = open ("/dev/null", O_WRONLY);

        if (nullInput < 0 || nullOutput < 0
            || dup2 (nullInput, STDIN_FILENO) < 0 || dup2 (nullOutput, STDOUT_FILENO) < 0 || dup2 (nullOutput, STDERR_FILENO) < 0)
            _exit (childStartFailed);

        execve (argv[0], argv.data(), envp.data());

        const auto error = errno;
        [[maybe_unused]] const auto written = write (execReport[1], &error, sizeof (error));
        _exit (childStartFailed);
    }

    // Set on both sides, so that a kill right after the start reaches the whole group.
    setpgid (pid, pid);
    close (execReport[1]);

    int execError = 0;
    ssize_t reported;

    do
    {
        reported = read (execReport[0], &execError, sizeof (execError));
    }
    while (reported < 0 && errno == EINTR);

    close (execReport[0]);

    if (reported > 0)
    {
        childPid = pid;
        reap (true);
        childPid = -1;
        exitCode = -1;
        return false;
    }

    childPid = pid;
    running = true;

   #ifdef SYS_pidfd_open
    childHandle = (int) syscall (SYS_pidfd_open, pid, 0);
   #endif

    return true;
}

bool QuelvoraWorkerProcess::waitForEnd (int timeoutMs)
{
    if (! isRunning())
        return true;

    // Without a process descriptor (an old kernel) the wait is a plain sleep.
    if (childHandle >= 0)
    {
        pollfd descriptor { childHandle, POLLIN, 0 };
        poll (&descriptor, 1, timeoutMs);
    }
    else
    {
        juce::Thread::sleep (timeoutMs);
    }

    return ! isRunning();
}

bool QuelvoraWorkerProcess::isRunning()
{
    if (running)
        reap (false);

    return running;
}

void QuelvoraWorkerProcess::kill()
{
    if (! running)
        return;

    // The whole group: the worker and any process its plug-in started.
    if (::kill (-childPid, SIGKILL) != 0)
        ::kill (childPid, SIGKILL);

    reap (true);
}

bool QuelvoraWorkerProcess::reap (bool block)
{
    int status = 0;
    pid_t result;

    do
    {
        result = waitpid (childPid, &status, block ? 0 : WNOHANG);
    }
    while (result < 0 && errno == EINTR);

    if (result == 0)
        return false;

    running = false;

    if (result < 0)
        exitCode = -1;   // someone else reaped it; its ending is unknown
    else if (WIFEXITED (status))
        exitCode = WEXITSTATUS (status);
    else if (WIFSIGNALED (status))
        exitCode = 128 + WTERMSIG (status);

    return true;
}
