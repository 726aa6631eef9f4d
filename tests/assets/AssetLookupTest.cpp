// Asset lookup. The lazy mount happens once per process, so every scenario runs in a process of its
// own: the test starts this program again for just itself and checks that run.
#include "tests/assets/ProtectedAssetsTestSupport.h"
#include "tests/support/CapturedLog.h"
#include "app/QuelvoraUserDataPaths.h"

#include <unistd.h>

using namespace quelvora::test;
using namespace quelvora::test::assets;

namespace
{
    constexpr const char* scenarioVariable = "QUELVORA_ASSET_LOOKUP_SCENARIO";

    /** True in the process that runs the scenario. In the first one, starts that process for the
        current test, checks that it passed and answers false. */
    bool inOwnProcess()
    {
        if (std::getenv (scenarioVariable) != nullptr)
            return true;

        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const auto filter = juce::String ("--gtest_filter=") + info->test_suite_name() + "." + info->name();

        // The child inherits the variable and so runs the scenario itself. Unsetting it after the
        // run is what makes the next test in this first process start a child of its own too,
        // instead of running its scenario here.
        setenv (scenarioVariable, "1", 1);
        const auto run = runProgram ({ juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(), filter });
        unsetenv (scenarioVariable);

        EXPECT_EQ (run.exitCode, 0) << run.output;
        // A filter that matches no test also ends with exit code 0, so the summary line has to
        // show that one test really ran.
        EXPECT_TRUE (run.output.contains ("[  PASSED  ] 1 test.")) << run.output;
        return false;
    }

    /** Changes the working folder for the rest of the scenario's process. */
    void workIn (const juce::File& folder)
    {
        ASSERT_TRUE (folder.createDirectory().wasOk());
        ASSERT_TRUE (folder.setAsCurrentWorkingDirectory());
    }

    juce::File userRoot() { return QuelvoraUserDataPaths().configRoot; }

    /** A library in the user's "Assets" root, packed with the build's own key as an installed one is. */
    void installUserLibrary (const std::vector<juce::String>& assetPaths)
    {
        const auto root = userRoot().getChildFile ("Assets");
        std::vector<LibraryFile> files;
        // The pack is named after the last part of the asset path: "Assets/UI/logo.png" becomes
        // "packs/logo.png.qpak". Two assets with the same file name would therefore share a pack,
        // so callers must pass different names. The content repeats the path, which lets a test
        // tell a packed file from a loose copy.
        for (const auto& path : assetPaths)
            files.push_back ({ "packs/" + path.fromLastOccurrenceOf ("/", false, false) + ".qpak", path, bytesOf ("packed " + path) });

        for (const auto& file : files)
            ASSERT_TRUE (quelvora::assetpack::writePack (root.getChildFile (file.packPath), file.assetPath, file.content));
        writeJsonFile (root.getChildFile (".quelvora_asset_manifest.json"), manifestOf ("QPAK-FILES-2", files));
    }

    juce::File published() { return pa::cacheBaseFolder().getChildFile ("files-v1"); }
}

TEST (AssetLookup, WithoutALibraryTheMountRunsOnceAndOnlyTheFoldersAreSearched)
{
    if (! inOwnProcess())
        return;

    ScratchFolder scratch;
    workIn (scratch / "work");
    EXPECT_EQ (quelvora::assets::findProjectAsset ("Assets/UI/missing.png"), "");
    EXPECT_TRUE (pa::attemptedFlag());
    EXPECT_FALSE (pa::readyFlag());
    EXPECT_FALSE (published().exists());

    // A library that appears later is not mounted by this process.
    installUserLibrary ({ "Assets/UI/late.png" });
    // The first lookup has already set the attempted flag, and finding no library counts as the
    // one attempt.
    EXPECT_EQ (quelvora::assets::findProjectAsset ("Assets/UI/late.png"), "");
    EXPECT_FALSE (published().exists());

    ASSERT_TRUE (writeText (scratch / "work/Assets/UI/late.png", "loose"));
    // A loose file needs no mount, and backslashes in the request are taken as folder separators.
    EXPECT_EQ (quelvora::assets::findProjectAsset ("Assets\\UI\\late.png"), (scratch / "work/Assets/UI/late.png").getFullPathName());
}

TEST (AssetLookup, TheFirstLookupMountsTheLibraryWhichIsSearchedFirst)
{
    if (! inOwnProcess())
        return;

    ScratchFolder scratch;
    installUserLibrary ({ "Assets/UI/StockStudio/knob_dark.png", "Assets/UI/logo.png" });
    workIn (scratch / "work/inner");
    // The same relative path now exists both in the library and in the working folder, so the
    // result shows which is searched first. The other file lies one level up and is found only by
    // climbing.
    ASSERT_TRUE (writeText (scratch / "work/inner/Assets/UI/StockStudio/knob_dark.png", "working folder copy"));
    ASSERT_TRUE (writeText (scratch / "work/Assets/UI/parent-only.png", "parent"));

    CapturedLog log;
    const auto knob = published().getChildFile ("Assets/UI/StockStudio/knob_dark.png").getFullPathName();
    EXPECT_EQ (quelvora::assets::findProjectAsset ("Assets\\UI\\StockStudio\\knob_dark.png"), knob);
    EXPECT_TRUE (pa::readyFlag());
    EXPECT_EQ (juce::File (knob).loadFileAsString(), "packed Assets/UI/StockStudio/knob_dark.png");
    const auto mountLines = log.lines().size();
    EXPECT_TRUE (log.lines().strings.getLast().startsWith ("[ASSETS] Mounted 2 stable protected media files (0 reused) in "));

    EXPECT_EQ (quelvora::assets::findProjectAsset ("Assets/UI/StockStudio/knob_dark.png"), knob);
    EXPECT_EQ (quelvora::assets::findProjectAsset ("Assets/UI/parent-only.png"), (scratch / "work/Assets/UI/parent-only.png").getFullPathName());
    EXPECT_EQ (quelvora::assets::findProjectAsset ("Assets/UI/nowhere.png"), "");
    EXPECT_EQ (log.lines().size(), mountLines) << "no second mount";

    // Without its "Assets" folder the published library is passed over.
    ASSERT_TRUE (published().getChildFile ("Assets").moveFileTo (published().getChildFile ("Moved")));
    // The ready flag alone is not enough: the folder is looked at again on a later lookup, and the
    // loose copy that was hidden until now is found.
    EXPECT_EQ (quelvora::assets::findProjectAsset ("Assets/UI/StockStudio/knob_dark.png"),
               (scratch / "work/inner/Assets/UI/StockStudio/knob_dark.png").getFullPathName());
}

TEST (AssetLookup, ABusyCacheIsTriedAgainOnlyAfterTwoSeconds)
{
    if (! inOwnProcess())
        return;

    installUserLibrary ({ "Assets/UI/busy.png" });
    // Held by pointer so that the lock can be given up in the middle of the test.
    auto holder = std::make_unique<LockHolder> (pa::cacheBaseFolder());
    ASSERT_TRUE (holder->holdsLock());

    EXPECT_EQ (quelvora::assets::findProjectAsset ("Assets/UI/busy.png"), "");
    // Unlike a missing library, a busy cache does not use up the attempt; otherwise no later
    // lookup could mount.
    EXPECT_FALSE (pa::attemptedFlag());
    EXPECT_FALSE (pa::readyFlag());
    const auto firstBusy = pa::lastBusyLookupMs();
    EXPECT_LT (std::abs (juce::Time::getMillisecondCounterHiRes() - firstBusy), 5000.0);

    // Within two seconds of the busy mount nothing is tried: the time of the last busy mount stays.
    EXPECT_EQ (quelvora::assets::findProjectAsset ("Assets/UI/busy.png"), "");
    EXPECT_EQ (pa::lastBusyLookupMs(), firstBusy);
    // Moving the stored time back stands in for sleeping. At 1500 ms the lookup still has 500 ms
    // to spare before the two seconds are over, so a small delay does not change the outcome.
    pa::lastBusyLookupMs() = juce::Time::getMillisecondCounterHiRes() - 1500.0;
    const auto recent = pa::lastBusyLookupMs();
    quelvora::assets::findProjectAsset ("Assets/UI/busy.png");
    EXPECT_EQ (pa::lastBusyLookupMs(), recent);

    // Two seconds on it tries again, and finds the cache still busy.
    pa::lastBusyLookupMs() = juce::Time::getMillisecondCounterHiRes() - 2000.0;
    const auto old = pa::lastBusyLookupMs();
    quelvora::assets::findProjectAsset ("Assets/UI/busy.png");
    // A new try that finds the cache busy stores its own, later time, which is how the test can
    // tell that it took place.
    EXPECT_GT (pa::lastBusyLookupMs(), old);
    EXPECT_FALSE (pa::attemptedFlag());

    // Once the other process is gone, the next try mounts.
    holder.reset();
    // The try just made has started the two seconds afresh, so the time must be moved back once
    // more before the mount can happen.
    pa::lastBusyLookupMs() = juce::Time::getMillisecondCounterHiRes() - 2000.0;
    EXPECT_EQ (quelvora::assets::findProjectAsset ("Assets/UI/busy.png"), published().getChildFile ("Assets/UI/busy.png").getFullPathName());
    EXPECT_TRUE (pa::attemptedFlag());
    EXPECT_TRUE (pa::readyFlag());
}

TEST (AssetLookup, DeferredMountsNothing)
{
    if (! inOwnProcess())
        return;

    installUserLibrary ({ "Assets/UI/deferred.png" });
    // Set before the first lookup, since that is where the mount would otherwise happen. The
    // attempted flag then stays false, so a deferred lookup is not counted as an attempt.
    pa::deferredFlag() = true;
    EXPECT_EQ (quelvora::assets::findProjectAsset ("Assets/UI/deferred.png"), "");
    EXPECT_FALSE (pa::attemptedFlag());
    EXPECT_FALSE (published().exists());
}

TEST (AssetLookup, SearchFoldersClimbFromTheExecutableAndTheWorkingFolder)
{
    ScratchFolder scratch;
    const auto bin = scratch / "opt/app/bin";
    const auto user = scratch / "home/u";
    ASSERT_TRUE (bin.createDirectory().wasOk());
    ASSERT_TRUE (user.createDirectory().wasOk());
    const auto cache = scratch / "cache";
    ASSERT_TRUE (pa::createCacheFolder (cache));
    // Created without an "Assets" folder inside, so the published library must be missing from the
    // first list, which starts with the executable's folder.
    ASSERT_TRUE (pa::createLibraryFolder (cache, cache / "files-v1").wasOk());

    auto folders = quelvora::assets::assetSearchFolders (cache, bin, user);
    // Each level adds four folders: the executable's folder and its parent, then the working
    // folder and its parent. The next level starts one folder higher on both sides, so "opt/app"
    // and "home" appear twice; repeats are kept.
    const std::vector<juce::File> first { bin, scratch / "opt/app", user, scratch / "home",
                                          scratch / "opt/app", scratch / "opt", scratch / "home", scratch.file() };
    ASSERT_EQ (folders.size(), 32u) << "eight levels of four folders, all existing";
    EXPECT_EQ (pathsOf (std::vector<juce::File> (folders.begin(), folders.begin() + 8)), pathsOf (first));
    // The last entry is eight steps above the working folder and so six above the scratch folder.
    // It is the root as long as the scratch folder lies no deeper than that, because the parent of
    // the root is the root again.
    EXPECT_EQ (folders.back(), juce::File ("/"));

    ASSERT_TRUE (pa::createLibraryFolder (cache, cache / "files-v1/Assets").wasOk());
    folders = quelvora::assets::assetSearchFolders (cache, bin, scratch / "missing/deeper");
    EXPECT_EQ (folders[0], cache / "files-v1");
    EXPECT_EQ (folders[1], bin);
    EXPECT_EQ (folders[2], scratch / "opt/app");
    // The working folder takes its place only from the level where its ancestor exists.
    EXPECT_EQ (folders[3], scratch / "opt/app");
    EXPECT_EQ (folders[4], scratch / "opt");
    // At the first two levels "missing/deeper" and "missing" do not exist, and their parents are
    // left out with them. Level three then adds "opt" at 5, the scratch folder at 6 as its parent,
    // the scratch folder again at 7 for the working side, and its parent at 8. Had "missing" still
    // contributed its parent, the scratch folder would already stand at 5.
    EXPECT_EQ (folders[6], scratch.file());
    EXPECT_EQ (folders[7], scratch.file());
    EXPECT_EQ (folders[8], scratch.file().getParentDirectory());
}

TEST (AssetLookup, APublishedLibraryThatOthersCouldChangeOrThatLeadsElsewhereIsNotSearched)
{
    ScratchFolder scratch;
    const auto cache = scratch / "cache";
    const auto elsewhere = scratch / "elsewhere";
    ASSERT_TRUE (pa::createCacheFolder (cache));
    ASSERT_TRUE (pa::createLibraryFolder (cache, cache / "files-v1/Assets").wasOk());
    // The target of the links is built with the same helper as the real library, so a refusal
    // comes from the link and not from what it leads to.
    ASSERT_TRUE (pa::createLibraryFolder (scratch.file(), elsewhere / "Assets").wasOk());

    const auto searchesPublished = [&]
    {
        const auto folders = quelvora::assets::assetSearchFolders (cache, scratch.file(), scratch.file());
        return ! folders.empty() && folders.front() == cache / "files-v1";
    };
    // The undamaged library must be accepted first, or the refusals below would prove nothing.
    ASSERT_TRUE (searchesPublished());

    struct Case
    {
        const char* name;
        // The damage breaks one condition and the mend restores it. Both answer whether the change
        // itself worked, so a failed chmod or rename is not mistaken for a result of the search.
        std::function<bool()> damage, mend;
    };

    const auto setMode = [] (const juce::File& f, mode_t mode) { return ::chmod (f.getFullPathName().toRawUTF8(), mode) == 0; };
    // The original is renamed to "kept" beside itself and a link takes over its name. Undoing this
    // has to delete the link first, because it occupies the name the original returns to.
    const auto replaceByLink = [] (const juce::File& f, const juce::File& target)
    {
        return f.moveFileTo (f.getSiblingFile ("kept")) && target.createSymbolicLink (f, false);
    };
    const auto putBack = [] (const juce::File& f) { return f.deleteFile() && f.getSiblingFile ("kept").moveFileTo (f); };
    // Write permission for the group or for others is enough for a refusal, on the cache folder,
    // the published folder or the "Assets" folder inside it.
    const Case cases[] = {
        { "cache writable by others", [&] { return setMode (cache, 0777); }, [&] { return setMode (cache, 0700); } },
        { "published writable by group", [&] { return setMode (cache / "files-v1", 0775); }, [&] { return setMode (cache / "files-v1", 0755); } },
        { "library writable by others", [&] { return setMode (cache / "files-v1/Assets", 0757); },
          [&] { return setMode (cache / "files-v1/Assets", 0755); } },
        { "published a link", [&] { return replaceByLink (cache / "files-v1", elsewhere); }, [&] { return putBack (cache / "files-v1"); } },
        { "library a link", [&] { return replaceByLink (cache / "files-v1/Assets", elsewhere / "Assets"); },
          [&] { return putBack (cache / "files-v1/Assets"); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (c.damage());
        EXPECT_FALSE (searchesPublished());
        ASSERT_TRUE (c.mend());
        // Acceptance after the mend ties the refusal to that one damage and gives the next case an
        // intact library to start from.
        EXPECT_TRUE (searchesPublished());
    }
}
