#include "scanning/QuelvoraWorkerProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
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

namespace
{
    /** What the child needs until it execs, all made by the parent beforehand. */
    struct ChildStart
    {
        char** argv;
        char** envp;
        int execReport;
        pid_t parent;
        sigset_t parentMask;
    };

    /** The child, until exec: system calls only (it may share the parent's memory, see startChild). It
        leads a process group of its own, so that a kill reaches whatever the plug-in starts, and it is
        killed when the thread that started it ends; a parent that is gone already ends it here. */
    int runChild (void* argument)
    {
        auto& child = *static_cast<ChildStart*> (argument);

        // A handler of the parent must not run here: every caught signal goes back to its default
        // before the parent's signal mask is restored. (exec does the same for the worker.)
        for (int signal = 1; signal < NSIG; ++signal)
        {
            struct sigaction current {};

            if (sigaction (signal, nullptr, &current) == 0 && current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN)
            {
                struct sigaction fallback {};
                fallback.sa_handler = SIG_DFL;
                sigaction (signal, &fallback, nullptr);
            }
        }

        sigprocmask (SIG_SETMASK, &child.parentMask, nullptr);
        setpgid (0, 0);

        if (prctl (PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != child.parent)
            _exit (QuelvoraWorkerProcess::childStartFailed);

        const auto nullInput = open ("/dev/null", O_RDONLY);
        const auto nullOutput = open ("/dev/null", O_WRONLY);

        if (nullInput < 0 || nullOutput < 0
            || dup2 (nullInput, STDIN_FILENO) < 0 || dup2 (nullOutput, STDOUT_FILENO) < 0 || dup2 (nullOutput, STDERR_FILENO) < 0)
            _exit (QuelvoraWorkerProcess::childStartFailed);

        execve (child.argv[0], child.argv, child.envp);

        const auto error = errno;
        [[maybe_unused]] const auto written = write (child.execReport, &error, sizeof (error));
        _exit (QuelvoraWorkerProcess::childStartFailed);
    }

    /** Starts runChild in a new process and returns its id, or -1.

        A fork copies the page tables of the whole scanner, whose windows, images and plug-in lists make
        that the largest part of starting a short worker. The child therefore shares the parent's memory
        on a stack of its own, and the parent waits until the child has exec'd or ended (as the C
        library's posix_spawn does; posix_spawn itself cannot set the parent-death signal). All signals
        stay blocked meanwhile, so no handler of the parent runs on the child's side. The sanitizers
        cannot follow a child that shares memory, so their builds fork. */
    pid_t startChild (ChildStart& child)
    {
        sigset_t all;
        sigfillset (&all);
        pthread_sigmask (SIG_SETMASK, &all, &child.parentMask);

       #if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
        auto pid = fork();

        if (pid == 0)
            runChild (&child);
       #else
        constexpr size_t stackSize = 64 * 1024;
        auto* stack = mmap (nullptr, stackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        pid_t pid = -1;

        if (stack != MAP_FAILED)
        {
            pid = clone (runChild, static_cast<char*> (stack) + stackSize, CLONE_VM | CLONE_VFORK | SIGCHLD, &child);
            munmap (stack, stackSize);
        }
       #endif

        pthread_sigmask (SIG_SETMASK, &child.parentMask, nullptr);
        return pid;
    }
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

    ChildStart child { argv.data(), envp.data(), execReport[1], getpid(), {} };
    const auto pid = startChild (child);

    if (pid < 0)
    {
        close (execReport[0]);
        close (execReport[1]);
        return false;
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
