/** The CLAP plug-in format behind the framework's plug-in format interface, so that the plug-in
    scanner and the generator-sound worker treat CLAP exactly like the framework's VST3 and LV2.

    It finds ".clap" files in search folders, describes every plug-in in a file (creating each plug-in
    once, without activating it, to read its main channel counts) and creates hosted instances. A
    plug-in's identifier is the full path of its file; plug-ins of one file are told apart by their
    unique id. The format has no state of its own; a format manager owns it.
*/
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quelvora::clap_host
{
    /** A CLAP feature and the second part of the category it stands for. */
    struct FeatureCategory
    {
        const char* feature;
        const char* categoryPart;
    };

    /** Instrument features in the order they win: the first one a plug-in lists decides. */
    inline constexpr FeatureCategory instrumentMap[] = {
        { "drum-machine", "Drum" },
        { "drum", "Drum" },
        { "sampler", "Sampler" },
        { "synthesizer", "Synth" },
    };

    /** Effect features in the order they win. */
    inline constexpr FeatureCategory effectMap[] = {
        { "reverb", "Reverb" },
        { "delay", "Delay" },
        { "equalizer", "EQ" },
        { "compressor", "Dynamics" },
        { "limiter", "Dynamics" },
        { "expander", "Dynamics" },
        { "gate", "Dynamics" },
        { "transient-shaper", "Dynamics" },
        { "distortion", "Distortion" },
        { "filter", "Filter" },
        { "chorus", "Modulation" },
        { "flanger", "Modulation" },
        { "phaser", "Modulation" },
        { "tremolo", "Modulation" },
        { "pitch-correction", "Pitch Shift" },
        { "pitch-shifter", "Pitch Shift" },
        { "analyzer", "Analyzer" },
        { "restoration", "Restoration" },
        { "mastering", "Mastering" },
        { "utility", "Tools" },
    };

    /** The plug-in category for a list of CLAP features: "Instrument", "Instrument|<part>", "Fx",
        "Fx|<part>" or "Fx|Note Effect". Features compare exactly. */
    juce::String categoryFor (const juce::StringArray& features);

    /** The default search folders: ~/.clap, /usr/lib/clap, then each absolute entry of a CLAP_PATH
        value (split at ':', trimmed, one pair of surrounding quotes removed), each folder once. */
    juce::FileSearchPath defaultSearchFolders (const juce::String& clapPathValue);

    /** Appends the ".clap" files in a folder, hidden ones included, and when recursive, those of its
        non-hidden sub-folders (depth first, links followed), down to maximumSearchDepth. */
    void findClapFiles (const juce::File& folder, bool recursive, juce::StringArray& results, int depth);

    /** The deepest folder below a search folder whose files are still listed; also ends link loops. */
    constexpr int maximumSearchDepth = 12;

    /** The widest main bus a description reports. */
    constexpr int maximumChannelCount = 64;
}

class QuelvoraClapPluginFormat : public juce::AudioPluginFormat
{
public:
    //==============================================================================
    QuelvoraClapPluginFormat() = default;
    ~QuelvoraClapPluginFormat() override = default;

    juce::String getName() const override { return "CLAP"; }

    /** Appends one description per usable plug-in in the file; a file that does not open as a CLAP
        module gives one "[CLAP]" log line and nothing else. */
    void findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>& results, const juce::String& fileOrIdentifier) override;

    bool fileMightContainThisPluginType (const juce::String& fileOrIdentifier) override;
    juce::String getNameOfPluginFromIdentifier (const juce::String& fileOrIdentifier) override;
    bool pluginNeedsRescanning (const juce::PluginDescription&) override;
    bool doesPluginStillExist (const juce::PluginDescription&) override;
    bool canScanForPlugins() const override { return true; }
    bool isTrivialToScan() const override { return false; }

    juce::StringArray searchPathsForPlugins (const juce::FileSearchPath& directoriesToSearch, bool recursive,
                                             bool allowPluginsWhichRequireAsynchronousInstantiation = false) override;

    /** ~/.clap, /usr/lib/clap and the absolute entries of CLAP_PATH. */
    juce::FileSearchPath getDefaultLocationsToSearch() override;

    bool requiresUnblockedMessageThreadDuringCreation (const juce::PluginDescription&) const override { return false; }

    /** Creates the instance synchronously on the caller's thread and calls the callback before returning. */
    void createPluginInstance (const juce::PluginDescription&, double initialSampleRate, int initialBufferSize,
                               PluginCreationCallback) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelvoraClapPluginFormat)
};
