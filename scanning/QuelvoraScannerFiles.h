/** The scanner's small files that the user's own actions change: the extra scan folders kept beside
    the database, the favourites, and the report that every scan rewrites and the user may delete.

    The scan, the environment it gives its workers and the window all read the custom folders through
    here, so a line of the file means the same folder to each of them. The lists are read through the
    bounded reading of app/: a file that is not a plain regular file is refused and logged.
*/
#pragma once

#include "app/QuelvoraUserDataPaths.h"
#include "scanning/QuelvoraDatabaseFolder.h"

class QuelvoraScannerFiles
{
public:
    //==============================================================================
    /** The files of a folder set, which the object copies. */
    explicit QuelvoraScannerFiles (const QuelvoraUserDataPaths& paths);

    //==============================================================================
    /** The folders that the lines of a custom folders file name: each line trimmed, empty lines and
        repeats left out, in the file's order. */
    static juce::StringArray customFoldersIn (const juce::StringArray& lines);

    /** The folders of the custom folders file (customFoldersIn); none when there is no such file. */
    juce::StringArray customFolders() const;

    /** Replaces the custom folders file with the folders; false when it could not be written. */
    bool writeCustomFolders (const juce::StringArray& folders) const;

    //==============================================================================
    /** The favourite keys of the favourites file: its lines without the empty ones. */
    juce::StringArray favourites() const;

    /** What a change of a favourite did. */
    struct FavouriteChange
    {
        bool added = false; ///< the key is a favourite now (else it was taken out)
        bool saved = false; ///< the file holds the keys (else the change lasts until the program ends)
    };

    /** Makes the key a favourite or takes it out, starting from the file's keys when there is a file
        (another process may have changed it since it was read), and writes the keys sorted ignoring
        case. The keys given are the ones the caller holds; they become the new ones, saved or not. */
    FavouriteChange toggleFavourite (juce::StringArray& keys, const juce::String& key) const;

    //==============================================================================
    /** How a deletion of the scan report went. */
    enum class ReportDeletion
    {
        absent,  ///< there was no report
        deleted, ///< the report is gone
        failed   ///< it is still there (logged)
    };

    /** Deletes the report that every scan rewrites. */
    ReportDeletion deleteReport() const;

    //==============================================================================
    /** The lines of a list file that the program keeps in its own folders (favourites, custom folders,
        the scanner pedal), empty ones included; none when the file does not exist or is refused (not
        a regular file, a link, larger than such a list ever is), which is logged. */
    static juce::StringArray readLines (const juce::File& file);

    /** Replaces a list file with the lines joined by CR LF and no line end after the last, as UTF-8
        without byte-order mark; its folder is created first. False when it could not be written. */
    static bool writeLines (const juce::File& file, const juce::StringArray& lines);

private:
    //==============================================================================
    QuelvoraDatabaseFolder databaseFolder;
    juce::File favouritesFile;
};
