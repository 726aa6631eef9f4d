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

    std::map<juce::String, std::weak_ptr<Module>>& Module::modules()
    {
        static std::map<juce::String, std::weak_ptr<Module>> map;
        return map;
    }

    juce::CriticalSection& Module::cacheLock()
    {
        static juce::CriticalSection lock;
        return lock;
    }

    void Module::dispose (Module* module)
    {
        {
            // Under the cache lock: an open of the same path on another thread may already be loading a
            // fresh module whose init shares this library's state (dlopen hands back the same image
            // while this handle is still open). CLAP requires init and deinit never to run at once.
            const juce::ScopedLock sl (cacheLock());

            if (module->entry != nullptr && module->initialised)
                module->entry->deinit();

            if (module->library != nullptr)
                dlclose (module->library);

            module->library = nullptr;
        }

        delete module;
    }

    std::shared_ptr<Module> Module::open (const juce::String& path, juce::String& error)
    {
        const juce::ScopedLock sl (cacheLock());

        auto& slot = modules()[path];

        if (auto cached = slot.lock())
            return cached;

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

        slot = module;
        return module;
    }
}
