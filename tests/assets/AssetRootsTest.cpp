// Asset roots and manifests: the root order, the ships-a-library question, manifests of both formats,
// loose packs and their filter, duplicates by time, and the malformed inputs that fail a collection.
#include "tests/assets/ProtectedAssetsTestSupport.h"
#include "app/QuelvoraUserDataPaths.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/WaitUntil.h"

#include <atomic>
#include <thread>

#include <unistd.h>

using namespace quelvora::test;
using namespace quelvora::test::assets;

namespace
{
    // Creates each path below the base, parents included, and returns the folders in the order
    // given, so a test can index them by position. A folder that can't be created is recorded as a
    // failure but still returned, which keeps the later indices right.
    std::vector<juce::File> makeFolders (const juce::File& base, std::initializer_list<const char*> relatives)
    {
        std::vector<juce::File> folders;
        for (const auto* relative : relatives)
        {
            const auto folder = base.getChildFile (relative);
            EXPECT_TRUE (folder.createDirectory().wasOk()) << relative;
            folders.push_back (folder);
        }
        return folders;
    }

    bool collect (const std::vector<juce::File>& roots, std::vector<pa::MountEntry>& entries, juce::File& metadata)
    {
        return pa::collectMountEntries (roots, entries, metadata, {});
    }

    // For tests that don't look at the metadata file: it is collected into a local and dropped.
    bool collect (const std::vector<juce::File>& roots, std::vector<pa::MountEntry>& entries)
    {
        juce::File metadata;
        return collect (roots, entries, metadata);
    }

    // ASSERT_TRUE needs a void function and leaves only this helper, so when the time can't be set
    // the failure is recorded and the calling test still runs on.
    void setTime (const juce::File& file, juce::int64 ms)
    {
        ASSERT_TRUE (file.setLastModificationTime (juce::Time (ms)));
    }

    // A whole number of seconds in milliseconds. The tests add or subtract whole seconds too, so
    // exact comparisons hold even where file times are kept without fractions.
    constexpr juce::int64 someTime = 1700000000000;
}

TEST (AssetRoots, OrderIsPacksSortedThenUserThenInstallationAndSkipsStagingCopies)
{
    ScratchFolder scratch;
    const auto user = scratch / "user";
    // Only the path of the executable matters, so no file is made there. It leads to three
    // candidates: Assets beside it, share/Quelvora/Assets below its folder, and the same below the
    // folder's parent.
    const auto exe = scratch / "opt/app/bin/scanner";

    // The order here is not the order expected of the roots: the hidden pack is created third, so
    // it is expected[2] although it must come first.
    const auto expected = makeFolders (scratch.file(), {
        "user/ProtectedContent/Packs/Alpha/Assets", "user/ProtectedContent/Packs/beta/Assets",
        "user/ProtectedContent/Packs/.hidden/Assets",
        "user/ProtectedContent/Assets", "user/Assets", "opt/app/bin/Assets", "opt/app/bin/share/Quelvora/Assets",
        "opt/app/share/Quelvora/Assets" });
    // None of these may appear among the roots. The suffix in capitals shows that its case doesn't
    // matter, and the last pack has no Assets folder to offer.
    makeFolders (scratch.file(), { "user/ProtectedContent/Packs/Alpha.previous/Assets",
                                   "user/ProtectedContent/Packs/x.DOWNLOAD-STAGING/Assets",
                                   "user/ProtectedContent/Packs/gamma-without-assets" });

    const auto roots = pa::deploymentAssetRootsFor (exe, user);
    // Case-insensitive name order puts ".hidden" first, then Alpha before beta.
    const std::vector<juce::File> order { expected[2], expected[0], expected[1], expected[3], expected[4], expected[5], expected[6], expected[7] };
    EXPECT_EQ (pathsOf (roots), pathsOf (order));

    // Only existing folders count, and the same folder reached twice is listed at its first place.
    std::vector<juce::File> list;
    pa::appendUniqueRoot (list, expected[4]);
    pa::appendUniqueRoot (list, scratch / "missing");
    pa::appendUniqueRoot (list, expected[4]);
    EXPECT_EQ (pathsOf (list), pathsOf (std::vector<juce::File> { expected[4] }));

    // With the executable placed in the user folder, the user's Assets and the Assets beside the
    // executable are one folder, expected[4]. It must be listed once, not once for each way of
    // reaching it.
    const auto shared = pa::deploymentAssetRootsFor (user.getChildFile ("scanner"), user);
    EXPECT_EQ (std::count (shared.begin(), shared.end(), expected[4]), 1);
}

TEST (AssetRoots, BundleRootsOnlyBelowAFolderNamedContents)
{
    ScratchFolder scratch;
    // bundle[0] lies inside the bundle and bundle[1] beside it. The third differs in the case of
    // "contents", so it must not be taken for a bundle.
    const auto bundle = makeFolders (scratch.file(), { "App/Contents/Resources/Assets", "Assets", "app2/contents/Resources/Assets" });

    // The user folder is never created, so it adds nothing and the result holds the bundle's roots
    // alone: its Resources first, then the Assets beside the bundle.
    EXPECT_EQ (pathsOf (pa::deploymentAssetRootsFor (scratch / "App/Contents/MacOS/scanner", scratch / "user")),
               pathsOf (std::vector<juce::File> { bundle[0], bundle[1] }));
    // Both app2/contents/Resources/Assets and the Assets beside app2 exist, yet neither is listed,
    // because the folder name is compared with its case.
    EXPECT_TRUE (pa::deploymentAssetRootsFor (scratch / "app2/contents/MacOS/scanner", scratch / "user").empty());
}

TEST (AssetRoots, OnlyAnInstallationWithItsOwnManifestsShipsALibrary)
{
    ScratchFolder scratch;
    // The question is asked with a list of roots and no user folder, so the roots to be discounted
    // have to be the application's own. They are not made below the scratch folder, which is why
    // the last line of the test deletes the Assets folder.
    const auto userRoot = QuelvoraUserDataPaths().configRoot;
    const auto userAssets = userRoot.getChildFile ("Assets");
    ASSERT_TRUE (userAssets.getChildFile (".quelvora_asset_manifest.json").create().wasOk());
    // Three installations: a gets a manifest file, b stays without one, and c has just the
    // manifests folder with nothing in it.
    const auto installed = makeFolders (scratch.file(), { "a/Assets", "b/Assets", "c/Assets/.quelvora_asset_manifests" });
    ASSERT_TRUE (installed[0].getChildFile (".quelvora_asset_manifest.json").create().wasOk());

    // The user's Assets do hold a manifest, but it says nothing about the installation, and b has
    // none of its own.
    EXPECT_FALSE (pa::executableShipsLibrary ({ userRoot, userAssets, installed[1] }));
    // The manifest in a counts although a user root stands before it in the list.
    EXPECT_TRUE (pa::executableShipsLibrary ({ userAssets, installed[0] }));
    // The manifests folder is enough by itself, even while it is empty.
    EXPECT_TRUE (pa::executableShipsLibrary ({ scratch / "c/Assets" }));
    EXPECT_FALSE (pa::executableShipsLibrary ({}));
    userAssets.deleteRecursively();
}

//==============================================================================
TEST (MountEntries, ManifestsOfBothFormatsInOrderWithMetadataFromTheFirstRoot)
{
    ScratchFolder scratch;
    const auto first = scratch / "first";
    const auto second = scratch / "second";

    writeLibrary (first, { { "packs/a.qpak", "Assets/UI/a.png", bytesOf ("aa") },
                           { "packs/b.qpak", "Assets/UI/b.png", bytesOf ("bbb") } }, "QPAK-FILES-1");
    // Manifests in the folder are read after the root's own, sorted by path.
    writeLibrary (first, { { "packs/d.qpak", "Assets/UI/d.png", bytesOf ("d") } }, "QPAK-FILES-2", ".quelvora_asset_manifests/2.json");
    // Written after 2.json but sorted before it, so c must come out ahead of d. An order by
    // creation would swap them.
    writeLibrary (first, { { "packs/c.qpak", "Assets/UI/c.png", bytesOf ("c") } }, "QPAK-FILES-2", ".quelvora_asset_manifests/1.json");
    writeLibrary (second, { { "e.qpak", "Assets/UI/e.png", bytesOf ("e") } });
    // The first root has no such file, so the search has to go on to the second. The file is
    // empty, which shows that collecting it doesn't depend on its content.
    ASSERT_TRUE ((second / "InstrumentLibrary/library_manifest.json").create().wasOk());
    // If this text were read as a manifest it would not parse; the collection succeeds because the
    // file is passed over.
    ASSERT_TRUE (writeText (second / ".quelvora_asset_manifests/notes.txt", "not a manifest"));

    std::vector<pa::MountEntry> entries;
    juce::File metadata;
    ASSERT_TRUE (collect ({ first, second }, entries, metadata));
    EXPECT_EQ (pathsOf (entries), (std::vector<juce::String> { "Assets/UI/a.png", "Assets/UI/b.png", "Assets/UI/c.png",
                                                               "Assets/UI/d.png", "Assets/UI/e.png" }));
    EXPECT_EQ (metadata, second / "InstrumentLibrary/library_manifest.json");

    // size is the length of the asset's content, 3 for "bbb", while packFileSize and packModTime
    // describe the pack file on disk.
    const auto& b = entries[1];
    EXPECT_EQ (b.pack, first / "packs/b.qpak");
    EXPECT_EQ (b.size, 3);
    EXPECT_EQ (b.packFileSize, (first / "packs/b.qpak").getSize());
    EXPECT_EQ (b.packModTime, (first / "packs/b.qpak").getLastModificationTime().toMilliseconds());
}

TEST (MountEntries, OneEntryPerPathCaseInsensitiveTheNewestPackWinsInItsPlace)
{
    // The times are given to the two logo packs. When they are equal the first root keeps its
    // entry, so a later root has to be strictly newer to win.
    struct Case
    {
        const char* name;
        juce::int64 firstTime, secondTime;
        bool secondWins;
    };
    const Case cases[] = { { "later second", someTime, someTime + 10000, true },
                           { "equal times", someTime, someTime, false },
                           { "older second", someTime + 10000, someTime, false } };

    for (const auto& c : cases)
    {
        ScratchFolder scratch;
        // The contents differ in length, 3 bytes for "one" and 6 for "second", and the paths
        // differ in case, so both size and path tell which pack won.
        writeLibrary (scratch / "one", { { "logo.qpak", "Assets/UI/Logo.png", bytesOf ("one") },
                                         { "other.qpak", "Assets/UI/other.png", bytesOf ("x") } });
        writeLibrary (scratch / "two", { { "logo.qpak", "Assets/ui/logo.png", bytesOf ("second") } });
        // Set after the packs are written, because writing stamps them with the current time, and
        // before collecting, which reads the times from the files.
        setTime (scratch / "one/logo.qpak", c.firstTime);
        setTime (scratch / "two/logo.qpak", c.secondTime);

        std::vector<pa::MountEntry> entries;
        ASSERT_TRUE (collect ({ scratch / "one", scratch / "two" }, entries)) << c.name;
        ASSERT_EQ (entries.size(), 2u) << c.name;
        // The other asset stays second in every case: a winner from the second root takes over the
        // slot of the entry it replaces instead of being appended.
        EXPECT_EQ (entries[1].path, "Assets/UI/other.png") << c.name;
        EXPECT_EQ (entries[0].path, c.secondWins ? "Assets/ui/logo.png" : "Assets/UI/Logo.png") << c.name;
        EXPECT_EQ (entries[0].size, c.secondWins ? 6 : 3) << c.name;
        EXPECT_EQ (entries[0].packModTime, c.secondWins ? c.secondTime : c.firstTime) << c.name;
    }
}

TEST (MountEntries, ToleratedEntryForms)
{
    ScratchFolder scratch;
    const auto root = scratch / "root";
    writeLibraryPack (root, { "FactorySamples/kick.qpak", "Assets/FactorySamples/kick.wav", bytesOf ("kick") });
    writeLibraryPack (root, { "UI/sized.qpak", "Assets/UI/sized.png", bytesOf ("twelve bytes") });
    writeLibraryPack (root, { "UI/nosize.qpak", "Assets/UI/nosize.png", {} });

    // Backslashes in both paths become slashes, and the unknown key is ignored. The pack missing
    // from a sample folder drops its entry without failing the rest, so four entries give three. A
    // size written as text still counts, "12" giving 12, and an absent one gives 0.
    const auto manifest = juce::JSON::parse (R"({ "format": "QPAK-FILES-1", "entries": [
        { "protected": "FactorySamples\\kick.qpak", "original": "Assets\\FactorySamples\\kick.wav", "size": 4, "extra": true },
        { "protected": "missing.qpak", "original": "Assets/Default Samples/a.wav", "size": 1 },
        { "protected": "UI/sized.qpak", "original": "Assets/UI/sized.png", "size": "12" },
        { "protected": "UI/nosize.qpak", "original": "Assets/UI/nosize.png" } ] })");
    writeJsonFile (root / ".quelvora_asset_manifest.json", manifest);

    std::vector<pa::MountEntry> entries;
    ASSERT_TRUE (collect ({ root }, entries));
    EXPECT_EQ (pathsOf (entries), (std::vector<juce::String> { "Assets/FactorySamples/kick.wav", "Assets/UI/sized.png", "Assets/UI/nosize.png" }));
    EXPECT_EQ (entries[0].pack, root / "FactorySamples/kick.qpak");
    EXPECT_EQ (entries[1].size, 12);
    EXPECT_EQ (entries[2].size, 0);

    entries.clear();
    EXPECT_TRUE (collect ({}, entries));
    // This folder holds two packs but no manifest. Packs lying directly in a root are not picked
    // up, so the result is empty and still a success.
    EXPECT_TRUE (collect ({ scratch / "root/UI" }, entries));
    EXPECT_TRUE (entries.empty());
}

TEST (MountEntries, MalformedInputFailsTheWholeCollection)
{
    // The texts are pasted in without escaping, so an escape such as \n passed as a backslash and
    // a letter reaches the JSON parser, which turns it into the real character. The size goes in
    // unquoted and is read as a number.
    const auto entryWith = [] (const char* protectedPath, const char* original, const char* size)
    {
        return juce::String (R"({ "format": "QPAK-FILES-1", "entries": [ { "protected": ")") + protectedPath
               + R"(", "original": ")" + original + R"(", "size": )" + size + " } ] }";
    };

    // The returned function keeps only the two pointers. That works because they are given string
    // literals, which outlive every case.
    const auto loosePack = [] (const char* packPath, const char* assetPath)
    {
        return [packPath, assetPath] (const juce::File& root) { writeLibraryPack (root, { packPath, assetPath, bytesOf ("x") }); };
    };

    // The manifest is written first, then extra runs. Since an empty text means no manifest at
    // all, the case for an empty manifest uses a single space.
    struct Case
    {
        const char* name;
        juce::String manifest; ///< the root's manifest; none when empty
        std::function<void (const juce::File& root)> extra;
    };

    // Some cases are the other side of what is tolerated elsewhere: a missing pack is let pass in
    // a sample folder but not under UI, and a loose pack has to lie in the folder its asset path
    // names.
    const Case cases[] = {
        { "pack path climbing out", entryWith ("../x.qpak", "Assets/UI/a.png", "1"), {} },
        // The framework resolves "~" to the home folder, where this pack exists.
        { "pack path in a home folder", entryWith ("~/quelvora-home.qpak", "Assets/UI/a.png", "1"), [] (const juce::File&)
          { ASSERT_TRUE (quelvora::assetpack::writePack (juce::File ("~/quelvora-home.qpak"), "Assets/UI/a.png", bytesOf ("x"))); } },
        { "absolute pack path", entryWith ("/tmp/x.qpak", "Assets/UI/a.png", "1"), {} },
        { "pack path with a colon", entryWith ("a:b.qpak", "Assets/UI/a.png", "1"), {} },
        { "empty pack path", entryWith ("", "Assets/UI/a.png", "1"), {} },
        { "asset path outside Assets", entryWith ("ok.qpak", "assets/UI/a.png", "1"), {} },
        { "asset path climbing out", entryWith ("ok.qpak", "Assets/../a.png", "1"), {} },
        // Each would split the path's row in the mounted index, or bend it.
        { "asset path with a newline", entryWith ("ok.qpak", "Assets/UI/a\\nb.png", "1"), {} },
        { "asset path with a tab", entryWith ("ok.qpak", "Assets/UI/a\\tb.png", "1"), {} },
        { "asset path with a control character", entryWith ("ok.qpak", "Assets/UI/a\\u0001b.png", "1"), {} },
        { "negative size", entryWith ("ok.qpak", "Assets/UI/a.png", "-1"), {} },
        { "missing pack outside the sample folders", entryWith ("missing.qpak", "Assets/UI/logo.png", "1"), {} },
        { "pack path naming a folder", entryWith ("FactoryDir", "Assets/UI/logo.png", "1"),
          [] (const juce::File& root) { ASSERT_TRUE (root.getChildFile ("FactoryDir").createDirectory().wasOk()); } },
        { "unknown format", R"({ "format": "QPAK-FILES-3", "entries": [] })", {} },
        { "format not a text", R"({ "format": 1, "entries": [] })", {} },
        { "entries not an array", R"({ "format": "QPAK-FILES-2", "entries": {} })", {} },
        { "no entries", R"({ "format": "QPAK-FILES-2" })", {} },
        { "entry not an object", R"({ "format": "QPAK-FILES-2", "entries": [ "ok.qpak" ] })", {} },
        { "not JSON", "{ format", {} },
        { "not an object", "[]", {} },
        { "empty manifest", " ", {} },
        { "loose pack that is no pack", {}, [] (const juce::File& root)
            { ASSERT_TRUE (writeText (root.getChildFile ("FactorySamples/bad.qpak"), "QPAKF101")); } },
        { "loose pack for a path outside the sample folders", {}, loosePack ("FactorySamples/x.qpak", "Assets/UI/x.png") },
        { "loose pack in another folder than its path", {},
          loosePack ("InstrumentLibrary/C4.qpak", "Assets/InstrumentLibrary/Piano/C4.wav") },
    };

    for (const auto& c : cases)
    {
        ScratchFolder scratch;
        const auto root = scratch / "root";
        // Present in every case, so an entry naming ok.qpak fails for its asset path or size and
        // not because the pack is missing.
        writeLibraryPack (root, { "ok.qpak", "Assets/UI/a.png", bytesOf ("x") });
        if (c.manifest.isNotEmpty())
        {
            ASSERT_TRUE (writeText (root / ".quelvora_asset_manifest.json", c.manifest)) << c.name;
        }
        if (c.extra)
            c.extra (root);

        std::vector<pa::MountEntry> entries;
        EXPECT_FALSE (collect ({ root }, entries)) << c.name;
    }
}

namespace
{
    /** Keeps extending a file with holes, far faster than anything can read it, until stopped: a file
        whose end a reader that goes on to the end never reaches. */
    class GrowingFile
    {
    public:
        // The path is copied to a string of its own, which the thread only reads. The thread is
        // started in the body, once all the members it uses have been initialised.
        explicit GrowingFile (const juce::File& file) : path (file.getFullPathName().toStdString())
        {
            grower = std::thread ([this]
            {
                // Each step adds 64 MiB, and the cap of 1 TiB ends the loop after 16383 steps if
                // nobody stops it. The cast comes before the shift because a plain int can't be
                // shifted by 40 bits.
                constexpr off_t step = 64 * 1024 * 1024, largest = (off_t) 1 << 40;

                // The loop ends on the stop flag, at the cap, or at the first size the file system
                // refuses. Extending by truncate writes no data, which is what makes it so fast.
                for (off_t size = step; ! stop && size < largest; size += step)
                    if (::truncate (path.c_str(), size) != 0)
                        break;
            });
        }

        // The flag has to be set before the join, or the join would wait until the cap is reached.
        // Without the join, destroying a running std::thread would end the program.
        ~GrowingFile()
        {
            stop = true;
            grower.join();
        }

    private:
        const std::string path;
        // Atomic because the destructor sets it on one thread while the loop reads it on another.
        std::atomic<bool> stop { false };
        std::thread grower;
    };
}

TEST (MountEntries, ManifestsAndMetadataAreReadWithinTheirBoundBeforeAnythingHashesThem)
{
    // A sparse file of a gibibyte reads as that many zeros, and a growing one never ends: hashed whole
    // before the bound is checked, the first takes many seconds and the second never returns.
    const char* const places[] = { ".quelvora_asset_manifest.json", ".quelvora_asset_manifests/a.json",
                                   "InstrumentLibrary/library_manifest.json" };

    for (const auto* place : places)
    {
        for (const auto growing : { false, true })
        {
            SCOPED_TRACE (juce::String (place) + (growing ? ", growing" : ", sparse"));
            ScratchFolder scratch;
            const auto root = scratch / "root";
            writeLibraryPack (root, { "ok.qpak", "Assets/UI/a.png", bytesOf ("x") });

            // For the other two places the root gets a valid manifest, leaving the oversized file
            // as the one reason to fail. In the first place the oversized file is that manifest
            // itself.
            if (juce::String (place) != ".quelvora_asset_manifest.json")
            {
                ASSERT_TRUE (writeText (root / ".quelvora_asset_manifest.json",
                                        R"({ "format": "QPAK-FILES-1", "entries": [ { "protected": "ok.qpak", "original": "Assets/UI/a.png", "size": 1 } ] })"));
            }

            const auto hostile = root / place;
            // truncate doesn't create files, so one must exist first. The brace is then followed
            // by zeros.
            ASSERT_TRUE (writeText (hostile, "{"));
            // Declared after the scratch folder and so destroyed before it: the thread has ended
            // by the time the folder goes.
            std::unique_ptr<GrowingFile> grower;

            // The growing file is taken once it has outgrown the bound, and it keeps growing while it
            // is read.
            if (growing)
            {
                grower = std::make_unique<GrowingFile> (hostile);
                // The bound in the log line is 16 MiB, so the first step of 64 MiB already passes
                // it. Without the wait the file might still be the single brace, and would fail
                // for another reason than its size.
                ASSERT_TRUE (waitUntil ([&] { return hostile.getSize() > pa::metadataFileLimit.maxBytes; }));
            }
            else
                ASSERT_EQ (::truncate (hostile.getFullPathName().toRawUTF8(), (off_t) 1 << 30), 0);

            CapturedLog log;
            std::vector<pa::MountEntry> entries;
            juce::File metadata;
            // An oversized metadata file fails the collection too, although no entry in the
            // manifest depends on it.
            EXPECT_FALSE (collect ({ root }, entries, metadata));

            // The log tells a refusal for size from a failure to parse, which would also return
            // false. It must name the file, and appear once.
            EXPECT_EQ (log.count ("[ASSETS] Refused " + hostile.getFullPathName() + " is larger than 16777216 bytes"), 1)
                << log.lines().joinIntoString ("\n");
        }
    }
}

TEST (MountEntries, LoosePacksAreFilteredByTheLatestFormat2ManifestAndNotReadTwice)
{
    for (const auto* format : { "QPAK-FILES-2", "QPAK-FILES-1" })
    {
        ScratchFolder scratch;
        const auto root = scratch / "root";
        // The manifest names one sample pack under another asset path than its header holds: reading it
        // again as a loose pack would add a second entry.
        writeLibraryPack (root, { "FactorySamples/listed.qpak", "Assets/FactorySamples/header.wav", bytesOf ("l") });
        writeJsonFile (root / ".quelvora_asset_manifest.json",
                       manifestOf (format, { { "FactorySamples/listed.qpak", "Assets/FactorySamples/listed.wav", bytesOf ("l") } }));
        // This time is the filter's limit. The listed pack keeps the time of its writing, which is
        // later, so the filter alone would let it through; it is left out of the loose packs
        // because the manifest names it.
        setTime (root / ".quelvora_asset_manifest.json", someTime);

        // One second either side of the manifest's time and right on it. Under format 2 only a
        // strictly later pack is kept, so "older" and "same" drop out while "newer" and "v" stay.
        const std::pair<const char*, juce::int64> loose[] = {
            { "Default Samples/Kit/older.wav", someTime - 1000 }, { "Default Samples/Kit/same.wav", someTime },
            { "Default Samples/Kit/newer.wav", someTime + 1000 }, { "Samples/Factory/Verdant Sample Pack/v.wav", someTime + 5000 } };
        for (const auto& [path, time] : loose)
        {
            // The pack sits at its asset's path with the extension changed, since a loose pack in
            // another folder than its path would fail the collection.
            const auto pack = juce::String (path).replace (".wav", ".qpak");
            writeLibraryPack (root, { pack, "Assets/" + juce::String (path), bytesOf (path) });
            setTime (root.getChildFile (pack), time);
        }

        std::vector<pa::MountEntry> entries;
        ASSERT_TRUE (collect ({ root }, entries)) << format;
        // The manifest's entry comes first, then the loose packs sorted by path, not in the order
        // they were written above.
        const std::vector<juce::String> filtered { "Assets/FactorySamples/listed.wav", "Assets/Default Samples/Kit/newer.wav",
                                                   "Assets/Samples/Factory/Verdant Sample Pack/v.wav" };
        const std::vector<juce::String> all { "Assets/FactorySamples/listed.wav", "Assets/Default Samples/Kit/newer.wav",
                                              "Assets/Default Samples/Kit/older.wav", "Assets/Default Samples/Kit/same.wav",
                                              "Assets/Samples/Factory/Verdant Sample Pack/v.wav" };
        EXPECT_EQ (pathsOf (entries), juce::String (format) == "QPAK-FILES-2" ? filtered : all) << format;
        // Index 1 is newer.wav in both lists, so this holds for either format.
        EXPECT_EQ (entries[1].packModTime, someTime + 1000);
    }
}

TEST (MountEntries, LoosePackNamedByAnEarlierRootIsNotReadAgain)
{
    // An installation root nested in another: the outer root's manifest names a pack of the inner one
    // under another asset path than its header holds, so reading it again would add a second entry.
    ScratchFolder scratch;
    const auto outer = scratch / "outer";
    const auto inner = outer / "inner";
    writeLibraryPack (inner, { "FactorySamples/kick.qpak", "Assets/FactorySamples/kick.wav", bytesOf ("k") });
    writeLibraryPack (inner, { "FactorySamples/snare.qpak", "Assets/FactorySamples/snare.wav", bytesOf ("s") });
    // Seen from the outer root, this path leads to the same file that the inner root finds as its
    // own loose pack, so packs have to be matched across roots by file. Format 1 keeps the time
    // filter out of the result.
    writeJsonFile (outer / ".quelvora_asset_manifest.json",
                   manifestOf ("QPAK-FILES-1", { { "inner/FactorySamples/kick.qpak", "Assets/FactorySamples/renamed.wav", bytesOf ("k") } }));

    std::vector<pa::MountEntry> entries;
    ASSERT_TRUE (collect ({ outer, inner }, entries));
    // The snare, which no manifest names, is still read as a loose pack, so only the named file is
    // skipped and not its folder.
    EXPECT_EQ (pathsOf (entries), (std::vector<juce::String> { "Assets/FactorySamples/renamed.wav", "Assets/FactorySamples/snare.wav" }));
}

TEST (DirectoryStatCache, ListsAFolderOnceWithHiddenFilesAndWithoutFolders)
{
    ScratchFolder scratch;
    ASSERT_TRUE (writeText (scratch / "f/a.bin", "12345"));
    ASSERT_TRUE (writeText (scratch / "f/.hidden", "1"));
    ASSERT_TRUE ((scratch / "f/sub").createDirectory().wasOk());
    // Set before the first lookup, because that lookup lists the folder and keeps the times it
    // finds.
    setTime (scratch / "f/a.bin", someTime);

    pa::DirectoryStatCache cache;
    const auto* a = cache.find (scratch / "f/a.bin");
    ASSERT_NE (a, nullptr);
    EXPECT_EQ (a->size, 5);
    EXPECT_EQ (a->modTime, someTime);
    EXPECT_NE (cache.find (scratch / "f/.hidden"), nullptr);
    EXPECT_EQ (cache.find (scratch / "f/sub"), nullptr);
    // A folder that doesn't exist is answered like a missing file, with null.
    EXPECT_EQ (cache.find (scratch / "missing/x"), nullptr);

    // The folder was listed by the first lookup, so this cache goes on answering from that listing
    // and never sees the new file. A fresh cache lists again and finds it, so a cache must not be
    // kept across changes that matter.
    ASSERT_TRUE (writeText (scratch / "f/late.bin", "late"));
    EXPECT_EQ (cache.find (scratch / "f/late.bin"), nullptr);
    EXPECT_NE (pa::DirectoryStatCache().find (scratch / "f/late.bin"), nullptr);
}
