/*
 * Makes sure the store folder exists, then hands the locking to one FolderLock inside it; the
 * static queries need only the folder and lock name, no CrashStoreLock object.
 */
#include "crash/CrashStoreLock.h"

#include "crash/QuelvoraCrashReports.h"

namespace quelvora
{
    CrashStoreLock::CrashStoreLock (const juce::File& storeFolder, const char* lockName)
    {
        if (const auto created = crashfiles::createStoreFolder (storeFolder); created.failed())
        {
            juce::Logger::writeToLog ("[CRASH] Could not create the crash report folder " + storeFolder.getFullPathName()
                                      + ": " + created.getErrorMessage());
            // With lock left null, isHeld() is false, state() is unusable and setReport() returns
            // false.
            return;
        }

        lock = std::make_unique<FolderLock> (storeFolder, lockName);

        // A lock held by another process is an ordinary outcome, so it goes unlogged.
        if (lock->state() == FolderLock::State::unusable)
            juce::Logger::writeToLog ("[CRASH] " + lock->problem());
    }

    CrashStoreLock::~CrashStoreLock() = default;

    bool CrashStoreLock::isHeldElsewhere (const juce::File& storeFolder, const char* lockName)
    {
        return FolderLock::isHeldElsewhere (storeFolder, lockName);
    }

    bool CrashStoreLock::setReport (const juce::File& record)
    {
        // Only the file name is noted, because pruneLocalReports compares it with each record's
        // getFileName().
        return lock != nullptr && lock->setNote (record.getFileName());
    }

    juce::String CrashStoreLock::reportOf (const juce::File& storeFolder, const char* lockName)
    {
        return FolderLock::noteOf (storeFolder, lockName);
    }
}
