// The mounted cache: the first mount and its lines, the silent second mount, reuse by hard links,
// re-labelling, failures that keep the published library, resumed staging, the metadata file, the
// busy lock of another process, and the asset-pack tool mounting generated packs.
#include "tests/assets/ProtectedAssetsTestSupport.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/HostileFiles.h"

using namespace quelvora::test;
using namespace quelvora::test::assets;

namespace
{
    // The tests lean on the order and sizes here: they pick entries by position (libraryFiles[0]
    // is a.png), expect index rows in this order and match log lines that say 4 files. The
    // contents run from nothing through 3000 and 70000 bytes to 300000, so an empty payload goes
    // through every mount of the default library.
    const std::vector<LibraryFile> libraryFiles {
        { "packs/a.qpak", "Assets/UI/a.png", sampleContent (3000, 1) },
        { "packs/b.qpak", "Assets/UI/b.png", sampleContent (70000, 2) },
        { "packs/kick.qpak", "Assets/FactorySamples/Drums/kick.wav", sampleContent (300000, 3), true },
        { "packs/empty.qpak", "Assets/UI/Empty/empty.txt", {} },
    };

    /** A library in one root and a cache folder to mount it into. */
    struct Library
    {
        // Declared first because the paths below are built from it, and members are initialised in
        // declaration order.
        ScratchFolder scratch;
        juce::File root = scratch / "root";
        juce::File cache = scratch / "cache/ProtectedAssets";
        juce::File published = cache / "files-v1";
        juce::File staging = cache / "files-v1.staging";

        // An empty list leaves the root unwritten, for tests that lay out their own manifests or
        // want nothing to mount. It has to be passed as a typed empty vector, since leaving the
        // argument out writes the four default files.
        explicit Library (const std::vector<LibraryFile>& files = libraryFiles)
        {
            pa::createCacheFolder (cache);
            if (! files.empty())
                writeLibrary (root, files);
        }

        // Mounts the single root with the tests' key. The default timeout of 0 gives up at once
        // when the lock is taken, so a test that wants the waiting path passes its own
        // milliseconds. A null busy pointer is passed on for tests that don't look at the lock.
        bool mount (bool* busy = nullptr, int timeoutMs = 0)
        {
            return pa::mountFilesAt ({ root }, cache, timeoutMs, busy, false, testKey);
        }

        // A file that cannot be read gives an empty block, which equals the expected content of
        // empty.txt. That the empty file exists at all is therefore shown by a folder listing, not
        // by this comparison.
        juce::MemoryBlock publishedContent (const juce::String& path) const
        {
            juce::MemoryBlock block;
            published.getChildFile (path).loadFileAsData (block);
            return block;
        }

        // An unchanged inode number across two mounts means the same file on disk was linked or
        // moved into place. A file decoded again is a new one with its own number.
        ino_t inodeOf (const juce::String& path) const { return statOf (published.getChildFile (path)).st_ino; }

        // Reads the mount record afresh on each call, so a test sees what the latest mount wrote
        // and must keep a copy of a value it wants to compare later.
        juce::var record() const { return juce::JSON::parse (published.getChildFile (".quelvora_asset_mount.json")); }
    };

    /** The lines of a log without the elapsed time of a line ending in " in <ms> ms". */
    juce::StringArray withoutTimes (const juce::StringArray& lines)
    {
        // Elapsed times differ from run to run, so they are masked before whole logs are compared
        // for equality.
        juce::StringArray out;
        for (auto line : lines)
        {
            // The last " in " is taken because the message itself may contain one. For "(0 reused)
            // in 12.5 ms" the cut skips the 4 characters of " in " and the 3 of " ms", leaving
            // "12.5". If anything but digits and points is left, the line stays as it is.
            const auto in = line.lastIndexOf (" in ");
            if (line.endsWith (" ms") && in > 0 && line.substring (in + 4, line.length() - 3).containsOnly ("0123456789."))
                line = line.substring (0, in) + " in <ms> ms";
            out.add (line);
        }
        return out;
    }

    /** Moves a file's modification time some seconds on: the framework reads whole seconds, so a file
        rewritten within the same second with the same size would look unchanged. */
    void touch (const juce::File& file, int seconds)
    {
        // The new time counts from now, not from the file's old time, so touching a file twice
        // needs a larger number the second time. ASSERT_TRUE returns from this helper alone: a
        // failure is recorded, but the calling test carries on.
        ASSERT_TRUE (file.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (seconds)));
    }

    // Lists files at any depth, dot files included, by relative path. Iteration order is up to the
    // file system, hence the sort. It is case-sensitive, so "." comes before "A" and
    // "Empty/empty.txt" before "a.png", and expected lists must be written that way.
    juce::StringArray filesBelow (const juce::File& folder)
    {
        juce::StringArray files;
        for (const auto& item : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
            files.add (item.getFile().getRelativePathFrom (folder));
        files.sort (false);
        return files;
    }
}

// Takes one library through a first mount, an unchanged one and one with a touched pack. A single
// CapturedLog spans all three, so the line counts further down are running totals: 3, still 3,
// then 4.
TEST (MountedAssetCache, FirstMountPublishesReadOnlyFilesWithIndexAndRecordThenStaysSilent)
{
    Library library;
    // The counter belongs to the process and other tests may have raised it, so only the
    // difference from this starting value is checked.
    const auto revision = pa::contentRevision().load();
    CapturedLog log;
    bool busy = false;

    ASSERT_TRUE (library.mount (&busy));
    EXPECT_FALSE (busy);
    EXPECT_EQ (withoutTimes (log.lines()), juce::StringArray ("[ASSETS] Authenticating 4 changed payload headers",
                                                              "[ASSETS] Library content changed; checking 4 files against the mounted index",
                                                              "[ASSETS] Mounted 4 stable protected media files (0 reused) in <ms> ms"));

    for (const auto& file : libraryFiles)
        EXPECT_EQ (library.publishedContent (file.assetPath), file.content) << file.assetPath;

    // Comparing the full listing catches leftovers as well as missing files, and it is what proves
    // that the empty file was published.
    EXPECT_EQ (filesBelow (library.published), juce::StringArray (".quelvora_asset_index", ".quelvora_asset_mount.json",
                                                                  "Assets/FactorySamples/Drums/kick.wav", "Assets/UI/Empty/empty.txt",
                                                                  "Assets/UI/a.png", "Assets/UI/b.png"));
    for (const auto& file : filesBelow (library.published))
        EXPECT_FALSE (hasWriteBits (library.published.getChildFile (file))) << file;
    // Adding, deleting or renaming an entry needs write permission on its folder, not on the file.
    // With read-only folders a later mount could not replace or remove the library.
    EXPECT_TRUE (hasWriteBits (library.published.getChildFile ("Assets/UI"))) << "folders keep their write bits";
    EXPECT_FALSE (library.staging.exists());
    // Neither working folder may outlive a successful mount: staging has become the published
    // folder, and the one set aside is gone.
    EXPECT_FALSE ((library.cache / "files-v1.previous").exists());

    // The index: one row per file in entry order, tag, size and path.
    juce::StringArray rows;
    // A row for b.png reads tag, tab, 70000, tab, Assets/UI/b.png. The tag is read from the pack
    // itself, so the test doesn't depend on a fixed value.
    for (const auto& file : libraryFiles)
        rows.add (pa::readPayloadTag (library.root.getChildFile (file.packPath)) + "\t" + juce::String ((int) file.content.getSize()) + "\t" + file.assetPath);
    juce::MemoryBlock index;
    ASSERT_TRUE (library.published.getChildFile (".quelvora_asset_index").loadFileAsData (index));
    // The index is compared as a whole, which fixes the line ending as CR LF and requires one
    // after the last row too.
    EXPECT_EQ (index.toString(), rows.joinIntoString ("\r\n") + "\r\n");

    const auto loaded = pa::loadMountIndex (library.published);
    ASSERT_EQ (loaded.size(), 4u);
    EXPECT_EQ (loaded.at ("Assets/UI/b.png").size, 70000);
    EXPECT_EQ (loaded.at ("Assets/UI/b.png").tag, pa::readPayloadTag (library.root / "packs/b.qpak"));

    const auto record = library.record();
    ASSERT_NE (record.getDynamicObject(), nullptr);
    const auto& properties = record.getDynamicObject()->getProperties();
    // A fresh record has exactly these three properties. The acceptedSignatures list appears once
    // a library has been re-labelled, as a later test shows.
    ASSERT_EQ (properties.size(), 3);
    EXPECT_EQ (properties.getName (0).toString(), "format");
    EXPECT_EQ (properties.getName (1).toString(), "manifestSha");
    EXPECT_EQ (properties.getName (2).toString(), "mountedAt");
    EXPECT_EQ (record["format"].toString(), "QPAK-FILES-2");
    EXPECT_EQ (record["manifestSha"].toString().length(), 64);
    // The stored text must parse as ISO 8601 and lie within a minute of now, which leaves room for
    // a slow run and still catches a time zone mistake of an hour.
    EXPECT_LT (std::abs (juce::Time::fromISO8601 (record["mountedAt"].toString()).toMilliseconds() - juce::Time::currentTimeMillis()), 60000);
    EXPECT_TRUE (library.published.getChildFile (".quelvora_asset_mount.json").loadFileAsString().contains ("\r\n"));
    EXPECT_EQ (pa::contentRevision().load(), revision + 1);
    EXPECT_EQ (pa::prepTotal().load(), 0);

    // Nothing changed: true without a line.
    ASSERT_TRUE (library.mount());
    // Still the three lines of the first mount, as the log was not cleared.
    EXPECT_EQ (log.lines().size(), 3);

    // A touched pack: its tag is read again, the content hash stays.
    touch (library.root / "packs/a.qpak", 10);
    ASSERT_TRUE (library.mount());
    EXPECT_EQ (log.lines().size(), 4);
    EXPECT_EQ (log.lines()[3], "[ASSETS] Authenticating 1 changed payload headers");
    // The revision moves when a library is published. Reading one tag again published nothing, so
    // it stays one above the start.
    EXPECT_EQ (pa::contentRevision().load(), revision + 1);
}

TEST (MountedAssetCache, ADeletedFileIsDecodedAgainAndTheOthersAreHardLinked)
{
    Library library;
    ASSERT_TRUE (library.mount());
    const auto bInode = library.inodeOf ("Assets/UI/b.png");
    const auto kickInode = library.inodeOf ("Assets/FactorySamples/Drums/kick.wav");
    // The packs and the record are left alone here, so the mount has to notice that a published
    // file itself is missing. For the same reason no line about payload headers is expected below.
    ASSERT_TRUE (library.published.getChildFile ("Assets/UI/a.png").deleteFile());

    CapturedLog log;
    ASSERT_TRUE (library.mount());
    EXPECT_EQ (withoutTimes (log.lines()), juce::StringArray ("[ASSETS] Library content changed; checking 4 files against the mounted index",
                                                              "[ASSETS] Mounted 4 stable protected media files (3 reused) in <ms> ms"));
    EXPECT_EQ (library.publishedContent ("Assets/UI/a.png"), libraryFiles[0].content);
    // b.png and kick.wav keep their inodes although the library was published anew, so they were
    // linked across. Together with the empty file they make up the 3 reused.
    EXPECT_EQ (library.inodeOf ("Assets/UI/b.png"), bInode);
    EXPECT_EQ (library.inodeOf ("Assets/FactorySamples/Drums/kick.wav"), kickInode);
    for (const auto& file : filesBelow (library.published))
        EXPECT_FALSE (hasWriteBits (library.published.getChildFile (file))) << file;
    EXPECT_FALSE ((library.cache / "files-v1.previous").exists());
}

TEST (MountedAssetCache, ANewOrderOfTheSameFilesIsRelabelledWithoutDecoding)
{
    // The root starts empty because this test splits the same four files over two manifests, whose
    // names decide the order of the entries.
    Library library (std::vector<LibraryFile> {});
    const auto manifests = library.root / ".quelvora_asset_manifests";
    writeLibrary (library.root, { libraryFiles[0], libraryFiles[1] }, "QPAK-FILES-1", ".quelvora_asset_manifests/1.json");
    writeLibrary (library.root, { libraryFiles[2], libraryFiles[3] }, "QPAK-FILES-1", ".quelvora_asset_manifests/2.json");
    ASSERT_TRUE (library.mount());
    const auto firstHash = library.record()["manifestSha"].toString();
    const auto aInode = library.inodeOf ("Assets/UI/a.png");

    // Renaming 1.json to 3.json moves a.png and b.png behind kick.wav and empty.txt. The set of
    // files is the same while the order, and with it the content hash, is new.
    ASSERT_TRUE ((manifests / "1.json").moveFileTo (manifests / "3.json"));
    CapturedLog log;
    ASSERT_TRUE (library.mount());
    EXPECT_EQ (withoutTimes (log.lines()), juce::StringArray ("[ASSETS] Library content changed; checking 4 files against the mounted index",
                                                              "[ASSETS] Reused mounted library with identical content (4 files) in <ms> ms"));
    EXPECT_EQ (library.inodeOf ("Assets/UI/a.png"), aInode);
    const auto record = library.record();
    // The hash of the original mount stays in manifestSha and the new one goes into
    // acceptedSignatures. Overwriting it would make the old order unknown again and break the move
    // back at the end of this test.
    EXPECT_EQ (record["manifestSha"].toString(), firstHash);
    ASSERT_EQ (record["acceptedSignatures"].size(), 1);
    EXPECT_NE (record["acceptedSignatures"][0].toString(), firstHash);
    // Re-labelling rewrites the record inside a published library, so it must be made read-only
    // again afterwards.
    EXPECT_FALSE (hasWriteBits (library.published.getChildFile (".quelvora_asset_mount.json")));

    // Both orders are now known: neither mounts again.
    ASSERT_TRUE (library.mount());
    ASSERT_TRUE ((manifests / "3.json").moveFileTo (manifests / "1.json"));
    ASSERT_TRUE (library.mount());
    // Two lines are the ones from the re-labelling. The mounts after it added none, in either
    // order.
    EXPECT_EQ (log.lines().size(), 2);
}

// Works on a hand-made folder without packs, since acceptSignature and markerMatches need just the
// record and an Assets folder beside it.
TEST (MountedAssetCache, AcceptedSignaturesKeepTheLatestSixteen)
{
    ScratchFolder scratch;
    const auto folder = scratch / "files-v1";
    ASSERT_TRUE ((folder / "Assets").createDirectory().wasOk());
    // The record starts without an acceptedSignatures list, so the first accepted hash has to
    // create it. The odd mountedAt value "x" shows later that unrelated properties survive the
    // rewriting.
    ASSERT_TRUE (writeText (folder / ".quelvora_asset_mount.json", R"({ "format": "QPAK-FILES-2", "manifestSha": "first", "mountedAt": "x" })"));

    const auto hash = [] (int i) { return "hash-" + juce::String (i); };
    // Eighteen hashes, 0 to 17, go into a list that holds sixteen, so hash-0 and hash-1 are pushed
    // out and 2 to 17 remain.
    for (int i = 0; i < 18; ++i)
        ASSERT_TRUE (pa::acceptSignature (folder, hash (i)));
    // Accepting a known hash again moves it to the end instead of storing it twice.
    ASSERT_TRUE (pa::acceptSignature (folder, hash (5)));

    const auto record = juce::JSON::parse (folder / ".quelvora_asset_mount.json");
    juce::StringArray accepted;
    for (const auto& s : *record["acceptedSignatures"].getArray())
        accepted.add (s.toString());

    // Gives 2, 3, 4, 6 and so on to 17, then 5: sixteen entries, oldest first.
    juce::StringArray expected;
    for (int i = 2; i < 18; ++i)
        if (i != 5)
            expected.add (hash (i));
    expected.add (hash (5));
    EXPECT_EQ (accepted, expected);
    EXPECT_EQ (record["mountedAt"].toString(), "x");
    EXPECT_FALSE (hasWriteBits (folder / ".quelvora_asset_mount.json"));

    // A folder matches by its original manifestSha or by any hash still in the list. hash-1 has
    // dropped out, and the comparison is case-sensitive, so "FIRST" does not match.
    EXPECT_TRUE (pa::markerMatches (folder, "first"));
    EXPECT_TRUE (pa::markerMatches (folder, hash (5)));
    EXPECT_FALSE (pa::markerMatches (folder, hash (1)));
    EXPECT_FALSE (pa::markerMatches (folder, "FIRST"));

    ASSERT_TRUE ((folder / "Assets").deleteRecursively());
    EXPECT_FALSE (pa::markerMatches (folder, "first")) << "a record without its Assets folder claims nothing";

    ASSERT_TRUE ((folder / "Assets").createDirectory().wasOk());
    (folder / ".quelvora_asset_mount.json").setReadOnly (false);
    // Valid JSON, but an array rather than an object. It has no properties to compare or extend,
    // so matching and accepting both return false even though the text "first" is in it.
    ASSERT_TRUE (writeText (folder / ".quelvora_asset_mount.json", "[ \"first\" ]"));
    EXPECT_FALSE (pa::markerMatches (folder, "first"));
    EXPECT_FALSE (pa::acceptSignature (folder, "first"));
}

TEST (MountedAssetCache, AFailedPackKeepsThePublishedLibraryAndTheNextMountResumes)
{
    Library library;
    ASSERT_TRUE (library.mount());

    quelvora::assetpack::PackOptions broken;
    broken.key = testKey;
    // One damaged payload byte makes the pack fail its authentication while it is being decoded,
    // after the mount has already begun to stage files.
    broken.flipPayloadByte = 100;
    // The same length as the old b.png with different bytes, so the published content tells which
    // version is in use.
    const auto changed = sampleContent (70000, 99);
    ASSERT_TRUE (quelvora::assetpack::writePack (library.root / "packs/b.qpak", "Assets/UI/b.png", changed, broken));
    touch (library.root / "packs/b.qpak", 10);

    CapturedLog log;
    EXPECT_FALSE (library.mount());
    const auto lines = log.lines();
    // The two failure lines may stand anywhere in the log; the line about paused staging has to be
    // the last.
    EXPECT_TRUE (lines.contains ("[ASSETS] Assets/UI/b.png: decrypted payload authentication mismatch")) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines.contains ("[ASSETS] Integrity failure: Assets/UI/b.png"));
    EXPECT_EQ (lines[lines.size() - 1], "[ASSETS] Protected asset validation paused; resumable staging retained");
    // The old b.png is still served, because staged files replace the published library only after
    // every one of them has succeeded.
    EXPECT_EQ (library.publishedContent ("Assets/UI/b.png"), libraryFiles[1].content);
    EXPECT_TRUE (library.staging.isDirectory());
    // Staging is kept for the next mount but carries no record. A record would mark it as
    // complete, and a complete staging folder is published without decoding.
    EXPECT_FALSE ((library.staging / ".quelvora_asset_mount.json").exists());

    // The pack mended: only it is decoded, the rest comes from the published library.
    quelvora::assetpack::PackOptions mended;
    mended.key = testKey;
    ASSERT_TRUE (quelvora::assetpack::writePack (library.root / "packs/b.qpak", "Assets/UI/b.png", changed, mended));
    // The broken pack was stamped 10 seconds ahead, so the mended one needs a different time to be
    // seen as changed.
    touch (library.root / "packs/b.qpak", 20);
    ASSERT_TRUE (library.mount());
    // Three files are reused and b.png alone is decoded. Going through strings.getLast picks the
    // final line, after the times have been masked.
    EXPECT_EQ (withoutTimes (log.lines()).strings.getLast(), "[ASSETS] Mounted 4 stable protected media files (3 reused) in <ms> ms");
    EXPECT_EQ (library.publishedContent ("Assets/UI/b.png"), changed);
    EXPECT_FALSE (library.staging.exists());
}

TEST (MountedAssetCache, ACompleteStagingFolderIsPublishedWithoutDecoding)
{
    Library library;
    ASSERT_TRUE (library.mount());
    // Rebuilds what a session leaves behind when it ends between finishing staging and publishing
    // it: all files, index and record in staging and no published folder.
    ASSERT_TRUE (library.published.copyDirectoryTo (library.staging));
    ASSERT_TRUE (library.published.deleteRecursively());
    const auto stagedInode = statOf (library.staging / "Assets/UI/b.png").st_ino;

    CapturedLog log;
    ASSERT_TRUE (library.mount());
    EXPECT_EQ (withoutTimes (log.lines()), juce::StringArray ("[ASSETS] Library content changed; checking 4 files against the mounted index",
                                                              "[ASSETS] Mounted 4 files prepared by the previous session in <ms> ms"));
    // The published file is the staged one, so the folder was moved into place and not copied or
    // decoded again.
    EXPECT_EQ (library.inodeOf ("Assets/UI/b.png"), stagedInode);
    EXPECT_FALSE (library.staging.exists());
}

TEST (MountedAssetCache, TheMetadataFileIsCopiedAndItsAbsenceFailsTheFastPath)
{
    Library library;
    // This file is plain text outside any pack. It is published below Assets, next to the decoded
    // media.
    ASSERT_TRUE (writeText (library.root / "InstrumentLibrary/library_manifest.json", "{ \"instruments\": [] }"));
    ASSERT_TRUE (library.mount());
    const auto copy = library.published / "Assets/InstrumentLibrary/library_manifest.json";
    EXPECT_EQ (copy.loadFileAsString(), "{ \"instruments\": [] }");
    EXPECT_FALSE (hasWriteBits (copy));

    // The record still names the right content, yet the missing copy must not pass as an unchanged
    // library. The mount runs in full, but all 4 media files are reused and the copy alone is
    // restored.
    ASSERT_TRUE (copy.deleteFile());
    CapturedLog log;
    ASSERT_TRUE (library.mount());
    EXPECT_EQ (withoutTimes (log.lines()), juce::StringArray ("[ASSETS] Library content changed; checking 4 files against the mounted index",
                                                              "[ASSETS] Mounted 4 stable protected media files (4 reused) in <ms> ms"));
    EXPECT_TRUE (copy.existsAsFile());

    // Another metadata text changes the content hash and keeps the files.
    ASSERT_TRUE (writeText (library.root / "InstrumentLibrary/library_manifest.json", "{ \"instruments\": [ 1 ] }"));
    ASSERT_TRUE (library.mount());
    EXPECT_EQ (copy.loadFileAsString(), "{ \"instruments\": [ 1 ] }");
}

TEST (MountedAssetCache, NothingToMountOrAFolderThatCannotBeMadeReturnsFalse)
{
    Library empty (std::vector<LibraryFile> {});
    CapturedLog log;
    // A root with nothing in it is an ordinary case rather than an error, so the mount returns
    // false without a line.
    EXPECT_FALSE (empty.mount());
    EXPECT_TRUE (log.lines().isEmpty());

    Library library;
    // A plain file now sits where staging needs the folder Assets/UI, so creating that folder must
    // fail. The log names just the folder, and nothing gets published.
    ASSERT_TRUE (writeText (library.staging / "Assets/UI", "a file where a folder belongs"));
    EXPECT_FALSE (library.mount());
    EXPECT_EQ (log.lines().strings.getLast(), "[ASSETS] Cannot prepare cache directory: UI");
    EXPECT_FALSE (library.published.exists());
}

TEST (MountedAssetCache, AnotherProcessHoldingTheLockMakesTheCacheBusy)
{
    Library library;
    ASSERT_TRUE (library.mount());

    // Takes the lock of an already mounted cache from outside this process, so a complete library
    // exists while the mounts below are refused.
    LockHolder other (library.cache);
    ASSERT_TRUE (other.holdsLock());

    CapturedLog log;
    bool busy = false;
    // With a timeout of 0 the caller learns about the lock through the busy flag alone; nothing is
    // logged.
    EXPECT_FALSE (library.mount (&busy));
    EXPECT_TRUE (busy);
    EXPECT_TRUE (log.lines().isEmpty());

    // Reset before each call, so that the value read afterwards was set by that call.
    busy = false;
    EXPECT_FALSE (library.mount (&busy, 300));
    EXPECT_TRUE (busy);
    ASSERT_EQ (log.lines().size(), 1);
    const auto line = log.lines()[0];
    EXPECT_TRUE (line.startsWith ("[ASSETS] Protected cache is busy (another QuelVORA is mounting it) after ")) << line;
    EXPECT_TRUE (line.endsWith (" ms; using the last complete cache")) << line;
    // Takes the text behind " after " and reads its leading number, so "after 300.4 ms; using"
    // gives 300.4. The wait must have lasted the whole 300 ms.
    EXPECT_GE (line.fromFirstOccurrenceOf (" after ", false, false).getDoubleValue(), 300.0);

    // A library that ships nothing of its own is served as it is, lock or not.
    busy = false;
    // No roots are given and the fifth argument is true, unlike in Library::mount. The published
    // library is accepted although the other process still holds the lock.
    EXPECT_TRUE (pa::mountFilesAt ({}, library.cache, 0, &busy, true, testKey));
    EXPECT_FALSE (busy);
    EXPECT_EQ (log.lines()[1], "[ASSETS] Using the published library as it is; this executable ships no library");

    other.release();
    // Once the lock is released the same cache mounts normally, so the refused attempts left
    // nothing behind that blocks it.
    EXPECT_TRUE (library.mount (&busy));
    EXPECT_FALSE (busy);
}

TEST (MountedAssetCache, HostilePacksAndManifestsFailTheMountAndLeaveTheLockFree)
{
    struct Case { const char* planted; Hostile kind; };

    // Each case replaces either one pack or the manifest, as the two are opened at different
    // stages of a mount.
    const Case cases[] = {
        { "packs/b.qpak", Hostile::fifo },
        { "packs/b.qpak", Hostile::linkToDevZero },
        { ".quelvora_asset_manifest.json", Hostile::nested },
        { ".quelvora_asset_manifest.json", Hostile::fifo },
        { ".quelvora_asset_manifest.json", Hostile::linkToDevZero },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.planted) + ", " + nameOf (c.kind));
        // A new library for every case, so nothing published or staged by one case can be reused
        // by the next.
        Library library;
        const auto planted = library.root / c.planted;
        ASSERT_TRUE (plant (c.kind, planted, deeplyNestedJson (100000)));

        // A FIFO nobody writes to would hold a blocking open, and the cache lock with it, for ever.
        CapturedLog log;
        bool busy = false;
        EXPECT_FALSE (library.mount (&busy));
        // A refused file must not be reported as a busy cache, which would tell the caller that
        // another process is at work.
        EXPECT_FALSE (busy);
        const auto lines = log.lines().joinIntoString ("\n");
        // The space after the path makes sure the whole path was matched and not the beginning of
        // a longer one.
        EXPECT_TRUE (lines.contains ("[ASSETS] Refused " + planted.getFullPathName() + " ")) << lines;

        // Mended, the library mounts at once: the failed mount let go of the cache lock.
        writeLibrary (library.root, libraryFiles);
        touch (planted, 10);
        EXPECT_TRUE (library.mount (&busy));
        EXPECT_FALSE (busy);
    }
}

TEST (MountedAssetCache, ALockFileNobodyCanHoldIsADamagedCacheNotABusyOne)
{
    using Attempt = pa::ProtectedCacheLock::Attempt;
    Library library;
    const auto lockName = "." + pa::ProtectedCacheLock::lockNameFor (library.cache) + ".lock";
    const auto lockFile = library.cache.getChildFile (lockName);
    // A folder stands where the lock file belongs. It cannot be opened for writing, which is an
    // error and not a sign that somebody holds the lock.
    ASSERT_TRUE (lockFile.createDirectory().wasOk());

    // Waiting would never end: nobody holds a folder. The mount says why once and gives up.
    CapturedLog log;
    bool busy = false;
    // A 300 ms wait is allowed, but the busy flag must stay false: retrying cannot turn a folder
    // into a file.
    EXPECT_FALSE (library.mount (&busy, 300));
    EXPECT_FALSE (busy);
    EXPECT_EQ (log.lines(), juce::StringArray ("[ASSETS] Protected cache " + library.cache.getFullPathName() + " is not used: the lock file "
                                               + lockName + " cannot be opened: Is a directory"));
    // The mount gives up before it creates anything, since without the lock it may not touch the
    // cache.
    EXPECT_FALSE (library.published.exists());
    EXPECT_FALSE (library.staging.exists());

    // Threads of one process exclude each other too.
    ASSERT_TRUE (lockFile.deleteRecursively());
    // Two lock objects for one cache in the same process. The second is turned away while the
    // first holds the lock, gets in after exit, and has no problem to report, as being turned away
    // is not a failure.
    pa::ProtectedCacheLock first (library.cache), second (library.cache);
    ASSERT_EQ (first.tryEnter(), Attempt::entered);
    EXPECT_EQ (second.tryEnter(), Attempt::heldElsewhere);
    first.exit();
    EXPECT_EQ (second.tryEnter(), Attempt::entered);
    EXPECT_TRUE (second.problem().isEmpty());
    EXPECT_TRUE (pa::ProtectedCacheLock::lockNameFor (library.cache).startsWith ("Quelvora-ProtectedAssets-"));
    // The prefix "Quelvora-ProtectedAssets-" has 25 characters and 64 more follow it.
    EXPECT_EQ (pa::ProtectedCacheLock::lockNameFor (library.cache).length(), 25 + 64);
}

TEST (MountedAssetCache, IndexLinesNeedTwoTabsAndTheLastRowOfAPathCounts)
{
    ScratchFolder scratch;
    // Five lines with plain LF endings. "no tabs" and "one, tab" lack a second tab and are
    // skipped, the t2 row replaces t1 for the same path, and in the t3 row everything after the
    // second tab is the path, further tabs included. That leaves two entries.
    ASSERT_TRUE (writeText (scratch / ".quelvora_asset_index",
                            "t1\t10\tAssets/a.png\nno tabs\none\ttab\nt2\t20\tAssets/a.png\nt3\t30\tAssets/with\ttab.png\n"));
    const auto index = pa::loadMountIndex (scratch.file());
    ASSERT_EQ (index.size(), 2u);
    EXPECT_EQ (index.at ("Assets/a.png").tag, "t2");
    EXPECT_EQ (index.at ("Assets/a.png").size, 20);
    EXPECT_EQ (index.at ("Assets/with\ttab.png").size, 30);
    // A missing index gives an empty map, the same as a library with no known files.
    EXPECT_TRUE (pa::loadMountIndex (scratch / "missing").empty());
}

TEST (MountedAssetCache, TheToolMountsALibraryOfGeneratedPacks)
{
    ScratchFolder scratch;
    const auto root = scratch / "root";
    const auto cache = scratch / "cache";
    ASSERT_TRUE (writeText (scratch / "a.txt", "first file"));
    ASSERT_TRUE (writeText (scratch / "b.txt", "second file, compressed"));

    // Runs the packing and the mount through the tool's command line, with the key passed as an
    // argument, so its argument handling and exit codes are tested too.
    ASSERT_EQ (runTool ({ "write", "--key", testKey, (root / "UI/a.qpak").getFullPathName(), "Assets/UI/a.txt",
                          (scratch / "a.txt").getFullPathName() }).exitCode, 0);
    ASSERT_EQ (runTool ({ "write", "--gzip", "--key", testKey, (root / "FactorySamples/b.qpak").getFullPathName(),
                          "Assets/FactorySamples/b.txt", (scratch / "b.txt").getFullPathName() }).exitCode, 0);
    writeJsonFile (root / ".quelvora_asset_manifest.json", manifestOf ("QPAK-FILES-2", { { "UI/a.qpak", "Assets/UI/a.txt", bytesOf ("first file") } }));
    // The loose pack is newer than the manifest, so the manifest's filter lets it in.
    touch (root / "FactorySamples/b.qpak", 10);

    const auto entries = runTool ({ "entries", root.getFullPathName() });
    EXPECT_EQ (entries.exitCode, 0);
    // "first file" is 10 bytes long, which is the size column between the two tabs.
    EXPECT_TRUE (entries.output.contains ("Assets/UI/a.txt\t10\t")) << entries.output;

    const auto mounted = runTool ({ "mount", "--key", testKey, cache.getFullPathName(), root.getFullPathName() });
    EXPECT_EQ (mounted.exitCode, 0) << mounted.output;
    // One file comes from the manifest and one from the loose pack, which makes 2.
    EXPECT_TRUE (mounted.output.contains ("[ASSETS] Mounted 2 stable protected media files (0 reused) in ")) << mounted.output;
    EXPECT_EQ ((cache / "files-v1/Assets/FactorySamples/b.txt").loadFileAsString(), "second file, compressed");

    // The build's own key cannot decode packs made with the tests' key.
    const auto otherKey = runTool ({ "mount", (scratch / "cache2").getFullPathName(), root.getFullPathName() });
    EXPECT_EQ (otherKey.exitCode, 1) << otherKey.output;
    EXPECT_TRUE (otherKey.output.contains ("[ASSETS] Integrity failure: ")) << otherKey.output;
    EXPECT_FALSE (otherKey.output.contains (pa::assetKey())) << "the key is never written out";
}

TEST (MountedAssetCache, ProgressIsLoggedEveryThousandFiles)
{
    std::vector<LibraryFile> files;
    // Exactly 1000 small files, the smallest library that reaches one progress line. Each holds
    // its own number as text.
    for (int i = 0; i < 1000; ++i)
        files.push_back ({ "packs/" + juce::String (i) + ".qpak", "Assets/Many/" + juce::String (i) + ".txt", bytesOf (juce::String (i)) });
    Library library (files);

    CapturedLog log;
    ASSERT_TRUE (library.mount());
    const auto lines = withoutTimes (log.lines());
    EXPECT_TRUE (lines.contains ("[ASSETS] Prepared 1000/1000 files in <ms> ms")) << lines.joinIntoString ("\n");
    EXPECT_EQ (lines.strings.getLast(), "[ASSETS] Mounted 1000 stable protected media files (0 reused) in <ms> ms");
    // The payload headers line, the content line, one progress line and the final one.
    EXPECT_EQ (lines.size(), 4);
}

TEST (MountedAssetCache, AThreadAskedToExitStopsTheMountSilently)
{
    // Sets its own exit flag before mounting, so the outcome doesn't depend on when another thread
    // would ask it to stop.
    struct MountThread : juce::Thread
    {
        Library& library;
        // Starts as true, so a false result must have come from the mount. It is a plain bool,
        // read by the test only after the thread has ended.
        bool result = true;

        explicit MountThread (Library& l) : juce::Thread ("mount"), library (l) {}

        void run() override
        {
            signalThreadShouldExit();
            result = library.mount();
        }
    };

    Library library;
    CapturedLog log;
    MountThread thread (library);
    ASSERT_TRUE (thread.startThread());
    // An ASSERT, because reading the result while the thread is still running would be a data
    // race.
    ASSERT_TRUE (thread.waitForThreadToExit (30000));
    EXPECT_FALSE (thread.result);
    EXPECT_TRUE (log.lines().isEmpty()) << log.lines().joinIntoString ("\n");
    EXPECT_FALSE (library.published.exists());

    // The same mount on a thread that is not asked to exit goes through.
    EXPECT_TRUE (library.mount());
}
