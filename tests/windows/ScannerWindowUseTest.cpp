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

using namespace quelvora::test;
namespace fixtures = quelvora::test::fixtures;

namespace
{
    std::string logOf (const IsolatedUser& user)
    {
        return readFile (user.logFile());
    }

    /** The height of a pop-up menu item in the window's knob look-and-feel (its 32-pixel hit box); the
        first item starts at the top. */
    constexpr int menuItemHeight = 32;

    /** Opens a pop-up menu with a click, clicks one of its items (placed by the menu's height) once the
        menu takes it, and waits for the log line the item's action writes and for the menu to go. */
    template <typename OpenMenu, typename ItemPoint>
    void chooseFromMenu (const IsolatedUser& user, pid_t pid, const std::string& window, OpenMenu&& open,
                         ItemPoint&& itemPoint, const std::string& logLine)
    {
        open();
        const auto menu = x11::waitForSecondWindow (pid, window);
        ASSERT_TRUE (menu.has_value()) << "no menu for " << logLine;

        const auto at = itemPoint (x11::geometry (*menu).height);
        ASSERT_TRUE (x11::clickMenuItem (*menu, at.x, at.y)) << "the menu never came to rest";
        ASSERT_TRUE (waitForLogLine (user, logLine)) << logOf (user);
        ASSERT_TRUE (x11::waitForWindowGone (pid, *menu));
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

    const auto size = x11::geometry (*window);
    const auto layout = scannercontent::layoutIn (size.width, size.height);

    const auto scan = layout.scan.getCentre();
    x11::clickAt (*window, scan.x, scan.y);
    ASSERT_TRUE (waitForLogLine (user, "[PLUGIN SCANNER] Starting scan...", std::chrono::seconds (5))) << logOf (user);
    ASSERT_TRUE (waitForLogLine (user, "[PLUGIN SCANNER] Scan complete.")) << logOf (user);

    // The screenshot of the window over the scanned test plug-ins.
    EXPECT_TRUE (x11::waitForPictureAtRest (*window));
    const juce::File screenshot (QUELVORA_SCREENSHOT_FILE);
    EXPECT_TRUE (writeScreenshot (*window, screenshot)) << screenshot.getFullPathName();

    // Typing into the search field narrows the list to the effect; its row menu's first item makes it a
    // favourite.
    const auto search = layout.search.getCentre();
    x11::clickAt (*window, search.x, search.y);
    ASSERT_TRUE (x11::typeText (*window, "TestEffect"));
    ASSERT_NO_FATAL_FAILURE (chooseFromMenu (user, scanner.pid(), *window,
                                             [&] { x11::clickAt (*window, layout.list.getX() + 120, layout.list.getY() + 19, 3); },
                                             [] (int) { return juce::Point<int> (menuItemHeight * 3, menuItemHeight / 2 + 1); },
                                             "[PLUGIN SCANNER] Added to favourites:"));
    const auto favourites = readFile (user.quelvoraData() / "Favorites" / "plugin_favorites.txt");
    EXPECT_NE (favourites.find ("QuelvoraTestEffect.vst3"), std::string::npos) << favourites;
    EXPECT_EQ (favourites.find ("QuelvoraTestInstrument"), std::string::npos) << favourites;

    // The Options menu, from its bottom: "Show plug-in database folder", then "Clear blacklist (1)".
    const auto options = layout.options.getCentre();
    ASSERT_NO_FATAL_FAILURE (chooseFromMenu (user, scanner.pid(), *window, [&] { x11::clickAt (*window, options.x, options.y); },
                                             [] (int menuHeight) { return juce::Point<int> (menuItemHeight * 3, menuHeight - menuItemHeight - menuItemHeight / 2 - 2); },
                                             "[PLUGIN SCANNER] Blacklist cleared."));

    juce::KnownPluginList saved;
    const auto xml = juce::parseXML (juce::File (juce::String (database.string())));
    ASSERT_NE (xml, nullptr);
    saved.recreateFromXml (*xml);
    EXPECT_TRUE (saved.getBlacklistedFiles().isEmpty());
    EXPECT_GE (saved.getNumTypes(), 3);

    x11::clickScannerCloseButton (*window);
    EXPECT_EQ (scanner.waitForExit (std::chrono::seconds (15)).value_or (-1), 0);
}
