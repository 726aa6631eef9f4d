/** The test CLAP plug-ins built under tests/fixtures/clap, their call logs and a captured framework
    log, for the CLAP host's in-process tests. */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_core/juce_core.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace quelvora::clap_host
{
    class ClapParameter;
    class Module;
    class PluginInstance;
}

namespace quelvora::test
{
    /** The two plug-ins of the "presets" fixture: the synth keeps its state through "clap.state", the
        plain one only as parameters. */
    inline const juce::String presetsSynthId = "org.quelvora.test.presets-synth";
    inline const juce::String presetsPlainId = "org.quelvora.test.presets-plain";

    /** The built fixture file or folder with this name (for example "three_plugins.clap"). */
    inline std::string clapFixture (const std::string& fileName)
    {
        return (std::filesystem::path (QUELVORA_TEST_FIXTURES_DIR) / "clap" / fileName).string();
    }

    /** A description of one plug-in of the hosting fixture "hosted.clap", as a scan makes it: the id's
        hash as its unique id, and a name. */
    inline juce::PluginDescription hostedDescription (const std::string& pluginId, const juce::String& name = "Hosted")
    {
        juce::PluginDescription description;
        description.name = name;
        description.pluginFormatName = "CLAP";
        description.fileOrIdentifier = clapFixture ("hosted.clap");
        description.uniqueId = description.deprecatedUid = juce::String (pluginId).hashCode();
        return description;
    }

    /** A plug-in of "hosted.clap" created as the CLAP format creates it (a test failure when it cannot
        be), and prepared when a block size is given. */
    std::unique_ptr<clap_host::PluginInstance> hostedInstance (const std::string& pluginId, double sampleRate = 48000.0,
                                                               int blockSizeToPrepare = 0);

    /** The parameter of an instance with this CLAP id (a test failure, and the first one, when it has none). */
    clap_host::ClapParameter& clapParameter (const clap_host::PluginInstance& instance, uint32_t id);

    /** Processes one block of silence of the given length, without MIDI. */
    void processSilence (clap_host::PluginInstance& instance, int numSamples = 64);

    /** The result of a call made on a thread of its own. */
    template <typename Call>
    auto onOtherThread (Call call)
    {
        decltype (call()) result {};
        std::thread thread ([&] { result = call(); });
        thread.join();
        return result;
    }

    /** The log lines the host-probe fixture's messages give while it is scanned: one per severity
        except debug, none for its null message. */
    inline std::vector<std::string> hostProbeLogLines()
    {
        std::vector<std::string> lines;

        for (const auto* severity : { "info", "warning", "error", "fatal", "host-misbehaving", "plugin-misbehaving" })
            lines.push_back (std::string ("[CLAP] plug-in: fixture says ") + severity);

        return lines;
    }

    /** A copy of a fixture under another name, in a temporary folder of its own. */
    class FixtureCopy
    {
    public:
        FixtureCopy (const std::string& fixture, const juce::String& newName)
        {
            folder.createDirectory();
            juce::File (clapFixture (fixture)).copyFileTo (folder.getChildFile (newName));
            path = folder.getChildFile (newName).getFullPathName();
        }

        ~FixtureCopy() { folder.deleteRecursively(); }

        juce::File folder { juce::File::createTempFile ("quelvora-clap-copy") };
        juce::String path;
    };

    /** A copy of the "presets" fixture whose provider follows a scenario of its own, so the process-wide
        preset store and the cache folder never carry presets between tests; the plug-in's cache file
        goes with it. */
    class PresetLibrary
    {
    public:
        PresetLibrary (const juce::String& pluginId, const juce::String& scenarioText);
        ~PresetLibrary();

        /** The copy's module. */
        std::shared_ptr<clap_host::Module> open() const;

        /** A description of one plug-in of the copy. */
        juce::PluginDescription description (const juce::String& name = "Presets") const;

        const juce::String pluginId;
        FixtureCopy copy { "presets.clap", "presets.clap" };
        juce::File scenario { copy.folder.getChildFile ("scenario.txt") };
    };

    /** Points the fixtures' call log at a fresh temporary file for as long as it lives. */
    class FixtureCallLog
    {
    public:
        FixtureCallLog();
        ~FixtureCallLog();

        /** The lines written so far, in order. */
        std::vector<std::string> lines() const;

        /** How many lines equal the text exactly, or begin with it followed by a blank. */
        int count (const std::string& event) const;

        /** The lines that begin with the text, in order. */
        std::vector<std::string> linesStartingWith (const std::string& prefix) const;

        const std::string& path() const { return file; }

    private:
        std::string file;
    };

    /** Collects every line written through the framework's logger while it lives. */
    class CapturedLog : public juce::Logger
    {
    public:
        CapturedLog();
        ~CapturedLog() override;

        std::vector<std::string> lines() const;

    private:
        void logMessage (const juce::String& message) override;

        mutable juce::CriticalSection lock;
        std::vector<std::string> captured;
        juce::Logger* previous = nullptr;
    };
}
