#include "scanning/QuelvoraWorkerProcess.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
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

//==============================================================================
// The guard and the worker, until it execs, live in the scanner's own memory (see startGuard). Until
// the worker has exec'd, the thread that starts them waits with every signal blocked, so they may use
// the C library's system-call wrappers, whose errno is that waiting thread's. From then on the
// scanner runs on beside the guard, which therefore makes raw system calls only: no errno, no lock,
// no allocation, nothing of the C library's state.
namespace
{
   #if (defined (__x86_64__) || defined (__aarch64__)) && ! defined (__SANITIZE_ADDRESS__) && ! defined (__SANITIZE_THREAD__)
    constexpr bool guardSharesMemory = true;
   #else
    // The sanitizers cannot follow a process that shares memory, and other processors get no raw
    // system calls here: the guard and the worker are forked copies instead.
    constexpr bool guardSharesMemory = false;
   #endif

    #define QUELVORA_GUARD_CODE __attribute__ ((no_stack_protector, noinline))

    /** A system call without the C library: the result, or minus the error number. */
    QUELVORA_GUARD_CODE long rawSystemCall (long number, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0)
    {
       #if defined (__x86_64__)
        long result;
        register long r10 __asm__ ("r10") = d;
        register long r8 __asm__ ("r8") = e;
        __asm__ volatile ("syscall"
                          : "=a" (result)
                          : "a" (number), "D" (a), "S" (b), "d" (c), "r" (r10), "r" (r8)
                          : "rcx", "r11", "memory");
        return result;
       #elif defined (__aarch64__)
        register long x8 __asm__ ("x8") = number;
        register long x0 __asm__ ("x0") = a;
        register long x1 __asm__ ("x1") = b;
        register long x2 __asm__ ("x2") = c;
        register long x3 __asm__ ("x3") = d;
        register long x4 __asm__ ("x4") = e;
        __asm__ volatile ("svc 0" : "+r" (x0) : "r" (x8), "r" (x1), "r" (x2), "r" (x3), "r" (x4) : "memory", "cc");
        return x0;
       #else
        const auto result = syscall (number, a, b, c, d, e);
        return result < 0 ? -errno : result;
       #endif
    }

    //==============================================================================
    /** What the guard tells the starting thread through the start report. */
    struct StartReport
    {
        enum Kind : int { started = 1, failed = 2 };

        int kind;
        int value;   // the worker's process id once started, the error number of a failure
    };

    /** What the guard and the worker need until the worker execs, all made by the parent beforehand. */
    struct ChildStart
    {
        char** argv;
        char** envp;
        int startReport;
        int lifeline;
        sigset_t parentMask;
        char* workerStackTop;
        pid_t guard;
    };

    constexpr size_t stackSize = 64 * 1024;

    void report (int descriptor, StartReport::Kind kind, int value)
    {
        const StartReport message { kind, value };
        [[maybe_unused]] const auto written = write (descriptor, &message, sizeof (message));
    }

    /** Closes every descriptor from first to last; system calls only. */
    void closeRange (int first, int last)
    {
        if (first > last)
            return;

       #ifdef SYS_close_range
        if (syscall (SYS_close_range, (unsigned) first, (unsigned) last, 0u) == 0)
            return;
       #endif

        // A kernel without close_range: every descriptor the limit allows.
        rlimit limit {};
        const auto end = getrlimit (RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY ? (long) limit.rlim_cur : 65536L;

        for (long descriptor = first; descriptor <= last && descriptor < end; ++descriptor)
            close ((int) descriptor);
    }

    /** Closes every descriptor above the standard streams except the two given. */
    void closeAllBut (int keep, int alsoKeep)
    {
        const auto low = std::min (keep, alsoKeep);
        const auto high = std::max (keep, alsoKeep);

        closeRange (STDERR_FILENO + 1, low - 1);
        closeRange (std::max (low + 1, STDERR_FILENO + 1), high - 1);
        closeRange (std::max (high + 1, STDERR_FILENO + 1), INT_MAX);
    }

    /** Moves a descriptor above the standard streams, which are about to be replaced. */
    int aboveStandardStreams (int descriptor)
    {
        return descriptor > STDERR_FILENO ? descriptor : fcntl (descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    }

    //==============================================================================
    /** The worker, until exec. It leads a process group of its own and is killed when its guard ends. */
    int runWorker (void* argument)
    {
        auto& child = *static_cast<ChildStart*> (argument);

        setpgid (0, 0);

        if (prctl (PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != child.guard)
            _exit (QuelvoraWorkerProcess::childStartFailed);

        // The standard streams are the guard's null device; the start report closes on exec.
        closeAllBut (child.startReport, child.startReport);
        sigprocmask (SIG_SETMASK, &child.parentMask, nullptr);
        execve (child.argv[0], child.argv, child.envp);

        report (child.startReport, StartReport::failed, errno);
        _exit (QuelvoraWorkerProcess::childStartFailed);
    }

    /** SIGKILLs every child of the calling process; false when they cannot be listed. */
    QUELVORA_GUARD_CODE bool killChildren()
    {
        static constexpr char path[] = "/proc/thread-self/children";
        const auto list = rawSystemCall (SYS_openat, AT_FDCWD, (long) path, O_RDONLY | O_CLOEXEC);

        if (list < 0)
            return false;

        char buffer[512];
        long pid = 0;

        for (long count; (count = rawSystemCall (SYS_read, list, (long) buffer, sizeof (buffer))) > 0;)
        {
            for (long i = 0; i < count; ++i)
            {
                if (buffer[i] >= '0' && buffer[i] <= '9')
                {
                    pid = pid * 10 + (buffer[i] - '0');
                }
                else
                {
                    if (pid > 0)
                        rawSystemCall (SYS_kill, pid, SIGKILL);

                    pid = 0;
                }
            }
        }

        if (pid > 0)
            rawSystemCall (SYS_kill, pid, SIGKILL);

        rawSystemCall (SYS_close, list);
        return true;
    }

    /** The guard after the start: waits for the worker's end or the lifeline's, then kills and reaps
        the worker and every descendant, which as the subreaper it inherits as their parents die, and
        ends with the worker's exit code. Raw system calls only. */
    [[noreturn]] QUELVORA_GUARD_CODE void guardWorker (pid_t worker, int workerHandle, int lifeline)
    {
        int workerStatus = -1;

        for (;;)
        {
            pollfd watched[2] = { { lifeline, POLLIN, 0 }, { workerHandle, POLLIN, 0 } };
            const timespec tick { 0, 10 * 1000 * 1000 };
            const auto polled = rawSystemCall (SYS_ppoll, (long) watched, workerHandle >= 0 ? 2 : 1,
                                               workerHandle >= 0 ? 0L : (long) &tick, 0, 0);

            if (polled > 0 && watched[0].revents != 0)
            {
                rawSystemCall (SYS_kill, worker, SIGKILL);
                break;
            }

            if (workerHandle >= 0 ? (polled > 0 && watched[1].revents != 0)
                                  : rawSystemCall (SYS_wait4, worker, (long) &workerStatus, WNOHANG, 0) == worker)
                break;
        }

        // Each pass kills the children there are; a killed child's own children become the guard's
        // before the child can be reaped, so the next pass finds them.
        for (;;)
        {
            if (! killChildren())
                rawSystemCall (SYS_kill, -worker, SIGKILL);

            int status = 0;
            const auto ended = rawSystemCall (SYS_wait4, -1, (long) &status, 0, 0);

            if (ended < 0)
                break;

            if (ended == worker)
                workerStatus = status;
        }

        int code = QuelvoraWorkerProcess::childStartFailed;

        if (workerStatus >= 0)
            code = WIFEXITED (workerStatus) ? WEXITSTATUS (workerStatus) : 128 + WTERMSIG (workerStatus);

        rawSystemCall (SYS_exit_group, code);
        __builtin_unreachable();
    }

    /** The guard: the worker's parent and the subreaper of all it starts, holding nothing of the
        scanner's but the lifeline. */
    int runGuard (void* argument)
    {
        auto child = *static_cast<ChildStart*> (argument);
        child.guard = getpid();

        // A handler of the scanner must not run here: every caught signal goes back to its default.
        // Every signal stays blocked: the guard listens to descriptors only.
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

        child.startReport = aboveStandardStreams (child.startReport);
        child.lifeline = aboveStandardStreams (child.lifeline);
        const auto nullInput = open ("/dev/null", O_RDONLY | O_CLOEXEC);
        const auto nullOutput = open ("/dev/null", O_WRONLY | O_CLOEXEC);

        // A build with the framework's assertions lets the worker write them where the scanner writes
        // its own, so that whoever runs the scanner sees them.
       #if JUCE_DEBUG
        constexpr bool keepsErrorStream = true;
       #else
        constexpr bool keepsErrorStream = false;
       #endif

        if (child.startReport < 0 || child.lifeline < 0 || nullInput < 0 || nullOutput < 0
            || prctl (PR_SET_CHILD_SUBREAPER, 1) != 0
            || dup2 (nullInput, STDIN_FILENO) < 0 || dup2 (nullOutput, STDOUT_FILENO) < 0
            || (! keepsErrorStream && dup2 (nullOutput, STDERR_FILENO) < 0))
        {
            report (child.startReport, StartReport::failed, errno);
            _exit (QuelvoraWorkerProcess::childStartFailed);
        }

        closeAllBut (child.startReport, child.lifeline);

        pid_t worker = -1;

        if constexpr (guardSharesMemory)
        {
            worker = clone (runWorker, child.workerStackTop, CLONE_VM | CLONE_VFORK | SIGCHLD, &child);
        }
        else
        {
            worker = fork();

            if (worker == 0)
                runWorker (&child);
        }

        if (worker < 0)
        {
            report (child.startReport, StartReport::failed, errno);
            _exit (QuelvoraWorkerProcess::childStartFailed);
        }

       #ifdef SYS_pidfd_open
        const auto workerHandle = (int) syscall (SYS_pidfd_open, worker, 0);
       #else
        const auto workerHandle = -1;
       #endif

        report (child.startReport, StartReport::started, worker);

        // The starting thread goes on once this is closed; from here on, raw system calls only.
        rawSystemCall (SYS_close, child.startReport);
        guardWorker (worker, workerHandle, child.lifeline);
    }

    /** Starts runGuard in a new process and returns its id, or -1.

        A fork copies the page tables of the whole scanner, whose windows, images and plug-in lists make
        that the largest part of starting a short worker. The guard therefore shares the scanner's
        memory, on a stack of its own, and starts the worker the same way (as the C library's
        posix_spawn does; posix_spawn itself cannot set the parent-death signal). */
    pid_t startGuard (ChildStart& child, char* guardStackTop)
    {
        if constexpr (guardSharesMemory)
            return clone (runGuard, guardStackTop, CLONE_VM | SIGCHLD, &child);

        const auto pid = fork();

        if (pid == 0)
            runGuard (&child);

        return pid;
    }
}

//==============================================================================
QuelvoraWorkerProcess::~QuelvoraWorkerProcess()
{
    kill();
}

bool QuelvoraWorkerProcess::start (const juce::StringArray& arguments, const juce::StringPairArray& environmentChanges)
{
    jassert (guardPid < 0);

    if (arguments.isEmpty())
        return false;

    std::vector<std::string> argumentTexts;

    for (const auto& argument : arguments)
        argumentTexts.push_back (argument.toStdString());

    auto environmentTexts = environmentWith (environmentChanges);
    auto argv = pointersTo (argumentTexts);
    auto envp = pointersTo (environmentTexts);

    // The guard reports the worker's start here (the worker its failure to exec), and closes it.
    int startReport[2];
    int lifelinePipe[2];

    if (pipe2 (startReport, O_CLOEXEC) != 0)
        return false;

    if (pipe2 (lifelinePipe, O_CLOEXEC) != 0)
    {
        close (startReport[0]);
        close (startReport[1]);
        return false;
    }

    auto* mapping = mmap (nullptr, 2 * stackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);

    if (mapping == MAP_FAILED)
    {
        for (auto descriptor : { startReport[0], startReport[1], lifelinePipe[0], lifelinePipe[1] })
            close (descriptor);

        return false;
    }

    stacks = mapping;
    auto* base = static_cast<char*> (mapping);
    ChildStart child { argv.data(), envp.data(), startReport[1], lifelinePipe[0], {}, base + 2 * stackSize, -1 };

    // Every signal stays blocked until the worker has exec'd: no handler of this process runs on the
    // children's side, and the children's errno, which is this thread's, is not this thread's concern
    // while it waits.
    sigset_t all;
    sigfillset (&all);
    pthread_sigmask (SIG_SETMASK, &all, &child.parentMask);

    const auto pid = startGuard (child, base + stackSize);
    close (startReport[1]);
    close (lifelinePipe[0]);

    StartReport message {};
    auto started = false;
    auto failed = pid < 0;

    for (ssize_t got; pid >= 0 && (got = read (startReport[0], &message, sizeof (message))) != 0;)
    {
        if (got < 0)
        {
            if (errno == EINTR)
                continue;

            break;
        }

        if (got != (ssize_t) sizeof (message))
            continue;

        failed = failed || message.kind == StartReport::failed;

        if (message.kind == StartReport::started)
        {
            started = true;
            workerPid = message.value;
        }
    }

    pthread_sigmask (SIG_SETMASK, &child.parentMask, nullptr);
    close (startReport[0]);

    lifeline = lifelinePipe[1];
    guardPid = pid;
    running = pid >= 0;

   #ifdef SYS_pidfd_open
    if (running)
        guardHandle = (int) syscall (SYS_pidfd_open, pid, 0);
   #endif

    if (failed || ! started)
    {
        kill();
        releaseGuard();
        workerPid = -1;
        exitCode = -1;
        return false;
    }

    return true;
}

bool QuelvoraWorkerProcess::waitForEnd (int timeoutMs)
{
    if (! isRunning())
        return true;

    // Without a process descriptor (an old kernel) the wait is a plain sleep.
    if (guardHandle >= 0)
    {
        pollfd descriptor { guardHandle, POLLIN, 0 };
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
    {
        releaseGuard();
        return;
    }

    // The guard kills the worker and all its descendants as soon as the lifeline closes.
    close (lifeline);
    lifeline = -1;
    reap (true);
}

bool QuelvoraWorkerProcess::reap (bool block)
{
    int status = 0;
    pid_t result;

    do
    {
        result = waitpid (guardPid, &status, block ? 0 : WNOHANG);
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

    releaseGuard();
    return true;
}

void QuelvoraWorkerProcess::releaseGuard()
{
    jassert (! running);

    for (auto* descriptor : { &lifeline, &guardHandle })
    {
        if (*descriptor >= 0)
            close (*descriptor);

        *descriptor = -1;
    }

    if (stacks != nullptr)
        munmap (stacks, 2 * stackSize);

    stacks = nullptr;
}
