#include "scanning/QuelvoraPluginScanner.h"

#include "app/StartupHandOvers.h"
#include "clap_host/QuelvoraClapPluginFormat.h"
#include "scanning/QuelvoraIsolatedScanner.h"
#include "scanning/QuelvoraLv2TurtleFiles.h"
#include "scanning/QuelvoraPluginScan.h"

#include <map>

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

            const auto verdict = QuelvoraPluginScanner::isHostablePath (description.pluginFormatName, path);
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

            return QuelvoraPluginScanner::isLikelyMultiPluginVST3ContainerPath (file);
        };

        for (const auto& file : list.getBlacklistedFiles())
            if (isContainer (file))
                list.removeFromBlacklist (file);
    }
}

//==============================================================================
QuelvoraPluginScanner::QuelvoraPluginScanner (const QuelvoraUserDataPaths& folderSet)
    : paths (folderSet),
      store (QuelvoraDatabaseFolder (paths.pluginDatabase).database)
{
    prepareLv2Hosts();

    // The scan thread walks the formats by index, in this order.
    formatManager.addFormat (new juce::VST3PluginFormat());
    formatManager.addFormat (new QuelvoraClapPluginFormat());
    formatManager.addFormat (new juce::LV2PluginFormat());

    knownPlugins.setCustomScanner (std::make_unique<IsolatedScanner> (*this));

    const auto facts = quelvora::startup::PluginDatabaseFacts::take (store.databaseFile);

    store.load (knownPlugins, makeLoadFilter (facts != nullptr ? facts->hostable : Verdicts {}));

    // A container never stays blacklisted across a restart: the next scan examines it again.
    releaseContainers (knownPlugins, facts != nullptr ? &facts->multiPluginContainers : nullptr);

    // A rescan of verified entries that its process did not live to close left the catalogue it had
    // set aside beside the database; taking the database puts it back. While another process holds
    // the database, the set-aside may be that process's own running rescan, so it is left alone.
    if (acquireCatalogue() == quelvora::FolderLock::State::held)
        releaseCatalogue();
    else if (store.files().setAside.exists())
        juce::Logger::writeToLog ("[PLUGIN SCANNER] Another scanner holds the plug-in database; the catalogue set aside beside it is left to that scanner.");
}

QuelvoraPluginScanner::~QuelvoraPluginScanner()
{
    saveDatabase();
}

bool QuelvoraPluginScanner::saveDatabase()
{
    const auto state = acquireCatalogue();

    if (state != quelvora::FolderLock::State::held)
    {
        juce::Logger::writeToLog (state == quelvora::FolderLock::State::heldElsewhere
                                      ? "[PLUGIN SCANNER] Another scanner holds the plug-in database; nothing committed."
                                      : "[PLUGIN SCANNER] Could not commit database; previous catalogue retained.");
        return false;
    }

    const auto committed = store.save (knownPlugins);
    releaseCatalogue();

    if (! committed)
        juce::Logger::writeToLog ("[PLUGIN SCANNER] Could not commit database; previous catalogue retained.");

    return committed;
}

//==============================================================================
quelvora::FolderLock::State QuelvoraPluginScanner::acquireCatalogue()
{
    const juce::ScopedLock sl (catalogueLockGuard);

    if (catalogueHolds > 0)
    {
        ++catalogueHolds;
        return quelvora::FolderLock::State::held;
    }

    if (const auto created = paths.pluginDatabase.createDirectory(); created.failed())
    {
        juce::Logger::writeToLog ("[PLUGIN SCANNER] Could not create the plug-in database folder: " + created.getErrorMessage());
        return quelvora::FolderLock::State::unusable;
    }

    auto lock = std::make_unique<quelvora::FolderLock> (paths.pluginDatabase, QuelvoraDatabaseFolder (paths.pluginDatabase).lockName);

    if (lock->state() == quelvora::FolderLock::State::unusable)
        juce::Logger::writeToLog ("[PLUGIN SCANNER] " + lock->problem());

    if (! lock->isHeld())
        return lock->state();

    catalogueLock = std::move (lock);
    catalogueHolds = 1;

    // A scan whose process ended left the outcomes of its last examined files in the journal; once
    // they are folded in, the database is the catalogue to go on from.
    if (store.files().journal.exists() && store.foldLeftJournal())
        loadFromDisk();
    else
        catchUpWithDisk();

    if (store.files().setAside.exists())
        quelvora::scan::restoreInterruptedRescan (*this);

    return quelvora::FolderLock::State::held;
}

void QuelvoraPluginScanner::releaseCatalogue()
{
    const juce::ScopedLock sl (catalogueLockGuard);
    jassert (catalogueHolds > 0);

    if (catalogueHolds > 0 && --catalogueHolds == 0)
        catalogueLock.reset();
}

QuelvoraPluginScanner::EditOutcome QuelvoraPluginScanner::editCatalogue (const std::function<void (juce::KnownPluginList&)>& change)
{
    const auto state = acquireCatalogue();

    if (state != quelvora::FolderLock::State::held)
        return state == quelvora::FolderLock::State::heldElsewhere ? EditOutcome::heldElsewhere : EditOutcome::unavailable;

    change (knownPlugins);
    ++catalogueEdits;
    const auto committed = saveDatabase();
    releaseCatalogue();
    return committed ? EditOutcome::committed : EditOutcome::commitFailed;
}

void QuelvoraPluginScanner::catchUpWithDisk()
{
    if (! store.changedOnDiskSinceSeen())
        return;

    // What another process committed is the newer catalogue; a change of this process that never
    // reached the disk gives way to it.
    loadFromDisk();

    juce::Logger::writeToLog ("[PLUGIN SCANNER] Another scanner changed the plug-in database; its catalogue of "
                              + juce::String (knownPlugins.getNumTypes()) + " plug-ins is loaded.");
}

void QuelvoraPluginScanner::loadFromDisk()
{
    store.load (knownPlugins, makeLoadFilter ({}));
    releaseContainers (knownPlugins, nullptr);
    ++catalogueEdits;
}

bool QuelvoraPluginScanner::isSearchedDefaultFolder (const juce::File& folder)
{
    const auto root = juce::SystemStats::getEnvironmentVariable (testPluginRootVariable, {});

    if (! juce::File::isAbsolutePath (root))
        return true;

    return folder == juce::File (root) || folder.isAChildOf (juce::File (root));
}

void QuelvoraPluginScanner::prepareLv2Hosts()
{
    juce::LV2PluginFormat::setDefaultLocationFilter (isSearchedDefaultFolder);
    quelvora::lv2turtle::guardHosts();
}

juce::Array<juce::PluginDescription> QuelvoraPluginScanner::plugins() const
{
    return knownPlugins.getTypes();
}

int QuelvoraPluginScanner::numPlugins() const
{
    return knownPlugins.getNumTypes();
}

juce::StringArray QuelvoraPluginScanner::blacklistedFiles() const
{
    return knownPlugins.getBlacklistedFiles();
}

std::unique_ptr<juce::KnownPluginList> QuelvoraPluginScanner::copyOfCatalogue() const
{
    auto copy = std::make_unique<juce::KnownPluginList>();
    copy->addTypes (knownPlugins.getTypes());

    for (const auto& file : knownPlugins.getBlacklistedFiles())
        copy->addToBlacklist (file);

    return copy;
}

juce::Array<QuelvoraPluginScanner::ScanRecord> QuelvoraPluginScanner::scanRecords() const
{
    const juce::ScopedLock sl (recordsLock);
    return records;
}

std::optional<QuelvoraPluginScanner::ScanRecord> QuelvoraPluginScanner::recordFor (const juce::String& path) const
{
    const juce::ScopedLock sl (recordsLock);

    if (const auto found = recordIndex.find (path); found != recordIndex.end())
        return records[found->second];

    return std::nullopt;
}

void QuelvoraPluginScanner::releaseLikelyContainersFromBlacklist()
{
    releaseContainers (knownPlugins, nullptr);
    ++catalogueEdits;
}

//==============================================================================
juce::String QuelvoraPluginScanner::statusToString (ScanStatus status)
{
    switch (status)
    {
        case ScanStatus::scanned:     return "SCANNED";
        case ScanStatus::valid:       return "VALID";
        case ScanStatus::failed:      return "FAILED";
        case ScanStatus::crashed:     return "CRASHED/QUARANTINED";
        case ScanStatus::timedOut:    return "TIMED OUT/RETRYABLE";
        case ScanStatus::duplicate:   return "DUPLICATE";
        case ScanStatus::notLoadable: return "NOT LOADABLE/RETRYABLE";
        case ScanStatus::cancelled:   return "CANCELLED";
        case ScanStatus::rejected:    return "REJECTED";
    }

    return "UNKNOWN";
}

juce::String QuelvoraPluginScanner::fileNameWithoutExtension (const juce::String& path)
{
    const auto text = path.startsWithChar ('/') ? juce::File (path).getFullPathName() : path;
    const auto lastSlash = text.lastIndexOfChar ('/') + 1;
    const auto lastDot = text.lastIndexOfChar ('.');

    return lastDot > lastSlash ? text.substring (lastSlash, lastDot) : text.substring (lastSlash);
}

namespace
{
    juce::String oneRedactedLine (const juce::String& detail)
    {
        auto text = detail;
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();

        if (home.isNotEmpty())
            text = text.replace (home, "<user-home>", true);

        return text.replaceCharacter ('\r', ' ')
                   .replaceCharacter ('\n', ' ')
                   .trim()
                   .substring (0, QuelvoraPluginScanner::maximumDetailLength);
    }
}

void QuelvoraPluginScanner::recordScanResult (const juce::String& path, ScanStatus status,
                                              const juce::String& detail, juce::int64 durationMs)
{
    ScanRecord record;
    record.path = path;
    record.displayName = fileNameWithoutExtension (path);

    if (record.displayName.isEmpty())
        record.displayName = "<plug-in>";

    record.status = status;
    record.detail = oneRedactedLine (detail);
    record.durationMs = juce::jmax ((juce::int64) 0, durationMs);

    const juce::ScopedLock sl (recordsLock);

    if (const auto [place, added] = recordIndex.emplace (path, records.size()); ! added)
        records.getReference (place->second) = record;
    else
        records.add (record);
}
