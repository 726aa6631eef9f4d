/*
 * Opens a folder in the desktop's file browser by spawning a separate program, and leaves a
 * detached thread to collect that program's exit status so that the caller never waits.
 */
#include "scanning/QuelvoraRevealInFileBrowser.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

namespace quelvora
{
    juce::File folderToReveal (const juce::File& fileOrFolder)
    {
        return fileOrFolder.isDirectory() ? fileOrFolder : fileOrFolder.getParentDirectory();
    }

    bool revealInFileBrowser (const juce::File& fileOrFolder)
    {
        // Mutable copies, because the spawn call takes its arguments as non-const char pointers;
        // both strings must live until it returns.
        std::string program = folderOpenerProgram;
        std::string folder = folderToReveal (fileOrFolder).getFullPathName().toStdString();
        char* arguments[] = { program.data(), folder.data(), nullptr };

        pid_t pid = 0;

        // The error number is the return value, and errno is not consulted.
        if (const auto error = posix_spawnp (&pid, program.c_str(), nullptr, nullptr, arguments, environ); error != 0)
        {
            juce::Logger::writeToLog ("[PLUGIN SCANNER] Could not start " + juce::String (program) + " to show a folder: "
                                      + juce::String (std::strerror (error)));
            return false;
        }

        // The opener usually hands over to the desktop and ends at once; it is reaped when it does.
        std::thread ([pid] { int status = 0; waitpid (pid, &status, 0); }).detach();
        return true;
    }
}
