// The real program under Xvfb, used from the keyboard alone once the window is open: the search field
// has the focus as soon as the window is activated, Ctrl+F returns to it, the context-menu keys open a
// row's menu at the row, Return and Delete offer the double-click action, Space presses the focused
// button; and the window manager is told the window's size limits.
#include "tests/scanning/ScanFixtures.h"
#include "tests/scanning/ScannerContentGeometry.h"
#include "tests/support/ScannerProcess.h"
#include "tests/support/ScannerWindowGeometry.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/X11Window.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <regex>

using namespace quelvora::test;

namespace
{
    std::string logOf (const IsolatedUser& user)
    {
        return readFile (user.logFile());
    }

    int occurrences (const std::string& text, const std::string& part)
    {
        int count = 0;

        for (auto at = text.find (part); at != std::string::npos; at = text.find (part, at + part.size()))
            ++count;

        return count;
    }

    /** A catalogue entry under a name of the test's own for one of the test plug-ins (the catalogue
        keeps only entries whose files are there). */
    juce::PluginDescription plugin (const juce::String& name, const std::filesystem::path& bundle, bool instrument)
    {
        juce::PluginDescription description;
        description.name = name;
        description.descriptiveName = name;
        description.manufacturerName = "Quelvora Tests";
        description.pluginFormatName = "VST3";
        description.category = instrument ? "Instrument" : "Fx";
        description.isInstrument = instrument;
        description.fileOrIdentifier = juce::String (bundle.string());
        description.uniqueId = description.deprecatedUid = name.hashCode();
        return description;
    }

    /** A catalogue of two plug-ins, from an earlier run, so the list has rows at once. */
    void writeCatalogue (const IsolatedUser& user)
    {
        const auto folder = user.home() / ".vst3";
        quelvora::test::fixtures::copyVst3Bundle ("QuelvoraTestInstrument", folder);
        quelvora::test::fixtures::copyVst3Bundle ("QuelvoraTestEffect", folder);

        juce::KnownPluginList list;
        list.addType (plugin ("Alpha Synth", folder / "QuelvoraTestInstrument.vst3", true));
        list.addType (plugin ("Beta Echo", folder / "QuelvoraTestEffect.vst3", false));

        const auto database = user.quelvoraData() / "PluginDatabase" / "plugin_database.xml";
        std::filesystem::create_directories (database.parent_path());
        ASSERT_TRUE (list.createXml()->writeTo (juce::File (juce::String (database.string()))));
    }

    /** The window's size limits as the window manager reads them from WM_NORMAL_HINTS. */
    struct SizeHints
    {
        int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    };

    std::optional<SizeHints> sizeHintsOf (const std::string& window)
    {
        const auto text = x11::runCommand ("xprop -id " + window + " WM_NORMAL_HINTS");
        static const std::regex minimum (R"(minimum size: (\d+) by (\d+))"), maximum (R"(maximum size: (\d+) by (\d+))");
        std::smatch low, high;

        if (! std::regex_search (text, low, minimum) || ! std::regex_search (text, high, maximum))
            return std::nullopt;

        return SizeHints { std::stoi (low[1]), std::stoi (low[2]), std::stoi (high[1]), std::stoi (high[2]) };
    }

    class ScannerKeyboard : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (x11::displayAvailable()) << "window tests need an X display (the test command starts Xvfb)";
            ASSERT_NO_FATAL_FAILURE (writeCatalogue (user));

            scanner = std::make_unique<ScannerProcess> (user, std::vector<std::string> {});
            const auto found = x11::waitForWindowOf (scanner->pid(), std::chrono::seconds (20));
            ASSERT_TRUE (found.has_value()) << scanner->standardError();
            window = *found;

            const auto size = x11::geometry (window);
            layout = scannercontent::layoutIn (size.width, size.height);
        }

        void TearDown() override
        {
            if (scanner != nullptr && ! window.empty())
            {
                x11::clickScannerCloseButton (window);
                EXPECT_EQ (scanner->waitForExit (std::chrono::seconds (15)).value_or (-1), 0);
            }
        }

        /** The screen rectangle of the list's first row. */
        x11::Geometry firstRowOnScreen() const
        {
            const auto at = x11::geometry (window);
            return { at.x + layout.list.getX(), at.y + layout.list.getY(), layout.list.getWidth(), rowHeight };
        }

        /** Selects the first row with a click, then takes the pointer off the window, so that a menu
            that opens at the mouse would open far from the row. */
        void selectFirstRow()
        {
            x11::clickAt (window, layout.list.getX() + 120, layout.list.getY() + rowHeight / 2);
            x11::runCommand ("xdotool mousemove 2 2");
        }

        /** Presses the key that opens a menu, waits for the menu and returns its window. */
        std::string openMenuWith (const std::string& key)
        {
            EXPECT_TRUE (x11::pressKey (window, key));
            const auto menu = x11::waitForSecondWindow (scanner->pid(), window);
            EXPECT_TRUE (menu.has_value()) << "no menu for " << key << "\n" << logOf (user);
            return menu.value_or (std::string());
        }

        /** Chooses the menu's first item from the keyboard and waits for the menu to go and for the log
            line its action writes. */
        void chooseFirstItem (const std::string& menu, const std::string& logLine)
        {
            ASSERT_TRUE (x11::waitForPictureAtRest (menu));
            ASSERT_TRUE (x11::pressKey (window, "Down"));
            ASSERT_TRUE (x11::pressKey (window, "Return"));
            ASSERT_TRUE (waitForLogLine (user, logLine, std::chrono::seconds (10))) << logOf (user);
            ASSERT_TRUE (x11::waitForWindowGone (scanner->pid(), menu));
        }

        void typeIntoFocus (const std::string& text)
        {
            ASSERT_TRUE (x11::typeText (window, text));
        }

        static constexpr int rowHeight = 38;

        IsolatedUser user;
        std::unique_ptr<ScannerProcess> scanner;
        std::string window;
        quelvora::scannerlist::Layout layout;
    };
}

TEST_F (ScannerKeyboard, TheRowMenuTheSearchAndTheDefaultActionAreReachedFromTheKeyboard)
{
    // As a window manager does when it maps the window: the window gets the input focus, and typing
    // goes to the search field without a click.
    x11::runCommand ("xdotool windowfocus --sync " + window);
    ASSERT_NO_FATAL_FAILURE (typeIntoFocus ("Beta"));

    // Shift+F10 on the one row left opens its menu under the row, not at the pointer; its first item
    // makes the searched plug-in a favourite.
    selectFirstRow();
    const auto row = firstRowOnScreen();
    const auto rowMenu = openMenuWith ("shift+F10");
    ASSERT_FALSE (rowMenu.empty());
    const auto placed = x11::geometry (rowMenu);
    EXPECT_GE (placed.y + placed.height, row.y) << "the menu opened away from the row";
    EXPECT_LE (placed.y, row.y + 2 * row.height) << "the menu opened away from the row";
    EXPECT_GT (placed.x, row.x) << "the menu opened at the pointer";
    ASSERT_NO_FATAL_FAILURE (chooseFirstItem (rowMenu, "[PLUGIN SCANNER] Added to favourites: Beta Echo"));

    // Ctrl+F from the list selects the search text, so typing replaces it; the Menu key opens the row
    // menu of the plug-in found.
    ASSERT_TRUE (x11::pressKey (window, "ctrl+f"));
    ASSERT_NO_FATAL_FAILURE (typeIntoFocus ("Alpha"));
    selectFirstRow();
    ASSERT_NO_FATAL_FAILURE (chooseFirstItem (openMenuWith ("Menu"), "[PLUGIN SCANNER] Added to favourites: Alpha Synth"));

    // Return does what a double click does: it offers to blacklist the row. The status line then says
    // so instead of keeping an older count.
    ASSERT_NO_FATAL_FAILURE (chooseFirstItem (openMenuWith ("Return"), "[PLUGIN SCANNER] Added to blacklist: Alpha Synth"));

    // Delete offers the same.
    ASSERT_TRUE (x11::pressKey (window, "ctrl+f"));
    ASSERT_NO_FATAL_FAILURE (typeIntoFocus ("Beta"));
    selectFirstRow();
    ASSERT_NO_FATAL_FAILURE (chooseFirstItem (openMenuWith ("Delete"), "[PLUGIN SCANNER] Added to blacklist: Beta Echo"));
}

TEST_F (ScannerKeyboard, SpacePressesTheFocusedButton)
{
    // A click on Clear Log presses it and gives it the focus; Space presses it again.
    constexpr auto noLog = "[PLUGIN SCANNER] There is no scan log to clear.";
    const auto clearLog = layout.clearLog.getCentre();
    x11::clickAt (window, clearLog.x, clearLog.y);
    ASSERT_TRUE (waitForLogLine (user, noLog)) << logOf (user);
    ASSERT_EQ (occurrences (logOf (user), noLog), 1);

    ASSERT_TRUE (x11::pressKey (window, "space"));
    EXPECT_TRUE (waitUntil ([&] { return occurrences (logOf (user), noLog) == 2; })) << logOf (user);
}

TEST_F (ScannerKeyboard, TheWindowManagerIsToldTheSizeLimitsAndTheyStayAfterAMove)
{
    const auto expectLimits = [this] (const char* when)
    {
        std::optional<SizeHints> hints;
        EXPECT_TRUE (waitUntil ([&] { hints = sizeHintsOf (window); return hints.has_value(); })) << when;

        if (! hints.has_value())
            return;

        EXPECT_EQ (hints->minWidth, 700) << when;
        EXPECT_EQ (hints->minHeight, 500) << when;
        EXPECT_EQ (hints->maxWidth, 1500) << when;
        EXPECT_EQ (hints->maxHeight, 1000) << when;
    };

    expectLimits ("when the window opens");

    ASSERT_TRUE (x11::moveTo (window, 40, 30));
    expectLimits ("after a move");

    // Maximised by its own title bar on the 1920 x 1080 screen, the window takes its largest size,
    // centred, and no more.
    const auto maximise = scannerwindow::buttonCentre (x11::geometry (window).width, scannerwindow::maximiseButton);
    x11::clickAt (window, maximise.x, maximise.y);
    x11::Geometry maximised;
    EXPECT_TRUE (waitUntil ([&] { maximised = x11::steadyGeometry (window); return maximised.width > 920; }));
    EXPECT_EQ (maximised.width, 1500);
    EXPECT_EQ (maximised.height, 1000);
    const auto screen = x11::screen();
    EXPECT_NEAR (maximised.x + maximised.width / 2, screen.width / 2, 2);
    expectLimits ("maximised");
}

TEST (ScannerKeyboardFolders, ACustomFolderWrittenWithATrailingBlankCanBeRemovedFromTheOptionsMenu)
{
    ASSERT_TRUE (x11::displayAvailable()) << "window tests need an X display (the test command starts Xvfb)";

    // A folder the user's editor saved with a blank after it; the scan takes it as a custom folder, so
    // the window must too. It is missing, so that Remove is the only item its submenu offers.
    IsolatedUser user;
    const auto customFolders = user.quelvoraData() / "PluginDatabase" / "custom_folders.txt";
    const auto folder = user.home() / "gone plugins";
    std::filesystem::create_directories (customFolders.parent_path());
    writeFile (customFolders, folder.string() + " \r\n");

    ScannerProcess scanner (user, {});
    const auto window = x11::waitForWindowOf (scanner.pid(), std::chrono::seconds (20));
    ASSERT_TRUE (window.has_value()) << scanner.standardError();
    const auto size = x11::geometry (*window);
    const auto options = scannercontent::layoutIn (size.width, size.height).options.getCentre();

    x11::clickAt (*window, options.x, options.y);
    const auto menu = x11::waitForSecondWindow (scanner.pid(), *window);
    ASSERT_TRUE (menu.has_value()) << logOf (user);
    ASSERT_TRUE (x11::waitForPictureAtRest (*menu));

    // "Folders (n)", into its submenu, up past "Add Folder..." to the last folder (the custom one),
    // into its submenu, whose first item it can take is "Remove from scan folders".
    for (const auto* key : { "Down", "Right", "Up", "Up", "Right", "Return" })
        ASSERT_TRUE (x11::pressKey (*window, key)) << key;

    ASSERT_TRUE (waitForLogLine (user, "[PLUGIN SCANNER] Removed scan folder: gone plugins", std::chrono::seconds (10))) << logOf (user);
    EXPECT_EQ (readFile (customFolders).find ("gone plugins"), std::string::npos) << readFile (customFolders);

    x11::clickScannerCloseButton (*window);
    EXPECT_EQ (scanner.waitForExit (std::chrono::seconds (15)).value_or (-1), 0);
}
