#include "crash/CrashStoreLock.h"

namespace quelvora
{
    CrashStoreLock::CrashStoreLock (const juce::File& storeFolder, const char* lockName)
    {
        if (storeFolder.createDirectory().failed())
            return;

        lock = std::make_unique<FolderLock> (storeFolder, lockName);

        if (lock->state() == FolderLock::State::unusable)
            juce::Logger::writeToLog ("[CRASH] " + lock->problem());
    }

    CrashStoreLock::~CrashStoreLock() = default;

    bool CrashStoreLock::isHeldElsewhere (const juce::File& storeFolder, const char* lockName)
    {
        return FolderLock::isHeldElsewhere (storeFolder, lockName);
    }
}
