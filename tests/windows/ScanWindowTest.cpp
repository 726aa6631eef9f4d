// The real program under Xvfb: the user clicks "Scan Plug-ins" in the scanner window and the scan runs
// to its end over the test plug-ins in the user's ~/.vst3 and ~/.lv2.
#include "tests/scanning/ScanFixtures.h"
#include "tests/scanning/ScannerContentGeometry.h"
#include "tests/support/ScannerProcess.h"
#include "tests/support/ScannerWindowGeometry.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/X11Window.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <random>
#include <regex>
#include <set>
#include <thread>

using namespace quelvora::test;
namespace fixtures = quelvora::test::fixtures;

namespace
{
    void clickScanButton (const std::string& window)
    {
        const auto size = x11::geometry (window);
        const auto at = scannercontent::layoutIn (size.width, size.height).scan.getCentre();
        x11::clickAt (window, at.x, at.y);
    }

    void clickRescanVerifiedToggle (const std::string& window)
    {
        const auto size = x11::geometry (window);
        const auto at = scannercontent::onRescanVerified (scannercontent::layoutIn (size.width, size.height));
        x11::clickAt (window, at.x, at.y);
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

    /** The count of the scan's completion line once the log has it; none when the time runs out. */
    std::optional<int> waitForCompletedCount (const IsolatedUser& user, std::chrono::seconds timeout = std::chrono::seconds (30))
    {
        std::optional<int> count;
        waitUntil ([&] { count = completedCount (user); return count.has_value(); }, timeout);
        return count;
    }
}

TEST (ScanWindow, ClickingScanPluginsScansTheFixturesAndShowsTheCatalogueCount)
{
    ASSERT_TRUE (x11::displayAvailable()) << "window tests need an X display (the test command starts Xvfb)";

    IsolatedUser user;
    fixtures::copyVst3Bundle ("QuelvoraTestInstrument", user.home() / ".vst3");
    fixtures::copyVst3Bundle ("QuelvoraTestEffect", user.home() / ".vst3");
    fixtures::installExampleAmp (user.home());

    ScannerProcess scanner (user, {});
    const auto window = x11::waitForWindowOf (scanner.pid(), std::chrono::seconds (20));
    ASSERT_TRUE (window.has_value()) << scanner.standardError();

    clickScanButton (*window);

    const auto count = waitForCompletedCount (user);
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

    x11::clickScannerCloseButton (*window);
    EXPECT_EQ (scanner.waitForExit (std::chrono::seconds (15)).value_or (-1), 0);
}

// A manifest in the user's LV2 folder nested far deeper than the framework's Turtle reader's stack can
// follow: the scanner refuses it before its LV2 host reads it, so the window opens, the scan runs to
// its end over everything else, and the log names the refused file.
TEST (ScanWindow, ANestedLv2ManifestIsRefusedAndTheRestIsScanned)
{
    ASSERT_TRUE (x11::displayAvailable()) << "window tests need an X display (the test command starts Xvfb)";

    IsolatedUser user;
    fixtures::installExampleAmp (user.home());

    std::string manifest = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n<urn:evil> a lv2:Plugin ; lv2:binary <evil.so> ; <urn:p> ";

    for (int i = 0; i < 20000; ++i)
        manifest += "[ <urn:p> ";

    manifest += std::string (20000, ']') + " .";
    const auto evil = user.home() / ".lv2" / "evil.lv2" / "manifest.ttl";
    writeFile (evil, manifest);

    ScannerProcess scanner (user, {});
    const auto window = x11::waitForWindowOf (scanner.pid(), std::chrono::seconds (20));
    ASSERT_TRUE (window.has_value()) << scanner.standardError();

    clickScanButton (*window);

    const auto count = waitForCompletedCount (user);
    const auto log = readFile (user.logFile());
    ASSERT_TRUE (count.has_value()) << log;
    EXPECT_EQ (*count, 1);
    // The log writes the home folder as a placeholder.
    EXPECT_NE (log.find ("[PLUGIN SCANNER] Refused an LV2 data file: <USER_HOME>/.lv2/evil.lv2/manifest.ttl nests deeper than"),
               std::string::npos) << log;

    x11::clickScannerCloseButton (*window);
    EXPECT_EQ (scanner.waitForExit (std::chrono::seconds (15)).value_or (-1), 0);
}

namespace
{
    /** The catalogue a database file holds. */
    juce::Array<juce::PluginDescription> catalogueIn (const juce::File& database)
    {
        juce::KnownPluginList list;

        if (const auto xml = juce::parseXML (database))
            list.recreateFromXml (*xml);

        return list.getTypes();
    }

    /** The names and files of the entries that the database lacks (the framework's duplicate test). */
    juce::StringArray entriesMissingFrom (const juce::File& database, const juce::Array<juce::PluginDescription>& entries)
    {
        const auto held = catalogueIn (database);
        juce::StringArray missing;

        for (const auto& entry : entries)
            if (std::none_of (held.begin(), held.end(), [&] (const juce::PluginDescription& d) { return d.isDuplicateOf (entry); }))
                missing.add (entry.fileOrIdentifier);

        return missing;
    }
}

// The scanner killed (as by the out-of-memory killer or a power cut) at random moments of a "Rescan
// Verified" scan: the next start always finds every verified entry again, although the killed scan
// had emptied the database. A rescan finds the same entries in the files it re-examines, so every
// entry must be there after every kill.
TEST (ScanWindow, KillingTheScannerDuringARescanLosesNoVerifiedEntry)
{
    ASSERT_TRUE (x11::displayAvailable()) << "window tests need an X display (the test command starts Xvfb)";

    constexpr int kills = 30;
    IsolatedUser user;
    const auto databaseFolder = user.quelvoraData() / "PluginDatabase";
    const juce::File database (juce::String ((databaseFolder / "plugin_database.xml").string()));

    for (int i = 0; i < 8; ++i)
        fixtures::copyVst3Bundle ("QuelvoraTestEffect", user.home() / ".vst3", "Effect" + std::to_string (i));

    // The verified catalogue, from an ordinary scan; its length sets the range of the kills.
    std::chrono::milliseconds scanDuration {};
    {
        ScannerProcess scanner (user, {});
        const auto window = x11::waitForWindowOf (scanner.pid(), std::chrono::seconds (20));
        ASSERT_TRUE (window.has_value()) << scanner.standardError();

        const auto start = std::chrono::steady_clock::now();
        clickScanButton (*window);

        waitUntil ([&] { return completedCount (user).has_value(); }, std::chrono::seconds (12));

        scanDuration = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start);
        ASSERT_EQ (completedCount (user).value_or (-1), 8);
        x11::clickScannerCloseButton (*window);
        ASSERT_EQ (scanner.waitForExit (std::chrono::seconds (15)).value_or (-1), 0);
    }

    const auto verified = catalogueIn (database);
    ASSERT_EQ (verified.size(), 8);

    std::mt19937 random (20261226);
    std::uniform_int_distribution<int> delayMs (0, (int) scanDuration.count() * 4 / 5);
    int killsDuringTheRescan = 0;

    for (int run = 0; run <= kills; ++run)
    {
        SCOPED_TRACE ("start after kill " + std::to_string (run));

        // Only the kills quarantine files here (through the pedal file), and each rescan below wants
        // all of them scanned.
        std::filesystem::remove (databaseFolder / "scanner_pedal.txt");

        ScannerProcess scanner (user, {});
        const auto window = x11::waitForWindowOf (scanner.pid(), std::chrono::seconds (20));
        ASSERT_TRUE (window.has_value()) << scanner.standardError();

        // The window shows once the catalogue is loaded and what a killed rescan set aside is committed.
        ASSERT_EQ (entriesMissingFrom (database, verified).joinIntoString (", "), "");

        if (run == kills)
        {
            x11::clickScannerCloseButton (*window);
            EXPECT_EQ (scanner.waitForExit (std::chrono::seconds (15)).value_or (-1), 0);
            break;
        }

        clickRescanVerifiedToggle (*window);
        clickScanButton (*window);

        // Every other kill comes at a random moment of the scan; the others come the moment the rescan
        // has taken the verified entries out of the database, however fast the workers are.
        if (run % 2 == 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (delayMs (random)));
        else
            waitUntil ([&] { return ! entriesMissingFrom (database, verified).isEmpty(); }, std::chrono::seconds (10));

        scanner.kill();

        if (! entriesMissingFrom (database, verified).isEmpty())
            ++killsDuringTheRescan;
    }

    // Many kills came while the rescan had verified entries out of the database.
    EXPECT_GE (killsDuringTheRescan, kills / 3);
}

// The scanner killed while a worker hangs in a plug-in that started a helper process: neither the
// worker nor the helper lives on, and no temporary folder is left behind.
TEST (ScanWindow, KillingTheScannerWhileAWorkerHangsLeavesNoProcessOrFolderBehind)
{
    ASSERT_TRUE (x11::displayAvailable()) << "window tests need an X display (the test command starts Xvfb)";

    IsolatedUser user;
    const auto hanging = (user.home() / ".vst3" / "QuelvoraHangingPlugin.vst3").string();
    fixtures::installExampleAmp (user.home());

    // The system's temporary folder, as every process of the scanner sees it.
    const auto temporary = user.root() / "tmp";
    std::filesystem::create_directories (temporary);

    // First a whole scan whose LV2 worker ends normally, then one killed while its VST3 worker hangs.
    for (const auto killed : { false, true })
    {
        SCOPED_TRACE (killed ? "killed" : "completed");

        if (killed)
            fixtures::copyVst3Bundle ("QuelvoraHangingPlugin", user.home() / ".vst3");

        ScannerProcess scanner (user, {}, { { "TMPDIR", temporary.string() } });
        const auto window = x11::waitForWindowOf (scanner.pid(), std::chrono::seconds (20));
        ASSERT_TRUE (window.has_value()) << scanner.standardError();
        clickScanButton (*window);

        if (! killed)
        {
            ASSERT_TRUE (waitForCompletedCount (user).has_value());
            x11::clickScannerCloseButton (*window);
            EXPECT_EQ (scanner.waitForExit (std::chrono::seconds (15)).value_or (-1), 0);
            continue;
        }

        // The worker and the helper its plug-in started.
        ASSERT_TRUE (waitUntil ([&] { return processesMentioning (hanging).size() >= 2; }, std::chrono::seconds (20)));
        scanner.kill();

        EXPECT_TRUE (waitUntil ([&] { return processesMentioning (hanging).empty(); }, std::chrono::seconds (5)))
            << processesMentioning (hanging).size() << " processes left";
    }

    std::vector<std::string> left;

    for (const auto& entry : std::filesystem::directory_iterator (temporary))
        left.push_back (entry.path().filename().string());

    EXPECT_TRUE (left.empty()) << left.front();

    // The LV2 specification bundles are in the user's cache instead, written once for all processes.
    std::vector<std::string> cached;

    for (const auto& entry : std::filesystem::directory_iterator (user.cacheHome()))
        if (std::filesystem::exists (entry.path() / "instance-access.lv2" / "manifest.ttl"))
            cached.push_back (entry.path().filename().string());

    ASSERT_EQ (cached.size(), 1u);
    EXPECT_EQ (cached.front().rfind ("juce-lv2-resources-", 0), 0u) << cached.front();
}

// The scanner killed with SIGKILL while its worker hangs in a plug-in that ignores and blocks every
// signal and whose helpers left the worker's session, one of them its parent too: within two seconds
// none of them is left.
TEST (ScanWindow, KillingTheScannerEndsAPluginThatRefusesSignalsWithAllItsHelpers)
{
    ASSERT_TRUE (x11::displayAvailable()) << "window tests need an X display (the test command starts Xvfb)";

    IsolatedUser user;
    const auto plugin = fixtures::copyVst3Bundle ("QuelvoraOutlivingPlugin", user.home() / ".vst3").string();

    ScannerProcess scanner (user, {});
    const auto window = x11::waitForWindowOf (scanner.pid(), std::chrono::seconds (20));
    ASSERT_TRUE (window.has_value()) << scanner.standardError();
    clickScanButton (*window);

    // The worker, the helper in a session of its own with its child, and the helper whose parent left.
    ASSERT_TRUE (waitUntil ([&] { return processesMentioning (plugin).size() >= 4; }, std::chrono::seconds (20)));
    scanner.kill();

    EXPECT_TRUE (waitUntil ([&] { return processesMentioning (plugin).empty(); }, std::chrono::seconds (2)))
        << processesMentioning (plugin).size() << " processes left";

    for (const auto pid : processesMentioning (plugin))
        ::kill (pid, SIGKILL);
}

// A plug-in that reads every socket pair another process handed it, until the socket ends: the
// scanner's message queue is not among them, so the scan ends, the window still answers and closes.
TEST (ScanWindow, APluginReadingInheritedSocketsLeavesTheScannerResponsive)
{
    ASSERT_TRUE (x11::displayAvailable()) << "window tests need an X display (the test command starts Xvfb)";

    IsolatedUser user;
    fixtures::copyVst3Bundle ("QuelvoraSocketReadingPlugin", user.home() / ".vst3");

    ScannerProcess scanner (user, {});
    const auto window = x11::waitForWindowOf (scanner.pid(), std::chrono::seconds (20));
    ASSERT_TRUE (window.has_value()) << scanner.standardError();
    clickScanButton (*window);

    ASSERT_TRUE (waitForCompletedCount (user).has_value());
    x11::clickScannerCloseButton (*window);
    EXPECT_EQ (scanner.waitForExit (std::chrono::seconds (15)).value_or (-1), 0);
}

namespace
{
    /** How many lines of the shared process log hold the text. */
    int logLinesWith (const IsolatedUser& user, const std::string& text)
    {
        const auto log = readFile (user.quelvoraData() / "Logs" / "log.txt");
        int count = 0;

        for (auto at = log.find (text); at != std::string::npos; at = log.find (text, at + text.size()))
            ++count;

        return count;
    }
}

// Two scanner windows of one user, as someone with two windows open would use them: while one scans
// (held up by a plug-in that hangs), the other can neither scan nor change the catalogue and says so;
// once the first is done, the second scans its custom folder on top of what the first committed, and
// the first, now behind, closes without taking anything away. Then a "Rescan Verified" of a new
// window is killed while the second window is open, and every verified entry is still there when
// the second one closes.
TEST (ScanWindow, TwoWindowsOnOneDatabaseLoseNothingAndQuarantineNoGoodPlugin)
{
    ASSERT_TRUE (x11::displayAvailable()) << "window tests need an X display (the test command starts Xvfb)";

    IsolatedUser user;
    const auto databaseFolder = user.quelvoraData() / "PluginDatabase";
    const juce::File database (juce::String ((databaseFolder / "plugin_database.xml").string()));
    const auto inUse = "[PLUGIN SCANNER] Another scanner window is using the plug-in database. Try again once it has finished.";

    for (int i = 0; i < 3; ++i)
        fixtures::copyVst3Bundle ("QuelvoraTestEffect", user.home() / ".vst3", "Effect" + std::to_string (i));

    fixtures::installExampleAmp (user.home());
    const auto custom = user.root() / "custom plug-ins";
    const auto instrument = fixtures::copyVst3Bundle ("QuelvoraTestInstrument", custom).string();
    writeFile (databaseFolder / "custom_folders.txt", custom.string());

    const auto installHanging = [&] { return fixtures::copyVst3Bundle ("QuelvoraHangingPlugin", user.home() / ".vst3").string(); };
    const auto hanging = installHanging();
    const auto hangs = [&] { return ! processesMentioning (hanging).empty(); };

    // The first window scans and is held up by the hanging plug-in.
    // The windows stand side by side, so that a click meant for one never lands on the other.
    const auto openApart = [] (ScannerProcess& process, int x, int y)
    {
        auto window = x11::waitForWindowOf (process.pid(), std::chrono::seconds (20));

        if (window.has_value() && ! x11::moveTo (*window, x, y))
            window.reset();

        return window;
    };

    auto first = std::make_unique<ScannerProcess> (user, std::vector<std::string> {});
    const auto firstWindow = openApart (*first, 0, 0);
    ASSERT_TRUE (firstWindow.has_value()) << first->standardError();
    clickScanButton (*firstWindow);
    ASSERT_TRUE (waitUntil (hangs, std::chrono::seconds (30)));

    // The second window's scan is refused, and it starts no worker.
    ScannerProcess second (user, {});
    const auto secondWindow = openApart (second, 960, 400);
    ASSERT_TRUE (secondWindow.has_value()) << second.standardError();
    clickScanButton (*secondWindow);
    ASSERT_TRUE (waitUntil ([&] { return logLinesWith (user, inUse) == 1; }, std::chrono::seconds (10)));
    EXPECT_TRUE (processesMentioning (instrument).empty());

    // The first one's scan is cancelled; the hanging plug-in leaves the machine.
    clickScanButton (*firstWindow);
    ASSERT_TRUE (waitUntil ([&] { return logLinesWith (user, "Scan cancelled safely.") == 1; }, std::chrono::seconds (20)));
    std::filesystem::remove_all (hanging);

    clickScanButton (*secondWindow);
    ASSERT_TRUE (waitUntil ([&] { return completedCount (user).has_value(); }, std::chrono::seconds (60)));

    const auto everything = catalogueIn (database);
    juce::StringArray files;

    for (const auto& type : everything)
        files.addIfNotAlreadyThere (type.fileOrIdentifier);

    EXPECT_EQ (files.size(), 5) << files.joinIntoString (", ");
    EXPECT_TRUE (files.contains (instrument));
    EXPECT_TRUE (files.contains (fixtures::exampleAmpIdentifier));

    // The first window, whose catalogue is now the older one, closes without taking anything away.
    x11::clickScannerCloseButton (*firstWindow);
    ASSERT_EQ (first->waitForExit (std::chrono::seconds (15)).value_or (-1), 0);
    EXPECT_EQ (entriesMissingFrom (database, everything).joinIntoString (", "), "");

    // A new window rescans and is killed while the rescan has the verified entries out of the
    // database; the second window, still open, leaves what the rescan set aside alone until it takes
    // the database itself, when it closes.
    installHanging();
    first = std::make_unique<ScannerProcess> (user, std::vector<std::string> {});
    const auto rescanWindow = openApart (*first, 0, 0);
    ASSERT_TRUE (rescanWindow.has_value()) << first->standardError();
    clickRescanVerifiedToggle (*rescanWindow);
    clickScanButton (*rescanWindow);
    ASSERT_TRUE (waitUntil (hangs, std::chrono::seconds (30)));
    clickScanButton (*secondWindow);
    ASSERT_TRUE (waitUntil ([&] { return logLinesWith (user, inUse) == 2; }, std::chrono::seconds (10)));
    ASSERT_FALSE (entriesMissingFrom (database, everything).isEmpty()) << "the rescan has the entries out";
    first->kill();

    x11::clickScannerCloseButton (*secondWindow);
    ASSERT_EQ (second.waitForExit (std::chrono::seconds (15)).value_or (-1), 0);
    EXPECT_EQ (entriesMissingFrom (database, everything).joinIntoString (", "), "");
    EXPECT_FALSE (std::filesystem::exists (databaseFolder / "plugin_database.xml.rescan"));

    // No good plug-in was quarantined along the way.
    juce::KnownPluginList onDisk;

    if (const auto xml = juce::parseXML (database))
        onDisk.recreateFromXml (*xml);

    for (const auto& file : onDisk.getBlacklistedFiles())
        EXPECT_EQ (file, juce::String (hanging)) << "only the plug-in a killed scan died on";
}
