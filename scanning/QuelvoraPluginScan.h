/** A whole scan of the scanner's catalogue, apart from any window or thread: one object from the
    scan's start to its closing commit, holding the database for all its life. Beginning prepares the
    catalogue (setting the verified entries aside for a rescan of them); the walk over the formats
    commits each examined file's outcome (to the store's journal, folded into the database about once a
    second) and writes the report at the end; finishing puts back what a cut-short rescan set aside,
    commits the result and gives the database up.

    The scan session's thread runs these steps, and so do the tests and the benchmarks, so every one of
    them exercises the same scan.
*/
#pragma once

#include "scanning/QuelvoraPluginScanner.h"

#include <functional>
#include <memory>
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
    using Snapshot = QuelvoraCatalogue::Snapshot;

    //==============================================================================
    /** The dead-man's pedal file of the scanner's folder set. */
    juce::File pedalFile (const QuelvoraPluginScanner& scanner);

    /** The report file that every scan rewrites at its end. */
    juce::File reportFile (const QuelvoraPluginScanner& scanner);

    /** Writes the scanner's report of its last scan to the file (quelvora::scanreport::write). */
    bool writeReport (const QuelvoraPluginScanner& scanner, const juce::File& file);

    /** The folders a scan searches: every format's default folders in the formats' order, then the
        custom folders, trimmed; blank entries and entries already listed (ignoring letter case) are
        left out. */
    juce::StringArray gatherSearchFolders (juce::AudioPluginFormatManager& formats, const juce::StringArray& customFolders);

    /** The folders of a scan that one format searches, in their order: its own default folders and
        every folder that is no other format's default folder (the custom folders), ignoring letter
        case. A format's host reads whatever it is given as its own kind of plug-in, so the LV2 host
        must not see the VST3 and CLAP folders. */
    juce::StringArray foldersOfFormat (juce::AudioPluginFormatManager& formats, int formatIndex, const juce::StringArray& searchFolders);

    /** The status texts of a running scan. */
    juce::String discoveringText();
    juce::String scanningText (const juce::String& plugin);

    /** The detail of a file already in the catalogue that is not examined again. */
    constexpr auto duplicateDetail = "Existing verified entry retained";
}

//==============================================================================
class QuelvoraPluginScan
{
public:
    //==============================================================================
    /** Begins a scan: takes the database for this process, and gives nothing when another process
        holds it or its lock cannot be used (refusal, when given, says which). Otherwise likely
        multi-plug-in containers leave the blacklist, the cancel flag is cleared and the records start
        anew. For a rescan of verified entries the catalogue's descriptions are first set aside, then
        removed from the catalogue (the blacklist stays), and the emptied catalogue is committed; a
        process killed during the rescan finds them at its next start. When they cannot be set aside,
        the catalogue is left as it is and nothing is set aside. Any thread. */
    static std::unique_ptr<QuelvoraPluginScan> beginScan (QuelvoraPluginScanner& scanner, bool rescanVerified,
                                                      quelvora::FolderLock::State* refusal = nullptr);

    /** Finishes the scan as a cut-short one (finish with restore) unless it was finished. */
    ~QuelvoraPluginScan();

    /** Walks the formats in order, each over its own of the folders (quelvora::scan::foldersOfFormat),
        examining every file that needs it, and writes the report at the end, also when stopped.
        shouldStop is tested before each format and each file. On one thread at a time, before
        finish. */
    void run (const juce::StringArray& searchFolders, quelvora::scan::Progress& progress,
              const std::function<bool()>& shouldStop);

    /** Closes the scan: when restore is set, what it set aside is put back; then the catalogue is
        committed, the set-aside file removed once that commit has succeeded, and the database given
        up. True when the commit succeeded. Once only. */
    bool finish (bool restore);

    /** What a rescan of verified entries set aside at its start; empty once finished. */
    const quelvora::scan::Snapshot& setAsideDescriptions() const noexcept { return setAside; }

private:
    //==============================================================================
    QuelvoraPluginScan (QuelvoraPluginScanner& scanner, bool rescanVerified);

    void prepare();
    void scanFormat (juce::AudioPluginFormat& format, const juce::FileSearchPath& searchPath,
                     quelvora::scan::Progress& progress, const std::function<bool()>& shouldStop);

    QuelvoraCatalogue& catalogue;
    QuelvoraScanRecords& records;
    juce::AudioPluginFormatManager& formats;
    std::atomic<bool>& cancelRequested;
    const juce::File reportFile;
    const bool rescanVerified;

    /** The scan's hold on the database, from begin until finish. */
    std::optional<QuelvoraCatalogue::Hold> hold;
    quelvora::scan::Snapshot setAside;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelvoraPluginScan)
};
