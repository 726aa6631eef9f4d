// A small program that installs the crash handler in the user's normal folders and then crashes as it
// is told, for the tests of the crash path:
//
//     quelvora_crashing_program <crash> [process name] [further arguments...]
//
// <crash> is "segfault", "uncaught-exception" or "segfault-holding-allocator-lock"; the process name
// defaults to the scanner's own; further arguments only matter to the automated-run rule.
//
// Started as the crash review process ("--quelvora-crash-review" among its arguments), it writes a line
// to its standard error, appends its arguments and its blocked-signal mask to "review-started.txt" in
// the home folder and ends with 0.
#include "app/BuildIdentity.h"
#include "crash/CrashHandler.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
    int recordReviewStart (int argc, char** argv)
    {
        // As any program may: a review that shares the standard error of a crashed process whose pipe
        // nobody reads any more would stop here and record nothing.
        std::fputs ("review starting\n", stderr);
        std::fflush (stderr);

        std::string text = "start\n";

        for (int i = 0; i < argc; ++i)
            text += std::string ("argument: ") + argv[i] + "\n";

        char status[8192] = {};
        const auto statusFile = open ("/proc/self/status", O_RDONLY);
        const auto length = read (statusFile, status, sizeof (status) - 1);
        close (statusFile);

        if (length > 0)
            if (const auto* blocked = std::strstr (status, "SigBlk:"))
                text += std::string (blocked, std::strcspn (blocked, "\n")) + "\n";

        const auto marker = std::string (std::getenv ("HOME")) + "/review-started.txt";
        const auto file = open (marker.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        const auto written = write (file, text.data(), text.size());
        close (file);
        return written == static_cast<ssize_t> (text.size()) ? 0 : 3;
    }

    [[noreturn]] void segfault()
    {
        // A volatile store through a pointer the compiler cannot see is null: neither may be dropped.
        volatile int* volatile nowhere = nullptr;
        *nowhere = 1;
        std::abort();
    }

    //==============================================================================
    // A thread that holds the allocator's main lock for ever: malloc_stats prints each arena's figures
    // to standard error while it holds that arena's lock, and standard error is made a full pipe that
    // nobody reads.
    std::atomic<pid_t> holderThread { 0 };

    void* holdAllocatorLock (void*)
    {
        holderThread = static_cast<pid_t> (syscall (SYS_gettid));
        malloc_stats();
        return nullptr;
    }

    bool threadIsWriting (pid_t thread)
    {
        // No allocation here: the allocator may already be locked.
        char path[64];
        std::snprintf (path, sizeof (path), "/proc/self/task/%d/syscall", static_cast<int> (thread));

        char text[64] = {};
        const auto file = open (path, O_RDONLY);
        const auto length = read (file, text, sizeof (text) - 1);
        close (file);
        return length > 0 && std::atol (text) == SYS_write;
    }

    [[noreturn]] void segfaultHoldingAllocatorLock()
    {
        int pipeEnds[2];

        if (pipe (pipeEnds) != 0)
            std::exit (4);

        fcntl (pipeEnds[1], F_SETFL, O_NONBLOCK);
        const char block[4096] = {};

        while (write (pipeEnds[1], block, sizeof (block)) > 0) {}

        fcntl (pipeEnds[1], F_SETFL, 0);
        dup2 (pipeEnds[1], STDERR_FILENO);

        pthread_t holder;
        pthread_create (&holder, nullptr, holdAllocatorLock, nullptr);

        for (int attempt = 0; attempt < 1000; ++attempt)
        {
            usleep (10000);

            if (const auto thread = holderThread.load(); thread != 0 && threadIsWriting (thread))
                segfault();
        }

        std::exit (5);
    }
}

int main (int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp (argv[i], "--quelvora-crash-review") == 0)
            return recordReviewStart (argc, argv);

    if (argc < 2)
        return 2;

    const std::string crash = argv[1];
    CrashHandler::initialise (argc > 2 ? argv[2] : quelvora::build::applicationName, {});

    if (crash == "segfault")
        segfault();

    if (crash == "uncaught-exception")
        throw std::runtime_error ("not caught anywhere");

    if (crash == "segfault-holding-allocator-lock")
        segfaultHoldingAllocatorLock();

    return 2;
}
