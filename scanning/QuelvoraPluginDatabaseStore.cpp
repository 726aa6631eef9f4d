#include "scanning/QuelvoraPluginDatabaseStore.h"

namespace
{
    constexpr const char* catalogueTag = "KNOWNPLUGINS";
    constexpr const char* blacklistedTag = "BLACKLISTED";

    /** Output buffer of the temporary database file. */
    constexpr size_t writeBufferBytes = 32768;

    /** The slots of the table that lets descriptions of one file share one path string. */
    constexpr int sharedPathSlots = 101;

    std::unique_ptr<juce::XmlElement> parseCatalogue (const juce::File& file)
    {
        if (! file.existsAsFile())
            return {};

        auto root = juce::parseXML (file);

        if (root == nullptr || ! root->hasTagName (catalogueTag))
            return {};

        return root;
    }

    /** A file can be written in place: it has a name and a folder, which exists or can be made. */
    bool prepareFolderOf (const juce::File& target)
    {
        if (target == juce::File() || target.getFileName().isEmpty())
            return false;

        const auto folder = target.getParentDirectory();

        if (folder == juce::File() || folder == target)
            return false;

        return folder.isDirectory() || folder.createDirectory().wasOk();
    }

    /** Replaces the backup with a verified copy of the database. */
    bool refreshBackup (const juce::File& database, const juce::File& backup)
    {
        if (! prepareFolderOf (backup))
            return false;

        juce::TemporaryFile copy (backup, juce::TemporaryFile::useHiddenFile);

        return database.copyFileTo (copy.getFile())
            && copy.getFile().getSize() == database.getSize()
            && copy.overwriteTargetFileWithTemporary();
    }

    bool writeText (const juce::File& file, const juce::String& text)
    {
        juce::FileOutputStream out (file, writeBufferBytes);

        if (! out.openedOk())
            return false;

        if (! out.write (text.toRawUTF8(), text.getNumBytesAsUTF8()))
            return false;

        out.flush();
        return ! out.getStatus().failed();
    }

    bool holdsExactly (const juce::File& file, const juce::String& text)
    {
        return file.existsAsFile()
            && file.getSize() == (juce::int64) text.getNumBytesAsUTF8()
            && file.loadFileAsString() == text;
    }
}

//==============================================================================
juce::File QuelvoraPluginDatabaseStore::backupFileFor (const juce::File& database)
{
    return database.getSiblingFile (database.getFileName() + ".backup");
}

bool QuelvoraPluginDatabaseStore::holdsCatalogue (const juce::File& file)
{
    return parseCatalogue (file) != nullptr;
}

bool QuelvoraPluginDatabaseStore::fill (juce::KnownPluginList& list, const juce::XmlElement& root, const Filter& filter)
{
    list.clear();
    list.clearBlacklistedFiles();

    juce::HashMap<juce::String, juce::String> sharedPaths (sharedPathSlots);
    bool dropped = false;

    for (auto* element : root.getChildIterator())
    {
        if (element->hasTagName (blacklistedTag))
        {
            list.addToBlacklist (element->getStringAttribute ("id"));
            continue;
        }

        juce::PluginDescription description;

        if (! description.loadFromXml (*element))
            continue;

        if (sharedPaths.contains (description.fileOrIdentifier))
            description.fileOrIdentifier = sharedPaths[description.fileOrIdentifier];
        else
            sharedPaths.set (description.fileOrIdentifier, description.fileOrIdentifier);

        if (filter == nullptr || filter (description))
            list.addType (description);
        else
            dropped = true;
    }

    return dropped;
}

void QuelvoraPluginDatabaseStore::load (juce::KnownPluginList& list, const Filter& filter)
{
    const juce::ScopedLock sl (lock);

    bool dropped = false;
    recoveredFromBackup = false;

    if (auto root = parseCatalogue (databaseFile))
    {
        dropped = fill (list, *root, filter);
    }
    else if (auto backupRoot = parseCatalogue (backupFileFor (databaseFile)))
    {
        recoveredFromBackup = true;
        dropped = fill (list, *backupRoot, filter);
    }
    else
    {
        list.clear();
        list.clearBlacklistedFiles();
    }

    if (dropped)
        lastCommittedXml = {};
    else if (auto xml = list.createXml())
        lastCommittedXml = xml->toString();
}

bool QuelvoraPluginDatabaseStore::save (const juce::KnownPluginList& list)
{
    const juce::ScopedLock sl (lock);

    const auto xml = list.createXml();

    if (xml == nullptr)
        return false;

    const auto text = xml->toString();

    if (text == lastCommittedXml)
    {
        if (! recoveredFromBackup)
            return true;

        // The catalogue came from the backup; once the database is valid again (repaired by someone
        // else meanwhile) there is nothing to write.
        if (holdsCatalogue (databaseFile))
        {
            recoveredFromBackup = false;
            return true;
        }
    }

    // A database that is not a valid catalogue is never copied over the backup, which keeps the last
    // valid one.
    const bool oldValid = holdsCatalogue (databaseFile);

    if (! prepareFolderOf (databaseFile))
        return false;

    if (oldValid && ! refreshBackup (databaseFile, backupFileFor (databaseFile)))
        return false;

    juce::TemporaryFile written (databaseFile, juce::TemporaryFile::useHiddenFile);

    if (! writeText (written.getFile(), text))
        return false;

    if (beforeVerifyForTesting != nullptr)
        beforeVerifyForTesting (written.getFile());

    if (! holdsExactly (written.getFile(), text) || ! written.overwriteTargetFileWithTemporary())
        return false;

    lastCommittedXml = text;
    recoveredFromBackup = false;
    return true;
}
