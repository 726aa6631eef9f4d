#include "scanning/QuelvoraPluginDirectoryScanner.h"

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
QuelvoraPluginDirectoryScanner::QuelvoraPluginDirectoryScanner (juce::KnownPluginList& listToUse,
                                                                juce::AudioPluginFormat& formatToUse,
                                                                juce::FileSearchPath folders,
                                                                const juce::File& pedalFile)
    : list (listToUse), format (formatToUse), pedal (pedalFile)
{
    folders.removeRedundantPaths();
    files = format.searchPathsForPlugins (folders, true, false);

    // A file some scanner died on goes to the end, which is offered first, and is blacklisted, so the
    // pass skips it instead of dying on it again.
    const auto crashed = readPedal (pedal);

    for (const auto& entry : crashed)
        for (int i = files.size(); --i >= 0;)
            if (files[i] == entry)
                files.move (i, -1);

    applyPedalBlacklisting (list, pedal);
    remaining = files.size();
}

QuelvoraPluginDirectoryScanner::~QuelvoraPluginDirectoryScanner()
{
    list.scanFinished();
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

bool QuelvoraPluginDirectoryScanner::scanNextFile (bool dontRescan, juce::String& nameOfPlugin)
{
    if (remaining <= 0)
        return false;

    const auto file = files[--remaining];

    if (file.isNotEmpty() && ! (dontRescan && list.isListingUpToDate (file, format)))
    {
        nameOfPlugin = format.getNameOfPluginFromIdentifier (file);

        {
            const juce::ScopedLock sl (pedalFileLock());
            auto entries = readPedal (pedal);
            entries.removeString (file);
            entries.add (file);
            writePedal (pedal, entries);
        }

        juce::OwnedArray<juce::PluginDescription> found;
        list.scanAndAddFile (file, dontRescan, found, format);

        removeFromPedal (pedal, file);
    }

    return remaining > 0;
}

//==============================================================================
juce::StringArray QuelvoraPluginDirectoryScanner::readPedal (const juce::File& pedalFile)
{
    juce::StringArray entries;
    pedalFile.readLines (entries);
    entries.removeEmptyStrings();
    return entries;
}

void QuelvoraPluginDirectoryScanner::writePedal (const juce::File& pedalFile, const juce::StringArray& entries)
{
    // One entry per line in UTF-8; the framework's reader takes this as well as its own UTF-16 form.
    if (! pedalFile.replaceWithText (entries.joinIntoString ("\n"), false, false))
        juce::Logger::writeToLog ("[PLUGIN SCANNER] Could not write the scanner pedal file.");
}

void QuelvoraPluginDirectoryScanner::applyPedalBlacklisting (juce::KnownPluginList& listToApplyTo, const juce::File& pedalFile)
{
    for (const auto& entry : readPedal (pedalFile))
        listToApplyTo.addToBlacklist (entry);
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
