#include "crash/CrashReportEndpoint.h"
#include "app/RunningExecutable.h"
#include "crash/CrashStoreLock.h"
#include "crash/QuelvoraCrashReports.h"

#include "app/CommandLineOptions.h"
#include "app/QuelvoraUserDataPaths.h"

#include <algorithm>

namespace quelvora
{
    namespace
    {
        constexpr const char* requestHeaders = "Content-Type: application/json\r\nAccept: application/json\r\n";
        constexpr int connectionTimeoutMs = 15000;
        constexpr int maxAttemptsPerRun = 10;
        constexpr int maxAnswerBytes = 4096;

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

        /** Starts or lengthens the pause after a run that the endpoint did not let finish. */
        void pause (const juce::File& store, juce::Time now)
        {
            const auto previous = readJson (pauseFile (store));
            const auto previousSeconds = isJsonObject (previous) ? (juce::int64) previous["pause_seconds"] : 0;
            const auto seconds = previousSeconds > 0 ? juce::jmin (previousSeconds * 2, crashupload::longestPauseSeconds)
                                                     : crashupload::firstPauseSeconds;

            auto kept = std::make_unique<juce::DynamicObject>();
            kept->setProperty ("pause_seconds", seconds);
            kept->setProperty ("until", CrashReports::timeText (now + juce::RelativeTime::seconds ((double) seconds)));

            if (writeJson (pauseFile (store), juce::var (kept.release())))
                juce::Logger::writeToLog ("[CRASH] Crash reports wait " + juce::String (seconds) + " s before the next upload");
        }

        void endPause (const juce::File& store)
        {
            if (pauseFile (store).exists() && ! pauseFile (store).deleteFile())
                juce::Logger::writeToLog ("[CRASH] Could not remove the upload pause");
        }

        //==============================================================================
        struct Answer
        {
            int status = 0;         ///< 0 when no answer arrived
            juce::var body;         ///< the parsed answer of a 2xx status; void otherwise
        };

        Answer post (const juce::URL& address, const juce::String& body)
        {
            Answer answer;

            const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inPostData)
                                     .withExtraHeaders (requestHeaders)
                                     .withConnectionTimeoutMs (connectionTimeoutMs)
                                     .withNumRedirectsToFollow (0)
                                     .withStatusCode (&answer.status)
                                     .withHttpRequestCmd ("POST");

            const auto stream = address.withPOSTData (body).createInputStream (options);

            if (stream == nullptr || answer.status < 200 || answer.status > 299)
                return answer;

            // One read of at most 4096 bytes: a longer answer is cut and then does not parse. Only an
            // answer that is one object, and nothing more, can confirm.
            juce::HeapBlock<char> bytes (maxAnswerBytes);
            const auto read = stream->read (bytes, maxAnswerBytes);
            const auto text = juce::String::fromUTF8 (bytes, juce::jmax (0, read));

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
    }

    //==============================================================================
    juce::Time crashupload::pauseEnd (const juce::File& storeFolder)
    {
        const auto kept = readJson (pauseFile (storeFolder));
        return isJsonObject (kept) ? juce::Time::fromISO8601 (kept["until"].toString()) : juce::Time();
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

        if (const auto until = pauseEnd (store); now < until)
        {
            juce::Logger::writeToLog ("[CRASH] Crash reports wait until " + CrashReports::timeText (until) + " before the next upload");
            return false;
        }

        const CrashStoreLock lock (store, CrashStoreLock::uploadLockName);

        if (! lock.isHeld())
        {
            juce::Logger::writeToLog ("[CRASH] Another upload run is sending the crash reports");
            return false;
        }

        std::stable_sort (records.begin(), records.end(), [] (const juce::File& a, const juce::File& b)
                          { return a.getLastModificationTime() < b.getLastModificationTime(); });

        const auto address = uploadAddress (endpoint);
        auto result = true;
        auto attempts = 0;

        for (const auto& record : records)
        {
            if (! isDueForUpload (record))
                continue;

            if (++attempts > maxAttemptsPerRun)
                return false;

            // An approval larger than any review makes is damaged: it is never sent, and it stops
            // being pending.
            if (CrashReports::sibling (record, "approved.json").getSize() > maxApprovalBytes)
            {
                juce::Logger::writeToLog ("[CRASH] The approval of " + record.getFileName() + " is larger than any review makes; declined");
                CrashReports::sibling (record, "approved.json").deleteFile();
                CrashReports::decline (record);
                result = false;
                continue;
            }

            const auto approval = readJson (CrashReports::sibling (record, "approved.json"));

            if (! isJsonObject (approval) || ! static_cast<bool> (approval.getProperty ("user_consent", false)))
            {
                juce::Logger::writeToLog ("[CRASH] Not sent without the user's consent: " + record.getFileName());
                result = false;
                continue;
            }

            // Without an address the report waits like one the endpoint did not answer.
            const auto answer = address.has_value() ? post (*address, jsonText (approval)) : Answer {};

            if (isConfirmation (answer, approval))
            {
                auto sent = std::make_unique<juce::DynamicObject>();
                sent->setProperty ("report_id", approval["report_id"]);
                sent->setProperty ("sent_at", CrashReports::timeText (juce::Time::getCurrentTime()));

                if (! writeJson (CrashReports::sibling (record, "sent.json"), juce::var (sent.release())))
                    result = false;

                endPause (store);
                continue;
            }

            juce::Logger::writeToLog ("[CRASH] The crash-report endpoint did not confirm " + record.getFileName()
                                      + " (status " + juce::String (answer.status) + ")");

            if (endsTheRun (answer.status))
            {
                pause (store, now);
                return false;
            }

            result = false;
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
