/** The plug-in catalogue and its one owner: the framework's known-plug-in list, the database store that
    keeps it on disk, and the lock of the database folder that says which process may change it.

    Several scanners may run at once over one database folder; one of them at a time may change the
    catalogue on disk. A process scans, puts back what a cut-short rescan set aside, and edits the
    catalogue only while it holds the lock; the scanner pedal file and the set-aside belong to that
    process too. A Hold is that holding: taking the first one takes the lock without waiting, and on
    taking it a catalogue that another process committed since this one last read or wrote the database
    is loaded first, so this process never commits a catalogue older than the one on disk; then a
    set-aside left by a rescan whose process ended is put back. The last Hold to go lets the lock go.

    Constructing the catalogue loads the database; destroying it commits one last time.
*/
#pragma once

#include "app/FolderLock.h"
#include "scanning/QuelvoraPluginDatabaseStore.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>

class QuelvoraCatalogue
{
public:
    //==============================================================================
    /** The descriptions of a catalogue, as a rescan of verified entries sets them aside. */
    using Snapshot = juce::Array<juce::PluginDescription>;

    /** How a change of the catalogue went. */
    enum class EditOutcome
    {
        committed,     ///< made and on disk
        commitFailed,  ///< made in memory only; the next commit tries again
        heldElsewhere, ///< another process holds the database: nothing changed
        unavailable    ///< the database folder's lock cannot be used (logged): nothing changed
    };

    /** This process's hold on the database for as long as the object lives; any thread. Holds nest:
        one taken while this process has the database already only counts one more. */
    class Hold
    {
    public:
        explicit Hold (QuelvoraCatalogue& catalogueToHold);
        ~Hold();

        /** held, or why the database could not be taken. */
        quelvora::FolderLock::State state() const noexcept { return taken; }
        bool isHeld() const noexcept { return taken == quelvora::FolderLock::State::held; }

    private:
        QuelvoraCatalogue& catalogue;
        const quelvora::FolderLock::State taken;

        JUCE_DECLARE_NON_COPYABLE (Hold)
    };

    //==============================================================================
    /** Loads the database of the folder (which holds "plugin_database.xml") and puts back what a rescan
        cut short by the end of its process set aside, unless another process holds the database. */
    explicit QuelvoraCatalogue (const juce::File& databaseFolder);

    /** Commits the catalogue one last time. */
    ~QuelvoraCatalogue();

    //==============================================================================
    /** Commits the catalogue; a failure is logged and leaves the previous database in place. True when
        the database now holds the catalogue. The commit holds the database for the moment it lasts,
        so it never happens while another process holds it. */
    bool commit();

    /** Makes a change of the live catalogue while this process holds the database, and commits it;
        the change is not made unless the database is held. */
    EditOutcome edit (const std::function<void (juce::KnownPluginList&)>& change);

    /** Keeps the descriptions in the store's set-aside file, so that a process killed before putBack
        finds them there at its next start; false when they could not be kept. Only under a Hold. */
    bool setAside (const Snapshot& descriptions);

    /** Closes what setAside began: every description of the snapshot that the list lacks (the
        framework's duplicate test) and whose file is not blacklisted is put back, the catalogue is
        committed (to the database and its backup when anything came back, since the commits since
        setAside rotated the earlier catalogue out of the backup as well), and once that commit has
        succeeded the set-aside file is removed. True when the commit succeeded. Only under a Hold. */
    bool putBack (const Snapshot& snapshot);

    /** Takes every likely multi-plug-in VST3 container off the blacklist, so that it is scanned again. */
    void releaseLikelyContainersFromBlacklist();

    /** Takes a file or identifier (exact text) off the blacklist and out of the scanner pedal file, so
        that the next scan examines it instead of quarantining it again. Every action that gives a
        quarantined file another chance goes through here. */
    void takeOffBlacklist (const juce::String& fileOrIdentifier);

    //==============================================================================
    /** What the user may do by hand, each one edit: made only while this process holds the database,
        and then committed. */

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
    /** Copies of the catalogue; safe on any thread while another one changes it. */

    juce::Array<juce::PluginDescription> plugins() const;
    int numPlugins() const;
    juce::StringArray blacklistedFiles() const;

    /** A list of the caller's own holding the catalogue's descriptions and blacklist as they are now. */
    std::unique_ptr<juce::KnownPluginList> copyOfCatalogue() const;

    //==============================================================================
    /** The list itself, for the code that fills it (the scan) and the tests that arrange it; its own
        lock guards its descriptions and (with the project's framework edit) its blacklist, so every
        member call is safe from any thread. Everything else reads the copies above. */
    juce::KnownPluginList& list() noexcept { return knownPlugins; }

    /** Notes one examined file's outcome, which the list already holds, in the store's journal (a
        whole commit now and then); a failure is logged. Only under a Hold. */
    void commitExamined (const QuelvoraPluginDatabaseStore::ScanOutcome& outcome);

    /** While a scan runs its whole commits copy the backup once, not once per fold (the store's
        setScanning). */
    void setScanRunning (bool running);

    /** The database store, for the tests that arrange its faults or look at what it last saw. */
    QuelvoraPluginDatabaseStore& databaseStore() noexcept { return store; }

    /** The dead-man's pedal file of the database folder. */
    const juce::File& pedalFile() const noexcept { return pedal; }

    /** Counts the changes of the catalogue made other than by a scan's own examinations: the
        operations, a blacklist release, a load. A scan that indexes the catalogue once per pass
        indexes it again when this moved. Any thread. */
    juce::uint64 editCount() const noexcept { return edits.load(); }

private:
    //==============================================================================
    const juce::File folder, pedal;
    const juce::String lockName;
    QuelvoraPluginDatabaseStore store;
    juce::KnownPluginList knownPlugins;
    std::atomic<juce::uint64> edits { 0 };

    /** Guards lock and holds, which any thread that commits reaches. */
    juce::CriticalSection holdGuard;
    std::unique_ptr<quelvora::FolderLock> lock;
    int holds = 0;

    quelvora::FolderLock::State acquire();
    void release();

    /** Loads the database again when another process committed since it was last read or written. */
    void catchUpWithDisk();

    /** Loads the database into the catalogue through the load filter. */
    void loadFromDisk();

    /** Puts back the catalogue that a rescan cut short by the end of its process had set aside; for
        the hold that takes the database. */
    void restoreInterruptedRescan();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelvoraCatalogue)
};
