/*
 * Checks the paths that QuelvoraDatabaseFolder hands out. Built from a folder, it must give fixed
 * file names inside it; built around a database file, it must derive the sibling names from that
 * file's own name. The checks compare path values only and read no file.
 */
#include "scanning/QuelvoraDatabaseFolder.h"

#include <gtest/gtest.h>

// The workstation and the files earlier versions left behind rely on these names: they never change.
TEST (DatabaseFolder, NamesTheFilesAsTheyAreOnDisk)
{
    const juce::File folder ("/home/someone/.config/Quelvora/PluginDatabase");
    const QuelvoraDatabaseFolder files (folder);

    const struct { const char* what; juce::File file; const char* name; } cases[] = {
        { "database", files.database, "plugin_database.xml" },
        { "backup", files.backup, "plugin_database.xml.backup" },
        { "set-aside", files.setAside, "plugin_database.xml.rescan" },
        { "journal", files.journal, "plugin_database.xml.journal" },
        { "pedal", files.pedal, "scanner_pedal.txt" },
        { "report", files.report, "plugin_scan_report.log" },
        { "custom folders", files.customFolders, "custom_folders.txt" },
    };

    // The label in what tells which entry failed, since the loop reports the same source line for
    // each.
    for (const auto& c : cases)
        EXPECT_EQ (c.file, folder.getChildFile (c.name)) << c.what;

    EXPECT_EQ (files.folder, folder);
    // A bare name, not a file in the folder like the entries above.
    EXPECT_EQ (files.lockName, ".plugin_database.lock");
}

TEST (DatabaseFolder, TheCataloguesSiblingsFollowADatabaseOfAnotherName)
{
    const juce::File database ("/tmp/elsewhere/catalogue.xml");
    const auto files = QuelvoraDatabaseFolder::around (database);

    EXPECT_EQ (files.database, database);
    EXPECT_EQ (files.backup.getFullPathName(), "/tmp/elsewhere/catalogue.xml.backup");
    EXPECT_EQ (files.setAside.getFullPathName(), "/tmp/elsewhere/catalogue.xml.rescan");
    EXPECT_EQ (files.journal.getFullPathName(), "/tmp/elsewhere/catalogue.xml.journal");
    // Unlike the three siblings above, the pedal takes only the folder from the database and keeps
    // its fixed name.
    EXPECT_EQ (files.pedal.getFullPathName(), "/tmp/elsewhere/scanner_pedal.txt");
}
