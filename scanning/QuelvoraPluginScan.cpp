#include "scanning/QuelvoraPluginScan.h"

#include "app/LocalizedText.h"

#include "scanning/QuelvoraDatabaseFolder.h"
#include "scanning/QuelvoraHostablePaths.h"
#include "scanning/QuelvoraPluginDirectoryScanner.h"
#include "scanning/QuelvoraScanReport.h"

#include <unordered_set>

namespace quelvora::scan
{
    namespace
    {
        /** What a pass asks of the catalogue about every file it offers: whether the blacklist holds
            it and whether any description has it as its file. Asking the list itself compares the
            file with every entry, once per offered file, which makes a pass over a large catalogue
            quadratic. The index is made once per pass, follows the pass's own examinations, and is
            made again when anything else changed the catalogue meanwhile. */
        class CatalogueIndex
        {
        public:
            explicit CatalogueIndex (QuelvoraCatalogue& c) : catalogue (c) {}

            bool isBlacklisted (const juce::String& file) { refresh(); return blacklist.count (file) > 0; }
            bool isListed (const juce::String& file)      { refresh(); return files.count (file) > 0; }

            /** Takes in what the list took from an examination of the pass. */
            void add (const QuelvoraPluginDatabaseStore::ScanOutcome& outcome)
            {
                if (outcome.blacklisted)
                    blacklist.insert (outcome.fileOrIdentifier);

                for (const auto& description : outcome.found)
                    files.insert (description.fileOrIdentifier);
            }

        private:
            void refresh()
            {
                const auto edits = catalogue.editCount();

                if (built && edits == builtAt)
                    return;

                files.clear();
                blacklist.clear();

                for (const auto& type : catalogue.list().getTypes())
                    files.insert (type.fileOrIdentifier);

                for (const auto& file : catalogue.list().getBlacklistedFiles())
                    blacklist.insert (file);

                built = true;
                builtAt = edits;
            }

            QuelvoraCatalogue& catalogue;
            std::unordered_set<juce::String> files, blacklist;
            bool built = false;
            juce::uint64 builtAt = 0;
        };
    }

    //==============================================================================
    juce::String discoveringText()
    {
        return quelvora::localization::text ("plugin_scanner.discovering", "Discovering VST3 plug-ins...");
    }

    juce::String scanningText (const juce::String& plugin)
    {
        return quelvora::localization::text ("plugin_scanner.scanning", "Scanning: {plugin}").replace ("{plugin}", plugin);
    }

    //==============================================================================
    juce::File pedalFile (const QuelvoraPluginScanner& scanner)
    {
        return scanner.catalogue.pedalFile();
    }

    juce::File reportFile (const QuelvoraPluginScanner& scanner)
    {
        return QuelvoraDatabaseFolder (scanner.paths.pluginDatabase).report;
    }

    bool writeReport (const QuelvoraPluginScanner& scanner, const juce::File& file)
    {
        return quelvora::scanreport::write (scanner.records, file);
    }

    juce::StringArray gatherSearchFolders (juce::AudioPluginFormatManager& formats, const juce::StringArray& customFolders)
    {
        juce::StringArray folders;

        for (int i = 0; i < formats.getNumFormats(); ++i)
        {
            const auto defaults = formats.getFormat (i)->getDefaultLocationsToSearch();

            for (int j = 0; j < defaults.getNumPaths(); ++j)
                if (QuelvoraHostablePaths::isSearchedDefaultFolder (defaults[j]))
                    folders.addIfNotAlreadyThere (defaults[j].getFullPathName(), true);
        }

        for (const auto& folder : customFolders)
            if (folder.trim().isNotEmpty())
                folders.addIfNotAlreadyThere (folder.trim(), true);

        return folders;
    }

    juce::StringArray foldersOfFormat (juce::AudioPluginFormatManager& formats, int formatIndex, const juce::StringArray& searchFolders)
    {
        juce::StringArray own, others;

        for (int i = 0; i < formats.getNumFormats(); ++i)
        {
            const auto defaults = formats.getFormat (i)->getDefaultLocationsToSearch();

            for (int j = 0; j < defaults.getNumPaths(); ++j)
                (i == formatIndex ? own : others).add (defaults[j].getFullPathName());
        }

        juce::StringArray kept;

        for (const auto& folder : searchFolders)
            if (own.contains (folder, true) || ! others.contains (folder, true))
                kept.add (folder);

        return kept;
    }
}

//==============================================================================
void QuelvoraPluginScan::scanFormat (juce::AudioPluginFormat& format, const juce::FileSearchPath& searchPath,
                                     quelvora::scan::Progress& progress, const std::function<bool()>& shouldStop)
{
    using namespace quelvora::scan;
    const auto& pedal = catalogue.pedalFile();

    if (! pedal.getParentDirectory().createDirectory())
        juce::Logger::writeToLog ("[PLUGIN SCANNER] Could not create the plug-in database folder.");

    // A file the last scanner process died on is quarantined before anything of this format is
    // examined; containers are released after that, but the directory scanner applies the
    // pedal once more, so a listed container is skipped in this pass too.
    QuelvoraPluginDirectoryScanner::applyPedalBlacklisting (catalogue.list(), pedal);
    catalogue.releaseLikelyContainersFromBlacklist();

    QuelvoraPluginDirectoryScanner directory (catalogue.list(), format, searchPath, pedal);

    // The journal holds only what examinations did, so what the start of the pass changed is
    // committed whole (when it changed anything).
    catalogue.commit();

    CatalogueIndex index (catalogue);
    QuelvoraPluginDatabaseStore::ScanOutcome outcome;
    juce::String name;

    while (! shouldStop())
    {
        const auto next = directory.nextFileOrIdentifier();

        // Nothing is left to examine, so there is nothing to commit either.
        if (next.isEmpty())
            break;

        if (index.isBlacklisted (next))
        {
            directory.skipNextFile();
            continue;
        }

        // The container test reads a bundle's module information in this process: the pedal
        // names the bundle meanwhile, so one that ends the scanner is quarantined like a
        // plug-in that does.
        const auto readsBundleFile = QuelvoraHostablePaths::moduleInformationFile (next).existsAsFile();

        if (readsBundleFile)
            QuelvoraPluginDirectoryScanner::addToPedal (pedal, next);

        const auto container = QuelvoraHostablePaths::isLikelyMultiPluginVST3ContainerPath (next);
        const auto listed = index.isListed (next);

        if (readsBundleFile)
            QuelvoraPluginDirectoryScanner::removeFromPedal (pedal, next);

        if (! rescanVerified && ! container && listed)
        {
            records.record (next, QuelvoraScanRecords::Status::duplicate, duplicateDetail, 0);
            directory.skipNextFile();
            continue;
        }

        // An LV2 identifier shows its last segment.
        progress.statusChanged (scanningText (QuelvoraScanRecords::fileNameWithoutExtension (next)));

        // A file without any description has no listing to be up to date, and the list's own
        // test for one would search the whole catalogue.
        outcome.fileOrIdentifier = {};
        const auto more = directory.scanNextFile (! container && listed, name, &outcome);

        // A crash or kill of this process now loses at most the next file.
        if (outcome.fileOrIdentifier.isNotEmpty())
        {
            index.add (outcome);

            catalogue.commitExamined (outcome);
        }

        if (name.isNotEmpty())
            progress.statusChanged (scanningText (name));

        progress.progressChanged (directory.getProgress());

        if (! more)
            break;
    }
}

//==============================================================================
std::unique_ptr<QuelvoraPluginScan> QuelvoraPluginScan::beginScan (QuelvoraPluginScanner& scanner, bool rescanVerified,
                                                               quelvora::FolderLock::State* refusal)
{
    std::unique_ptr<QuelvoraPluginScan> begun (new QuelvoraPluginScan (scanner, rescanVerified));

    // Nothing happens while another process has the database.
    if (! begun->hold->isHeld())
    {
        if (refusal != nullptr)
            *refusal = begun->hold->state();

        begun->hold.reset();
        return {};
    }

    begun->prepare();
    return begun;
}

QuelvoraPluginScan::QuelvoraPluginScan (QuelvoraPluginScanner& scanner, bool rescanVerifiedEntries)
    : catalogue (scanner.catalogue),
      records (scanner.records),
      formats (scanner.formatManager),
      cancelRequested (scanner.cancelRequested),
      reportFile (QuelvoraDatabaseFolder (scanner.paths.pluginDatabase).report),
      rescanVerified (rescanVerifiedEntries)
{
    hold.emplace (catalogue);
}

QuelvoraPluginScan::~QuelvoraPluginScan()
{
    // A scan that was never closed was cut short: what it set aside goes back before the database
    // is given up, so no verified entry is lost.
    if (hold.has_value())
        finish (true);
}

void QuelvoraPluginScan::prepare()
{
    catalogue.releaseLikelyContainersFromBlacklist();

    cancelRequested = false;
    records.startScan();
    catalogue.setScanRunning (true);

    if (! rescanVerified)
        return;

    setAside = catalogue.list().getTypes();

    // The emptied catalogue is committed at once and its commits rotate the earlier one out of the
    // backup, so the verified entries must be on disk elsewhere before it is emptied.
    if (! setAside.isEmpty() && ! catalogue.setAside (setAside))
    {
        juce::Logger::writeToLog ("[PLUGIN SCANNER] Could not set the verified catalogue aside; it stays in place for this scan.");
        setAside.clear();
        return;
    }

    catalogue.list().clear();
    catalogue.commit();
}

void QuelvoraPluginScan::run (const juce::StringArray& searchFolders, quelvora::scan::Progress& progress,
                              const std::function<bool()>& shouldStop)
{
    jassert (hold.has_value());

    for (int i = 0; i < formats.getNumFormats() && ! shouldStop(); ++i)
    {
        // The search path splits its text at ";" again.
        const juce::FileSearchPath searchPath (quelvora::scan::foldersOfFormat (formats, i, searchFolders).joinIntoString (";"));
        scanFormat (*formats.getFormat (i), searchPath, progress, shouldStop);
    }

    // A failed report leaves the previous one; the scan's outcome is in the records and the
    // database either way.
    if (! quelvora::scanreport::write (records, reportFile))
        juce::Logger::writeToLog ("[PLUGIN SCANNER] Could not write the scan report.");
}

bool QuelvoraPluginScan::finish (bool restore)
{
    jassert (hold.has_value());

    if (! hold.has_value())
        return false;

    const auto committed = catalogue.putBack (restore ? setAside : quelvora::scan::Snapshot());
    setAside.clear();
    catalogue.setScanRunning (false);
    hold.reset();
    return committed;
}
