/*
 * Keeps the user's scan folders, favourite keys and scan report on disk, with no cached copy: a
 * read goes back to the file and a write replaces it whole. Both lists pass through readLines and
 * writeLines, so they share one size limit, one refusal of links and one line format. A refused or
 * absent file reads as an empty list, and a failed write comes back as false or in the change's
 * saved flag.
 */
#include "scanning/QuelvoraScannerFiles.h"

#include "app/BoundedFileReading.h"

QuelvoraScannerFiles::QuelvoraScannerFiles (const QuelvoraUserDataPaths& paths)
    : databaseFolder (paths.pluginDatabase),
      favouritesFile (paths.favorites.getChildFile ("plugin_favorites.txt"))
{
}

//==============================================================================
juce::StringArray QuelvoraScannerFiles::customFoldersIn (const juce::StringArray& lines)
{
    juce::StringArray folders;

    // Trimming comes before the comparison, so " /a " and "/a" count as one folder.
    for (const auto& line : lines)
        if (const auto folder = line.trim(); folder.isNotEmpty())
            folders.addIfNotAlreadyThere (folder);

    return folders;
}

juce::StringArray QuelvoraScannerFiles::customFolders() const
{
    return customFoldersIn (readLines (databaseFolder.customFolders));
}

bool QuelvoraScannerFiles::writeCustomFolders (const juce::StringArray& folders) const
{
    return writeLines (databaseFolder.customFolders, folders);
}

//==============================================================================
juce::StringArray QuelvoraScannerFiles::favourites() const
{
    auto keys = readLines (favouritesFile);
    // Lines that hold nothing but spaces go too, as the call's default treats them as empty.
    keys.removeEmptyStrings();
    return keys;
}

QuelvoraScannerFiles::FavouriteChange QuelvoraScannerFiles::toggleFavourite (juce::StringArray& keys, const juce::String& key) const
{
    if (favouritesFile.existsAsFile())
        keys = favourites();

    FavouriteChange change;
    // The lookup minds letter case, so keys that differ in case alone are separate favourites,
    // though the sort below ignores case.
    change.added = ! keys.contains (key);

    if (change.added)
        keys.add (key);
    else
        keys.removeString (key);

    keys.sort (true);
    change.saved = writeLines (favouritesFile, keys);
    return change;
}

//==============================================================================
QuelvoraScannerFiles::ReportDeletion QuelvoraScannerFiles::deleteReport() const
{
    const auto& report = databaseFolder.report;

    // Asked first because deleteFile also returns true for a file that was not there, which would
    // be reported as deleted.
    if (! report.exists())
        return ReportDeletion::absent;

    if (report.deleteFile() && ! report.exists())
        return ReportDeletion::deleted;

    juce::Logger::writeToLog ("[PLUGIN SCANNER] Could not delete the scan log.");
    return ReportDeletion::failed;
}

//==============================================================================
juce::StringArray QuelvoraScannerFiles::readLines (const juce::File& file)
{
    // A list of paths or keys: a megabyte holds thousands of lines.
    constexpr quelvora::files::ReadLimit listFileLimit { 1024 * 1024, quelvora::files::Links::refuse };

    const auto read = quelvora::files::readTextFile (file, listFileLimit);
    juce::StringArray lines;

    if (read.refusal.isNotEmpty())
        juce::Logger::writeToLog ("[PLUGIN SCANNER] Refused " + read.refusal);
    else if (read.wasRead())
        lines.addLines (read.text);

    return lines;
}

bool QuelvoraScannerFiles::writeLines (const juce::File& file, const juce::StringArray& lines)
{
    if (! file.getParentDirectory().createDirectory())
        return false;

    // The text goes to a temporary file that then takes the list's place, so a failed write leaves
    // the old list. The last argument turns the joining "\n" into CR LF.
    return file.replaceWithText (lines.joinIntoString ("\n"), false, false, "\r\n");
}
