// A whole scan in a user of its own with CLAP_PATH naming two folders: the CLAP files it finds there,
// the ones it must not find, and the database it commits beside the VST3 and LV2 plug-ins; and the
// database of a plug-in whose texts are hostile.
#include "tests/clap_host/ClapFixtures.h"
#include "tests/scanning/WholeScanSupport.h"
#include "tests/support/StrictXmlText.h"

#include <algorithm>

using namespace quelvora::test;
using ScanStatus = QuelvoraPluginScanner::ScanStatus;
namespace fs = std::filesystem;

namespace
{
    /** Sets an environment variable and the working folder for the test's lifetime. */
    struct ScopedScanEnvironment
    {
        ScopedScanEnvironment (const std::string& clapPath, const fs::path& workingFolder)
            : previousFolder (fs::current_path())
        {
            setenv ("CLAP_PATH", clapPath.c_str(), 1);
            fs::current_path (workingFolder);
        }

        ~ScopedScanEnvironment()
        {
            unsetenv ("CLAP_PATH");
            fs::current_path (previousFolder);
        }

        fs::path previousFolder;
    };

    juce::String install (const std::string& fixture, const fs::path& target)
    {
        fs::create_directories (target.parent_path());
        fs::copy_file (clapFixture (fixture), target);
        return juce::String (target.string());
    }

    fs::path nested (const fs::path& folder, int depth)
    {
        auto path = folder;

        for (int level = 1; level <= depth; ++level)
            path /= "level " + std::to_string (level);

        return path;
    }
}

TEST_F (WholeScanTest, FindsClapFilesThroughClapPathAndCommitsThemBesideTheOtherFormats)
{
    const auto first = user.root() / "first plug-ins";
    const auto second = user.root() / "second plug-ins";
    const auto working = user.root() / "working folder";

    const auto effect = install ("effect.clap", first / "effect.clap");
    const auto deepest = install ("instrument.clap", nested (first, 12) / "deep instrument.clap");
    const auto container = install ("three_plugins.clap", second / "vendor" / "three_plugins.clap");
    const auto tooDeep = install ("effect.clap", nested (second, 13) / "too deep.clap");
    const auto hidden = install ("effect.clap", second / ".hidden" / "hidden.clap");
    const auto relative = install ("effect.clap", working / "relative plug-ins" / "relative.clap");
    const auto vst3 = installVst3 ("QuelvoraTestEffect");

    // Blanks around entries, an empty entry, a relative entry and a quoted one.
    ScopedScanEnvironment environment (" " + first.string() + " ::relative plug-ins:'" + second.string() + "'", working);

    scanAll();

    const auto records = recordsByPath();
    const auto statusOf = [&records] (const juce::String& path)
    {
        const auto found = records.find (path);
        return found != records.end() ? QuelvoraPluginScanner::statusToString (found->second.status) : juce::String ("none");
    };

    for (const auto& file : { effect, deepest, container, vst3 })
        EXPECT_EQ (statusOf (file), "VALID") << file;

    EXPECT_EQ (statusOf (fixtures::exampleAmpIdentifier), "VALID");

    for (const auto& file : { tooDeep, hidden, relative })
    {
        EXPECT_EQ (statusOf (file), "none") << file;
        EXPECT_FALSE (workers->examinedFiles().contains (file)) << file;
    }

    // The database on disk holds the CLAP plug-ins with the VST3 and LV2 ones.
    const auto onDisk = catalogueOnDisk();
    std::map<juce::String, int> clapTypes;
    juce::StringArray formats;

    for (const auto& type : onDisk->getTypes())
    {
        formats.addIfNotAlreadyThere (type.pluginFormatName);

        if (type.pluginFormatName == "CLAP")
            ++clapTypes[type.fileOrIdentifier];
    }

    EXPECT_EQ (clapTypes, (std::map<juce::String, int> { { effect, 1 }, { deepest, 1 }, { container, 2 } }));
    formats.sort (false);
    EXPECT_EQ (formats, juce::StringArray ("CLAP", "LV2", "VST3"));
}

TEST_F (WholeScanTest, ThePluginDatabaseOfAPluginWithHostileTextsIsStrictXml)
{
    const auto folder = user.root() / "hostile plug-ins";
    const auto hostile = install ("hostile_texts.clap", folder / "hostile_texts.clap");
    ScopedScanEnvironment environment (folder.string(), user.root());

    scanAll();

    const auto onDisk = databaseFile().loadFileAsString().toStdString();
    EXPECT_EQ (strictXmlProblem (onDisk).value_or ("strict XML"), "strict XML");

    const auto types = catalogueOnDisk()->getTypes();
    const auto found = std::find_if (types.begin(), types.end(), [&] (const auto& type) { return type.fileOrIdentifier == hostile; });
    ASSERT_NE (found, types.end());

    const auto replacement = juce::String::charToString (0xfffd);
    EXPECT_EQ (found->name, "Bad " + replacement + replacement + " name");
    EXPECT_EQ (found->manufacturerName, "Vendor Co" + replacement);
}

TEST_F (WholeScanTest, APathThePluginDatabaseCannotHoldIsRejectedAndTheDatabaseStaysStrictXml)
{
    // A control character, and a byte of another encoding than UTF-8, in a CLAP file's name: the
    // framework's writer would put "&#1;" and the raw byte into the database, which no XML 1.0 reader
    // takes. Such a file is not hostable; the plain copy beside it is.
    const auto folder = user.root() / "odd names";
    const auto plain = install ("effect.clap", folder / "plain.clap");
    const juce::String withControl (install ("effect.clap", folder / "ctl\x01x.clap"));
    fs::copy_file (clapFixture ("effect.clap"), folder / "lat\xe9n.clap");
    ScopedScanEnvironment environment (folder.string(), user.root());

    // A scanner of an earlier version died on the file and left it on the pedal.
    ASSERT_TRUE (quelvora::scan::pedalFile (*scanner).replaceWithText (withControl + "\n"));
    CapturedLog log;

    scanAll();

    const auto records = recordsByPath();
    int rejected = 0;

    for (const auto& [path, record] : records)
    {
        if (path.startsWith ((folder / "ctl").c_str()) || path.startsWith ((folder / "lat").c_str()))
        {
            EXPECT_EQ (record.status, ScanStatus::rejected) << path;
            EXPECT_EQ (record.detail, "Not a hostable CLAP plug-in");
            const auto lines = log.lines();
            EXPECT_NE (std::find (lines.begin(), lines.end(), ("[PLUGIN SCANNER] Not hostable: the plug-in database cannot hold the path " + path).toStdString()),
                       lines.end());
            ++rejected;
        }
    }

    EXPECT_EQ (rejected, 2);
    EXPECT_EQ (records.at (plain).status, ScanStatus::valid);
    EXPECT_TRUE (scanner->blacklistedFiles().isEmpty());

    const auto onDisk = databaseFile().loadFileAsString().toStdString();
    EXPECT_EQ (strictXmlProblem (onDisk).value_or ("strict XML"), "strict XML");
    juce::StringArray kept (plain, fixtures::exampleAmpIdentifier);
    kept.sort (false);
    EXPECT_EQ (filesOf (*catalogueOnDisk()), kept);
}
