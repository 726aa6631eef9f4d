/*
 * Supplies the preset list of a plug-in from the quickest source that has it: the lists in memory,
 * then an XML cache file, then a discovery. Store::request tries the first two on the calling
 * thread and otherwise queues a job for one background thread, whose result goes into memory and
 * whose callbacks run later on the message thread. The store's mutex guards both the finished
 * lists and the callbacks waiting for a key. Lists are shared and constant once stored, so a
 * reader needs no lock to go through one.
 */
#include "clap_host/PresetStore.h"

#include "app/BoundedFileReading.h"
#include "app/QuelvoraUserDataPaths.h"
#include "app/XmlText.h"

#include <deque>

namespace quelvora::clap_host::presets
{
    // When set, request runs the discovery on its calling thread and returns the finished list
    // instead of queueing a job.
    std::atomic<bool>& blockingDiscovery()
    {
        static std::atomic<bool> blocking { false };
        return blocking;
    }

    // Size and modification time in milliseconds, such as "52480:1000". A cache whose stamp
    // differs is not used, so replacing the module's file leads to a new discovery. A path that is
    // not absolute or names no file gives "0:0".
    juce::String moduleStamp (const juce::String& modulePath)
    {
        const juce::File file (modulePath);

        if (! juce::File::isAbsolutePath (modulePath) || ! file.existsAsFile())
            return "0:0";

        return juce::String (file.getSize()) + ":" + juce::String (file.getLastModificationTime().toMilliseconds());
    }

    // One module can hold several plug-ins, so the path alone would not tell their lists apart.
    juce::String presetKey (const juce::String& modulePath, const juce::String& pluginId)
    {
        return modulePath + "|" + pluginId;
    }

    // Hashing gives a short name free of the slashes and other characters in a path. Two keys
    // could share a hash, which is why readCache also compares the plug-in and module written in
    // the file.
    juce::String cacheFileName (const juce::String& key)
    {
        return juce::String::toHexString (key.hashCode64()).toLowerCase() + ".xml";
    }

    juce::File cacheFile (const juce::String& modulePath, const juce::String& pluginId)
    {
        return QuelvoraUserDataPaths().pluginDatabase.getChildFile ("ClapPresets")
                   .getChildFile (cacheFileName (presetKey (modulePath, pluginId)));
    }

    // Appends the cached presets to the list and returns true, or returns false and leaves the
    // list as it was. A cache without presets is a valid answer too, so a plug-in that has none is
    // not searched again in each process.
    bool readCache (const juce::String& modulePath, const juce::String& pluginId, std::vector<PresetRef>& list)
    {
        // The cache sits in the plug-in database folder, which only this program writes: the root and
        // its presets, a few hundred bytes each.
        constexpr files::DocumentLimit cacheFileLimit { { 16 * 1024 * 1024, files::Links::refuse }, 8 };

        const auto parsed = files::parseXmlFile (cacheFile (modulePath, pluginId), cacheFileLimit);
        const auto& document = parsed.root;

        if (parsed.refusal.isNotEmpty())
            juce::Logger::writeToLog ("[CLAP] Refused the preset cache " + parsed.refusal);

        // A missing or refused file, one belonging to another plug-in or module, and one written
        // for a different state of the module all count as no cache.
        if (document == nullptr || ! document->hasTagName ("CLAP_PRESETS")
            || document->getStringAttribute ("plugin") != pluginId
            || document->getStringAttribute ("module") != modulePath
            || document->getStringAttribute ("stamp") != moduleStamp (modulePath))
            return false;

        for (const auto* preset : document->getChildWithTagNameIterator ("PRESET"))
        {
            const auto name = preset->getStringAttribute ("name");

            // Holds the file to the same rules as a discovery: no empty name, and no more than
            // maximumPresets entries.
            if (name.isEmpty() || list.size() >= maximumPresets)
                continue;

            list.push_back ({ name, (uint32_t) preset->getIntAttribute ("kind", 0),
                              preset->getStringAttribute ("location"), preset->getStringAttribute ("loadKey") });
        }

        return true;
    }

    // Writes the attributes that readCache compares and reads; a name changed in one of the two
    // must be changed in the other, or caches are no longer accepted or lose fields.
    void writeCache (const juce::String& modulePath, const juce::String& pluginId, const std::vector<PresetRef>& list)
    {
        // No catalogue entry has such a module path; without the file the next process discovers again.
        if (! xmltext::canBeWritten (modulePath))
            return;

        juce::XmlElement root ("CLAP_PRESETS");
        root.setAttribute ("plugin", pluginId);
        root.setAttribute ("module", modulePath);
        root.setAttribute ("stamp", moduleStamp (modulePath));

        for (const auto& preset : list)
        {
            auto* element = root.createNewChildElement ("PRESET");
            element->setAttribute ("name", preset.name);
            element->setAttribute ("kind", (int) preset.kind);
            element->setAttribute ("location", preset.location);
            element->setAttribute ("loadKey", preset.loadKey);
        }

        const auto file = cacheFile (modulePath, pluginId);

        // Best effort: without the file the next process simply discovers again.
        if (file.getParentDirectory().createDirectory())
            root.writeTo (file);
    }

    //==============================================================================
    /** One low-priority thread that runs discovery jobs one at a time, in the order they were added.
        (The framework's thread pool of this version cannot name its threads.) */
    class Store::DiscoveryThread : public juce::Thread
    {
    public:
        // The thread starts in the constructor's body, when the lock, the queue and the event that
        // run() uses already exist.
        DiscoveryThread() : juce::Thread (Store::threadName)
        {
            startThread (juce::Thread::Priority::low);
        }

        // Drops the jobs that have not begun, so at most the running one has to be waited for. The
        // lock is released before stopThread, because run() needs it to get round its loop to the
        // exit test.
        ~DiscoveryThread() override
        {
            {
                const juce::ScopedLock sl (lock);
                jobs.clear();
            }

            signalThreadShouldExit();
            // The idle thread waits on this event without a time limit and would not notice the
            // exit flag without the signal.
            wakeUp.signal();
            stopThread (stopWaitMs);
        }

        void add (std::function<void()> job)
        {
            {
                const juce::ScopedLock sl (lock);
                jobs.push_back (std::move (job));
            }

            // The event stays set until a wait takes it, so a job added between run()'s look at
            // the queue and its wait is not missed. Several signals may merge into one; run()
            // empties the queue before it waits again.
            wakeUp.signal();
        }

        void run() override
        {
            // Linux refuses a name longer than 15 characters, so the system sees the name's beginning.
            setCurrentThreadName (juce::String (Store::threadName).substring (0, maximumSystemThreadName));

            while (! threadShouldExit())
            {
                // Declared inside the loop, so a finished job and the module it holds are released
                // before the thread waits.
                std::function<void()> job;

                {
                    const juce::ScopedLock sl (lock);

                    if (! jobs.empty())
                    {
                        // Taken out under the lock but run after it is released, so add() does not
                        // block for the length of a discovery.
                        job = std::move (jobs.front());
                        jobs.pop_front();
                    }
                }

                if (job != nullptr)
                    job();
                else
                    wakeUp.wait (-1);
            }
        }

    private:
        static constexpr int maximumSystemThreadName = 15;

        juce::CriticalSection lock;   ///< guards jobs
        std::deque<std::function<void()>> jobs;
        juce::WaitableEvent wakeUp;
    };

    //==============================================================================
    Store& Store::get()
    {
        static Store store;
        return store;
    }

    Store::Store()
    {
        // The store lives until the process exits and its thread with it. Touching the framework's
        // per-thread bookkeeping here, before the thread starts, makes that bookkeeping outlive the
        // store instead of being made by the new thread and torn down while the thread still runs.
        juce::Thread::getCurrentThread();
        pool = std::make_unique<DiscoveryThread>();
    }

    Store::~Store()
    {
        // Ends the thread before the lists, the waiting callbacks and the mutex are destroyed,
        // since a running job uses them.
        pool.reset();
    }

    // Replaces what was stored under the key; whoever holds the earlier list keeps it unchanged.
    // It takes the mutex itself, which is not recursive, so it must not be called with the mutex
    // held.
    PresetList Store::store (const juce::String& key, std::vector<PresetRef> list)
    {
        auto shared = std::make_shared<const std::vector<PresetRef>> (std::move (list));
        const std::lock_guard<std::mutex> guard (mutex);
        lists[key] = shared;
        return shared;
    }

    // Takes no lock, so a long discovery does not hold up requests for other plug-ins. An empty
    // result is written to the cache as well.
    std::vector<PresetRef> Store::build (const Module& module, const juce::String& pluginId)
    {
        std::vector<PresetRef> list;

        if (readCache (module.path, pluginId, list))
            return list;

        list = discover (module, pluginId);
        writeCache (module.path, pluginId, list);
        return list;
    }

    // A non-null result is the finished list, possibly empty, and the callback is then not called.
    // Null means that the list is being built and the callback will follow, except for a null
    // module, where nothing is started and no callback comes.
    PresetList Store::request (std::shared_ptr<Module> module, const juce::String& pluginId, std::function<void()> callback)
    {
        if (module == nullptr)
            return {};

        const auto key = presetKey (module->path, pluginId);

        {
            const std::lock_guard<std::mutex> guard (mutex);

            if (const auto found = lists.find (key); found != lists.end())
                return found->second;

            // A job for this key is already under way, so the request only adds its callback and
            // no second job is queued.
            if (const auto running = waiting.find (key); running != waiting.end())
            {
                if (callback != nullptr)
                    running->second.push_back (std::move (callback));

                return {};
            }
        }

        // Done without the mutex, so reading and parsing the file does not block other threads'
        // requests.
        if (std::vector<PresetRef> cached; readCache (module->path, pluginId, cached))
            return store (key, std::move (cached));

        if (blockingDiscovery())
            return store (key, build (*module, pluginId));

        {
            const std::lock_guard<std::mutex> guard (mutex);
            // Creates the entry even when there is no callback; its presence is what tells later
            // requests that a job is under way.
            auto& callbacks = waiting[key];

            if (callback != nullptr)
                callbacks.push_back (std::move (callback));
        }

        // The job holds its own reference to the module, which keeps the library loaded until the
        // discovery has ended, even if the requester lets go of it.
        pool->add ([this, module, pluginId, key] { runJob (module, pluginId, key); });
        return {};
    }

    void Store::runJob (const std::shared_ptr<Module>& module, const juce::String& pluginId, const juce::String& key)
    {
        // Stored before the waiting entry is removed: a request that comes in between finds the
        // list, whereas the other order would let it find neither and start a second job.
        store (key, build (*module, pluginId));

        std::vector<std::function<void()>> callbacks;

        {
            const std::lock_guard<std::mutex> guard (mutex);

            if (const auto found = waiting.find (key); found != waiting.end())
            {
                // Moved out so that they can run without the mutex; a callback may call request
                // again, which locks it.
                callbacks = std::move (found->second);
                waiting.erase (found);
            }
        }

        // Posted to the message thread, where the callbacks run in the order in which they were
        // added.
        if (! callbacks.empty())
            juce::MessageManager::callAsync ([callbacks = std::move (callbacks)]
            {
                for (const auto& callback : callbacks)
                    callback();
            });
    }
}
