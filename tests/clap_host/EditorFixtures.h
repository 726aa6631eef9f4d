/** The "editor" fixture family for the editor and housekeeping tests: its plug-ins, the calls a test
    makes as one of its plug-ins (through the library the host loaded), and a movable housekeeping clock. */
#pragma once

#include "clap_host/PluginInstance.h"
#include "tests/clap_host/ClapFixtures.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace quelvora::test
{
    /** A plug-in of "editor.clap" as the CLAP format describes it. */
    inline juce::PluginDescription editorDescription (const std::string& pluginId)
    {
        auto description = hostedDescription (pluginId, "Editor");
        description.fileOrIdentifier = clapFixture ("editor.clap");
        return description;
    }

    /** A plug-in of "editor.clap" (a test failure when it cannot be created), prepared when a block
        size is given. */
    inline std::unique_ptr<clap_host::PluginInstance> editorInstance (const std::string& pluginId, int blockSizeToPrepare = 0)
    {
        juce::String error;
        auto instance = clap_host::PluginInstance::create (editorDescription (pluginId), 48000.0, 512, error);
        EXPECT_NE (instance, nullptr) << pluginId << ": " << error;

        if (instance != nullptr && blockSizeToPrepare > 0)
            instance->prepareToPlay (48000.0, blockSizeToPrepare);

        return instance;
    }

    /** A function of the loaded "editor.clap", acting on the plug-in it created last. */
    template <typename Function>
    Function* editorFixtureFunction (const char* name)
    {
        auto* library = dlopen (clapFixture ("editor.clap").c_str(), RTLD_NOW | RTLD_NOLOAD);
        auto* function = library != nullptr ? reinterpret_cast<Function*> (dlsym (library, name)) : nullptr;

        if (library != nullptr)
            dlclose (library);

        EXPECT_NE (function, nullptr) << name;
        return function;
    }

    /** The latest plug-in makes one host callback (see FixtureGui.h); the callback's answer. */
    inline bool pluginCallsHost (const char* what, uint32_t a = 0, uint32_t b = 0)
    {
        auto* call = editorFixtureFunction<bool (const char*, uint32_t, uint32_t)> ("quelvora_fixture_host_call");
        return call != nullptr && call (what, a, b);
    }

    /** The latest plug-in destroys its window and tells the host so. */
    inline void pluginClosesItsWindow()
    {
        if (auto* close = editorFixtureFunction<void()> ("quelvora_fixture_gui_close"))
            close();
    }

    /** Housekeeping's clock runs ahead of the real one by an offset the test moves, while it lives. */
    class MovableClock
    {
    public:
        MovableClock()  { offset() = 0; clap_host::PluginInstance::housekeepingClock = now; }
        ~MovableClock() { clap_host::PluginInstance::housekeepingClock = juce::Time::getMillisecondCounter; }

        void advance (juce::uint32 milliseconds) { offset() += milliseconds; }

    private:
        static juce::uint32& offset() { static juce::uint32 value = 0; return value; }
        static juce::uint32 now() { return juce::Time::getMillisecondCounter() + offset(); }
    };
}
