// Asset roots, their manifests and loose packs, gathered into one list of mount entries.
#include "assets/QuelvoraProtectedAssets.h"
#include "app/QuelvoraUserDataPaths.h"

#include <algorithm>
#include <set>

namespace quelvora::QuelvoraProtectedAssets
{
    namespace
    {
        constexpr const char* rootManifestName = ".quelvora_asset_manifest.json";
        constexpr const char* manifestFolderName = ".quelvora_asset_manifests";
        constexpr const char* metadataRelativePath = "InstrumentLibrary/library_manifest.json";

        /** A manifest is the user's and may be reached through a link; it lists one small object per
            library file, three levels deep. */
        constexpr files::DocumentLimit manifestLimit { { 16 * 1024 * 1024, files::Links::follow }, 8 };

        /** The only folders that may hold loose packs, and the only asset paths whose pack may be
            missing: the folder inside a root, in scan order, and the asset-path prefix it stands for. */
        struct SampleFolder
        {
            const char* folder;
            const char* assetPrefix;
        };

        // Each prefix is "Assets/" followed by the folder and a slash. The closing slash keeps a
        // path such as Assets/InstrumentLibraryOld/a.wav from matching, and readLoosePacks relies
        // on the seven characters of "Assets/" when it turns an asset path back into a folder.
        constexpr SampleFolder sampleFolders[] = {
            { "FactorySamples", "Assets/FactorySamples/" },
            { "InstrumentLibrary", "Assets/InstrumentLibrary/" },
            { "Default Samples", "Assets/Default Samples/" },
            { "Samples/Factory/Verdant Sample Pack", "Assets/Samples/Factory/Verdant Sample Pack/" },
        };

        bool inSampleFolder (const juce::String& assetPath)
        {
            return std::any_of (std::begin (sampleFolders), std::end (sampleFolders),
                                [&assetPath] (const SampleFolder& s) { return assetPath.startsWith (s.assetPrefix); });
        }

        bool stopRequested (const StopCheck& shouldStop) { return shouldStop && shouldStop(); }

        /** A manifest's pack path: relative, inside its root, and not a home-folder path, which the
            framework's child-file rule would resolve outside the root. */
        bool safeProtectedPath (const juce::String& protectedPath)
        {
            // The caller has already turned backslashes into slashes, so one test for a leading
            // slash covers both. The colon test refuses drive letters, and the test for two dots
            // also refuses a name such as a..b.
            return protectedPath.isNotEmpty() && ! protectedPath.startsWithChar ('/') && ! protectedPath.startsWithChar ('~')
                   && ! protectedPath.contains ("..") && ! protectedPath.containsChar (':');
        }

        /** The list being gathered: one entry per asset path (case-insensitive), newest pack first. */
        struct EntryCollector
        {
            // The caller's own vector, filled as the work goes: after a failed collectMountEntries
            // it may hold part of the list. Entries it held before the call are not in
            // indexByPath, so they are not matched for duplicates.
            std::vector<MountEntry>& entries;
            DirectoryStatCache stats;
            // Full paths of the packs passed to add, including those whose entry lost to a newer
            // pack; readLoosePacks skips them.
            std::set<juce::String> seenPacks;
            // Lower-case asset path to position in entries. The positions hold because entries are
            // only appended or replaced in place, so nothing may erase from or sort the vector
            // while it is gathered.
            std::unordered_map<std::string, size_t> indexByPath;

            // Two packs for one asset path are settled by modification time. With Assets/A.wav
            // from a pack of time 100 at position 0, a pack of time 200 for assets/a.wav takes
            // over position 0, while one of time 100 or 50 is dropped: on a tie the one added
            // first stays.
            void add (MountEntry entry)
            {
                seenPacks.insert (entry.pack.getFullPathName());

                if (const auto* info = stats.find (entry.pack))
                {
                    entry.packFileSize = info->size;
                    entry.packModTime = info->modTime;
                }
                else
                {
                    entry.packFileSize = entry.pack.getSize();
                    entry.packModTime = entry.pack.getLastModificationTime().toMilliseconds();
                }

                const auto key = entry.path.toLowerCase().toStdString();
                const auto found = indexByPath.find (key);

                if (found == indexByPath.end())
                {
                    indexByPath.emplace (key, entries.size());
                    entries.push_back (std::move (entry));
                }
                else if (entry.packModTime > entries[found->second].packModTime)
                {
                    entries[found->second] = std::move (entry);
                }
            }
        };

        // The order settles ties in add: the single manifest comes first, then the folder's
        // manifests sorted, whatever order the file system returns them in.
        juce::Array<juce::File> manifestsOf (const juce::File& root)
        {
            juce::Array<juce::File> manifests;
            const auto single = root.getChildFile (rootManifestName);
            if (single.existsAsFile())
                manifests.add (single);

            auto listed = root.getChildFile (manifestFolderName).findChildFiles (juce::File::findFiles, false, "*.json");
            listed.sort();
            manifests.addArray (listed);
            return manifests;
        }

        /** One manifest's entries; latestFormat2Time grows to the manifest's time when it is "QPAK-FILES-2". */
        bool readManifest (const juce::File& root, const juce::File& manifest, EntryCollector& collector,
                           bool& hasFormat2, juce::int64& latestFormat2Time, const StopCheck& shouldStop)
        {
            // The document is read once, within its bound; a file that cannot be read parses to nothing.
            const auto document = files::parseJsonFile (manifest, manifestLimit);
            const auto& parsed = document.value;

            if (document.refusal.isNotEmpty())
                juce::Logger::writeToLog ("[ASSETS] Refused " + document.refusal);

            // A document without a usable object ends here. As with each later false, one bad
            // manifest fails the whole collection rather than just leaving its own assets out.
            if (! parsed.isObject())
                return false;

            const auto format = parsed.getProperty ("format", {});
            const bool format2 = format.isString() && format.toString() == "QPAK-FILES-2";
            if (! format2 && ! (format.isString() && format.toString() == "QPAK-FILES-1"))
                return false;

            const auto* list = parsed.getProperty ("entries", {}).getArray();
            if (list == nullptr)
                return false;

            if (format2)
            {
                hasFormat2 = true;
                latestFormat2Time = juce::jmax (latestFormat2Time, manifest.getLastModificationTime().toMilliseconds());
            }

            for (const auto& element : *list)
            {
                if (stopRequested (shouldStop) || ! element.isObject())
                    return false;

                const auto protectedPath = element.getProperty ("protected", {}).toString().replaceCharacter ('\\', '/');
                const auto assetPath = element.getProperty ("original", {}).toString().replaceCharacter ('\\', '/');
                const auto size = static_cast<juce::int64> (element.getProperty ("size", 0));

                if (! safeProtectedPath (protectedPath) || ! safeAssetPath (assetPath) || size < 0)
                    return false;

                const auto pack = root.getChildFile (protectedPath);
                if (! pack.isAChildOf (root))
                    return false;

                // A listed pack that is absent is passed over without an entry when its asset
                // belongs to a sample folder; for any other asset it fails the manifest.
                if (collector.stats.find (pack) != nullptr)
                    collector.add ({ pack, assetPath, size, -1, 0 });
                else if (! inSampleFolder (assetPath))
                    return false;
            }

            return true;
        }

        // Adds the packs in the sample folders that no manifest brought in, taking each asset path
        // from the pack's own header. It must run after the root's manifests, which fill seenPacks
        // and set the threshold. False means a stop or the first pack that does not fit.
        bool readLoosePacks (const juce::File& root, EntryCollector& collector, bool filterOn, juce::int64 threshold,
                             const StopCheck& shouldStop)
        {
            for (const auto& sample : sampleFolders)
            {
                const auto folder = root.getChildFile (sample.folder);
                if (! folder.isDirectory())
                    continue;

                struct LoosePack
                {
                    juce::File file;
                    juce::int64 modTime;
                };
                std::vector<LoosePack> packs;

                for (const auto& item : juce::RangedDirectoryIterator (folder, true, "*.qpak", juce::File::findFiles,
                                                                       juce::File::FollowSymlinks::yes))
                    packs.push_back ({ item.getFile(), item.getModificationTime().toMilliseconds() });

                // Iteration order depends on the file system; sorting by path makes ties in add
                // come out the same on each run.
                std::sort (packs.begin(), packs.end(), [] (const LoosePack& a, const LoosePack& b)
                           { return a.file.getFullPathName() < b.file.getFullPathName(); });

                for (const auto& loose : packs)
                {
                    if (stopRequested (shouldStop))
                        return false;

                    // With the filter on, a pack no newer than the latest format 2 manifest is
                    // skipped: at threshold 1000, times 900 and 1000 are passed over and 1001 is
                    // read. The skip comes before the header is read, so an outdated pack cannot
                    // fail the scan.
                    if ((filterOn && loose.modTime <= threshold) || collector.seenPacks.count (loose.file.getFullPathName()) > 0)
                        continue;

                    MountEntry entry;
                    if (! readProtectedHeader (loose.file, entry) || ! inSampleFolder (entry.path))
                        return false;

                    // A loose pack sits in the folder its decoded file will occupy.
                    const auto expectedFolder = root.getChildFile (entry.path.substring (7)).getParentDirectory();
                    // For Assets/FactorySamples/Kits/Snare.wav, dropping the first seven
                    // characters gives FactorySamples/Kits under the root, and the pack must lie
                    // in exactly that folder. Its file name is not compared.
                    if (expectedFolder != loose.file.getParentDirectory())
                        return false;

                    collector.add (entry);
                }
            }

            return true;
        }
    }

    //==============================================================================
    const DirectoryStatCache::Info* DirectoryStatCache::find (const juce::File& file)
    {
        const auto folderPath = file.getParentDirectory().getFullPathName().toStdString();
        auto listing = folders.find (folderPath);

        // The first question about a folder lists its files; later ones are answered from that
        // listing, so files added or changed since are not seen. A missing folder is stored as an
        // empty listing and not looked at again.
        if (listing == folders.end())
        {
            std::unordered_map<std::string, Info> files;
            const auto folder = file.getParentDirectory();

            if (folder.isDirectory())
                for (const auto& item : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles,
                                                                       juce::File::FollowSymlinks::yes))
                    files.emplace (item.getFile().getFileName().toStdString(),
                                   Info { item.getFileSize(), item.getModificationTime().toMilliseconds() });

            listing = folders.emplace (folderPath, std::move (files)).first;
        }

        const auto found = listing->second.find (file.getFileName().toStdString());
        return found != listing->second.end() ? &found->second : nullptr;
    }

    //==============================================================================
    void appendUniqueRoot (std::vector<juce::File>& roots, const juce::File& folder)
    {
        if (folder.isDirectory() && std::find (roots.begin(), roots.end(), folder) == roots.end())
            roots.push_back (folder);
    }

    // The order of the roots counts: collectMountEntries takes the metadata file from the first
    // root that has one, and packs of equal time are won by the earlier root. The folders under
    // Packs come first, then the user's own, then those around the executable.
    std::vector<juce::File> deploymentAssetRootsFor (const juce::File& executable, const juce::File& userRoot)
    {
        std::vector<juce::File> roots;
        const auto packs = userRoot.getChildFile ("ProtectedContent").getChildFile ("Packs");

        if (packs.isDirectory())
        {
            auto folders = packs.findChildFiles (juce::File::findDirectories, false, "*", juce::File::FollowSymlinks::yes);
            std::sort (folders.begin(), folders.end(), [] (const juce::File& a, const juce::File& b)
                       { return a.getFileName().compareIgnoreCase (b.getFileName()) < 0; });

            for (const auto& folder : folders)
            {
                const auto name = folder.getFileName();
                // Matched anywhere in the name and in any case, so Drums.previous and
                // Drums.DOWNLOAD-STAGING-2 are both left out.
                if (name.containsIgnoreCase (".download-staging") || name.containsIgnoreCase (".previous"))
                    continue;

                appendUniqueRoot (roots, folder.getChildFile ("Assets"));
            }
        }

        const auto exeDir = executable.getParentDirectory();
        appendUniqueRoot (roots, userRoot.getChildFile ("ProtectedContent").getChildFile ("Assets"));
        appendUniqueRoot (roots, userRoot.getChildFile ("Assets"));
        appendUniqueRoot (roots, exeDir.getChildFile ("Assets"));
        appendUniqueRoot (roots, exeDir.getChildFile ("share/Quelvora/Assets"));
        appendUniqueRoot (roots, exeDir.getParentDirectory().getChildFile ("share/Quelvora/Assets"));

        const auto contents = exeDir.getParentDirectory();
        // The macOS bundle layout: for /Apps/Q.app/Contents/MacOS/Q the roots are
        // /Apps/Q.app/Contents/Resources/Assets and /Apps/Assets, beside the bundle.
        if (contents.getFileName() == "Contents")
        {
            appendUniqueRoot (roots, contents.getChildFile ("Resources/Assets"));
            appendUniqueRoot (roots, contents.getParentDirectory().getSiblingFile ("Assets"));
        }

        return roots;
    }

    // A library counts as shipped when a root outside the user's data folder has the single
    // manifest or the manifest folder; loose packs alone do not count.
    bool executableShipsLibrary (const std::vector<juce::File>& roots)
    {
        const auto userRoot = QuelvoraUserDataPaths().configRoot;

        return std::any_of (roots.begin(), roots.end(), [&userRoot] (const juce::File& root)
        {
            return root != userRoot && ! root.isAChildOf (userRoot)
                   && (root.getChildFile (rootManifestName).existsAsFile() || root.getChildFile (manifestFolderName).isDirectory());
        });
    }

    // Goes through the roots in order with one collector for all of them, so an asset path found
    // in several roots ends as one entry. False stands for a stop and a fault alike, and leaves
    // entries and metadataFile as far as they got.
    bool collectMountEntries (const std::vector<juce::File>& roots, std::vector<MountEntry>& entries,
                              juce::File& metadataFile, const StopCheck& shouldStop)
    {
        EntryCollector collector { entries, {}, {}, {} };

        for (const auto& root : roots)
        {
            if (stopRequested (shouldStop))
                return false;

            const auto metadata = root.getChildFile (metadataRelativePath);
            // The first root that has the file supplies it, and a metadataFile already set by the
            // caller is kept. An empty digest fails the whole call; the digest is not used
            // otherwise here.
            if (metadataFile == juce::File() && metadata.existsAsFile())
            {
                if (boundedFileDigest (metadata, metadataFileLimit).isEmpty())
                    return false;
                metadataFile = metadata;
            }

            // Fresh for each root, so the manifest times of one root do not filter the loose packs
            // of another.
            bool hasFormat2 = false;
            juce::int64 latestFormat2Time = 0;

            for (const auto& manifest : manifestsOf (root))
                if (! readManifest (root, manifest, collector, hasFormat2, latestFormat2Time, shouldStop))
                    return false;

            const bool filterOn = hasFormat2 && latestFormat2Time > 0;
            if (! readLoosePacks (root, collector, filterOn, latestFormat2Time, shouldStop))
                return false;
        }

        return true;
    }
}
