/** A lock that one process holds over a folder of the user's own while it does something there that two
    processes must not do at once: changing the plug-in catalogue, reviewing or uploading crash reports.

    It is an advisory lock (flock) on a hidden file in the folder, so it belongs to the user's own folder,
    is released by the system when its holder ends in any way, and does not pass to the children the
    holder starts (the file is opened close-on-exec). The lock file is opened without following a link
    and must be a regular file of the user's: a link, a FIFO or another account's file planted under its
    name is never used as the lock. A link in its place is removed (the folder is ours, and removing a
    link touches nothing outside it) and the lock file made anew; so is a file of another account, a
    FIFO or a file this account cannot open, unless somebody holds a lock on it, when the folder is the
    user's own. The framework's InterProcessLock does
    not fit: its lock file lies in a system-wide temporary folder shared by every user, it follows links
    and its descriptor stays open in child processes.

    Within one process, two locks of the same name over the same folder also exclude each other.
*/
#pragma once

#include <juce_core/juce_core.h>

namespace quelvora
{
    class FolderLock
    {
    public:
        //==============================================================================
        enum class State
        {
            held,          ///< this object holds the lock
            heldElsewhere, ///< another holder has it at this moment
            unusable       ///< the lock file cannot be made or is not a file of the user's; see problem()
        };

        /** Tries once, without waiting, to take the lock of that name in the folder (which must exist). */
        FolderLock (const juce::File& folder, const juce::String& lockName);
        ~FolderLock();

        State state() const noexcept { return current; }
        bool isHeld() const noexcept { return current == State::held; }

        /** Why the lock is unusable, as one line for the log; empty otherwise. */
        const juce::String& problem() const noexcept { return why; }

        /** True when another holder has the lock at this moment; a lock file that is missing or cannot
            be opened counts as not held, since nobody else can hold it either. */
        static bool isHeldElsewhere (const juce::File& folder, const juce::String& lockName);

        /** While held, replaces the lock file's content by a short note (at most maxNoteBytes of UTF-8)
            that tells others what the holder works on; false when it is not held or the write fails.
            The note is cleared when this object lets go of the lock. */
        bool setNote (const juce::String& note);

        /** The note in the lock file: what its holder works on. Reading it takes no lock, so it never
            stands in the way of a process taking the lock; a holder that was killed leaves its note
            behind until the next holder writes its own. */
        static juce::String noteOf (const juce::File& folder, const juce::String& lockName);

        static constexpr size_t maxNoteBytes = 256;

    private:
        //==============================================================================
        int descriptor = -1;
        State current = State::unusable;
        bool noted = false;
        juce::String why;

        JUCE_DECLARE_NON_COPYABLE (FolderLock)
    };
}
