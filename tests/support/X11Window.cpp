/*
 * Finds, watches and drives the windows of another process by running xdotool commands and reading
 * the text they print; a window is passed around as the id string xdotool gave for it. The waits
 * poll through waitUntil, and a window counts as ready when its geometry has stopped changing and
 * its captured picture shows more than one colour. AtRest provides the settling test for geometry
 * and pixels alike, and keeps its last reading for the caller. Keys and typed text are sent only
 * after the window has the input focus.
 */
#include "tests/support/X11Window.h"

#include "tests/support/ScannerWindowGeometry.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/X11Capture.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

namespace quelvora::test::x11
{
    // Standard error is dropped and the exit status is not reported, so callers judge a command by
    // its output alone: a failed start or a command that prints nothing gives an empty string.
    std::string runCommand (const std::string& command)
    {
        std::string output;
        std::array<char, 512> buffer {};

        if (auto* pipe = popen ((command + " 2>/dev/null").c_str(), "r"))
        {
            // The buffer holds raw bytes without a terminator, hence the append by count; a count
            // of 0 at the end of the output stops the loop.
            while (auto count = fread (buffer.data(), 1, buffer.size(), pipe))
                output.append (buffer.data(), count);

            pclose (pipe);
        }

        return output;
    }

    namespace
    {
        // Command output ends in a newline, which would make the exact title comparison in
        // waitForWindowNamed fail. Leading spaces stay.
        std::string trimmed (std::string text)
        {
            while (! text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
                text.pop_back();

            return text;
        }

        // Picks one number out of NAME=number lines: "WIDTH=640" gives 640 for WIDTH. A minus is
        // accepted because a window can lie left of or above the screen's origin. A name that is
        // not found gives 0.
        int shellValue (const std::string& text, const std::string& name)
        {
            std::smatch match;
            const std::regex pattern (name + "=(-?[0-9]+)");
            return std::regex_search (text, match, pattern) ? std::stoi (match[1].str()) : 0;
        }

        std::vector<std::string> visibleWindowsOf (pid_t pid)
        {
            std::istringstream ids (runCommand ("xdotool search --onlyvisible --pid " + std::to_string (pid)));
            std::vector<std::string> windows;

            // Reading by whitespace takes one id at a time, and empty output gives an empty list.
            for (std::string id; ids >> id;)
                windows.push_back (id);

            return windows;
        }

        /** The first visible window of the process that passes the test, once it is ready for input. */
        std::optional<std::string> waitForReadyWindow (pid_t pid, const std::function<bool (const std::string&)>& wanted,
                                                       std::chrono::milliseconds timeout)
        {
            // The deadline is set before the first wait so that both waits share one timeout: a
            // window that appears after 3 of 10 seconds has 7 left to become ready.
            const auto deadline = std::chrono::steady_clock::now() + timeout;
            std::string found;

            const auto appeared = waitUntil ([&]
            {
                const auto windows = visibleWindowsOf (pid);
                const auto window = std::find_if (windows.begin(), windows.end(), wanted);
                // Rewritten at each poll; the empty string means that no window has matched yet.
                found = window != windows.end() ? *window : std::string();
                return ! found.empty();
            }, timeout);

            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now());

            // The order matters: without a match, no empty id reaches waitUntilReady. The time
            // left is clamped to 0 because the deadline may have just passed.
            if (! appeared || ! waitUntilReady (found, std::max (left, std::chrono::milliseconds (0))))
                return std::nullopt;

            return found;
        }

        /** True once a reading of the window (its geometry, its picture) has stayed the same for the
            settle time; the last reading is kept. */
        template <typename Reading>
        class AtRest
        {
        public:
            explicit AtRest (std::function<Reading()> readOnce) : read (std::move (readOnce)) {}

            // The first call stores a reading and starts the clock, so it returns false. Any
            // different reading restarts the clock: a change seen at 80 ms means true at 180 ms at
            // the earliest.
            bool operator()()
            {
                constexpr auto settleTime = std::chrono::milliseconds (100);
                const auto now = std::chrono::steady_clock::now();
                auto reading = read();

                if (! last.has_value() || ! (reading == *last))
                {
                    last = std::move (reading);
                    since = now;
                }

                return now - since >= settleTime;
            }

            // Public so that steadyGeometry can return it; empty until the first call.
            std::optional<Reading> last;

        private:
            std::function<Reading()> read;
            std::chrono::steady_clock::time_point since;
        };

        AtRest<Geometry> geometryAtRest (const std::string& window)
        {
            // The id is captured by value, since the returned object outlives this function's
            // parameter.
            return AtRest<Geometry> ([window] { return geometry (window); });
        }

        bool painted (const Capture& picture)
        {
            return ! picture.pixels.empty()
                && std::any_of (picture.pixels.begin(), picture.pixels.end(), [&] (std::uint32_t p) { return p != picture.pixels.front(); });
        }
    }

    bool displayAvailable()
    {
        const auto* display = std::getenv ("DISPLAY");
        // DISPLAY can be set with no server behind it, so only an answer to a real query counts.
        return display != nullptr && *display != 0 && ! runCommand ("xdotool getdisplaygeometry").empty();
    }

    bool waitUntilReady (const std::string& window, std::chrono::milliseconds timeout)
    {
        // Lives outside the lambda because it must remember readings from one poll to the next.
        // The picture is captured only in polls where the geometry is already at rest.
        auto atRest = geometryAtRest (window);
        return waitUntil ([&] { return atRest() && painted (capture (window)); }, timeout);
    }

    std::optional<std::string> waitForWindowOf (pid_t pid, std::chrono::milliseconds timeout)
    {
        return waitForReadyWindow (pid, [] (const std::string&) { return true; }, timeout);
    }

    std::optional<std::string> waitForWindowNamed (pid_t pid, const std::string& title, std::chrono::milliseconds timeout)
    {
        // The title is read again at each poll, so a window that gets its title late is still
        // found.
        return waitForReadyWindow (pid, [&] (const std::string& window) { return windowName (window) == title; }, timeout);
    }

    std::optional<std::string> waitForSecondWindow (pid_t pid, const std::string& mainWindow)
    {
        return waitForReadyWindow (pid, [&] (const std::string& window) { return window != mainWindow; }, std::chrono::seconds (10));
    }

    bool waitForWindowGone (pid_t pid, const std::string& window)
    {
        return waitUntil ([&]
        {
            const auto windows = visibleWindowsOf (pid);
            // The search lists visible windows only, so a hidden window counts as gone, as does
            // one whose process has ended.
            return std::find (windows.begin(), windows.end(), window) == windows.end();
        }, std::chrono::seconds (10));
    }

    bool waitForInputFocus (const std::string& window)
    {
        return waitUntil ([&] { return hasInputFocus (window); }, std::chrono::seconds (5));
    }

    std::string windowName (const std::string& window)
    {
        return trimmed (runCommand ("xdotool getwindowname " + window));
    }

    Geometry geometry (const std::string& window)
    {
        const auto text = runCommand ("xdotool getwindowgeometry --shell " + window);
        return { shellValue (text, "X"), shellValue (text, "Y"), shellValue (text, "WIDTH"), shellValue (text, "HEIGHT") };
    }

    Geometry screen()
    {
        std::istringstream text (runCommand ("xdotool getdisplaygeometry"));
        // Stays all zero when the display gives no answer.
        Geometry result;
        text >> result.width >> result.height;
        return result;
    }

    bool moveTo (const std::string& window, int x, int y)
    {
        runCommand ("xdotool windowmove --sync " + window + " " + std::to_string (x) + " " + std::to_string (y));
        // The geometry read back decides the result, so a window that ends up elsewhere gives
        // false after five seconds.
        return waitUntil ([&] { const auto g = geometry (window); return g.x == x && g.y == y; }, std::chrono::seconds (5));
    }

    void dragTo (const std::string& window, int fromX, int fromY, int toScreenX, int toScreenY)
    {
        const auto start = geometry (window);
        // The start is relative to the window and the target to the screen, so the window's
        // position is added first: x 100, fromX 20 and toScreenX 320 give a midpoint of 220.
        const auto midX = (start.x + fromX + toScreenX) / 2, midY = (start.y + fromY + toScreenY) / 2;

        // One xdotool connection: the server hands the press, the moves and the release to the window
        // in this order, however late the program reads them.
        runCommand ("xdotool mousemove --window " + window + " " + std::to_string (fromX) + " " + std::to_string (fromY)
                    + " mousedown 1 mousemove " + std::to_string (midX) + " " + std::to_string (midY)
                    + " mousemove " + std::to_string (toScreenX) + " " + std::to_string (toScreenY)
                    + " mouseup 1");
    }

    Geometry steadyGeometry (const std::string& window)
    {
        auto atRest = geometryAtRest (window);
        // std::ref keeps the polling on this object, whose last reading is returned below even if
        // the wait timed out.
        waitUntil (std::ref (atRest), std::chrono::seconds (2));
        return atRest.last.value_or (Geometry {});
    }

    bool waitForPictureAtRest (const std::string& window)
    {
        AtRest<std::vector<std::uint32_t>> atRest ([window] { return capture (window).pixels; });
        return waitUntil (std::ref (atRest), std::chrono::seconds (5));
    }

    void clickScannerCloseButton (const std::string& window)
    {
        // The button's place is worked out from the window's width, so a width read in mid-resize
        // would put the click beside it.
        const auto centre = scannerwindow::buttonCentre (steadyGeometry (window).width, scannerwindow::closeButton);
        clickAt (window, centre.x, centre.y);
    }

    void clickAt (const std::string& window, int x, int y, int button)
    {
        // The move and the click share one connection, so the window sees the pointer arrive first.
        runCommand ("xdotool mousemove --window " + window + " " + std::to_string (x) + " " + std::to_string (y)
                    + " click " + std::to_string (button));
    }

    bool clickMenuItem (const std::string& menu, int x, int y)
    {
        // The framework's pop-up menu takes a release only from a quarter of a second after it made its
        // window (so that the release of the press that opened it chooses nothing); the menu was made
        // before this call, so counting from here is on the safe side.
        constexpr auto releaseGuard = std::chrono::milliseconds (300);
        // Taken before the pointer moves, so the wait for the picture counts towards the guard: a
        // picture at rest after 120 ms leaves 180 ms to sleep, one after 400 ms leaves none.
        const auto guardEnd = std::chrono::steady_clock::now() + releaseGuard;

        // The menu reads the move before the click, which it takes for the item it has lit.
        runCommand ("xdotool mousemove --window " + menu + " " + std::to_string (x) + " " + std::to_string (y));
        const auto shown = waitForPictureAtRest (menu);

        std::this_thread::sleep_until (guardEnd);
        // Sent even if the picture never settled; the return value tells the caller. It names no
        // window and lands where the pointer already is.
        runCommand ("xdotool click 1");
        return shown;
    }

    bool pressKey (const std::string& window, const std::string& key)
    {
        if (! waitForInputFocus (window))
            return false;

        // The command names no window, so the key goes to whichever has the focus; hence the wait
        // above.
        runCommand ("xdotool key " + key);
        return true;
    }

    bool typeText (const std::string& window, const std::string& text)
    {
        if (! waitForInputFocus (window))
            return false;

        runCommand ("xdotool type --delay 30 '" + text + "'");
        return true;
    }
}
