/*
 * Checks two decisions of QuelvoraHostablePaths: whether a format can host a path, and whether a
 * VST3 path probably holds several plug-ins. PluginTree makes real files and folders for this,
 * because existence and the kind of entry change the answers; the LV2 test does without it, since
 * its identifiers are URIs. A table's rows call the fixture's helpers while the table is built, so
 * the whole tree is on disk before the first row is checked. Rows of one table therefore need
 * distinct relative paths, or one row would change the entry of another.
 */
#include "scanning/QuelvoraHostablePaths.h"
#include "scanning/QuelvoraPluginScanner.h"
#include "tests/support/ScannerProcess.h"

#include <gtest/gtest.h>

namespace
{
    /** A temporary folder tree of plug-in files for the path tests; removed afterwards. */
    class PluginTree : public ::testing::Test
    {
    protected:
        // The root's name becomes part of each absolute path under test, so a name the path rules
        // react to would change the expected answers.
        void SetUp() override
        {
            root = juce::File (quelvora::test::makeTemporaryFolder ("plugin-tree").string());
        }

        // GoogleTest runs this after a failed assertion as well, so a failing test does not keep
        // its tree.
        void TearDown() override { root.deleteRecursively(); }

        // Creates the folder with its missing parents and returns the absolute path. The check is
        // an EXPECT because an ASSERT returns without a value, which a function returning a string
        // does not allow.
        juce::String folder (const juce::String& relative) const
        {
            const auto f = root.getChildFile (relative);
            EXPECT_TRUE (f.createDirectory().wasOk());
            return f.getFullPathName();
        }

        // The parent folder has to exist before the text can be written. The content is no real
        // plug-in binary, so rows that expect true with it show that the path check does not load
        // the file.
        juce::String file (const juce::String& relative, const juce::String& content = "binary") const
        {
            const auto f = root.getChildFile (relative);
            EXPECT_TRUE (f.getParentDirectory().createDirectory().wasOk());
            EXPECT_TRUE (f.replaceWithText (content));
            return f.getFullPathName();
        }

        // Only builds the path and creates nothing; a parent folder may still exist because
        // another row made it.
        juce::String missing (const juce::String& relative) const { return root.getChildFile (relative).getFullPathName(); }

        /** A VST3 bundle whose module information lists the given classes. */
        juce::String bundleWithClasses (const juce::String& name, const juce::String& classesJson) const
        {
            const auto path = folder (name);
            // The classes text goes in as it is, so a row can also pass an object or a string
            // where an array belongs.
            file (name + "/Contents/Resources/moduleinfo.json", "{ \"Name\": \"x\", \"Classes\": " + classesJson + " }");
            return path;
        }

        juce::File root;
    };

    // The path is complete when the row is built, with its file or folder already made; the format
    // name is passed on in exactly the letter case given.
    struct HostableCase
    {
        const char* description;
        const char* format;
        juce::String path;
        bool expected;
    };

    void expectHostable (const std::vector<HostableCase>& cases)
    {
        for (const auto& c : cases)
        {
            // The trace names the row, since the comparison itself would print just two booleans.
            SCOPED_TRACE (juce::String (c.description) + ": " + c.format + " " + c.path);
            EXPECT_EQ (QuelvoraHostablePaths::isHostablePath (c.format, c.path), c.expected);
        }
    }

    /** Audio classes in moduleinfo.json form. */
    juce::String audioClass (const juce::String& name)
    {
        // The name is inserted without JSON escaping, so it must hold no quote or backslash. Each
        // class has the same CID, which leaves the name to tell two classes apart.
        return "{ \"CID\": \"0\", \"Category\": \"Audio Module Class\", \"Name\": \"" + name + "\" }";
    }
}

// The extension is matched in either letter case, the format name only as VST3. A parent folder
// counts by its whole name: CLAP/G.vst3 is refused, while Effects.clap/Good.vst3 is accepted
// although its parent merely ends in .clap.
TEST_F (PluginTree, Vst3NeedsAnExistingVst3OutsideOtherHostsFolders)
{
    expectHostable ({
        { "bundle in the user's folder", "VST3", folder (".vst3/Good.vst3"), true },
        { "capital extension", "VST3", folder (".vst3/Loud.VST3"), true },
        { "single file", "VST3", file (".vst3/Single.vst3"), true },
        { "missing bundle", "VST3", missing (".vst3/Gone.vst3"), false },
        { "other extension", "VST3", folder (".vst3/Other.vst"), false },
        { "bundle in a folder named like a CLAP file", "VST3", folder ("Effects.clap/Good.vst3"), true },
        { "bundle in a folder named like an LV2 bundle", "VST3", folder ("amp.lv2/Good.vst3"), true },
        { "Avid plug-ins", "VST3", folder ("Avid/Audio/Plug-Ins/A.vst3"), false },
        { "Common Files Avid", "VST3", folder ("Common Files/Avid/B.vst3"), false },
        { "Digidesign", "VST3", folder ("Digidesign/C.vst3"), false },
        { "Pro Tools", "VST3", folder ("Pro Tools/D.vst3"), false },
        { "Audio Units", "VST3", folder ("Audio Units/E.vst3"), false },
        { "Components", "VST3", folder ("Components/F.vst3"), false },
        { "clap folder", "VST3", folder ("CLAP/G.vst3"), false },
        { "lv2 folder", "VST3", folder ("lib/lv2/H.vst3"), false },
        { "lv2 folder, missing", "VST3", missing ("lv2/Gone.vst3"), false },
        { "clap folder, missing", "VST3", missing ("x/clap/Gone.vst3"), false },
        { "lower-case format name", "vst3", folder (".vst3/Fine.vst3"), false },
        { "other host's format", "AU", folder (".vst3/Fine2.vst3"), false },
        { "no format", "", folder (".vst3/Fine3.vst3"), false },
    });
}

// Unlike a VST3, which may be a bundle folder or a single file, a CLAP must be a regular file
// here: Folder.clap exists with the right extension and is still refused.
TEST_F (PluginTree, ClapNeedsAnExistingRegularClapFile)
{
    expectHostable ({
        { "regular file", "CLAP", file ("clap/Synth.clap"), true },
        { "capital extension", "CLAP", file ("clap/Loud.CLAP"), true },
        { "folder with the extension", "CLAP", folder ("clap/Folder.clap"), false },
        { "missing file", "CLAP", missing ("clap/Gone.clap"), false },
        { "other extension", "CLAP", file ("clap/Synth.so"), false },
        { "lower-case format name", "clap", file ("clap/Other.clap"), false },
    });
}

// A colon is required but not enough: a leading slash or tilde marks a file path even when a colon
// follows, and a blank, tab or line break anywhere refuses the identifier.
TEST (HostablePaths, Lv2IsHostedByUriOnly)
{
    expectHostable ({
        { "URN", "LV2", "urn:quelvora:amp", true },
        { "URL", "LV2", "http://lv2plug.in/plugins/eg-amp", true },
        { "absolute bundle path with a colon", "LV2", "/usr/lib/lv2/amp.lv2:x", false },
        { "absolute bundle path", "LV2", "/usr/lib/lv2/amp.lv2", false },
        { "home-relative path with a colon", "LV2", "~/lv2/amp:x", false },
        { "no colon", "LV2", "quelvora-amp", false },
        { "space", "LV2", "urn:quelvora:big amp", false },
        { "tab", "LV2", "urn:quelvora:big\tamp", false },
        { "carriage return", "LV2", "urn:quelvora:big\ramp", false },
        { "line feed", "LV2", "urn:quelvora:big\namp", false },
        { "empty", "LV2", "", false },
        { "lower-case format name", "lv2", "urn:quelvora:amp", false },
    });
}

// Names are compared without letter case and outer blanks, so Alpha and "ALPHA " count once and
// give false. Unnamed classes are not merged with each other, so two of them give true. A keyword
// in the bundle name wins over a count of one, as SameShell.vst3 shows.
TEST_F (PluginTree, ModuleInformationCountsDistinctAudioClasses)
{
    struct Case { const char* description; juce::String bundle; bool expected; };

    // The Controller row also carries a bare 7 in its array, an entry that is no object and must
    // be passed over. The two rows without an array fall back to the bundle name.
    const Case cases[] = {
        { "one audio class", bundleWithClasses ("One.vst3", "[" + audioClass ("Alpha") + "]"), false },
        { "two audio classes", bundleWithClasses ("Two.vst3", "[" + audioClass ("Alpha") + "," + audioClass ("Beta") + "]"), true },
        { "same name in other letter case", bundleWithClasses ("Same.vst3", "[" + audioClass ("Alpha") + "," + audioClass ("ALPHA ") + "]"), false },
        { "same name, keyword in the bundle name", bundleWithClasses ("SameShell.vst3", "[" + audioClass ("Alpha") + "," + audioClass ("alpha") + "]"), true },
        { "two unnamed classes", bundleWithClasses ("Unnamed.vst3", "[" + audioClass ("") + "," + audioClass ("  ") + "]"), true },
        { "one named, one unnamed", bundleWithClasses ("Mixed.vst3", "[" + audioClass ("Alpha") + "," + audioClass ("") + "]"), true },
        { "category in other letter case", bundleWithClasses ("Case.vst3", "[" + audioClass ("Alpha") + ", { \"Category\": \"audio module class\", \"Name\": \"Beta\" }]"), true },
        { "controller classes do not count", bundleWithClasses ("Controller.vst3", "[" + audioClass ("Alpha") + ", { \"Category\": \"Component Controller Class\", \"Name\": \"Beta\" }, 7]"), false },
        { "no classes array", bundleWithClasses ("NoArray.vst3", "{ \"Alpha\": 1 }"), false },
        { "no classes array, keyword", bundleWithClasses ("NoArraySuite.vst3", "\"none\""), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        EXPECT_EQ (QuelvoraHostablePaths::isLikelyMultiPluginVST3ContainerPath (c.bundle), c.expected);
    }
}

// The keyword is looked for in either letter case and inside words, so Seashells matches through
// "shell". The file need not exist, but its extension must be .vst3 in some letter case.
TEST_F (PluginTree, WithoutUsableModuleInformationTheNameDecides)
{
    const auto unparsable = [this] (const juce::String& name)
    {
        const auto path = folder (name);
        // The array and the object are left open after two audio classes. Counting them anyway
        // would give true for Broken.vst3, where false is expected.
        file (name + "/Contents/Resources/moduleinfo.json", "{ \"Classes\": [ " + audioClass ("A") + ", " + audioClass ("B"));
        return path;
    };

    struct Case { const char* description; juce::String path; bool expected; };

    // Many.vst lists two classes and is still expected to give false, so the extension is a
    // condition for the module information too and not just for the keywords.
    const Case cases[] = {
        { "unparsable JSON, plain name", unparsable ("Broken.vst3"), false },
        { "unparsable JSON, keyword", unparsable ("Broken Collection.vst3"), true },
        { "bundle without module information", folder ("Plain.vst3"), false },
        { "keyword anywhere in a word", folder ("Seashells.vst3"), true },
        { "file with all in one in capitals", file ("Studio ALL IN ONE.vst3"), true },
        { "missing file with a keyword", missing ("Gone Suite.vst3"), true },
        { "hyphenated keyword", missing ("Synth-All-In-One.vst3"), true },
        { "multipack", missing ("FX MultiPack.VST3"), true },
        { "multi-plugin", missing ("multi-plugin host.vst3"), true },
        { "container", missing ("Container.vst3"), true },
        { "bundle", missing ("Bundle.vst3"), true },
        { "keyword with another extension", file ("Shell.clap"), false },
        { "keyword without extension", missing ("Shell"), false },
        { "moduleinfo of many classes with another extension", bundleWithClasses ("Many.vst", "[" + audioClass ("A") + "," + audioClass ("B") + "]"), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        EXPECT_EQ (QuelvoraHostablePaths::isLikelyMultiPluginVST3ContainerPath (c.path), c.expected);
    }
}
