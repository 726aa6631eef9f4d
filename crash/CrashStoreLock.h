/** A lock that one process of the system holds over a report store while it plays a role that must not
    run twice at once: the review window (one window per report) and the upload run (one upload per
    report).

    It is the folder lock of the store folder (a hidden file there, never reached through a link), so it
    belongs to the user's own store and is released by the system when its holder ends in any way.
*/
#pragma once

#include "app/FolderLock.h"

#include <memory>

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
        bool isHeld() const noexcept { return lock != nullptr && lock->isHeld(); }

        /** Whether the lock is held here, by another holder, or cannot be had at all (the store folder
            or its lock file cannot be made or used: the reason is logged). */
        FolderLock::State state() const noexcept { return lock != nullptr ? lock->state() : FolderLock::State::unusable; }

        /** True when another holder has the lock at this moment (a lock file that cannot be opened
            counts as not held: nobody else can hold it either). */
        static bool isHeldElsewhere (const juce::File& storeFolder, const char* lockName);

        /** While held, tells the other processes which report this one works on (the review process:
            the report it shows, which pruning then leaves alone); false when that cannot be told. */
        bool setReport (const juce::File& record);

        /** The file name of the report that the holder of that lock works on (or, after a holder was
            killed, worked on last); empty when none is named. */
        static juce::String reportOf (const juce::File& storeFolder, const char* lockName);

    private:
        //==============================================================================
        std::unique_ptr<FolderLock> lock;

        JUCE_DECLARE_NON_COPYABLE (CrashStoreLock)
    };
}
