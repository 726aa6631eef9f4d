// The upload run against a loopback endpoint: order, the cap of ten, consent, the answers that confirm,
// stop or skip, the exact request, the endpoint rules and the one-run-at-a-time lock.
#include "crash/CrashReportEndpoint.h"
#include "crash/CrashStoreLock.h"
#include "tests/crash/LoopbackEndpoint.h"
#include "tests/crash/ReportStoreFixture.h"
#include "tests/support/CapturedLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quelvora::test;
using namespace quelvora::test::crash;
using quelvora::CrashReports;
namespace upload = quelvora::crashupload;

namespace
{
    // Runs uploads over a prepared store. The upload is given the logs folder, and the store is
    // the Crashes folder inside it. The tests expect true from a run that leaves nothing due, and
    // false when a report was refused, declined or held back by the cap, a pause, a lock or the
    // endpoint rules.
    class Upload : public ReportStore
    {
    protected:
        // The loopback endpoint speaks plain http, so runs allow it by default. Passing false
        // tests the rule that refuses it.
        bool run (const LoopbackEndpoint& server, bool plainHttpAllowed = true)
        {
            return upload::sendPendingTo (asFile (logs()), { server.base(), plainHttpAllowed });
        }

        /** A run as though the clock said that moment. */
        bool runAt (const LoopbackEndpoint& server, juce::Time now)
        {
            return upload::sendPendingTo (asFile (logs()), { server.base(), true }, now);
        }

        // The presence of this file beside the record marks the report as sent, whatever it
        // contains; a test below plants one holding an empty object.
        static bool isSent (const juce::File& record) { return CrashReports::sibling (record, "sent.json").existsAsFile(); }

        // Keeps the order of the records, so one comparison with the ids the endpoint received
        // checks both which reports were sent and in what order.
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

    // A larger age is an older report, so counting down fills the list in the order in which the
    // reports must be sent.
    for (int age = 12; age >= 1; --age)
        oldestFirst.push_back (addApprovedReport (age));

    // Twelve answers for both runs together: the first run uses ten and the second the remaining
    // two.
    LoopbackEndpoint server (std::vector<ScriptedAnswer> (12, confirmation()));

    EXPECT_FALSE (run (server)) << "two reports wait for the next run";
    EXPECT_EQ (server.reportIds(), idsOf ({ oldestFirst.begin(), oldestFirst.begin() + 10 }));

    // The first ten, at index 0 to 9, are marked as sent. The two that fell beyond the cap must
    // carry no mark, or the next run would pass them over.
    for (size_t i = 0; i < oldestFirst.size(); ++i)
        EXPECT_EQ (isSent (oldestFirst[i]), i < 10) << i;

    // The mark holds exactly two properties, the report's own id and a time in UTC, so none of the
    // report's content is copied into it.
    const auto sent = juce::JSON::parse (CrashReports::sibling (oldestFirst[0], "sent.json"));
    EXPECT_EQ (sent["report_id"].toString(), reportId (oldestFirst[0]));
    EXPECT_TRUE (sent["sent_at"].toString().endsWith ("Z"));
    EXPECT_EQ (sent.getDynamicObject()->getProperties().size(), 2);

    EXPECT_TRUE (run (server));
    // The endpoint collects ids over all runs, so the second run's two reports are found from
    // position 10 on.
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
    // One approved report makes exactly one request. A body sent again after waiting for
    // 100-continue would show here as a second one.
    ASSERT_EQ (requests.size(), 1u);

    EXPECT_EQ (requests[0].method, "POST");
    EXPECT_EQ (requests[0].path, "/api/crashes");
    EXPECT_EQ (requests[0].headers.at ("content-type"), "application/json");
    EXPECT_EQ (requests[0].headers.at ("accept"), "application/json");
    // Compared byte for byte with the file, so the upload may not parse the approval and write it
    // out anew: what the user approved is what leaves the machine.
    EXPECT_EQ (requests[0].body, readFile (CrashReports::sibling (record, "approved.json").getFullPathName().toStdString()));
}

struct AnswerCase
{
    // Also becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    std::vector<ScriptedAnswer> answers;   // for the older report, then the newer
    // How many requests the run makes: 1 when the first answer stops it, 2 when it goes on to the
    // newer report.
    size_t requests;
    bool olderSent, newerSent;
};

std::ostream& operator<< (std::ostream& stream, const AnswerCase& c) { return stream << c.name; }

class Answers : public Upload, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P (Answers, DecideWhatIsRecordedAndWhetherTheRunGoesOn)
{
    // The older report goes first, so the first scripted answer belongs to it and the second, if
    // the run gets that far, to the newer one.
    const auto older = addApprovedReport (2);
    const auto newer = addApprovedReport (1);
    LoopbackEndpoint server (GetParam().answers);

    // In each case of the table at least one of the two reports stays unsent, so the run can never
    // report success.
    EXPECT_FALSE (run (server));
    EXPECT_EQ (server.requests().size(), GetParam().requests);
    EXPECT_EQ (isSent (older), GetParam().olderSent);
    EXPECT_EQ (isSent (newer), GetParam().newerSent);

    // The redirect case names another path in its Location header. A followed redirect would show
    // up here as a request to that path.
    for (const auto& request : server.requests())
        EXPECT_EQ (request.path, "/api/crashes") << "a redirect is never followed";
}

// A valid confirmation in all but its size: the padding alone is 5000 bytes, beyond the limit of
// 4096. It is refused for its length and not for its content.
const std::string longAnswer = R"({"ok":true,"report_id":"{report_id}","padding":")" + std::string (5000, 'p') + "\"}";

// Statuses 503 and 429 stop the run after one request. A 400, a redirect or a 200 without a proper
// confirmation leaves that report unsent and goes on to the next. A confirmation must be one JSON
// object with ok true and the report's own id, for which {report_id} stands in the answers. White
// space around it is allowed, but anything else after it spoils it. The last case scripts a single
// answer, so the newer report's request gets none.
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
    AnswerCase { "confirmation_followed_by_a_nul_and_html",
                 { { 200, R"({"ok": true, "report_id": "{report_id}"})" + std::string (1, '\0') + "<html>not json</html>", {} },
                   confirmation() }, 2, false, true },
    AnswerCase { "confirmation_with_a_byte_that_is_not_utf8", { { 200, "{\"ok\":true,\"report_id\":\"{report_id}\",\"n\":\"\xff\"}", {} },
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
    // Sixteen failures are enough for the doubling to reach a day and stay there for several runs.
    // The confirmation that follows ends the pause.
    std::vector<ScriptedAnswer> answers (16, { 500, "", {} });
    answers.push_back (confirmation());
    LoopbackEndpoint server (answers);
    const auto store = asFile (logs() / "Crashes");
    // Hides the fixture's run. The moment is passed in, so the test walks through days of pauses
    // without waiting for them.
    const auto run = [&] (juce::Time now) { return upload::sendPendingTo (asFile (logs()), { server.base(), true }, now); };

    auto now = juce::Time::getCurrentTime();
    EXPECT_FALSE (run (now));
    ASSERT_EQ (server.requests().size(), 1u);
    EXPECT_EQ (upload::pauseEnd (store, now).toMilliseconds() / 1000, (now + juce::RelativeTime::seconds (60)).toMilliseconds() / 1000);

    // One second before the end of the first pause of 60 seconds, so no request may go out.
    EXPECT_FALSE (run (now + juce::RelativeTime::seconds (59)));
    EXPECT_EQ (server.requests().size(), 1u) << "still paused";

    // Each stopped run doubles the pause, up to a day.
    juce::int64 expected = 60;

    // Request 2 sets 120 seconds, request 3 sets 240, and request 11 sets 61440. Request 12 would
    // set 122880 and is cut to 86400, where the length stays up to request 16.
    for (size_t request = 2; request <= 16; ++request)
    {
        // Moves the clock to one second past the end of the current pause, so the next run is
        // allowed to ask.
        now = upload::pauseEnd (store, now) + juce::RelativeTime::seconds (1);
        EXPECT_FALSE (run (now));
        ASSERT_EQ (server.requests().size(), request);
        expected = std::min<juce::int64> (expected * 2, 86400);
        EXPECT_EQ ((upload::pauseEnd (store, now) - now).inSeconds(), (double) expected) << request;
    }

    // Makes sure the loop really reached the limit, so the cap was tested and not just the
    // doubling.
    EXPECT_EQ (expected, 86400);

    // A confirmation ends the pause.
    EXPECT_TRUE (run (upload::pauseEnd (store, now) + juce::RelativeTime::seconds (1)));
    EXPECT_TRUE (isSent (record));
    // The file is removed and not just left to expire. A later stopped run then begins again at
    // the shortest pause instead of doubling a day.
    EXPECT_FALSE (store.getChildFile (upload::pauseFileName).exists());
}

TEST_F (Upload, AnApprovalLargerThanAnyReviewMakesIsDeclinedUnsent)
{
    const auto huge = addApprovedReport (2);
    const auto fine = addApprovedReport (1);
    const auto approval = CrashReports::sibling (huge, "approved.json");
    // The text alone is as long as the limit, so with the JSON around it the file is certain to be
    // over it.
    ASSERT_TRUE (approval.replaceWithText (R"({"user_consent": true, "log": ")" + juce::String::repeatedString ("x", (int) upload::maxApprovalBytes) + "\"}"));
    LoopbackEndpoint server ({ confirmation(), confirmation() });

    // False although nothing stays pending: the run also reports that a report was declined
    // instead of sent.
    EXPECT_FALSE (run (server));
    EXPECT_EQ (server.reportIds(), std::vector<std::string> { reportId (fine).toStdString() });
    // Declining removes the approval and leaves reviewed.json in its place. The report then counts
    // as dealt with and is not offered to the endpoint again.
    EXPECT_FALSE (approval.exists());
    EXPECT_TRUE (CrashReports::sibling (huge, "reviewed.json").existsAsFile());
    EXPECT_TRUE (run (server)) << "the declined report is not pending any more";
}

// An approval that this system could not have written is never sent: it is declined at once, makes no
// request, and so holds back none of the reports behind it.
TEST_F (Upload, DamagedApprovalsAreDeclinedAndTheOthersGoInTheSameRun)
{
    // One way to damage an approval that was good when it was made. The change is applied to the
    // file on disk, as the upload will find it.
    struct Damage { const char* name; std::function<void (const juce::File&)> apply; };

    const Damage damages[] = {
        { "no consent", [] (const juce::File& approval)
          {
              // Changes one property and writes the rest back, so the approval stays well-formed
              // and the missing consent is the reason for declining it.
              auto value = juce::JSON::parse (approval);
              value.getDynamicObject()->setProperty ("user_consent", false);
              ASSERT_TRUE (quelvora::writeJson (approval, value));
          } },
        { "not json", [] (const juce::File& approval) { ASSERT_TRUE (approval.replaceWithText ("{ not json")); } },
        { "an array", [] (const juce::File& approval) { ASSERT_TRUE (approval.replaceWithText (R"([{"user_consent":true}])")); } },
        { "another report's", [] (const juce::File& approval)
          {
              auto value = juce::JSON::parse (approval);
              // The id keeps its usual length of 32 characters but no longer matches the record
              // that the approval lies beside.
              value.getDynamicObject()->setProperty ("report_id", juce::String::repeatedString ("0", 32));
              ASSERT_TRUE (quelvora::writeJson (approval, value));
          } },
        { "nested deeper than any review", [] (const juce::File& approval)
          {
              // Twenty nested arrays are still valid JSON, so this approval is refused for its
              // depth and not because it cannot be parsed.
              ASSERT_TRUE (approval.replaceWithText ("{\"user_consent\": true, \"log\": " + juce::String::repeatedString ("[", 20)
                                                     + juce::String::repeatedString ("]", 20) + "}"));
          } },
    };

    std::vector<juce::File> damaged;

    // Ten reports over five kinds of damage, so each kind occurs twice. Their ages run from 20
    // down to 11, older than the good ones. If declined reports counted towards the cap of ten,
    // they would use up the whole run.
    for (int i = 0; i < 10; ++i)
    {
        damaged.push_back (addApprovedReport (20 - i));
        damages[(size_t) i % std::size (damages)].apply (CrashReports::sibling (damaged.back(), "approved.json"));
    }

    std::vector<juce::File> consented;

    // Ages from 1.0 down to 0.91 keep these reports newer than the damaged ones and oldest first
    // among themselves, so the list is already in the order of sending.
    for (int i = 0; i < 10; ++i)
        consented.push_back (addApprovedReport (1.0 - i * 0.01));

    LoopbackEndpoint server (std::vector<ScriptedAnswer> (10, confirmation()));
    EXPECT_FALSE (run (server)) << "the damaged ones were not sent";
    EXPECT_EQ (server.reportIds(), idsOf (consented));

    for (size_t i = 0; i < damaged.size(); ++i)
    {
        // Uses the same remainder as the loop that applied the damage, so a failure names the
        // right kind.
        SCOPED_TRACE (damages[i % std::size (damages)].name);
        EXPECT_FALSE (isSent (damaged[i]));
        EXPECT_FALSE (CrashReports::sibling (damaged[i], "approved.json").exists());
        EXPECT_TRUE (CrashReports::sibling (damaged[i], "reviewed.json").existsAsFile());
    }

    EXPECT_TRUE (run (server)) << "nothing is pending any more";
    // Still the ten of the first run: neither the declined reports nor the ones already sent made
    // a further request.
    EXPECT_EQ (server.requests().size(), 10u);
}

// Reports that the endpoint keeps refusing go after the others, and are declined after the third
// client error, so the newest report is sent in the next run and nothing is sent for ever.
TEST_F (Upload, TenRefusedReportsHoldBackNoNewerOneAndAreDeclinedInTheEnd)
{
    std::vector<juce::File> refused;

    for (int i = 0; i < 10; ++i)
        refused.push_back (addApprovedReport (20 - i));

    // The eleventh and newest report. With ten older ones ahead of it, the cap keeps it out of the
    // first run.
    const auto newest = addApprovedReport (0);
    const ScriptedAnswer badRequest { 400, R"({"error":"schema"})", {} };

    // Each run gets a new endpoint, so its requests can be counted apart. The number of refusals
    // therefore has to be kept with the reports. After this run the ten older ones have one
    // refusal each.
    LoopbackEndpoint first (std::vector<ScriptedAnswer> (10, badRequest));
    EXPECT_FALSE (run (first));
    EXPECT_EQ (first.reportIds(), idsOf (refused)) << "the first run tries the ten oldest";
    EXPECT_FALSE (isSent (newest));

    std::vector<ScriptedAnswer> answers { confirmation() };
    // Keeps the confirmation in first place and fills up with nine refusals. The runs follow each
    // other without a wait, so a client error must not start a pause as a 500 does.
    answers.resize (10, badRequest);
    LoopbackEndpoint second (answers);
    EXPECT_FALSE (run (second));
    ASSERT_FALSE (second.reportIds().empty());
    EXPECT_EQ (second.reportIds()[0], reportId (newest).toStdString()) << "the newest goes before the refused";
    EXPECT_TRUE (isSent (newest));
    // The newest report takes one of the ten places, so nine refused ones now have two refusals
    // and the one left out still has one.
    EXPECT_EQ (second.requests().size(), 10u) << "nine refused ones, the tenth waits";

    LoopbackEndpoint third (std::vector<ScriptedAnswer> (10, badRequest));
    CapturedLog log;
    EXPECT_FALSE (run (third));
    // The newest is sent and gone, so all ten refused reports fit into this run.
    EXPECT_EQ (third.requests().size(), 10u);

    // Nine have now been refused three times and are declined; the one that waited once has two.
    int declined = 0;

    for (const auto& record : refused)
    {
        if (CrashReports::sibling (record, "reviewed.json").existsAsFile())
        {
            ++declined;
            EXPECT_FALSE (CrashReports::sibling (record, "approved.json").exists());
        }
    }

    // Nine went from two refusals to three and are declined. The tenth went from one to two and
    // keeps its approval.
    EXPECT_EQ (declined, 9);
    EXPECT_EQ (log.lines().joinIntoString ("\n").indexOf ("was refused by the crash-report endpoint 3 times (status 400); declined") >= 0, true)
        << log.lines().joinIntoString ("\n");

    LoopbackEndpoint fourth ({ badRequest });
    // The remaining report gets its third refusal here and is declined. The run still returns
    // false, because the report was not sent.
    EXPECT_FALSE (run (fourth));
    LoopbackEndpoint fifth ({});
    EXPECT_TRUE (run (fifth)) << "every refused report is declined";
    EXPECT_TRUE (fifth.requests().empty());
}

TEST_F (Upload, ReportsThatAreNotDueAreNeitherSentNorCounted)
{
    const auto sentAlready = addApprovedReport (5);
    // An empty object is enough as a mark. The approval is then made newer than the record, which
    // must not make the report due again.
    CrashReports::sibling (sentAlready, "sent.json").replaceWithText ("{}");
    CrashReports::sibling (sentAlready, "approved.json").setLastModificationTime (juce::Time::getCurrentTime());
    addReport (segfaultRecord(), 4);                            // waiting for review
    // An empty record belongs to a process that has not crashed, so even an approval beside it
    // must not send it.
    const auto empty = addReport ("", 3);                       // a running process's record
    CrashReports::sibling (empty, "approved.json").replaceWithText (R"({"report_id":"x","user_consent":true})");

    LoopbackEndpoint server ({});
    // True, because none of the three reports is due. If one were counted as pending, the run
    // would return false even without a request.
    EXPECT_TRUE (run (server));
    EXPECT_TRUE (server.requests().empty());
}

TEST_F (Upload, AnEmptyStoreMakesNoRequest)
{
    LoopbackEndpoint server ({ confirmation() });
    EXPECT_TRUE (run (server));
    // A folder that does not exist counts as nothing to send, not as a failure.
    EXPECT_TRUE (upload::sendPendingTo (asFile (user.root() / "nowhere"), { server.base(), true }));
    EXPECT_TRUE (server.requests().empty());
}

TEST_F (Upload, AnEndpointThatIsMissingOrNotHttpsLeavesEveryReportPending)
{
    const auto record = addApprovedReport();
    LoopbackEndpoint server ({ confirmation() });

    // An endpoint without an address sends nothing, and the run returns false because a report is
    // still waiting.
    EXPECT_FALSE (upload::sendPendingTo (asFile (logs()), {}));
    EXPECT_FALSE (run (server, false)) << "http:// only in test builds";
    // Permission for plain http does not extend to other schemes.
    EXPECT_FALSE (upload::sendPendingTo (asFile (logs()), { "ftp://127.0.0.1:1", true }));
    EXPECT_TRUE (server.requests().empty());
    EXPECT_FALSE (isSent (record));
}

TEST (UploadAddress, IsTheBaseWithTheFixedPath)
{
    // A trailing slash on the base must not become a double one, and the port is kept.
    EXPECT_EQ (upload::uploadAddress ({ "https://reports.example:8443/", false })->toString (false),
               "https://reports.example:8443/api/crashes");
    // White space around the base is dropped and the scheme is accepted in capitals, but its
    // spelling is passed on unchanged.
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
        // Stands in for another run in progress. The lock is released at the end of this block, so
        // the run after it can go ahead.
        const quelvora::CrashStoreLock running (asFile (store()), quelvora::CrashStoreLock::uploadLockName);
        ASSERT_TRUE (running.isHeld());
        // The lock counts as held even when the question comes from the same process, which is
        // what lets this test play both sides.
        EXPECT_TRUE (quelvora::CrashStoreLock::isHeldElsewhere (asFile (store()), quelvora::CrashStoreLock::uploadLockName));
        // The run must give up at once and without a request. Waiting for the lock would hang
        // here, because the same thread holds it.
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

    // Makes a self-signed certificate. The loopback address is in its subjectAltName, so the name
    // matches and the missing trust is what the client must object to. The key has no passphrase,
    // because the server could not ask for one. This step needs the openssl tool.
    ASSERT_EQ (std::system (("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout "
                             + key.string() + " -out " + cert.string() + " > /dev/null 2>&1").c_str()), 0);

    // ScannerProcess serves here as a general way to start a program: it runs the Python endpoint
    // with the certificate, the key and the file for the outcome.
    ScannerProcess server (user, { (fs::path (QUELVORA_TEST_SOURCE_DIR) / "crash" / "tls_endpoint.py").string(),
                                   cert.string(), key.string(), outcome.string() },
                           {}, "/usr/bin/python3");
    ASSERT_TRUE (server.started());

    std::string port;

    // Waits up to 5 seconds, 100 times 50 milliseconds, for the server to print its port. The port
    // is taken once its newline has arrived, so a number that is only partly written is not used.
    for (int i = 0; i < 100 && port.empty(); ++i)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        const auto output = server.standardOutput();

        if (const auto end = output.find ('\n'); end != std::string::npos)
            port = output.substr (0, end);
    }

    ASSERT_FALSE (port.empty()) << server.standardError();

    // The address is https and plain http is not allowed, so the endpoint rules accept it and the
    // refusal has to come from the TLS handshake.
    EXPECT_FALSE (upload::sendPendingTo (asFile (logs()), { "https://127.0.0.1:" + port, false }));
    EXPECT_EQ (server.waitForExit (std::chrono::seconds (30)), std::optional<int> (0)) << server.standardError();
    // The server's own account shows that the client did connect and then broke off the handshake.
    // Without it, a server that was never reached would pass as well.
    EXPECT_EQ (readFile (outcome), "handshake refused");
    EXPECT_FALSE (isSent (record));
}

//==============================================================================
// Whatever the pause file says and whatever the clock did, a pause ends at most its length (at most a
// day) after now, and its next length never overflows.
TEST_F (Upload, APauseNeverOutlastsItsLength)
{
    // One damaged pause file and what must come of it. The end in each of them lies far in the
    // future, so the length decides how long the pause may last.
    struct Case
    {
        const char* name;
        juce::String planted;        // the pause file as found
        juce::int64 boundSeconds;    // the most it may still last
        juce::int64 nextSeconds;     // the pause after the next stopped run
    };

    // The next pause is twice the bounded length, at most 86400 seconds: 60 gives 120, and -5 is
    // raised to 1 and gives 2. The number 4611686018427387904 is 2 to the power of 62, so doubling
    // it before cutting it would overflow a signed 64-bit integer. A missing length counts as a
    // whole day.
    const Case cases[] = {
        { "an end far in the future", R"({"pause_seconds": 60, "until": "2999-01-01T00:00:00.000Z"})", 60, 120 },
        { "the largest length", R"({"pause_seconds": 9223372036854775807, "until": "2999-01-01T00:00:00.000Z"})", 86400, 86400 },
        { "a length whose double overflows", R"({"pause_seconds": 4611686018427387904, "until": "2999-01-01T00:00:00.000Z"})", 86400, 86400 },
        { "a huge fraction", R"({"pause_seconds": 1e300, "until": "2999-01-01T00:00:00.000Z"})", 86400, 86400 },
        { "a negative length", R"({"pause_seconds": -5, "until": "2999-01-01T00:00:00.000Z"})", 1, 2 },
        { "no length", R"({"until": "2999-01-01T00:00:00.000Z"})", 86400, 86400 },
    };

    const auto store = asFile (logs() / "Crashes");
    const auto pauseFile = store.getChildFile (upload::pauseFileName);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new report for each case, because the one before it has been sent by the end of its
        // round.
        const auto record = addApprovedReport();
        ASSERT_TRUE (pauseFile.replaceWithText (c.planted));
        const auto now = juce::Time::getCurrentTime();

        CapturedLog log;
        const auto end = upload::pauseEnd (store, now);
        // The pause is measured from now, so it is cut to its bounded length whatever end was
        // planted.
        EXPECT_EQ ((end - now).inSeconds(), (double) c.boundSeconds);
        EXPECT_TRUE (log.lines().joinIntoString ("\n").contains ("ends later than its")) << "logged as damaged";
        EXPECT_EQ (upload::pauseEnd (store, now).toMilliseconds(), end.toMilliseconds()) << "cut in the file";

        LoopbackEndpoint server ({ { 500, "", {} }, confirmation() });
        // Half a second is shorter than the shortest bound of one second, so this moment lies
        // inside the pause in each case.
        EXPECT_FALSE (runAt (server, end - juce::RelativeTime::seconds (0.5))) << "still paused just before its end";
        EXPECT_TRUE (server.requests().empty());

        // The request goes out because the shortened end was kept in the file. If the planted end
        // were cut afresh from this later moment, the run would find itself paused again.
        const auto later = end + juce::RelativeTime::seconds (1);
        EXPECT_FALSE (runAt (server, later));
        EXPECT_EQ (server.requests().size(), 1u);
        // The 500 starts the next pause. Its length is checked in the file, and the line below
        // checks that the end fits it.
        EXPECT_EQ ((int) juce::JSON::parse (pauseFile)["pause_seconds"], (int) c.nextSeconds);
        EXPECT_EQ ((upload::pauseEnd (store, later) - later).inSeconds(), (double) c.nextSeconds);

        // The confirmation ends the pause, so the next case starts with nothing but its own
        // planted file.
        EXPECT_TRUE (runAt (server, upload::pauseEnd (store, later) + juce::RelativeTime::seconds (1)));
        EXPECT_TRUE (isSent (record));
    }
}

TEST_F (Upload, ARunWithAFastClockDoesNotStopTheUploadsWhenTheClockIsRight)
{
    const auto record = addApprovedReport();
    LoopbackEndpoint server ({ { 503, "", {} }, confirmation() });
    const auto now = juce::Time::getCurrentTime();
    const auto store = asFile (logs() / "Crashes");

    // The 503 sets a pause of 60 seconds counted from a clock that is a year ahead, so the end
    // kept in the file lies a year and a minute after the real time.
    EXPECT_FALSE (runAt (server, now + juce::RelativeTime::days (365)));
    ASSERT_EQ (server.requests().size(), 1u);

    // Back to the right time: the pause ends a minute from now, not a year from now.
    EXPECT_EQ ((upload::pauseEnd (store, now) - now).inSeconds(), 60.0);
    // Thirty seconds is inside the shortened pause and 61 seconds is past it, so the pause is
    // neither dropped nor kept for a year.
    EXPECT_FALSE (runAt (server, now + juce::RelativeTime::seconds (30)));
    EXPECT_EQ (server.requests().size(), 1u);
    EXPECT_TRUE (runAt (server, now + juce::RelativeTime::seconds (61)));
    EXPECT_TRUE (isSent (record));
}

// A folder at the pause's name cannot keep the endpoint's request to wait, so nothing is sent while
// it stands there, rather than asking the endpoint again at every start.
TEST_F (Upload, AFolderAtThePauseNameSendsNothingAndSaysWhy)
{
    const auto record = addApprovedReport();
    const auto pauseFile = asFile (logs() / "Crashes").getChildFile (upload::pauseFileName);
    // The folder takes the very name under which the pause would be written, so no pause file can
    // be created or replaced there.
    ASSERT_TRUE (pauseFile.createDirectory());
    LoopbackEndpoint server ({ confirmation() });

    {
        // The log is captured for this run alone, because the comparison below asks for exactly
        // one line with the full path in it.
        CapturedLog log;
        EXPECT_FALSE (run (server));
        EXPECT_TRUE (server.requests().empty());
        EXPECT_EQ (log.lines(), juce::StringArray ("[CRASH] Crash reports are not sent: the upload pause cannot be kept: "
                                                   + pauseFile.getFullPathName() + " is not a regular file"));
    }

    // Nothing else has to be repaired: once the folder is gone, the next run sends the waiting
    // report.
    ASSERT_TRUE (pauseFile.deleteRecursively());
    EXPECT_TRUE (run (server));
    EXPECT_TRUE (isSent (record));
}

struct RetryAfterCase
{
    const char* name;
    int status;
    // A function and not a fixed text, because a header with an HTTP date has to be worked out
    // from the moment of the run.
    std::function<std::string (juce::Time now)> header;   // the value; empty for none
    juce::int64 pauseSeconds;
};

std::ostream& operator<< (std::ostream& stream, const RetryAfterCase& c) { return stream << c.name; }

class RetryAfter : public Upload, public ::testing::WithParamInterface<RetryAfterCase> {};

TEST_P (RetryAfter, SetsThePauseWithinADay)
{
    addApprovedReport();
    const auto now = juce::Time::getCurrentTime();
    const auto value = GetParam().header (now);
    // The extra header text must bring its own line ending. For a case without a value no
    // Retry-After line is sent at all.
    LoopbackEndpoint server ({ { GetParam().status, "", value.empty() ? std::string() : "Retry-After: " + value + "\r\n" } });

    // The run gets the same moment from which the header was made, so a date and the pause counted
    // from it fit together.
    EXPECT_FALSE (upload::sendPendingTo (asFile (logs()), { server.base(), true }, now));
    ASSERT_EQ (server.requests().size(), 1u);

    const auto store = asFile (logs() / "Crashes");
    EXPECT_EQ ((int) juce::JSON::parse (store.getChildFile (upload::pauseFileName))["pause_seconds"], (int) GetParam().pauseSeconds);
    // The tolerance of a millisecond allows for the end being kept as text and read back.
    EXPECT_NEAR ((upload::pauseEnd (store, now) - now).inSeconds(), (double) GetParam().pauseSeconds, 0.001);
}

const auto inUtc = [] (juce::Time moment) { return moment.formatted ("%a, %d %b %Y %H:%M:%S GMT").toStdString(); };

// Delays are held between one second and a day: 0 gives 1 and 999999999999 gives 86400. An HTTP
// date has whole seconds, so the case of 300.5 leaves between 299.5 and 300.5 seconds, expected as
// 300. A value that is no delay falls back to the usual 60 seconds. The header counts for 429 and
// 503, while with a 500 it is ignored.
INSTANTIATE_TEST_SUITE_P (Table, RetryAfter, ::testing::Values (
    RetryAfterCase { "seconds", 429, [] (juce::Time) { return std::string ("120"); }, 120 },
    RetryAfterCase { "seconds_beyond_a_day", 429, [] (juce::Time) { return std::string ("999999999999"); }, 86400 },
    RetryAfterCase { "zero_is_a_second", 429, [] (juce::Time) { return std::string ("0"); }, 1 },
    RetryAfterCase { "an_http_date", 429, [] (juce::Time now) { return inUtc (now + juce::RelativeTime::seconds (300.5)); }, 300 },
    RetryAfterCase { "an_http_date_beyond_a_day", 429, [] (juce::Time now) { return inUtc (now + juce::RelativeTime::days (30)); }, 86400 },
    RetryAfterCase { "unavailable_with_seconds", 503, [] (juce::Time) { return std::string ("90"); }, 90 },
    RetryAfterCase { "not_a_delay", 429, [] (juce::Time) { return std::string ("soon"); }, 60 },
    RetryAfterCase { "none", 429, [] (juce::Time) { return std::string(); }, 60 },
    RetryAfterCase { "ignored_for_other_errors", 500, [] (juce::Time) { return std::string ("120"); }, 60 }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// An upload lock file of another account in the user's own store is replaced, so uploads go on; one
// that such a process holds stops the run with that reason, said once.
TEST_F (Upload, ALockFileOfAnotherAccountIsReplacedOrNamedAsTheReason)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another account needs root";

    const auto record = addApprovedReport();
    const auto lockFile = store() / quelvora::CrashStoreLock::uploadLockName;
    // The file has to exist before chown can hand it to the other account.
    writeFile (lockFile, "");
    ASSERT_EQ (::chown (lockFile.c_str(), 65534, 65534), 0);

    // This descriptor plays the process of the other account. A flock lock belongs to the open
    // file and not to the process, so it blocks the run even though both are in this test.
    const auto holder = ::open (lockFile.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE (holder, 0);
    ASSERT_EQ (::flock (holder, LOCK_EX), 0);
    LoopbackEndpoint server ({ confirmation() });

    {
        CapturedLog log;
        EXPECT_FALSE (run (server));
        // Exactly one line: the reason must be given, but not repeated for the report or for a
        // second attempt at the lock.
        ASSERT_EQ (log.lines().size(), 1) << log.lines().joinIntoString ("\n");
        EXPECT_TRUE (log.lines()[0].contains ("belongs to another account and is held")) << log.lines()[0];
    }

    ::close (holder);
    // The close above released the lock, so the foreign file is no longer in use and the run may
    // replace it.
    EXPECT_TRUE (run (server));
    EXPECT_TRUE (isSent (record));
    struct stat status {};
    ASSERT_EQ (::stat (lockFile.c_str(), &status), 0);
    // The owner proves that the file was replaced. Locking the foreign file as it stood would have
    // left its owner unchanged.
    EXPECT_EQ (status.st_uid, ::geteuid()) << "the lock file is the user's own now";
}

//==============================================================================
// Every control character, in the note, the log and the record, reaches a strict JSON reader as it was.
TEST_F (Upload, TheBodyIsStrictJsonWhateverControlCharactersItCarries)
{
    std::string controls;

    // Covers the codes 1 to 31. Zero is left out because the text is later passed on as a C
    // string, which would end there. With the delete character added below, that makes 32
    // characters.
    for (char c = 1; c < 32; ++c)
        controls += c;

    controls += '\x7f';
    // The same characters go three ways into the body: through the log here, through the record
    // and through the user's note in the next two lines.
    writeFile (logs() / "log.txt", "[SCAN] Retrying: bell\a" + controls + ".clap\n");
    const auto record = addReport (segfaultRecord() + "Fault detail: \a\b\f\v\x1b\n");
    ASSERT_TRUE (CrashReports::approve (record, "When: now\n\n" + juce::String (controls.c_str()), {}));
    LoopbackEndpoint server ({ confirmation() });

    ASSERT_TRUE (run (server));
    ASSERT_EQ (server.requests().size(), 1u);

    const auto folder = user.root() / "strict";
    fs::create_directories (folder);
    // Both the body as received and the approval file are checked, so the file on disk must be
    // strict JSON as well.
    writeFile (folder / "body.json", server.requests()[0].body);
    fs::copy_file (CrashReports::sibling (record, "approved.json").getFullPathName().toStdString(), folder / "approved.json");

    // The reader of the standard library of Python refuses raw control characters and escapes such as
    // "\a"; it prints the description's characters for the comparison.
    const auto check = folder / "check.py";
    // The doubled backslashes leave Python its own escapes, so the script looks for the real bell
    // and escape characters. It prints the code of each character in the description, separated by
    // commas, because control characters in the output would be hard to compare.
    writeFile (check, "import json, sys\n"
                      "for name in sys.argv[1:]:\n"
                      "    value = json.loads(open(name, 'rb').read().decode('utf-8'))\n"
                      "    assert '\\a' in value['log'] and '\\x1b' in value['log'], name\n"
                      "    print(','.join(str(ord(c)) for c in value['description']))\n");
    const auto output = folder / "output.txt";
    // Error output goes into the same file, so when the reader refuses a body, the failure message
    // shows Python's own reason.
    ASSERT_EQ (std::system (("python3 " + check.string() + " " + (folder / "body.json").string() + " "
                             + (folder / "approved.json").string() + " > " + output.string() + " 2>&1").c_str()), 0)
        << readFile (output);

    std::string expected;

    // Builds the same list of codes on this side, starting with 87 for the "W" of "When". The cast
    // to unsigned char keeps the codes from turning negative where char is signed.
    for (const auto c : "When: now\n\n" + controls)
        expected += (expected.empty() ? "" : ",") + std::to_string ((int) (unsigned char) c);

    // The script prints one line per file, so the same list must appear twice: once for the body
    // and once for the approval.
    EXPECT_EQ (readFile (output), expected + "\n" + expected + "\n");
}
