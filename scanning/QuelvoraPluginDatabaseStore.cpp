#include "scanning/QuelvoraPluginDatabaseStore.h"

#include <algorithm>
#include <cstring>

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

    /** The file's bytes are exactly the text's UTF-8 bytes. */
    bool holdsExactly (const juce::File& file, const juce::String& text)
    {
        const auto size = text.getNumBytesAsUTF8();

        if (! file.existsAsFile() || file.getSize() != (juce::int64) size)
            return false;

        juce::MemoryBlock bytes;
        return file.loadFileAsData (bytes) && bytes.getSize() == size && std::memcmp (bytes.getData(), text.toRawUTF8(), size) == 0;
    }
}

//==============================================================================
QuelvoraPluginDatabaseStore::Catalogue QuelvoraPluginDatabaseStore::catalogueOf (const juce::KnownPluginList& list)
{
    return { list.getTypes(), list.getBlacklistedFiles() };
}

juce::String QuelvoraPluginDatabaseStore::textOf (const Catalogue& catalogue)
{
    // The framework's own known-plug-in form, as KnownPluginList::createXml writes it: the descriptions,
    // then the blacklist. Built back to front, since prepending a child is the cheap end of the list.
    juce::XmlElement root (catalogueTag);

    for (int i = catalogue.blacklist.size(); --i >= 0;)
    {
        auto blacklisted = std::make_unique<juce::XmlElement> (blacklistedTag);
        blacklisted->setAttribute ("id", catalogue.blacklist[i]);
        root.prependChildElement (blacklisted.release());
    }

    for (int i = catalogue.types.size(); --i >= 0;)
        root.prependChildElement (catalogue.types.getReference (i).createXml().release());

    return root.toString();
}

bool QuelvoraPluginDatabaseStore::sameCatalogue (const Catalogue& a, const Catalogue& b)
{
    // Every field that the database form holds. Copies of an unchanged list share their strings, so
    // most comparisons end at the first pointer test.
    const auto sameDescription = [] (const juce::PluginDescription& x, const juce::PluginDescription& y)
    {
        return x.name == y.name && x.descriptiveName == y.descriptiveName && x.pluginFormatName == y.pluginFormatName
            && x.category == y.category && x.manufacturerName == y.manufacturerName && x.version == y.version
            && x.fileOrIdentifier == y.fileOrIdentifier && x.uniqueId == y.uniqueId && x.deprecatedUid == y.deprecatedUid
            && x.isInstrument == y.isInstrument && x.numInputChannels == y.numInputChannels
            && x.numOutputChannels == y.numOutputChannels && x.hasSharedContainer == y.hasSharedContainer
            && x.hasARAExtension == y.hasARAExtension
            && x.lastFileModTime.toMilliseconds() == y.lastFileModTime.toMilliseconds()
            && x.lastInfoUpdateTime.toMilliseconds() == y.lastInfoUpdateTime.toMilliseconds();
    };

    return a.blacklist == b.blacklist
        && std::equal (a.types.begin(), a.types.end(), b.types.begin(), b.types.end(), sameDescription);
}

void QuelvoraPluginDatabaseStore::rememberCommitted (Catalogue catalogue, const juce::String& text)
{
    committedCatalogue = std::move (catalogue);
    committedCatalogueText = text;
    lastCommittedXml = text;
}

bool QuelvoraPluginDatabaseStore::holdsOwnText() const
{
    return lastCommittedXml.isNotEmpty()
        && lastCommittedXml.getCharPointer().getAddress() == committedCatalogueText.getCharPointer().getAddress();
}

bool QuelvoraPluginDatabaseStore::isCommitted (const Catalogue& catalogue) const
{
    return holdsOwnText() && sameCatalogue (catalogue, committedCatalogue);
}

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
    {
        lastCommittedXml = {};
    }
    else
    {
        auto loaded = catalogueOf (list);
        const auto text = textOf (loaded);
        rememberCommitted (std::move (loaded), text);
    }
}

bool QuelvoraPluginDatabaseStore::save (const juce::KnownPluginList& list)
{
    const juce::ScopedLock sl (lock);

    auto catalogue = catalogueOf (list);
    const auto unchanged = isCommitted (catalogue);
    const auto text = unchanged ? lastCommittedXml : textOf (catalogue);

    if (unchanged || text == lastCommittedXml)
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
    // valid one. The file this store wrote last is known to be one without parsing it.
    const bool oldValid = (holdsOwnText() && holdsExactly (databaseFile, lastCommittedXml)) || holdsCatalogue (databaseFile);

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

    rememberCommitted (std::move (catalogue), text);
    recoveredFromBackup = false;
    return true;
}
