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

            // One read of at most 4096 bytes: a longer answer is cut and then does not parse.
            juce::HeapBlock<char> bytes (maxAnswerBytes);
            const auto read = stream->read (bytes, maxAnswerBytes);
            answer.body = juce::JSON::parse (juce::String::fromUTF8 (bytes, juce::jmax (0, read)));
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
    bool crashupload::sendPendingTo (const juce::File& logsFolder, const Endpoint& endpoint)
    {
        const auto store = logsFolder.getChildFile ("Crashes");
        auto records = recordsOf (store);

        if (records.isEmpty())
            return true;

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

                continue;
            }

            juce::Logger::writeToLog ("[CRASH] The crash-report endpoint did not confirm " + record.getFileName()
                                      + " (status " + juce::String (answer.status) + ")");

            if (endsTheRun (answer.status))
                return false;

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
