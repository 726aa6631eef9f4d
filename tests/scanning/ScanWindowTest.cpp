// The real program under Xvfb: the user clicks "Scan Plug-ins" in the scanner window and the scan runs
// to its end over the test plug-ins in the user's ~/.vst3 and the installed LV2 plug-ins.
#include "tests/scanning/ScanFixtures.h"
#include "tests/support/ScannerProcess.h"
#include "tests/support/ScannerWindowGeometry.h"
#include "tests/support/X11Window.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <regex>
#include <thread>

using namespace quelvora::test;
namespace fixtures = quelvora::test::fixtures;

namespace
{
    // The window has a 1-pixel frame; the scan button is the rightmost control of the status row,
    // 12 pixels in from the content's right and bottom edges, 150 by 33 pixels.
    void clickScanButton (const std::string& window)
    {
        const auto size = x11::geometry (window);
        x11::clickAt (window, size.width - 1 - 12 - 75, size.height - 1 - 12 - 16);
    }

    void clickCloseButton (const std::string& window)
    {
        const auto centre = scannerwindow::buttonCentre (x11::geometry (window).width, scannerwindow::closeButton);
        x11::clickAt (window, centre.x, centre.y);
    }

    /** The count of the first "Scan complete." line of the process log, once the log has one. */
    std::optional<int> completedCount (const IsolatedUser& user)
    {
        static const std::regex completed (R"(\[PLUGIN SCANNER\] Scan complete\. Found (\d+) plugins\.)");
        const auto log = readFile (user.quelvoraData() / "Logs" / "log.txt");
        std::smatch match;

        if (std::regex_search (log, match, completed))
            return std::stoi (match[1]);

        return std::nullopt;
    }
}

TEST (ScanWindow, ClickingScanPluginsScansTheFixturesAndShowsTheCatalogueCount)
{
    ASSERT_TRUE (x11::displayAvailable()) << "window tests need an X display (the test command starts Xvfb)";

    IsolatedUser user;
    fixtures::copyVst3Bundle ("QuelvoraTestInstrument", user.home() / ".vst3");
    fixtures::copyVst3Bundle ("QuelvoraTestEffect", user.home() / ".vst3");

    ScannerProcess scanner (user, {});
    const auto window = x11::waitForWindowOf (scanner.pid(), std::chrono::seconds (20));
    ASSERT_TRUE (window.has_value()) << scanner.standardError();

    clickScanButton (*window);

    std::optional<int> count;

    for (int i = 0; i < 600 && ! count; ++i)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        count = completedCount (user);
    }

    ASSERT_TRUE (count.has_value()) << readFile (user.quelvoraData() / "Logs" / "log.txt");

    juce::KnownPluginList database;
    const auto xml = juce::parseXML (juce::File (juce::String ((user.quelvoraData() / "PluginDatabase" / "plugin_database.xml").string())));
    ASSERT_NE (xml, nullptr);
    database.recreateFromXml (*xml);

    EXPECT_EQ (*count, database.getNumTypes());
    EXPECT_GE (*count, 3);

    juce::StringArray files;
    for (const auto& type : database.getTypes())
        files.add (type.fileOrIdentifier);

    EXPECT_TRUE (files.contains ((user.home() / ".vst3" / "QuelvoraTestInstrument.vst3").c_str()));
    EXPECT_TRUE (files.contains (fixtures::exampleAmpIdentifier));
    EXPECT_TRUE (std::filesystem::exists (user.quelvoraData() / "PluginDatabase" / "plugin_scan_report.log"));

    clickCloseButton (*window);
    EXPECT_EQ (scanner.waitForExit (std::chrono::seconds (15)).value_or (-1), 0);
}
