/*
 * Creates hosted plug-ins for tests, passes audio through them and records what the fixtures and
 * the framework log. The preset library and the call log each reach the fixtures through an
 * environment variable that the constructor sets and the destructor unsets, so an object has to
 * exist before the plug-in code that reads its variable runs, and two of a kind should not
 * overlap. Call-log queries read the file again each time, so results taken before and after a
 * step can be compared.
 */
#include "tests/clap_host/ClapFixtures.h"

#include "clap_host/PluginInstance.h"
#include "clap_host/PresetStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace quelvora::test
{
    std::unique_ptr<clap_host::PluginInstance> hostedInstance (const std::string& pluginId, double sampleRate, int blockSizeToPrepare)
    {
        juce::String error;
        auto instance = clap_host::PluginInstance::create (hostedDescription (pluginId), sampleRate, 512, error);
        // EXPECT lets the function go on and return the null pointer, so callers check the result
        // themselves before using it.
        EXPECT_NE (instance, nullptr) << pluginId << ": " << error;

        if (instance != nullptr && blockSizeToPrepare > 0)
            instance->prepareToPlay (sampleRate, blockSizeToPrepare);

        return instance;
    }

    clap_host::ClapParameter& clapParameter (const clap_host::PluginInstance& instance, uint32_t id)
    {
        for (auto* candidate : instance.getClapParameters())
            if (candidate->info.id == id)
                return *candidate;

        // ADD_FAILURE does not leave the function and a reference must be returned, so the
        // instance needs at least one parameter.
        ADD_FAILURE() << "no parameter " << id;
        return *instance.getClapParameters().front();
    }

    void processSilence (clap_host::PluginInstance& instance, int numSamples)
    {
        // Processing is in place, so one buffer has to hold the wider side: 1 input and 6 outputs
        // give 6 channels, 1 and 1 still give 2.
        juce::AudioBuffer<float> buffer (juce::jmax (2, instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()), numSamples);
        buffer.clear();
        juce::MidiBuffer midi;
        instance.processBlock (buffer, midi);
    }

    PresetLibrary::PresetLibrary (const juce::String& id, const juce::String& scenarioText) : pluginId (id)
    {
        // The members are initialised in declaration order, so the copy's folder already exists
        // and the scenario file can be written into it.
        scenario.replaceWithText (scenarioText);
        setenv ("QUELVORA_CLAP_FIXTURE_PRESET_SCENARIO", scenario.getFullPathName().toRawUTF8(), 1);
    }

    PresetLibrary::~PresetLibrary()
    {
        unsetenv ("QUELVORA_CLAP_FIXTURE_PRESET_SCENARIO");
        // The copied folder itself goes later, when the copy member is destroyed.
        clap_host::presets::cacheFile (copy.path, pluginId).deleteFile();
    }

    std::shared_ptr<clap_host::Module> PresetLibrary::open() const
    {
        juce::String error;
        auto module = clap_host::Module::open (copy.path, error);
        EXPECT_NE (module, nullptr) << error;
        return module;
    }

    juce::PluginDescription PresetLibrary::description (const juce::String& name) const
    {
        auto result = hostedDescription (pluginId.toStdString(), name);
        result.fileOrIdentifier = copy.path;
        return result;
    }

    //==============================================================================
    FixtureCallLog::FixtureCallLog()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quelvora-clap-calls-XXXXXX").string();
        // mkstemp creates the file and replaces the X's in place, so the pattern holds the real
        // name from here on.
        const auto fd = mkstemp (pattern.data());

        if (fd >= 0)
            close (fd);

        file = pattern;
        setenv ("QUELVORA_CLAP_FIXTURE_LOG", file.c_str(), 1);
    }

    FixtureCallLog::~FixtureCallLog()
    {
        unsetenv ("QUELVORA_CLAP_FIXTURE_LOG");
        std::error_code ignored;
        // The overload with an error code reports a failure without throwing, which a destructor
        // must not do.
        std::filesystem::remove (file, ignored);
    }

    std::vector<std::string> FixtureCallLog::lines() const
    {
        std::vector<std::string> result;
        std::ifstream stream (file);

        for (std::string line; std::getline (stream, line);)
            result.push_back (line);

        return result;
    }

    int FixtureCallLog::count (const std::string& event) const
    {
        int matches = 0;

        // The blank keeps longer names apart: "editor gui-create" counts "editor gui-create x11 0"
        // but not "editor gui-create-refused-while-created".
        for (const auto& line : lines())
            if (line == event || line.rfind (event + " ", 0) == 0)
                ++matches;

        return matches;
    }

    std::vector<std::string> FixtureCallLog::linesStartingWith (const std::string& prefix) const
    {
        std::vector<std::string> matching;

        for (const auto& line : lines())
            if (line.rfind (prefix, 0) == 0)
                matching.push_back (line);

        return matching;
    }

    //==============================================================================
    CapturedLog::CapturedLog() : previous (juce::Logger::getCurrentLogger())
    {
        juce::Logger::setCurrentLogger (this);
    }

    CapturedLog::~CapturedLog()
    {
        juce::Logger::setCurrentLogger (previous);
    }

    std::vector<std::string> CapturedLog::lines() const
    {
        // Messages may arrive from other threads, so the copy is made under the lock and the
        // caller reads it without one.
        const juce::ScopedLock sl (lock);
        return captured;
    }

    void CapturedLog::logMessage (const juce::String& message)
    {
        const juce::ScopedLock sl (lock);
        captured.push_back (message.toStdString());
    }
}
