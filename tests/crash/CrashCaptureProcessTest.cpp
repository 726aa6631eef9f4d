// Black-box tests of crash capture in the real executable: a worker that ends cleanly leaves only the
// installation identifier, one that crashes leaves its completed record and starts the review process.
#include "tests/crash/CrashTestSupport.h"
#include "tests/scanning/ScanFixtures.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <regex>

using namespace quelvora::test;
using namespace quelvora::test::crash;

TEST (CrashCapture, ACleanWorkerRunLeavesAnEmptyStoreAndKeepsTheIdentifier)
{
    IsolatedUser user;

    const auto first = runScanner (user, { "--plugin-scan-worker" });
    ASSERT_EQ (first.exitCode, 42);

    EXPECT_TRUE (fs::is_directory (storeFolder (user)));
    EXPECT_TRUE (fileNames (storeFolder (user)).empty()) << "record and metadata go with a clean end";
    const auto identifier = readFile (installationIdFile (user));
    EXPECT_TRUE (std::regex_match (identifier, std::regex ("[0-9a-f]{32}"))) << identifier;
    EXPECT_EQ (first.files, std::vector<std::string> { fs::relative (installationIdFile (user), user.root()).string() });

    // With the store and the identifier there, a worker's report is written only if it crashes: the
    // store folder is not even touched (any file created, renamed or deleted in it would change its
    // modification time).
    const auto storeChanged = fs::last_write_time (storeFolder (user));
    const auto second = runScanner (user, { "--plugin-scan-worker" });
    ASSERT_EQ (second.exitCode, 42);
    EXPECT_EQ (readFile (installationIdFile (user)), identifier) << "byte for byte";
    EXPECT_TRUE (fileNames (storeFolder (user)).empty());
    EXPECT_TRUE (fs::last_write_time (storeFolder (user)) == storeChanged) << "the store folder was written";
}

namespace
{
    class CrashingScanWorker : public ::testing::TestWithParam<bool> {};
}

// In a fresh home (the worker makes the store) and in one whose store a scanner has made already (the
// worker's record is unnamed until its crash path names it).
TEST_P (CrashingScanWorker, InThePluginEntryLeavesOneCompletedRecord)
{
    AdoptedOrphans orphans;
    IsolatedUser user;
    const auto output = user.root() / "result.xml";

    if (GetParam())
    {
        ASSERT_EQ (runScanner (user, { "--plugin-scan-worker" }).exitCode, 42);
    }

    const auto result = runScanner (user, { "--plugin-scan-worker", "--plugin=" + fixtures::vst3 ("QuelvoraAbortingPlugin"),
                                            "--format=VST3", "--output=" + output.string() });

    EXPECT_EQ (result.exitCode, 1) << result.standardError;
    EXPECT_EQ (orphans.reapAll (std::chrono::seconds (20)), std::vector<int> { 0 }) << "one review process, ended at once";

    const auto files = fileNames (storeFolder (user));
    ASSERT_EQ (files.size(), 2u);
    const auto reportId = files[0].substr (6, 32);
    EXPECT_EQ (files[0], "crash-" + reportId + ".meta.json");
    EXPECT_EQ (files[1], "crash-" + reportId + ".txt");

    const auto lines = linesOf (readFile (storeFolder (user) / files[1]));
    ASSERT_EQ (lines.size(), 6u);
    EXPECT_EQ (lines[0], "QUELVORA CRASH REPORT");
    EXPECT_EQ (lines[1], "App: Quelvora 1.2.0.1 | workspace-release | 20261107-workspace");
    EXPECT_EQ (lines[2], "Process: Quelvora Plugin Scanner");
    EXPECT_TRUE (std::regex_match (lines[3], std::regex ("Occurred epoch: [1-9][0-9]*"))) << lines[3];
    EXPECT_EQ (lines[4], "Exception Code: Signal-6") << "the plug-in aborts";
    EXPECT_EQ (lines[5], "Fault Module: Unknown");

    const auto metadata = juce::JSON::parse (juce::String (readFile (storeFolder (user) / files[0])));
    EXPECT_EQ (metadata["report_id"].toString().toStdString(), reportId);
    EXPECT_EQ (metadata["installation_id"].toString().toStdString(), readFile (installationIdFile (user)));
    EXPECT_EQ (metadata["process"].toString(), "Quelvora Plugin Scanner");
    EXPECT_EQ (metadata["app_version"].toString(), "1.2.0.1");
}

INSTANTIATE_TEST_SUITE_P (Homes, CrashingScanWorker, ::testing::Values (false, true),
                          [] (const auto& info) { return info.param ? "StoreMadeBefore" : "FreshHome"; });
