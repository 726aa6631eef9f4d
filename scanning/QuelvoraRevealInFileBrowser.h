/** Shows a file or folder in the desktop's file browser.

    The framework's own reveal on Linux hands the path to a shell inside double quotes, so a file named
    with "$(...)" in it would run a command. Here the opener ("xdg-open", looked up on PATH) is started
    with an argument vector and no shell, given the folder itself or the folder that holds the file.
*/
#pragma once

#include <juce_core/juce_core.h>

namespace quelvora
{
    /** The program that opens folders, looked up on PATH. */
    constexpr auto folderOpenerProgram = "xdg-open";

    /** The folder a reveal opens: the folder itself, or the folder holding a file. */
    juce::File folderToReveal (const juce::File& fileOrFolder);

    /** Starts the opener on folderToReveal without waiting for it; false (and a log line) when it could
        not be started. */
    bool revealInFileBrowser (const juce::File& fileOrFolder);
}
