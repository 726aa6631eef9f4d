// Asset lookup: the library mounted lazily once per process, then the published library, the
// installation folder and the working folder with their ancestors searched in order.
#include "assets/QuelvoraProtectedAssets.h"
#include "app/RunningExecutable.h"
#include "app/QuelvoraUserDataPaths.h"

namespace quelvora::QuelvoraProtectedAssets
{
    juce::CriticalSection& mountLock()
    {
        static juce::CriticalSection lock;
        return lock;
    }

    std::atomic<bool>& readyFlag()
    {
        static std::atomic<bool> flag { false };
        return flag;
    }

    std::atomic<bool>& attemptedFlag()
    {
        static std::atomic<bool> flag { false };
        return flag;
    }

    double& lastBusyLookupMs()
    {
        static double value = -1.0e12; // so that the first lookup always tries
        return value;
    }
}

namespace quelvora::assets
{
    namespace
    {
        namespace pa = quelvora::QuelvoraProtectedAssets;

        /** How soon a mount that found the cache busy may be tried again. */
        constexpr double busyRetryMs = 2000.0;
        /** How many folders, the start folder included, the search climbs from each start folder. */
        constexpr int searchLevels = 8;

        void mountOnce()
        {
            if (pa::readyFlag() || pa::attemptedFlag() || pa::deferredFlag())
                return;

            const juce::ScopedTryLock attempt (pa::mountLock());
            if (! attempt.isLocked() || pa::readyFlag() || pa::attemptedFlag())
                return;

            const auto now = juce::Time::getMillisecondCounterHiRes();
            if (now - pa::lastBusyLookupMs() < busyRetryMs)
                return;

            bool busy = false;
            const auto roots = pa::deploymentAssetRootsFor (quelvora::runningExecutable(),
                                                            QuelvoraUserDataPaths().configRoot);
            pa::readyFlag() = pa::mountFilesAt (roots, pa::cacheBaseFolder(), 0, &busy, ! pa::executableShipsLibrary (roots));

            if (busy)
                pa::lastBusyLookupMs() = now;
            else
                pa::attemptedFlag() = true;
        }

    }

    std::vector<juce::File> assetSearchFolders (const juce::File& cacheFolder, juce::File executableFolder, juce::File workingFolder)
    {
        std::vector<juce::File> folders;
        const auto published = cacheFolder.getChildFile ("files-v1");
        const auto library = published.getChildFile ("Assets");

        // A cache the mount would refuse (a link, another account's, writable by others) serves nothing.
        if (pa::folderRefusal (cacheFolder).isEmpty() && pa::folderRefusal (published).isEmpty()
            && pa::folderRefusal (library).isEmpty())
            folders.push_back (published);

        for (int level = 0; level < searchLevels; ++level)
        {
            for (const auto& folder : { executableFolder, workingFolder })
            {
                if (folder.exists())
                {
                    folders.push_back (folder);
                    folders.push_back (folder.getParentDirectory());
                }
            }

            executableFolder = executableFolder.getParentDirectory();
            workingFolder = workingFolder.getParentDirectory();
        }

        return folders;
    }

    juce::MemoryBlock readProjectAsset (const juce::String& path)
    {
        // The pictures and documents of the library; it may be reached through links beside the
        // executable or the working folder.
        constexpr files::ReadLimit assetFileLimit { 64 * 1024 * 1024, files::Links::follow };
        auto read = files::readFile (juce::File (path), assetFileLimit);

        if (read.refusal.isNotEmpty())
            juce::Logger::writeToLog ("[ASSETS] Refused " + read.refusal);

        return std::move (read.bytes);
    }

    juce::String findProjectAsset (const juce::String& relativePath)
    {
        mountOnce();

        const auto rel = relativePath.replaceCharacter ('\\', '/');
        const auto folders = assetSearchFolders (pa::cacheBaseFolder(),
                                                 quelvora::runningExecutable().getParentDirectory(),
                                                 juce::File::getCurrentWorkingDirectory());
        for (const auto& folder : folders)
        {
            const auto file = folder.getChildFile (rel);
            if (file.existsAsFile())
                return file.getFullPathName();
        }

        return {};
    }
}
