// The upload run against a loopback endpoint: order, the cap of ten, consent, the answers that confirm,
// stop or skip, the exact request, the endpoint rules and the one-run-at-a-time lock.
#include "crash/CrashReportEndpoint.h"
#include "crash/CrashStoreLock.h"
#include "tests/crash/LoopbackEndpoint.h"
#include "tests/crash/ReportStoreFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

using namespace quelvora::test;
using namespace quelvora::test::crash;
using quelvora::CrashReports;
namespace upload = quelvora::crashupload;

namespace
{
    class Upload : public ReportStore
    {
    protected:
        bool run (const LoopbackEndpoint& server, bool plainHttpAllowed = true)
        {
            return upload::sendPendingTo (asFile (logs()), { server.base(), plainHttpAllowed });
        }

        static bool isSent (const juce::File& record) { return CrashReports::sibling (record, "sent.json").existsAsFile(); }

        static std::vector<std::string> idsOf (const std::vector<juce::File>& records)
        {
            std::vector<std::string> ids;

            for (const auto& record : records)
                ids.push_back (reportId (record).toStdString());

            return ids;
        }
    };
}

//==============================================================================
TEST_F (Upload, TwelveReportsGoTenThenTwoOldestFirst)
{
    std::vector<juce::File> oldestFirst;

    for (int age = 12; age >= 1; --age)
        oldestFirst.push_back (addApprovedReport (age));

    LoopbackEndpoint server (std::vector<ScriptedAnswer> (12, confirmation()));

    EXPECT_FALSE (run (server)) << "two reports wait for the next run";
    EXPECT_EQ (server.reportIds(), idsOf ({ oldestFirst.begin(), oldestFirst.begin() + 10 }));

    for (size_t i = 0; i < oldestFirst.size(); ++i)
        EXPECT_EQ (isSent (oldestFirst[i]), i < 10) << i;

    const auto sent = juce::JSON::parse (CrashReports::sibling (oldestFirst[0], "sent.json"));
    EXPECT_EQ (sent["report_id"].toString(), reportId (oldestFirst[0]));
    EXPECT_TRUE (sent["sent_at"].toString().endsWith ("Z"));
    EXPECT_EQ (sent.getDynamicObject()->getProperties().size(), 2);

    EXPECT_TRUE (run (server));
    const auto all = server.reportIds();
    ASSERT_EQ (all.size(), 12u);
    EXPECT_EQ (std::vector<std::string> (all.begin() + 10, all.end()), idsOf ({ oldestFirst[10], oldestFirst[11] }));
    EXPECT_TRUE (run (server)) << "nothing is due any more";
    EXPECT_EQ (server.reportIds().size(), 12u);
}

TEST_F (Upload, TheRequestIsAnExactPostOfTheApproval)
{
    writeFile (logs() / "log.txt", std::string (3000, 'l') + "\n");   // a body long enough for Expect: 100-continue
    const auto record = addApprovedReport();
    LoopbackEndpoint server ({ confirmation() });

    ASSERT_TRUE (run (server));
    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 1u);

    EXPECT_EQ (requests[0].method, "POST");
    EXPECT_EQ (requests[0].path, "/api/crashes");
    EXPECT_EQ (requests[0].headers.at ("content-type"), "application/json");
    EXPECT_EQ (requests[0].headers.at ("accept"), "application/json");
    EXPECT_EQ (requests[0].body, readFile (CrashReports::sibling (record, "approved.json").getFullPathName().toStdString()));
}

struct AnswerCase
{
    const char* name;
    std::vector<ScriptedAnswer> answers;   // for the older report, then the newer
    size_t requests;
    bool olderSent, newerSent;
};

class Answers : public Upload, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P (Answers, DecideWhatIsRecordedAndWhetherTheRunGoesOn)
{
    const auto older = addApprovedReport (2);
    const auto newer = addApprovedReport (1);
    LoopbackEndpoint server (GetParam().answers);

    EXPECT_FALSE (run (server));
    EXPECT_EQ (server.requests().size(), GetParam().requests);
    EXPECT_EQ (isSent (older), GetParam().olderSent);
    EXPECT_EQ (isSent (newer), GetParam().newerSent);

    for (const auto& request : server.requests())
        EXPECT_EQ (request.path, "/api/crashes") << "a redirect is never followed";
}

const std::string longAnswer = R"({"ok":true,"report_id":"{report_id}","padding":")" + std::string (5000, 'p') + "\"}";

INSTANTIATE_TEST_SUITE_P (Table, Answers, ::testing::Values (
    AnswerCase { "unavailable_stops_the_run", { { 503, "", {} } }, 1, false, false },
    AnswerCase { "too_many_requests_stops_the_run", { { 429, "", {} } }, 1, false, false },
    AnswerCase { "client_error_then_confirmation", { { 400, "", {} }, confirmation() }, 2, false, true },
    AnswerCase { "another_report_id", { { 200, R"({"ok":true,"report_id":"0123"})", {} }, confirmation() }, 2, false, true },
    AnswerCase { "ok_false", { { 200, R"({"ok":false,"report_id":"{report_id}"})", {} }, confirmation() }, 2, false, true },
    AnswerCase { "not_json", { { 200, "thanks", {} }, confirmation() }, 2, false, true },
    AnswerCase { "an_array", { { 200, R"([{"ok":true,"report_id":"{report_id}"}])", {} }, confirmation() }, 2, false, true },
    AnswerCase { "answer_over_4096_bytes", { { 200, longAnswer, {} }, confirmation() }, 2, false, true },
    AnswerCase { "confirmation_followed_by_html", { { 200, R"({"ok":true,"report_id":"{report_id}"}<html><p>hi</p></html>)", {} },
                                                    confirmation() }, 2, false, true },
    AnswerCase { "confirmation_followed_by_a_second_object", { { 200, R"({"ok":true,"report_id":"{report_id}"} {})", {} },
                                                               confirmation() }, 2, false, true },
    AnswerCase { "redirect_is_not_followed", { { 302, "", "Location: /api/elsewhere\r\n" }, confirmation() }, 2, false, true },
    AnswerCase { "confirmation_in_white_space_then_no_answer",
                 { { 200, " \r\n\t{\"ok\": true, \"report_id\": \"{report_id}\", \"note\": \"a } in \\\" text\"}\r\n ", {} } },
                 2, true, false }),
    [] (const auto& info) { return std::string (info.param.name); });

// After a run the endpoint stopped, no run asks it again until the pause has passed, whichever process
// runs it; the pause doubles up to a day and ends with a confirmation.
TEST_F (Upload, AStoppedRunPausesEveryRunUntilThePauseHasPassed)
{
    const auto record = addApprovedReport();
    std::vector<ScriptedAnswer> answers (16, { 500, "", {} });
    answers.push_back (confirmation());
    LoopbackEndpoint server (answers);
    const auto store = asFile (logs() / "Crashes");
    const auto run = [&] (juce::Time now) { return upload::sendPendingTo (asFile (logs()), { server.base(), true }, now); };

    auto now = juce::Time::getCurrentTime();
    EXPECT_FALSE (run (now));
    ASSERT_EQ (server.requests().size(), 1u);
    EXPECT_EQ (upload::pauseEnd (store).toMilliseconds() / 1000, (now + juce::RelativeTime::seconds (60)).toMilliseconds() / 1000);

    EXPECT_FALSE (run (now + juce::RelativeTime::seconds (59)));
    EXPECT_EQ (server.requests().size(), 1u) << "still paused";

    // Each stopped run doubles the pause, up to a day.
    juce::int64 expected = 60;

    for (size_t request = 2; request <= 16; ++request)
    {
        now = upload::pauseEnd (store) + juce::RelativeTime::seconds (1);
        EXPECT_FALSE (run (now));
        ASSERT_EQ (server.requests().size(), request);
        expected = std::min<juce::int64> (expected * 2, 86400);
        EXPECT_EQ ((upload::pauseEnd (store) - now).inSeconds(), (double) expected) << request;
    }

    EXPECT_EQ (expected, 86400);

    // A confirmation ends the pause.
    EXPECT_TRUE (run (upload::pauseEnd (store) + juce::RelativeTime::seconds (1)));
    EXPECT_TRUE (isSent (record));
    EXPECT_FALSE (store.getChildFile (upload::pauseFileName).exists());
}

TEST_F (Upload, AnApprovalLargerThanAnyReviewMakesIsDeclinedUnsent)
{
    const auto huge = addApprovedReport (2);
    const auto fine = addApprovedReport (1);
    const auto approval = CrashReports::sibling (huge, "approved.json");
    ASSERT_TRUE (approval.replaceWithText (R"({"user_consent": true, "log": ")" + juce::String::repeatedString ("x", (int) upload::maxApprovalBytes) + "\"}"));
    LoopbackEndpoint server ({ confirmation(), confirmation() });

    EXPECT_FALSE (run (server));
    EXPECT_EQ (server.reportIds(), std::vector<std::string> { reportId (fine).toStdString() });
    EXPECT_FALSE (approval.exists());
    EXPECT_TRUE (CrashReports::sibling (huge, "reviewed.json").existsAsFile());
    EXPECT_TRUE (run (server)) << "the declined report is not pending any more";
}

TEST_F (Upload, WithoutConsentNothingIsSentButTheReportCounts)
{
    const auto refused = addApprovedReport (3);
    auto approval = juce::JSON::parse (CrashReports::sibling (refused, "approved.json"));
    approval.getDynamicObject()->setProperty ("user_consent", false);
    ASSERT_TRUE (quelvora::writeJson (CrashReports::sibling (refused, "approved.json"), approval));

    const auto damaged = addApprovedReport (2);
    CrashReports::sibling (damaged, "approved.json").replaceWithText ("{ not json");
    const auto array = addApprovedReport (2.5);
    CrashReports::sibling (array, "approved.json").replaceWithText (R"([{"user_consent":true}])");

    LoopbackEndpoint server ({ confirmation() });
    EXPECT_FALSE (run (server));
    EXPECT_TRUE (server.requests().empty());

    // Ten more: the three without consent take three of the run's ten attempts.
    std::vector<juce::File> consented;

    for (int i = 0; i < 10; ++i)
        consented.push_back (addApprovedReport (1.0 - i * 0.01));

    LoopbackEndpoint second (std::vector<ScriptedAnswer> (10, confirmation()));
    EXPECT_FALSE (run (second));
    EXPECT_EQ (second.reportIds(), idsOf ({ consented.begin(), consented.begin() + 7 }));
    EXPECT_FALSE (isSent (refused));
}

TEST_F (Upload, ReportsThatAreNotDueAreNeitherSentNorCounted)
{
    const auto sentAlready = addApprovedReport (5);
    CrashReports::sibling (sentAlready, "sent.json").replaceWithText ("{}");
    CrashReports::sibling (sentAlready, "approved.json").setLastModificationTime (juce::Time::getCurrentTime());
    addReport (segfaultRecord(), 4);                            // waiting for review
    const auto empty = addReport ("", 3);                       // a running process's record
    CrashReports::sibling (empty, "approved.json").replaceWithText (R"({"report_id":"x","user_consent":true})");

    LoopbackEndpoint server ({});
    EXPECT_TRUE (run (server));
    EXPECT_TRUE (server.requests().empty());
}

TEST_F (Upload, AnEmptyStoreMakesNoRequest)
{
    LoopbackEndpoint server ({ confirmation() });
    EXPECT_TRUE (run (server));
    EXPECT_TRUE (upload::sendPendingTo (asFile (user.root() / "nowhere"), { server.base(), true }));
    EXPECT_TRUE (server.requests().empty());
}

TEST_F (Upload, AnEndpointThatIsMissingOrNotHttpsLeavesEveryReportPending)
{
    const auto record = addApprovedReport();
    LoopbackEndpoint server ({ confirmation() });

    EXPECT_FALSE (upload::sendPendingTo (asFile (logs()), {}));
    EXPECT_FALSE (run (server, false)) << "http:// only in test builds";
    EXPECT_FALSE (upload::sendPendingTo (asFile (logs()), { "ftp://127.0.0.1:1", true }));
    EXPECT_TRUE (server.requests().empty());
    EXPECT_FALSE (isSent (record));
}

TEST (UploadAddress, IsTheBaseWithTheFixedPath)
{
    EXPECT_EQ (upload::uploadAddress ({ "https://reports.example:8443/", false })->toString (false),
               "https://reports.example:8443/api/crashes");
    EXPECT_EQ (upload::uploadAddress ({ " HTTPS://reports.example ", false })->toString (false),
               "HTTPS://reports.example/api/crashes");
    EXPECT_FALSE (upload::uploadAddress ({ "http://reports.example", false }).has_value());
    EXPECT_TRUE (upload::uploadAddress ({ "http://127.0.0.1:9", true }).has_value());
    EXPECT_FALSE (upload::uploadAddress ({ "", true }).has_value());
    EXPECT_FALSE (upload::uploadAddress ({ "https:/missing-slash", false }).has_value());
}

TEST_F (Upload, OneRunAtATimePerStore)
{
    const auto record = addApprovedReport();
    LoopbackEndpoint server ({ confirmation() });

    {
        const quelvora::CrashStoreLock running (asFile (store()), quelvora::CrashStoreLock::uploadLockName);
        ASSERT_TRUE (running.isHeld());
        EXPECT_TRUE (quelvora::CrashStoreLock::isHeldElsewhere (asFile (store()), quelvora::CrashStoreLock::uploadLockName));
        EXPECT_FALSE (run (server));
        EXPECT_TRUE (server.requests().empty());
    }

    EXPECT_FALSE (quelvora::CrashStoreLock::isHeldElsewhere (asFile (store()), quelvora::CrashStoreLock::uploadLockName));
    EXPECT_TRUE (run (server));
    EXPECT_TRUE (isSent (record));
}

TEST_F (Upload, AnEndpointWhoseCertificateIsNotTrustedGetsNoReport)
{
    const auto record = addApprovedReport();
    const auto folder = user.root() / "tls";
    fs::create_directories (folder);
    const auto cert = folder / "cert.pem", key = folder / "key.pem", outcome = folder / "outcome.txt";

    ASSERT_EQ (std::system (("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout "
                             + key.string() + " -out " + cert.string() + " > /dev/null 2>&1").c_str()), 0);

    ScannerProcess server (user, { (fs::path (QUELVORA_TEST_SOURCE_DIR) / "crash" / "tls_endpoint.py").string(),
                                   cert.string(), key.string(), outcome.string() },
                           {}, "/usr/bin/python3");
    ASSERT_TRUE (server.started());

    std::string port;

    for (int i = 0; i < 100 && port.empty(); ++i)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        const auto output = server.standardOutput();

        if (const auto end = output.find ('\n'); end != std::string::npos)
            port = output.substr (0, end);
    }

    ASSERT_FALSE (port.empty()) << server.standardError();

    EXPECT_FALSE (upload::sendPendingTo (asFile (logs()), { "https://127.0.0.1:" + port, false }));
    EXPECT_EQ (server.waitForExit (std::chrono::seconds (30)), std::optional<int> (0)) << server.standardError();
    EXPECT_EQ (readFile (outcome), "handshake refused");
    EXPECT_FALSE (isSent (record));
}
