// The real program under Xvfb, used with the mouse and the keyboard: a scan of the test plug-ins, a
// screenshot of the window showing them, the search field, a row menu and the Options menu, each read
// back from the files and the log they change.
#include "tests/scanning/ScanFixtures.h"
#include "tests/support/PngFile.h"
#include "tests/scanning/ScannerContentGeometry.h"
#include "tests/support/ScannerProcess.h"
#include "tests/support/X11Capture.h"
#include "tests/support/X11Window.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <thread>

using namespace quelvora::test;
namespace fixtures = quelvora::test::fixtures;

namespace
{
    std::string logOf (const IsolatedUser& user)
    {
        return readFile (user.quelvoraData() / "Logs" / "log.txt");
    }

    bool waitForLog (const IsolatedUser& user, const std::string& line, int timeoutMs = 30000)
    {
        for (int waited = 0; waited < timeoutMs; waited += 50)
        {
            if (logOf (user).find (line) != std::string::npos)
                return true;

            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        }

        return false;
    }

    void click (const std::string& window, juce::Point<int> at, int button = 1)
    {
        x11::runCommand ("xdotool mousemove --window " + window + " " + std::to_string (at.x) + " " + std::to_string (at.y)
                         + " sleep 0.1 click " + std::to_string (button));
    }

    /** The height of a pop-up menu item in the window's knob look-and-feel (its 32-pixel hit box); the
        first item starts at the top. */
    constexpr int menuItemHeight = 32;

    /** Opens a pop-up menu with a click, then clicks one of its items (placed by the menu's height), and
        waits for the log line the item's action writes. A menu is a window of its own that the pointer
        must cross before a release counts, so a click that the menu took for something else is given
        up with Escape and the menu opened again, at most three times. */
    template <typename OpenMenu, typename ItemPoint>
    bool chooseFromMenu (const IsolatedUser& user, pid_t pid, const std::string& window, OpenMenu&& open,
                         ItemPoint&& itemPoint, const std::string& logLine)
    {
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            open();
            const auto menu = x11::waitForSecondWindow (pid, window);

            if (! menu.has_value())
                continue;

            std::this_thread::sleep_for (std::chrono::milliseconds (400));
            const auto at = itemPoint (x11::geometry (*menu).height);
            x11::runCommand ("xdotool mousemove --window " + *menu + " " + std::to_string (at.x) + " " + std::to_string (at.y)
                             + " sleep 0.2 mousemove_relative 1 0 sleep 0.2 click 1");

            if (waitForLog (user, logLine, 3000))
                return true;

            x11::runCommand ("xdotool key Escape");
            std::this_thread::sleep_for (std::chrono::milliseconds (300));
        }

        return false;
    }

    /** Writes what the window shows to a PNG file. */
    bool writeScreenshot (const std::string& window, const juce::File& file)
    {
        const auto picture = x11::capture (window);

        if (picture.width <= 0 || picture.height <= 0)
            return false;

        return writePng (opaqueImage (picture.width, picture.height, [&] (int x, int y) { return picture.at (x, y); }), file);
    }
}

TEST (ScannerWindowUse, AScanListedSearchedAndChangedThroughTheMenus)
{
    ASSERT_TRUE (x11::displayAvailable()) << "window tests need an X display (the test command starts Xvfb)";
    const juce::ScopedJuceInitialiser_GUI gui;

    IsolatedUser user;
    fixtures::copyVst3Bundle ("QuelvoraTestInstrument", user.home() / ".vst3");
    fixtures::copyVst3Bundle ("QuelvoraTestEffect", user.home() / ".vst3");
    fixtures::installExampleAmp (user.home());

    // One quarantined file from an earlier run, for the Options menu to clear.
    const auto database = user.quelvoraData() / "PluginDatabase" / "plugin_database.xml";
    {
        juce::KnownPluginList list;
        list.addToBlacklist ("/opt/earlier/Crashy.vst3");
        std::filesystem::create_directories (database.parent_path());
        ASSERT_TRUE (list.createXml()->writeTo (juce::File (juce::String (database.string()))));
    }

    ScannerProcess scanner (user, {});
    const auto window = x11::waitForWindowOf (scanner.pid(), std::chrono::seconds (20));
    ASSERT_TRUE (window.has_value()) << scanner.standardError();

    // A window that has only just been mapped may still be placed and laid out; input waits for that.
    std::this_thread::sleep_for (std::chrono::milliseconds (1500));
    const auto size = x11::geometry (*window);
    const auto layout = scannercontent::layoutIn (size.width, size.height);

    // The first press on a window that has only just appeared may come before it takes input.
    for (int attempt = 0; attempt < 3 && ! waitForLog (user, "[PLUGIN SCANNER] Starting scan...", attempt == 0 ? 0 : 3000); ++attempt)
        click (*window, layout.scan.getCentre());

    ASSERT_TRUE (waitForLog (user, "[PLUGIN SCANNER] Scan complete.")) << logOf (user);
    std::this_thread::sleep_for (std::chrono::milliseconds (500));

    // The screenshot of the window over the scanned test plug-ins.
    const juce::File screenshot (QUELVORA_SCREENSHOT_FILE);
    EXPECT_TRUE (writeScreenshot (*window, screenshot)) << screenshot.getFullPathName();

    // Typing into the search field narrows the list to the effect; its row menu's first item makes it a
    // favourite.
    click (*window, layout.search.getCentre());
    x11::runCommand ("xdotool sleep 0.2 type --delay 60 'TestEffect'");
    std::this_thread::sleep_for (std::chrono::milliseconds (400));
    ASSERT_TRUE (chooseFromMenu (user, scanner.pid(), *window,
                                 [&] { click (*window, { layout.list.getX() + 120, layout.list.getY() + 19 }, 3); },
                                 [] (int) { return juce::Point<int> (menuItemHeight * 3, menuItemHeight / 2 + 1); },
                                 "[PLUGIN SCANNER] Added to favourites:")) << logOf (user);
    const auto favourites = readFile (user.quelvoraData() / "Favorites" / "plugin_favorites.txt");
    EXPECT_NE (favourites.find ("QuelvoraTestEffect.vst3"), std::string::npos) << favourites;
    EXPECT_EQ (favourites.find ("QuelvoraTestInstrument"), std::string::npos) << favourites;

    // The Options menu, from its bottom: "Show plug-in database folder", then "Clear blacklist (1)".
    ASSERT_TRUE (chooseFromMenu (user, scanner.pid(), *window, [&] { click (*window, layout.options.getCentre()); },
                                 [] (int menuHeight) { return juce::Point<int> (menuItemHeight * 3, menuHeight - menuItemHeight - menuItemHeight / 2 - 2); },
                                 "[PLUGIN SCANNER] Blacklist cleared.")) << logOf (user);

    juce::KnownPluginList saved;
    const auto xml = juce::parseXML (juce::File (juce::String (database.string())));
    ASSERT_NE (xml, nullptr);
    saved.recreateFromXml (*xml);
    EXPECT_TRUE (saved.getBlacklistedFiles().isEmpty());
    EXPECT_GE (saved.getNumTypes(), 3);

    // A press that comes while the window still takes the end of the menu's modal state is lost; the
    // close button is pressed once more if the first press did not end the program.
    const auto centre = scannerwindow::buttonCentre (size.width, scannerwindow::closeButton);
    x11::clickAt (*window, centre.x, centre.y);
    auto exitCode = scanner.waitForExit (std::chrono::seconds (5));

    if (! exitCode.has_value())
    {
        x11::clickAt (*window, centre.x, centre.y);
        exitCode = scanner.waitForExit (std::chrono::seconds (15));
    }

    EXPECT_EQ (exitCode.value_or (-1), 0);
}
