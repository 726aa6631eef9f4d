// The cache's own folders: made with fixed modes whatever the umask, checked before they are used, and
// walked without ever following a link.
#include "assets/QuelvoraProtectedAssets.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quelvora::QuelvoraProtectedAssets
{
    namespace
    {
        // The write bits of owner, group and others, 0222 together. Clearing them turns 0644 into
        // 0444.
        constexpr mode_t writeBits = S_IWUSR | S_IWGRP | S_IWOTH;
        // Cuts the file type out of st_mode and leaves the bits fchmod takes, the set-ID and
        // sticky bits included.
        constexpr mode_t permissionBits = 07777;

        void log (const juce::String& line) { juce::Logger::writeToLog ("[ASSETS] " + line); }

        juce::String errorText (int error) { return juce::String (std::strerror (error)); }

        /** Why a folder, as lstat or fstat found it, must not be used; empty when it may. */
        juce::String refusalOf (const struct stat& status)
        {
            // Only a status read without following links can show one; fstat describes whatever
            // was opened. Each reason is the end of a sentence, since callers put the folder's
            // name before it.
            if (S_ISLNK (status.st_mode))
                return "is a link";

            if (! S_ISDIR (status.st_mode))
                return "is not a folder";

            if (status.st_uid != ::geteuid())
                return "belongs to another account";

            // Read access for others is let through: 0755 passes, while 0775 is refused for its
            // group write bit.
            if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
                return "may be written by group or others";

            return {};
        }

        int openFolderAt (int parent, const char* name)
        {
            // O_NOFOLLOW covers only the last part of a path, which is enough for a single name
            // below an open parent. O_DIRECTORY makes the open fail for anything but a folder, and
            // O_CLOEXEC keeps the descriptor out of programs this process starts.
            return ::openat (parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }

        /** The names in an open folder, all read before any of them is removed. */
        std::vector<std::string> namesIn (DIR* folder)
        {
            std::vector<std::string> names;

            // Without this test a recursive visit would enter the folder itself again through "."
            // or climb out of it through "..".
            while (const auto* entry = ::readdir (folder))
                if (std::strcmp (entry->d_name, ".") != 0 && std::strcmp (entry->d_name, "..") != 0)
                    names.emplace_back (entry->d_name);

            return names;
        }

        /** Calls visit (folder descriptor, name) for every entry of the named folder below parent; false
            when it is not a folder that can be opened without following a link. */
        template <typename Visit>
        bool forEachEntryIn (int parent, const char* name, Visit&& visit)
        {
            const auto descriptor = openFolderAt (parent, name);
            if (descriptor < 0)
                return false;

            // On success the stream owns the descriptor and closedir closes it; only after a
            // failure must it be closed by hand.
            auto* folder = ::fdopendir (descriptor);
            if (folder == nullptr)
            {
                ::close (descriptor);
                return false;
            }

            // The descriptor is lent to visit and ends with closedir, so visit must neither close
            // nor keep it. A recursive visit holds one open folder for each level.
            for (const auto& child : namesIn (folder))
                visit (::dirfd (folder), child.c_str());

            ::closedir (folder);
            return true;
        }

        bool removeWriteBitsOf (int descriptor)
        {
            struct stat status {};
            // Type and mode are read from the descriptor that is then changed, so the file that
            // was checked is the file that changes.
            if (::fstat (descriptor, &status) != 0 || ! S_ISREG (status.st_mode))
                return false;

            return (status.st_mode & writeBits) == 0
                   || ::fchmod (descriptor, status.st_mode & permissionBits & ~writeBits) == 0;
        }

        /** Adds the owner's write bit to a folder of the user's that lacks it: unlinking an entry
            needs write permission on its folder, and on nothing else. */
        void allowRemovingEntriesOf (int parent, const char* name)
        {
            const auto descriptor = openFolderAt (parent, name);
            if (descriptor < 0)
                return;

            struct stat status {};
            // Only a missing owner bit is added: 0555 becomes 0755. A failure is not reported
            // here; it shows when the entries cannot be unlinked.
            if (::fstat (descriptor, &status) == 0 && status.st_uid == ::geteuid() && (status.st_mode & S_IWUSR) == 0)
                ::fchmod (descriptor, (status.st_mode & permissionBits) | S_IWUSR);

            ::close (descriptor);
        }

        // Removes the name and everything below it, children before their folder. True means that
        // nothing is left under the name, which includes a name that was never there.
        bool removeTreeAt (int parent, const char* name)
        {
            struct stat status {};
            if (::fstatat (parent, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                return errno == ENOENT;

            // The status was read without following links, so a link to a folder lands here and is
            // itself unlinked, its target never entered.
            if (! S_ISDIR (status.st_mode))
                return ::unlinkat (parent, name, 0) == 0 || errno == ENOENT;

            // This has to come before the walk: in a folder of mode 0555 the children could not be
            // unlinked.
            allowRemovingEntriesOf (parent, name);

            bool removed = true;
            // The recursive call stands left of &&, so after one failure the remaining entries are
            // still tried.
            if (! forEachEntryIn (parent, name, [&removed] (int folder, const char* child)
                                  { removed = removeTreeAt (folder, child) && removed; }))
                return false;

            return ::unlinkat (parent, name, AT_REMOVEDIR) == 0 && removed;
        }

        // Only regular files lose their write bits. Folders keep theirs, since removing or
        // renaming their entries later depends on them. Failures are passed over, so this is a
        // best effort.
        void removeWriteBitsAt (int parent, const char* name)
        {
            struct stat status {};
            if (::fstatat (parent, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                return;

            if (S_ISDIR (status.st_mode))
            {
                forEachEntryIn (parent, name, [] (int folder, const char* child) { removeWriteBitsAt (folder, child); });
                return;
            }

            if (! S_ISREG (status.st_mode))
                return;

            // Opened, not changed by name, so that a file swapped for a link meanwhile is not followed.
            const auto descriptor = ::openat (parent, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (descriptor >= 0)
            {
                removeWriteBitsOf (descriptor);
                ::close (descriptor);
            }
        }
    }

    //==============================================================================
    bool createCacheFolder (const juce::File& cacheFolder)
    {
        // The user's alone, whatever the umask: the decoded library is only for this account.
        constexpr mode_t cacheFolderMode = 0700;

        const auto parent = cacheFolder.getParentDirectory();
        if (! parent.isDirectory() && parent.createDirectory().failed())
            return false;

        // The umask can only take bits away, so group and others get none. EEXIST says just that
        // the name is taken, perhaps by a file or a link; the CacheFolderHandle constructor
        // therefore opens and checks the folder afterwards.
        return ::mkdir (cacheFolder.getFullPathName().toRawUTF8(), cacheFolderMode) == 0 || errno == EEXIST;
    }

    juce::String folderRefusal (const juce::File& folder)
    {
        struct stat status {};
        // lstat looks at the last name itself, so a link is reported as a link and not as the
        // folder it leads to.
        if (::lstat (folder.getFullPathName().toRawUTF8(), &status) != 0)
            return errno == ENOENT ? juce::String ("is missing") : "cannot be examined: " + errorText (errno);

        return refusalOf (status);
    }

    // Makes every missing folder between top and folder and replaces links found on the way. The
    // top folder itself is neither made nor checked.
    juce::Result createLibraryFolder (const juce::File& top, const juce::File& folder)
    {
        // The modes the library's folders have always had under the usual umask, now under any.
        constexpr mode_t libraryFolderMode = 0755;

        juce::Array<juce::File> below; // from the folder up to top, top excluded
        // With top "staging" and folder "staging/Assets/Audio" the list becomes Audio, Assets.
        // When folder equals top it stays empty and the result is ok.
        for (auto f = folder; f != top; f = f.getParentDirectory())
        {
            // The root is its own parent; without this test the climb would never end for a folder
            // outside top.
            if (f == f.getParentDirectory())
                return juce::Result::fail (folder.getFullPathName() + " is not inside " + top.getFullPathName());
            below.add (f);
        }

        // Goes backwards through the list, so a parent exists before mkdir is called for its
        // child.
        for (int i = below.size(); --i >= 0;)
        {
            const auto& f = below.getReference (i);
            const auto path = f.getFullPathName();
            struct stat status {};

            if (::lstat (path.toRawUTF8(), &status) == 0)
            {
                if (S_ISDIR (status.st_mode))
                    continue;

                if (! S_ISLNK (status.st_mode))
                    return juce::Result::fail (f.getFileName() + " is not a folder");

                if (::unlink (path.toRawUTF8()) != 0)
                    return juce::Result::fail (errorText (errno));

                log ("Removed the link " + path + " in place of a cache folder; its target is untouched");
            }
            else if (errno != ENOENT)
            {
                return juce::Result::fail (errorText (errno));
            }

            if (::mkdir (path.toRawUTF8(), libraryFolderMode) != 0)
            {
                // Saved before lstat can overwrite errno. EEXIST is no failure if a folder is
                // there now, since another thread or process may have made it after the first
                // lstat.
                const auto error = errno;
                if (error != EEXIST || ::lstat (path.toRawUTF8(), &status) != 0 || ! S_ISDIR (status.st_mode))
                    return juce::Result::fail (errorText (error));
            }
        }

        return juce::Result::ok();
    }

    bool removeNonFolder (const juce::File& file)
    {
        const auto path = file.getFullPathName();
        struct stat status {};

        if (::lstat (path.toRawUTF8(), &status) != 0)
            return errno == ENOENT;

        // A folder stays where it is and still gives true, so true promises only that no file or
        // link holds the name.
        return S_ISDIR (status.st_mode) || ::unlink (path.toRawUTF8()) == 0 || errno == ENOENT;
    }

    bool makeReadOnly (const juce::File& file)
    {
        // O_NONBLOCK keeps the open from waiting for a writer if the name turns out to be a FIFO.
        const auto descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0)
            return false;

        const bool done = removeWriteBitsOf (descriptor);
        ::close (descriptor);
        return done;
    }

    //==============================================================================
    CacheFolderHandle::CacheFolderHandle (const juce::File& cacheFolder) : folder (cacheFolder)
    {
        if (! createCacheFolder (folder))
        {
            why = "the folder cannot be made";
            return;
        }

        const auto opened = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (opened < 0)
        {
            // errno is saved first because folderRefusal makes system calls of its own. Its reason
            // is preferred, as it says what stands at the path.
            const auto error = errno;
            const auto refusal = folderRefusal (folder);
            why = "the folder " + (refusal.isNotEmpty() ? refusal : "cannot be opened: " + errorText (error));
            return;
        }

        struct stat status {};
        // Checks the opened folder, not the path again, so a swap of the path after the open
        // cannot change which folder is judged and later used.
        const auto refusal = ::fstat (opened, &status) == 0 ? refusalOf (status) : "cannot be examined: " + errorText (errno);
        if (refusal.isNotEmpty())
        {
            ::close (opened);
            why = "the folder " + refusal;
            return;
        }

        // Stored only after every check has passed; the refusals above close the descriptor
        // themselves, which leaves the destructor nothing to close.
        descriptor = opened;
    }

    CacheFolderHandle::~CacheFolderHandle()
    {
        if (descriptor >= 0)
            ::close (descriptor);
    }

    // Checks one name below the cache folder before it is used. True also covers a name that is
    // missing or was a link just removed, so it does not promise that a folder exists.
    bool CacheFolderHandle::claim (const char* name, juce::String& reason)
    {
        struct stat status {};
        if (::fstatat (descriptor, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        {
            if (errno == ENOENT)
                return true;

            reason = juce::String (name) + " cannot be examined: " + errorText (errno);
            return false;
        }

        if (S_ISLNK (status.st_mode))
        {
            // The cache makes this folder itself, so a link here is nothing of the user's; unlinking it
            // leaves its target as it is.
            if (::unlinkat (descriptor, name, 0) != 0)
            {
                reason = juce::String (name) + " is a link that cannot be removed: " + errorText (errno);
                return false;
            }

            log ("Removed the link " + folder.getChildFile (name).getFullPathName() + " in place of a cache folder; its target is untouched");
            return true;
        }

        if (const auto refusal = refusalOf (status); refusal.isNotEmpty())
        {
            reason = juce::String (name) + " " + refusal;
            return false;
        }

        return true;
    }

    bool CacheFolderHandle::contains (const char* name) const
    {
        struct stat status {};
        // A link counts as present even if its target is missing.
        return ::fstatat (descriptor, name, &status, AT_SYMLINK_NOFOLLOW) == 0;
    }

    bool CacheFolderHandle::rename (const char* from, const char* to)
    {
        // Both names are resolved below the same open folder. A folder cannot replace one that
        // still has entries, so the caller has to clear the target name first.
        return ::renameat (descriptor, from, descriptor, to) == 0;
    }

    bool CacheFolderHandle::removeTree (const char* name)
    {
        return removeTreeAt (descriptor, name);
    }

    void CacheFolderHandle::makeFilesReadOnly (const char* name)
    {
        removeWriteBitsAt (descriptor, name);
    }
}
