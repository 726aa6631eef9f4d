#include "app/QuelvoraUserDataPaths.h"

#include "tests/support/ScannerProcess.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using quelvora::test::ScopedEnvironment;
using quelvora::test::writeFile;

namespace
{
    /** A fresh temporary home folder for one test, with the XDG variables cleared. */
    class UserDataPaths : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            home = juce::File (quelvora::test::makeTemporaryFolder ("home").string());
            environment.set ("HOME", home.getFullPathName().toStdString());

            for (const auto* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR" })
                environment.set (name, std::nullopt);
        }

        void TearDown() override { home.deleteRecursively(); }

        juce::File home;
        ScopedEnvironment environment;
    };

    juce::String pathOf (const juce::File& file) { return file.getFullPathName(); }
}

//==============================================================================
struct XdgCase
{
    const char* value;            // nullptr: unset
    const char* expectedRelative; // relative to home ("@cwd/" prefix: relative to the working folder)
};

TEST_F (UserDataPaths, XdgVariablesAreTrimmedAndFallBackWhenEmpty)
{
    const XdgCase cases[] = {
        { nullptr, ".local/share" },
        { "", ".local/share" },
        { "   ", ".local/share" },
        { "  /tmp/d  ", "@abs/tmp/d" },
        { "relative/data", "@cwd/relative/data" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value == nullptr ? "unset" : c.value);
        environment.set ("XDG_DATA_HOME", c.value == nullptr ? std::nullopt : std::optional<std::string> (c.value));

        const juce::String expected (c.expectedRelative);
        juce::File folder;

        if (expected.startsWith ("@abs"))
            folder = juce::File (expected.substring (4));
        else if (expected.startsWith ("@cwd/"))
            folder = juce::File::getCurrentWorkingDirectory().getChildFile (expected.substring (5));
        else
            folder = home.getChildFile (expected);

        EXPECT_EQ (pathOf (QuelvoraUserDataPaths::xdgDirectory ("XDG_DATA_HOME", ".local/share")), pathOf (folder));
    }
}

TEST_F (UserDataPaths, RootsComeFromTheXdgFolders)
{
    const auto config = home.getChildFile ("cfg"), data = home.getChildFile ("dat"), cache = home.getChildFile ("cch");
    environment.set ("XDG_CONFIG_HOME", " " + pathOf (config).toStdString() + " ");
    environment.set ("XDG_DATA_HOME", pathOf (data).toStdString());
    environment.set ("XDG_CACHE_HOME", pathOf (cache).toStdString());

    const QuelvoraUserDataPaths paths;

    EXPECT_EQ (pathOf (paths.configRoot), pathOf (config.getChildFile ("quelvora")));
    EXPECT_EQ (pathOf (paths.dataRoot), pathOf (data.getChildFile ("quelvora")));
    EXPECT_EQ (pathOf (paths.cacheRoot), pathOf (cache.getChildFile ("quelvora")));
    EXPECT_EQ (pathOf (paths.userContentRoot), pathOf (quelvora::resolveUserContentRoot()));
    EXPECT_EQ (pathOf (paths.projects), pathOf (paths.userContentRoot.getChildFile ("Projects")));
    EXPECT_EQ (paths.rootOverride, juce::File());

    environment.set ("XDG_CONFIG_HOME", "   ");
    EXPECT_EQ (pathOf (QuelvoraUserDataPaths().configRoot), pathOf (home.getChildFile (".config/quelvora")));
}

//==============================================================================
TEST_F (UserDataPaths, RootOverrideLayoutPutsEveryFolderUnderTheRoot)
{
    const auto root = home.getChildFile ("diagnostic root");
    const QuelvoraUserDataPaths paths (root);

    struct Expected { const juce::File& member; const char* relative; };
    const Expected table[] = {
        { paths.rootOverride, "" },                      { paths.configRoot, "" },
        { paths.dataRoot, "Data" },                      { paths.cacheRoot, "CacheRoot" },
        { paths.userContentRoot, "UserContent" },        { paths.projects, "UserContent/Projects" },
        { paths.settings, "Settings" },                  { paths.themes, "Themes" },
        { paths.pluginDatabase, "Data/PluginDatabase" }, { paths.favorites, "Data/Favorites" },
        { paths.presets, "Data/Presets" },               { paths.fxPresets, "Data/Presets/Fx Presets" },
        { paths.pluginPresets, "Data/Presets/Plugin Presets" },
        { paths.stockPluginPresets, "Data/StockPluginPresets" },
        { paths.mixerPresets, "Data/MixerPresets" },     { paths.patternPresets, "Data/PatternPresets" },
        { paths.quelTune, "Data/QuelTune" },             { paths.analysisCache, "CacheRoot/AnalysisCache" },
        { paths.stemCache, "CacheRoot/StemCache" },      { paths.midiExtractionCache, "CacheRoot/MidiExtractionCache" },
        { paths.renderCache, "CacheRoot/RenderCache" },  { paths.exports, "UserContent/Exports" },
        { paths.logs, "Data/Logs" },                     { paths.models, "CacheRoot/Models" },
        { paths.cache, "CacheRoot/Cache" },              { paths.scans, "CacheRoot/Scans" },
    };

    for (const auto& row : table)
    {
        const auto expected = juce::String (row.relative).isEmpty() ? root : root.getChildFile (row.relative);
        EXPECT_EQ (pathOf (row.member), pathOf (expected));
        EXPECT_TRUE (row.member.isDirectory()) << pathOf (row.member);
    }

    EXPECT_EQ (pathOf (paths.createSubDir ("Themes")), pathOf (root.getChildFile ("Themes")));
    EXPECT_EQ (pathOf (paths.createSubDir ("Anything")), pathOf (root.getChildFile ("Data/Anything")));
}

TEST_F (UserDataPaths, DiagnosticRootSelectsTheOverrideLayout)
{
    const auto root = home.getChildFile ("diag");
    QuelvoraUserDataPaths::diagnosticRoot() = root;
    const QuelvoraUserDataPaths paths;
    QuelvoraUserDataPaths::diagnosticRoot() = juce::File();

    EXPECT_EQ (pathOf (paths.rootOverride), pathOf (root));
    EXPECT_EQ (pathOf (paths.dataRoot), pathOf (root.getChildFile ("Data")));
}

TEST_F (UserDataPaths, BuildingTwiceGivesTheSamePathsAndRecreatesDeletedFolders)
{
    const auto root = home.getChildFile ("twice");
    const QuelvoraUserDataPaths first (root);
    ASSERT_TRUE (first.logs.deleteRecursively());
    ASSERT_TRUE (first.cacheRoot.deleteRecursively());

    const QuelvoraUserDataPaths second (root);

    EXPECT_EQ (pathOf (first.logs), pathOf (second.logs));
    EXPECT_EQ (pathOf (first.scans), pathOf (second.scans));
    EXPECT_TRUE (second.logs.isDirectory());
    EXPECT_TRUE (second.scans.isDirectory());
}

TEST_F (UserDataPaths, FolderThatCannotBeCreatedKeepsItsComputedPath)
{
    const auto root = home.getChildFile ("blocked");
    ASSERT_TRUE (root.createDirectory());
    ASSERT_TRUE (root.getChildFile ("Data").replaceWithText ("a file in the way"));

    const QuelvoraUserDataPaths paths (root);

    EXPECT_EQ (pathOf (paths.logs), pathOf (root.getChildFile ("Data/Logs")));
    EXPECT_FALSE (paths.logs.isDirectory());
    EXPECT_TRUE (paths.settings.isDirectory());
}

//==============================================================================
struct DocumentsCase
{
    const char* description;
    const char* environmentValue;   // nullptr: unset
    const char* userDirsContent;    // nullptr: no file
    const char* expectedUnderHome;  // relative to home, or an absolute path
};

TEST_F (UserDataPaths, DocumentsFolderFollowsEnvironmentThenUserDirsThenDefault)
{
    const DocumentsCase cases[] = {
        { "default", nullptr, nullptr, "Documents" },
        { "double quotes and $HOME", "\"$HOME/My Docs\"", nullptr, "My Docs" },
        { "single quotes and ${HOME}", "  '${HOME}/Papers'  ", nullptr, "Papers" },
        { "opening quote only", "\"${HOME}/Open", nullptr, "Open" },
        { "absolute path", "/srv/documents", nullptr, "/srv/documents" },
        { "tilde counts as absolute", "~/Tilde", nullptr, "Tilde" },
        { "relative value falls through to the user-dirs file", "relative/docs",
          "XDG_DOCUMENTS_DIR=\"$HOME/FromFile\"\n", "FromFile" },
        { "blank value falls through", "   ", "XDG_DOCUMENTS_DIR=\"$HOME/FromFile\"\n", "FromFile" },
        { "relative line skipped, later absolute line wins", nullptr,
          "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"docs\"\n  XDG_DOCUMENTS_DIR=\"${HOME}/Second\"  \n", "Second" },
        { "no absolute line gives the default", nullptr, "XDG_DOCUMENTS_DIR=\"docs\"\nXDG_DOCUMENTS_DIR=\"\"\n", "Documents" },
        { "lines are matched case-sensitively", nullptr, "xdg_documents_dir=\"$HOME/Lower\"\n", "Documents" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        environment.set ("XDG_DOCUMENTS_DIR", c.environmentValue == nullptr ? std::nullopt : std::optional<std::string> (c.environmentValue));

        const auto userDirs = home.getChildFile (".config/user-dirs.dirs");
        userDirs.deleteFile();

        if (c.userDirsContent != nullptr)
            writeFile (userDirs.getFullPathName().toStdString(), c.userDirsContent);

        const juce::String expected (c.expectedUnderHome);
        const auto expectedFolder = expected.startsWithChar ('/') ? juce::File (expected) : home.getChildFile (expected);

        EXPECT_EQ (pathOf (quelvora::detail::linuxDocumentsDirectory()), pathOf (expectedFolder));
    }
}

TEST_F (UserDataPaths, UserDirsFileIsReadFromXdgConfigHome)
{
    const auto config = home.getChildFile ("other-config");
    environment.set ("XDG_CONFIG_HOME", " " + pathOf (config).toStdString() + " ");
    writeFile (config.getChildFile ("user-dirs.dirs").getFullPathName().toStdString(), "XDG_DOCUMENTS_DIR=\"$HOME/ViaConfig\"\n");

    EXPECT_EQ (pathOf (quelvora::detail::linuxDocumentsDirectory()), pathOf (home.getChildFile ("ViaConfig")));
}
