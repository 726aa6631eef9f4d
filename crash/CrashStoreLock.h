/** A lock that one process of the system holds over a report store while it plays a role that must not
    run twice at once: the review window (one window per report) and the upload run (one upload per
    report).

    It is an advisory lock (flock) on a hidden file in the store folder, so it belongs to the user's own
    store, is released by the system when its holder ends in any way, and does not pass to the children
    the holder starts (the file is opened close-on-exec). The framework's InterProcessLock does not fit:
    its lock file lies in a system-wide temporary folder shared by every user, and its descriptor stays
    open in child processes.

    Within one process, two locks of the same name over the same store also exclude each other.
*/
#pragma once

#include <juce_core/juce_core.h>

namespace quelvora
{
    class CrashStoreLock
    {
    public:
        //==============================================================================
        /** The lock file of the review process. */
        static constexpr const char* reviewLockName = ".review.lock";
        /** The lock file of the upload run. */
        static constexpr const char* uploadLockName = ".upload.lock";

        /** Tries once, without waiting, to take the lock of that name in the store folder. */
        CrashStoreLock (const juce::File& storeFolder, const char* lockName);
        ~CrashStoreLock();

        /** True when this object holds the lock. */
        bool isHeld() const noexcept { return descriptor >= 0; }

        /** True when another holder has the lock at this moment (a lock file that cannot be opened
            counts as not held: nobody else can hold it either). */
        static bool isHeldElsewhere (const juce::File& storeFolder, const char* lockName);

    private:
        //==============================================================================
        int descriptor = -1;

        JUCE_DECLARE_NON_COPYABLE (CrashStoreLock)
    };
}
