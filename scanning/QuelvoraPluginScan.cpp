#include "scanning/QuelvoraPluginScan.h"

#include "app/LocalizedText.h"

#include "scanning/QuelvoraPluginDirectoryScanner.h"

namespace quelvora::scan
{
    namespace
    {
        constexpr auto pedalFileName = "scanner_pedal.txt";
        constexpr auto reportFileName = "plugin_scan_report.log";

        /** The status line's name for a file: the text after its last "/" without the extension, so
            an LV2 identifier shows its last segment. */
        juce::String statusNameFor (const juce::String& fileOrIdentifier)
        {
            return fileOrIdentifier.fromLastOccurrenceOf ("/", false, false)
                                   .upToLastOccurrenceOf (".", false, false);
        }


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
            QuelvoraPluginDirectoryScanner::applyPedalBlacklisting (scanner.knownPlugins, pedal);
            scanner.releaseLikelyContainersFromBlacklist();

            QuelvoraPluginDirectoryScanner directory (scanner.knownPlugins, format, searchPath, pedal);
            juce::String name;

            while (! shouldStop())
            {
                const auto next = directory.nextFileOrIdentifier();

                // Nothing is left to examine, so there is nothing to commit either.
                if (next.isEmpty())
                    break;

                if (scanner.blacklistedFiles().contains (next))
                {
                    directory.skipNextFile();
                    continue;
                }

                const auto container = QuelvoraPluginScanner::isLikelyMultiPluginVST3ContainerPath (next);

                if (! rescanVerified && ! container && scanner.knownPlugins.getTypeForFile (next) != nullptr)
                {
                    scanner.recordScanResult (next, QuelvoraPluginScanner::ScanStatus::duplicate, duplicateDetail, 0);
                    directory.skipNextFile();
                    continue;
                }

                progress.statusChanged (scanningText (statusNameFor (next)));

                const auto more = directory.scanNextFile (! container, name);

                // A crash or kill of this process now loses at most the next file.
                scanner.saveDatabase();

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
        return scanner.paths.pluginDatabase.getChildFile (pedalFileName);
    }

    juce::File reportFile (const QuelvoraPluginScanner& scanner)
    {
        return scanner.paths.pluginDatabase.getChildFile (reportFileName);
    }

    juce::StringArray gatherSearchFolders (juce::AudioPluginFormatManager& formats, const juce::StringArray& customFolders)
    {
        juce::StringArray folders;

        for (int i = 0; i < formats.getNumFormats(); ++i)
        {
            const auto defaults = formats.getFormat (i)->getDefaultLocationsToSearch();

            for (int j = 0; j < defaults.getNumPaths(); ++j)
                folders.addIfNotAlreadyThere (defaults[j].getFullPathName(), true);
        }

        for (const auto& folder : customFolders)
            if (folder.trim().isNotEmpty())
                folders.addIfNotAlreadyThere (folder.trim(), true);

        return folders;
    }

    Snapshot beginScan (QuelvoraPluginScanner& scanner, bool rescanVerified)
    {
        scanner.releaseLikelyContainersFromBlacklist();

        scanner.cancelRequested = false;
        scanner.scanStartMs = juce::Time::currentTimeMillis();
        {
            const juce::ScopedLock sl (scanner.recordsLock);
            scanner.records.clear();
        }

        Snapshot snapshot;

        if (rescanVerified)
        {
            snapshot = scanner.knownPlugins.getTypes();
            scanner.knownPlugins.clear();
            scanner.saveDatabase();
        }

        return snapshot;
    }

    void runScan (QuelvoraPluginScanner& scanner, const juce::StringArray& searchFolders, bool rescanVerified,
                  Progress& progress, const std::function<bool()>& shouldStop)
    {
        // The search path splits its text at ";" again.
        const juce::FileSearchPath searchPath (searchFolders.joinIntoString (";"));

        for (int i = 0; i < scanner.formatManager.getNumFormats() && ! shouldStop(); ++i)
            scanFormat (scanner, *scanner.formatManager.getFormat (i), searchPath, rescanVerified, progress, shouldStop);

        // A failed report leaves the previous one; the scan's outcome is in the records and the
        // database either way.
        if (! writeReport (scanner, reportFile (scanner)))
            juce::Logger::writeToLog ("[PLUGIN SCANNER] Could not write the scan report.");
    }

    void finishScan (QuelvoraPluginScanner& scanner, Snapshot& snapshot, bool restore)
    {
        const auto restoring = restore && ! snapshot.isEmpty();

        if (restoring)
        {
            const auto present = scanner.knownPlugins.getTypes();
            const auto blacklist = scanner.blacklistedFiles();

            for (const auto& kept : snapshot)
            {
                const auto isPresent = std::any_of (present.begin(), present.end(),
                                                    [&kept] (const juce::PluginDescription& d) { return d.isDuplicateOf (kept); });

                if (! isPresent && ! blacklist.contains (kept.fileOrIdentifier))
                    scanner.knownPlugins.addType (kept);
            }
        }

        snapshot.clear();
        scanner.saveDatabase();

        if (restoring)
        {
            // The commits of the interrupted rescan rotated the catalogue out of the backup as well;
            // writing the restored catalogue once more makes the backup a copy of it too.
            {
                const juce::ScopedLock sl (scanner.store.lock);
                scanner.store.lastCommittedXml = {};
            }

            scanner.saveDatabase();
        }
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
