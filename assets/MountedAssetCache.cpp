// The mounted cache: the library decoded and verified once into the user's cache folder, shared by
// every process under one lock, prepared in a staging folder and published by renaming.
#include "assets/QuelvoraProtectedAssets.h"
#include "app/QuelvoraUserDataPaths.h"

#include <juce_cryptography/juce_cryptography.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quelvora::QuelvoraProtectedAssets
{
    namespace
    {
        // These three are siblings in one cache folder, so publishing is a matter of renames and
        // no file has to be copied.
        constexpr const char* publishedName = "files-v1";
        constexpr const char* stagingName = "files-v1.staging";
        constexpr const char* previousName = "files-v1.previous";
        constexpr const char* indexName = ".quelvora_asset_index";
        constexpr const char* recordName = ".quelvora_asset_mount.json";
        constexpr const char* metadataAssetPath = "Assets/InstrumentLibrary/library_manifest.json";
        constexpr const char* recordFormat = "QPAK-FILES-2";

        constexpr int lockRetryMs = 250;
        // A wait for the lock longer than this is logged even when it ends well.
        constexpr double longWaitMs = 1000.0;
        constexpr int maxAcceptedSignatures = 16;
        constexpr int progressLogInterval = 1000;

        void log (const juce::String& line) { juce::Logger::writeToLog ("[ASSETS] " + line); }

        // Condenses the whole library into one hash: a heading, the metadata digest if there is
        // such a file, then one "path|size|tag" line for each entry. tags[i] belongs to
        // entries[i], and the order of the entries changes the result.
        juce::String contentHash (const std::vector<MountEntry>& entries, const std::vector<juce::String>& tags,
                                  const juce::File& metadataFile)
        {
            juce::String text ("QPAK-CONTENT-1\n");

            if (metadataFile.existsAsFile())
                text << "metadata|" << boundedFileDigest (metadataFile, metadataFileLimit) << "\n";

            for (size_t i = 0; i < entries.size(); ++i)
                text << entries[i].path << "|" << juce::String (entries[i].size) << "|" << tags[i] << "\n";

            const auto digest = digestFor (text);
            return juce::String::toHexString (digest.getData(), (int) digest.getSize(), 0);
        }

        /** True when every entry's file is in the folder with its size, by one listing per library folder. */
        bool allPresent (const std::vector<MountEntry>& entries, const juce::File& folder)
        {
            DirectoryStatCache stats;
            // Compares sizes only and reads no content. An empty list would count as present, but
            // run has already given up when there are no entries.
            return std::all_of (entries.begin(), entries.end(), [&] (const MountEntry& entry)
            {
                const auto* info = stats.find (folder.getChildFile (entry.path));
                return info != nullptr && info->size == entry.size;
            });
        }

        /** The mount record: a small object in the cache folder, which only this program writes. Void
            when it is missing, not JSON or refused (logged). */
        juce::var readRecord (const juce::File& record)
        {
            constexpr files::DocumentLimit recordLimit { { 1024 * 1024, files::Links::refuse }, 8 };
            auto parsed = files::parseJsonFile (record, recordLimit);

            if (parsed.refusal.isNotEmpty())
                log ("Refused " + parsed.refusal);

            return parsed.value;
        }

        bool writeJson (const juce::File& file, const juce::var& value)
        {
            // The framework's multi-line form already ends its lines with CRLF.
            return file.replaceWithText (juce::JSON::toString (value, false));
        }

        /** One run of mountFilesAt, with the state its steps share. */
        struct Mount
        {
            // The references are borrowed from the arguments of mountFilesAt, which builds the
            // object and runs it before returning, so they outlive it.
            const std::vector<juce::File>& roots;
            // Has to be declared before published and staging, whose initialisers use it: members
            // are initialised in the order of declaration.
            const juce::File cacheFolder;
            const juce::String& key;
            const StopCheck shouldStop;
            // Taken when the object is built, so elapsed times include the wait for the lock.
            const double start = juce::Time::getMillisecondCounterHiRes();

            const juce::File published = cacheFolder.getChildFile (publishedName);
            const juce::File staging = cacheFolder.getChildFile (stagingName);

            /** The cache folder, opened and checked once the published library is not served as it is. */
            std::unique_ptr<CacheFolderHandle> folder;

            std::vector<MountEntry> entries;
            // Runs parallel to entries. An empty tag means that the entry can be neither matched
            // against the index nor listed in it.
            std::vector<juce::String> tags;
            juce::File metadataFile;
            juce::String hash;
            // The rows of the published library's index by path. It is filled only after the quick
            // check in run has failed, and relabel and reuse depend on it.
            std::unordered_map<std::string, IndexedFile> index;

            juce::String elapsed() const { return juce::String (juce::Time::getMillisecondCounterHiRes() - start); }
            bool stopRequested() const { return shouldStop && shouldStop(); }
            juce::String count() const { return juce::String ((juce::int64) entries.size()); }

            // Trusts the index for the content: the row must have the entry's tag and size, and
            // the file on disk must have that size. The file is not read, which keeps the check
            // quick for a large library.
            bool unchanged (size_t i) const
            {
                const auto& entry = entries[i];
                const auto row = index.find (entry.path.toStdString());

                if (tags[i].isEmpty() || row == index.end() || row->second.tag != tags[i] || row->second.size != entry.size)
                    return false;

                const auto file = published.getChildFile (entry.path);
                return file.existsAsFile() && file.getSize() == entry.size;
            }

            // When the library lists the metadata file among its entries, it is handled like any
            // other entry and the separate metadataFile is left aside.
            bool hasMetadataEntry() const
            {
                return std::any_of (entries.begin(), entries.end(), [] (const MountEntry& e)
                                    { return e.path.equalsIgnoreCase (metadataAssetPath); });
            }

            bool metadataMatchesPublished() const
            {
                if (hasMetadataEntry())
                    return true;

                const auto publishedMetadata = published.getChildFile (metadataAssetPath);
                if (metadataFile.existsAsFile())
                {
                    const auto digest = boundedFileDigest (metadataFile, metadataFileLimit);
                    // An empty digest means that the file could not be read within the limit.
                    // Without the test for it, two unreadable files would compare as equal.
                    return digest.isNotEmpty()
                           && digest == boundedFileDigest (publishedMetadata, { metadataFileLimit.maxBytes, files::Links::refuse });
                }

                // With no metadata file to offer, the published library must not have one either,
                // or it would differ from the library being mounted.
                return ! publishedMetadata.exists();
            }

            /** The published files serve the new hash when they are the same files. */
            bool relabel()
            {
                // The counts are compared because the loop below looks only at current entries.
                // With five index rows and four entries all four might match, yet the published
                // folder would still hold a file the library has dropped.
                if (! metadataMatchesPublished() || ! published.getChildFile (recordName).existsAsFile()
                    || index.size() != entries.size())
                    return false;

                for (size_t i = 0; i < entries.size(); ++i)
                    if (stopRequested() || ! unchanged (i))
                        return false;

                return true;
            }

            // Tries to take an entry from the published library into staging instead of unpacking
            // it. False is no error: prepare then extracts the file from its pack.
            bool reuse (size_t i) const
            {
                const auto& entry = entries[i];
                const auto target = staging.getChildFile (entry.path);
                const auto source = published.getChildFile (entry.path);

                if (tags[i].isEmpty() || ! source.existsAsFile() || source.getSize() != entry.size)
                    return false;

                if (! unchanged (i))
                {
                    // A row that exists but does not match shows that the published file is
                    // another version, so hashing it would be wasted. A target already in staging
                    // is left to extractProtectedFile.
                    if (target.exists() || index.count (entry.path.toStdString()) > 0)
                        return false;

                    // Reached when the index has no row for the path, for instance because the
                    // index is missing. The published file is then hashed, and its tag computed
                    // from key, digest and path must equal the entry's tag.
                    const auto sourceDigest = fileDigest (source, files::Links::refuse);
                    const auto tag = authenticationTag (key, sourceDigest, entry.path);
                    if (sourceDigest.isEmpty() || juce::String::toHexString (tag.getData(), (int) tag.getSize(), 0) != tags[i])
                        return false;
                }

                // A hard link cannot be made over an existing name, so a file or link left by an
                // earlier run goes first.
                if (! removeNonFolder (target))
                    return false;

                // With an error code the call does not throw, and a failure such as a file system
                // without hard links falls back to a copy. A hard link is a second name for the
                // same file, so contents and mode are shared with the published library; writing
                // in place through one name would change both.
                std::error_code error;
                std::filesystem::create_hard_link (source.getFullPathName().toStdString(), target.getFullPathName().toStdString(), error);
                if (error)
                    return source.copyFileTo (target);

                return true;
            }

            // Swaps staging in with two renames: published becomes previous, then staging becomes
            // published. It must run under the cache lock and only once staging is complete.
            bool publish (const juce::String& summary)
            {
                // A leftover from an earlier swap has to go first, since a folder that still has
                // entries cannot be replaced by a rename.
                if (folder->contains (previousName))
                {
                    if (stopRequested())
                        return false;
                    folder->removeTree (previousName);
                }

                if (stopRequested())
                    return false;

                const bool hadPublished = folder->contains (publishedName);
                // If the old library cannot be moved, it stays in use. Staging remains with its
                // record, so a later prepare for the same hash finds it complete and only has to
                // publish it.
                if (hadPublished && ! folder->rename (publishedName, previousName))
                {
                    log ("Updated library is ready; it is published on the next launch");
                    prepReadyAfterRestart() = true;
                    return false;
                }

                if (! folder->rename (stagingName, publishedName))
                {
                    // Without this step the failed second rename would leave no folder under the
                    // published name.
                    if (hadPublished && folder->contains (previousName))
                        folder->rename (previousName, publishedName);
                    return false;
                }

                // The new library is already in place, so a stop request skips only the tidying.
                // The previous folder then stays until the next publish removes it.
                if (! stopRequested())
                {
                    folder->removeTree (previousName);
                    folder->makeFilesReadOnly (publishedName);
                }

                // Raised only after the swap, so whoever sees a new number finds the new files
                // under the published name.
                ++contentRevision();
                log ("Mounted " + summary + " in " + elapsed() + " ms");
                return true;
            }

            bool createFolders()
            {
                // Keyed by the lower-case path, so folders that differ only in case are made once.
                // emplace keeps the first spelling met: after "Assets/Kick", an entry below
                // "assets/kick" adds nothing.
                std::map<juce::String, juce::File> byLowerPath;
                for (const auto& entry : entries)
                {
                    const auto libraryFolder = staging.getChildFile (entry.path).getParentDirectory();
                    byLowerPath.emplace (libraryFolder.getFullPathName().toLowerCase(), libraryFolder);
                }

                std::vector<juce::File> folders;
                for (const auto& [lower, libraryFolder] : byLowerPath)
                    folders.push_back (libraryFolder);

                // A parent's path is always shorter than that of a folder inside it, so parents
                // come first. Equal lengths keep the order of the map.
                std::stable_sort (folders.begin(), folders.end(), [] (const juce::File& a, const juce::File& b)
                                  { return a.getFullPathName().length() < b.getFullPathName().length(); });

                for (const auto& libraryFolder : folders)
                {
                    if (stopRequested())
                        return false;

                    if (createLibraryFolder (staging, libraryFolder).failed())
                    {
                        log ("Cannot prepare cache directory: " + libraryFolder.getFileName());
                        return false;
                    }
                }

                return true;
            }

            // True also when there is nothing to copy, either because the library carries the
            // metadata as an entry or because there is no such file.
            bool copyMetadata() const
            {
                if (hasMetadataEntry() || ! metadataFile.existsAsFile())
                    return true;

                const auto target = staging.getChildFile (metadataAssetPath);
                if (createLibraryFolder (staging, target.getParentDirectory()).failed() || ! removeNonFolder (target))
                    return false;

                // The copy is of what was read within the bound, so the file cannot grow while it is copied.
                const auto read = files::readFile (metadataFile, metadataFileLimit);
                if (read.refusal.isNotEmpty())
                    log ("Refused " + read.refusal);

                return read.wasRead() && target.replaceWithData (read.bytes.getData(), read.bytes.getSize());
            }

            bool writeIndex() const
            {
                juce::String rows;
                // Rows are "tag, tab, size, tab, path", as loadMountIndex reads them. An entry
                // without a tag gets no row, so relabel later finds fewer rows than entries and
                // the library is prepared again.
                for (size_t i = 0; i < entries.size(); ++i)
                    if (tags[i].isNotEmpty())
                        rows << tags[i] << "\t" << juce::String (entries[i].size) << "\t" << entries[i].path << "\n";

                // Written anew and moved over the old index, which therefore needs no write bit.
                return staging.getChildFile (indexName).replaceWithText (rows);
            }

            // Fills staging, or takes up what an earlier run left there, and publishes it. A
            // failure before publish leaves the published library as it was and keeps staging for
            // the next try.
            bool prepare()
            {
                if (createLibraryFolder (cacheFolder, staging).failed())
                    return false;

                // The record is written last, so a staging folder whose record has this hash was
                // finished by an earlier run and was just not published.
                if (markerMatches (staging, hash) && staging.getChildFile (indexName).existsAsFile() && allPresent (entries, staging))
                    return publish (count() + " files prepared by the previous session");

                // The old record goes before any file changes. Otherwise a run broken off halfway
                // could leave mixed files beside a record that calls them complete.
                const auto stagingRecord = staging.getChildFile (recordName);
                if (! removeNonFolder (stagingRecord))
                    return false;

                // All folders are made before the parallel work starts, so the jobs need only put
                // files into them.
                if (! createFolders())
                    return false;

                const auto total = entries.size();
                std::atomic<int> done { 0 }, reused { 0 };
                std::atomic<bool> ok { true };

                runParallel (total, [&] (size_t i)
                {
                    if (reuse (i))
                    {
                        ++reused;
                    }
                    else if (! extractProtectedFile (entries[i].pack, staging, entries[i].path, entries[i].size, shouldStop, key))
                    {
                        // A stop request also makes the extraction fail; asking here keeps it from
                        // being logged as an integrity failure.
                        if (stopRequested())
                            return false;

                        log ("Integrity failure: " + entries[i].path);
                        ok = false;
                        return false;
                    }

                    // Each job keeps the number its own increment gave it, so exactly one of them
                    // sees 1000, 2000 and so on, and each progress line appears once.
                    const auto c = ++done;
                    prepDone() = c;
                    if (c % progressLogInterval == 0)
                        log ("Prepared " + juce::String (c) + "/" + count() + " files in " + elapsed() + " ms");
                    return true;
                }, shouldStop);

                if (stopRequested())
                {
                    log ("Library preparation stopped (closing) at " + juce::String (done.load()) + "/" + count()
                         + " files; resumable staging retained, published library unchanged");
                    return false;
                }

                if (! ok)
                {
                    log ("Protected asset validation paused; resumable staging retained");
                    return false;
                }

                // Metadata and index come before the record, which vouches for both of them.
                if (! copyMetadata() || ! writeIndex())
                    return false;

                // The var made from this pointer below takes shared ownership, and the object is
                // deleted with the last var that refers to it.
                auto* record = new juce::DynamicObject();
                record->setProperty ("format", recordFormat);
                record->setProperty ("manifestSha", hash);
                record->setProperty ("mountedAt", juce::Time::getCurrentTime().toISO8601 (true));
                writeJson (stagingRecord, juce::var (record));

                return publish (juce::String (done.load()) + " stable protected media files (" + juce::String (reused.load()) + " reused)");
            }

            /** A cache that another account could change, or that leads elsewhere, is not used at all. */
            bool refuse (const juce::String& reason) const
            {
                log ("Protected cache " + cacheFolder.getFullPathName() + " is not used: " + reason);
                return false;
            }

            // Serves the published library if it is still right, and otherwise prepares a new one.
            // The order is fixed: check the cache folder, take the lock, clear links from the
            // three names, then collect, hash and compare. False means that no mount was completed
            // by this call; busy tells a held lock from other failures.
            bool run (int timeoutMs, bool* busy, bool usePublishedWhenNoLibrary)
            {
                // This path takes no lock and compares no content. It asks only that the folders
                // are acceptable and that record and index exist.
                if (usePublishedWhenNoLibrary && folderRefusal (cacheFolder).isEmpty() && folderRefusal (published).isEmpty()
                    && published.getChildFile (recordName).existsAsFile() && published.getChildFile (indexName).existsAsFile()
                    && folderRefusal (published.getChildFile ("Assets")).isEmpty())
                {
                    log ("Using the published library as it is; this executable ships no library");
                    return true;
                }

                // Comes before the lock because the lock file lives in the cache folder, which
                // this constructor makes if it is missing.
                folder = std::make_unique<CacheFolderHandle> (cacheFolder);
                if (! folder->isUsable())
                    return refuse (folder->problem());

                // Held until run returns, by whichever path, since the destructor releases it.
                ProtectedCacheLock lock (cacheFolder);

                // The first attempt is made even with a timeout of 0; the timeout only decides
                // whether more follow.
                for (auto attempt = lock.tryEnter(); attempt != ProtectedCacheLock::Attempt::entered; attempt = lock.tryEnter())
                {
                    if (attempt == ProtectedCacheLock::Attempt::unusable)
                        return refuse (lock.problem());

                    const auto waited = juce::Time::getMillisecondCounterHiRes() - start;
                    if (timeoutMs > waited && ! stopRequested())
                    {
                        // Sleeps at most until the timeout: with 600 ms allowed and 500 waited it
                        // is 100 ms, not 250. The lower bound of 1 matters when less than a
                        // millisecond is left, which the cast turns into 0.
                        juce::Thread::sleep (juce::jmin (lockRetryMs, juce::jmax (1, (int) (timeoutMs - waited))));
                        continue;
                    }

                    if (busy != nullptr)
                        *busy = true;
                    if (timeoutMs > 0)
                        log ("Protected cache is busy (another QuelVORA is mounting it) after " + elapsed() + " ms; using the last complete cache");
                    return false;
                }

                if (juce::Time::getMillisecondCounterHiRes() - start > longWaitMs)
                    log ("Waited " + elapsed() + " ms for another QuelVORA mount");

                // Done under the lock, because claim may unlink something that another process
                // would otherwise be working with.
                for (const auto* name : { publishedName, stagingName, previousName })
                    if (juce::String reason; ! folder->claim (name, reason))
                        return refuse (reason);

                if (! collectMountEntries (roots, entries, metadataFile, shouldStop) || stopRequested() || entries.empty())
                    return false;

                tags = payloadAuthentications (entries, cacheFolder, shouldStop);
                if (stopRequested())
                {
                    log ("Library check stopped (closing) after " + elapsed() + " ms");
                    return false;
                }

                hash = contentHash (entries, tags, metadataFile);

                // The usual quick way out: the record knows the hash and every file has its size.
                // Nothing is unpacked and no published file is hashed.
                if (markerMatches (published, hash)
                    && (! metadataFile.existsAsFile() || published.getChildFile (metadataAssetPath).existsAsFile())
                    && allPresent (entries, published))
                    return true;

                log ("Library content changed; checking " + count() + " files against the mounted index");
                prepDone() = 0;
                prepTotal() = (int) entries.size();
                // Puts the total back to 0 on every way out from here, failures and stops
                // included.
                const juce::ScopeGuard clearTotal { [] { prepTotal() = 0; } };
                index = loadMountIndex (published);

                const bool sameFiles = relabel();
                // relabel also gives false when it was interrupted, so this test keeps a stop
                // request from being taken for changed content and starting a preparation.
                if (stopRequested())
                    return false;

                // The files are the same but the hash is new, for instance because the entries
                // came in another order. Adding the hash to the record lets the quick check
                // succeed next time; if that fails, the library is prepared as usual.
                if (sameFiles && acceptSignature (published, hash))
                {
                    log ("Reused mounted library with identical content (" + count() + " files) in " + elapsed() + " ms");
                    return true;
                }

                return prepare();
            }
        };

        int openLockFile (const std::string& path)
        {
            // Only this account takes the lock; the file holds nothing.
            constexpr mode_t lockFileMode = 0600;
            int opened;

            // A signal can interrupt open, in which case it is simply called again. O_NOFOLLOW
            // makes a link fail with ELOOP, which tryEnter relies on, and O_NONBLOCK keeps a FIFO
            // under this name from blocking the caller.
            do
                opened = ::open (path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, lockFileMode);
            while (opened < 0 && errno == EINTR);

            return opened;
        }

        /** Why an open lock file is nobody's lock; empty when it is a regular file of the user's. */
        juce::String lockFileRefusal (int descriptor)
        {
            struct stat status {};

            if (::fstat (descriptor, &status) != 0)
                return "cannot be examined: " + juce::String (std::strerror (errno));

            // O_NOFOLLOW stops only links; a device or FIFO can still be opened and is turned away
            // here.
            if (! S_ISREG (status.st_mode))
                return "is not a regular file";

            if (status.st_uid != ::geteuid())
                return "belongs to another account";

            return {};
        }

        /** The paths of the cache locks this process holds; fcntl locks do not keep a second thread out. */
        std::mutex heldLocksMutex;
        std::set<std::string>& heldLocks()
        {
            // Built on first use, so it is ready even for a lock taken while other statics are
            // being initialised.
            static std::set<std::string> held; // guarded by heldLocksMutex
            return held;
        }
    }

    //==============================================================================
    juce::File cacheBaseFolder()
    {
        const auto folder = QuelvoraUserDataPaths().cache.getChildFile ("ProtectedAssets");
        // A failure is not reported here. A CacheFolderHandle for this folder tries again and
        // keeps the reason.
        createCacheFolder (folder);
        return folder;
    }

    bool mountFilesAt (const std::vector<juce::File>& roots, const juce::File& cacheFolder, int timeoutMs, bool* busy,
                       bool usePublishedWhenNoLibrary, const juce::String& key)
    {
        // Null when the caller is not one of the framework's threads, and then nothing requests a
        // stop. The pointer is taken here, not inside the lambda, because the parallel jobs also
        // call it and must ask about the thread that began the mount.
        auto* caller = juce::Thread::getCurrentThread();
        const StopCheck shouldStop = [caller] { return caller != nullptr && caller->threadShouldExit(); };

        Mount mount { roots, cacheFolder, key, shouldStop };
        return mount.run (timeoutMs, busy, usePublishedWhenNoLibrary);
    }

    // True if the record in the folder names this hash, either as the one it was written with or
    // as one accepted later. It vouches for the record alone; callers check the files with
    // allPresent.
    bool markerMatches (const juce::File& folder, const juce::String& contentHash)
    {
        const auto record = folder.getChildFile (recordName);
        if (! record.existsAsFile() || ! folder.getChildFile ("Assets").isDirectory())
            return false;

        const auto parsed = readRecord (record);
        if (! parsed.isObject())
            return false;

        if (parsed.getProperty ("manifestSha", {}).toString() == contentHash)
            return true;

        if (const auto* accepted = parsed.getProperty ("acceptedSignatures", {}).getArray())
            for (const auto& signature : *accepted)
                if (signature.toString() == contentHash)
                    return true;

        return false;
    }

    bool acceptSignature (const juce::File& folder, const juce::String& contentHash)
    {
        const auto record = folder.getChildFile (recordName);
        auto parsed = readRecord (record);
        auto* object = parsed.getDynamicObject();
        if (object == nullptr)
            return false;

        juce::Array<juce::var> signatures;
        if (const auto* accepted = parsed.getProperty ("acceptedSignatures", {}).getArray())
            signatures = *accepted;

        // Removing the hash before adding it avoids duplicates and moves it to the end as the
        // newest. With 16 others already listed, the 17th entry pushes out the one at the front,
        // which is the oldest.
        signatures.removeIf ([&contentHash] (const juce::var& s) { return s.toString() == contentHash; });
        signatures.add (contentHash);
        while (signatures.size() > maxAcceptedSignatures)
            signatures.remove (0);

        // object belongs to parsed, so the change is part of what is written below. The record
        // keeps its original manifestSha.
        object->setProperty ("acceptedSignatures", signatures);

        // The record is written anew and moved over the old one, which therefore needs no write bit.
        const bool written = writeJson (record, parsed);
        makeReadOnly (record);
        return written;
    }

    // Reads what writeIndex wrote. A missing or refused index gives an empty map, so unchanged
    // then fails for each entry and reuse has to hash the files.
    std::unordered_map<std::string, IndexedFile> loadMountIndex (const juce::File& folder)
    {
        std::unordered_map<std::string, IndexedFile> index;

        // One line for each library file, in the cache folder, which only this program writes.
        constexpr files::ReadLimit indexFileLimit { 64 * 1024 * 1024, files::Links::refuse };
        const auto read = files::readTextFile (folder.getChildFile (indexName), indexFileLimit);

        if (read.refusal.isNotEmpty())
            log ("Refused " + read.refusal);

        for (const auto& line : juce::StringArray::fromLines (read.text))
        {
            // For "ab12", tab, "2048", tab, "Assets/a.wav" the tabs are at 4 and 9, which gives
            // tag ab12, size 2048 and the rest as path. The path comes last, so a tab inside it
            // does no harm.
            const auto firstTab = line.indexOfChar ('\t');
            const auto secondTab = firstTab < 0 ? -1 : line.indexOfChar (firstTab + 1, '\t');
            // Blank or damaged lines are skipped, and their entries count as not indexed.
            if (secondTab < 0)
                continue;

            // If a path appears twice, the later line wins.
            index[line.substring (secondTab + 1).toStdString()] = { line.substring (0, firstTab),
                                                                    line.substring (firstTab + 1, secondTab).getLargeIntValue() };
        }

        return index;
    }

    // Above 0 only while run is checking or preparing changed content. This and the three below
    // are shared by the whole process, and being atomic they can be read from any thread without
    // the cache lock.
    std::atomic<int>& prepTotal() { static std::atomic<int> value { 0 }; return value; }
    std::atomic<int>& prepDone() { static std::atomic<int> value { 0 }; return value; }
    std::atomic<bool>& prepReadyAfterRestart() { static std::atomic<bool> value { false }; return value; }
    // Publishing raises the number; accepting a new hash for the same files does not, as no file
    // changes.
    std::atomic<juce::uint64>& contentRevision() { static std::atomic<juce::uint64> value { 0 }; return value; }

    //==============================================================================
    ProtectedCacheLock::ProtectedCacheLock (const juce::File& cacheFolder)
        : lockFile (cacheFolder.getChildFile ("." + lockNameFor (cacheFolder) + ".lock"))
    {
    }

    ProtectedCacheLock::~ProtectedCacheLock() { exit(); }

    // Every process that spells the folder's path the same way gets the same name. The digest
    // makes it a single file name of fixed length, free of slashes.
    juce::String ProtectedCacheLock::lockNameFor (const juce::File& cacheFolder)
    {
        const auto path = cacheFolder.getFullPathName().replaceCharacter ('\\', '/');
        const auto digest = digestFor (path);
        return "Quelvora-ProtectedAssets-" + juce::String::toHexString (digest.getData(), (int) digest.getSize(), 0);
    }

    // Makes one attempt and never waits; the caller decides about retries. heldElsewhere is worth
    // another try, while unusable comes with a reason in why.
    ProtectedCacheLock::Attempt ProtectedCacheLock::tryEnter()
    {
        // Entering again while holding the lock succeeds but is not counted, so a single exit
        // releases it.
        if (descriptor >= 0)
            return Attempt::entered;

        why.clear();
        const auto path = lockFile.getFullPathName().toStdString();
        // Held from the look-up to the insertion below, so two threads cannot both find the path
        // free.
        const std::lock_guard<std::mutex> guard (heldLocksMutex);
        // Asked before the file is opened, and not merely to save work: closing any descriptor of
        // a file drops all fcntl locks the process has on it, so opening and closing it here would
        // release the other holder's lock.
        if (heldLocks().count (path) > 0)
            return Attempt::heldElsewhere;

        const auto unusable = [this] (const juce::String& problem)
        {
            why = "the lock file " + lockFile.getFileName() + " " + problem;
            return Attempt::unusable;
        };

        auto fd = openLockFile (path);

        // A link planted under the lock's name (dangling or not) is never followed; it goes, and the
        // lock file is made in its place.
        if (fd < 0 && errno == ELOOP && ::unlink (path.c_str()) == 0)
            fd = openLockFile (path);

        if (fd < 0)
            return unusable ("cannot be opened: " + juce::String (std::strerror (errno)));

        if (const auto refusal = lockFileRefusal (fd); refusal.isNotEmpty())
        {
            ::close (fd);
            return unusable (refusal);
        }

        // Start and length stay zero, and a length of zero means up to the end of the file,
        // however long it is.
        struct flock request {};
        request.l_type = F_WRLCK;
        request.l_whence = SEEK_SET;

        if (::fcntl (fd, F_SETLK, &request) != 0)
        {
            // Saved because close may change errno before it is examined.
            const auto lockError = errno;
            ::close (fd);

            // The standard allows either code when another process holds the lock, so both mean
            // the same here.
            if (lockError == EACCES || lockError == EAGAIN)
                return Attempt::heldElsewhere;

            return unusable ("cannot be locked: " + juce::String (std::strerror (lockError)));
        }

        // Descriptor and set entry are recorded together while the mutex is held; exit undoes
        // both.
        descriptor = fd;
        heldLocks().insert (path);
        return Attempt::entered;
    }

    // Does nothing when the lock is not held, so calling it by hand before the destructor does no
    // harm. The lock file itself stays on disk for the next holder.
    void ProtectedCacheLock::exit()
    {
        if (descriptor < 0)
            return;

        // Covers the close as well: if another thread could take the path between erase and close,
        // closing this descriptor would drop the lock it had just been given.
        const std::lock_guard<std::mutex> guard (heldLocksMutex);
        heldLocks().erase (lockFile.getFullPathName().toStdString());
        ::close (descriptor); // closing the descriptor releases its fcntl lock
        descriptor = -1;
    }
}
