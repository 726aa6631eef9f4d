// The interactive role under Xvfb: the scanner window as a window manager sees it.
#include "tests/support/ScannerProcess.h"
#include "tests/support/X11Window.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

using namespace quelvora::test;

namespace
{
    constexpr auto windowTimeout = std::chrono::seconds (20);

    // The title bar is 38 pixels high inside a 1-pixel frame; the close button is the rightmost of its
    // buttons, 1.2 title-bar heights wide.
    void clickCloseButton (const std::string& window)
    {
        // The size is read at the moment of the click because a test may have resized the window.
        // Half the button's width is 38 * 0.6, which integer arithmetic makes 228 / 10 = 22, so a
        // window 920 wide is clicked at x = 897 and one 700 wide at x = 677.
        const auto size = x11::geometry (window);
        x11::clickAt (window, size.width - 1 - (38 * 6) / 10, 1 + 19);
    }

    /** The fixture catalogue of a language, from the source tree. */
    std::filesystem::path fixtureCatalogue (const std::string& code)
    {
        return std::filesystem::path (QUELVORA_TEST_SOURCE_DIR) / "fixtures" / "localization" / (code + ".json");
    }

    class ScannerWindow : public ::testing::Test
    {
    protected:
        // A fatal failure here makes GoogleTest skip the test body, so without a display no
        // scanner is started and no window timeout has to run out.
        void SetUp() override
        {
            ASSERT_TRUE (x11::displayAvailable()) << "window tests need an X display (the test command starts Xvfb)";
        }
    };
}

TEST_F (ScannerWindow, OpensTitledCentredAndLimitedAndClosesWithExitCodeZero)
{
    // Declared before the scanner and so destroyed after it: the user's folders outlast the
    // process object that was given them.
    IsolatedUser user;
    ScannerProcess scanner (user, {});
    ASSERT_TRUE (scanner.started());

    const auto window = x11::waitForWindowOf (scanner.pid(), windowTimeout);
    ASSERT_TRUE (window.has_value()) << scanner.standardError();

    EXPECT_EQ (x11::windowName (*window), "QUELVORA Plugin Scanner");

    const auto size = x11::geometry (*window);
    const auto screen = x11::screen();
    EXPECT_EQ (size.width, 920);
    EXPECT_EQ (size.height, 650);
    EXPECT_NEAR (size.x, (screen.width - 920) / 2, 1);
    EXPECT_NEAR (size.y, (screen.height - 650) / 2, 1);

    // The limits, as a user meets them: dragging the corner resizer far out and far in.
    x11::moveTo (*window, 0, 0);
    // The grip lies 6 pixels inside the bottom right corner, at 914, 644. Growing to 1500 by 1000
    // takes 580 and 350 pixels of travel, so the screen must be at least 1504 by 1004 for the size
    // limit, and not the end of the drag, to stop the growth.
    x11::dragTo (*window, 920 - 6, 650 - 6, screen.width - 10, screen.height - 10);
    const auto largest = x11::geometry (*window);
    EXPECT_EQ (largest.width, 1500);
    EXPECT_EQ (largest.height, 1000);

    // The corner has moved, so the grip is worked out from the measured size: 1494, 994. Ending at
    // 10, 10 asks for about 16 by 16, far below the minimum.
    x11::dragTo (*window, largest.width - 6, largest.height - 6, 10, 10);
    const auto smallest = x11::geometry (*window);
    EXPECT_EQ (smallest.width, 700);
    EXPECT_EQ (smallest.height, 500);

    clickCloseButton (*window);

    const auto code = scanner.waitForExit (std::chrono::seconds (15));
    ASSERT_TRUE (code.has_value()) << "the window did not close";
    EXPECT_EQ (*code, 0);
}

TEST_F (ScannerWindow, OptionThatOnlyContainsAWorkerTextOpensTheWindow)
{
    IsolatedUser user;
    ScannerProcess scanner (user, { "--plugin=/tmp/--plugin-scan-worker/x.vst3" });

    const auto window = x11::waitForWindowOf (scanner.pid(), windowTimeout);
    // The streamed text is evaluated only when the assertion fails. One millisecond is then enough
    // to fetch the code of a scanner that has already ended, and -1 stands for no exit code.
    ASSERT_TRUE (window.has_value()) << "exit code " << scanner.waitForExit (std::chrono::milliseconds (1)).value_or (-1);
    EXPECT_EQ (x11::windowName (*window), "QUELVORA Plugin Scanner");

    clickCloseButton (*window);
    EXPECT_EQ (scanner.waitForExit (std::chrono::seconds (15)).value_or (-1), 0);
}

TEST_F (ScannerWindow, InteractiveStartCreatesTheFolderSet)
{
    IsolatedUser user;
    ScannerProcess scanner (user, {});
    const auto window = x11::waitForWindowOf (scanner.pid(), windowTimeout);
    ASSERT_TRUE (window.has_value());

    // The folders are checked while the window is still open, so they must exist by the time it
    // appears and not merely after the exit.
    for (const auto* folder : { "PluginDatabase", "Favorites", "Logs", "Presets/Fx Presets" })
        EXPECT_TRUE (std::filesystem::is_directory (user.quelvoraData() / folder)) << folder;

    EXPECT_TRUE (std::filesystem::is_directory (user.configHome() / "quelvora" / "Settings"));
    EXPECT_TRUE (std::filesystem::is_directory (user.cacheHome() / "quelvora" / "Scans"));
    EXPECT_TRUE (std::filesystem::is_directory (user.home() / "Documents" / "QUELVORA" / "Projects"));

    clickCloseButton (*window);
    EXPECT_EQ (scanner.waitForExit (std::chrono::seconds (15)).value_or (-1), 0);
}

TEST_F (ScannerWindow, InteractiveRunLeavesTheProcessLogWithItsHead)
{
    IsolatedUser user;
    const auto before = juce::Time::getCurrentTime();
    ScannerProcess scanner (user, {});
    const auto window = x11::waitForWindowOf (scanner.pid(), windowTimeout);
    ASSERT_TRUE (window.has_value());

    clickCloseButton (*window);
    ASSERT_EQ (scanner.waitForExit (std::chrono::seconds (15)).value_or (-1), 0);
    const auto after = juce::Time::getCurrentTime();

    const auto text = readFile (user.quelvoraData() / "Logs" / "log.txt");
    const auto head = juce::StringArray::fromLines (juce::String (text));
    // The log begins with a line break, so head[0] is empty, the asterisks are head[1], the title
    // is head[2] and the start time is head[3].
    ASSERT_GE (head.size(), 8) << text;

    // Both clocks of the head, for any second the start may have fallen into.
    juce::StringArray startTimes, startClockTimes;

    // Stepping whole seconds from a time inside a second, the last step must pass the end: every second
    // from the one before the start to the one of the end is then named.
    for (auto t = before - juce::RelativeTime::seconds (1); t <= after + juce::RelativeTime::seconds (1); t += juce::RelativeTime::seconds (1))
    {
        // With a start at 10.9 s and an end at 12.1 s the loop visits 9.9, 10.9, 11.9 and 12.9,
        // which names seconds 9 to 12. Stopping at 12.1 itself would leave out second 12. This
        // list uses the 12-hour clock, the next one the 24-hour clock.
        startTimes.add ("Log started: " + t.toString (true, true));
        startClockTimes.add ("Time: " + t.toString (true, true, true, true));
    }

    // Searching backwards from position 0 can match only at the very start, so this is a "starts
    // with" check.
    EXPECT_EQ (text.rfind ("\r\n**********************************************************\r\n"
                           "Quelvora Session / Crash Log\r\nLog started: ", 0), 0u) << text;
    EXPECT_TRUE (startTimes.contains (head[3])) << head[3];
    EXPECT_EQ (head[4], "");
    EXPECT_EQ (head[5], "=== Quelvora App Started ===");
    EXPECT_TRUE (startClockTimes.contains (head[6])) << head[6];
    EXPECT_EQ (head[7], "[BUILD] Standalone scanner Quelvora 1.2.0.1 | workspace-release | 20261107-workspace");
    EXPECT_EQ (text.find ('\n'), text.find ("\r\n") + 1) << "line ends are CR LF";
}

TEST_F (ScannerWindow, TitleComesFromTheCatalogueOfTheSavedLanguage)
{
    struct Case
    {
        const char* savedLanguage;
        const char* catalogue;
        const char* expectedTitle;
    };

    // The first case wraps the language in a blank and a line end and adds a region, and must
    // still select the German catalogue. In the last case Turkish is saved but only the German
    // file exists, so the built-in title is expected.
    const Case cases[] = {
        { " de_DE\n", "german", "QUELVORA Plugin-Scanner (Deutsch)" },
        { "tr", "turkish", "QUELVORA Eklenti Tarayıcı" },
        // The catalogue of another language is never used.
        { "tr", "german", "QUELVORA Plugin Scanner" }
    };

    for (const auto& c : cases)
    {
        IsolatedUser user;
        const auto settings = user.root() / "settings" / "language.ini";
        const auto workingFolder = user.root() / "session";
        writeFile (settings, c.savedLanguage);
        // The user and the working folder are new for each case, so a catalogue written for an
        // earlier case cannot be picked up by a later one.
        writeFile (workingFolder / "Assets" / "Localization" / (std::string (c.catalogue) + ".json"), readFile (fixtureCatalogue (c.catalogue)));

        ScannerProcess scanner (user, {}, { { "QUELVORA_LANGUAGE_SETTINGS_FILE", settings.string() } }, scannerExecutable(), workingFolder);
        const auto window = x11::waitForWindowOf (scanner.pid(), windowTimeout);
        ASSERT_TRUE (window.has_value()) << scanner.standardError();

        EXPECT_EQ (x11::windowName (*window), c.expectedTitle) << c.savedLanguage << " with " << c.catalogue;

        clickCloseButton (*window);
        EXPECT_EQ (scanner.waitForExit (std::chrono::seconds (15)).value_or (-1), 0);
    }
}
