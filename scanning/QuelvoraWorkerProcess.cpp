#include "scanning/QuelvoraWorkerProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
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

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    pid_t pid = -1;
    const auto error = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);

    if (error != 0)
        return false;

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
