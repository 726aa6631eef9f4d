/** The presets of CLAP plug-ins, kept for the life of the process and across processes in a small XML
    cache file per plug-in, and discovered on one low-priority background thread so that a hosted
    instance can ask from any thread without waiting. With the process-wide blocking flag set, every
    request discovers at once on the calling thread instead.
*/
#pragma once

#include "clap_host/PresetDiscovery.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace quelvora::clap_host::presets
{
    /** A finished preset list; never changed once made. */
    using PresetList = std::shared_ptr<const std::vector<PresetRef>>;

    /** When true, requests discover synchronously; set once by the generator-sound worker. */
    std::atomic<bool>& blockingDiscovery();

    /** A module file's size and modification time in milliseconds, as "size:time" (0:0 when missing). */
    juce::String moduleStamp (const juce::String& modulePath);

    /** The key of a plug-in's presets: the module path, "|", the plug-in's CLAP id. */
    juce::String presetKey (const juce::String& modulePath, const juce::String& pluginId);

    /** The cache file's name for a key: the key's 64-bit string hash in lower-case hex, ".xml". */
    juce::String cacheFileName (const juce::String& key);

    /** The cache file of a plug-in's presets, under the per-user plug-in database folder. */
    juce::File cacheFile (const juce::String& modulePath, const juce::String& pluginId);

    /** Appends the presets of a valid cache file (for this plug-in, module path and current stamp);
        false when there is none. */
    bool readCache (const juce::String& modulePath, const juce::String& pluginId, std::vector<PresetRef>& list);

    /** Writes the cache file through a temporary file; failures are ignored. */
    void writeCache (const juce::String& modulePath, const juce::String& pluginId, const std::vector<PresetRef>& list);

    class Store
    {
    public:
        //==============================================================================
        /** The process-wide store, made on first use. */
        static Store& get();

        /** Ends the discovery thread: queued jobs are dropped, a running one is waited for (up to
            stopWaitMs); callbacks still waiting never run. */
        ~Store();

        /** The plug-in's list when it is ready (from memory, the cache file, or a blocking discovery);
            null when a background discovery has been queued or is running, and callback then runs on the
            message thread once the list is stored. Any thread. */
        PresetList request (std::shared_ptr<Module> module, const juce::String& pluginId, std::function<void()> callback);

        /** The list from a valid cache file, or discovered and written to the cache file. */
        std::vector<PresetRef> build (const Module& module, const juce::String& pluginId);

        /** Stores the list under the key (replacing one stored before) and hands it out. */
        PresetList store (const juce::String& key, std::vector<PresetRef> list);

        /** How long destruction waits for a running discovery. */
        static constexpr int stopWaitMs = 10000;

        /** The discovery thread's name. */
        static constexpr const char* threadName = "Quelvora CLAP presets";

    private:
        //==============================================================================
        class DiscoveryThread;

        Store();
        void runJob (const std::shared_ptr<Module>& module, const juce::String& pluginId, const juce::String& key);

        std::mutex mutex;   ///< guards lists and waiting
        std::map<juce::String, PresetList> lists;
        std::map<juce::String, std::vector<std::function<void()>>> waiting;
        std::unique_ptr<DiscoveryThread> pool;

        JUCE_DECLARE_NON_COPYABLE (Store)
    };
}
