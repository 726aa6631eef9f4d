/** What the crash tests share: the report store of an isolated user, and the detached processes that a
    crashing child leaves behind. */
#pragma once

#include "tests/support/ScannerProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/prctl.h>
#include <sys/wait.h>

namespace quelvora::test::crash
{
    namespace fs = std::filesystem;

    /** The report store of an isolated user's default folders. */
    inline fs::path storeFolder (const IsolatedUser& user) { return user.quelvoraData() / "Logs" / "Crashes"; }

    /** The installation identifier file of an isolated user's default folders. */
    inline fs::path installationIdFile (const IsolatedUser& user)
    {
        return user.configHome() / "quelvora" / "Settings" / "crash_installation_id.txt";
    }

    /** The names of a folder's files, sorted; nothing when the folder is missing. */
    inline std::vector<std::string> fileNames (const fs::path& folder)
    {
        std::vector<std::string> names;
        std::error_code error;

        for (fs::directory_iterator it (folder, error), end; ! error && it != end; it.increment (error))
            names.push_back (it->path().filename().string());

        std::sort (names.begin(), names.end());
        return names;
    }

    /** The lines of a text split at LF; a final LF ends the last line. */
    inline std::vector<std::string> linesOf (const std::string& text)
    {
        std::vector<std::string> lines;
        size_t start = 0;

        for (auto end = text.find ('\n'); end != std::string::npos; end = text.find ('\n', start))
        {
            lines.push_back (text.substr (start, end - start));
            start = end + 1;
        }

        if (start < text.size())
            lines.push_back (text.substr (start));

        return lines;
    }

    /** Makes this process the reaper of every orphan among its descendants while it lives: the review
        process that a crashing child starts is reparented here when the child ends, so a test can tell
        whether one was started and wait for it. */
    class AdoptedOrphans
    {
    public:
        AdoptedOrphans()  { prctl (PR_SET_CHILD_SUBREAPER, 1); }
        ~AdoptedOrphans() { reapAll (std::chrono::seconds (10)); prctl (PR_SET_CHILD_SUBREAPER, 0); }

        AdoptedOrphans (const AdoptedOrphans&) = delete;
        AdoptedOrphans& operator= (const AdoptedOrphans&) = delete;

        /** Waits until no child is left (or the time runs out) and returns the exit codes of those reaped.
            Call it only once the children started directly have been reaped. */
        std::vector<int> reapAll (std::chrono::milliseconds timeout)
        {
            std::vector<int> exitCodes;
            const auto deadline = std::chrono::steady_clock::now() + timeout;

            for (;;)
            {
                noteNextEnded();

                int status = 0;
                const auto pid = waitpid (-1, &status, WNOHANG);

                if (pid > 0)
                {
                    exitCodes.push_back (WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status));
                    continue;
                }

                if ((pid < 0 && errno == ECHILD) || std::chrono::steady_clock::now() >= deadline)
                    return exitCodes;

                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            }
        }

        /** The program name and ending of every orphan reaped so far ("name:code"), for the message of a
            check that found more of them than it expected. */
        std::string reapedNames() const { return names; }

    private:
        std::string names;

        /** Notes the name of the next ended child before it is reaped: once reaped, it has none. */
        void noteNextEnded()
        {
            siginfo_t ended {};

            if (waitid (P_ALL, 0, &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid <= 0)
                return;

            std::ifstream comm ("/proc/" + std::to_string (ended.si_pid) + "/comm");
            std::string name;
            std::getline (comm, name);
            names += (names.empty() ? "" : ", ") + name + ":" + std::to_string (ended.si_status);
        }
    };
}
