// A scan of many plug-ins with an approved report waiting and an endpoint that answers 500: the
// scanner window hands the report to one upload process at its start, its workers hand nothing on,
// and after the failed upload no run asks the endpoint again until the pause has passed.
#include "crash/CrashReportEndpoint.h"
#include "tests/crash/CrashTestSupport.h"
#include "tests/crash/LoopbackEndpoint.h"
#include "tests/crash/ReportStoreFixture.h"
#include "tests/scanning/ScanFixtures.h"
#include "tests/scanning/ScannerContentGeometry.h"
#include "tests/support/X11Window.h"

#include <gtest/gtest.h>

using namespace quelvora::test;
using namespace quelvora::test::crash;
using quelvora::CrashReports;

TEST_F (ReportStore, AScanOfFortyPluginsAsksAFailingEndpointOnceAndThenWaitsForThePause)
{
   #if ! QUELVORA_CRASH_REPORT_TEST_ENDPOINT_BUILD
    GTEST_SKIP() << "needs a build with -DQUELVORA_CRASH_REPORT_TEST_ENDPOINT=ON (dev.sh test makes one)";
   #endif
    ASSERT_TRUE (x11::displayAvailable()) << "window tests need an X display (the test command starts Xvfb)";

    constexpr int plugins = 40;

    for (int i = 0; i < plugins; ++i)
        fixtures::copyVst3Bundle ("QuelvoraTestEffect", user.home() / ".vst3", "Effect" + std::to_string (i));

    AdoptedOrphans orphans;
    const auto record = addApprovedReport();
    LoopbackEndpoint server (std::vector<ScriptedAnswer> (plugins * 3, { 500, "", {} }));
    const std::map<std::string, std::string> endpoint { { "QUELVORA_CRASH_REPORT_ENDPOINT", server.base() } };

    {
        ScannerProcess scanner (user, {}, endpoint);
        const auto window = x11::waitForWindowOf (scanner.pid(), std::chrono::seconds (20));
        ASSERT_TRUE (window.has_value()) << scanner.standardError();

        const auto size = x11::geometry (*window);
        const auto at = scannercontent::layoutIn (size.width, size.height).scan.getCentre();
        x11::clickAt (*window, at.x, at.y);

        ASSERT_TRUE (waitForLogLine (user, "Scan complete.", std::chrono::seconds (120)))
            << readFile (user.logFile());
        x11::clickScannerCloseButton (*window);
        ASSERT_EQ (scanner.waitForExit (std::chrono::seconds (15)).value_or (-1), 0);
    }

    // The one upload process the window started has ended; it was the only request.
    EXPECT_EQ (orphans.reapAll (std::chrono::seconds (20)), std::vector<int> { 0 }) << "reaped: " << orphans.reapedNames();
    EXPECT_EQ (server.requests().size(), 1u);
    EXPECT_FALSE (CrashReports::sibling (record, "sent.json").exists());

    // Another upload run, as the next start or an approval would start, waits for the pause.
    const auto pause = asFile (store()).getChildFile (quelvora::crashupload::pauseFileName);
    ASSERT_TRUE (pause.existsAsFile());
    EXPECT_EQ (runScanner (user, { "--quelvora-crash-report-worker" }, std::chrono::seconds (30), endpoint).exitCode, 0);
    EXPECT_EQ (server.requests().size(), 1u);

    // Once the pause has passed (its end moved into the past), the next run asks again, and the pause
    // that follows is twice as long.
    auto kept = juce::JSON::parse (pause);
    kept.getDynamicObject()->setProperty ("until", CrashReports::timeText (juce::Time::getCurrentTime() - juce::RelativeTime::seconds (1)));
    ASSERT_TRUE (quelvora::writeJson (pause, kept));
    EXPECT_EQ (runScanner (user, { "--quelvora-crash-report-worker" }, std::chrono::seconds (30), endpoint).exitCode, 0);
    EXPECT_EQ (server.requests().size(), 2u);
    EXPECT_EQ ((int) juce::JSON::parse (pause)["pause_seconds"], 120);
}
