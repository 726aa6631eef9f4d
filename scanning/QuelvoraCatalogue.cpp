#include "scanning/QuelvoraCatalogue.h"

#include "app/StartupHandOvers.h"
#include "scanning/QuelvoraDatabaseFolder.h"
#include "scanning/QuelvoraHostablePaths.h"
#include "scanning/QuelvoraPluginDirectoryScanner.h"

#include <map>
#include <set>
#include <unordered_map>

namespace
{
    using Verdicts = std::map<juce::String, bool>;

    /** The formats whose descriptions the catalogue keeps, by their exact names. */
    bool isScannedFormat (const juce::String& formatName)
    {
        return formatName == "VST3" || formatName == "CLAP" || formatName == "LV2";
    }

    /** Keeps a loaded description when it has a name, one of the scanned formats and a file its format
        can host. Each distinct file is examined once per load, however many descriptions it holds;
        verdicts handed over at start-up count as already examined. */
    QuelvoraPluginDatabaseStore::Filter makeLoadFilter (const Verdicts& hostable)
    {
        // Looked up once per description of a catalogue of thousands: hashed, not ordered.
        auto memo = std::make_shared<std::unordered_map<juce::String, bool>> (hostable.begin(), hostable.end());

        return [memo] (const juce::PluginDescription& description)
        {
            if (description.name.trim().isEmpty() || ! isScannedFormat (description.pluginFormatName))
                return false;

            const auto& path = description.fileOrIdentifier;

            if (const auto known = memo->find (path); known != memo->end())
                return known->second;

            const auto verdict = QuelvoraHostablePaths::isHostablePath (description.pluginFormatName, path);
            memo->emplace (path, verdict);
            return verdict;
        };
    }

    /** Takes likely multi-plug-in containers off the list's blacklist; a verdict handed over at
        start-up for a path stands in for the container test. */
    void releaseContainers (juce::KnownPluginList& list, const Verdicts* knownContainers)
    {
        const auto isContainer = [knownContainers] (const juce::String& file)
        {
            if (knownContainers != nullptr)
                if (const auto known = knownContainers->find (file); known != knownContainers->end())
                    return known->second;

            return QuelvoraHostablePaths::isLikelyMultiPluginVST3ContainerPath (file);
        };

        for (const auto& file : list.getBlacklistedFiles())
            if (isContainer (file))
                list.removeFromBlacklist (file);
    }

    /** Adds every description of the snapshot that the list lacks (the framework's duplicate test) and
        whose file is not blacklisted; true when any was added. */
    bool addMissing (juce::KnownPluginList& list, const QuelvoraCatalogue::Snapshot& snapshot)
    {
        // The framework's duplicate test compares the file or identifier and both unique ids.
        const auto keyOf = [] (const juce::PluginDescription& d)
        {
            return d.fileOrIdentifier + "\n" + juce::String (d.deprecatedUid) + "\n" + juce::String (d.uniqueId);
        };

        std::set<juce::String> present;

        for (const auto& type : list.getTypes())
            present.insert (keyOf (type));

        const auto blacklist = list.getBlacklistedFiles();
        QuelvoraCatalogue::Snapshot missing;

        for (const auto& kept : snapshot)
            if (! blacklist.contains (kept.fileOrIdentifier) && present.insert (keyOf (kept)).second)
                missing.add (kept);

        return list.addTypes (missing) > 0;
    }
}

//==============================================================================
QuelvoraCatalogue::Hold::Hold (QuelvoraCatalogue& catalogueToHold)
    : catalogue (catalogueToHold), taken (catalogueToHold.acquire())
{
}

QuelvoraCatalogue::Hold::~Hold()
{
    if (isHeld())
        catalogue.release();
}

//==============================================================================
QuelvoraCatalogue::QuelvoraCatalogue (const juce::File& databaseFolder)
    : folder (databaseFolder),
      pedal (QuelvoraDatabaseFolder (databaseFolder).pedal),
      lockName (QuelvoraDatabaseFolder (databaseFolder).lockName),
      store (QuelvoraDatabaseFolder (databaseFolder).database)
{
    const auto facts = quelvora::startup::PluginDatabaseFacts::take (store.databaseFile);

    store.load (knownPlugins, makeLoadFilter (facts != nullptr ? facts->hostable : Verdicts {}));

    // A container never stays blacklisted across a restart: the next scan examines it again.
    releaseContainers (knownPlugins, facts != nullptr ? &facts->multiPluginContainers : nullptr);

    // A rescan of verified entries that its process did not live to close left the catalogue it had
    // set aside beside the database; taking the database puts it back. While another process holds
    // the database, the set-aside may be that process's own running rescan, so it is left alone.
    if (const Hold hold (*this); ! hold.isHeld() && store.files().setAside.exists())
        juce::Logger::writeToLog ("[PLUGIN SCANNER] Another scanner holds the plug-in database; the catalogue set aside beside it is left to that scanner.");
}

QuelvoraCatalogue::~QuelvoraCatalogue()
{
    commit();
}

//==============================================================================
quelvora::FolderLock::State QuelvoraCatalogue::acquire()
{
    const juce::ScopedLock sl (holdGuard);

    if (holds > 0)
    {
        ++holds;
        return quelvora::FolderLock::State::held;
    }

    if (const auto created = folder.createDirectory(); created.failed())
    {
        juce::Logger::writeToLog ("[PLUGIN SCANNER] Could not create the plug-in database folder: " + created.getErrorMessage());
        return quelvora::FolderLock::State::unusable;
    }

    auto taken = std::make_unique<quelvora::FolderLock> (folder, lockName);

    if (taken->state() == quelvora::FolderLock::State::unusable)
        juce::Logger::writeToLog ("[PLUGIN SCANNER] " + taken->problem());

    if (! taken->isHeld())
        return taken->state();

    lock = std::move (taken);
    holds = 1;

    // A scan whose process ended left the outcomes of its last examined files in the journal; once
    // they are folded in, the database is the catalogue to go on from.
    if (store.files().journal.exists() && store.foldLeftJournal())
        loadFromDisk();
    else
        catchUpWithDisk();

    if (store.files().setAside.exists())
        restoreInterruptedRescan();

    return quelvora::FolderLock::State::held;
}

void QuelvoraCatalogue::release()
{
    const juce::ScopedLock sl (holdGuard);
    jassert (holds > 0);

    if (holds > 0 && --holds == 0)
        lock.reset();
}

void QuelvoraCatalogue::catchUpWithDisk()
{
    if (! store.changedOnDiskSinceSeen())
        return;

    // What another process committed is the newer catalogue; a change of this process that never
    // reached the disk gives way to it.
    loadFromDisk();

    juce::Logger::writeToLog ("[PLUGIN SCANNER] Another scanner changed the plug-in database; its catalogue of "
                              + juce::String (knownPlugins.getNumTypes()) + " plug-ins is loaded.");
}

void QuelvoraCatalogue::loadFromDisk()
{
    store.load (knownPlugins, makeLoadFilter ({}));
    releaseContainers (knownPlugins, nullptr);
    ++edits;
}

void QuelvoraCatalogue::restoreInterruptedRescan()
{
    const auto snapshot = store.setAsideDescriptions();
    juce::Logger::writeToLog ("[PLUGIN SCANNER] A rescan of verified plug-ins was cut short; its verified entries are put back.");
    putBack (snapshot);
}

//==============================================================================
bool QuelvoraCatalogue::commit()
{
    const Hold hold (*this);

    if (! hold.isHeld())
    {
        juce::Logger::writeToLog (hold.state() == quelvora::FolderLock::State::heldElsewhere
                                      ? "[PLUGIN SCANNER] Another scanner holds the plug-in database; nothing committed."
                                      : "[PLUGIN SCANNER] Could not commit database; previous catalogue retained.");
        return false;
    }

    const auto committed = store.save (knownPlugins);

    if (! committed)
        juce::Logger::writeToLog ("[PLUGIN SCANNER] Could not commit database; previous catalogue retained.");

    return committed;
}

QuelvoraCatalogue::EditOutcome QuelvoraCatalogue::edit (const std::function<void (juce::KnownPluginList&)>& change)
{
    const Hold hold (*this);

    if (! hold.isHeld())
        return hold.state() == quelvora::FolderLock::State::heldElsewhere ? EditOutcome::heldElsewhere : EditOutcome::unavailable;

    change (knownPlugins);
    ++edits;
    return commit() ? EditOutcome::committed : EditOutcome::commitFailed;
}

bool QuelvoraCatalogue::setAside (const Snapshot& descriptions)
{
    return store.setAside (descriptions);
}

bool QuelvoraCatalogue::putBack (const Snapshot& snapshot)
{
    const auto restoring = ! snapshot.isEmpty() && addMissing (knownPlugins, snapshot);

    // The commits of an interrupted rescan rotated the catalogue out of the backup as well; a
    // restored catalogue goes to both.
    const auto committed = restoring ? store.saveWithBackup (knownPlugins) : store.save (knownPlugins);

    if (! committed)
    {
        juce::Logger::writeToLog ("[PLUGIN SCANNER] Could not commit database; previous catalogue retained.");
        return false;
    }

    if (! store.discardSetAside())
        juce::Logger::writeToLog ("[PLUGIN SCANNER] Could not remove the set-aside catalogue of the last rescan.");

    return true;
}

void QuelvoraCatalogue::commitExamined (const QuelvoraPluginDatabaseStore::ScanOutcome& outcome)
{
    if (! store.commitScanned (knownPlugins, outcome))
        juce::Logger::writeToLog ("[PLUGIN SCANNER] Could not commit database; previous catalogue retained.");
}

void QuelvoraCatalogue::setScanRunning (bool running)
{
    store.setScanning (running);
}

//==============================================================================
void QuelvoraCatalogue::releaseLikelyContainersFromBlacklist()
{
    releaseContainers (knownPlugins, nullptr);
    ++edits;
}

void QuelvoraCatalogue::takeOffBlacklist (const juce::String& fileOrIdentifier)
{
    // The blacklist alone is not enough: a file that was quarantined because a scanner process died on
    // it is still listed in the pedal file, and the next scan would blacklist it again from there.
    knownPlugins.removeFromBlacklist (fileOrIdentifier);
    ++edits;
    QuelvoraPluginDirectoryScanner::removeFromPedal (pedal, fileOrIdentifier);
}

//==============================================================================
juce::Array<juce::PluginDescription> QuelvoraCatalogue::plugins() const
{
    return knownPlugins.getTypes();
}

int QuelvoraCatalogue::numPlugins() const
{
    return knownPlugins.getNumTypes();
}

juce::StringArray QuelvoraCatalogue::blacklistedFiles() const
{
    return knownPlugins.getBlacklistedFiles();
}

std::unique_ptr<juce::KnownPluginList> QuelvoraCatalogue::copyOfCatalogue() const
{
    auto copy = std::make_unique<juce::KnownPluginList>();
    copy->addTypes (knownPlugins.getTypes());

    for (const auto& file : knownPlugins.getBlacklistedFiles())
        copy->addToBlacklist (file);

    return copy;
}
