/** The protected asset library: the pack format and its decoder, the asset roots and manifests that
    list a library's packs, the tag table and worker pool that fingerprint it, and the shared per-user
    cache it is mounted into.

    A pack (".qpak") holds one library file: its asset path, its size, an authentication tag and its
    bytes scrambled with a keystream, optionally gzip-compressed before scrambling. The library is
    decoded and verified once into "ProtectedAssets/files-v1" of the user's cache folder, under a lock
    shared by every process that mounts it, and then used as ordinary files (quelvora::assets::
    findProjectAsset).

    Nothing here has instance state; the few process-wide values are function-local statics behind the
    accessors below. Every operation may run on any thread.
*/
#pragma once

#include "app/BoundedFileReading.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace quelvora::QuelvoraProtectedAssets
{
    /** Asked before each step of a long operation; true ends it. May be empty. */
    using StopCheck = std::function<bool()>;

    //==============================================================================
    // Pack format

    constexpr const char* rawMagic = "QPAKF101";   ///< payload stored as scrambled bytes
    constexpr const char* gzipMagic = "QPAKF201";  ///< payload gzip-compressed, then scrambled
    constexpr int magicLength = 8;
    constexpr int maxPathLength = 4096;
    constexpr juce::int64 maxDecodedSize = (juce::int64) 1 << 42;
    constexpr int tagLength = 32;

    /** The key string built into the program (see ProtectedAssetKey.cpp). */
    const juce::String& assetKey();

    /** The 32-byte SHA-256 of the text's UTF-8 bytes. */
    juce::MemoryBlock digestFor (const juce::String& text);

    /** Opens a pack, a manifest or a library file for streaming when it is a regular file: packs and
        manifests are the user's and may be reached through a link, files of the mounted cache never.
        Null when the file is missing or refused; a refusal is logged as one "[ASSETS]" line. */
    std::unique_ptr<juce::InputStream> openAssetFile (const juce::File& file, files::Links links);

    /** The hex SHA-256 of the whole file; empty when the file cannot be opened or is refused. */
    juce::String fileDigest (const juce::File& file, files::Links links = files::Links::follow);

    /** The library's metadata file is a small JSON document of the user's, which may reach it through a
        link; it is read within this bound before anything hashes or copies it. */
    constexpr files::ReadLimit metadataFileLimit { 16 * 1024 * 1024, files::Links::follow };

    /** The hex SHA-256 of a file read whole within the limit, so that a sparse or growing file costs
        no more than the bound; empty when the file is missing, refused or larger. */
    juce::String boundedFileDigest (const juce::File& file, const files::ReadLimit& limit);

    /** The raw authentication tag of a file's content: the digest of key + its hex digest + its path. */
    juce::MemoryBlock authenticationTag (const juce::String& key, const juce::String& contentHexDigest,
                                         const juce::String& assetPath);

    /** The keystream digest of an asset path: byte o of a payload is XORed with byte o mod 32 of it. */
    juce::MemoryBlock keystreamFor (const juce::String& key, const juce::String& assetPath);

    /** True when the path, with "\" read as "/", begins "Assets/", has no "../", "/.." or ":", does
        not begin with "/" and holds no control character (a newline would split its row of the index). */
    bool safeAssetPath (const juce::String& path);

    /** One library file to mount. */
    struct MountEntry
    {
        juce::File pack;
        juce::String path;              ///< the asset path in the library, "Assets/...", "/" separators
        juce::int64 size = 0;           ///< decoded size in bytes
        juce::int64 packFileSize = -1;  ///< the pack file's size; -1 until the pack is stated
        juce::int64 packModTime = 0;    ///< the pack's modification time, ms since 1970; 0 until stated
    };

    /** Reads a pack's header into the entry's pack, path and size (kept even when a later check fails);
        true when the magic, path length, path rule and size limit hold and the whole tag is present. */
    bool readProtectedHeader (const juce::File& pack, MountEntry& entry);

    /** Decodes the pack into outputFolder/<path> and proves it with the tag; an output that already
        holds the verified content stays as it is. Every failure is logged as one "[ASSETS]" line; a
        stop returns false silently and leaves the partial file. */
    bool extractProtectedFile (const juce::File& pack, const juce::File& outputFolder, const juce::String& expectedPath,
                               juce::int64 expectedSize, const StopCheck& shouldStop,
                               const juce::String& key = assetKey());

    //==============================================================================
    /** A window [base, base + total) of a source stream whose bytes are XORed with a repeating key.
        The source is not owned and must stand at base when the stream is made. */
    class XorInputStream : public juce::InputStream
    {
    public:
        XorInputStream (juce::InputStream* source, const juce::MemoryBlock& key, juce::int64 base, juce::int64 total);
        ~XorInputStream() override;

        juce::int64 getTotalLength() override;
        bool isExhausted() override;
        int read (void* destBuffer, int maxBytesToRead) override;
        juce::int64 getPosition() override;
        bool setPosition (juce::int64 newPosition) override;

    private:
        juce::InputStream* source;
        juce::MemoryBlock key;
        juce::int64 base, total, position = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XorInputStream)
    };

    //==============================================================================
    // Asset roots and manifests

    /** A per-call cache of folder listings: the files directly inside a folder with their sizes and
        modification times, listed once on the first request for that folder. */
    class DirectoryStatCache
    {
    public:
        struct Info
        {
            juce::int64 size = 0;
            juce::int64 modTime = 0; ///< ms since 1970
        };

        /** The file's record from its folder's listing, or null when the folder held no such file. */
        const Info* find (const juce::File& file);

    private:
        std::unordered_map<std::string, std::unordered_map<std::string, Info>> folders;
    };

    /** The existing asset roots for an executable and a user root, in search order: the downloaded
        pack folders (sorted, staging and previous copies skipped), the user's own, then the
        installation's. */
    std::vector<juce::File> deploymentAssetRootsFor (const juce::File& executable, const juce::File& userRoot);

    /** Appends the folder when it is a directory and not yet listed. */
    void appendUniqueRoot (std::vector<juce::File>& roots, const juce::File& folder);

    /** True when a root outside the user's configuration folder carries its own manifests. */
    bool executableShipsLibrary (const std::vector<juce::File>& roots);

    /** Appends one entry per asset path (the newest pack wins) from the roots' manifests and loose
        packs and sets metadataFile to the first root's library metadata file; false on any malformed
        input or a stop. */
    bool collectMountEntries (const std::vector<juce::File>& roots, std::vector<MountEntry>& entries,
                              juce::File& metadataFile, const StopCheck& shouldStop);

    //==============================================================================
    // Payload authentication cache and worker pool

    constexpr const char* authenticationTableName = "payload-auth-v1.tsv";

    /** When set, worker pools use at most 2 threads and no lazy mount starts. */
    std::atomic<bool>& deferredFlag();

    /** The worker count of runParallel for a reported hardware thread count. */
    size_t workerCountFor (unsigned int hardwareThreads, bool deferred);

    /** Calls work (i) for each i below count on worker threads, until a call returns false or
        shouldStop answers true; returns when every worker has ended. */
    void runParallel (size_t count, const std::function<bool (size_t)>& work, const StopCheck& shouldStop);

    /** The 64-digit hex tag of a pack's header, or empty when it is not a readable pack. */
    juce::String readPayloadTag (const juce::File& pack);

    /** The hex tag of every entry's pack (empty where it was not read): from the table in cacheFolder
        when the pack's size and time match its row, else read from the pack, and the table updated. */
    std::vector<juce::String> payloadAuthentications (const std::vector<MountEntry>& entries, const juce::File& cacheFolder,
                                                      const StopCheck& shouldStop);

    //==============================================================================
    // Cache folders
    //
    // The cache is the user's own: every folder in it is made by this program with fixed modes, whatever
    // the umask, and is used only when it is a folder of the user's that neither group nor others may
    // write. Nothing in it is reached through a symbolic link, and no walk over it follows one, so
    // nothing the cache does (deleting, making read-only) can reach a file outside it.

    /** Makes the protected cache folder when nothing is at its path, private to the user (0700); its
        missing parents are made as the framework makes folders. Whatever is already there is left as it
        is (CacheFolderHandle decides whether it may be used). False when it cannot be made. */
    bool createCacheFolder (const juce::File& cacheFolder);

    /** Why the folder must not hold the cache or a library: missing, a link, not a folder, another
        account's, or writable by group or others. Empty when it may. */
    juce::String folderRefusal (const juce::File& folder);

    /** Makes the folder and every missing folder between top (which must exist) and it, each 0755. A
        link in the way is removed, never followed, and a folder made in its place; anything else that
        is not a folder fails. */
    juce::Result createLibraryFolder (const juce::File& top, const juce::File& folder);

    /** Unlinks whatever is at the path unless it is a folder, without following a link; true when
        nothing or a folder is there afterwards. A read-only file needs no write bit of its own to go,
        only its folder's, so a file hard-linked from the published library is never made writable. */
    bool removeNonFolder (const juce::File& file);

    /** Removes every write bit of a regular file, not through a link; false when it is none. */
    bool makeReadOnly (const juce::File& file);

    //==============================================================================
    /** The protected cache folder opened for one mount. It is checked once, through its descriptor, and
        its own entries (the published, staging and previous libraries) are then named relative to that
        descriptor, so a link at the folder's path cannot redirect what the mount renames or deletes.
    */
    class CacheFolderHandle
    {
    public:
        /** Opens the folder, making it when nothing is there; problem() says why it may not be used. */
        explicit CacheFolderHandle (const juce::File& folder);
        ~CacheFolderHandle();

        bool isUsable() const noexcept { return descriptor >= 0; }

        /** Why the folder may not be used, for the log; empty when it may. */
        const juce::String& problem() const noexcept { return why; }

        /** Leaves the named entry absent or a private folder of the user's: a link there is removed (its
            target is not touched) and logged. Anything else is refused, and reason says why. */
        bool claim (const char* name, juce::String& reason);

        bool contains (const char* name) const;
        bool rename (const char* from, const char* to);

        /** Deletes the named entry with everything below it, never through a link. Only a folder of the
            user's that lacks its owner's write bit gets that bit, which unlinking its entries needs. */
        bool removeTree (const char* name);

        /** Removes the write bits of every regular file below the named folder; folders keep theirs, so
            that a later removeTree works, and links are passed over. */
        void makeFilesReadOnly (const char* name);

    private:
        //==============================================================================
        juce::File folder;
        int descriptor = -1;
        juce::String why;

        JUCE_DECLARE_NON_COPYABLE (CacheFolderHandle)
    };

    //==============================================================================
    // Mounted cache

    struct IndexedFile
    {
        juce::String tag;
        juce::int64 size = 0;
    };

    /** The protected cache folder, "ProtectedAssets" in the user's cache folder; created when missing. */
    juce::File cacheBaseFolder();

    /** Mounts the roots' library into cacheFolder/"files-v1"; true when the published library serves
        the roots afterwards. busy, when given, is set only when another process holds the cache. */
    bool mountFilesAt (const std::vector<juce::File>& roots, const juce::File& cacheFolder, int timeoutMs, bool* busy,
                       bool usePublishedWhenNoLibrary, const juce::String& key = assetKey());

    /** True when the folder's mount record names or accepts the content hash and it has "Assets". */
    bool markerMatches (const juce::File& folder, const juce::String& contentHash);

    /** Adds the hash to the record's accepted signatures (at most 16, oldest dropped first). */
    bool acceptSignature (const juce::File& folder, const juce::String& contentHash);

    /** The folder's index, by asset path. */
    std::unordered_map<std::string, IndexedFile> loadMountIndex (const juce::File& folder);

    /** Progress and change signals for outside readers. */
    std::atomic<int>& prepTotal();
    std::atomic<int>& prepDone();
    std::atomic<bool>& prepReadyAfterRestart();
    std::atomic<juce::uint64>& contentRevision();

    //==============================================================================
    /** The lock that admits one mount of a cache folder at a time, across processes and threads.

        The framework's inter-process lock keeps a shared, predictable file outside the user's folders
        and enters when that file cannot be opened, so two processes could publish at once. This one is
        an fcntl lock on a file inside the cache folder itself, which every running instance and the
        workstation take the same way. fcntl locks belong to the process, so a process-wide list keeps a
        second thread out too.

        The lock file is opened without blocking or following a link, and must be a regular file of the
        user's. A link planted under its name is removed and the file made anew; a lock file that cannot
        be opened, or is another account's, is nobody's lock: the cache is damaged, never busy.
    */
    class ProtectedCacheLock
    {
    public:
        enum class Attempt
        {
            entered,       ///< this object holds the lock
            heldElsewhere, ///< another process or thread holds it at this moment
            unusable       ///< the lock file cannot be used; see problem()
        };

        explicit ProtectedCacheLock (const juce::File& cacheFolder);
        ~ProtectedCacheLock();

        /** Takes the lock without waiting. */
        Attempt tryEnter();
        void exit();

        /** Why the last attempt found the lock unusable, for the log; empty otherwise. */
        const juce::String& problem() const noexcept { return why; }

        /** "Quelvora-ProtectedAssets-" + the hex SHA-256 of the folder's path ("/" separators). */
        static juce::String lockNameFor (const juce::File& cacheFolder);

    private:
        juce::File lockFile;
        int descriptor = -1;
        juce::String why;

        JUCE_DECLARE_NON_COPYABLE (ProtectedCacheLock)
    };

    //==============================================================================
    // Lazy mount state of quelvora::assets::findProjectAsset

    juce::CriticalSection& mountLock();
    std::atomic<bool>& readyFlag();
    std::atomic<bool>& attemptedFlag();
    /** The hi-res millisecond counter of the last lazy mount that found the cache busy; under mountLock. */
    double& lastBusyLookupMs();
}

namespace quelvora::assets
{
    /** The full path of the first existing file for a relative path ("\" or "/" separators) in the
        mounted library, then near the executable and the working folder; empty when none. Mounts the
        library once per process on the first call. */
    juce::String findProjectAsset (const juce::String& relativePath);

    /** The bytes of an asset file that findProjectAsset found; empty when it cannot be read or is
        refused (not a regular file, or larger than any file of the library is), which is logged. */
    juce::MemoryBlock readProjectAsset (const juce::String& path);

    /** The folders findProjectAsset searches, in order: cacheFolder/"files-v1" when it holds "Assets"
        and folderRefusal passes all three, then for eight levels the executable's folder and its
        parent, the working folder and its parent (each when it exists), both climbing one folder per
        level. */
    std::vector<juce::File> assetSearchFolders (const juce::File& cacheFolder, juce::File executableFolder,
                                                juce::File workingFolder);
}
