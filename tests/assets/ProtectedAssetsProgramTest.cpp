// The real program with its valid embedded art: the protected library is never reached, so nothing
// is mounted and the cache folder is never made.
#include "tests/support/ScannerProcess.h"
#include "tests/support/X11Window.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quelvora::test;

TEST (ProtectedAssetsInTheProgram, AnInteractiveRunCreatesNoCacheAndLogsNoAssetLine)
{
    ASSERT_TRUE (x11::displayAvailable()) << "window tests need an X display (the test command starts Xvfb)";

    IsolatedUser user;
    ScannerProcess scanner (user, {});
    ASSERT_TRUE (scanner.started());

    const auto window = x11::waitForWindowOf (scanner.pid(), std::chrono::seconds (20));
    ASSERT_TRUE (window.has_value()) << scanner.standardError();
    // The window paints its title bar, logo and buttons before it goes.
    EXPECT_TRUE (x11::waitForPictureAtRest (*window));
    scanner.kill();

    const auto files = user.filesWritten();
    const auto log = std::find_if (files.begin(), files.end(), [] (const std::string& f) { return f.size() >= 7 && f.substr (f.size() - 7) == "log.txt"; });
    ASSERT_NE (log, files.end()) << "the interactive run keeps a log";

    for (const auto& file : files)
    {
        EXPECT_EQ (file.find ("ProtectedAssets"), std::string::npos) << file;
        EXPECT_EQ (readFile (user.root() / file).find ("[ASSETS]"), std::string::npos) << file;
    }

    EXPECT_FALSE (std::filesystem::exists (user.cacheHome() / "quelvora" / "Cache" / "ProtectedAssets"));
    EXPECT_EQ (scanner.standardOutput().find ("[ASSETS]"), std::string::npos);
    EXPECT_EQ (scanner.standardError().find ("[ASSETS]"), std::string::npos);
}
