// The interactive role under Xvfb: the scanner window as a window manager sees it.
#include "tests/support/HostileFiles.h"
#include "tests/support/ScannerProcess.h"
#include "tests/support/ScannerWindowGeometry.h"
#include "tests/scanning/ScannerContentGeometry.h"
#include "tests/support/X11Capture.h"
#include "dialogs/QuelvoraDialogWindowLookAndFeel.h"
#include "tests/support/WindowTestSupport.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/X11Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_core/juce_core.h>

#include <functional>
#include <sstream>

using namespace quelvora::test;

namespace
{
    // Runs the scanner program as a child process on an X display and judges it from outside, by
    // its window's geometry and title, captured pixels, the files and log it writes, and its exit
    // code. Each start gets a fresh IsolatedUser, declared ahead of the ScannerProcess so that the
    // folders outlive the program. Whatever the program must find at startup, such as a database,
    // a language file or server resources, is put in place before the ScannerProcess is
    // constructed. A test then waits for the window, drives it with mouse and keys, clicks its
    // close button and expects exit code 0. Reactions to input arrive late, so they are polled for
    // rather than read once.
    constexpr auto windowTimeout = std::chrono::seconds (20);

    /** The fixture catalogue of a language, from the source tree. */
    std::filesystem::path fixtureCatalogue (const std::string& code)
    {
        // The root comes from a compile-time macro, so the result does not depend on the folder
        // the tests are run from. The argument is the file's base name: "german" gives
        // fixtures/localization/german.json.
        return std::filesystem::path (QUELVORA_TEST_SOURCE_DIR) / "fixtures" / "localization" / (code + ".json");
    }

    /** The window's geometry once its size is the one given, or after five seconds: the program takes
        up a drag when it reads it. */
    x11::Geometry sizeOnceItIs (const std::string& window, int width, int height)
    {
        // The result of the wait is dropped, because the geometry is read again afterwards. On a
        // timeout the caller therefore gets the size the window really has, and its EXPECT_EQ
        // prints that size instead of a bare "timed out".
        waitUntil ([&] { const auto g = x11::geometry (window); return g.width == width && g.height == height; });
        return x11::geometry (window);
    }

    class ScannerWindow : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // A fatal failure in SetUp makes GoogleTest skip the test body, so without a display
            // no scanner is started and there is one clear message instead of a wait of
            // windowTimeout in each test.
            ASSERT_TRUE (x11::displayAvailable()) << "window tests need an X display (the test command starts Xvfb)";
        }
    };
}

TEST_F (ScannerWindow, OpensTitledCentredAndLimitedAndClosesWithExitCodeZero)
{
    IsolatedUser user;
    ScannerProcess scanner (user, {});
    // Checked ahead of the window wait, so that a program that could not be launched is told apart
    // from one that runs but shows no window.
    ASSERT_TRUE (scanner.started());

    const auto window = x11::waitForWindowOf (scanner.pid(), windowTimeout);
    ASSERT_TRUE (window.has_value()) << scanner.standardError();

    EXPECT_EQ (x11::windowName (*window), "QUELVORA Plugin Scanner");

    const auto size = x11::geometry (*window);
    const auto screen = x11::screen();
    EXPECT_EQ (size.width, 920);
    EXPECT_EQ (size.height, 650);
    // On a 1920 x 1080 screen the window belongs at x = (1920 - 920) / 2 = 500 and y = (1080 -
    // 650) / 2 = 215. The tolerance of one pixel absorbs the rounding of an odd difference.
    EXPECT_NEAR (size.x, (screen.width - 920) / 2, 1);
    EXPECT_NEAR (size.y, (screen.height - 650) / 2, 1);

    // The limits, as a user meets them: dragging the corner resizer far out and far in.
    ASSERT_TRUE (x11::moveTo (*window, 0, 0));
    // With the window at 0, 0 its own coordinates and the screen's agree, and there is the most
    // room to grow. On a 1920 x 1080 screen the drag goes from (914, 644) to (1910, 1070), which
    // would make the window 1916 x 1076 without a limit, well past 1500 x 1000 in both directions.
    x11::dragTo (*window, 920 - 6, 650 - 6, screen.width - 10, screen.height - 10);
    const auto largest = sizeOnceItIs (*window, 1500, 1000);
    EXPECT_EQ (largest.width, 1500);
    EXPECT_EQ (largest.height, 1000);

    // The grip is taken from the measured size, since the corner has moved with the first drag.
    // From (1494, 994) to (10, 10) the window would shrink to 16 x 16, so both minimums are put to
    // the test.
    x11::dragTo (*window, largest.width - 6, largest.height - 6, 10, 10);
    const auto smallest = sizeOnceItIs (*window, 700, 500);
    EXPECT_EQ (smallest.width, 700);
    EXPECT_EQ (smallest.height, 500);

    x11::clickScannerCloseButton (*window);

    // The optional is kept apart from the code so that a window that never closes has its own
    // message. Tests that use value_or (-1) instead fold a timeout into the comparison with 0,
    // where it fails as -1.
    const auto code = scanner.waitForExit (std::chrono::seconds (15));
    ASSERT_TRUE (code.has_value()) << "the window did not close";
    EXPECT_EQ (*code, 0);
}

TEST_F (ScannerWindow, TheDesktopScaleOfTheXResourcesOrTheEnvironmentScalesTheWindow)
{
    // Xvfb has no settings daemon, so the framework finds no scale of its own. Xft.dpi 144 in the
    // server's resources (as xrdb puts it), or QT_SCALE_FACTOR 1.5, make the 920 x 650 window 1.5 times
    // as large.
    const struct
    {
        const char* name;
        // Null means that the case sets no server resources and relies on its environment alone.
        const char* resources;
        std::map<std::string, std::string> environment;
    } cases[] = {
        { "Xft.dpi", "Xft.dpi:\t144", {} },
        { "QT_SCALE_FACTOR", nullptr, { { "QT_SCALE_FACTOR", "1.5" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Declared before the scanner, so the resources are set by the time the program starts,
        // and they are destroyed after it, at the end of the iteration. A case without resources
        // leaves the pointer null, which the next assertion accepts.
        const auto resources = c.resources != nullptr ? std::make_unique<x11::ScopedServerResources> (c.resources) : nullptr;
        ASSERT_TRUE (resources == nullptr || resources->isSet());

        IsolatedUser user;
        ScannerProcess scanner (user, {}, c.environment);
        const auto window = x11::waitForWindowOf (scanner.pid(), windowTimeout);

        ASSERT_TRUE (window.has_value()) << scanner.standardError();
        const auto size = x11::steadyGeometry (*window);
        // 144 dpi over the usual 96 is 1.5, the same factor as the environment case, so one pair
        // of numbers serves both: 920 x 1.5 = 1380 and 650 x 1.5 = 975.
        EXPECT_EQ (size.width, 1380);
        EXPECT_EQ (size.height, 975);
        EXPECT_TRUE (waitForLogLine (user, "[DISPLAY] Desktop scale 1.50", std::chrono::seconds (5))) << readFile (user.logFile());

        x11::clickScannerCloseButton (*window);
        EXPECT_EQ (scanner.waitForExit (std::chrono::seconds (15)).value_or (-1), 0);
    }
}

TEST_F (ScannerWindow, OptionThatOnlyContainsAWorkerTextOpensTheWindow)
{
    IsolatedUser user;
    // The worker text stands inside the value of another option. A search for it anywhere in the
    // command line would match and start the wrong role, whereas a comparison of whole arguments
    // does not.
    ScannerProcess scanner (user, { "--plugin=/tmp/--plugin-scan-worker/x.vst3" });

    const auto window = x11::waitForWindowOf (scanner.pid(), windowTimeout);
    // The one-millisecond wait only collects the code of a program that has already ended; -1 in
    // the message means that it was still running without a window.
    ASSERT_TRUE (window.has_value()) << "exit code " << scanner.waitForExit (std::chrono::milliseconds (1)).value_or (-1);
    EXPECT_EQ (x11::windowName (*window), "QUELVORA Plugin Scanner");

    x11::clickScannerCloseButton (*window);
    EXPECT_EQ (scanner.waitForExit (std::chrono::seconds (15)).value_or (-1), 0);
}

TEST_F (ScannerWindow, ADatabaseHiddenInOverlongUtf8IsRefusedAndTheWindowOpens)
{
    // Decoded as the framework decodes text, the first database nests 30,000 elements deep (its reader
    // overflowed the stack at every start) and the second is one the reader never finishes (no window
    // ever opened).
    const std::pair<const char*, std::string> databases[] = {
        { "nested", quelvora::test::overlongNestedXml ("KNOWNPLUGINS", "a", 30000) },
        { "looping", quelvora::test::loopingXml ("KNOWNPLUGINS") },
    };

    for (const auto& [name, bytes] : databases)
    {
        SCOPED_TRACE (name);
        IsolatedUser user;
        const auto database = user.quelvoraData() / "PluginDatabase" / "plugin_database.xml";
        // Written as raw bytes and before the start, because the database has to be there when the
        // program first reads its catalogue.
        ASSERT_TRUE (quelvora::test::plantBytes (juce::File (database.string()), bytes));

        ScannerProcess scanner (user, {});
        const auto window = x11::waitForWindowOf (scanner.pid(), windowTimeout);
        ASSERT_TRUE (window.has_value()) << "exit code " << scanner.waitForExit (std::chrono::milliseconds (1)).value_or (-1);

        x11::clickScannerCloseButton (*window);
        EXPECT_EQ (scanner.waitForExit (std::chrono::seconds (15)).value_or (-1), 0);

        // Read after the program has ended, so the log is complete and needs no polling. Both
        // databases are refused at the same offset, so the same line is expected in either case.
        const auto log = readFile (user.logFile());
        EXPECT_NE (log.find ("plugin_database.xml is not UTF-8 in its shortest form at byte 14; the catalogue starts empty"),
                   std::string::npos) << log;
    }
}

TEST_F (ScannerWindow, InteractiveStartCreatesTheFolderSet)
{
    IsolatedUser user;
    ScannerProcess scanner (user, {});
    const auto window = x11::waitForWindowOf (scanner.pid(), windowTimeout);
    ASSERT_TRUE (window.has_value());

    // Looked up once, with no wait: the program has to create its folders before its window
    // appears. The checks further down cover the separate configuration, cache and Documents
    // roots.
    for (const auto* folder : { "PluginDatabase", "Favorites", "Logs", "Presets/Fx Presets" })
        EXPECT_TRUE (std::filesystem::is_directory (user.quelvoraData() / folder)) << folder;

    EXPECT_TRUE (std::filesystem::is_directory (user.configHome() / "quelvora" / "Settings"));
    EXPECT_TRUE (std::filesystem::is_directory (user.cacheHome() / "quelvora" / "Scans"));
    EXPECT_TRUE (std::filesystem::is_directory (user.home() / "Documents" / "QUELVORA" / "Projects"));

    x11::clickScannerCloseButton (*window);
    EXPECT_EQ (scanner.waitForExit (std::chrono::seconds (15)).value_or (-1), 0);
}

TEST_F (ScannerWindow, InteractiveRunLeavesTheProcessLogWithItsHead)
{
    IsolatedUser user;
    // Taken before the process exists, and its counterpart after the process has ended, so the
    // start time written in the log must lie between the two.
    const auto before = juce::Time::getCurrentTime();
    ScannerProcess scanner (user, {});
    const auto window = x11::waitForWindowOf (scanner.pid(), windowTimeout);
    ASSERT_TRUE (window.has_value());

    x11::clickScannerCloseButton (*window);
    ASSERT_EQ (scanner.waitForExit (std::chrono::seconds (15)).value_or (-1), 0);
    const auto after = juce::Time::getCurrentTime();

    const auto text = readFile (user.quelvoraData() / "Logs" / "log.txt");
    const auto head = juce::StringArray::fromLines (juce::String (text));
    // Guards the fixed indexes used below, the highest of which is 7.
    ASSERT_GE (head.size(), 8) << text;

    // Both clocks of the head, for any second the start may have fallen into.
    juce::StringArray startTimes, startClockTimes;

    // Stepping whole seconds from a time inside a second, the last step must pass the end: every second
    // from the one before the start to the one of the end is then named.
    for (auto t = before - juce::RelativeTime::seconds (1); t <= after + juce::RelativeTime::seconds (1); t += juce::RelativeTime::seconds (1))
    {
        // The head writes one moment in two forms: the first with JUCE's default 12-hour clock,
        // the second with the 24-hour clock. For a run from 12:00:00.9 to 12:00:02.1 the loop
        // visits 11:59:59.9, 12:00:00.9, 12:00:01.9 and 12:00:02.9, so the seconds 59, 00, 01 and
        // 02 are all accepted.
        startTimes.add ("Log started: " + t.toString (true, true));
        startClockTimes.add ("Time: " + t.toString (true, true, true, true));
    }

    // rfind with position 0 can match only at the very start, so this is a "starts with" test. The
    // text begins with a line end, which makes head[0] empty, head[1] the row of stars, head[2]
    // the title and head[3] the line with the start time.
    EXPECT_EQ (text.rfind ("\r\n**********************************************************\r\n"
                           "Quelvora Session / Crash Log\r\nLog started: ", 0), 0u) << text;
    EXPECT_TRUE (startTimes.contains (head[3])) << head[3];
    EXPECT_EQ (head[4], "");
    EXPECT_EQ (head[5], "=== Quelvora App Started ===");
    EXPECT_TRUE (startClockTimes.contains (head[6])) << head[6];
    EXPECT_EQ (head[7], "[BUILD] Standalone scanner Quelvora 1.2.0.1 | workspace-release | 20261107-workspace");
    // The text opens with CR LF, so the first LF is at 1 and the first pair at 0. A bare LF at the
    // front would break the equality.
    EXPECT_EQ (text.find ('\n'), text.find ("\r\n") + 1) << "line ends are CR LF";
}

TEST_F (ScannerWindow, TitleComesFromTheCatalogueOfTheSavedLanguage)
{
    struct Case
    {
        // The exact content of the settings file. The blank, the region and the line end of "
        // de_DE\n" must not keep the German catalogue from being chosen.
        const char* savedLanguage;
        const char* catalogue;
        const char* expectedTitle;
    };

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
        // The only catalogue in the working folder is the one of this case. With Turkish saved and
        // just the German file present, the title therefore has to fall back to the English one.
        writeFile (workingFolder / "Assets" / "Localization" / (std::string (c.catalogue) + ".json"), readFile (fixtureCatalogue (c.catalogue)));

        // The executable is named here only because the working folder, in which the program looks
        // for Assets/Localization, comes after it in the argument list.
        ScannerProcess scanner (user, {}, { { "QUELVORA_LANGUAGE_SETTINGS_FILE", settings.string() } }, scannerExecutable(), workingFolder);
        const auto window = x11::waitForWindowOf (scanner.pid(), windowTimeout);
        ASSERT_TRUE (window.has_value()) << scanner.standardError();

        EXPECT_EQ (x11::windowName (*window), c.expectedTitle) << c.savedLanguage << " with " << c.catalogue;

        x11::clickScannerCloseButton (*window);
        EXPECT_EQ (scanner.waitForExit (std::chrono::seconds (15)).value_or (-1), 0);
    }
}

namespace
{
    namespace sw = quelvora::test::scannerwindow;

    bool isRed (const x11::Capture& picture, int x, int y)
    {
        // Asks for a clear lead of red instead of one exact colour, so a shade such as (200, 40,
        // 40) passes, while white fails on its green and blue and a dark grey on its red.
        return picture.red (x, y) > 150 && picture.green (x, y) < 120 && picture.blue (x, y) < 120;
    }

    /** The pixels of a rectangle of a capture, for comparing two states of one place. */
    std::vector<std::uint32_t> region (const x11::Capture& picture, int x, int y, int size)
    {
        std::vector<std::uint32_t> pixels;

        for (int row = y; row < y + size; ++row)
            for (int column = x; column < x + size; ++column)
                pixels.push_back (picture.at (column, row));

        return pixels;
    }
}

TEST_F (ScannerWindow, ItsOwnTitleBarShowsTheRedCloseplateOnHoverAndTogglesMaximise)
{
    IsolatedUser user;
    ScannerProcess scanner (user, {});
    const auto window = x11::waitForWindowOf (scanner.pid(), windowTimeout);
    ASSERT_TRUE (window.has_value()) << scanner.standardError();
    const auto width = x11::geometry (*window).width;

    // A point of the close button's plate, clear of its cross.
    const auto close = sw::buttonOrigin (width, sw::closeButton);
    const auto plateX = close.x + 5, plateY = close.y + 14;

    // Parks the pointer near the bottom left of a 1920 x 1080 screen. The centred 920 x 650 window
    // begins at x = 500, and at its largest size at x = 210, so this point lies outside it in both
    // states and no button is hovered.
    x11::runCommand ("xdotool mousemove 5 1075");
    // The width test comes first so that an empty capture is not taken for a window whose plate is
    // not red.
    ASSERT_TRUE (waitUntil ([&] { auto p = x11::capture (*window); return p.width > 0 && ! isRed (p, plateX, plateY); }));

    const auto centre = sw::buttonCentre (width, sw::closeButton);
    x11::runCommand ("xdotool mousemove --window " + *window + " " + std::to_string (centre.x) + " " + std::to_string (centre.y));
    EXPECT_TRUE (waitUntil ([&] { return isRed (x11::capture (*window), plateX, plateY); })) << "the red plate under the mouse";
    // The same offset inside the neighbouring button, 31 pixels to the left. It shows that the red
    // belongs to the close button and is not a hover colour shared by the whole title bar.
    EXPECT_FALSE (isRed (x11::capture (*window), close.x - 31 + 5, plateY)) << "the maximise button has no red plate";

    // The close button's tip shows in a tooltip window of its own.
    EXPECT_TRUE (waitUntil ([] { return x11::runCommand ("xwininfo -root -tree").find ("\"tooltip\"") != std::string::npos; },
                            std::chrono::seconds (4)));

    // Maximise: the window takes its largest size (1500 x 1000, less than the 1920 x 1080 screen) and
    // the button shows the restore symbol.
    x11::runCommand ("xdotool mousemove 5 1075");
    const auto maximise = sw::buttonOrigin (width, sw::maximiseButton);
    ASSERT_TRUE (waitUntil ([&] { return ! isRed (x11::capture (*window), plateX, plateY); }));
    // Captured only after the hover has faded. The later picture is also taken with the pointer
    // parked, so a difference between the two comes from the symbol and not from a highlight.
    const auto squareGlyph = region (x11::capture (*window), maximise.x, maximise.y, sw::buttonSize);

    const auto maximiseCentre = sw::buttonCentre (width, sw::maximiseButton);
    x11::clickAt (*window, maximiseCentre.x, maximiseCentre.y);
    const auto screen = x11::screen();
    const auto largestWidth = std::min (screen.width, 1500), largestHeight = std::min (screen.height, 1000);
    ASSERT_TRUE (waitUntil ([&] { const auto g = x11::geometry (*window); return g.width == largestWidth && g.height == largestHeight; }));

    x11::runCommand ("xdotool mousemove 5 1075");
    // The buttons' positions are worked out from the window's width, so the origin has to be
    // computed anew for the maximised window; the old one would point into the middle of the title
    // bar.
    const auto full = sw::buttonOrigin (largestWidth, sw::maximiseButton);
    EXPECT_TRUE (waitUntil ([&] { return region (x11::capture (*window), full.x, full.y, sw::buttonSize) != squareGlyph; }))
        << "the restore symbol";

    const auto restoreCentre = sw::buttonCentre (largestWidth, sw::maximiseButton);
    x11::clickAt (*window, restoreCentre.x, restoreCentre.y);
    ASSERT_TRUE (waitUntil ([&] { return x11::geometry (*window).width == 920; }));

    x11::clickScannerCloseButton (*window);
    const auto code = scanner.waitForExit (std::chrono::seconds (15));
    ASSERT_TRUE (code.has_value()) << "the close button did not end the program";
    EXPECT_EQ (*code, 0);
}

TEST_F (ScannerWindow, DraggingTheTitleBarPastTheScreenEdgeStopsAtTheEdge)
{
    IsolatedUser user;
    ScannerProcess scanner (user, {});
    const auto window = x11::waitForWindowOf (scanner.pid(), windowTimeout);
    ASSERT_TRUE (window.has_value());

    const auto start = x11::geometry (*window);
    const auto screen = x11::screen();
    // The start is relative to the window and the target to the screen. From a centred window at
    // (500, 215) the pointer goes down at (700, 235). Even if the X server holds it at the
    // screen's corner (1919, 0), a free move would put the window at (1719, -20), so both edges
    // have to stop it.
    x11::dragTo (*window, 200, 20, screen.width + 400, start.y + 20 - 300);

    waitUntil ([&] { const auto g = x11::geometry (*window); return g.x + g.width == screen.width && g.y == 0; });
    const auto moved = x11::geometry (*window);
    EXPECT_EQ (moved.x + moved.width, screen.width) << "stopped at the right edge";
    EXPECT_EQ (moved.y, 0) << "stopped at the top edge";

    x11::clickScannerCloseButton (*window);
    EXPECT_EQ (scanner.waitForExit (std::chrono::seconds (15)).value_or (-1), 0);
}

namespace
{
    /** The corner colour of the scanner's Clear All message dialog, painted in this process. */
    std::uint32_t themedBoxCorner (int width, int height)
    {
        // Xlib's default error handler ends the process, which here would be the whole test run,
        // so this comes before any JUCE window is made.
        quelvora::test::ignoreXErrorsAsTheApplicationDoes();
        QuelvoraDialogWindowLookAndFeel lookAndFeel;
        // createAlertWindow hands over a raw pointer that the caller owns. Being declared after
        // the look-and-feel, the box is destroyed before it.
        std::unique_ptr<juce::AlertWindow> box (lookAndFeel.createAlertWindow ("Clear All", "Remove", "Clear All", "Cancel", {},
                                                                              juce::MessageBoxIconType::WarningIcon, 2, nullptr));
        box->setSize (width, height);
        const auto image = box->createComponentSnapshot (box->getLocalBounds(), true, 1.0f);
        // The same point that the test reads from the real box, which is why the size is passed
        // in. The alpha byte is masked off, leaving just the three colour channels.
        return image.getPixelAt (4, height - 4).getARGB() & 0xffffffu;
    }

    // Compares red, green and blue one by one and allows each a difference of 3, for small
    // rounding between the two ways of painting: 0x202020 and 0x232120 are the same colour,
    // 0x202020 and 0x242020 are not.
    bool sameColour (std::uint32_t a, std::uint32_t b)
    {
        for (int shift : { 0, 8, 16 })
            if (std::abs ((int) ((a >> shift) & 0xff) - (int) ((b >> shift) & 0xff)) > 3)
                return false;

        return true;
    }
}

TEST_F (ScannerWindow, ClearAllAsksInAThemedBoxCentredOverTheWindow)
{
    IsolatedUser user;
    const auto database = user.quelvoraData() / "PluginDatabase" / "plugin_database.xml";
    {
        juce::KnownPluginList list;
        juce::PluginDescription description;
        description.name = "Kept Effect";
        description.pluginFormatName = "VST3";
        description.fileOrIdentifier = "/opt/kept/Kept.vst3";
        description.uniqueId = 42;
        list.addType (description);
        std::filesystem::create_directories (database.parent_path());
        ASSERT_TRUE (list.createXml()->writeTo (juce::File (database.string())));
    }

    ScannerProcess scanner (user, {});
    const auto window = x11::waitForWindowOf (scanner.pid(), windowTimeout);
    ASSERT_TRUE (window.has_value());
    // Moves the window off the screen's centre, so that a box centred on the screen cannot pass. A
    // 920 x 650 window at (60, 40) has its centre at (520, 365), while that of a 1920 x 1080
    // screen is (960, 540).
    ASSERT_TRUE (x11::moveTo (*window, 60, 40));
    const auto main = x11::geometry (*window);

    // Clear All is the rightmost button of the footer dock.
    const auto clearAll = [&]
    {
        const auto at = quelvora::test::scannercontent::layoutIn (main.width, main.height).clearAll.getCentre();
        x11::clickAt (*window, at.x, at.y);
    };

    // The order matters: Escape must find the entry still in the file, and Return then removes it.
    // The other way round, the Escape round would start with an already cleared file and fail.
    for (const auto& [key, clears] : { std::pair { "Escape", false }, std::pair { "Return", true } })
    {
        clearAll();
        const auto box = x11::waitForSecondWindow (scanner.pid(), *window);
        ASSERT_TRUE (box.has_value()) << "no confirmation for " << key;

        const auto placed = x11::geometry (*box);
        EXPECT_NEAR (placed.x + placed.width / 2, main.x + main.width / 2, 1) << key;
        EXPECT_NEAR (placed.y + placed.height / 2, main.y + main.height / 2, 1) << key;

        // The box wears the message dialog's face: the same box made here, in the same default theme,
        // paints the same colour in its corner, away from text and icon.
        const auto face = x11::capture (*box);
        // Stops at an empty capture before the corner pixel is read from it.
        ASSERT_GT (face.width, 10);
        EXPECT_TRUE (sameColour (face.at (4, face.height - 4), themedBoxCorner (face.width, face.height))) << key;

        ASSERT_TRUE (x11::pressKey (*box, key));
        EXPECT_TRUE (x11::waitForWindowGone (scanner.pid(), *box)) << key << " did not close the box";

        // Cancel writes nothing, so the file reads the same at once; Clear All writes it.
        const auto cleared = [&] { return readFile (database).find ("Kept Effect") == std::string::npos; };
        // Polling suits only the round that expects a change. In the Escape round the condition is
        // meant to stay false, so waiting for it would use up the whole timeout.
        EXPECT_EQ (clears ? waitUntil (cleared) : cleared(), clears) << key << "\n" << readFile (database);
    }

    x11::clickScannerCloseButton (*window);
    EXPECT_EQ (scanner.waitForExit (std::chrono::seconds (15)).value_or (-1), 0);
}
