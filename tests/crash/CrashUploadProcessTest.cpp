// The upload role and the upload launcher in the real executable, against a loopback endpoint (test
// builds name it through the environment).
#include "crash/CrashStoreLock.h"
#include "tests/crash/LoopbackEndpoint.h"
#include "tests/crash/ReportStoreFixture.h"

#include <gtest/gtest.h>

using namespace quelvora::test;
using namespace quelvora::test::crash;
using quelvora::CrashReports;

namespace
{
    class UploadProcess : public ReportStore
    {
    protected:
        // Being called from SetUp, the skip keeps the bodies of this fixture's tests from running
        // at all; in a build that reads no endpoint from the environment they would wait for
        // requests that never reach the loopback server.
        void SetUp() override
        {
           #if ! QUELVORA_CRASH_REPORT_TEST_ENDPOINT_BUILD
            GTEST_SKIP() << "needs a build with -DQUELVORA_CRASH_REPORT_TEST_ENDPOINT=ON (dev.sh test makes one)";
           #endif
        }

        std::map<std::string, std::string> endpointOf (const LoopbackEndpoint& server) const
        {
            // The port is only known once the server is constructed, so each test builds its
            // server before it asks for this environment.
            return { { "QUELVORA_CRASH_REPORT_ENDPOINT", server.base() } };
        }
    };
}

TEST_F (UploadProcess, TheUploadRoleSendsEachApprovedReportOnceAndQuits)
{
    const auto record = addApprovedReport();
    // One answer is scripted on purpose: a second request would still be recorded, only without a
    // reply, so a duplicate upload shows up in the counts below.
    LoopbackEndpoint server ({ confirmation() });

    const auto result = runScanner (user, { "--quelvora-crash-report-worker=now" }, std::chrono::seconds (30), endpointOf (server));
    EXPECT_EQ (result.exitCode, 0) << result.standardError;
    EXPECT_EQ (server.reportIds(), std::vector<std::string> { reportId (record).toStdString() });
    EXPECT_TRUE (CrashReports::sibling (record, "sent.json").existsAsFile());
    EXPECT_FALSE (std::any_of (result.files.begin(), result.files.end(),
                               [] (const std::string& file) { return file.find ("log.txt") != std::string::npos; }))
        << "the upload role opens no log";

    // The same server serves both runs and its record is never cleared, so a size of 1 after this
    // run means that the run itself added nothing.
    const auto again = runScanner (user, { "--quelvora-crash-report-worker" }, std::chrono::seconds (30), endpointOf (server));
    EXPECT_EQ (again.exitCode, 0);
    EXPECT_EQ (server.requests().size(), 1u) << "a sent report is not sent again";
}

// A scan starts a worker for every plug-in: none of them hands a report on, to an upload or a review.
TEST_F (UploadProcess, WorkersStartNeitherAnUploadNorAReviewProcess)
{
    AdoptedOrphans orphans;
    // Two baits are laid out: an approved report that an upload would send and an unreviewed one
    // that a review could offer, so neither process could stay away merely for want of work.
    const auto approved = addApprovedReport (1);
    const auto unreviewed = addReport();
    LoopbackEndpoint server ({ confirmation() });

    for (const auto& role : { std::vector<std::string> { "--plugin-scan-worker" },
                              std::vector<std::string> { "--generator-sound-worker" },
                              std::vector<std::string> { "--native-instrument-lifecycle-probe" } })
    {
        SCOPED_TRACE (role.front());
        runScanner (user, role, std::chrono::seconds (30), endpointOf (server));
        EXPECT_TRUE (orphans.reapAll (std::chrono::seconds (2)).empty());
    }

    EXPECT_TRUE (server.requests().empty());
    EXPECT_FALSE (CrashReports::sibling (approved, "sent.json").exists());
    EXPECT_FALSE (CrashReports::sibling (unreviewed, "reviewed.json").exists());
}

TEST_F (UploadProcess, NoUploadProcessStartsWhileOneIsRunning)
{
    AdoptedOrphans orphans;
    const auto record = addApprovedReport();
    LoopbackEndpoint server ({ confirmation() });
    // The test itself plays the running upload process. The lock lives to the end of the test and
    // so covers both runs below; without it the empty request list would prove nothing, hence the
    // ASSERT.
    const quelvora::CrashStoreLock running (asFile (store()), quelvora::CrashStoreLock::uploadLockName);
    ASSERT_TRUE (running.isHeld());

    runScanner (user, { "--plugin-scan-worker" }, std::chrono::seconds (30), endpointOf (server));
    EXPECT_TRUE (orphans.reapAll (std::chrono::seconds (5)).empty()) << "the launcher finds the lock held";

    // This starts the role directly instead of through the launcher, so the role has to notice the
    // held lock by itself; finding it held still counts as success, with exit code 0.
    const auto second = runScanner (user, { "--quelvora-crash-report-worker" }, std::chrono::seconds (30), endpointOf (server));
    EXPECT_EQ (second.exitCode, 0);
    EXPECT_TRUE (server.requests().empty()) << "a second upload process does nothing";
    EXPECT_FALSE (CrashReports::sibling (record, "sent.json").exists());
}

// The plain ReportStore fixture is used because UploadProcess skips in exactly those builds that
// this test is about.
TEST_F (ReportStore, WithoutTheTestOptionTheEnvironmentCannotNameAnEndpoint)
{
   #if QUELVORA_CRASH_REPORT_TEST_ENDPOINT_BUILD
    GTEST_SKIP() << "a build with -DQUELVORA_CRASH_REPORT_TEST_ENDPOINT=ON takes the endpoint from the environment";
   #endif

    const auto record = addApprovedReport();
    LoopbackEndpoint server ({ confirmation() });

    const auto result = runScanner (user, { "--quelvora-crash-report-worker" }, std::chrono::seconds (30),
                                    { { "QUELVORA_CRASH_REPORT_ENDPOINT", server.base() } });
    EXPECT_EQ (result.exitCode, 0);
    EXPECT_TRUE (server.requests().empty());
    EXPECT_FALSE (CrashReports::sibling (record, "sent.json").exists());
}
