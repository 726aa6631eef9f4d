#include "crash/CrashStoreLock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quelvora
{
    CrashStoreLock::CrashStoreLock (const juce::File& storeFolder, const char* lockName)
    {
        if (storeFolder.createDirectory().failed())
            return;

        const auto path = storeFolder.getChildFile (lockName).getFullPathName();
        // The store is this program's own: a link in place of its lock file was put there by someone else.
        const auto opened = ::open (path.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);

        if (opened < 0)
        {
            juce::Logger::writeToLog ("[CRASH] Could not open the lock file " + path);
            return;
        }

        int result;

        do
            result = ::flock (opened, LOCK_EX | LOCK_NB);
        while (result != 0 && errno == EINTR);

        if (result == 0)
            descriptor = opened;
        else
            ::close (opened);
    }

    CrashStoreLock::~CrashStoreLock()
    {
        // Closing the only descriptor of the open file releases the lock.
        if (descriptor >= 0)
            ::close (descriptor);
    }

    bool CrashStoreLock::isHeldElsewhere (const juce::File& storeFolder, const char* lockName)
    {
        const auto path = storeFolder.getChildFile (lockName).getFullPathName();
        // Without blocking: a FIFO in place of the lock file must not hold up the caller.
        const auto opened = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);

        if (opened < 0)
            return false;

        int result;

        do
            result = ::flock (opened, LOCK_EX | LOCK_NB);
        while (result != 0 && errno == EINTR);

        const auto held = result != 0 && errno == EWOULDBLOCK;
        ::close (opened);
        return held;
    }
}
