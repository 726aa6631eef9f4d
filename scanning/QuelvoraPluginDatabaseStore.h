/** The plug-in database file, "plugin_database.xml": loaded with a fall-back to its backup, and
    committed so that a process killed at any moment leaves either the old catalogue or the new one.

    A commit that would write the same text again writes nothing. Otherwise the last valid database is
    first copied to "plugin_database.xml.backup", the new catalogue goes to a hidden temporary file
    that is read back and compared, and only that verified file is moved over the database.

    A scan does not commit the whole catalogue after every file, which would cost time in proportion to
    the catalogue for each file: each examined file's outcome goes to a small journal beside the
    database ("plugin_database.xml.journal"), and the
    journal is folded into the database by a whole commit at most about once a second, at the end of
    the scan, and, when a process ended before folding it, by the next process that takes the
    database. The database itself is therefore always a complete, verified catalogue, at most a second
    behind the scan; the journal holds what lies between. Every successful commit holds all that the
    journal held, so it empties the journal.
*/
#pragma once

#include "scanning/QuelvoraDatabaseFolder.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

class QuelvoraPluginDatabaseStore
{
public:
    //==============================================================================
    /** A store of this database file, which it keeps for its life: what it remembers of the file (its
        last text, its identity on disk, the open journal) describes that file alone. */
    explicit QuelvoraPluginDatabaseStore (const juce::File& database);

    /** Decides whether a description read from the database is kept. */
    using Filter = std::function<bool (const juce::PluginDescription&)>;

    /** Commits the list; true when the database on disk now holds this catalogue (written now or
        already there), false when the commit failed and the previous files were left in place. Never
        logs: the caller does. */
    bool save (const juce::KnownPluginList& list);

    /** Commits the list so that the database and its backup both hold it: the commit is made, then
        made once more, which copies the first one's file to the backup. Used when a catalogue is
        put back after an interrupted rescan, whose commits rotated the earlier catalogue out of the
        backup. */
    bool saveWithBackup (const juce::KnownPluginList& list);

    /** Loads the database, or its backup when the database is not a catalogue, into the list through
        the filter; with neither, the list is left empty. A file that is refused (not a regular file, a
        link, larger or nested deeper than any catalogue) counts as one that does not parse, and is
        logged. Temporary files of commits that a killed process left behind are removed first. */
    void load (juce::KnownPluginList& list, const Filter& filter);

    /** Removes the hidden temporary files of the database, its backup and its set-aside file that are
        older than any commit takes. */
    void sweepStaleTemporaryFiles() const;

    /** Replaces the list's content with the catalogue in the element; true when the filter dropped at
        least one description. An empty filter keeps everything. */
    static bool fill (juce::KnownPluginList& list, const juce::XmlElement& root, const Filter& filter);

    /** Writes the descriptions to the set-aside file, verified and moved into place like a commit;
        false when they could not be kept, and then the previous file (if any) is left as it was. */
    bool setAside (const juce::Array<juce::PluginDescription>& descriptions);

    /** The descriptions of the set-aside file; empty when there is none or it is not a catalogue. */
    juce::Array<juce::PluginDescription> setAsideDescriptions() const;

    /** Deletes the set-aside file; true when none is left. */
    bool discardSetAside();

    /** Whether two descriptions agree in every field that the database form holds. */
    static bool sameDescription (const juce::PluginDescription& a, const juce::PluginDescription& b);

    /** Whether a file parses as a catalogue (an XML document whose root is "KNOWNPLUGINS"). */
    static bool holdsCatalogue (const juce::File& file);

    /** Whether the database file is no longer the one this store last loaded or wrote: another process
        committed (or removed it) since. Every commit moves a new file into place, so a commit of any
        process gives the database a new identity. */
    bool changedOnDiskSinceSeen() const;

    //==============================================================================
    /** The database file, the same for the store's life. */
    const juce::File databaseFile;

    /** The database folder's files around databaseFile: its backup, set-aside and journal. */
    QuelvoraDatabaseFolder files() const { return QuelvoraDatabaseFolder::around (databaseFile); }

    /** The catalogue in memory came from the backup and the database has not been confirmed since. */
    bool recoveredFromBackup = false;

    //==============================================================================
    /** One examined file's outcome, as the known-plug-in list took it: the file was blacklisted (the
        worker said no), and the descriptions found were added, in this order. */
    struct ScanOutcome
    {
        juce::String fileOrIdentifier;
        bool blacklisted = false;
        juce::Array<juce::PluginDescription> found;
    };

    /** How long the outcomes of a scan may stay in the journal before a whole commit folds them in;
        for a catalogue whose whole commit takes more than a twentieth of that, twenty times as long
        as the last whole commit took, so that folding stays under a twentieth of the scan's time. */
    static constexpr juce::int64 foldIntervalMs = 1000;
    static constexpr double foldSpacing = 20.0;

    /** A journal this large is folded at once, so that writing it stays cheap. */
    static constexpr size_t foldJournalBytes = 1024 * 1024;

    ~QuelvoraPluginDatabaseStore();

    /** Notes the outcome of one examined file of a scan, whose list already holds it: the outcome
        goes to the journal, and the list is committed whole when the last whole commit is older
        than the fold interval or the journal has grown past foldJournalBytes. When the journal cannot
        be written the list is committed whole. True when the database and the journal together
        now hold the list. */
    bool commitScanned (const juce::KnownPluginList& list, const ScanOutcome& outcome);

    /** Folds a journal that a process left behind into the database: the database's catalogue with
        every journalled outcome applied as the list applied it is committed, and the journal is then
        removed. A journal that is refused or does not parse is logged and removed. Only for the
        process that holds the database. True when no journal is left. */
    bool foldLeftJournal();

    /** While a scan runs, its whole commits leave the backup as the first of them made it, so that
        the backup is copied once per scan rather than once per fold; a commit through
        saveWithBackup still refreshes it. */
    void setScanning (bool scanRunning);

    /** The one way the tests reach the last commit's text and the fault hook below; it is defined with
        the tests (tests/scanning/DatabaseStoreTestAccess.h), so the program has no such door. */
    struct TestAccess;

private:
    //==============================================================================
    /** Held for the whole of a load or a commit; the scan thread and the message thread both commit. */
    juce::CriticalSection lock;

    /** The exact text last written or loaded unchanged; empty forces the next commit to write. */
    juce::String lastCommittedXml;

    /** Fault tests only: called with the written temporary file just before it is verified. */
    std::function<void (const juce::File& temporaryFile)> beforeVerifyForTesting;

    /** What tells one database file from another: its device, inode, size and change time. */
    struct FileIdentity
    {
        bool exists = false;
        juce::uint64 device = 0, inode = 0;
        juce::int64 size = 0, changeSeconds = 0, changeNanoseconds = 0;

        bool operator== (const FileIdentity&) const;
    };

    static FileIdentity identityOf (const juce::File& file);

    /** The database file as this store last loaded or wrote it; guarded by lock. */
    FileIdentity seenOnDisk;

    /** The catalogue as one commit sees it: copies of the list's descriptions and blacklist. */
    struct Catalogue
    {
        juce::Array<juce::PluginDescription> types;
        juce::StringArray blacklist;
    };

    static Catalogue catalogueOf (const juce::KnownPluginList& list);
    juce::String textOf (const Catalogue& catalogue);

    /** The text of a catalogue just loaded from a file of that text, taken from the file without
        serialising it again; empty when the file is not laid out as the framework writes it. */
    juce::String textOfLoaded (const Catalogue& loaded, const juce::String& fileText);
    static bool sameCatalogue (const Catalogue& a, const Catalogue& b);

    /** Each description of the last text made, in order, with its element's text in that document;
        guarded by lock. */
    struct SerialisedDescription
    {
        juce::PluginDescription description;
        juce::String text;
    };

    std::vector<SerialisedDescription> serialisedDescriptions;

    /** Lets an unchanged catalogue be recognised without serialising it: the catalogue that
        lastCommittedXml was made from, kept with that very text. It counts only while lastCommittedXml
        still is that text, so whoever empties lastCommittedXml still forces a write. */
    Catalogue committedCatalogue;
    juce::String committedCatalogueText;
    void rememberCommitted (Catalogue catalogue, const juce::String& text);

    /** lastCommittedXml is still the text this store made (and so a valid catalogue). */
    bool holdsOwnText() const;
    bool isCommitted (const Catalogue& catalogue) const;

    /** The commit itself; refreshBackupAnyway copies the old database to the backup even while a
        scan runs. */
    bool commit (const juce::KnownPluginList& list, bool refreshBackupAnyway);

    /** The open journal (-1 when there is none; never inherited by a worker), where its closing tag starts, how many bytes of
        outcomes it holds, and when the database was last committed whole; guarded by lock. */
    int journalDescriptor = -1;
    juce::int64 journalEnd = 0;
    size_t journalBytes = 0;
    juce::int64 lastWholeCommitMs = 0;
    double lastWholeCommitDurationMs = 0.0;

    /** Writes one outcome's text at the journal's end, starting the journal when there is none, and
        syncs it; false when it could not be written whole. */
    bool appendToJournal (const juce::String& entry);
    void closeJournal();

    /** A scan runs, and whether one of its commits has refreshed the backup; guarded by lock. */
    bool scanRunning = false, backupRefreshedInScan = false;

    /** Empties the journal after a commit that holds everything it held. */
    void discardJournal();
};
