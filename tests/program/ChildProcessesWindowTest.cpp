// What the program leaves running when it ends: nothing it started. The window system asks the
// desktop's settings (the scale factor, the theme name) of a settings program while the window opens,
// and waits for each answer only a moment; a settings program that answers later is ended and reaped
// by the scanner, so it neither runs on nor falls to whoever adopts the scanner's children.
#include "tests/crash/CrashTestSupport.h"
#include "tests/support/ScannerProcess.h"
#include "tests/support/X11Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace quelvora::test;
namespace fs = std::filesystem;

TEST (ChildProcesses, ASettingsQueryThatAnswersTooLateEndsWithTheScanner)
{
    ASSERT_TRUE (x11::displayAvailable()) << "window tests need an X display (the test command starts Xvfb)";

    // The settings program is looked for at a fixed path: a mount namespace of the scanner's own puts
    // the slow stand-in there, which takes the right to make one.
    if (std::system ("unshare --mount true > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs the right to make a mount namespace (the test command runs as root in CI)";

    IsolatedUser user;
    const auto standIns = user.root() / "settings-programs";
    fs::create_directories (standIns);
    fs::copy_file (QUELVORA_SLOW_SETTINGS_QUERY, standIns / "gsettings");
    const auto queries = user.root() / "queries.txt";

    crash::AdoptedOrphans orphans;
    {
        // unshare and the shell exec in turn, so the scanner keeps the process id started here.
        ScannerProcess scanner (user,
                                { "--mount", "--", "/bin/sh", "-c", "mount --bind \"$1\" /usr/bin && exec \"$2\"",
                                  "sh", standIns.string(), scannerExecutable() },
                                { { "QUELVORA_TEST_SETTINGS_QUERY_LOG", queries.string() } },
                                "/usr/bin/unshare");
        const auto window = x11::waitForWindowOf (scanner.pid(), std::chrono::seconds (20));
        ASSERT_TRUE (window.has_value()) << scanner.standardError();

        x11::clickScannerCloseButton (*window);
        ASSERT_EQ (scanner.waitForExit (std::chrono::seconds (15)), std::optional<int> (0)) << scanner.standardError();
    }

    std::ifstream asked (queries);
    int count = 0;

    for (std::string line; std::getline (asked, line);)
        ++count;

    ASSERT_GT (count, 0) << "the window asked the stand-in nothing, so this run shows nothing";

    // The stand-in answers after three seconds; one left behind would end here with 1.
    EXPECT_EQ (orphans.reapAll (std::chrono::seconds (6)), std::vector<int> {}) << count << " queries were asked";
}
