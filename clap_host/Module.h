/** One loaded CLAP library, shared by everything in the process that uses the same file: the scan of
    the file, every hosted plug-in made from it and preset discovery for its plug-ins.

    Module::open hands out the module already loaded for a path, or loads the library, checks and
    initialises its entry and fetches its plug-in factory. A module is only ever owned by shared
    pointers; the last holder to let go de-initialises the entry and unloads the library.
*/
#pragma once

#include "clap_host/ClapAbi.h"

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>

namespace quelvora::clap_host
{
    /** True when the path ends in ".clap" (any case) and names an existing regular file (links followed). */
    bool isClapFile (const juce::String& path);

    class Module
    {
    public:
        //==============================================================================
        /** The module for this path: the one already loaded, or a freshly loaded and initialised one.
            Returns null with error set to one line saying why; on success error is left untouched.
            Any thread; all opens in the process are serialised. */
        static std::shared_ptr<Module> open (const juce::String& path, juce::String& error);

        //==============================================================================
        /** How many plug-ins the factory lists now; 0 without a factory that can list and create them. */
        juce::uint32 pluginCount() const;

        /** Calls visit with each plug-in of the factory that a host can create: a descriptor that is
            there, has an id and a name, and a CLAP major version above 0, in index order, up to the
            count the walk began with. The count is asked again before each index (a plug-in may change
            its list while it is walked) and an index no longer below it is skipped. visit answers
            false to end the walk. */
        void forEachUsableDescriptor (const std::function<bool (const clap_plugin_descriptor_t&)>& visit) const;

        //==============================================================================
        const juce::String path;                         ///< exactly as passed to open; the cache key
        const clap_plugin_entry_t* entry = nullptr;      ///< null unless the entry was accepted
        const clap_plugin_factory_t* factory = nullptr;
        bool initialised = false;                        ///< the entry's init returned true
        void* library = nullptr;                         ///< the dlopen handle; null once closed

    private:
        //==============================================================================
        explicit Module (const juce::String& filePath) : path (filePath) {}
        ~Module() = default;

        /** The shared owner's deleter: deinit (when init succeeded), close, free. */
        static void dispose (Module* module);

        /** Path to a weak reference of its module. Never owns a module; entries are never removed, so
            an expired or empty reference means "not loaded now". Guarded by cacheLock. */
        static std::map<juce::String, std::weak_ptr<Module>>& modules();

        /** Serialises every open; a disposal takes it only to say it is done. */
        static juce::CriticalSection& cacheLock();

        /** Path to the module last opened for it, from its successful open until its disposal has
            run deinit and dlclose. While a path is here with an expired reference, its old module is
            still being disposed, and an open of the path waits for that to end, so one library's init
            and deinit always alternate. Guarded by cacheLock. */
        static std::map<juce::String, const Module*>& undisposed();

        /** Signalled, under cacheLock, each time a disposal leaves undisposed. */
        static std::condition_variable_any& disposalDone();

        JUCE_DECLARE_NON_COPYABLE (Module)
    };
}
