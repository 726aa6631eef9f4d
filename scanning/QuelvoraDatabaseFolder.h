/** The files of the plug-in database folder, by the names they have on disk. The workstation reads
    the database by its name and earlier versions of the scanner left the others there, so the names
    are fixed; every part of the program takes them from here.
*/
#pragma once

#include <juce_core/juce_core.h>

struct QuelvoraDatabaseFolder
{
    /** The files of a database folder: the database is "plugin_database.xml" in it. */
    explicit QuelvoraDatabaseFolder (const juce::File& databaseFolder);

    /** The files around a database file of any name: the catalogue's own siblings are named after
        it, the others after the folder it lies in. */
    static QuelvoraDatabaseFolder around (const juce::File& databaseFile);

    juce::File folder;

    /** The catalogue the workstation reads. */
    juce::File database;

    /** The last valid catalogue before the latest commit: the database's name with ".backup". */
    juce::File backup;

    /** The catalogue a rescan of verified entries set aside until it closes: with ".rescan". Its
        being there at start-up means a rescan was cut short by the end of its process. */
    juce::File setAside;

    /** The outcomes of a scan not yet folded into the database: with ".journal". */
    juce::File journal;

    /** The name of the lock file that says which process may change the catalogue on disk. */
    juce::String lockName;

    /** The dead-man's pedal file: the file a worker was examining when the scan was cut short. */
    juce::File pedal;

    /** The report that every scan rewrites at its end. */
    juce::File report;

    /** The user's extra scan folders, one per line. */
    juce::File customFolders;

private:
    QuelvoraDatabaseFolder (const juce::File& databaseFolder, const juce::File& databaseFile);
};
