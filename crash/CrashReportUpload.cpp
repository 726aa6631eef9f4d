#include "crash/CrashReportEndpoint.h"
#include "app/RunningExecutable.h"
#include "crash/CrashStoreLock.h"
#include "crash/QuelvoraCrashReports.h"

#include "app/CommandLineOptions.h"
#include "app/QuelvoraUserDataPaths.h"
#include "app/Utf8Decoding.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace quelvora
{
    namespace
    {
        constexpr const char* requestHeaders = "Content-Type: application/json\r\nAccept: application/json\r\n";
        constexpr int connectionTimeoutMs = 15000;
        constexpr int maxAttemptsPerRun = 10;
        constexpr int maxAnswerBytes = 4096;

        /** A report the endpoint refused with a client error (4xx other than 408 and 429) this many
            times, in as many runs, is declined: the same body would be refused again for ever. */
        constexpr int maxClientRefusals = 3;

        /** The sibling that counts a report's answered but unconfirmed uploads. */
        constexpr const char* refusalsExtension = "refusals.json";

        /** The store's crash records, in the order the folder lists them. */
        juce::Array<juce::File> recordsOf (const juce::File& store)
        {
            return store.findChildFiles (juce::File::findFiles, false, crashRecordPattern);
        }

        bool isDueForUpload (const juce::File& record)
        {
            return record.getSize() > 0
                && CrashReports::sibling (record, "approved.json").existsAsFile()
                && ! CrashReports::sibling (record, "sent.json").exists();
        }

        /** Starts the running executable with one option, detached: its output is discarded and it is
            never waited for, so it outlives this process. */
        void startDetached (const char* option)
        {
            juce::ChildProcess child;

            if (! child.start (juce::StringArray { quelvora::runningExecutable().getFullPathName(),
                                                   option },
                               0))
                juce::Logger::writeToLog (juce::String ("[CRASH] Could not start the process for ") + option);
        }

        //==============================================================================
        juce::File pauseFile (const juce::File& store) { return store.getChildFile (crashupload::pauseFileName); }

        /** The length a pause file states, within 1 s and a day; a day when it states none. Anything
            may stand there, so a huge or negative number is clamped before it is used. */
        bool isNumber (const juce::var& value) { return value.isInt() || value.isInt64() || value.isDouble(); }

        juce::int64 storedPauseSeconds (const juce::var& stored)
        {
            if (! isNumber (stored))
                return crashupload::longestPauseSeconds;

            const auto seconds = (double) stored;

            if (! std::isfinite (seconds) || seconds >= (double) crashupload::longestPauseSeconds)
                return crashupload::longestPauseSeconds;

            return seconds < 1.0 ? 1 : (juce::int64) seconds;
        }

        void writePause (const juce::File& store, juce::int64 seconds, juce::Time until)
        {
            auto kept = std::make_unique<juce::DynamicObject>();
            kept->setProperty ("pause_seconds", seconds);
            kept->setProperty ("until", CrashReports::timeText (until));

            if (writeJson (pauseFile (store), juce::var (kept.release())))
                juce::Logger::writeToLog ("[CRASH] Crash reports wait " + juce::String (seconds) + " s before the next upload");
        }

        /** Starts or lengthens the pause after a run that the endpoint did not let finish: the length
            the endpoint asked for, else the last one doubled (a minute at first), never above a day. */
        void pause (const juce::File& store, juce::Time now, std::optional<juce::int64> askedSeconds)
        {
            juce::int64 seconds = crashupload::firstPauseSeconds;

            if (askedSeconds.has_value())
            {
                seconds = juce::jlimit ((juce::int64) 1, crashupload::longestPauseSeconds, *askedSeconds);
            }
            else if (const auto previous = readJson (pauseFile (store)); isJsonObject (previous))
            {
                // Clamped first, so that doubling a stored value cannot overflow.
                if (const auto stored = previous["pause_seconds"]; isNumber (stored) && (double) stored > 0)
                    seconds = juce::jmin (storedPauseSeconds (stored) * 2, crashupload::longestPauseSeconds);
            }

            writePause (store, seconds, now + juce::RelativeTime::seconds ((double) seconds));
        }

        void endPause (const juce::File& store)
        {
            if (pauseFile (store).existsAsFile() && ! pauseFile (store).deleteFile())
                juce::Logger::writeToLog ("[CRASH] Could not remove the upload pause");
        }

        /** Why the pause cannot be kept in the store (something other than a regular file stands at its
            name, which no write can replace); empty when it can. */
        juce::String pauseProblem (const juce::File& store)
        {
            const auto file = pauseFile (store);

            if (! file.exists() && ! file.isSymbolicLink())
                return {};

            if (file.isSymbolicLink() || ! file.existsAsFile())
                return "the upload pause cannot be kept: " + file.getFullPathName() + " is not a regular file";

            return {};
        }

        //==============================================================================
        /** The delay a Retry-After header asks for, in seconds from now: its delay-seconds form or its
            HTTP date; nothing when the header is missing or reads as neither. */
        std::optional<juce::int64> retryAfterSeconds (const juce::StringPairArray& headers, juce::Time now)
        {
            const auto value = headers.getValue ("Retry-After", {}).trim();

            if (value.isEmpty())
                return std::nullopt;

            if (value.containsOnly ("0123456789"))
                return value.length() > 9 ? crashupload::longestPauseSeconds : value.getLargeIntValue();

            // The date form, as HTTP writes it: "Sun, 06 Nov 1994 08:49:37 GMT".
            const auto parts = juce::StringArray::fromTokens (value.fromFirstOccurrenceOf (",", false, false).trim(), " ", {});
            static const juce::StringArray months { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
            const auto clock = juce::StringArray::fromTokens (parts[3], ":", {});

            if (parts.size() != 5 || parts[4] != "GMT" || clock.size() != 3 || months.indexOf (parts[1]) < 0
                || ! parts[0].containsOnly ("0123456789") || ! parts[2].containsOnly ("0123456789")
                || ! (clock[0] + clock[1] + clock[2]).containsOnly ("0123456789"))
                return std::nullopt;

            const juce::Time moment (parts[2].getIntValue(), months.indexOf (parts[1]), parts[0].getIntValue(),
                                     clock[0].getIntValue(), clock[1].getIntValue(), clock[2].getIntValue(), 0, false);
            const auto seconds = (moment - now).inSeconds();
            return seconds >= (double) crashupload::longestPauseSeconds ? crashupload::longestPauseSeconds
                                                                        : (juce::int64) juce::jmax (0, juce::roundToInt (seconds));
        }

        //==============================================================================
        struct Answer
        {
            int status = 0;         ///< 0 when no answer arrived
            juce::var body;         ///< the parsed answer of a 2xx status; void otherwise
            juce::StringPairArray headers;
        };

        Answer post (const juce::URL& address, const juce::String& body)
        {
            Answer answer;

            const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inPostData)
                                     .withExtraHeaders (requestHeaders)
                                     .withConnectionTimeoutMs (connectionTimeoutMs)
                                     .withNumRedirectsToFollow (0)
                                     .withStatusCode (&answer.status)
                                     .withResponseHeaders (&answer.headers)
                                     .withHttpRequestCmd ("POST");

            const auto stream = address.withPOSTData (body).createInputStream (options);

            if (stream == nullptr || answer.status < 200 || answer.status > 299)
                return answer;

            // One read of at most 4096 bytes: a longer answer is cut and then does not parse. Only an
            // answer whose every byte belongs to one object can confirm: a NUL or a byte that is not
            // UTF-8 would otherwise end or bend the text before the check sees it.
            juce::HeapBlock<char> bytes (maxAnswerBytes);
            const auto read = (size_t) juce::jmax (0, stream->read (bytes, maxAnswerBytes));

            if (std::memchr (bytes.get(), 0, read) != nullptr || ! utf8::isStrict (bytes.get(), read))
                return answer;

            const auto text = juce::String::fromUTF8 (bytes, (int) read);

            if (crashupload::isOneJsonObject (text))
                answer.body = juce::JSON::parse (text);

            return answer;
        }

        bool isConfirmation (const Answer& answer, const juce::var& approval)
        {
            return isJsonObject (answer.body)
                && static_cast<bool> (answer.body["ok"])
                && answer.body["report_id"].toString() == approval["report_id"].toString();
        }

        bool endsTheRun (int status)
        {
            return status == 0 || status == 429 || status >= 500;
        }

        /** A client error that sending the same body again cannot mend. */
        bool isClientRefusal (int status)
        {
            return status >= 400 && status <= 499 && status != 408 && status != 429;
        }

        //==============================================================================
        /** How often a report was answered without a confirmation, and how often of those with a
            client error. */
        struct Refusals
        {
            int answered = 0;
            int clientErrors = 0;
        };

        Refusals refusalsOf (const juce::File& record)
        {
            const auto file = CrashReports::sibling (record, refusalsExtension);

            if (! file.exists())
                return {};

            const auto kept = readJson (file);
            const auto count = [&kept] (const char* name)
            {
                const auto stored = kept.getProperty (name, 0);
                return isNumber (stored) ? (int) juce::jlimit (0.0, 1.0e6, (double) stored) : 0;
            };

            return isJsonObject (kept) ? Refusals { count ("answered"), count ("client_errors") } : Refusals {};
        }

        void recordRefusal (const juce::File& record, Refusals refusals, int status)
        {
            auto kept = std::make_unique<juce::DynamicObject>();
            kept->setProperty ("answered", refusals.answered);
            kept->setProperty ("client_errors", refusals.clientErrors);
            kept->setProperty ("last_status", status);
            writeJson (CrashReports::sibling (record, refusalsExtension), juce::var (kept.release()));
        }

        /** Declines a report that can never be sent, so that it stops being pending. */
        void declineUnsendable (const juce::File& record, const juce::String& why)
        {
            juce::Logger::writeToLog ("[CRASH] " + record.getFileName() + " " + why + "; declined");
            CrashReports::sibling (record, "approved.json").deleteFile();
            CrashReports::sibling (record, refusalsExtension).deleteFile();
            CrashReports::decline (record);
        }

        /** Why an approval can never be sent (not an object, another report's, without consent);
            empty when it can. */
        juce::String approvalProblem (const juce::var& approval, const juce::File& record)
        {
            if (! isJsonObject (approval))
                return "has an approval that is damaged";

            if (approval["report_id"].toString() != record.getFileNameWithoutExtension().fromFirstOccurrenceOf ("crash-", false, false))
                return "has an approval of another report";

            if (! static_cast<bool> (approval.getProperty ("user_consent", false)))
                return "has an approval without the user's consent";

            return {};
        }
    }

    //==============================================================================
    juce::Time crashupload::pauseEnd (const juce::File& storeFolder, juce::Time now)
    {
        const auto file = pauseFile (storeFolder);

        if (! file.existsAsFile())
            return {};

        const auto kept = readJson (file);

        if (! isJsonObject (kept))
            return {};

        // A pause written now ends at most its length from now: an end beyond that (written by a clock
        // that was fast then, or by hand) is damaged and cut, so that no pause lasts longer than its
        // length, whatever the clock did.
        const auto seconds = storedPauseSeconds (kept["pause_seconds"]);
        const auto latest = now + juce::RelativeTime::seconds ((double) seconds);
        const auto until = juce::Time::fromISO8601 (kept["until"].toString());

        if (until <= latest)
            return until;

        juce::Logger::writeToLog ("[CRASH] The upload pause in " + file.getFullPathName() + " ends later than its "
                                  + juce::String (seconds) + " s allow; cut to " + CrashReports::timeText (latest));
        writePause (storeFolder, seconds, latest);
        return latest;
    }

    bool crashupload::isOneJsonObject (const juce::String& body)
    {
        auto p = body.getCharPointer().findEndOfWhitespace();

        if (*p != '{')
            return false;

        // The end of the object: the brace that closes the first one, outside strings.
        int depth = 0;
        bool inString = false;

        for (; ! p.isEmpty(); ++p)
        {
            const auto c = *p;

            if (inString)
            {
                if (c == '\\')
                {
                    if ((++p).isEmpty())
                        return false;
                }
                else if (c == '"')
                {
                    inString = false;
                }

                continue;
            }

            if (c == '"')
                inString = true;
            else if (c == '{' || c == '[')
                ++depth;
            else if ((c == '}' || c == ']') && --depth == 0)
                break;
        }

        if (p.isEmpty())
            return false;

        return (++p).findEndOfWhitespace().isEmpty() && isJsonObject (juce::JSON::parse (body));
    }

    bool crashupload::sendPendingTo (const juce::File& logsFolder, const Endpoint& endpoint, juce::Time now)
    {
        const auto store = logsFolder.getChildFile ("Crashes");
        auto records = recordsOf (store);

        if (records.isEmpty())
            return true;

        // Without a place for the pause the endpoint's request to wait could not be kept: nothing is
        // sent rather than asking it again at every start.
        if (const auto problem = pauseProblem (store); problem.isNotEmpty())
        {
            juce::Logger::writeToLog ("[CRASH] Crash reports are not sent: " + problem);
            return false;
        }

        if (const auto until = pauseEnd (store, now); now < until)
        {
            juce::Logger::writeToLog ("[CRASH] Crash reports wait until " + CrashReports::timeText (until) + " before the next upload");
            return false;
        }

        const CrashStoreLock lock (store, CrashStoreLock::uploadLockName);

        // A lock that cannot be had at all has logged its reason already.
        if (! lock.isHeld())
        {
            if (lock.state() == FolderLock::State::heldElsewhere)
                juce::Logger::writeToLog ("[CRASH] Another upload run is sending the crash reports");

            return false;
        }

        // Oldest first, but a report that was answered without a confirmation goes after those that
        // were not: one that the endpoint keeps refusing never holds back the newer ones.
        struct Candidate
        {
            juce::File record;
            Refusals refusals;
            juce::Time modified;
        };

        std::vector<Candidate> due;

        for (const auto& record : records)
            if (isDueForUpload (record))
                due.push_back ({ record, refusalsOf (record), record.getLastModificationTime() });

        std::stable_sort (due.begin(), due.end(), [] (const Candidate& a, const Candidate& b)
                          { return a.refusals.answered != b.refusals.answered ? a.refusals.answered < b.refusals.answered
                                                                              : a.modified < b.modified; });

        const auto address = uploadAddress (endpoint);
        auto result = true;
        auto attempts = 0;

        for (const auto& [record, refusals, modified] : due)
        {
            // An approval larger than any review makes, or one that does not read as an approval, is
            // damaged: it is never sent, and it stops being pending.
            if (CrashReports::sibling (record, "approved.json").getSize() > maxApprovalBytes)
            {
                declineUnsendable (record, "has an approval larger than any review makes");
                result = false;
                continue;
            }

            const auto approval = readJson (CrashReports::sibling (record, "approved.json"));

            if (const auto problem = approvalProblem (approval, record); problem.isNotEmpty())
            {
                declineUnsendable (record, problem);
                result = false;
                continue;
            }

            // Only requests count: a declined approval is gone, and holds back nothing.
            if (++attempts > maxAttemptsPerRun)
                return false;

            // Without an address the report waits like one the endpoint did not answer.
            const auto answer = address.has_value() ? post (*address, jsonText (approval)) : Answer {};

            if (isConfirmation (answer, approval))
            {
                auto sent = std::make_unique<juce::DynamicObject>();
                sent->setProperty ("report_id", approval["report_id"]);
                sent->setProperty ("sent_at", CrashReports::timeText (juce::Time::getCurrentTime()));

                if (! writeJson (CrashReports::sibling (record, "sent.json"), juce::var (sent.release())))
                    result = false;

                CrashReports::sibling (record, refusalsExtension).deleteFile();
                endPause (store);
                continue;
            }

            juce::Logger::writeToLog ("[CRASH] The crash-report endpoint did not confirm " + record.getFileName()
                                      + " (status " + juce::String (answer.status) + ")");

            if (endsTheRun (answer.status))
            {
                const auto asked = answer.status == 429 || answer.status == 503 ? retryAfterSeconds (answer.headers, now)
                                                                                : std::nullopt;
                pause (store, now, asked);
                return false;
            }

            result = false;
            auto counted = refusals;
            ++counted.answered;

            if (isClientRefusal (answer.status) && ++counted.clientErrors >= maxClientRefusals)
                declineUnsendable (record, "was refused by the crash-report endpoint " + juce::String (counted.clientErrors)
                                               + " times (status " + juce::String (answer.status) + ")");
            else
                recordRefusal (record, counted, answer.status);
        }

        return result;
    }

    bool CrashReports::sendPending (const juce::File& logsFolder)
    {
        return crashupload::sendPendingTo (logsFolder, crashupload::configuredEndpoint());
    }

    bool CrashReports::runWorkerIfRequested (const juce::String& commandLine)
    {
        if (! commandline::hasOption (commandLine, crashUploadOption))
            return false;

        sendPending (QuelvoraUserDataPaths().logs);
        return true;
    }

    void CrashReports::launchPendingSender()
    {
        const auto store = storeFolder (QuelvoraUserDataPaths());
        const auto records = recordsOf (store);

        if (std::none_of (records.begin(), records.end(), isDueForUpload))
            return;

        // The endpoint asked for a pause (or did not answer): no process asks it again before its end.
        // A pause that cannot be kept sends nothing; the upload run would only log that.
        if (const auto problem = pauseProblem (store); problem.isNotEmpty())
        {
            juce::Logger::writeToLog ("[CRASH] Crash reports are not sent: " + problem);
            return;
        }

        if (juce::Time::getCurrentTime() < crashupload::pauseEnd (store))
            return;

        // A running upload run already takes care of it (or of the reports it listed).
        if (! CrashStoreLock::isHeldElsewhere (store, CrashStoreLock::uploadLockName))
            startDetached (crashUploadOption);
    }

    void CrashReports::launchPendingReview()
    {
        if (nextUnreviewedReport() == juce::File())
            return;

        if (! CrashStoreLock::isHeldElsewhere (storeFolder (QuelvoraUserDataPaths()), CrashStoreLock::reviewLockName))
            startDetached (crashReviewOption);
    }
}
