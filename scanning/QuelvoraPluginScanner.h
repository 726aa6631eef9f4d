/** The scanner the window uses: the catalogue (QuelvoraCatalogue), the format manager with the VST3,
    CLAP and LV2 formats, the isolated custom scanner of the catalogue's list, and the records of the
    last scan. It puts the parts together; a scan of them is QuelvoraPluginScan.

    The application makes one scanner in interactive mode; constructing it loads the plug-in database,
    destroying it commits the database one last time.
*/
#pragma once

#include "app/QuelvoraUserDataPaths.h"
#include "scanning/QuelvoraCatalogue.h"
#include "scanning/QuelvoraIsolatedScanner.h"
#include "scanning/QuelvoraScanRecords.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <optional>

class QuelvoraPluginScanner
{
public:
    //==============================================================================
    using ScanStatus = QuelvoraScanRecords::Status;
    using ScanRecord = QuelvoraScanRecords::Record;
    using EditOutcome = QuelvoraCatalogue::EditOutcome;

    /** Builds the scanner on a folder set that must outlive it, and loads the database. */
    explicit QuelvoraPluginScanner (const QuelvoraUserDataPaths& folderSet);

    //==============================================================================
    /** What the window asks of the catalogue and the records (see QuelvoraCatalogue and
        QuelvoraScanRecords); any thread. */

    juce::Array<juce::PluginDescription> plugins() const            { return catalogue.plugins(); }
    int numPlugins() const                                          { return catalogue.numPlugins(); }
    juce::StringArray blacklistedFiles() const                      { return catalogue.blacklistedFiles(); }
    std::unique_ptr<juce::KnownPluginList> copyOfCatalogue() const  { return catalogue.copyOfCatalogue(); }

    EditOutcome disable (const juce::PluginDescription& description) { return catalogue.disable (description); }
    EditOutcome enable (const juce::String& fileOrIdentifier)        { return catalogue.enable (fileOrIdentifier); }
    EditOutcome removeMissing (int* removed = nullptr)               { return catalogue.removeMissing (removed); }
    EditOutcome clearBlacklist()                                     { return catalogue.clearBlacklist(); }
    EditOutcome clearAll()                                           { return catalogue.clearAll(); }

    /** The records of the last scan, in the order their paths were first recorded. */
    juce::Array<ScanRecord> scanRecords() const                      { return records.all(); }
    std::optional<ScanRecord> recordFor (const juce::String& path) const { return records.recordFor (path); }

    /** The plain-text summary of the last scan, without any folder path. */
    juce::String createRedactedScanReport() const;

    static juce::String fileNameWithoutExtension (const juce::String& fileOrIdentifier) { return QuelvoraScanRecords::fileNameWithoutExtension (fileOrIdentifier); }
    static juce::String statusToString (ScanStatus status)           { return QuelvoraScanRecords::statusToString (status); }

    /** What an isolated scanner works for here: this scanner's cancel flag, records and custom
        folders. The catalogue's list has one; tests and benchmarks make others. */
    QuelvoraIsolatedScanner::Owner isolatedScannerOwner();

    //==============================================================================
    const QuelvoraUserDataPaths& paths;

    /** Written by the isolated scanner and the scan; read by the window and the report. */
    QuelvoraScanRecords records;

    /** Set by the window's Cancel on the message thread, polled by the isolated scanner. */
    std::atomic<bool> cancelRequested { false };

    /** The VST3, CLAP and LV2 formats, in this order, by which the scan walks them; made before the
        catalogue loads, after the LV2 hosts are prepared. */
    struct Formats : juce::AudioPluginFormatManager
    {
        Formats();
    };

    Formats formatManager;

    /** The catalogue, whose list examines files through the isolated scanner. Last, so that it goes
        first: its final commit, and then its list with the custom scanner that writes the records. */
    QuelvoraCatalogue catalogue;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelvoraPluginScanner)
};
