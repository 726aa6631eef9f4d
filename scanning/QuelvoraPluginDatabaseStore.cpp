#include "scanning/QuelvoraPluginDatabaseStore.h"

#include "app/BoundedFileReading.h"
#include "app/XmlText.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    constexpr const char* catalogueTag = "KNOWNPLUGINS";
    constexpr const char* blacklistedTag = "BLACKLISTED";

    /** Output buffer of the temporary database file. */
    constexpr size_t writeBufferBytes = 32768;

    /** The slots of the table that lets descriptions of one file share one path string. */
    constexpr int sharedPathSlots = 101;

    /** The database, its backup and its set-aside file: only this program writes their folder, and a
        catalogue is flat (the root, its descriptions, nothing below them), however many plug-ins it
        holds. */
    constexpr quelvora::files::DocumentLimit catalogueLimit { { 64 * 1024 * 1024, quelvora::files::Links::refuse }, 8 };

    constexpr const char* journalTag = "SCANJOURNAL";
    constexpr const char* examinedTag = "EXAMINED";

    /** The journal: the root, one element per examined file, and that file's descriptions in it. Its
        outcomes are folded in once a second or at a megabyte, but one container may add thousands of
        descriptions, so it is allowed what a catalogue is. */
    constexpr quelvora::files::DocumentLimit journalLimit { catalogueLimit.read, 3 };

    /** The document a file holds when its root has the tag, and the file's text; refusal says why a
        file that is there was not read or parsed. */
    std::unique_ptr<juce::XmlElement> parseDocument (const juce::File& file, const char* rootTag,
                                                     const quelvora::files::DocumentLimit& limit,
                                                     juce::String& text, juce::String& refusal)
    {
        const auto read = quelvora::files::readTextFile (file, limit.read);
        refusal = read.refusal;

        if (! read.wasRead())
            return {};

        text = read.text;
        auto parsed = quelvora::files::parseXmlText (text, limit.maxDepth);

        if (parsed.refusal.isNotEmpty())
            refusal = file.getFullPathName() + " " + parsed.refusal;

        if (parsed.root == nullptr || ! parsed.root->hasTagName (rootTag))
            return {};

        return std::move (parsed.root);
    }

    /** The catalogue a file holds, and the file's text; refusal says why a file that is there was not
        read or parsed. */
    std::unique_ptr<juce::XmlElement> parseCatalogue (const juce::File& file, juce::String& text, juce::String& refusal)
    {
        return parseDocument (file, catalogueTag, catalogueLimit, text, refusal);
    }

    std::unique_ptr<juce::XmlElement> parseCatalogue (const juce::File& file)
    {
        juce::String text, refusal;
        return parseCatalogue (file, text, refusal);
    }

    /** The whole of a database file, read within the catalogue's bound. */
    bool readCatalogueBytes (const juce::File& file, juce::MemoryBlock& bytes)
    {
        auto read = quelvora::files::readFile (file, catalogueLimit.read);
        bytes = std::move (read.bytes);
        return read.wasRead();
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

    /** Replaces the backup with a verified copy of the database, whose bytes the commit has read: they go
        to a hidden temporary file beside the backup, which then replaces it. Unlike the database, the
        copy is not synced to the disk before the move: it only has to outlive a killed process, and a
        commit that syncs the backup as well spends most of a scan's commit time waiting for the disk. */
    bool refreshBackup (const juce::File& database, const juce::MemoryBlock& databaseBytes, const juce::File& backup)
    {
        if (! prepareFolderOf (backup) || (juce::int64) databaseBytes.getSize() != database.getSize())
            return false;

        juce::TemporaryFile copy (backup, juce::TemporaryFile::useHiddenFile);

        {
            juce::FileOutputStream out (copy.getFile(), writeBufferBytes);

            if (! out.openedOk() || ! out.write (databaseBytes.getData(), databaseBytes.getSize()) || out.getStatus().failed())
                return false;
        }

        return copy.getFile().getSize() == database.getSize()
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

    /** The bytes are exactly the text's UTF-8 bytes. */
    bool sameBytes (const juce::MemoryBlock& bytes, const juce::String& text)
    {
        const auto size = text.getNumBytesAsUTF8();
        return bytes.getSize() == size && std::memcmp (bytes.getData(), text.toRawUTF8(), size) == 0;
    }

    /** The file's bytes are exactly the text's UTF-8 bytes. */
    bool holdsExactly (const juce::File& file, const juce::String& text)
    {
        const auto size = (juce::int64) text.getNumBytesAsUTF8();

        if (! file.existsAsFile() || file.getSize() != size)
            return false;

        const auto read = quelvora::files::readFile (file, { size, quelvora::files::Links::refuse });
        return read.wasRead() && sameBytes (read.bytes, text);
    }

    /** Writes the text to a hidden temporary file beside the target, reads it back, and only then
        moves it over the target; the target is untouched on any failure. */
    bool replaceVerified (const juce::File& target, const juce::String& text,
                          const std::function<void (const juce::File&)>& beforeVerify = {})
    {
        juce::TemporaryFile written (target, juce::TemporaryFile::useHiddenFile);

        if (! writeText (written.getFile(), text))
            return false;

        if (beforeVerify != nullptr)
            beforeVerify (written.getFile());

        return holdsExactly (written.getFile(), text) && written.overwriteTargetFileWithTemporary();
    }

    /** The bytes of a file parse as a catalogue, decoded as every file's text is. */
    bool isCatalogue (const juce::MemoryBlock& bytes)
    {
        const auto decoded = quelvora::files::decodeText (bytes.getData(), bytes.getSize());

        if (decoded.fault.isNotEmpty())
            return false;

        const auto root = quelvora::files::parseXmlText (decoded.text, catalogueLimit.maxDepth).root;
        return root != nullptr && root->hasTagName (catalogueTag);
    }
}

//==============================================================================
QuelvoraPluginDatabaseStore::QuelvoraPluginDatabaseStore (const juce::File& database)
    : databaseFile (database)
{
}

QuelvoraPluginDatabaseStore::Catalogue QuelvoraPluginDatabaseStore::catalogueOf (const juce::KnownPluginList& list)
{
    return { list.getTypes(), list.getBlacklistedFiles() };
}

namespace
{
    constexpr const char* newLine = "\r\n";

    /** A child element's text as the framework writes it one level inside the root: the element's own
        text, every line moved two blanks in. The framework wraps attribute lists by their own length,
        not by the column, so the indentation changes nothing else. */
    juce::String nestedElementText (const juce::XmlElement& element)
    {
        juce::MemoryOutputStream own;
        element.writeTo (own, juce::XmlElement::TextFormat().withoutHeader());

        const auto* text = static_cast<const char*> (own.getData());
        auto size = own.getDataSize();

        if (size >= 2 && text[size - 2] == '\r' && text[size - 1] == '\n')
            size -= 2;

        juce::MemoryOutputStream nested (size + 64);
        nested.write ("  ", 2);
        size_t lineStart = 0;

        for (size_t i = 0; i + 1 < size; ++i)
        {
            if (text[i] == '\r' && text[i + 1] == '\n')
            {
                nested.write (text + lineStart, i + 2 - lineStart);
                nested.write ("  ", 2);
                lineStart = ++i + 1;
            }
        }

        nested.write (text + lineStart, size - lineStart);
        return nested.toUTF8();
    }

    /** Above one new description in this many, the whole document is written in one pass. */
    constexpr int wholeDocumentShare = 4;

    /** The children's texts of a catalogue document in the framework's form, in order; empty when the
        text is not laid out so. Each child starts a line of its own with two blanks and "<"; a wrapped
        attribute line starts with more blanks, and an attribute value never holds a line break. */
    juce::StringArray childTextsOf (const juce::String& document)
    {
        const juce::String opening = juce::String ("<") + catalogueTag + ">";
        const juce::String closing = juce::String (newLine) + "</" + catalogueTag + ">";
        const juce::String childStart = juce::String (newLine) + "  <";

        const auto* text = document.toRawUTF8();
        const auto* first = std::strstr (text, opening.toRawUTF8());
        const auto* last = first != nullptr ? std::strstr (first, closing.toRawUTF8()) : nullptr;
        juce::StringArray children;

        if (last == nullptr)
            return children;

        const auto* start = std::strstr (first, childStart.toRawUTF8());

        while (start != nullptr && start < last)
        {
            start += 2;
            const auto* next = std::strstr (start, childStart.toRawUTF8());
            const auto* end = (next != nullptr && next < last) ? next : last;
            children.add (juce::String (juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (end)));
            start = next;
        }

        return children;
    }

    /** The text that KnownPluginList::createXml followed by XmlElement::toString gives for a root
        holding these children's texts, in order. */
    juce::String catalogueDocument (const juce::StringArray& childTexts)
    {
        juce::MemoryOutputStream out;
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" << newLine << newLine << "<" << catalogueTag;

        if (childTexts.isEmpty())
        {
            out << "/>" << newLine;
            return out.toUTF8();
        }

        out << ">";

        for (const auto& child : childTexts)
            out << newLine << child;

        out << newLine << "</" << catalogueTag << ">" << newLine;
        return out.toUTF8();
    }
}

juce::String QuelvoraPluginDatabaseStore::textOf (const Catalogue& catalogue)
{
    // The framework's own known-plug-in form: the descriptions, then the blacklist. A scan commits after
    // every file, so nearly every description is one the previous commit wrote already; its text is
    // taken from there and only new or changed descriptions are serialised. To find them, the previous
    // commit's descriptions are walked alongside: one added since sits in front of the one it was
    // written before (the framework's list puts new ones first), and a removed or changed one is stepped
    // over. When much of the catalogue is new, the framework writes the whole document in one pass,
    // which is quicker, and the children's texts are kept from it for the next commit.
    const auto& previous = serialisedDescriptions;
    const auto numTypes = catalogue.types.size();
    const auto wholeDocumentAbove = numTypes / wholeDocumentShare;
    size_t cursor = 0;

    const auto matchesPrevious = [&] (size_t index, int type)
    {
        return index < previous.size() && sameDescription (previous[index].description, catalogue.types.getReference (type));
    };

    std::vector<const juce::String*> known ((size_t) numTypes, nullptr);
    int unknown = 0;

    for (int type = 0; type < numTypes && unknown <= wholeDocumentAbove; ++type)
    {
        if (matchesPrevious (cursor, type))
        {
            known[(size_t) type] = &previous[cursor++].text;
        }
        else if (matchesPrevious (cursor + 1, type))
        {
            known[(size_t) type] = &previous[cursor + 1].text;
            cursor += 2;
        }
        else
        {
            ++unknown;

            if (! (type + 1 < numTypes && matchesPrevious (cursor, type + 1)))
                ++cursor;
        }
    }

    std::vector<SerialisedDescription> serialised;
    serialised.reserve ((size_t) numTypes);

    if (unknown > wholeDocumentAbove)
    {
        juce::XmlElement root (catalogueTag);

        for (int i = catalogue.blacklist.size(); --i >= 0;)
        {
            auto blacklisted = std::make_unique<juce::XmlElement> (blacklistedTag);
            blacklisted->setAttribute ("id", catalogue.blacklist[i]);
            root.prependChildElement (blacklisted.release());
        }

        for (int i = numTypes; --i >= 0;)
            root.prependChildElement (catalogue.types.getReference (i).createXml().release());

        const auto document = root.toString();
        const auto children = childTextsOf (document);

        if (children.size() == numTypes + catalogue.blacklist.size())
            for (int i = 0; i < numTypes; ++i)
                serialised.push_back ({ catalogue.types.getReference (i), children[i] });

        serialisedDescriptions = std::move (serialised);
        return document;
    }

    juce::StringArray childTexts;
    childTexts.ensureStorageAllocated (numTypes + catalogue.blacklist.size());

    for (int i = 0; i < numTypes; ++i)
    {
        const auto& description = catalogue.types.getReference (i);
        const auto* text = known[(size_t) i];
        serialised.push_back ({ description, text != nullptr ? *text : nestedElementText (*description.createXml()) });
        childTexts.add (serialised.back().text);
    }

    for (const auto& file : catalogue.blacklist)
    {
        juce::XmlElement blacklisted (blacklistedTag);
        blacklisted.setAttribute ("id", file);
        childTexts.add (nestedElementText (blacklisted));
    }

    serialisedDescriptions = std::move (serialised);
    return catalogueDocument (childTexts);
}

bool QuelvoraPluginDatabaseStore::sameDescription (const juce::PluginDescription& x, const juce::PluginDescription& y)
{
    // Every field that the database form holds. Copies of an unchanged list share their strings, so
    // most comparisons end at the first pointer test.
    return x.name == y.name && x.descriptiveName == y.descriptiveName && x.pluginFormatName == y.pluginFormatName
        && x.category == y.category && x.manufacturerName == y.manufacturerName && x.version == y.version
        && x.fileOrIdentifier == y.fileOrIdentifier && x.uniqueId == y.uniqueId && x.deprecatedUid == y.deprecatedUid
        && x.isInstrument == y.isInstrument && x.numInputChannels == y.numInputChannels
        && x.numOutputChannels == y.numOutputChannels && x.hasSharedContainer == y.hasSharedContainer
        && x.hasARAExtension == y.hasARAExtension
        && x.lastFileModTime.toMilliseconds() == y.lastFileModTime.toMilliseconds()
        && x.lastInfoUpdateTime.toMilliseconds() == y.lastInfoUpdateTime.toMilliseconds();
}

bool QuelvoraPluginDatabaseStore::sameCatalogue (const Catalogue& a, const Catalogue& b)
{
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


bool QuelvoraPluginDatabaseStore::holdsCatalogue (const juce::File& file)
{
    return parseCatalogue (file) != nullptr;
}

bool QuelvoraPluginDatabaseStore::fill (juce::KnownPluginList& list, const juce::XmlElement& root, const Filter& filter)
{
    list.clear();
    list.clearBlacklistedFiles();

    juce::HashMap<juce::String, juce::String> sharedPaths (sharedPathSlots);
    juce::Array<juce::PluginDescription> kept;
    bool dropped = false;

    for (auto* element : root.getChildIterator())
    {
        if (element->hasTagName (blacklistedTag))
        {
            // An entry an earlier version wrote as "&#1;" and the like is dropped, so that the next
            // commit writes the database as XML 1.0 again.
            const auto id = element->getStringAttribute ("id");

            if (quelvora::xmltext::canBeWritten (id))
                list.addToBlacklist (id);
            else
                dropped = true;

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
            kept.add (description);
        else
            dropped = true;
    }

    // One bulk add: adding them one by one compares each with every one before it.
    list.addTypes (kept);
    return dropped;
}

namespace
{
    /** How old a temporary file of a commit must be before a start takes it for one a killed process
        left behind: far longer than any commit, so another scanner's commit in progress is never
        touched. */
    constexpr juce::int64 staleTemporaryFileAgeMs = 60 * 1000;

    /** Whether a file name is that of a hidden temporary file made for the target by the framework's
        temporary-file facility: "." + the name without extension + "_temp" + hexadecimal digits + the
        extension. */
    bool isTemporaryNameFor (const juce::String& name, const juce::File& target)
    {
        const auto prefix = "." + target.getFileNameWithoutExtension() + "_temp";
        const auto suffix = target.getFileExtension();

        if (! name.startsWith (prefix) || ! name.endsWith (suffix) || name.length() <= prefix.length() + suffix.length())
            return false;

        return name.substring (prefix.length(), name.length() - suffix.length()).containsOnly ("0123456789abcdef");
    }
}

void QuelvoraPluginDatabaseStore::sweepStaleTemporaryFiles() const
{
    const auto folder = files();
    const juce::File targets[] = { folder.database, folder.backup, folder.setAside };
    const auto now = juce::Time::getCurrentTime();

    for (const auto& entry : juce::RangedDirectoryIterator (databaseFile.getParentDirectory(), false, ".*", juce::File::findFiles))
    {
        const auto name = entry.getFile().getFileName();

        if ((now - entry.getModificationTime()).inMilliseconds() > staleTemporaryFileAgeMs
            && std::any_of (std::begin (targets), std::end (targets), [&name] (const juce::File& t) { return isTemporaryNameFor (name, t); })
            && ! entry.getFile().deleteFile())
            juce::Logger::writeToLog ("[PLUGIN SCANNER] Could not remove a stale temporary database file.");
    }
}

void QuelvoraPluginDatabaseStore::load (juce::KnownPluginList& list, const Filter& filter)
{
    const juce::ScopedLock sl (lock);

    // Commits of a process that was killed leave their temporary files; nothing else removes them.
    sweepStaleTemporaryFiles();

    bool dropped = false;
    recoveredFromBackup = false;
    juce::String fileText, refusal, backupRefusal;

    // Taken before the file is read: a commit of another process in between then only looks like a
    // change still to be loaded, never like one already seen.
    seenOnDisk = identityOf (databaseFile);

    if (auto root = parseCatalogue (databaseFile, fileText, refusal))
    {
        dropped = fill (list, *root, filter);
    }
    else if (auto backupRoot = parseCatalogue (files().backup, fileText, backupRefusal))
    {
        recoveredFromBackup = true;
        dropped = fill (list, *backupRoot, filter);
    }
    else
    {
        list.clear();
        list.clearBlacklistedFiles();
    }

    if (refusal.isNotEmpty())
        juce::Logger::writeToLog ("[PLUGIN SCANNER] Refused " + refusal
                                  + (recoveredFromBackup ? "; the catalogue is loaded from the backup" : "; the catalogue starts empty"));

    if (backupRefusal.isNotEmpty())
        juce::Logger::writeToLog ("[PLUGIN SCANNER] Refused " + backupRefusal);

    if (dropped)
    {
        lastCommittedXml = {};
    }
    else
    {
        auto loaded = catalogueOf (list);
        auto text = textOfLoaded (loaded, fileText);

        if (text.isEmpty())
            text = textOf (loaded);

        rememberCommitted (std::move (loaded), text);
    }
}

juce::String QuelvoraPluginDatabaseStore::textOfLoaded (const Catalogue& loaded, const juce::String& fileText)
{
    // A file in the framework's own layout already holds each description's text; the list holds
    // them in the opposite order (the framework puts each added one first), so the text of the list
    // is the file's with its descriptions reversed. Anything else about the file (another layout,
    // duplicates the list merged, a blacklist written otherwise) leaves it to a full serialisation.
    const auto children = childTextsOf (fileText);
    const auto numTypes = loaded.types.size();

    if (numTypes == 0 || children.size() != numTypes + loaded.blacklist.size() || catalogueDocument (children) != fileText)
        return {};

    juce::StringArray inListOrder;
    inListOrder.ensureStorageAllocated (children.size());
    std::vector<SerialisedDescription> serialised;
    serialised.reserve ((size_t) numTypes);

    for (int i = 0; i < numTypes; ++i)
    {
        const auto& child = children[numTypes - 1 - i];

        if (! child.startsWith ("  <PLUGIN "))
            return {};

        serialised.push_back ({ loaded.types.getReference (i), child });
        inListOrder.add (child);
    }

    for (int i = 0; i < loaded.blacklist.size(); ++i)
    {
        juce::XmlElement blacklisted (blacklistedTag);
        blacklisted.setAttribute ("id", loaded.blacklist[i]);

        if (nestedElementText (blacklisted) != children[numTypes + i])
            return {};

        inListOrder.add (children[numTypes + i]);
    }

    serialisedDescriptions = std::move (serialised);
    return catalogueDocument (inListOrder);
}

bool QuelvoraPluginDatabaseStore::save (const juce::KnownPluginList& list)
{
    return commit (list, false);
}

bool QuelvoraPluginDatabaseStore::commit (const juce::KnownPluginList& list, bool refreshBackupAnyway)
{
    const juce::ScopedLock sl (lock);
    const auto started = juce::Time::getMillisecondCounterHiRes();

    auto catalogue = catalogueOf (list);
    const auto unchanged = isCommitted (catalogue);
    const auto text = unchanged ? lastCommittedXml : textOf (catalogue);

    if (unchanged || text == lastCommittedXml)
    {
        // The catalogue came from the backup; once the database is valid again (repaired by someone
        // else meanwhile) there is nothing to write.
        if (! recoveredFromBackup || holdsCatalogue (databaseFile))
        {
            recoveredFromBackup = false;
            discardJournal();
            lastWholeCommitMs = juce::Time::currentTimeMillis();
            return true;
        }
    }

    // A database that is not a valid catalogue is never copied over the backup, which keeps the last
    // valid one. The database is read once, for both: the file this store wrote last is known to be a
    // catalogue without parsing it, and the same bytes become the backup.
    juce::MemoryBlock oldBytes;
    const bool oldValid = readCatalogueBytes (databaseFile, oldBytes)
                       && ((holdsOwnText() && sameBytes (oldBytes, lastCommittedXml)) || isCatalogue (oldBytes));

    if (! prepareFolderOf (databaseFile))
        return false;

    // A scan's folds keep the backup its first commit made: the catalogue from before the scan.
    const auto copyBackup = oldValid && (refreshBackupAnyway || ! scanRunning || ! backupRefreshedInScan);

    if (copyBackup && ! refreshBackup (databaseFile, oldBytes, files().backup))
        return false;

    if (copyBackup && scanRunning)
        backupRefreshedInScan = true;

    if (! replaceVerified (databaseFile, text, beforeVerifyForTesting))
        return false;

    seenOnDisk = identityOf (databaseFile);
    rememberCommitted (std::move (catalogue), text);
    recoveredFromBackup = false;
    discardJournal();
    lastWholeCommitMs = juce::Time::currentTimeMillis();
    lastWholeCommitDurationMs = juce::Time::getMillisecondCounterHiRes() - started;
    return true;
}

bool QuelvoraPluginDatabaseStore::saveWithBackup (const juce::KnownPluginList& list)
{
    const juce::ScopedLock sl (lock);

    if (! commit (list, true))
        return false;

    lastCommittedXml = {};
    return commit (list, true);
}

bool QuelvoraPluginDatabaseStore::FileIdentity::operator== (const FileIdentity& other) const
{
    return std::tie (exists, device, inode, size, changeSeconds, changeNanoseconds)
        == std::tie (other.exists, other.device, other.inode, other.size, other.changeSeconds, other.changeNanoseconds);
}

QuelvoraPluginDatabaseStore::FileIdentity QuelvoraPluginDatabaseStore::identityOf (const juce::File& file)
{
    struct stat status {};

    if (::lstat (file.getFullPathName().toRawUTF8(), &status) != 0)
        return {};

    return { true, (juce::uint64) status.st_dev, (juce::uint64) status.st_ino, (juce::int64) status.st_size,
             (juce::int64) status.st_ctim.tv_sec, (juce::int64) status.st_ctim.tv_nsec };
}

bool QuelvoraPluginDatabaseStore::changedOnDiskSinceSeen() const
{
    const juce::ScopedLock sl (lock);
    return ! (identityOf (databaseFile) == seenOnDisk);
}

//==============================================================================

bool QuelvoraPluginDatabaseStore::setAside (const juce::Array<juce::PluginDescription>& descriptions)
{
    const juce::ScopedLock sl (lock);
    const auto file = files().setAside;

    if (! prepareFolderOf (file))
        return false;

    juce::XmlElement root (catalogueTag);

    for (int i = descriptions.size(); --i >= 0;)
        root.prependChildElement (descriptions.getReference (i).createXml().release());

    return replaceVerified (file, root.toString());
}

juce::Array<juce::PluginDescription> QuelvoraPluginDatabaseStore::setAsideDescriptions() const
{
    juce::Array<juce::PluginDescription> descriptions;
    juce::String text, refusal;
    const auto root = parseCatalogue (files().setAside, text, refusal);

    if (refusal.isNotEmpty())
        juce::Logger::writeToLog ("[PLUGIN SCANNER] Refused " + refusal);

    if (root != nullptr)
    {
        for (auto* element : root->getChildIterator())
        {
            juce::PluginDescription description;

            if (description.loadFromXml (*element))
                descriptions.add (description);
        }
    }

    return descriptions;
}

bool QuelvoraPluginDatabaseStore::discardSetAside()
{
    const auto file = files().setAside;
    return ! file.exists() || file.deleteFile();
}

//==============================================================================

void QuelvoraPluginDatabaseStore::setScanning (bool running)
{
    const juce::ScopedLock sl (lock);
    scanRunning = running;
    backupRefreshedInScan = false;
    lastWholeCommitMs = juce::Time::currentTimeMillis();
}

QuelvoraPluginDatabaseStore::~QuelvoraPluginDatabaseStore()
{
    closeJournal();
}

void QuelvoraPluginDatabaseStore::closeJournal()
{
    if (journalDescriptor >= 0)
        ::close (journalDescriptor);

    journalDescriptor = -1;
    journalEnd = 0;
    journalBytes = 0;
}

void QuelvoraPluginDatabaseStore::discardJournal()
{
    closeJournal();
    const auto journal = files().journal;

    if ((journal.exists() || journal.isSymbolicLink()) && ! journal.deleteFile())
        juce::Logger::writeToLog ("[PLUGIN SCANNER] Could not remove the scan journal; the next start folds it again.");
}

namespace
{
    constexpr const char* journalHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<SCANJOURNAL>";
    constexpr const char* journalTail = "\r\n</SCANJOURNAL>\r\n";

    /** Where a new outcome starts in the journal's text: a line of its own, two blanks in. */
    constexpr const char* journalEntryStart = "\r\n  <EXAMINED";

    juce::String outcomeText (const QuelvoraPluginDatabaseStore::ScanOutcome& outcome)
    {
        juce::XmlElement examined (examinedTag);
        examined.setAttribute ("file", outcome.fileOrIdentifier);

        if (outcome.blacklisted)
            examined.setAttribute ("blacklisted", "1");

        for (const auto& description : outcome.found)
            examined.addChildElement (description.createXml().release());

        return nestedElementText (examined);
    }

    bool writeAllAt (int descriptor, const char* data, size_t size, off_t offset)
    {
        while (size > 0)
        {
            const auto written = ::pwrite (descriptor, data, size, offset);

            if (written < 0 && errno == EINTR)
                continue;

            if (written <= 0)
                return false;

            data += written;
            size -= (size_t) written;
            offset += written;
        }

        return true;
    }
}

bool QuelvoraPluginDatabaseStore::appendToJournal (const juce::String& entry)
{
    if (journalDescriptor < 0)
    {
        // Any journal still there was folded when this process took the database, or is one this
        // store failed to remove after a commit that holds it: it is started afresh. Never through a
        // link, and never handed to a worker.
        const auto path = files().journal.getFullPathName();
        const auto descriptor = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        struct stat status {};

        if (descriptor < 0)
            return false;

        if (::fstat (descriptor, &status) != 0 || ! S_ISREG (status.st_mode))
        {
            ::close (descriptor);
            return false;
        }

        journalDescriptor = descriptor;
        journalEnd = (juce::int64) std::strlen (journalHead);

        if (! writeAllAt (journalDescriptor, journalHead, (size_t) journalEnd, 0))
        {
            closeJournal();
            return false;
        }
    }

    const auto text = "\r\n" + entry;
    const auto bytes = text + journalTail;

    // Written, not synced: the outcome has to outlive a killed or crashed process, which the write
    // alone gives. Syncing it as well would wait for the disk once per examined file, longer than
    // all else the scan does besides its workers; the fold's whole commit syncs the catalogue.
    if (! writeAllAt (journalDescriptor, bytes.toRawUTF8(), bytes.getNumBytesAsUTF8(), (off_t) journalEnd))
    {
        // Whatever part of it was written, the outcome is not in the journal for certain.
        closeJournal();
        return false;
    }

    journalEnd += (juce::int64) text.getNumBytesAsUTF8();
    journalBytes += text.getNumBytesAsUTF8();
    return true;
}

bool QuelvoraPluginDatabaseStore::commitScanned (const juce::KnownPluginList& list, const ScanOutcome& outcome)
{
    const juce::ScopedLock sl (lock);

    // A whole commit takes longer the larger the catalogue; spacing the folds by a multiple of the last
    // one's time keeps folding a bounded share of the scan, however large the catalogue grows.
    const auto interval = juce::jmax ((double) foldIntervalMs, foldSpacing * lastWholeCommitDurationMs);
    const auto due = journalBytes >= foldJournalBytes
                  || (double) (juce::Time::currentTimeMillis() - lastWholeCommitMs) >= interval;

    if (! due && prepareFolderOf (databaseFile) && appendToJournal (outcomeText (outcome)))
        return true;

    return save (list);
}

bool QuelvoraPluginDatabaseStore::foldLeftJournal()
{
    const juce::ScopedLock sl (lock);
    const auto journalFile = files().journal;

    if (! journalFile.exists())
        return true;

    juce::String text, refusal;
    auto journal = parseDocument (journalFile, journalTag, journalLimit, text, refusal);

    // A process killed while it wrote an outcome can leave that outcome or the closing tag torn. The
    // whole outcomes are the text up to its last tag end (the markup escapes every ">" in a value),
    // unless the torn outcome had child elements written: then they end where the last outcome starts.
    if (journal == nullptr && text.startsWith (journalHead))
    {
        for (const auto end : { text.lastIndexOfChar ('>') + 1, text.lastIndexOf (journalEntryStart) })
        {
            if (end <= 0)
                continue;

            auto whole = quelvora::files::parseXmlText (text.substring (0, end) + journalTail, journalLimit.maxDepth);

            if (whole.root != nullptr && whole.root->hasTagName (journalTag))
            {
                journal = std::move (whole.root);
                juce::Logger::writeToLog ("[PLUGIN SCANNER] The scan journal ends in a torn outcome; the whole outcomes before it are folded.");
                break;
            }
        }
    }

    if (journal == nullptr)
    {
        juce::Logger::writeToLog ("[PLUGIN SCANNER] Refused the scan journal"
                                  + (refusal.isNotEmpty() ? " " + refusal : juce::String (" " + journalFile.getFullPathName()))
                                  + "; the outcomes it held are examined again at the next scan.");
        discardJournal();
        return ! journalFile.exists();
    }

    // The catalogue as the list held it when the database was written: the file lists the
    // descriptions in the list's order, and the list puts each one it adds first.
    juce::KnownPluginList catalogue;
    juce::String databaseText, databaseRefusal;
    auto root = parseCatalogue (databaseFile, databaseText, databaseRefusal);

    if (root == nullptr)
        root = parseCatalogue (files().backup, databaseText, databaseRefusal);

    if (root != nullptr)
    {
        juce::Array<juce::PluginDescription> inFileOrder;

        for (auto* element : root->getChildIterator())
        {
            juce::PluginDescription description;

            if (element->hasTagName (blacklistedTag))
                catalogue.addToBlacklist (element->getStringAttribute ("id"));
            else if (description.loadFromXml (*element))
                inFileOrder.add (description);
        }

        std::reverse (inFileOrder.begin(), inFileOrder.end());
        catalogue.addTypes (inFileOrder);
    }

    int folded = 0;

    for (auto* examined : journal->getChildWithTagNameIterator (examinedTag))
    {
        const auto file = examined->getStringAttribute ("file");

        if (examined->getBoolAttribute ("blacklisted"))
            catalogue.addToBlacklist (file);

        for (auto* element : examined->getChildIterator())
        {
            juce::PluginDescription description;

            if (description.loadFromXml (*element))
                catalogue.addType (description);
        }

        ++folded;
    }

    // Whatever this store remembered of the file is no longer what is on disk.
    lastCommittedXml = {};

    if (! save (catalogue))
    {
        juce::Logger::writeToLog ("[PLUGIN SCANNER] Could not fold the scan journal into the database; it is kept for the next start.");
        return false;
    }

    juce::Logger::writeToLog ("[PLUGIN SCANNER] A scan ended before committing its last " + juce::String (folded)
                              + " examined files; they are folded into the database.");
    return true;
}
