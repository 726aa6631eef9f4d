#include "clap_host/Module.h"

#include <dlfcn.h>

#include <filesystem>

namespace quelvora::clap_host
{
    bool isClapFile (const juce::String& path)
    {
        std::error_code ignored;
        return path.endsWithIgnoreCase (".clap")
            && std::filesystem::is_regular_file (std::filesystem::path (path.toStdString()), ignored);
    }

    // The cache's state is never destroyed: a module may be released by a static object or a thread
    // that outlives the end of main, and its disposal still needs the lock.
    std::map<juce::String, std::weak_ptr<Module>>& Module::modules()
    {
        static auto* map = new std::map<juce::String, std::weak_ptr<Module>>();
        return *map;
    }

    juce::CriticalSection& Module::cacheLock()
    {
        static auto* lock = new juce::CriticalSection();
        return *lock;
    }

    std::map<juce::String, const Module*>& Module::undisposed()
    {
        static auto* map = new std::map<juce::String, const Module*>();
        return *map;
    }

    std::condition_variable_any& Module::disposalDone()
    {
        static auto* condition = new std::condition_variable_any();
        return *condition;
    }

    namespace
    {
        /** The cache lock as the standard library's waits expect a lock to look. */
        struct LockableCacheLock
        {
            juce::CriticalSection& section;

            void lock()   { section.enter(); }
            void unlock() { section.exit(); }
        };
    }

    void Module::dispose (Module* module)
    {
        // deinit and dlclose run outside the cache lock, so a release on any thread, whatever locks it
        // holds, never waits for an open in progress; an open of the same path waits for this instead.
        if (module->entry != nullptr && module->initialised)
            module->entry->deinit();

        if (module->library != nullptr)
            dlclose (module->library);

        module->library = nullptr;

        {
            const juce::ScopedLock sl (cacheLock());
            const auto found = undisposed().find (module->path);

            if (found != undisposed().end() && found->second == module)
                undisposed().erase (found);

            disposalDone().notify_all();
        }

        delete module;
    }

    juce::uint32 Module::pluginCount() const
    {
        if (factory == nullptr || factory->get_plugin_count == nullptr || factory->get_plugin_descriptor == nullptr
            || factory->create_plugin == nullptr)
            return 0;

        return factory->get_plugin_count (factory);
    }

    void Module::forEachUsableDescriptor (const std::function<bool (const clap_plugin_descriptor_t&)>& visit) const
    {
        const auto count = pluginCount();

        for (juce::uint32 index = 0; index < count; ++index)
        {
            if (index >= pluginCount())
                continue;

            const auto* descriptor = factory->get_plugin_descriptor (factory, index);

            if (descriptor == nullptr || descriptor->id == nullptr || descriptor->name == nullptr
                || descriptor->clap_version.major == 0)
                continue;

            if (! visit (*descriptor))
                return;
        }
    }

    std::shared_ptr<Module> Module::open (const juce::String& path, juce::String& error)
    {
        const juce::ScopedLock sl (cacheLock());

        LockableCacheLock lockable { cacheLock() };

        for (;;)
        {
            if (auto cached = modules()[path].lock())
                return cached;

            if (undisposed().count (path) == 0)
                break;

            // The last holder of this path's module has let go and its deinit has not finished yet;
            // another thread may also load the path again while this one waits.
            disposalDone().wait (lockable);
        }

        std::shared_ptr<Module> module (new Module (path), &Module::dispose);

        if (! isClapFile (path))
        {
            error = "Not a CLAP plug-in: " + path;
            return {};
        }

        module->library = dlopen (path.toRawUTF8(), RTLD_NOW);

        if (module->library == nullptr)
        {
            error = "Could not load the CLAP library";
            return {};
        }

        module->entry = static_cast<const clap_plugin_entry_t*> (dlsym (module->library, "clap_entry"));

        if (module->entry == nullptr || module->entry->init == nullptr
            || module->entry->deinit == nullptr || module->entry->get_factory == nullptr)
        {
            module->entry = nullptr;
            error = "The file has no clap_entry";
            return {};
        }

        if (module->entry->clap_version.major == 0)
        {
            error = "Unsupported CLAP version " + juce::String (module->entry->clap_version.major)
                    + "." + juce::String (module->entry->clap_version.minor);
            module->entry = nullptr;
            return {};
        }

        if (! module->entry->init (path.toRawUTF8()))
        {
            module->entry = nullptr;
            error = "The CLAP entry failed to initialise";
            return {};
        }

        module->initialised = true;
        module->factory = static_cast<const clap_plugin_factory_t*> (module->entry->get_factory (CLAP_PLUGIN_FACTORY_ID));

        if (module->factory == nullptr)
        {
            error = "The CLAP has no plug-in factory";
            return {};
        }

        modules()[path] = module;
        undisposed()[path] = module.get();
        return module;
    }
}
