// The life-cycle test's desktop exercise: the instrument's editor stays on the desktop for a minute. It
// is left out of the default test run; run it with ctest -L manual.
#include "tests/generator_sounds/LifecycleProbeRun.h"
#include "tests/support/X11Window.h"

#include <gtest/gtest.h>

using namespace quelvora::test;

TEST (LifecycleTestOnTheDesktop, ShowsTheEditorForAMinuteAndPasses)
{
    ASSERT_TRUE (x11::displayAvailable()) << "the desktop exercise needs an X display (the test command starts Xvfb)";

    const auto started = std::chrono::steady_clock::now();
    const auto run = runLifecycleTest ("desktop", R"({ "editor": true })", true, std::nullopt, std::chrono::seconds (150));

    EXPECT_EQ (run.process.exitCode, 0) << run.process.standardError;
    const auto lines = run.lines();
    EXPECT_EQ (lines.joinIntoString ("\n").upToFirstOccurrenceOf ("\nRendering", false, false),
               "RUNNING native instrument lifecycle\nExercise=desktop\nCreating QuelvoraTestInstrument\n"
               "Preparing default supported buses\nDesktop peer attached; native editor is visible");
    EXPECT_EQ (lines.joinIntoString ("\n").fromLastOccurrenceOf ("Capturing state\n", false, false).fromFirstOccurrenceOf ("\n", false, false),
               "Destroying native editor\nNative editor destroy ms=<ms>\nDestroying native instance\nRESULT: PASS");
    EXPECT_GE (std::chrono::steady_clock::now() - started, std::chrono::seconds (60));
}
