/** The owner of the plug-in catalogue and of everything that fills it: the format manager with the
    VST3, CLAP and LV2 formats, the framework's known-plug-in list with the isolated custom scanner, the
    database store, and the scan records that say what happened to each plug-in file in the last scan.

    The application makes one scanner in interactive mode; constructing it loads the plug-in database,
    destroying it commits the database one last time.
*/
#pragma once

#include "app/FolderLock.h"
#include "app/QuelvoraUserDataPaths.h"
#include "scanning/QuelvoraPluginDatabaseStore.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

class QuelvoraPluginScanner
{
public:
    //==============================================================================
    /** The outcome of a scanned path. The values are stored and shown, so they are fixed. */
    enum class ScanStatus : std::int32_t
    {
        scanned = 0,
        valid = 1,
        failed = 2,
        crashed = 3,
        timedOut = 4,
        duplicate = 5,
        notLoadable = 6,
        cancelled = 7,
        rejected = 8
    };

    /** What happened to one path in the last scan; the latest outcome of a path replaces the earlier. */
    struct ScanRecord
    {
        juce::String path;        ///< the file or identifier exactly as scanned
        juce::String displayName; ///< the file name without extension, or "<plug-in>"
        ScanStatus status = ScanStatus::scanned;
        juce::String detail;      ///< one redacted line of at most 240 characters
        juce::int64 durationMs = 0;
    };

    class IsolatedScanner;

    /** The door to the live catalogue and records for the code that fills them: the scan steps, and
        the tests and benchmarks that arrange or time a scan (scanning/QuelvoraLiveCatalogue.h). The
        window reads snapshots and changes the catalogue through the operations below. */
    struct LiveCatalogue;

    //==============================================================================
    /** Builds the scanner on a folder set that must outlive it, and loads the database. */
    explicit QuelvoraPluginScanner (const QuelvoraUserDataPaths& folderSet);

    /** Commits the catalogue one last time. */
    ~QuelvoraPluginScanner();

    /** Adds or replaces the record of a path; the detail is cleaned to one redacted line. */
    void recordScanResult (const juce::String& path, ScanStatus status, const juce::String& detail, juce::int64 durationMs);

    /** Commits the catalogue; a failure is logged and leaves the previous database in place. True when
        the database now holds the catalogue. The commit takes the database for the moment it lasts
        (see acquireCatalogue), so it never happens while another process holds it. */
    bool saveDatabase();

    //==============================================================================
    /** Several scanners may run at once over one database folder; one of them at a time may change
        the catalogue on disk. A process scans, puts back what a cut-short rescan set aside, and edits
        the catalogue only while it holds the lock of the database folder; the scanner pedal file and
        the set-aside belong to that process too.

        acquireCatalogue takes the lock without waiting, or counts one more hold when this process has
        it already. On taking it, a catalogue that another process committed since this one last read
        or wrote the database is loaded first, so this process never commits a catalogue older than
        the one on disk; then a set-aside left by a rescan whose process ended is put back. Each
        successful acquireCatalogue is matched by one releaseCatalogue; the last one lets the lock go.
        Any thread. */
    quelvora::FolderLock::State acquireCatalogue();
    void releaseCatalogue();

    /** How a change of the catalogue went. */
    enum class EditOutcome
    {
        committed,     ///< made and on disk
        commitFailed,  ///< made in memory only; the next commit tries again
        heldElsewhere, ///< another process holds the database: nothing changed
        unavailable    ///< the database folder's lock cannot be used (logged): nothing changed
    };

    /** Makes a change of the live catalogue while this process holds the database, and commits it;
        the change is not made unless the database is held. */
    EditOutcome editCatalogue (const std::function<void (juce::KnownPluginList&)>& change);

    //==============================================================================
    /** The catalogue's operations. Each one is made only while this process holds the database and is
        then committed, as editCatalogue does; any thread. */

    /** Puts the description's file or identifier on the blacklist and takes the description out. */
    EditOutcome disable (const juce::PluginDescription& description);

    /** Takes a file or identifier off the blacklist and out of the pedal file (takeOffBlacklist). */
    EditOutcome enable (const juce::String& fileOrIdentifier);

    /** Takes every description whose file is gone out of the catalogue; removed (when given) is set to
        how many went, 0 when nothing was changed. */
    EditOutcome removeMissing (int* removed = nullptr);

    /** Takes every entry off the blacklist one by one through takeOffBlacklist, so that the pedal file
        lets go of them too. */
    EditOutcome clearBlacklist();

    /** Removes every description from the catalogue; the blacklist stays. */
    EditOutcome clearAll();

    //==============================================================================
    /** Copies of the catalogue and the records; safe on any thread while another one changes them. */

    /** The catalogue's descriptions, in the catalogue's order. */
    juce::Array<juce::PluginDescription> plugins() const;

    /** How many descriptions the catalogue holds. */
    int numPlugins() const;

    /** The catalogue's blacklist. */
    juce::StringArray blacklistedFiles() const;

    /** A list of the caller's own holding the catalogue's descriptions and blacklist as they are now. */
    std::unique_ptr<juce::KnownPluginList> copyOfCatalogue() const;

    /** The records of the last scan, in the order their paths were first recorded. */
    juce::Array<ScanRecord> scanRecords() const;

    /** The record of a path in the last scan, if it has one. */
    std::optional<ScanRecord> recordFor (const juce::String& path) const;

    /** Takes every likely multi-plug-in VST3 container off the blacklist, so that it is scanned again;
        any thread. */
    void releaseLikelyContainersFromBlacklist();

    /** Takes a file or identifier (exact text) off the blacklist and out of the scanner pedal file, so
        that the next scan examines it instead of quarantining it again. Every action that gives a
        quarantined file another chance goes through here; any thread. */
    void takeOffBlacklist (const juce::String& fileOrIdentifier);

    /** The name a path or identifier is shown by: the framework's file-name rule (the text after the
        last separator, up to its last dot), an absolute path normalised as a file first. */
    static juce::String fileNameWithoutExtension (const juce::String& fileOrIdentifier);

    /** The text shown for a status; "UNKNOWN" for any value outside the enumeration. */
    static juce::String statusToString (ScanStatus status);

    /** The plain-text summary of the last scan, without any folder path. */
    juce::String createRedactedScanReport() const;

    /** Whether the named format ("VST3", "CLAP" or "LV2", exactly) can host this file or identifier. */
    static bool isHostablePath (const juce::String& formatName, const juce::String& fileOrIdentifier);

    /** Whether a path looks like a VST3 bundle holding many plug-ins (a shell, suite or collection). */
    static bool isLikelyMultiPluginVST3ContainerPath (const juce::String& path);

    /** The module information file that isLikelyMultiPluginVST3ContainerPath reads for a path, whether
        or not it exists; none for a path that is not a ".vst3" folder. */
    static juce::File moduleInformationFile (const juce::String& path);

    /** Tests only: when this environment variable names a folder, the default folders of every
        format that lie outside it are not searched, by the scanner or its workers, so that a test sees
        the plug-ins it installed there and nothing the machine has. */
    static constexpr auto testPluginRootVariable = "QUELVORA_TEST_PLUGIN_ROOT";

    /** Whether a default folder of a format is searched: always, unless the test variable limits it. */
    static bool isSearchedDefaultFolder (const juce::File& folder);

    /** Makes the LV2 formats made from now on in this process (which load their default folders when
        made) keep to the folders that isSearchedDefaultFolder accepts, and read every Turtle file
        through the bounded check of QuelvoraLv2TurtleFiles. Every role that makes an LV2 format calls
        it first. */
    static void prepareLv2Hosts();

    /** The longest detail a record keeps. */
    static constexpr int maximumDetailLength = 240;

    //==============================================================================
    const QuelvoraUserDataPaths& paths;
    QuelvoraPluginDatabaseStore store;
    juce::AudioPluginFormatManager formatManager;

    /** Set by the window's Cancel on the message thread, polled by the isolated scanner. */
    std::atomic<bool> cancelRequested { false };

    /** Wall-clock milliseconds when the last scan started; 0 before the first. */
    std::atomic<juce::int64> scanStartMs { 0 };

    /** Counts the changes of the catalogue made other than by a scan's own examinations: the
        operations, a blacklist release, a load. A scan that indexes the catalogue once per pass
        indexes it again when this moved. Any thread. */
    juce::uint64 catalogueEditCount() const noexcept { return catalogueEdits.load(); }

private:
    //==============================================================================
    /** Shared by the scan thread and the message thread. The list's own lock guards its descriptions
        and (with the project's framework edit) its blacklist, so every member call is safe from either
        thread; getBlacklistedFiles returns a copy. */
    juce::KnownPluginList knownPlugins;

    /** Guards records and recordIndex; the scan thread writes them, the window and the report read
        copies. recordIndex gives each recorded path's place in records. */
    juce::CriticalSection recordsLock;
    juce::Array<ScanRecord> records;
    std::unordered_map<juce::String, int> recordIndex;

    std::atomic<juce::uint64> catalogueEdits { 0 };

    /** Guards catalogueLock and catalogueHolds, which any thread that commits reaches. */
    juce::CriticalSection catalogueLockGuard;
    std::unique_ptr<quelvora::FolderLock> catalogueLock;
    int catalogueHolds = 0;

    /** Loads the database again when another process committed since it was last read or written. */
    void catchUpWithDisk();

    /** Loads the database into the catalogue through the load filter. */
    void loadFromDisk();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelvoraPluginScanner)
};
