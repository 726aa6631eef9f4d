#include "scanning/QuelvoraPluginDirectoryScanner.h"

#include "scanning/QuelvoraScannerFiles.h"

#include "app/XmlText.h"

#include <set>
#include <sys/stat.h>
#include <vector>

namespace
{
    /** Guards every read-change-write of a pedal file: the scan thread's entries around each scan, and
        the message thread's removal when the user takes a file off the blacklist. */
    juce::CriticalSection& pedalFileLock()
    {
        static juce::CriticalSection lock;
        return lock;
    }
}

//==============================================================================
bool QuelvoraPluginDirectoryScanner::walksFolders (juce::AudioPluginFormat& format)
{
    return format.getName() == "VST3";
}

namespace
{
    /** Whether a path names a file or folder not met before under another path; an identifier that
        names nothing on disk always counts as new. */
    class RealFiles
    {
    public:
        bool firstVisit (const juce::File& file)
        {
            struct stat info {};
            return stat (file.getFullPathName().toRawUTF8(), &info) != 0 || seen.emplace (info.st_dev, info.st_ino).second;
        }

    private:
        std::set<std::pair<dev_t, ino_t>> seen;
    };
}

juce::StringArray QuelvoraPluginDirectoryScanner::onePerRealFile (const juce::StringArray& found)
{
    RealFiles real;
    juce::StringArray kept;

    for (const auto& entry : found)
        if (! juce::File::isAbsolutePath (entry) || real.firstVisit (juce::File (entry)))
            kept.add (entry);

    return kept;
}

juce::StringArray QuelvoraPluginDirectoryScanner::findPluginFiles (juce::AudioPluginFormat& format,
                                                                  const juce::FileSearchPath& folders)
{
    // What the framework's own search does (a folder that is no plug-in is searched in turn), except
    // that links are followed to each real folder and file once: a link to its own folder, or two
    // links to each other's parents, would otherwise list the same plug-ins under ever longer paths.
    RealFiles real;
    const auto firstVisit = [&real] (const juce::File& file) { return real.firstVisit (file); };

    // Folders reached through a link wait until every folder reachable without one is walked, so a
    // plug-in is listed under a path without links whenever it has one.
    juce::StringArray found;
    std::vector<juce::File> pending, linked;

    for (int i = folders.getNumPaths(); --i >= 0;)
        pending.push_back (folders[i]);

    while (! pending.empty() || ! linked.empty())
    {
        auto& stack = ! pending.empty() ? pending : linked;
        const auto throughLink = &stack == &linked;
        const auto folder = stack.back();
        stack.pop_back();

        if (! folder.isDirectory() || ! firstVisit (folder))
            continue;

        std::vector<juce::File> subfolders, linkedSubfolders;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        {
            const auto file = entry.getFile();

            if (format.fileMightContainThisPluginType (file.getFullPathName()))
            {
                if (firstVisit (file))
                    found.add (file.getFullPathName());
            }
            else if (entry.isDirectory())
            {
                (throughLink || file.isSymbolicLink() ? linkedSubfolders : subfolders).push_back (file);
            }
        }

        // Depth first, in the order the folder lists them.
        pending.insert (pending.end(), subfolders.rbegin(), subfolders.rend());
        linked.insert (linked.end(), linkedSubfolders.rbegin(), linkedSubfolders.rend());
    }

    return found;
}

QuelvoraPluginDirectoryScanner::QuelvoraPluginDirectoryScanner (juce::KnownPluginList& listToUse,
                                                                juce::AudioPluginFormat& formatToUse,
                                                                juce::FileSearchPath folders,
                                                                const juce::File& pedalFile)
    : catalogue (listToUse), scannedFormat (formatToUse), pedal (pedalFile)
{
    folders.removeRedundantPaths();
    // The framework's VST3 search follows links without end; the CLAP search stops at its depth
    // limit, but may reach one file under several paths.
    files = walksFolders (scannedFormat) ? findPluginFiles (scannedFormat, folders)
                                         : onePerRealFile (scannedFormat.searchPathsForPlugins (folders, true, false));

    // A file some scanner died on goes to the end, which is offered first, and is blacklisted, so the
    // pass skips it instead of dying on it again.
    const auto crashed = readPedal (pedal);

    for (const auto& entry : crashed)
        for (int i = files.size(); --i >= 0;)
            if (files[i] == entry)
                files.move (i, -1);

    applyPedalBlacklisting (catalogue, pedal);
    remaining = files.size();
}

QuelvoraPluginDirectoryScanner::~QuelvoraPluginDirectoryScanner()
{
    catalogue.scanFinished();
}

juce::String QuelvoraPluginDirectoryScanner::nextFileOrIdentifier() const
{
    return remaining > 0 ? files[remaining - 1] : juce::String();
}

juce::StringArray QuelvoraPluginDirectoryScanner::filesInScanOrder() const
{
    juce::StringArray order;

    for (int i = files.size(); --i >= 0;)
        order.add (files[i]);

    return order;
}

double QuelvoraPluginDirectoryScanner::getProgress() const
{
    return files.isEmpty() ? 1.0 : 1.0 - (double) remaining / (double) files.size();
}

bool QuelvoraPluginDirectoryScanner::skipNextFile()
{
    if (remaining > 0)
        --remaining;

    return remaining > 0;
}

bool QuelvoraPluginDirectoryScanner::scanNextFile (bool dontRescan, juce::String& nameOfPlugin,
                                                   QuelvoraPluginDatabaseStore::ScanOutcome* outcome)
{
    if (remaining <= 0)
        return false;

    const auto file = files[--remaining];

    if (file.isNotEmpty() && ! (dontRescan && catalogue.isListingUpToDate (file, scannedFormat)))
    {
        nameOfPlugin = scannedFormat.getNameOfPluginFromIdentifier (file);
        addToPedal (pedal, file);

        juce::OwnedArray<juce::PluginDescription> found;
        catalogue.scanAndAddFile (file, dontRescan, found, scannedFormat);

        removeFromPedal (pedal, file);

        if (outcome != nullptr)
        {
            // What the list did with the file: blacklisted it when the scanner said no, and added
            // (or replaced in place) each description found, in this order.
            outcome->fileOrIdentifier = file;
            outcome->blacklisted = catalogue.getBlacklistedFiles().contains (file);
            outcome->found.clearQuick();

            for (const auto* description : found)
                outcome->found.add (*description);
        }
    }

    return remaining > 0;
}

//==============================================================================
juce::StringArray QuelvoraPluginDirectoryScanner::readPedal (const juce::File& pedalFile)
{
    auto entries = QuelvoraScannerFiles::readLines (pedalFile);
    entries.removeEmptyStrings();
    return entries;
}

void QuelvoraPluginDirectoryScanner::writePedal (const juce::File& pedalFile, const juce::StringArray& entries)
{
    // A pedal without entries is no file at all, which reads the same: removing it is one step, where
    // writing an empty file goes through a temporary file, after every examined file.
    if (entries.isEmpty() && (pedalFile.deleteFile() || ! pedalFile.exists()))
        return;

    // One entry per line in UTF-8; the framework's reader takes this as well as its own UTF-16 form.
    if (! pedalFile.replaceWithText (entries.joinIntoString ("\n"), false, false))
        juce::Logger::writeToLog ("[PLUGIN SCANNER] Could not write the scanner pedal file.");
}

void QuelvoraPluginDirectoryScanner::applyPedalBlacklisting (juce::KnownPluginList& listToApplyTo, const juce::File& pedalFile)
{
    // A path the database cannot hold is never hostable, so no scan of it can have ended the process.
    for (const auto& entry : readPedal (pedalFile))
        if (quelvora::xmltext::canBeWritten (entry))
            listToApplyTo.addToBlacklist (entry);
}

void QuelvoraPluginDirectoryScanner::addToPedal (const juce::File& pedalFile, const juce::String& fileOrIdentifier)
{
    const juce::ScopedLock sl (pedalFileLock());
    auto entries = readPedal (pedalFile);
    entries.removeString (fileOrIdentifier);
    entries.add (fileOrIdentifier);
    writePedal (pedalFile, entries);
}

bool QuelvoraPluginDirectoryScanner::removeFromPedal (const juce::File& pedalFile, const juce::String& fileOrIdentifier)
{
    const juce::ScopedLock sl (pedalFileLock());
    auto entries = readPedal (pedalFile);

    if (! entries.contains (fileOrIdentifier))
        return false;

    entries.removeString (fileOrIdentifier);
    writePedal (pedalFile, entries);
    return true;
}
