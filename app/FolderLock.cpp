#include "app/FolderLock.h"

#include "app/Utf8Decoding.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quelvora
{
    namespace
    {
        int openLockFile (const juce::String& path, int flags)
        {
            int opened;

            do
                opened = ::open (path.toRawUTF8(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
            while (opened < 0 && errno == EINTR);

            return opened;
        }

        juce::String errorText (int error)
        {
            return juce::String (std::strerror (error));
        }

        /** Takes the lock on an open lock file without waiting: 0, or the error. */
        int tryLock (int descriptor)
        {
            int result;

            do
                result = ::flock (descriptor, LOCK_EX | LOCK_NB);
            while (result != 0 && errno == EINTR);

            return result == 0 ? 0 : errno;
        }

        /** Removes what stands under the lock's name in a folder of the user's own; true when it is gone. */
        bool replaceUnusable (const juce::File& folder, const juce::String& path)
        {
            struct stat status {};

            return ::stat (folder.getFullPathName().toRawUTF8(), &status) == 0
                && status.st_uid == ::geteuid()
                && ::unlink (path.toRawUTF8()) == 0;
        }

        /** Why an open lock file must not be used; empty when it is a regular file of the user's. */
        juce::String refusalOf (int descriptor)
        {
            struct stat status {};

            if (::fstat (descriptor, &status) != 0)
                return juce::String ("cannot be examined: ") + errorText (errno);

            if (! S_ISREG (status.st_mode))
                return "is not a regular file";

            if (status.st_uid != ::geteuid())
                return "belongs to another account";

            return {};
        }
    }

    FolderLock::FolderLock (const juce::File& folder, const juce::String& lockName)
    {
        const auto path = folder.getChildFile (lockName).getFullPathName();
        auto opened = openLockFile (path, O_RDWR | O_CREAT);

        // A link planted under the lock's name (dangling or not) is never followed; it goes, and the
        // lock file is made in its place.
        if (opened < 0 && errno == ELOOP && ::unlink (path.toRawUTF8()) == 0)
            opened = openLockFile (path, O_RDWR | O_CREAT | O_EXCL);

        if (opened < 0 && errno == EACCES && replaceUnusable (folder, path))
            opened = openLockFile (path, O_RDWR | O_CREAT | O_EXCL);

        if (opened < 0)
        {
            why = "The lock file " + path + " cannot be opened: " + errorText (errno);
            return;
        }

        if (const auto refusal = refusalOf (opened); refusal.isNotEmpty())
        {
            // Another account's file, or a FIFO, under the lock's name in the user's own folder: nobody
            // can lock it in this system's stead, so it goes like a link, unless someone holds it.
            const auto heldThere = tryLock (opened) == EWOULDBLOCK;
            ::close (opened);
            opened = -1;

            if (! heldThere && replaceUnusable (folder, path))
                opened = openLockFile (path, O_RDWR | O_CREAT | O_EXCL);

            if (opened < 0 || refusalOf (opened).isNotEmpty())
            {
                if (opened >= 0)
                    ::close (opened);

                why = "The lock file " + path + " " + refusal + (heldThere ? " and is held" : " and cannot be replaced");
                return;
            }
        }

        if (const auto error = tryLock (opened); error != 0)
        {
            ::close (opened);

            if (error == EWOULDBLOCK)
                current = State::heldElsewhere;
            else
                why = "The lock file " + path + " cannot be locked: " + errorText (error);

            return;
        }

        descriptor = opened;
        current = State::held;
    }

    FolderLock::~FolderLock()
    {
        // Closing the only descriptor of the open file releases the lock; the note goes first, while
        // the lock still keeps others out.
        if (descriptor >= 0)
        {
            if (noted)
                ::ftruncate (descriptor, 0);

            ::close (descriptor);
        }
    }

    bool FolderLock::isHeldElsewhere (const juce::File& folder, const juce::String& lockName)
    {
        const auto opened = openLockFile (folder.getChildFile (lockName).getFullPathName(), O_RDONLY);

        if (opened < 0)
            return false;

        const auto held = refusalOf (opened).isEmpty() && tryLock (opened) == EWOULDBLOCK;
        ::close (opened);
        return held;
    }

    bool FolderLock::setNote (const juce::String& note)
    {
        if (! isHeld() || note.getNumBytesAsUTF8() > maxNoteBytes)
            return false;

        const auto size = note.getNumBytesAsUTF8();
        noted = true;
        return ::ftruncate (descriptor, 0) == 0
            && ::pwrite (descriptor, note.toRawUTF8(), size, 0) == (ssize_t) size;
    }

    juce::String FolderLock::noteOf (const juce::File& folder, const juce::String& lockName)
    {
        const auto opened = openLockFile (folder.getChildFile (lockName).getFullPathName(), O_RDONLY);

        if (opened < 0)
            return {};

        char bytes[maxNoteBytes];
        ssize_t read = -1;

        if (refusalOf (opened).isEmpty())
            read = ::pread (opened, bytes, sizeof (bytes), 0);

        ::close (opened);
        return read > 0 ? utf8::decodeReplacingFaults (bytes, (size_t) read) : juce::String();
    }
}
