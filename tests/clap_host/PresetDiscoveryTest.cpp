// CLAP preset discovery against the "presets" fixture, whose provider follows a scenario file: naming,
// the plug-in id filter, declared file types, the caps, the natural order, the draft factory id,
// folders with link loops and the bound of a folder walk.
#include "clap_host/PresetDiscovery.h"
#include "tests/clap_host/ClapFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using quelvora::clap_host::Module;
using quelvora::clap_host::PresetRef;
namespace presets = quelvora::clap_host::presets;
using namespace quelvora::test;

namespace
{
    /** A scenario for the fixture's provider, in a temporary folder that also holds preset files. */
    class Scenario
    {
    public:
        // The member folder already has its path here, but nothing exists on disk until
        // createDirectory runs, so the scenario text can only be written after it.
        explicit Scenario (const juce::String& text = {})
        {
            folder.createDirectory();
            write (text);
            // The variable belongs to the whole process and holds a path, not the text. A test can
            // therefore call write() again later and change the scenario without setting the
            // variable anew, but two Scenario objects alive at once would share the one variable.
            setenv ("QUELVORA_CLAP_FIXTURE_PRESET_SCENARIO", file().getFullPathName().toRawUTF8(), 1);
        }

        // Unsets the variable before the folder goes, so it does not outlive the file it points
        // to.
        ~Scenario()
        {
            unsetenv ("QUELVORA_CLAP_FIXTURE_PRESET_SCENARIO");
            folder.deleteRecursively();
        }

        // Replaces the whole text, so a second call discards the previous scenario instead of
        // adding to it.
        void write (const juce::String& text) const { file().replaceWithText (text); }

        juce::File file() const { return folder.getChildFile ("scenario.txt"); }

        /** A preset file under the folder, made with its folders. */
        juce::File presetFile (const juce::String& relativePath, const juce::String& content = {}) const
        {
            const auto made = folder.getChildFile (relativePath);
            made.getParentDirectory().createDirectory();
            made.replaceWithText (content);
            return made;
        }

        // createTempFile only picks an unused name in the temporary folder; the constructor turns
        // that name into a directory.
        juce::File folder { juce::File::createTempFile ("quelvora-presets") };
    };

    // Opens the library anew for each call, so a scenario rewritten between two calls is read by a
    // freshly opened module. The result outlives the local module handle, which ends with this
    // function.
    std::vector<PresetRef> discoverFor (const juce::String& pluginId)
    {
        juce::String error;
        const auto module = Module::open (clapFixture ("presets.clap"), error);
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // here and the next line still has to cope with a null module.
        EXPECT_NE (module, nullptr) << error;
        return module != nullptr ? presets::discover (*module, pluginId) : std::vector<PresetRef> {};
    }

    // Keeps the order of discovery, so a comparison of the result also checks the sorting.
    std::vector<std::string> namesOf (const std::vector<PresetRef>& found)
    {
        std::vector<std::string> names;

        for (const auto& preset : found)
            names.push_back (preset.name.toStdString());

        return names;
    }

    /** The folder walks' entry bound, lowered for as long as it lives. */
    class LoweredEntryBound
    {
    public:
        // exchange installs the new bound and hands back the old one in a single step, which lets
        // the old value go straight into the const member that the destructor restores.
        explicit LoweredEntryBound (size_t bound) : previous (presets::detail::entriesPerFolderBound().exchange (bound)) {}
        ~LoweredEntryBound() { presets::detail::entriesPerFolderBound() = previous; }

    private:
        const size_t previous;
    };

    // Sorts the names, unlike namesOf, so tests that use it check which files were found and not
    // the order in which they came.
    std::vector<std::string> fileNamesOf (const std::vector<PresetRef>& found)
    {
        std::vector<std::string> names;

        for (const auto& preset : found)
            names.push_back (juce::File (preset.location).getFileName().toStdString());

        std::sort (names.begin(), names.end());
        return names;
    }
}

TEST (PresetDiscovery, NamesPresetsByNameThenLoadKeyThenFileName)
{
    // Starts empty because the scenario text needs the full path of the folder, which is known
    // only once the object exists.
    Scenario scenario;
    const auto bell = scenario.presetFile ("bank/Bell.fxp");
    // This file's content gives an empty name and a load key, so its name comes from the key's
    // last part, "Church Organ", and not from "Organ.fxp". Bell.fxp is empty and falls back to its
    // file name.
    const auto organ = scenario.presetFile ("bank/Organ.fxp", "|keys/Church Organ|\n");
    // The spaces around Lead must be trimmed. "banks/strings/Violin" has no name and yields
    // "Violin", the part after the last slash, while "Solo" has no slash and is used whole. The
    // last preset has neither name nor key nor file, so it is dropped: six candidates with the two
    // files, five results.
    scenario.write ("location plugin\n"
                    "location file " + scenario.folder.getChildFile ("bank").getFullPathName() + "\n"
                    "preset   Lead  |keys/lead|\n"
                    "preset |banks/strings/Violin|\n"
                    "preset |Solo|\n"
                    "preset ||\n");

    const auto found = discoverFor (presetsSynthId);

    const std::vector<PresetRef> expected {
        { "Bell", CLAP_PRESET_DISCOVERY_LOCATION_FILE, bell.getFullPathName(), "" },
        { "Church Organ", CLAP_PRESET_DISCOVERY_LOCATION_FILE, organ.getFullPathName(), "keys/Church Organ" },
        { "Lead", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, "", "keys/lead" },
        { "Solo", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, "", "Solo" },
        { "Violin", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, "", "banks/strings/Violin" },
    };

    // Names are compared first because a mismatch then prints both lists; the full comparison
    // after it also covers the kind, the location and the load key.
    EXPECT_EQ (namesOf (found), namesOf (expected));
    EXPECT_TRUE (found == expected);
}

TEST (PresetDiscovery, SkipsPresetFilesWhosePathThePresetCacheCannotHold)
{
    // A control character, and a byte of another encoding than UTF-8, in a file name: the preset cache
    // (XML 1.0) could hold neither path.
    Scenario scenario;
    const auto bell = scenario.presetFile ("bank/Bell.fxp");
    const auto bank = scenario.folder.getChildFile ("bank").getFullPathName().toStdString();

    // Each hex escape ends at the letter behind it, since neither x nor n is a hex digit. The
    // names stay raw bytes and go through std::ofstream, because the second is not valid UTF-8 and
    // does not belong in a juce::String.
    for (const auto* name : { "ctl\x01x.fxp", "lat\xe9n.fxp" })
    {
        std::ofstream made (bank + "/" + name);
        // Some file systems refuse such names. The test then stops here instead of passing without
        // a file to skip.
        ASSERT_TRUE (made.good()) << name;
    }

    scenario.write ("location file " + juce::String (bank) + "\n");

    const auto found = discoverFor (presetsSynthId);

    // Stops the test before found[0] is read when the list is empty.
    ASSERT_EQ (found.size(), 1u);
    EXPECT_EQ (found[0].location, bell.getFullPathName());
}

TEST (PresetDiscovery, KeepsPresetsThatNameNoPluginOrNameThisOne)
{
    // The third field is a comma-separated list of plug-in ids. "Later" names the wanted id in
    // second place, so the whole list must be searched, and "Everyone" names none, which makes it
    // fit any plug-in.
    Scenario scenario ("location plugin\n"
                       "preset Mine|a|" + presetsSynthId + "\n"
                       "preset Others|b|x.one,x.two\n"
                       "preset Later|c|x.one," + presetsSynthId + "\n"
                       "preset Everyone|d|\n");

    EXPECT_EQ (namesOf (discoverFor (presetsSynthId)), (std::vector<std::string> { "Everyone", "Later", "Mine" }));
    // The same scenario asked for another id: "Mine" and "Later" now drop out, and the preset
    // without ids stays.
    EXPECT_EQ (namesOf (discoverFor (presetsPlainId)), std::vector<std::string> { "Everyone" });
}

TEST (PresetDiscovery, DeclaredFileTypesMatchWithOrWithoutDotsInAnyCase)
{
    Scenario scenario;

    // "b.FXP" tests the case of the extension on disk, and "d" has no extension, so it can appear
    // only when no type restricts the search.
    for (const auto* name : { "a.fxp", "b.FXP", "c.txt", "d" })
        scenario.presetFile (juce::String ("types/") + name);

    const auto location = "location file " + scenario.folder.getChildFile ("types").getFullPathName() + "\n";

    struct Case { const char* filetypes; std::vector<std::string> files; };

    // The first case declares one type twice, with and without its dot, and must not list a file
    // twice. The second has two dots, mixed case and outer spaces. Without any type all four files
    // count, and an empty type has the same effect even beside "txt", which alone would leave
    // c.txt.
    for (const auto& c : { Case { "filetype .fxp\nfiletype fxp\n", { "a.fxp", "b.FXP" } },
                           Case { "filetype  ..FxP \n", { "a.fxp", "b.FXP" } },
                           Case { "", { "a.fxp", "b.FXP", "c.txt", "d" } },
                           Case { "filetype txt\nfiletype\n", { "a.fxp", "b.FXP", "c.txt", "d" } } })
    {
        scenario.write (juce::String (c.filetypes) + location);
        EXPECT_EQ (fileNamesOf (discoverFor (presetsSynthId)), c.files) << c.filetypes;
    }
}

TEST (PresetDiscovery, StopsAt4096PresetsAnd256Locations)
{
    {
        // Declared before the scenario and the discovery so that the provider's calls are counted
        // from the start; the inner braces give each half of the test its own log and scenario.
        FixtureCallLog calls;
        Scenario scenario ("location plugin\npresets 5000\n");
        const auto found = discoverFor (presetsSynthId);

        ASSERT_EQ (found.size(), presets::maximumPresets);
        // Of 5000 presets, 904 lie beyond the cap, yet one refusal is expected: the provider stops
        // offering presets once the host has refused one.
        EXPECT_EQ (calls.count ("presets begin-preset-refused"), 1);
        // Numbers inside names are compared by value, so "Preset 9" at index 8 comes directly
        // before "Preset 10". Plain text order would place "Preset 10" next to "Preset 1".
        EXPECT_EQ (namesOf (found)[8], "Preset 9");
        EXPECT_EQ (namesOf (found)[9], "Preset 10");
    }

    {
        FixtureCallLog calls;
        Scenario scenario;
        const auto one = scenario.presetFile ("One.fxp", "One|one|\n");
        // All 257 locations are the same file. The 256 results show that equal locations are not
        // merged and that just the surplus one is left out.
        scenario.write ("locations 257 " + one.getFullPathName() + "\n");

        EXPECT_EQ (discoverFor (presetsSynthId).size(), presets::maximumLocations);
        // The provider is not told about the surplus location: its declaration is not refused, but
        // no metadata is requested for it, which the next count shows.
        EXPECT_EQ (calls.count ("presets declare-location-refused"), 0);
        EXPECT_EQ (calls.count ("presets get-metadata"), (int) presets::maximumLocations);
    }
}

TEST (PresetDiscovery, SortsNaturallyWithoutRegardToCaseKeepingTheOrderOfEqualNames)
{
    // The three items differ in case and are declared in reverse, so byte order, which puts
    // capitals first, would give another result than the expected 1, 2, 10.
    Scenario scenario ("location plugin\n"
                       "preset item 10|first|\n"
                       "preset Same|one|\n"
                       "preset Item 2|second|\n"
                       "preset Same|two|\n"
                       "preset ITEM 1|third|\n");

    const auto found = discoverFor (presetsSynthId);
    EXPECT_EQ (namesOf (found), (std::vector<std::string> { "ITEM 1", "Item 2", "item 10", "Same", "Same" }));
    // The two presets named "Same" can be told apart by their load keys alone; "one" was declared
    // first and must stay first, so the sort has to be stable.
    EXPECT_EQ (found[3].loadKey, "one");
    EXPECT_EQ (found[4].loadKey, "two");
}

TEST (PresetDiscovery, ReadsALibraryThatOffersOnlyTheDraftFactory)
{
    FixtureCallLog calls;
    Scenario scenario ("factory draft\nlocation plugin\npreset Draft|d|\n");

    EXPECT_EQ (namesOf (discoverFor (presetsSynthId)), std::vector<std::string> { "Draft" });
    // One init and one destroy are expected, so a provider reached through the draft factory is
    // also released after use.
    EXPECT_EQ (calls.count ("presets provider-init Quelvora|Quelvora||1"), 1);
    EXPECT_EQ (calls.count ("presets provider-destroy"), 1);
}

TEST (PresetDiscovery, AFolderWithLinkLoopsGivesEachPresetOnce)
{
    Scenario scenario;
    // The presets are written before the links because the links live inside "sub", which
    // presetFile creates.
    const auto root = scenario.folder.getChildFile ("looped");
    scenario.presetFile ("looped/Top.fxp", "Top|top|\n");
    scenario.presetFile ("looped/sub/Inner.fxp", "Inner|inner|\n");

    // A link to the folder itself and one to an ancestor: walked naively, the walk never ends.
    std::filesystem::create_directory_symlink (root.getFullPathName().toStdString(),
                                               root.getChildFile ("sub/back-to-top").getFullPathName().toStdString());
    // With "back-to-top" followed blindly, Top.fxp would turn up again as sub/back-to-top/Top.fxp,
    // and this second link would repeat Inner.fxp as sub/itself/Inner.fxp, each at endless further
    // depths.
    std::filesystem::create_directory_symlink (root.getChildFile ("sub").getFullPathName().toStdString(),
                                               root.getChildFile ("sub/itself").getFullPathName().toStdString());

    scenario.write ("location file " + root.getFullPathName() + "\n");
    EXPECT_EQ (namesOf (discoverFor (presetsSynthId)), (std::vector<std::string> { "Inner", "Top" }));
}

TEST (PresetDiscovery, CollectsFilesDownToTheTwelfthNestedFolder)
{
    Scenario scenario;
    juce::String path = "deep";

    // The path grows by one folder per round, so At3.fxp lies in deep/1/2/3 and the number in a
    // file's name is the depth of its folder below "deep".
    for (int depth = 1; depth <= 13; ++depth)
    {
        path << "/" << depth;
        scenario.presetFile (path + "/At" + juce::String (depth) + ".fxp");
    }

    // Calls the walk directly, so no module or provider takes part and the depth limit is tested
    // alone.
    const auto files = presets::detail::collectPresetFiles (scenario.folder.getChildFile ("deep"), {}, {});
    const auto names = [&files]
    {
        juce::StringArray result;

        for (const auto& file : files)
            result.add (file.getFileNameWithoutExtension());

        return result;
    }();

    // Folders 1 to 12 give one file each. At12 and At13 pin the limit from both sides, so a limit
    // that is off by one fails in either direction.
    EXPECT_EQ (files.size(), 12u);
    EXPECT_TRUE (names.contains ("At12"));
    EXPECT_FALSE (names.contains ("At13"));
}

TEST (PresetDiscovery, AFolderLocationIsWalkedNoFurtherThanItsEntryBound)
{
    // 8 folders of 50 empty preset files: 408 entries. The walk meets a folder, its 50 files, the next
    // folder and so on, whatever order the file system gives, so a bound of 100 keeps 98 files.
    Scenario scenario;
    const auto tree = scenario.folder.getChildFile ("tree");

    for (int folder = 0; folder < 8; ++folder)
        for (int file = 0; file < 50; ++file)
            scenario.presetFile ("tree/" + juce::String (folder) + "/" + juce::String (file) + ".fxp");

    struct Case
    {
        // Counts visited entries, folders as well as files, and is therefore not the number of
        // presets that can be found.
        size_t bound;
        const char* filetypes;
        size_t presets;
        bool cutShort;
    };

    // For a bound of 100, the first folder and its files use 51 entries, the second folder is
    // entry 52, and 48 of its files fill the rest: 50 + 48 = 98. In the first case no file matches
    // the type, but the entries are still counted and the walk is still cut short. A bound of 1000
    // exceeds the 408 entries, so all 400 files are found.
    for (const auto& c : { Case { 100, "filetype never\n", 0, true },
                           Case { 100, "", 98, true },
                           Case { 1000, "", 400, false } })
    {
        SCOPED_TRACE (juce::String (c.bound) + " " + c.filetypes);
        // Lives for one round of the loop, so the old bound is back in place before the next case
        // lowers it.
        const LoweredEntryBound lowered (c.bound);
        scenario.write (juce::String (c.filetypes) + "location file " + tree.getFullPathName() + "\n");

        CapturedLog log;
        FixtureCallLog calls;
        juce::String error;
        // Opens the module here instead of through discoverFor, which has no way to pass the
        // callback used below.
        const auto module = Module::open (clapFixture ("presets.clap"), error);
        ASSERT_NE (module, nullptr) << error;

        size_t asked = 0;
        // The callback returns false so that discovery goes on, and it counts how often it is
        // asked. The count is checked against an upper limit, since the exact number depends on
        // how the walk ends.
        const auto found = presets::discover (*module, presetsSynthId, [&asked] { ++asked; return false; });

        EXPECT_EQ (found.size(), c.presets);
        EXPECT_EQ (calls.count ("presets get-metadata"), (int) c.presets);

        // Asked before the provider, the location, each entry visited and each file read.
        EXPECT_LE (asked, 2 + std::min (c.bound, (size_t) 408) + c.presets);

        // The whole log is compared, so the notice must appear exactly once when the walk is cut
        // short and there must be no output at all otherwise.
        const auto cutLine = "[CLAP] Preset location " + tree.getFullPathName().toStdString() + " holds more than "
                             + std::to_string (c.bound) + " entries; the rest is not searched";
        EXPECT_EQ (log.lines(), c.cutShort ? std::vector<std::string> { cutLine } : std::vector<std::string> {});
    }
}
