/** Runs the real scanner executable as a child process for black-box tests.

    Every run gets a temporary HOME and temporary XDG configuration, data and cache folders, never the
    user's own; the result holds the exit code, the output and the files the process wrote there.
*/
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace quelvora::test
{
    /** A new, empty folder in the system's temporary folder, named after the prefix. */
    std::filesystem::path makeTemporaryFolder (const std::string& prefix = "quelvora-test");

    /** A temporary folder tree standing in for a user's home and XDG folders; removed on destruction. */
    class IsolatedUser
    {
    public:
        IsolatedUser();
        ~IsolatedUser();

        IsolatedUser (const IsolatedUser&) = delete;
        IsolatedUser& operator= (const IsolatedUser&) = delete;

        const std::filesystem::path& root() const { return rootFolder; }
        std::filesystem::path home() const { return rootFolder / "home"; }
        std::filesystem::path configHome() const { return rootFolder / "xdg-config"; }
        std::filesystem::path dataHome() const { return rootFolder / "xdg-data"; }
        std::filesystem::path cacheHome() const { return rootFolder / "xdg-cache"; }

        /** The session's runtime folder (XDG_RUNTIME_DIR). It lies outside root(): what libraries
            keep there for the session (such as the settings daemon's shared memory, which otherwise
            falls back to the cache folder) is not a file the program wrote. */
        const std::filesystem::path& runtimeFolder() const { return runtimeDirectory; }

        /** The scanner's data folder ($XDG_DATA_HOME/quelvora). */
        std::filesystem::path quelvoraData() const { return dataHome() / "quelvora"; }

        /** The scanner's process log. */
        std::filesystem::path logFile() const { return quelvoraData() / "Logs" / "log.txt"; }

        /** Every regular file below the root, as paths relative to it, sorted. */
        std::vector<std::string> filesWritten() const;

        /** The environment a child runs with: this process's own, with HOME and the XDG folders pointing
            here, the scanner's default plug-in folders limited to this tree and the system's own settings
            variables removed; then the extra variables (an empty value removes a variable). */
        std::vector<std::string> environment (const std::map<std::string, std::string>& extra = {}) const;

    private:
        std::filesystem::path rootFolder, runtimeDirectory;
    };

    struct ProcessResult
    {
        int exitCode = -1;          ///< the exit code, or 128 + signal number for a signalled child
        bool timedOut = false;      ///< the child was killed because it outlived the time limit
        std::string standardOutput;
        std::string standardError;
        std::vector<std::string> files; ///< IsolatedUser::filesWritten after the run
    };

    /** The path of the scanner executable under test. */
    std::string scannerExecutable();

    /** A running child; killed and reaped on destruction if still running. Its standard error is kept
        for the test; an assertion line in it fails the test (see AssertionLines.h). */
    class ScannerProcess
    {
    public:
        /** Starts the child; it runs in the given working folder, or in this process's own when none is
            given, under the given program name (its argv[0]; the executable's path when empty), as a
            shell names a program it found through PATH. */
        ScannerProcess (const IsolatedUser& user, const std::vector<std::string>& arguments,
                        const std::map<std::string, std::string>& extraEnvironment = {},
                        const std::string& executable = scannerExecutable(),
                        const std::filesystem::path& workingFolder = {},
                        const std::string& programName = {});
        ~ScannerProcess();

        ScannerProcess (const ScannerProcess&) = delete;
        ScannerProcess& operator= (const ScannerProcess&) = delete;

        pid_t pid() const { return childPid; }
        bool started() const { return childPid > 0; }
        bool isRunning();

        /** Waits for the child to end; returns its exit code, or nothing when the time ran out. */
        std::optional<int> waitForExit (std::chrono::milliseconds timeout);

        /** Kills the child with SIGKILL and reaps it. */
        void kill();

        std::string standardOutput() const;
        std::string standardError() const;

    private:
        bool reap (bool block);

        pid_t childPid = -1;
        std::optional<int> exitCode;
        std::string commandLine;
        std::filesystem::path outputFolder, outputFile, errorFile;
    };

    /** Runs the scanner to its end (or kills it after the timeout) and collects the result. */
    ProcessResult runScanner (const IsolatedUser& user, const std::vector<std::string>& arguments,
                              std::chrono::milliseconds timeout = std::chrono::seconds (30),
                              const std::map<std::string, std::string>& extraEnvironment = {});

    /** The files of a run without the installation identifier that crash capture keeps for every role
        but the crash review and upload roles (relative to the isolated user's root, as in
        ProcessResult::files). */
    std::vector<std::string> withoutCrashCaptureFiles (std::vector<std::string> files);

    /** The whole content of a file, or an empty text when it cannot be read. */
    std::string readFile (const std::filesystem::path& file);

    /** Waits until the scanner's process log holds the text; true when it does before the time is up. */
    bool waitForLogLine (const IsolatedUser& user, const std::string& text,
                         std::chrono::milliseconds timeout = std::chrono::seconds (30));

    /** Writes a text file, creating its folders. */
    void writeFile (const std::filesystem::path& file, const std::string& content);

    /** The ids of the processes whose argument list holds the text: a worker, and whatever its plug-in
        forked, carry the plug-in's path, whatever process group or session they are in. */
    std::vector<int> processesMentioning (const std::string& text);
}
