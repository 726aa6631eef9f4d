/*
 * Runs a child process as a throwaway user and collects its exit code, its output and the files it
 * leaves. IsolatedUser makes the temporary folders and builds the environment; ScannerProcess
 * starts the child, reaps it once and remembers the exit code; runScanner joins the two for a
 * single run with a time limit. Output goes to files instead of pipes, so a child that writes a
 * lot cannot block on a full pipe, and the text can be read while it runs. The user object should
 * outlive the process, since its destructor deletes the folders the child works in.
 */
#include "tests/support/ScannerProcess.h"

#include "tests/support/AssertionLines.h"
#include "tests/support/WaitUntil.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quelvora::test
{
    namespace fs = std::filesystem;

    namespace
    {
        // Follows the shell's convention for a death by signal: SIGKILL, number 9, becomes 137.
        // Anything that is neither an exit nor a signal becomes -1.
        int decodeStatus (int status)
        {
            if (WIFEXITED (status))
                return WEXITSTATUS (status);

            if (WIFSIGNALED (status))
                return 128 + WTERMSIG (status);

            return -1;
        }

        // Variables through which the system reads settings of its own; a test names them explicitly.
        constexpr const char* systemSettingsVariables[] = {
            "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "XDG_DOCUMENTS_DIR",
            "QUELVORA_LANGUAGE_SETTINGS_FILE", "CLAP_PATH", "LV2_PATH",
            "QUELVORA_EXPORT_TEST_DESCRIPTION", "QUELVORA_EXPORT_TEST_PROGRAM_NAME",
            "QUELVORA_NATIVE_LIFECYCLE_EXERCISE"
        };
    }

    //==============================================================================
    fs::path makeTemporaryFolder (const std::string& prefix)
    {
        auto pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
        // mkdtemp writes the final name over the X characters, so it needs a writable buffer with
        // a terminating zero.
        std::vector<char> buffer (pattern.begin(), pattern.end());
        buffer.push_back (0);

        if (mkdtemp (buffer.data()) == nullptr)
            throw std::runtime_error ("mkdtemp failed");

        return fs::path (buffer.data());
    }

    //==============================================================================
    IsolatedUser::IsolatedUser() : rootFolder (makeTemporaryFolder()), runtimeDirectory (makeTemporaryFolder ("quelvora-runtime"))
    {
        for (const auto& folder : { home(), configHome(), dataHome(), cacheHome() })
            fs::create_directories (folder);
    }

    IsolatedUser::~IsolatedUser()
    {
        // The overloads taking an error code keep a failed removal from throwing out of the
        // destructor.
        std::error_code ignored;
        fs::remove_all (rootFolder, ignored);
        fs::remove_all (runtimeDirectory, ignored);
    }

    std::vector<std::string> IsolatedUser::filesWritten() const
    {
        std::vector<std::string> files;
        std::error_code error;

        // Only rootFolder is walked, so files in the runtime directory are not reported. An error
        // ends the walk early without throwing, leaving what was found so far.
        for (auto it = fs::recursive_directory_iterator (rootFolder, error); ! error && it != fs::recursive_directory_iterator(); it.increment (error))
            if (it->is_regular_file())
                files.push_back (fs::relative (it->path(), rootFolder).string());

        // Directory order is unspecified; sorting lets a test compare the whole list.
        std::sort (files.begin(), files.end());
        return files;
    }

    // Built in layers, later ones winning: the inherited environment without the variables listed
    // above, then this user's folders, then the caller's extras.
    std::vector<std::string> IsolatedUser::environment (const std::map<std::string, std::string>& extra) const
    {
        std::map<std::string, std::string> values;

        for (auto** entry = environ; *entry != nullptr; ++entry)
        {
            const std::string text (*entry);
            // Splitting at the first sign keeps values that contain one whole: A=b=c gives the
            // name A and the value b=c.
            const auto equals = text.find ('=');

            if (equals != std::string::npos)
                values[text.substr (0, equals)] = text.substr (equals + 1);
        }

        for (const auto* name : systemSettingsVariables)
            values.erase (name);

        values["HOME"] = home().string();
        values["XDG_CONFIG_HOME"] = configHome().string();
        values["XDG_DATA_HOME"] = dataHome().string();
        values["XDG_CACHE_HOME"] = cacheHome().string();
        values["XDG_RUNTIME_DIR"] = runtimeDirectory.string();

        // The scan's default folders are this user's only, whatever the machine has installed.
        values["QUELVORA_TEST_PLUGIN_ROOT"] = rootFolder.string();

        for (const auto& [name, value] : extra)
        {
            // An empty value removes the variable, even one set just above, so an extra cannot
            // pass a variable that is present but empty.
            if (value.empty())
                values.erase (name);
            else
                values[name] = value;
        }

        std::vector<std::string> result;

        for (const auto& [name, value] : values)
            result.push_back (name + "=" + value);

        return result;
    }

    //==============================================================================
    std::string scannerExecutable()
    {
        if (const auto* fromEnvironment = std::getenv ("QUELVORA_SCANNER_EXECUTABLE"))
            return fromEnvironment;

        return QUELVORA_SCANNER_EXECUTABLE;
    }

    ScannerProcess::ScannerProcess (const IsolatedUser& user, const std::vector<std::string>& arguments,
                                    const std::map<std::string, std::string>& extraEnvironment,
                                    const std::string& executable,
                                    const fs::path& workingFolder,
                                    const std::string& programName)
    {
        outputFolder = makeTemporaryFolder();
        outputFile = outputFolder / "stdout.txt";
        errorFile = outputFolder / "stderr.txt";

        // The first argument is the name the program sees for itself and may differ from the path
        // that is started.
        std::vector<std::string> argumentTexts { programName.empty() ? executable : programName };
        argumentTexts.insert (argumentTexts.end(), arguments.begin(), arguments.end());

        for (const auto& text : argumentTexts)
            commandLine += (commandLine.empty() ? "" : " ") + text;
        const auto environmentTexts = user.environment (extraEnvironment);

        std::vector<char*> argv, envp;

        // The pointers refer into argumentTexts and environmentTexts, so neither list may change
        // or go away before posix_spawn has returned.
        for (auto& text : argumentTexts)
            argv.push_back (const_cast<char*> (text.c_str()));

        for (auto& text : environmentTexts)
            envp.push_back (const_cast<char*> (text.c_str()));

        argv.push_back (nullptr);
        envp.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        // The actions run in the child in the order they are added. Reading standard input meets
        // its end at once, so the child cannot wait for a terminal.
        posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

        // The output files are opened before the change of folder, so their absolute paths hold either way.
        if (! workingFolder.empty())
            posix_spawn_file_actions_addchdir_np (&actions, workingFolder.c_str());

        // The path is used as given, without a search of PATH. A failed start does not throw:
        // childPid becomes -1, which the other methods treat as nothing to wait for or kill.
        if (posix_spawn (&childPid, executable.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            childPid = -1;

        posix_spawn_file_actions_destroy (&actions);
    }

    ScannerProcess::~ScannerProcess()
    {
        // The order matters: the child has to be gone before its error output is read for the last
        // time, and the folder holding that output goes last.
        if (isRunning())
            kill();

        if (started())
            failOnAssertionLines (standardError(), commandLine);

        std::error_code ignored;
        fs::remove_all (outputFolder, ignored);
    }

    bool ScannerProcess::reap (bool block)
    {
        // True means there is nothing left to wait for. A child can be reaped only once, so the
        // stored exit code answers later calls.
        if (childPid <= 0 || exitCode.has_value())
            return true;

        int status = 0;
        const auto result = waitpid (childPid, &status, block ? 0 : WNOHANG);

        if (result == childPid)
        {
            exitCode = decodeStatus (status);
            return true;
        }

        // Zero means the child is still running; an error ends the waiting without an exit code.
        return result < 0;
    }

    bool ScannerProcess::isRunning()
    {
        // More than a query: a child that has just ended is reaped here and its exit code stored.
        return childPid > 0 && ! reap (false);
    }

    std::optional<int> ScannerProcess::waitForExit (std::chrono::milliseconds timeout)
    {
        if (! waitUntil ([this] { return ! isRunning(); }, timeout))
            return std::nullopt;

        // Still empty if the child never started or could not be waited for, so an empty result is
        // not always a timeout.
        return exitCode;
    }

    void ScannerProcess::kill()
    {
        // Once reaped, the process number may belong to another process, so a child with a known
        // exit code is never signalled.
        if (childPid > 0 && ! exitCode.has_value())
        {
            ::kill (childPid, SIGKILL);
            reap (true);
        }
    }

    std::string ScannerProcess::standardOutput() const { return readFile (outputFile); }
    std::string ScannerProcess::standardError() const  { return readFile (errorFile); }

    //==============================================================================
    ProcessResult runScanner (const IsolatedUser& user, const std::vector<std::string>& arguments,
                              std::chrono::milliseconds timeout,
                              const std::map<std::string, std::string>& extraEnvironment)
    {
        ProcessResult result;
        ScannerProcess process (user, arguments, extraEnvironment);

        if (const auto code = process.waitForExit (timeout))
        {
            result.exitCode = *code;
        }
        else
        {
            result.timedOut = true;
            // The child must be gone before the output and files are gathered below, or they could
            // still change while being read.
            process.kill();
        }

        result.standardOutput = process.standardOutput();
        result.standardError = process.standardError();
        result.files = user.filesWritten();
        return result;
    }

    std::vector<std::string> withoutCrashCaptureFiles (std::vector<std::string> files)
    {
        // Joined as a path and turned to text so that it matches the relative names from
        // filesWritten exactly.
        const auto identifier = (fs::path ("xdg-config") / "quelvora" / "Settings" / "crash_installation_id.txt").string();
        files.erase (std::remove (files.begin(), files.end(), identifier), files.end());
        return files;
    }

    std::string readFile (const fs::path& file)
    {
        // A file that does not exist reads as empty text, which lets waitForLogLine poll before
        // the log has been created.
        std::ifstream stream (file, std::ios::binary);
        std::ostringstream content;
        content << stream.rdbuf();
        return content.str();
    }

    bool waitForLogLine (const IsolatedUser& user, const std::string& text, std::chrono::milliseconds timeout)
    {
        // Each poll reads the whole log again, so text written before the call counts as well.
        return waitUntil ([&] { return readFile (user.logFile()).find (text) != std::string::npos; }, timeout);
    }

    void writeFile (const fs::path& file, const std::string& content)
    {
        fs::create_directories (file.parent_path());
        std::ofstream stream (file, std::ios::binary | std::ios::trunc);
        stream << content;
    }

    std::vector<int> processesMentioning (const std::string& text)
    {
        std::vector<int> found;

        for (const auto& entry : std::filesystem::directory_iterator ("/proc"))
        {
            const auto name = entry.path().filename().string();

            // Processes appear in /proc under their number; names with any other character are
            // skipped, which also keeps stoi below from failing on them.
            if (name.find_first_not_of ("0123456789") != std::string::npos)
                continue;

            auto commandLine = readFile (entry.path() / "cmdline");
            // Arguments are separated by zero bytes there; with blanks instead, the text may span
            // several arguments. A process that ends during the walk usually reads as empty. The
            // calling process is not excluded and is found too if its own command line holds the
            // text.
            std::replace (commandLine.begin(), commandLine.end(), '\0', ' ');

            if (commandLine.find (text) != std::string::npos)
                found.push_back (std::stoi (name));
        }

        return found;
    }
}
