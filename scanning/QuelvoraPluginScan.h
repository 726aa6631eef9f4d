/** A whole scan of the scanner's catalogue, apart from any window or thread: its preparation, the walk
    over the formats with each examined file's outcome committed (to the store's journal, folded into
    the database about once a second), the report at the end, and the closing step that commits the
    result (restoring the catalogue set aside when the scan was interrupted).

    The scanner window's scan thread runs these steps, and so do the tests and the benchmark, so every
    one of them exercises the same scan.
*/
#pragma once

#include "scanning/QuelvoraPluginScanner.h"

#include <functional>
#include <optional>

namespace quelvora::scan
{
    //==============================================================================
    /** Where a running scan reports its progress; called on the scanning thread. */
    struct Progress
    {
        virtual ~Progress() = default;

        /** The status line: the discovery text at first, then "Scanning: {plugin}" for each file. */
        virtual void statusChanged (const juce::String& status) = 0;

        /** The fraction, 0 to 1, of the current format's pass after each examined file. */
        virtual void progressChanged (double fraction) = 0;
    };

    /** The catalogue as it was when a "Rescan Verified" scan started; empty for an ordinary scan. */
    using Snapshot = juce::Array<juce::PluginDescription>;

    //==============================================================================
    /** The dead-man's pedal file of the scanner's folder set. */
    juce::File pedalFile (const QuelvoraPluginScanner& scanner);

    /** The report file that every scan rewrites at its end. */
    juce::File reportFile (const QuelvoraPluginScanner& scanner);

    /** The folders a scan searches: every format's default folders in the formats' order, then the
        custom folders, trimmed; blank entries and entries already listed (ignoring letter case) are
        left out. */
    juce::StringArray gatherSearchFolders (juce::AudioPluginFormatManager& formats, const juce::StringArray& customFolders);

    /** The folders of a scan that one format searches, in their order: its own default folders and
        every folder that is no other format's default folder (the custom folders), ignoring letter
        case. A format's host reads whatever it is given as its own kind of plug-in, so the LV2 host
        must not see the VST3 and CLAP folders. */
    juce::StringArray foldersOfFormat (juce::AudioPluginFormatManager& formats, int formatIndex, const juce::StringArray& searchFolders);

    /** Readies the scanner for a new scan. The scan first takes the database for this process (the
        scanner's acquireCatalogue), and nothing happens when another process holds it or its lock
        cannot be used: then there is no snapshot, and refusal (when given) says which. Otherwise likely multi-plug-in containers leave the
        blacklist, the cancel flag is cleared, the start time taken and the records emptied. For a
        rescan of verified entries the catalogue's descriptions are first kept in the store's set-aside
        file, then returned and removed from the catalogue (the blacklist stays), and the emptied
        catalogue is committed; a process killed during the rescan finds them there at its next start.
        When they cannot be kept, the catalogue is left as it is and the snapshot is empty. The
        database stays with this process until finishScan. */
    std::optional<Snapshot> beginScan (QuelvoraPluginScanner& scanner, bool rescanVerified,
                                       FolderLock::State* refusal = nullptr);

    /** Walks the formats in order, each over its own of the folders (foldersOfFormat), examining every
        file that needs it, and writes the report at the end, also when stopped. shouldStop is tested
        before each format and each file. */
    void runScan (QuelvoraPluginScanner& scanner, const juce::StringArray& searchFolders, bool rescanVerified,
                  Progress& progress, const std::function<bool()>& shouldStop);

    /** Closes a scan that beginScan started: when restore is set, the snapshot is put back; the
        snapshot is emptied, the catalogue committed, and once that commit has succeeded the store's
        set-aside file is removed. The database is then given up. True when the commit succeeded. */
    bool finishScan (QuelvoraPluginScanner& scanner, Snapshot& snapshot, bool restore);

    /** Puts back every description of the snapshot that the list lacks (the framework's duplicate
        test) and whose file is not blacklisted; true when any was put back. */
    bool putBack (juce::KnownPluginList& list, const Snapshot& snapshot);

    /** Puts back the catalogue that a rescan cut short by the end of its process had set aside, commits
        it to the database and its backup, and then removes the set-aside file. Only for the process
        that holds the database: the scanner does it when it takes the database. */
    void restoreInterruptedRescan (QuelvoraPluginScanner& scanner);

    /** Writes the scan report to the file as UTF-8 without a byte-order mark, every line ending in a
        single line feed; false when it could not be written. */
    bool writeReport (const QuelvoraPluginScanner& scanner, const juce::File& file);

    /** The status texts of a running scan. */
    juce::String discoveringText();
    juce::String scanningText (const juce::String& plugin);

    /** The detail of a file already in the catalogue that is not examined again. */
    constexpr auto duplicateDetail = "Existing verified entry retained";
}
