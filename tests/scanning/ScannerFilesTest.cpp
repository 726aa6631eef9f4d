// The scanner's own list files: the one reading of the custom folders that the scan, its workers and
// the window share, the favourites, the list files' bytes, and the report's deletion.
#include "scanning/QuelvoraScannerFiles.h"

#include <gtest/gtest.h>

namespace
{
    juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block;
    }

    juce::MemoryBlock bytes (const char* text)
    {
        return { text, std::strlen (text) };
    }

    /** A folder set under a temporary folder of its own; removed afterwards. */
    class ScannerFiles : public ::testing::Test
    {
    protected:
        void TearDown() override { temp.getFile().deleteRecursively(); }

        juce::TemporaryFile temp;
        QuelvoraUserDataPaths paths { temp.getFile() };
        QuelvoraScannerFiles files { paths };
        juce::File customFoldersFile = QuelvoraDatabaseFolder (paths.pluginDatabase).customFolders;
        juce::File favouritesFile = paths.favorites.getChildFile ("plugin_favorites.txt");
    };
}

TEST (ScannerFilesReading, CustomFoldersAreTrimmedLinesWithoutBlanksOrRepeats)
{
    const struct
    {
        const char* what;
        juce::StringArray lines;
        juce::StringArray folders;
    } cases[] = {
        { "a blank after the folder", { "/p/Synths " }, { "/p/Synths" } },
        { "blanks and a tab before it", { " \t/p/Synths" }, { "/p/Synths" } },
        { "a carriage return left by another editor", { "/p/Synths\r" }, { "/p/Synths" } },
        { "empty and blank lines", { "", "/p/a", "   ", "\t", "/p/b", "" }, { "/p/a", "/p/b" } },
        { "a repeat that differs only in blanks", { "/p/a", "/p/b", " /p/a " }, { "/p/a", "/p/b" } },
        { "folders that differ in letter case are two", { "/p/A", "/p/a" }, { "/p/A", "/p/a" } },
        { "a blank inside a name stays", { "/p/more plugins " }, { "/p/more plugins" } },
        { "the file's order", { "/z", "/a", "/m" }, { "/z", "/a", "/m" } },
        { "nothing", {}, {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (QuelvoraScannerFiles::customFoldersIn (c.lines), c.folders) << c.what;
}

TEST_F (ScannerFiles, TheCustomFoldersFileIsReadByTheOneRuleAndWrittenCrlf)
{
    EXPECT_TRUE (files.customFolders().isEmpty()) << "no file";

    ASSERT_TRUE (customFoldersFile.replaceWithText ("/p/Synths \r\n\r\n  /p/Effects\r\n/p/Synths\n"));
    EXPECT_EQ (files.customFolders(), juce::StringArray ({ "/p/Synths", "/p/Effects" }));

    ASSERT_TRUE (files.writeCustomFolders ({ "/z/plugins", "/a/more plugins" }));
    EXPECT_EQ (bytesOf (customFoldersFile), bytes ("/z/plugins\r\n/a/more plugins"));
    EXPECT_EQ (files.customFolders(), juce::StringArray ({ "/z/plugins", "/a/more plugins" }));

    // A link where the file should be is refused (and logged), as any file of another's making.
    ASSERT_TRUE (customFoldersFile.deleteFile());
    const auto elsewhere = temp.getFile().getChildFile ("elsewhere.txt");
    ASSERT_TRUE (elsewhere.replaceWithText ("/p/linked"));
    ASSERT_TRUE (elsewhere.createSymbolicLink (customFoldersFile, true));
    EXPECT_TRUE (files.customFolders().isEmpty());
}

TEST_F (ScannerFiles, AListFileThatCannotBeWrittenSaysSo)
{
    // A file in the way of the file's folder: nothing can be written, and the caller hears so.
    const auto blocker = temp.getFile().getChildFile ("blocked");
    ASSERT_TRUE (temp.getFile().createDirectory() && blocker.replaceWithText ("x"));
    EXPECT_FALSE (QuelvoraScannerFiles::writeLines (blocker.getChildFile ("custom_folders.txt"), { "/a" }));

    // A folder where the custom folders file should be.
    ASSERT_TRUE (customFoldersFile.getChildFile ("x").createDirectory());
    EXPECT_FALSE (files.writeCustomFolders ({ "/a" }));
}

TEST_F (ScannerFiles, FavouritesAreSortedCrlfAndAToggleStartsFromTheFile)
{
    juce::StringArray keys;
    EXPECT_TRUE (files.favourites().isEmpty()) << "no file";

    for (const auto* key : { "b", "/z/Zed.vst3", "A::x::VST3", "/a/alpha.clap" })
    {
        const auto change = files.toggleFavourite (keys, key);
        EXPECT_TRUE (change.added && change.saved) << key;
    }

    EXPECT_EQ (bytesOf (favouritesFile), bytes ("/a/alpha.clap\r\n/z/Zed.vst3\r\nA::x::VST3\r\nb"));

    // Another process rewrote the file, with empty lines: the toggle starts from what it holds.
    ASSERT_TRUE (favouritesFile.replaceWithText ("one\r\n\r\ntwo\n\n"));
    EXPECT_EQ (files.favourites(), juce::StringArray ({ "one", "two" }));

    const auto removed = files.toggleFavourite (keys, "one");
    EXPECT_FALSE (removed.added);
    EXPECT_TRUE (removed.saved);
    EXPECT_EQ (keys, juce::StringArray ({ "two" }));
    EXPECT_EQ (bytesOf (favouritesFile), bytes ("two"));

    // A file that cannot be replaced: the change stays with the caller's keys.
    ASSERT_TRUE (favouritesFile.deleteFile() && favouritesFile.getChildFile ("x").createDirectory());
    const auto unsaved = files.toggleFavourite (keys, "three");
    EXPECT_TRUE (unsaved.added);
    EXPECT_FALSE (unsaved.saved);
    EXPECT_EQ (keys, juce::StringArray ({ "three", "two" }));
}

TEST_F (ScannerFiles, DeletingTheReportSaysWhatHappened)
{
    using Deletion = QuelvoraScannerFiles::ReportDeletion;
    const auto report = QuelvoraDatabaseFolder (paths.pluginDatabase).report;

    EXPECT_EQ (files.deleteReport(), Deletion::absent);

    ASSERT_TRUE (report.replaceWithText ("report"));
    EXPECT_EQ (files.deleteReport(), Deletion::deleted);
    EXPECT_FALSE (report.exists());

    // A folder with something in it where the report should be cannot be deleted.
    ASSERT_TRUE (report.createDirectory() && report.getChildFile ("inside").replaceWithText ("x"));
    EXPECT_EQ (files.deleteReport(), Deletion::failed);
    EXPECT_TRUE (report.exists());
}
