// The cache's own folders: the modes of everything a mount makes, whatever the umask; links, folders
// that others could change and files of another account in the cache, met through the asset-pack tool
// as a user meets them; and the helpers that make, remove and protect the folders.
#include "tests/assets/ProtectedAssetsTestSupport.h"

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

using namespace quelvora::test;
using namespace quelvora::test::assets;

namespace
{
    const std::vector<LibraryFile> libraryFiles {
        { "packs/a.qpak", "Assets/UI/a.png", sampleContent (3000, 1) },
        { "packs/b.qpak", "Assets/UI/Deep/b.png", sampleContent (70000, 2), true },
        { "packs/kick.qpak", "Assets/FactorySamples/kick.wav", sampleContent (20000, 3) },
    };

    /** The numbers of an account that is not the test's, for files that a test run as root gives away. */
    constexpr uid_t otherAccount = 65534;
    constexpr gid_t otherGroup = 65534;

    bool setMode (const juce::File& file, mode_t mode) { return ::chmod (file.getFullPathName().toRawUTF8(), mode) == 0; }

    bool setOwner (const juce::File& file, uid_t owner, gid_t group)
    {
        return ::lchown (file.getFullPathName().toRawUTF8(), owner, group) == 0;
    }

    /** Sets the process's umask while it lives; a tool started meanwhile inherits it. */
    class ScopedUmask
    {
    public:
        explicit ScopedUmask (mode_t mask) : previous (::umask (mask)) {}
        ~ScopedUmask() { ::umask (previous); }

    private:
        mode_t previous;
    };

    juce::String kindOf (const struct stat& info)
    {
        return S_ISDIR (info.st_mode) ? "folder" : S_ISREG (info.st_mode) ? "file" : S_ISLNK (info.st_mode) ? "link" : "other";
    }

    /** Every entry below the folder, one line each, "relative path kind mode", sorted; links are listed,
        never followed. With details, each line also says the owner and a file's digest or a link's target. */
    juce::StringArray entriesBelow (const juce::File& folder, bool withDetails)
    {
        namespace fs = std::filesystem;
        juce::StringArray lines;

        for (const auto& entry : fs::recursive_directory_iterator (folder.getFullPathName().toStdString()))
        {
            const juce::File file (entry.path().string());
            struct stat info {};
            EXPECT_EQ (::lstat (entry.path().c_str(), &info), 0) << entry.path();

            auto line = file.getRelativePathFrom (folder) + " " + kindOf (info) + juce::String::formatted (" %04o", info.st_mode & 07777);

            if (withDetails)
            {
                line << " owner " << (int) info.st_uid;
                if (S_ISREG (info.st_mode))
                    line << " " << pa::fileDigest (file);
                if (S_ISLNK (info.st_mode))
                    line << " -> " << fs::read_symlink (entry.path()).string();
            }

            lines.add (line);
        }

        lines.sort (false);
        return lines;
    }

    /** The entries below the folder, one line each: their modes. */
    juce::String modesBelow (const juce::File& folder) { return entriesBelow (folder, false).joinIntoString ("\n"); }

    /** The entries below the folder with their details, one line each, for comparing before and after. */
    juce::String listingOf (const juce::File& folder) { return entriesBelow (folder, true).joinIntoString ("\n"); }

    juce::String linesOf (std::initializer_list<juce::String> lines) { return juce::StringArray (lines).joinIntoString ("\n"); }

    /** A folder of the user's own holding private files, for a link in the cache to point at. */
    juce::File privateFolderIn (const ScratchFolder& scratch)
    {
        const auto folder = scratch / "private";
        EXPECT_TRUE (writeText (folder / "secret.txt", "mine alone"));
        EXPECT_TRUE (writeText (folder / "notes/more.txt", "mine too"));
        EXPECT_TRUE (setMode (folder / "secret.txt", 0600) && setMode (folder / "notes/more.txt", 0600) && setMode (folder / "notes", 0700));
        return folder;
    }

    /** A library in a root and the cache the asset-pack tool mounts it into, in one scratch folder. */
    struct ToolCache
    {
        ScratchFolder scratch;
        juce::File root = scratch / "root";
        juce::File cache = scratch / "cache";
        juce::File published = cache / "files-v1";

        ToolCache()
        {
            writeLibrary (root, libraryFiles);
            EXPECT_TRUE (writeText (root / "InstrumentLibrary/library_manifest.json", "{ \"instruments\": [] }"));
        }

        ToolResult mount (const juce::StringArray& options = {}) const
        {
            juce::StringArray args { "mount", "--key", testKey };
            args.addArray (options);
            args.add (cache.getFullPathName());
            args.add (root.getFullPathName());
            return runTool (args);
        }

        /** Mounts, expecting the library to be published with b's content as given. */
        ToolResult mountPublishing (const juce::MemoryBlock& bContent) const
        {
            const auto mounted = mount();
            EXPECT_EQ (mounted.exitCode, 0) << mounted.output;
            juce::MemoryBlock published;
            EXPECT_TRUE (this->published.getChildFile ("Assets/UI/Deep/b.png").loadFileAsData (published));
            EXPECT_EQ (published, bContent);
            return mounted;
        }

        juce::String lockName() const { return "." + pa::ProtectedCacheLock::lockNameFor (cache) + ".lock"; }

        /** Gives the pack of b new content of the same size, so that the next mount decodes it and
            publishes a new library; the others are hard-linked from the published one. */
        juce::MemoryBlock changePack (int seed) const
        {
            auto changed = libraryFiles[1];
            changed.content = sampleContent (70000, seed);
            writeLibraryPack (root, changed);
            moveTimeOn (root / changed.packPath, seed);
            return changed.content;
        }

        /** Makes the last pack one that no longer decodes: every mount then stops at it. */
        void breakLastPack() const
        {
            quelvora::assetpack::PackOptions broken;
            broken.key = testKey;
            broken.flipPayloadByte = 100;
            const auto& last = libraryFiles.back();
            ASSERT_TRUE (quelvora::assetpack::writePack (root / last.packPath, last.assetPath, sampleContent (20000, 77), broken));
            moveTimeOn (root / last.packPath, 10);
        }

        /** The framework reads modification times in whole seconds; a pack rewritten within the same
            second with the same size would look unchanged. */
        static void moveTimeOn (const juce::File& pack, int seconds)
        {
            EXPECT_TRUE (pack.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (seconds)));
        }
    };
}

//==============================================================================
TEST (CacheFolders, EveryFolderAndFileAMountMakesHasItsOwnModeWhateverTheUmask)
{
    for (const mode_t mask : { 0000, 0002, 0022 })
    {
        SCOPED_TRACE (juce::String::formatted ("umask %04o", mask));
        ToolCache tool;
        {
            // The first mount decodes everything; the second decodes b and hard-links the others.
            const ScopedUmask scoped (mask);
            ASSERT_EQ (tool.mount().exitCode, 0);
            tool.changePack (10);
            const auto second = tool.mount();
            ASSERT_EQ (second.exitCode, 0);
            ASSERT_TRUE (second.output.contains ("(2 reused)")) << second.output;
        }

        EXPECT_TRUE (S_ISDIR (statOf (tool.cache).st_mode));
        EXPECT_EQ (statOf (tool.cache).st_mode & 07777, 0700u);
        EXPECT_EQ (modesBelow (tool.cache),
                   linesOf ({ tool.lockName() + " file 0600",
                              "files-v1 folder 0755",
                              "files-v1/.quelvora_asset_index file 0444",
                              "files-v1/.quelvora_asset_mount.json file 0444",
                              "files-v1/Assets folder 0755",
                              "files-v1/Assets/FactorySamples folder 0755",
                              "files-v1/Assets/FactorySamples/kick.wav file 0444",
                              "files-v1/Assets/InstrumentLibrary folder 0755",
                              "files-v1/Assets/InstrumentLibrary/library_manifest.json file 0444",
                              "files-v1/Assets/UI folder 0755",
                              "files-v1/Assets/UI/Deep folder 0755",
                              "files-v1/Assets/UI/Deep/b.png file 0444",
                              "files-v1/Assets/UI/a.png file 0444",
                              "payload-auth-v1.tsv file 0644" }));
    }
}

TEST (CacheFolders, ALinkInPlaceOfALibraryFolderIsRemovedAndItsTargetKeepsItsFilesAndModes)
{
    // Once followed: the clean-up of a linked "previous" library made the target's files writable by
    // everyone, and a linked staging folder took the decoded library and made the target read-only.
    for (const auto* name : { "files-v1", "files-v1.staging", "files-v1.previous" })
    {
        SCOPED_TRACE (name);
        ToolCache tool;
        ASSERT_EQ (tool.mount().exitCode, 0);
        const auto target = privateFolderIn (tool.scratch);
        const auto before = listingOf (target);

        const auto planted = tool.cache / name;
        ASSERT_TRUE (planted.deleteRecursively());
        ASSERT_TRUE (target.createSymbolicLink (planted, false));
        const auto changed = tool.changePack (10);

        const auto mounted = tool.mountPublishing (changed);
        EXPECT_TRUE (mounted.output.contains ("[ASSETS] Removed the link " + planted.getFullPathName()
                                              + " in place of a cache folder; its target is untouched")) << mounted.output;
        EXPECT_EQ (listingOf (target), before);
        EXPECT_FALSE (planted.isSymbolicLink());
        EXPECT_FALSE (tool.published.isSymbolicLink());
    }
}

TEST (CacheFolders, ALinkInPlaceOfTheLockFileIsRemovedAndItsTargetKeepsItsContentAndMode)
{
    ToolCache tool;
    const auto target = privateFolderIn (tool.scratch) / "secret.txt";
    const auto before = listingOf (target.getParentDirectory());
    ASSERT_TRUE (pa::createCacheFolder (tool.cache));
    ASSERT_TRUE (target.createSymbolicLink (tool.cache / tool.lockName(), false));

    // Never followed, so never a lock anyone holds: once the cache answered busy for ever.
    const auto mounted = tool.mount();
    EXPECT_EQ (mounted.exitCode, 0) << mounted.output;
    EXPECT_EQ (listingOf (target.getParentDirectory()), before);
    EXPECT_FALSE ((tool.cache / tool.lockName()).isSymbolicLink());
    EXPECT_TRUE ((tool.cache / tool.lockName()).existsAsFile());
}

TEST (CacheFolders, ACacheFolderThatOthersCouldChangeOrThatLeadsElsewhereIsNotUsed)
{
    struct Case
    {
        const char* name;
        std::function<bool (const ToolCache&)> damage, mend;
        const char* reason;
        const char* listed; ///< the folder whose entries must stay as they are, relative to the scratch folder
    };

    const auto moved = [] (const ToolCache& t) { return t.scratch / "moved"; };
    const Case cases[] = {
        { "writable by everyone", [] (const ToolCache& t) { return setMode (t.cache, 0777); },
          [] (const ToolCache& t) { return setMode (t.cache, 0700); }, "the folder may be written by group or others", "cache" },
        { "writable by its group", [] (const ToolCache& t) { return setMode (t.cache, 0770); },
          [] (const ToolCache& t) { return setMode (t.cache, 0700); }, "the folder may be written by group or others", "cache" },
        { "a link to another folder", [&] (const ToolCache& t) { return t.cache.moveFileTo (moved (t)) && moved (t).createSymbolicLink (t.cache, false); },
          [&] (const ToolCache& t) { return t.cache.deleteFile() && moved (t).moveFileTo (t.cache); }, "the folder is a link", "moved" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ToolCache tool;
        ASSERT_EQ (tool.mount().exitCode, 0);
        const auto changed = tool.changePack (10);
        ASSERT_TRUE (c.damage (tool));
        const auto before = listingOf (tool.scratch / c.listed);

        // Not busy (exit code 3) and not mounted: refused, once and with the reason.
        const auto refused = tool.mount();
        EXPECT_EQ (refused.exitCode, 1) << refused.output;
        EXPECT_TRUE (refused.output.contains ("[ASSETS] Protected cache " + tool.cache.getFullPathName() + " is not used: " + c.reason))
            << refused.output;
        EXPECT_EQ (listingOf (tool.scratch / c.listed), before);

        ASSERT_TRUE (c.mend (tool));
        tool.mountPublishing (changed);
    }
}

TEST (CacheFolders, FailedRemountsLeaveNoCachedFileThatOthersCouldWrite)
{
    ToolCache tool;
    ASSERT_EQ (tool.mount().exitCode, 0);
    tool.breakLastPack();

    // Each attempt hard-links the unchanged published files into staging again before it fails.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const auto failed = tool.mount();
        EXPECT_EQ (failed.exitCode, 1) << failed.output;
        EXPECT_TRUE (failed.output.contains ("[ASSETS] Integrity failure: Assets/FactorySamples/kick.wav")) << failed.output;
    }

    int sharedWithPublished = 0;
    for (const auto& item : juce::RangedDirectoryIterator (tool.cache, true, "*", juce::File::findFilesAndDirectories,
                                                           juce::File::FollowSymlinks::no))
    {
        const auto file = item.getFile();
        const auto info = statOf (file);
        const auto where = file.getRelativePathFrom (tool.cache);
        EXPECT_EQ (info.st_mode & (S_IWGRP | S_IWOTH), 0u) << where;

        if (S_ISREG (info.st_mode) && file.isAChildOf (tool.published))
        {
            EXPECT_EQ (info.st_mode & S_IWUSR, 0u) << where;
        }

        if (S_ISREG (info.st_mode) && file.isAChildOf (tool.cache / "files-v1.staging") && info.st_nlink > 1)
            ++sharedWithPublished;
    }

    EXPECT_GT (sharedWithPublished, 0) << "the staged files are hard links of published ones";
}

TEST (CacheFolders, AnEntryOfAnotherAccountIsADamagedCacheNeverABusyOne)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another account (chown) needs root, as in CI";

    struct Case
    {
        const char* name;
        std::function<juce::String (const ToolCache&)> entry; ///< relative to the cache; empty for the cache itself
        std::function<juce::String (const ToolCache&)> reason;
    };

    const Case cases[] = {
        { "the cache folder", [] (const ToolCache&) { return juce::String(); },
          [] (const ToolCache&) { return juce::String ("the folder belongs to another account"); } },
        { "the published library", [] (const ToolCache&) { return juce::String ("files-v1"); },
          [] (const ToolCache&) { return juce::String ("files-v1 belongs to another account"); } },
        { "the staging folder", [] (const ToolCache&) { return juce::String ("files-v1.staging"); },
          [] (const ToolCache&) { return juce::String ("files-v1.staging belongs to another account"); } },
        // Left behind by another account: nobody holds it, so waiting for it would never end.
        { "the lock file", [] (const ToolCache& t) { return t.lockName(); },
          [] (const ToolCache& t) { return "the lock file " + t.lockName() + " belongs to another account"; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ToolCache tool;
        ASSERT_EQ (tool.mount().exitCode, 0);
        ASSERT_TRUE (pa::createLibraryFolder (tool.cache, tool.cache / "files-v1.staging").wasOk());
        const auto changed = tool.changePack (10);

        const auto entry = c.entry (tool).isEmpty() ? tool.cache : tool.cache / c.entry (tool);
        ASSERT_TRUE (setOwner (entry, otherAccount, otherGroup));
        const auto before = listingOf (tool.cache);

        const auto refused = tool.mount ({ "--timeout", "300" });
        EXPECT_EQ (refused.exitCode, 1) << refused.output;
        EXPECT_TRUE (refused.output.contains ("[ASSETS] Protected cache " + tool.cache.getFullPathName() + " is not used: " + c.reason (tool)))
            << refused.output;
        EXPECT_FALSE (refused.output.contains ("busy")) << refused.output;
        EXPECT_EQ (listingOf (tool.cache), before);
        EXPECT_EQ (statOf (entry).st_uid, otherAccount);

        EXPECT_TRUE (setOwner (entry, ::geteuid(), ::getegid()));
        tool.mountPublishing (changed);
    }
}

//==============================================================================
TEST (CacheFolders, LibraryFoldersAreMadeWithTheirModeAndNeverThroughALink)
{
    ScratchFolder scratch;
    const ScopedUmask open (0);
    const auto top = scratch / "staging";
    const auto outside = privateFolderIn (scratch);
    const auto before = listingOf (outside);
    ASSERT_TRUE (pa::createLibraryFolder (scratch.file(), top).wasOk());
    ASSERT_TRUE (outside.createSymbolicLink (top / "Assets", false));

    ASSERT_TRUE (pa::createLibraryFolder (top, top / "Assets/UI/Deep").wasOk());
    EXPECT_EQ (modesBelow (top), linesOf ({ "Assets folder 0755", "Assets/UI folder 0755", "Assets/UI/Deep folder 0755" }));
    EXPECT_EQ (listingOf (outside), before);

    ASSERT_TRUE (writeText (top / "Assets/file", "a file where a folder belongs"));
    const auto blocked = pa::createLibraryFolder (top, top / "Assets/file/x");
    EXPECT_EQ (blocked.getErrorMessage(), "file is not a folder");
    EXPECT_TRUE ((top / "Assets/file").existsAsFile());
    EXPECT_TRUE (pa::createLibraryFolder (top, scratch / "beside").failed());
    EXPECT_FALSE ((scratch / "beside").exists());
}

TEST (CacheFolders, RemovingOrProtectingATreeNeverFollowsALink)
{
    ScratchFolder scratch;
    const auto cache = scratch / "cache";
    const auto outside = privateFolderIn (scratch);
    const auto before = listingOf (outside);

    pa::CacheFolderHandle folder (cache);
    ASSERT_TRUE (folder.isUsable()) << folder.problem();
    const auto tree = cache / "files-v1";
    ASSERT_TRUE (pa::createLibraryFolder (cache, tree / "Assets/UI").wasOk());
    ASSERT_TRUE (writeText (tree / "Assets/UI/a.png", "a"));
    ASSERT_TRUE (outside.createSymbolicLink (tree / "Assets/folder-link", false));
    ASSERT_TRUE ((outside / "secret.txt").createSymbolicLink (tree / "Assets/file-link", false));
    // A folder without its owner's write bit, holding a read-only file: removing it needs that bit.
    ASSERT_TRUE (writeText (tree / "Assets/Locked/kept.png", "k"));
    ASSERT_TRUE (setMode (tree / "Assets/Locked/kept.png", 0444) && setMode (tree / "Assets/Locked", 0555));

    folder.makeFilesReadOnly ("files-v1");
    EXPECT_EQ (statOf (tree / "Assets/UI/a.png").st_mode & 07777, 0444u);
    EXPECT_EQ (statOf (tree / "Assets/UI").st_mode & 07777, 0755u) << "folders keep their write bits";
    EXPECT_EQ (listingOf (outside), before);

    ASSERT_TRUE (folder.removeTree ("files-v1"));
    EXPECT_FALSE (tree.exists());
    EXPECT_EQ (listingOf (outside), before);
    EXPECT_TRUE (folder.removeTree ("files-v1")) << "nothing there is nothing left";
}
