#include "crash/CrashReviewPayload.h"

#include "app/PrivacyRedaction.h"
#include "crash/QuelvoraCrashReports.h"

#include "app/BoundedFileReading.h"
#include "app/Utf8Decoding.h"

namespace quelvora
{
    namespace
    {
        constexpr const char* reportPrefix = "crash-";
        constexpr const char* logSeparator = "\n--- Recent session log ---\n";
        constexpr const char* logFileName = "log.txt";

        bool isContinuation (unsigned char byte) { return (byte & 0xc0) == 0x80; }

        juce::String reportIdentifier (const juce::File& record)
        {
            return record.getFileNameWithoutExtension().fromFirstOccurrenceOf (reportPrefix, false, false);
        }

        /** The moment a record names: its "Occurred at:" text, else its epoch seconds in local time. */
        juce::String occurredAt (const juce::String& recordText)
        {
            const auto stated = crashpayload::field (recordText, "Occurred at:");

            if (stated.isNotEmpty())
                return stated;

            const auto seconds = crashpayload::field (recordText, "Occurred epoch:").getLargeIntValue();
            return CrashReports::timeText (juce::Time (seconds * 1000));
        }
    }

    //==============================================================================
    juce::String crashpayload::decodeText (const void* data, size_t count)
    {
        auto* bytes = static_cast<const unsigned char*> (data);

        if (count >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
        {
            bytes += 3;
            count -= 3;
        }

        // Character by character, so that the text around a bad byte keeps its own characters and the
        // redaction sees the real paths in it.
        return utf8::decodeReplacingFaults (bytes, count);
    }

    juce::String crashpayload::field (const juce::String& text, const char* label)
    {
        for (const auto& line : juce::StringArray::fromLines (text))
            if (line.startsWith (label))
                return line.substring (juce::String (label).length()).trim();

        return {};
    }

    juce::String crashpayload::logTail (const juce::File& log)
    {
        // The process log lives in a folder only this program writes; it is read from its end.
        juce::String refusal;
        const auto opened = files::openFile (log, files::Links::refuse, refusal);

        if (refusal.isNotEmpty())
            juce::Logger::writeToLog ("[CRASH] Refused " + refusal);

        if (opened == nullptr)
            return {};

        auto& stream = *opened;

        const auto length = stream.getTotalLength();
        const auto startsInside = length > maxLogTailBytes;

        if (startsInside && ! stream.setPosition (length - maxLogTailBytes))
            return {};

        juce::HeapBlock<unsigned char> buffer ((size_t) maxLogTailBytes);
        const auto read = stream.read (buffer, (int) maxLogTailBytes);

        if (read <= 0)
            return {};

        size_t start = 0;
        const auto end = (size_t) read;

        if (startsInside)
        {
            // The tail starts inside a line: that partial line goes, and so do continuation bytes of a
            // character whose lead byte was cut off.
            while (start < end && buffer[start] != '\n')
                ++start;

            start = start < end ? start + 1 : 0;

            while (start < end && isContinuation (buffer[start]))
                ++start;
        }

        return decodeText (buffer + start, end - start);
    }

    juce::String crashpayload::cutToUtf8Bytes (const juce::String& text, size_t maxBytes)
    {
        const auto* bytes = text.toRawUTF8();
        auto cut = text.getNumBytesAsUTF8();

        if (cut <= maxBytes)
            return text;

        cut = maxBytes;

        while (cut > 0 && isContinuation ((unsigned char) bytes[cut]))
            --cut;

        return juce::String::fromUTF8 (bytes, (int) cut);
    }

    //==============================================================================
    juce::var CrashReports::makePayload (const juce::File& record)
    {
        const auto size = record.getSize();

        if (! isReportName (record) || size < 1 || size > crashpayload::maxRecordBytes)
            return {};

        auto payload = readJson (sibling (record, "meta.json"));

        if (! isJsonObject (payload) || payload["report_id"].toString() != reportIdentifier (record))
            return {};

        const auto read = files::readFile (record, { crashpayload::maxRecordBytes, files::Links::refuse });

        // A record that cannot be read (a link, a FIFO, gone meanwhile) is no report to offer or send.
        if (! read.wasRead())
        {
            if (read.refusal.isNotEmpty())
                juce::Logger::writeToLog ("[CRASH] Refused " + read.refusal);

            return {};
        }

        const auto recordText = crashpayload::decodeText (read.bytes.getData(), read.bytes.getSize());

        auto* object = payload.getDynamicObject();

        // The metadata is a file anyone could have written: its texts go out redacted like the rest.
        auto& members = object->getProperties();

        for (int i = 0; i < members.size(); ++i)
            if (const auto& value = members.getValueAt (i); value.isString())
                members.set (members.getName (i), privacy::redactForReport (value.toString()));

        object->setProperty ("occurred_at", privacy::redactForReport (occurredAt (recordText)));
        // The record's fields go out redacted like the log that holds the same lines.
        object->setProperty ("exception_code", privacy::redactForReport (crashpayload::field (recordText, "Exception Code:")));
        object->setProperty ("fault_module", privacy::redactForReport (crashpayload::field (recordText, "Fault Module:")));

        const auto tail = crashpayload::logTail (record.getParentDirectory().getParentDirectory().getChildFile (logFileName));
        const auto log = privacy::redactForReport (recordText + logSeparator + tail);
        object->setProperty ("log", crashpayload::cutToUtf8Bytes (log, crashpayload::maxLogBytes));

        return payload;
    }

    bool CrashReports::approve (const juce::File& record, const juce::String& note, const juce::var& payload)
    {
        // A report that went while the user reviewed it (the store was pruned meanwhile) has nothing
        // left to send: an approval beside no record would never be uploaded nor cleaned up.
        if (! record.existsAsFile() || record.getSize() <= 0 || ! sibling (record, "meta.json").existsAsFile())
        {
            juce::Logger::writeToLog ("[CRASH] The crash report " + record.getFileName() + " is gone; nothing to approve");
            return false;
        }

        auto approval = isJsonObject (payload) ? payload.clone() : makePayload (record);

        if (! isJsonObject (approval) || approval["report_id"].toString() != reportIdentifier (record))
        {
            juce::Logger::writeToLog ("[CRASH] No review payload to approve for " + record.getFileName());
            return false;
        }

        auto* object = approval.getDynamicObject();
        object->setProperty ("user_consent", true);
        object->setProperty ("consented_at", timeText (juce::Time::getCurrentTime()));
        object->setProperty ("description", privacy::redactForReport (note.substring (0, maxNoteCharacters)));

        return writeJson (sibling (record, "approved.json"), approval);
    }
}
