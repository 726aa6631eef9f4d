// The one way into a plug-in names a plug-in that breaks its side of CLAP in one log line per kind of
// fault, against the fixture plug-ins.
#include "clap_host/PluginInstance.h"
#include "tests/clap_host/ClapFixtures.h"
#include "tests/clap_host/EditorFixtures.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quelvora::test;
using quelvora::clap_host::PluginInstance;

namespace
{
    /** Runs the message loop until the log holds at least count lines, for two seconds at the most. */
    void waitForLines (const CapturedLog& log, size_t count)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 2000;

        while (log.lines().size() < count && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    std::string misbehaved (const std::string& pluginId, const std::string& what)
    {
        return "[CLAP] " + pluginId + " misbehaved: " + what;
    }

    /** A plug-in of "hosted.clap" that cannot be created: what creating it gives (null, checked). */
    std::unique_ptr<PluginInstance> failedCreation (const std::string& pluginId)
    {
        juce::String error;
        auto instance = PluginInstance::create (hostedDescription (pluginId), 48000.0, 512, error);
        EXPECT_EQ (instance, nullptr) << pluginId;
        return instance;
    }

    struct MisbehaviourCase
    {
        const char* name;
        const char* description;
        /** Breaks the rule of its kind, more than once where it can; the instance, when there is one,
            lives on while the log is read. */
        std::function<std::unique_ptr<PluginInstance>()> misbehave;
        std::string line;
    };

    const MisbehaviourCase misbehaviourCases[] = {
        { "WrongThread", "host functions of the main thread called from the plug-in's own thread",
          []
          {
              auto instance = editorInstance ("org.quelvora.test.editor");
              EXPECT_FALSE (onOtherThread ([] { return pluginCallsHost ("register-timer", 50); }));
              EXPECT_FALSE (onOtherThread ([] { return pluginCallsHost ("register-timer", 50); }));
              EXPECT_FALSE (onOtherThread ([] { return pluginCallsHost ("register-fd", 0); }));

              // On the main thread the same call is served and says nothing.
              EXPECT_TRUE (pluginCallsHost ("register-timer", 50));
              return instance;
          },
          misbehaved ("org.quelvora.test.editor", "called register_timer off the main thread") },

        { "NullOutputEvent", "null output events pushed while processing, named from the message thread",
          []
          {
              auto instance = hostedInstance ("org.quelvora.test.pushes-events", 48000.0, 64);

              if (instance != nullptr)
              {
                  processSilence (*instance);
                  processSilence (*instance);
              }

              return instance;
          },
          misbehaved ("org.quelvora.test.pushes-events", "pushed a null output event") },

        { "MissingFunction", "a function every CLAP plug-in has is missing",
          [] { return failedCreation ("org.quelvora.test.malformed"); },
          misbehaved ("org.quelvora.test.malformed", "lacks functions every CLAP plug-in must have") },

        { "UnreadablePort", "an audio port the plug-in declares cannot be read",
          [] { return failedCreation ("org.quelvora.test.port-fails"); },
          misbehaved ("org.quelvora.test.port-fails", "cannot describe an audio port it declares") },
    };
}

class PluginCallsMisbehaviour : public ::testing::TestWithParam<MisbehaviourCase> {};

TEST_P (PluginCallsMisbehaviour, IsNamedInOneLineOnce)
{
    SCOPED_TRACE (GetParam().description);
    CapturedLog log;
    const auto instance = GetParam().misbehave();
    waitForLines (log, 1);

    // Another tick finds nothing more to say.
    if (instance != nullptr)
        instance->timerCallback();

    EXPECT_EQ (log.lines(), std::vector<std::string> { GetParam().line });
}

INSTANTIATE_TEST_SUITE_P (Fixtures, PluginCallsMisbehaviour, ::testing::ValuesIn (misbehaviourCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (PluginCalls, EachPluginIsNamedForItsOwnFaultsOnce)
{
    CapturedLog log;
    const auto first = editorInstance ("org.quelvora.test.editor");
    EXPECT_FALSE (onOtherThread ([] { return pluginCallsHost ("register-timer", 50); }));

    const auto second = editorInstance ("org.quelvora.test.editor-resizable");
    EXPECT_FALSE (onOtherThread ([] { return pluginCallsHost ("register-fd", 0); }));
    EXPECT_FALSE (onOtherThread ([] { return pluginCallsHost ("register-timer", 50); }));

    EXPECT_EQ (log.lines(), (std::vector<std::string> {
        misbehaved ("org.quelvora.test.editor", "called register_timer off the main thread"),
        misbehaved ("org.quelvora.test.editor-resizable", "called register_fd off the main thread") }));
}
