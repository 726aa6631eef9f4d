// The CLAP format as the scanner sees it: search folders, the folder walk, categories, and the
// descriptions of the fixture plug-ins.
#include "clap_host/QuelvoraClapPluginFormat.h"
#include "tests/clap_host/ClapFixtures.h"

#include <gtest/gtest.h>

#include <optional>

using namespace quelvora::test;
namespace clap_host = quelvora::clap_host;

namespace
{
    /** The catalogue's id hash, computed here independently: h = h * 31 + c, modulo 2^32, signed. */
    int expectedHash (const std::string& id)
    {
        // Unsigned 32-bit arithmetic wraps by definition, which gives the modulo 2^32; a signed
        // int would overflow with undefined behaviour on a long id. For "ab" the steps are 97,
        // then 97 * 31 + 98 = 3105.
        uint32_t h = 0;

        // Each char passes through unsigned char first, because a plain char above 127 may be
        // negative and would then widen to a huge uint32_t.
        for (const auto c : id)
            h = h * 31u + (uint32_t) (unsigned char) c;

        // Values from 2^31 upwards come out negative here, in the same form as the int field the
        // tests compare with.
        return (int) h;
    }

    // Scans one fixture with a format object of its own and hands the descriptions to the caller
    // in scan order. A file that yields nothing gives an empty vector, and the format object is
    // already destroyed when the caller looks at the result.
    std::vector<std::unique_ptr<juce::PluginDescription>> describe (const std::string& fixture)
    {
        QuelvoraClapPluginFormat format;
        juce::OwnedArray<juce::PluginDescription> results;
        format.findAllTypesForFile (results, clapFixture (fixture));

        std::vector<std::unique_ptr<juce::PluginDescription>> descriptions;

        // removeAndReturn gives up ownership without deleting, so each description has exactly one
        // owner after the move. Taking index 0 each time keeps the order, which the container test
        // relies on.
        while (! results.isEmpty())
            descriptions.emplace_back (results.removeAndReturn (0));

        return descriptions;
    }

    // Turns the search path into plain strings, so that a whole list, order included, is compared
    // in one expectation and printed readably when it differs.
    std::vector<std::string> folderPaths (const juce::FileSearchPath& folders)
    {
        std::vector<std::string> paths;

        for (int i = 0; i < folders.getNumPaths(); ++i)
            paths.push_back (folders[i].getFullPathName().toStdString());

        return paths;
    }

    /** A temporary folder tree of empty files and folders. */
    struct FolderTree
    {
        // createTempFile only picks an unused name, so the folder has to be made here. The root
        // member is initialised before this body runs, although it is declared last.
        FolderTree() { root.createDirectory(); }
        // By default deleteRecursively does not follow symbolic links, so the tree that holds a
        // link to itself is removed without walking round the loop.
        ~FolderTree() { root.deleteRecursively(); }

        juce::File file (const juce::String& relativePath) const
        {
            const auto file = root.getChildFile (relativePath);
            file.getParentDirectory().createDirectory();
            file.create();
            return file;
        }

        juce::File folder (const juce::String& relativePath) const
        {
            const auto folder = root.getChildFile (relativePath);
            folder.createDirectory();
            return folder;
        }

        // Runs the walk from the root at depth 0 and returns paths relative to it, so that
        // expectations do not depend on the random temporary name.
        std::vector<std::string> found (bool recursive) const
        {
            juce::StringArray results;
            clap_host::findClapFiles (root, recursive, results, 0);
            // A directory is read in no guaranteed order, hence the sort. It is case-sensitive, so
            // "." comes before capitals and capitals before small letters: ".hidden.clap",
            // "UPPER.CLAP", "a.clap".
            results.sort (false);

            std::vector<std::string> relative;

            for (const auto& path : results)
                relative.push_back (juce::File (path).getRelativePathFrom (root).toStdString());

            return relative;
        }

        juce::File root { juce::File::createTempFile ("quelvora-clap-tree") };
    };
}

//==============================================================================
struct CategoryCase
{
    // Features in the order a plug-in would declare them; several rows depend on this order
    // differing from that of the category table.
    std::vector<const char*> features;
    const char* category;
};

// GoogleTest uses this to print the parameter of a failing case, for example "Fx|Reverb from
// audio-effect delay reverb".
std::ostream& operator<< (std::ostream& stream, const CategoryCase& c)
{
    stream << c.category << " from";

    for (const auto* feature : c.features)
        stream << " " << feature;

    return stream;
}

class ClapCategory : public ::testing::TestWithParam<CategoryCase> {};

TEST_P (ClapCategory, FollowsTheFirstMatchingRowInTableOrder)
{
    juce::StringArray features;

    for (const auto* feature : GetParam().features)
        features.add (feature);

    EXPECT_EQ (clap_host::categoryFor (features).toStdString(), GetParam().category) << features.joinIntoString (",");
}

// The order of the features does not decide: "delay" stands before "reverb", yet the result is
// Fx|Reverb. An instrument takes no effect category, so "instrument" with "reverb" stays plain
// Instrument, while "synthesizer" without "instrument" is only Fx. Matching is case-sensitive, and
// no match at all, or an empty list, also gives Fx.
INSTANTIATE_TEST_SUITE_P (Format, ClapCategory, ::testing::Values (
    CategoryCase { { "audio-effect", "delay", "reverb" }, "Fx|Reverb" },
    CategoryCase { { "instrument", "synthesizer" }, "Instrument|Synth" },
    CategoryCase { { "instrument", "sampler", "drum" }, "Instrument|Drum" },
    CategoryCase { { "synthesizer", "instrument", "drum-machine" }, "Instrument|Drum" },
    CategoryCase { { "instrument", "reverb" }, "Instrument" },
    CategoryCase { { "synthesizer" }, "Fx" },
    CategoryCase { { "limiter", "equalizer" }, "Fx|EQ" },
    CategoryCase { { "pitch-shifter" }, "Fx|Pitch Shift" },
    CategoryCase { { "note-effect", "utility" }, "Fx|Tools" },
    CategoryCase { { "note-effect" }, "Fx|Note Effect" },
    CategoryCase { { "Reverb", "INSTRUMENT" }, "Fx" },
    CategoryCase { {}, "Fx" }));

//==============================================================================
TEST (ClapSearchFolders, AddsTheAbsoluteEntriesOfClapPathOnceAfterTheFixedFolders)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName().toStdString();
    // These two folders come first in every case, whatever CLAP_PATH holds.
    const std::vector<std::string> fixed { home + "/.clap", "/usr/lib/clap" };

    // The second row splits at the colons into four parts: the relative and the empty one are
    // dropped, and the last loses its quotes. The third trims blanks outside the quotes, expands
    // "~" and keeps the blank inside a folder name. The fourth drops a folder that is already in
    // the fixed list and treats "/opt/a/" as a repeat of "/opt/a".
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        { "", {} },
        { "/opt/one: relative/two::'/opt/three'", { "/opt/one", "/opt/three" } },
        { " \"/opt/quoted\" :~/my plugins", { "/opt/quoted", home + "/my plugins" } },
        { "/usr/lib/clap:/opt/a:/opt/a/", { "/opt/a" } },
        { "./here:..:clap", {} },
    };

    for (const auto& [clapPath, extra] : cases)
    {
        auto expected = fixed;
        expected.insert (expected.end(), extra.begin(), extra.end());
        EXPECT_EQ (folderPaths (clap_host::defaultSearchFolders (clapPath)), expected) << "CLAP_PATH=" << clapPath;
    }

    // The cases above pass the text directly; this part checks that the format reads the
    // environment itself. The 1 replaces a value that is already set.
    setenv ("CLAP_PATH", "/opt/from-environment", 1);
    QuelvoraClapPluginFormat format;
    EXPECT_EQ (folderPaths (format.getDefaultLocationsToSearch()).back(), "/opt/from-environment");
    // The environment belongs to the whole process, so the variable is removed before other tests
    // run.
    unsetenv ("CLAP_PATH");
}

TEST (ClapSearchFolders, WalkSkipsHiddenFoldersButNotHiddenFiles)
{
    FolderTree tree;
    tree.file ("a.clap");
    tree.file (".hidden.clap");
    tree.file ("UPPER.CLAP");
    tree.file ("notes.txt");
    tree.file (".secret/hidden-folder.clap");
    tree.file ("sub/b.clap");
    // A folder whose own name ends in .clap is walked like any other: the file inside it is
    // listed, the folder is not.
    tree.folder ("sub/bundle.clap");
    tree.file ("sub/bundle.clap/inside.clap");

    EXPECT_EQ (tree.found (true), (std::vector<std::string> {
        ".hidden.clap", "UPPER.CLAP", "a.clap", "sub/b.clap", "sub/bundle.clap/inside.clap" }));

    // Without recursion only the files directly in the root remain, the hidden one still among
    // them.
    EXPECT_EQ (tree.found (false), (std::vector<std::string> { ".hidden.clap", "UPPER.CLAP", "a.clap" }));
}

TEST (ClapSearchFolders, WalkListsTheTwelfthNestedFolderButNotTheThirteenth)
{
    FolderTree tree;
    juce::String nested;

    // Builds one chain, d1/, d1/d2/ and so on, with a single file in each folder, so the number of
    // files found equals the number of nested folders listed.
    for (int depth = 1; depth <= 13; ++depth)
    {
        nested += "d" + juce::String (depth) + "/";
        tree.file (nested + "at" + juce::String (depth) + ".clap");
    }

    const auto found = tree.found (true);
    // Stops the test here on a wrong count, since back() on an empty vector is undefined.
    ASSERT_EQ (found.size(), 12u);
    // Within each folder "at..." sorts before "d...", so the deepest file found is the last one.
    EXPECT_EQ (juce::String (found.back()).fromLastOccurrenceOf ("/", false, false), "at12.clap");
}

TEST (ClapSearchFolders, WalkEndsInAFolderThatLinksToItself)
{
    FolderTree tree;
    tree.file ("a.clap");
    // The link sits inside the root and points back at it, so the walk can go down through
    // loop/loop/... until the depth limit ends it.
    ASSERT_TRUE (tree.root.createSymbolicLink (tree.root.getChildFile ("loop"), true));

    const auto found = tree.found (true);
    EXPECT_EQ (found.front(), "a.clap");
    // The same file is found once at depth 0 and once more at each depth up to the limit, which
    // makes the limit plus one.
    EXPECT_EQ (found.size(), (size_t) clap_host::maximumSearchDepth + 1);
}

TEST (ClapSearchFolders, SearchPathsKeepsFolderOrderAndListsEachFileOnce)
{
    FolderTree first, second;
    // The first folder holds the name that sorts last, so a result sorted by file name would fail
    // the comparison.
    first.file ("z.clap");
    second.file ("a.clap");

    juce::FileSearchPath folders;
    folders.add (first.root);
    folders.add (second.root);
    // FileSearchPath::add keeps duplicates, so the first folder really is in the list twice, and
    // its file must still appear once, at its first position.
    folders.add (first.root);

    QuelvoraClapPluginFormat format;
    const auto found = format.searchPathsForPlugins (folders, true);

    EXPECT_EQ (found, juce::StringArray (first.root.getChildFile ("z.clap").getFullPathName(),
                                         second.root.getChildFile ("a.clap").getFullPathName()));
}

//==============================================================================
TEST (ClapFormat, AnswersForFilesAndIdentifiers)
{
    QuelvoraClapPluginFormat format;
    // The contents are those of a working plug-in and only the name differs, so a refusal can come
    // from the extension alone.
    FixtureCopy wrongExtension ("effect.clap", "effect.so");
    FixtureCopy upperCase ("effect.clap", "Effect.CLAP");

    EXPECT_EQ (format.getName(), "CLAP");
    EXPECT_TRUE (format.canScanForPlugins());
    EXPECT_FALSE (format.isTrivialToScan());

    EXPECT_TRUE (format.fileMightContainThisPluginType (clapFixture ("effect.clap")));
    EXPECT_TRUE (format.fileMightContainThisPluginType (upperCase.path));
    // The check passes a .clap file that cannot be loaded; that only shows when the file is
    // scanned.
    EXPECT_TRUE (format.fileMightContainThisPluginType (clapFixture ("not_a_library.clap")));
    EXPECT_FALSE (format.fileMightContainThisPluginType (wrongExtension.path));
    EXPECT_FALSE (format.fileMightContainThisPluginType (clapFixture ("x.clap")));
    EXPECT_FALSE (format.fileMightContainThisPluginType (clapFixture ("missing.clap")));

    // The name is that of the file without its extension, not that of a plug-in inside it.
    EXPECT_EQ (format.getNameOfPluginFromIdentifier (clapFixture ("three_plugins.clap")), "three_plugins");

    juce::PluginDescription gone;
    gone.fileOrIdentifier = clapFixture ("missing.clap");
    EXPECT_FALSE (format.doesPluginStillExist (gone));
}

TEST (ClapFormat, NeedsRescanningOnlyWhenTheFileChanged)
{
    QuelvoraClapPluginFormat format;
    FixtureCopy copy ("effect.clap", "effect.clap");
    juce::OwnedArray<juce::PluginDescription> results;
    format.findAllTypesForFile (results, copy.path);
    // The lines below index the first result, so the test must not go on without it.
    ASSERT_EQ (results.size(), 1);

    EXPECT_TRUE (format.doesPluginStillExist (*results[0]));
    EXPECT_FALSE (format.pluginNeedsRescanning (*results[0]));

    // The new time is counted from the recorded one, not from the clock, and five seconds is
    // enough to show on a file system with coarse time stamps.
    juce::File (copy.path).setLastModificationTime (results[0]->lastFileModTime + juce::RelativeTime::seconds (5));
    EXPECT_TRUE (format.pluginNeedsRescanning (*results[0]));
}

TEST (ClapFormat, DescribesEveryUsablePluginOfAContainerInOrder)
{
    FixtureCallLog calls;
    const auto descriptions = describe ("three_plugins.clap");

    // Three plug-ins are created, as the call counts below show, but the one that fails gets no
    // description and does not stop the third from being described.
    ASSERT_EQ (descriptions.size(), 2u);
    const std::pair<const char*, const char*> expected[] = {
        { "Three First", "org.quelvora.test.three.first" },
        { "Three Third", "org.quelvora.test.three.third" } };

    for (size_t i = 0; i < descriptions.size(); ++i)
    {
        const auto& description = *descriptions[i];
        EXPECT_EQ (description.name, expected[i].first);
        EXPECT_EQ (description.pluginFormatName, "CLAP");
        EXPECT_EQ (description.fileOrIdentifier, juce::String (clapFixture ("three_plugins.clap")));
        EXPECT_TRUE (description.hasSharedContainer);
        EXPECT_FALSE (description.hasARAExtension);
        // The unique id comes from the plug-in's id text, not from its displayed name or its
        // position in the file.
        EXPECT_EQ (description.uniqueId, expectedHash (expected[i].second));
        EXPECT_EQ (description.deprecatedUid, description.uniqueId);
        EXPECT_EQ (description.manufacturerName, "Quelvora Test");
        EXPECT_EQ (description.version, "1.0.0");
        EXPECT_EQ (description.category, "Fx|Delay");
        EXPECT_EQ (description.lastFileModTime, juce::File (clapFixture ("three_plugins.clap")).getLastModificationTime());
    }

    // The first plug-in brings a description text of its own; the other one shows its name in that
    // place.
    EXPECT_EQ (descriptions[0]->descriptiveName, "The first of three");
    EXPECT_EQ (descriptions[1]->descriptiveName, "Three Third");

    // Every plug-in made, the failing one included, is destroyed, and nobody keeps the library.
    EXPECT_EQ (calls.count ("three plugin-create"), 3);
    EXPECT_EQ (calls.count ("three plugin-destroy"), 3);
    // A scan reads everything it needs without activating a plug-in.
    EXPECT_EQ (calls.count ("three plugin-activate"), 0);
    // The library's entry is initialised once for the whole file, not once per plug-in.
    EXPECT_EQ (calls.count ("three entry-init"), 1);
    EXPECT_EQ (calls.count ("three entry-deinit"), 1);
}

struct DescriptionCase
{
    const char* fixture;
    // Selects one description of the fixture, since a file can hold several plug-ins.
    const char* name;
    const char* category;
    bool isInstrument;
    int inputs, outputs;
    bool sharedContainer;
};

std::ostream& operator<< (std::ostream& stream, const DescriptionCase& c) { return stream << c.fixture << " " << c.name; }

class ClapDescription : public ::testing::TestWithParam<DescriptionCase> {};

TEST_P (ClapDescription, CarriesCategoryChannelsAndName)
{
    const auto& expected = GetParam();
    // Points into the vector below, which owns the descriptions and lives until the end of the
    // test.
    const juce::PluginDescription* match = nullptr;
    const auto descriptions = describe (expected.fixture);

    for (const auto& description : descriptions)
        if (description->name == expected.name)
            match = description.get();

    // Ends the test when no description has the name, before the pointer is used.
    ASSERT_NE (match, nullptr) << expected.name;
    EXPECT_EQ (match->category, expected.category);
    EXPECT_EQ (match->isInstrument, expected.isInstrument);
    EXPECT_EQ (match->numInputChannels, expected.inputs);
    EXPECT_EQ (match->numOutputChannels, expected.outputs);
    EXPECT_EQ (match->hasSharedContainer, expected.sharedContainer);
}

// A plug-in without audio ports reports 0 inputs and 0 outputs and is still described. Every row
// of description_cases.clap expects a shared container, while the three fixtures listed first
// expect none.
INSTANTIATE_TEST_SUITE_P (Format, ClapDescription, ::testing::Values (
    DescriptionCase { "instrument.clap", "Test Synth", "Instrument|Synth", true, 0, 2, false },
    DescriptionCase { "effect.clap", "Test EQ", "Fx|EQ", false, 2, 2, false },
    DescriptionCase { "no_audio_ports.clap", "Test Arpeggiator", "Fx|Note Effect", false, 0, 0, false },
    DescriptionCase { "description_cases.clap", "Delay Reverb", "Fx|Reverb", false, 2, 2, true },
    DescriptionCase { "description_cases.clap", "Drum Sampler", "Instrument|Drum", true, 0, 1, true },
    DescriptionCase { "description_cases.clap", "Plain Instrument", "Instrument", true, 0, 64, true },
    DescriptionCase { "description_cases.clap", "Note Effect", "Fx|Note Effect", false, 0, 0, true },
    DescriptionCase { "description_cases.clap", "Padded Name", "Fx", false, 1, 1, true }));

TEST (ClapFormat, LeavesOutAPluginWhoseNameIsOnlyBlanks)
{
    const auto descriptions = describe ("description_cases.clap");

    // These are the five plug-ins that the table above lists for this fixture; the one with the
    // blank name is not counted.
    EXPECT_EQ (descriptions.size(), 5u);

    for (const auto& description : descriptions)
        EXPECT_FALSE (description->name.trim().isEmpty());

    // A blank description falls back to the (trimmed) name.
    EXPECT_EQ (descriptions.back()->descriptiveName, "Padded Name");
}

TEST (ClapFormat, LogsOneLineForAFileThatDoesNotOpenAndNothingForANonPlugin)
{
    CapturedLog captured;

    EXPECT_TRUE (describe ("broken_init_fails.clap").empty());
    EXPECT_TRUE (describe ("not_a_library.clap").empty());
    EXPECT_TRUE (describe ("x.clap").empty());
    EXPECT_TRUE (describe ("missing.clap").empty());
    EXPECT_TRUE (describe ("broken_no_factory.clap").empty());

    // Five files are scanned but three lines are expected, in scan order. The two silent ones,
    // x.clap and missing.clap, are those that fileMightContainThisPluginType refuses.
    EXPECT_EQ (captured.lines(), (std::vector<std::string> {
        "[CLAP] broken_init_fails.clap: The CLAP entry failed to initialise",
        "[CLAP] not_a_library.clap: Could not load the CLAP library",
        "[CLAP] broken_no_factory.clap: The CLAP has no plug-in factory" }));
}

TEST (ClapFormat, APluginProbedOnTheMessageThreadGetsTheHostItAsksFor)
{
    FixtureCallLog calls;
    CapturedLog captured;

    // The plug-in is created, probed and destroyed within this call, so its complete record is
    // there for the checks that follow.
    ASSERT_EQ (describe ("host_probe.clap").size(), 1u);

    EXPECT_EQ (calls.count ("host-probe host-identity QuelVORA|QuelVORA|1.0|1.2.10"), 1);
    EXPECT_EQ (calls.count ("host-probe preset-load-draft same"), 1);
    EXPECT_EQ (calls.count ("host-probe thread-pool none"), 1);
    EXPECT_EQ (calls.count ("host-probe main-thread yes"), 1);
    EXPECT_EQ (calls.count ("host-probe timer-registered 1"), 1);

    EXPECT_EQ (captured.lines(), hostProbeLogLines());

    // The probe's timer went with the plug-in.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    // JUCE timers fire through the message loop, so without the 50 ms of dispatching above, a
    // count of zero would prove nothing.
    EXPECT_EQ (calls.count ("host-probe timer-tick"), 0);
}

TEST (ClapFormat, RefusesWhatIsNoCLAPPlugInAndCallsBackBeforeReturning)
{
    // A null error means that the wording is left open and any non-empty text will do.
    struct Case { const char* description; const char* formatName; std::string file; const char* error; };

    // A description of another format (exact letter case counts) is refused with its own text; a
    // CLAP description of a plug-in its file no longer holds, or of a file that is not there, gives no
    // instance and says why.
    for (const auto& c : { Case { "another format", "VST3", clapFixture ("effect.clap"), "Not a CLAP plug-in" },
                           Case { "lower-case format name", "clap", clapFixture ("effect.clap"), "Not a CLAP plug-in" },
                           Case { "a plug-in the file no longer holds", "CLAP", clapFixture ("effect.clap"),
                                  "The CLAP file no longer contains " },
                           Case { "missing file", "CLAP", "/no/such/folder/effect.clap", nullptr } })
    {
        SCOPED_TRACE (c.description);
        QuelvoraClapPluginFormat format;
        juce::PluginDescription description;
        description.pluginFormatName = c.formatName;
        description.fileOrIdentifier = c.file;

        // The optional tells "never called back" apart from "called back with an empty text".
        std::optional<juce::String> error;
        bool gotInstance = false;
        // The callback writes to locals by reference, so it must run before they go out of scope.
        // No message loop runs between this call and the check of the optional, so a callback that
        // was posted for later would fail the test.
        format.createPluginInstance (description, 48000.0, 512,
                                     [&] (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String& text)
                                     {
                                         gotInstance = instance != nullptr;
                                         error = text;
                                     });

        ASSERT_TRUE (error.has_value());
        EXPECT_FALSE (gotInstance);

        if (c.error != nullptr)
        {
            // The description carries no plug-in name, which is why the expected text for a
            // plug-in that is gone ends in a blank.
            EXPECT_EQ (*error, c.error);
        }
        else
        {
            EXPECT_TRUE (error->isNotEmpty());
        }
    }
}
