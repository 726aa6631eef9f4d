/** A made-up but realistic plug-in catalogue: mostly VST3 with some CLAP and LV2, a share of
    multi-plug-in shells whose descriptions share one file, every description attribute filled, and a
    few blacklisted files. The same count and generation always give the same catalogue, so a reader
    can tell which catalogue a database file holds by rebuilding it. Used by the database benchmark and
    by the commit fault test.
*/
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quelvora::benchmarks
{
    /** The description names carry the generation: "Plugin <generation>-<index>". */
    inline juce::String syntheticName (int generation, int index)
    {
        return "Plugin " + juce::String (generation) + "-" + juce::String (index);
    }

    /** The generation a synthetic description's name carries, or -1. */
    inline int syntheticGeneration (const juce::String& name)
    {
        if (! name.startsWith ("Plugin "))
            return -1;

        return name.fromFirstOccurrenceOf ("Plugin ", false, false).upToFirstOccurrenceOf ("-", false, false).getIntValue();
    }

    /** Fills the list (which should be empty) with count descriptions of this generation. */
    inline void addSyntheticCatalogue (juce::KnownPluginList& list, int count, int generation, const juce::File& pluginFolder)
    {
        static const char* const manufacturers[] = { "Northwind Audio", "Kestrel DSP", "Glasshouse", "Umbra Labs", "Fennel & Co" };
        static const char* const categories[] = { "Fx|Reverb", "Instrument|Synth", "Fx|Dynamics", "Fx|EQ", "Instrument|Drum", "Fx|Delay" };
        const juce::Time fileTime (2024, 2, 11, 9, 30), infoTime (2025, 6, 3, 18, 5);

        for (int i = 0; i < count; ++i)
        {
            juce::PluginDescription d;
            d.name = syntheticName (generation, i);
            d.descriptiveName = d.name + " (" + categories[i % 6] + ")";
            d.manufacturerName = manufacturers[i % 5];
            d.category = categories[i % 6];
            d.version = juce::String (1 + i % 4) + "." + juce::String (i % 10) + ".0";
            d.isInstrument = d.category.startsWith ("Instrument");
            d.numInputChannels = d.isInstrument ? 0 : 2;
            d.numOutputChannels = 2;
            d.uniqueId = (int) (0x51000000 + i);
            d.deprecatedUid = (int) (0x21000000 + i);
            d.hasSharedContainer = (i % 8) == 0;
            d.lastFileModTime = fileTime;
            d.lastInfoUpdateTime = infoTime;

            // Every eighth group of four descriptions comes from one shell bundle.
            const auto shell = (i % 32) < 4;
            const auto kind = i % 20;

            if (kind < 12 || shell)
            {
                d.pluginFormatName = "VST3";
                d.fileOrIdentifier = pluginFolder.getChildFile (shell ? "Suite " + juce::String (i / 32) + ".vst3"
                                                                      : d.manufacturerName + " " + juce::String (i) + ".vst3").getFullPathName();
            }
            else if (kind < 17)
            {
                d.pluginFormatName = "CLAP";
                d.fileOrIdentifier = pluginFolder.getChildFile ("clap-" + juce::String (i) + ".clap").getFullPathName();
            }
            else
            {
                d.pluginFormatName = "LV2";
                d.fileOrIdentifier = "urn:quelvora:synthetic:" + juce::String (i);
            }

            list.addType (d);
        }

        for (int i = 0; i < juce::jmax (1, count / 100); ++i)
            list.addToBlacklist (pluginFolder.getChildFile ("Crashing " + juce::String (i) + ".vst3").getFullPathName());
    }

    /** The database text of that catalogue, exactly as a commit writes it. */
    inline juce::String syntheticCatalogueText (int count, int generation, const juce::File& pluginFolder)
    {
        juce::KnownPluginList list;
        addSyntheticCatalogue (list, count, generation, pluginFolder);
        return list.createXml()->toString();
    }
}
