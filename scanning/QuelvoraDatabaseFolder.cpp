/*
 * Derives every path from a folder and a database file, without opening or creating anything; both
 * public ways in end at the private constructor.
 */
#include "scanning/QuelvoraDatabaseFolder.h"

namespace
{
    juce::File withSuffix (const juce::File& file, const char* suffix)
    {
        // Appended after the extension, so plugin_database.xml with .backup becomes
        // plugin_database.xml.backup beside it.
        return file.getSiblingFile (file.getFileName() + suffix);
    }
}

QuelvoraDatabaseFolder::QuelvoraDatabaseFolder (const juce::File& databaseFolder)
    : QuelvoraDatabaseFolder (databaseFolder, databaseFolder.getChildFile ("plugin_database.xml"))
{
}

QuelvoraDatabaseFolder QuelvoraDatabaseFolder::around (const juce::File& databaseFile)
{
    return { databaseFile.getParentDirectory(), databaseFile };
}

// Databases of different names in one folder get their own backup, set-aside and journal, but
// share the lock name, pedal, report and custom folders.
QuelvoraDatabaseFolder::QuelvoraDatabaseFolder (const juce::File& databaseFolder, const juce::File& databaseFile)
    : folder { databaseFolder },
      database { databaseFile },
      backup { withSuffix (databaseFile, ".backup") },
      setAside { withSuffix (databaseFile, ".rescan") },
      journal { withSuffix (databaseFile, ".journal") },
      lockName { ".plugin_database.lock" },
      pedal { databaseFolder.getChildFile ("scanner_pedal.txt") },
      report { databaseFolder.getChildFile ("plugin_scan_report.log") },
      customFolders { databaseFolder.getChildFile ("custom_folders.txt") }
{
}
