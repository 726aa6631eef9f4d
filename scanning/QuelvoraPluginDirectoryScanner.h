/** Offers the plug-in files (or identifiers) that one format finds in a set of folders, one at a time,
    and scans each through the known-plug-in list, guarded by the dead-man's pedal file.

    It keeps the order and the pedal rules of the framework's directory scanner (and walks the folders
    of file-based formats itself, so that a loop of links ends): files listed in the
    pedal file are blacklisted when the scanner is made and are offered first; a file is written into
    the pedal file before its scan and taken out after it returns, so the file holds an entry only when a
    scanner process died while examining it. Unlike the framework's scanner it says which file or
    identifier comes next (not only its display name), which the scan's blacklist and duplicate tests
    need.

    One thread owns an object. The pedal file itself may also be edited from another thread through the
    static functions below, which share one lock with the scanner's own edits.
*/
#pragma once

#include "scanning/QuelvoraPluginDatabaseStore.h"

#include <juce_audio_processors/juce_audio_processors.h>

class QuelvoraPluginDirectoryScanner
{
public:
    //==============================================================================
    /** Lists what the format finds in the folders (sub-folders included, no plug-ins that need
        asynchronous instantiation) and applies the pedal file to the list's blacklist. */
    QuelvoraPluginDirectoryScanner (juce::KnownPluginList& list, juce::AudioPluginFormat& format,
                                    juce::FileSearchPath folders, const juce::File& pedalFile);

    /** Tells the list's custom scanner that the pass has ended. */
    ~QuelvoraPluginDirectoryScanner();

    /** The file or identifier the next scan or skip takes; empty when none is left. */
    juce::String nextFileOrIdentifier() const;

    /** Passes the next file by without scanning it; false when no file was left after it. */
    bool skipNextFile();

    /** Scans the next file unless dontRescan is set and the list already holds an up-to-date entry for
        it. nameOfPlugin becomes the format's name for the file when it is scanned. False when no file
        was left after it. When outcome is given and the file was handed to the list, it becomes what
        the list took from the scan; otherwise its file stays empty. */
    bool scanNextFile (bool dontRescan, juce::String& nameOfPlugin,
                       QuelvoraPluginDatabaseStore::ScanOutcome* outcome = nullptr);

    /** The fraction of the list already passed, 0 to 1. */
    double getProgress() const;

    /** Every file the pass offers, in the order it offers them. */
    juce::StringArray filesInScanOrder() const;

    //==============================================================================
    /** The entries of a pedal file, empty lines left out. */
    static juce::StringArray readPedal (const juce::File& pedalFile);

    /** Blacklists every entry of the pedal file. */
    static void applyPedalBlacklisting (juce::KnownPluginList& list, const juce::File& pedalFile);

    /** Puts one entry (exact text) at the end of the pedal file, where it is listed once, before this
        process does anything with the file that a hostile file could end the process with. */
    static void addToPedal (const juce::File& pedalFile, const juce::String& fileOrIdentifier);

    /** Takes one entry (exact text) out of the pedal file; true when it was listed. */
    static bool removeFromPedal (const juce::File& pedalFile, const juce::String& fileOrIdentifier);

    /** The plug-in files of a format in the folders and their sub-folders, searched the way the
        framework's VST3 format searches (every folder that is no plug-in is searched in turn), but
        each real folder walked once and each real file listed once, under a path without links when
        it has one, however links loop. */
    static juce::StringArray findPluginFiles (juce::AudioPluginFormat& format, const juce::FileSearchPath& folders);

    /** The entries in order, leaving out every absolute path that names a file or folder met before
        under another path. */
    static juce::StringArray onePerRealFile (const juce::StringArray& found);

private:
    //==============================================================================
    /** Whether the scanner walks the format's folders itself instead of asking the format. */
    static bool walksFolders (juce::AudioPluginFormat& format);

    static void writePedal (const juce::File& pedalFile, const juce::StringArray& entries);

    juce::KnownPluginList& catalogue;
    juce::AudioPluginFormat& scannedFormat;
    const juce::File pedal;

    /** Offered from the end towards the front, so that files moved to the end come first. */
    juce::StringArray files;
    int remaining = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelvoraPluginDirectoryScanner)
};
