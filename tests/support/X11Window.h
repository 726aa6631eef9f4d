/** Reads and drives a program's top-level X11 window from outside, through xdotool and xprop, the way a
    user's window manager would see it. Used by the window tests under Xvfb.
*/
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include <sys/types.h>

namespace quelvora::test::x11
{
    struct Geometry
    {
        int x = 0, y = 0, width = 0, height = 0;
    };

    /** True when an X display is reachable (DISPLAY is set and answers). */
    bool displayAvailable();

    /** The visible top-level window of a process, waiting up to the timeout for it to appear. */
    std::optional<std::string> waitForWindowOf (pid_t pid, std::chrono::milliseconds timeout);

    /** A visible window of the process other than the given one (a dialog or a pop-up menu), waiting
        up to ten seconds for it. */
    std::optional<std::string> waitForSecondWindow (pid_t pid, const std::string& mainWindow);

    std::string windowName (const std::string& window);
    Geometry geometry (const std::string& window);

    /** Moves the window's top-left corner to a point of the screen. */
    void moveTo (const std::string& window, int x, int y);

    /** The size of the display's root window. */
    Geometry screen();

    /** Waits (up to two seconds) until the window's geometry reads the same twice in a row, as it does
        once a resize or move has been taken up. */
    Geometry steadyGeometry (const std::string& window);

    /** Clicks the close button of the scanner window's own title bar, once its size has settled. */
    void clickScannerCloseButton (const std::string& window);

    /** Moves the pointer to a point inside the window and clicks the left button there. */
    void clickAt (const std::string& window, int x, int y);

    /** Presses the left button at a point inside the window, drags to a point of the screen and lets go,
        as a user resizing or moving by hand. */
    void dragTo (const std::string& window, int fromX, int fromY, int toScreenX, int toScreenY);

    /** Runs a shell command and returns what it printed on standard output. */
    std::string runCommand (const std::string& command);
}
