// Black-box tests of the start-up dispatch: the real executable, started in each role.
#include "tests/support/ScannerProcess.h"

#include <gtest/gtest.h>

using namespace quelvora::test;

namespace
{
    // One start of the executable: its arguments and the code it must end with.
    struct RoleCase
    {
        const char* description;
        std::vector<std::string> arguments;
        int expectedExitCode;
    };

    // GoogleTest prints a failing parameter through this operator. It is found by
    // argument-dependent lookup, so it must stay in the namespace of RoleCase.
    std::ostream& operator<< (std::ostream& stream, const RoleCase& roleCase)
    {
        return stream << roleCase.description;
    }

    class StartupRoles : public ::testing::TestWithParam<RoleCase> {};
}

TEST_P (StartupRoles, EndWithTheirExitCodeAndWriteNothing)
{
    IsolatedUser user;
    const auto& roleCase = GetParam();

    const auto result = runScanner (user, roleCase.arguments, std::chrono::seconds (20));

    EXPECT_FALSE (result.timedOut);
    EXPECT_EQ (result.exitCode, roleCase.expectedExitCode);
    // Crash-capture files are left out of the count, so the check covers whatever else the role
    // wrote.
    const auto files = withoutCrashCaptureFiles (result.files);
    EXPECT_TRUE (files.empty()) << "first file written: " << (files.empty() ? "" : files.front());
}

// The codes tell the roles apart: 42 is a scan worker refusing an incomplete request, 44 the
// generator-sound worker, 2 a refused life-cycle test. Rank decides between two roles, not
// position: the life-cycle option wins although it comes second. A role's name inside a longer
// argument does not count, so the last case ends with 42.
INSTANTIATE_TEST_SUITE_P (Dispatch, StartupRoles, ::testing::Values (
    RoleCase { "scan worker without plug-in or output", { "--plugin-scan-worker" }, 42 },
    RoleCase { "scan worker with an empty plug-in", { "--plugin-scan-worker", "--plugin=", "--output=/tmp/none.xml" }, 42 },
    RoleCase { "generator-sound worker", { "--generator-sound-worker" }, 44 },
    RoleCase { "life-cycle test with a blank instead of =", { "--native-instrument-lifecycle-probe", "--report", "/tmp/quelvora-r.txt" }, 2 },
    RoleCase { "life-cycle test with a relative report", { "--native-instrument-lifecycle-probe", "--report=r.txt" }, 2 },
    RoleCase { "life-cycle test before a worker option", { "--plugin-scan-worker", "--native-instrument-lifecycle-probe" }, 2 },
    RoleCase { "crash review with nothing to review", { "--quelvora-crash-review" }, 0 },
    RoleCase { "crash review before the scan worker", { "--quelvora-crash-review", "--plugin-scan-worker" }, 0 },
    RoleCase { "crash-report upload", { "--quelvora-crash-report-worker" }, 0 },
    RoleCase { "embedded generator text before a real scan worker",
               { "--input=/tmp/--generator-sound-worker/x", "--plugin-scan-worker" }, 42 }));

TEST (StartupRoles, AnArgumentHoldingATabCanNeverBecomeAnotherRole)
{
    IsolatedUser user;
    const auto output = (user.root() / "result.xml").string();

    // Each argument reaches the worker whole: the text after the tab is part of the plug-in path, so
    // neither the crash review nor the life-cycle test may start.
    for (const auto* smuggled : { "\t--quelvora-crash-review", "\t--native-instrument-lifecycle-probe", "\n--quelvora-crash-report-worker" })
    {
        SCOPED_TRACE (smuggled);
        const auto result = runScanner (user, { "--plugin-scan-worker", std::string ("--plugin=/tmp/missing") + smuggled + ".vst3",
                                                "--format=VST3", "--output=" + output });

        EXPECT_FALSE (result.timedOut);
        // 43 shows that the scan worker accepted the request and then failed on the missing
        // plug-in. Had the text after the control character been split off, the crash review or
        // upload would have ended with 0 and the life-cycle test with 2.
        EXPECT_EQ (result.exitCode, 43);
    }
}

TEST (StartupRoles, LifecycleReportUnderTheHomeFolderCountsAsAbsolute)
{
    IsolatedUser user;

    // The instrument test has nothing to load here, so it ends failed (1), not refused (2).
    const auto result = runScanner (user, { "--native-instrument-lifecycle-probe", "--report=~/lifecycle.txt" });

    // 2 would mean that the path had been refused as relative, so 1 proves that the leading ~/ was
    // accepted.
    EXPECT_FALSE (result.timedOut);
    EXPECT_EQ (result.exitCode, 1);
}

TEST (StartupRoles, LifecycleRequestWithoutAbsoluteReportWritesNoReport)
{
    IsolatedUser user;
    const auto report = user.root() / "r.txt";

    // The path itself is absolute, so the refusal is due to its form alone: it stands as a
    // separate argument instead of following --report=.
    const auto result = runScanner (user, { "--native-instrument-lifecycle-probe", "--report", report.string() });

    EXPECT_EQ (result.exitCode, 2);
    EXPECT_FALSE (std::filesystem::exists (report));
}

TEST (StartupRoles, CrashReviewWithNothingToReviewQuitsAtOnce)
{
    IsolatedUser user;
    const auto started = std::chrono::steady_clock::now();

    const auto result = runScanner (user, { "--quelvora-crash-review" });

    EXPECT_EQ (result.exitCode, 0);
    // Stricter than the 20 seconds allowed for the run, and measured on a steady clock, which
    // changes to the system time do not affect.
    EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::seconds (10));
}
