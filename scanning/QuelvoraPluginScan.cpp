#include "scanning/QuelvoraPluginScan.h"

#include "app/LocalizedText.h"

#include "scanning/QuelvoraLiveCatalogue.h"
#include "scanning/QuelvoraPluginDirectoryScanner.h"
#include "scanning/QuelvoraScannerListRules.h"

#include <set>
#include <unordered_set>

namespace quelvora::scan
{
    namespace
    {
        using Live = QuelvoraPluginScanner::LiveCatalogue;

        /** What a pass asks of the catalogue about every file it offers: whether the blacklist holds
            it and whether any description has it as its file. Asking the list itself compares the
            file with every entry, once per offered file, which makes a pass over a large catalogue
            quadratic. The index is made once per pass, follows the pass's own examinations, and is
            made again when anything else changed the catalogue meanwhile. */
        class CatalogueIndex
        {
        public:
            explicit CatalogueIndex (QuelvoraPluginScanner& s) : scanner (s) {}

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
                const auto edits = scanner.catalogueEditCount();

                if (built && edits == builtAt)
                    return;

                files.clear();
                blacklist.clear();

                for (const auto& type : Live::list (scanner).getTypes())
                    files.insert (type.fileOrIdentifier);

                for (const auto& file : Live::list (scanner).getBlacklistedFiles())
                    blacklist.insert (file);

                built = true;
                builtAt = edits;
            }

            QuelvoraPluginScanner& scanner;
            std::unordered_set<juce::String> files, blacklist;
            bool built = false;
            juce::uint64 builtAt = 0;
        };

        /** One format's pass over the search path. */
        void scanFormat (QuelvoraPluginScanner& scanner, juce::AudioPluginFormat& format,
                         const juce::FileSearchPath& searchPath, bool rescanVerified,
                         Progress& progress, const std::function<bool()>& shouldStop)
        {
            const auto pedal = pedalFile (scanner);

            if (! pedal.getParentDirectory().createDirectory())
                juce::Logger::writeToLog ("[PLUGIN SCANNER] Could not create the plug-in database folder.");

            // A file the last scanner process died on is quarantined before anything of this format is
            // examined; containers are released after that, but the directory scanner applies the
            // pedal once more, so a listed container is skipped in this pass too.
            QuelvoraPluginDirectoryScanner::applyPedalBlacklisting (Live::list (scanner), pedal);
            scanner.releaseLikelyContainersFromBlacklist();

            QuelvoraPluginDirectoryScanner directory (Live::list (scanner), format, searchPath, pedal);

            // The journal holds only what examinations did, so what the start of the pass changed is
            // committed whole (when it changed anything).
            scanner.saveDatabase();

            CatalogueIndex index (scanner);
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
                const auto readsBundleFile = QuelvoraPluginScanner::moduleInformationFile (next).existsAsFile();

                if (readsBundleFile)
                    QuelvoraPluginDirectoryScanner::addToPedal (pedal, next);

                const auto container = QuelvoraPluginScanner::isLikelyMultiPluginVST3ContainerPath (next);
                const auto listed = index.isListed (next);

                if (readsBundleFile)
                    QuelvoraPluginDirectoryScanner::removeFromPedal (pedal, next);

                if (! rescanVerified && ! container && listed)
                {
                    scanner.recordScanResult (next, QuelvoraPluginScanner::ScanStatus::duplicate, duplicateDetail, 0);
                    directory.skipNextFile();
                    continue;
                }

                // An LV2 identifier shows its last segment.
                progress.statusChanged (scanningText (QuelvoraPluginScanner::fileNameWithoutExtension (next)));

                // A file without any description has no listing to be up to date, and the list's own
                // test for one would search the whole catalogue.
                outcome.fileOrIdentifier = {};
                const auto more = directory.scanNextFile (! container && listed, name, &outcome);

                // A crash or kill of this process now loses at most the next file.
                if (outcome.fileOrIdentifier.isNotEmpty())
                {
                    index.add (outcome);

                    if (! scanner.store.commitScanned (Live::list (scanner), outcome))
                        juce::Logger::writeToLog ("[PLUGIN SCANNER] Could not commit database; previous catalogue retained.");
                }

                if (name.isNotEmpty())
                    progress.statusChanged (scanningText (name));

                progress.progressChanged (directory.getProgress());

                if (! more)
                    break;
            }
        }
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
        return QuelvoraDatabaseFolder (scanner.paths.pluginDatabase).pedal;
    }

    juce::File reportFile (const QuelvoraPluginScanner& scanner)
    {
        return QuelvoraDatabaseFolder (scanner.paths.pluginDatabase).report;
    }

    juce::StringArray gatherSearchFolders (juce::AudioPluginFormatManager& formats, const juce::StringArray& customFolders)
    {
        juce::StringArray folders;

        for (int i = 0; i < formats.getNumFormats(); ++i)
        {
            const auto defaults = formats.getFormat (i)->getDefaultLocationsToSearch();

            for (int j = 0; j < defaults.getNumPaths(); ++j)
                if (QuelvoraPluginScanner::isSearchedDefaultFolder (defaults[j]))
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

    std::optional<Snapshot> beginScan (QuelvoraPluginScanner& scanner, bool rescanVerified, FolderLock::State* refusal)
    {
        if (const auto database = scanner.acquireCatalogue(); database != FolderLock::State::held)
        {
            if (refusal != nullptr)
                *refusal = database;

            return std::nullopt;
        }

        scanner.releaseLikelyContainersFromBlacklist();

        scanner.cancelRequested = false;
        scanner.scanStartMs = juce::Time::currentTimeMillis();
        Live::clearRecords (scanner);
        scanner.store.setScanning (true);

        Snapshot snapshot;

        if (rescanVerified)
        {
            snapshot = Live::list (scanner).getTypes();

            // The emptied catalogue is committed at once and its commits rotate the earlier one out of
            // the backup, so the verified entries must be on disk elsewhere before it is emptied.
            if (! snapshot.isEmpty() && ! scanner.store.setAside (snapshot))
            {
                juce::Logger::writeToLog ("[PLUGIN SCANNER] Could not set the verified catalogue aside; it stays in place for this scan.");
                return Snapshot();
            }

            Live::list (scanner).clear();
            scanner.saveDatabase();
        }

        return snapshot;
    }

    void runScan (QuelvoraPluginScanner& scanner, const juce::StringArray& searchFolders, bool rescanVerified,
                  Progress& progress, const std::function<bool()>& shouldStop)
    {
        for (int i = 0; i < scanner.formatManager.getNumFormats() && ! shouldStop(); ++i)
        {
            // The search path splits its text at ";" again.
            const juce::FileSearchPath searchPath (foldersOfFormat (scanner.formatManager, i, searchFolders).joinIntoString (";"));
            scanFormat (scanner, *scanner.formatManager.getFormat (i), searchPath, rescanVerified, progress, shouldStop);
        }

        // A failed report leaves the previous one; the scan's outcome is in the records and the
        // database either way.
        if (! writeReport (scanner, reportFile (scanner)))
            juce::Logger::writeToLog ("[PLUGIN SCANNER] Could not write the scan report.");
    }

    bool putBack (juce::KnownPluginList& list, const Snapshot& snapshot)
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
        Snapshot missing;

        for (const auto& kept : snapshot)
            if (! blacklist.contains (kept.fileOrIdentifier) && present.insert (keyOf (kept)).second)
                missing.add (kept);

        return list.addTypes (missing) > 0;
    }

    namespace
    {
        /** Puts the snapshot back when asked, commits, and removes the set-aside once the commit holds. */
        bool closeScan (QuelvoraPluginScanner& scanner, Snapshot& snapshot, bool restore)
        {
            const auto restoring = restore && putBack (Live::list (scanner), snapshot);
            snapshot.clear();

            // The commits of an interrupted rescan rotated the catalogue out of the backup as well; a
            // restored catalogue goes to both.
            const auto committed = restoring ? scanner.store.saveWithBackup (Live::list (scanner))
                                             : scanner.store.save (Live::list (scanner));

            if (! committed)
            {
                juce::Logger::writeToLog ("[PLUGIN SCANNER] Could not commit database; previous catalogue retained.");
                return false;
            }

            if (! scanner.store.discardSetAside())
                juce::Logger::writeToLog ("[PLUGIN SCANNER] Could not remove the set-aside catalogue of the last rescan.");

            return true;
        }
    }

    bool finishScan (QuelvoraPluginScanner& scanner, Snapshot& snapshot, bool restore)
    {
        const auto committed = closeScan (scanner, snapshot, restore);
        scanner.store.setScanning (false);
        scanner.releaseCatalogue();
        return committed;
    }

    void restoreInterruptedRescan (QuelvoraPluginScanner& scanner)
    {
        if (! scanner.store.files().setAside.exists())
            return;

        auto snapshot = scanner.store.setAsideDescriptions();
        juce::Logger::writeToLog ("[PLUGIN SCANNER] A rescan of verified plug-ins was cut short; its verified entries are put back.");
        closeScan (scanner, snapshot, true);
    }

    bool writeReport (const QuelvoraPluginScanner& scanner, const juce::File& file)
    {
        const auto report = scanner.createRedactedScanReport().replace ("\r\n", "\n").replaceCharacter ('\r', '\n');

        if (! file.getParentDirectory().createDirectory())
            return false;

        juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
        {
            juce::FileOutputStream out (temporary.getFile());

            if (! out.openedOk() || ! out.writeText (report, false, false, nullptr))
                return false;

            out.flush();

            if (out.getStatus().failed())
                return false;
        }

        return temporary.overwriteTargetFileWithTemporary();
    }
}
