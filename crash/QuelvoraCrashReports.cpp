#include "crash/QuelvoraCrashReports.h"

#include "app/BuildIdentity.h"
#include "app/BoundedFileReading.h"
#include "app/CommandLineOptions.h"
#include "app/QuelvoraUserDataPaths.h"
#include "crash/CrashStoreLock.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quelvora
{
    namespace
    {
        constexpr const char* storeFolderName = "Crashes";
        constexpr const char* installationIdFileName = "crash_installation_id.txt";
        constexpr const char* reportPrefix = "crash-";
        constexpr const char* hexDigits = "0123456789abcdef";
        constexpr int identifierLength = 32;
        constexpr int maxKeptReports = 50;
        constexpr int maxReportAgeDays = 90;

        /** How long a new report's files may wait for one another: the metadata is written before the
            crash handler creates and locks the record beside it. */
        constexpr int settlingSeconds = 60;

        /** Every sibling a report may have, in the order pruning deletes them. */
        constexpr const char* siblingExtensions[] = { "meta.json", "approved.json", "reviewed.json", "sent.json", "refusals.json" };

        /** The siblings whose presence means somebody has decided about a report. */
        constexpr const char* decisionExtensions[] = { "reviewed.json", "approved.json", "sent.json" };

        bool isIdentifier (const juce::String& text)
        {
            return text.length() == identifierLength && text.containsOnly (hexDigits);
        }

        /** The store's crash records, newest first by modification time. */
        juce::Array<juce::File> recordsNewestFirst (const juce::File& storeFolder)
        {
            auto records = storeFolder.findChildFiles (juce::File::findFiles, false, crashRecordPattern);
            std::sort (records.begin(), records.end(), [] (const juce::File& a, const juce::File& b)
                       { return a.getLastModificationTime() > b.getLastModificationTime(); });
            return records;
        }

        /** Deletes a report: its record first, and only when that worked, every sibling. */
        void deleteReport (const juce::File& record)
        {
            if (! record.deleteFile())
            {
                juce::Logger::writeToLog ("[CRASH] Could not delete old crash report " + record.getFileName());
                return;
            }

            for (const auto* extension : siblingExtensions)
                CrashReports::sibling (record, extension).deleteFile();
        }

        /** Deletes the siblings whose record is gone (an approval or refusal written while pruning
            took the record, the metadata of a process that could not create its record), once they
            are old enough that no process can be about to create the record beside them. */
        void deleteOrphanedSiblings (const juce::File& storeFolder, juce::Time settled)
        {
            for (const auto& file : storeFolder.findChildFiles (juce::File::findFiles, false, "crash-*.json"))
            {
                const auto base = file.getFileName().upToFirstOccurrenceOf (".", false, false);
                const auto record = storeFolder.getChildFile (base + ".txt");

                if (! isReportName (record) || record.exists() || record.isSymbolicLink()
                    || file.getLastModificationTime() >= settled)
                    continue;

                const auto extension = file.getFileName().fromFirstOccurrenceOf (".", false, false);

                if (std::none_of (std::begin (siblingExtensions), std::end (siblingExtensions),
                                  [&extension] (const char* known) { return extension == known; }))
                    continue;

                if (! file.deleteFile())
                    juce::Logger::writeToLog ("[CRASH] Could not delete " + file.getFileName() + " of a crash report that is gone");
            }
        }

        /** How many names in the store folder look like crash records, read in one pass over the
            folder without looking at any file. */
        int recordCount (const juce::File& storeFolder)
        {
            auto* folder = ::opendir (storeFolder.getFullPathName().toRawUTF8());

            if (folder == nullptr)
                return 0;

            int count = 0;

            while (const auto* entry = ::readdir (folder))
            {
                const auto length = std::strlen (entry->d_name);
                count += (length > 4 && std::strncmp (entry->d_name, reportPrefix, std::strlen (reportPrefix)) == 0
                          && std::strcmp (entry->d_name + length - 4, ".txt") == 0) ? 1 : 0;
            }

            ::closedir (folder);
            return count;
        }

        /** The installation identifier the Settings folder holds; empty when there is none. */
        juce::String existingInstallationIdentifier (const juce::File& settingsFolder)
        {
            // One identifier, in the Settings folder that only this program writes.
            constexpr files::ReadLimit installationIdLimit { 4096, files::Links::refuse };
            const auto read = files::readTextFile (settingsFolder.getChildFile (installationIdFileName), installationIdLimit);

            if (read.refusal.isNotEmpty())
                juce::Logger::writeToLog ("[CRASH] Refused " + read.refusal);

            const auto existing = read.text.trim();
            return isIdentifier (existing) ? existing : juce::String();
        }

        /** The installation identifier, written anew when the file is missing or does not hold one;
            empty when a new one cannot be written. */
        juce::String installationIdentifier (const juce::File& settingsFolder)
        {
            if (const auto existing = existingInstallationIdentifier (settingsFolder); existing.isNotEmpty())
                return existing;

            const auto file = settingsFolder.getChildFile (installationIdFileName);
            const auto fresh = juce::Uuid().toString();

            if (! file.replaceWithText (fresh, false, false, nullptr))
            {
                juce::Logger::writeToLog ("[CRASH] Could not write the installation identifier " + file.getFullPathName());
                return {};
            }

            return fresh;
        }

        /** Writes the bytes to a new file that only its owner may read or write. */
        bool writePrivateFile (const juce::File& file, const void* data, size_t size)
        {
            const auto descriptor = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

            if (descriptor < 0)
                return false;

            const auto written = crashfiles::writeAll (descriptor, data, size);
            return ::close (descriptor) == 0 && written;
        }
    }

    //==============================================================================
    bool crashfiles::writeAll (int descriptor, const void* data, size_t count) noexcept
    {
        auto* bytes = static_cast<const char*> (data);

        while (count > 0)
        {
            const auto written = ::write (descriptor, bytes, count);

            if (written < 0 && errno == EINTR)
                continue;

            if (written <= 0)
                return false;

            bytes += written;
            count -= static_cast<size_t> (written);
        }

        return true;
    }

    bool crashfiles::holdRecord (int descriptor) noexcept
    {
        int result;

        do
            result = ::flock (descriptor, LOCK_SH | LOCK_NB);
        while (result != 0 && errno == EINTR);

        return result == 0;
    }

    bool crashfiles::isRecordInUse (const juce::File& record)
    {
        const auto descriptor = ::open (record.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);

        // A record that cannot be opened is no record this system can tell anything about: it stays.
        if (descriptor < 0)
            return true;

        struct stat status {};
        int result = -1;

        if (::fstat (descriptor, &status) == 0 && S_ISREG (status.st_mode))
            do
                result = ::flock (descriptor, LOCK_EX | LOCK_NB);
            while (result != 0 && errno == EINTR);

        const auto inUse = result != 0;
        ::close (descriptor);
        return inUse;
    }

    bool isReportName (const juce::File& file)
    {
        const auto name = file.getFileNameWithoutExtension();

        return name.startsWith (reportPrefix)
            && isIdentifier (name.substring (juce::String (reportPrefix).length()));
    }

    juce::String jsonText (const juce::var& value)
    {
        juce::MemoryOutputStream text;
        text.setNewLineString ("\r\n");
        juce::JSON::writeToStream (text, value, false, 15);
        return text.toUTF8();
    }

    bool writeJson (const juce::File& target, const juce::var& value)
    {
        const auto text = jsonText (value);

        // The record's siblings carry the user's own words and the redacted log: they are private to
        // the user like the record. A rename replaces the target in one step, so a reader in another
        // process never finds it missing half-way.
        juce::TemporaryFile temporary (target);

        if (! writePrivateFile (temporary.getFile(), text.toRawUTF8(), text.getNumBytesAsUTF8())
            || ::rename (temporary.getFile().getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        {
            juce::Logger::writeToLog ("[CRASH] Could not write " + target.getFullPathName());
            return false;
        }

        return true;
    }

    juce::Result crashfiles::createStoreFolder (const juce::File& storeFolder)
    {
        if (const auto parent = storeFolder.getParentDirectory().createDirectory(); parent.failed())
            return parent;

        const auto path = storeFolder.getFullPathName();

        if (::mkdir (path.toRawUTF8(), 0700) != 0 && errno != EEXIST)
            return juce::Result::fail (std::strerror (errno));

        struct stat status {};

        if (::lstat (path.toRawUTF8(), &status) != 0 || ! S_ISDIR (status.st_mode))
            return juce::Result::fail ("not a folder");

        if (status.st_uid == ::geteuid() && (status.st_mode & 0077) != 0 && ::chmod (path.toRawUTF8(), 0700) != 0)
            return juce::Result::fail (std::strerror (errno));

        return juce::Result::ok();
    }

    juce::var readJson (const juce::File& file)
    {
        // Only this program writes the store: an object with a log of at most 49152 bytes and a note.
        constexpr files::DocumentLimit storeJsonLimit { { 1024 * 1024, files::Links::refuse }, 8 };
        auto parsed = files::parseJsonFile (file, storeJsonLimit);

        if (parsed.refusal.isNotEmpty())
            juce::Logger::writeToLog ("[CRASH] Refused " + parsed.refusal);

        return parsed.value;
    }

    //==============================================================================
    juce::File CrashReports::storeFolder (const QuelvoraUserDataPaths& folders)
    {
        return folders.logs.getChildFile (storeFolderName);
    }

    juce::File CrashReports::sibling (const juce::File& record, const char* extension)
    {
        return record.withFileExtension (extension);
    }

    juce::String CrashReports::timeText (juce::Time moment)
    {
        return moment.toISO8601 (true);
    }

    juce::File CrashReports::prepareSession (const char* processName, const juce::File& root)
    {
        const auto folders = root == juce::File() ? QuelvoraUserDataPaths() : QuelvoraUserDataPaths (root);
        const auto store = storeFolder (folders);

        if (const auto created = crashfiles::createStoreFolder (store); created.failed())
        {
            juce::Logger::writeToLog ("[CRASH] Could not create the crash report folder " + store.getFullPathName()
                                      + ": " + created.getErrorMessage());
            return {};
        }

        pruneLocalReports (store);

        const auto installationId = installationIdentifier (folders.settings);

        if (installationId.isEmpty())
            return {};

        const auto reportId = juce::Uuid().toString();
        const auto record = store.getChildFile (reportPrefix + reportId + ".txt");

        if (! writeJson (sibling (record, "meta.json"), metadataOf (processName, reportId, installationId)))
            return {};

        return record;
    }

    CrashReports::UnwrittenReport CrashReports::prepareUnwrittenReport (const char* processName)
    {
        const auto folders = QuelvoraUserDataPaths::resolvedOnly();
        const auto store = storeFolder (folders);
        const auto installationId = existingInstallationIdentifier (folders.settings);

        if (! store.isDirectory() || installationId.isEmpty())
            return {};

        // The store's bound holds through a scan in which many workers crash; pruning costs too much
        // to run at every worker's start, and the scanner's own start prunes by age.
        if (recordCount (store) > maxKeptReports)
            pruneLocalReports (store);

        const auto reportId = juce::Uuid().toString();
        return { store.getChildFile (reportPrefix + reportId + ".txt"), jsonText (metadataOf (processName, reportId, installationId)) };
    }

    juce::var CrashReports::metadataOf (const char* processName, const juce::String& reportId, const juce::String& installationId)
    {
        auto metadata = std::make_unique<juce::DynamicObject>();
        metadata->setProperty ("schema", 1);
        metadata->setProperty ("report_id", reportId);
        metadata->setProperty ("installation_id", installationId);
        metadata->setProperty ("app_version", build::version);
        metadata->setProperty ("build_id", build::buildTag);
        metadata->setProperty ("platform", juce::SystemStats::getOperatingSystemName());
        metadata->setProperty ("architecture", "x64");
        metadata->setProperty ("process", juce::String::fromUTF8 (processName));
        metadata->setProperty ("channel", build::channel);
        return juce::var (metadata.release());
    }

    void CrashReports::pruneLocalReports (const juce::File& storeFolder)
    {
        const auto now = juce::Time::getCurrentTime();
        const auto limit = now - juce::RelativeTime::days (maxReportAgeDays);
        const auto settled = now - juce::RelativeTime::seconds (settlingSeconds);

        // The report a review window shows stays while it is shown, however many crashes come after
        // it: the user's Send must find it. The name is read without touching the review lock, which a
        // review process starting at this moment must be able to take.
        const auto underReview = CrashStoreLock::reportOf (storeFolder, CrashStoreLock::reviewLockName);
        int nonEmptyReports = 0;

        for (const auto& record : recordsNewestFirst (storeFolder))
        {
            if (! isReportName (record) || record.getFileName() == underReview)
                continue;

            const auto modified = record.getLastModificationTime();
            const auto expired = modified < limit;

            if (record.getSize() > 0)
            {
                if (++nonEmptyReports > maxKeptReports || expired)
                    deleteReport (record);
            }
            else if (expired || (modified < settled && ! crashfiles::isRecordInUse (record)))
            {
                // An empty record belongs to a running process, which keeps it open and locked until
                // it ends; one that nobody holds any more (its process was killed) can never be filled.
                deleteReport (record);
            }
        }

        deleteOrphanedSiblings (storeFolder, settled);
    }

    juce::File CrashReports::nextUnreviewedReport()
    {
        const QuelvoraUserDataPaths folders;

        for (const auto& record : recordsNewestFirst (storeFolder (folders)))
        {
            if (! isReportName (record) || record.getSize() <= 0)
                continue;

            const auto decided = std::any_of (std::begin (decisionExtensions), std::end (decisionExtensions),
                                              [&record] (const char* extension) { return sibling (record, extension).existsAsFile(); });

            if (! decided)
                return record;
        }

        return {};
    }

    void CrashReports::decline (const juce::File& record)
    {
        auto refusal = std::make_unique<juce::DynamicObject>();
        refusal->setProperty ("declined_at", timeText (juce::Time::getCurrentTime()));
        writeJson (sibling (record, "reviewed.json"), juce::var (refusal.release()));
    }
}
