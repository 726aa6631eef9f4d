#include "tests/support/X11Window.h"

#include "tests/support/ScannerWindowGeometry.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <thread>

namespace quelvora::test::x11
{
    std::string runCommand (const std::string& command)
    {
        std::string output;
        std::array<char, 512> buffer {};

        if (auto* pipe = popen ((command + " 2>/dev/null").c_str(), "r"))
        {
            while (auto count = fread (buffer.data(), 1, buffer.size(), pipe))
                output.append (buffer.data(), count);

            pclose (pipe);
        }

        return output;
    }

    namespace
    {
        std::string trimmed (std::string text)
        {
            while (! text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
                text.pop_back();

            return text;
        }

        int shellValue (const std::string& text, const std::string& name)
        {
            std::smatch match;
            const std::regex pattern (name + "=(-?[0-9]+)");
            return std::regex_search (text, match, pattern) ? std::stoi (match[1].str()) : 0;
        }
    }

    bool displayAvailable()
    {
        const auto* display = std::getenv ("DISPLAY");
        return display != nullptr && *display != 0 && ! runCommand ("xdotool getdisplaygeometry").empty();
    }

    std::optional<std::string> waitForWindowOf (pid_t pid, std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;

        while (std::chrono::steady_clock::now() < deadline)
        {
            std::istringstream ids (runCommand ("xdotool search --onlyvisible --pid " + std::to_string (pid)));
            std::string id;

            if (std::getline (ids, id) && ! trimmed (id).empty())
            {
                // Give the program a moment to lay out and paint what it just mapped.
                std::this_thread::sleep_for (std::chrono::milliseconds (400));
                return trimmed (id);
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        }

        return std::nullopt;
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
        Geometry result;
        text >> result.width >> result.height;
        return result;
    }

    void moveTo (const std::string& window, int x, int y)
    {
        runCommand ("xdotool windowmove --sync " + window + " " + std::to_string (x) + " " + std::to_string (y));
        std::this_thread::sleep_for (std::chrono::milliseconds (200));
    }

    void dragTo (const std::string& window, int fromX, int fromY, int toScreenX, int toScreenY)
    {
        const auto start = geometry (window);
        const auto midX = (start.x + fromX + toScreenX) / 2, midY = (start.y + fromY + toScreenY) / 2;

        runCommand ("xdotool mousemove --window " + window + " " + std::to_string (fromX) + " " + std::to_string (fromY)
                    + " mousedown 1 sleep 0.2 mousemove " + std::to_string (midX) + " " + std::to_string (midY)
                    + " sleep 0.2 mousemove " + std::to_string (toScreenX) + " " + std::to_string (toScreenY)
                    + " sleep 0.3 mouseup 1");
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
    }

    Geometry steadyGeometry (const std::string& window)
    {
        auto last = geometry (window);

        for (int i = 0; i < 10; ++i)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (200));
            const auto now = geometry (window);

            if (now.x == last.x && now.y == last.y && now.width == last.width && now.height == last.height)
                return now;

            last = now;
        }

        return last;
    }

    void clickScannerCloseButton (const std::string& window)
    {
        const auto centre = scannerwindow::buttonCentre (steadyGeometry (window).width, scannerwindow::closeButton);
        clickAt (window, centre.x, centre.y);
    }

    void clickAt (const std::string& window, int x, int y)
    {
        runCommand ("xdotool mousemove --window " + window + " " + std::to_string (x) + " " + std::to_string (y)
                    + " sleep 0.1 click 1");
    }

    std::optional<std::string> waitForSecondWindow (pid_t pid, const std::string& mainWindow)
    {
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            std::istringstream ids (runCommand ("xdotool search --onlyvisible --pid " + std::to_string (pid)));

            for (std::string id; ids >> id;)
                if (id != mainWindow)
                    return id;

            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }

        return std::nullopt;
    }
}
