/** Reads and drives a program's top-level X11 window from outside, through xdotool and xprop, the way a
    user's window manager would see it. Used by the window tests under Xvfb.

    Input goes to a window only once it is in the state the input needs: the waits below look for that
    state on the X server (a window mapped, painted and at rest, the input focus, a menu's item lit under
    the pointer) instead of waiting a fixed time, and every press and key is sent once.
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

        bool operator== (const Geometry& other) const
        {
            return x == other.x && y == other.y && width == other.width && height == other.height;
        }
    };

    /** True when an X display is reachable (DISPLAY is set and answers). */
    bool displayAvailable();

    /** The visible top-level window of a process once it is ready for input (see waitUntilReady),
        waiting up to the timeout. */
    std::optional<std::string> waitForWindowOf (pid_t pid, std::chrono::milliseconds timeout);

    /** A visible window of the process with the given title, once it is ready for input, waiting up to
        the timeout. */
    std::optional<std::string> waitForWindowNamed (pid_t pid, const std::string& title, std::chrono::milliseconds timeout);

    /** A visible window of the process other than the given one (a dialog or a pop-up menu), once it is
        ready for input, waiting up to ten seconds for it. */
    std::optional<std::string> waitForSecondWindow (pid_t pid, const std::string& mainWindow);

    /** Waits (up to ten seconds) until the process no longer shows the window. */
    bool waitForWindowGone (pid_t pid, const std::string& window);

    /** Waits until the window is ready for input: viewable, its place and size at rest (see
        steadyGeometry) and painted (more than one colour on it). */
    bool waitUntilReady (const std::string& window, std::chrono::milliseconds timeout);

    /** Waits (up to five seconds) until the X server sends key input to the window. */
    bool waitForInputFocus (const std::string& window);

    std::string windowName (const std::string& window);
    Geometry geometry (const std::string& window);

    /** Moves the window's top-left corner to a point of the screen and waits until it is there. */
    bool moveTo (const std::string& window, int x, int y);

    /** The size of the display's root window. */
    Geometry screen();

    /** Waits (up to two seconds) until the window's geometry has read the same for a tenth of a second,
        as it does once a resize or move has been taken up; returns the last geometry read. */
    Geometry steadyGeometry (const std::string& window);

    /** Waits (up to five seconds) until the window's picture has stayed the same for a tenth of a
        second, as it does once the window has painted what its last change asked for. */
    bool waitForPictureAtRest (const std::string& window);

    /** Clicks the close button of the scanner window's own title bar, once its size has settled. */
    void clickScannerCloseButton (const std::string& window);

    /** Moves the pointer to a point inside the window and clicks a button there (1 left, 3 right). */
    void clickAt (const std::string& window, int x, int y, int button = 1);

    /** Clicks an item of a pop-up menu that has just appeared (the menu's window, a point inside it)
        once the menu takes the click: with the pointer on the item, the menu's picture (its reveal, the
        lit item) is at rest, and the framework's guard against taking the release of the press that
        opened the menu has passed. False when the menu's picture never came to rest. */
    bool clickMenuItem (const std::string& menu, int x, int y);

    /** Presses and releases a key (an xdotool key name) once the window has the input focus; false when
        the focus never came. */
    bool pressKey (const std::string& window, const std::string& key);

    /** Types a text once the window has the input focus; false when the focus never came. */
    bool typeText (const std::string& window, const std::string& text);

    /** Presses the left button at a point inside the window, drags to a point of the screen and lets go,
        as a user resizing or moving by hand. What the drag did is for the caller to wait for. */
    void dragTo (const std::string& window, int fromX, int fromY, int toScreenX, int toScreenY);

    /** Runs a shell command and returns what it printed on standard output. */
    std::string runCommand (const std::string& command);
}
