/** The outcomes that the scan journal loop helper commits, one per examined file, so that the kill
    test can tell which of them a database holds. */
#pragma once

#include "scanning/QuelvoraPluginDatabaseStore.h"

namespace quelvora::test
{
    inline juce::String journalFile (int run, int file)
    {
        return "/opt/quelvora-test/journal/" + juce::String (run) + "-" + juce::String (file) + ".vst3";
    }

    /** Every seventh file is blacklisted; the others add one description named after the file. */
    inline QuelvoraPluginDatabaseStore::ScanOutcome journalOutcome (int run, int file)
    {
        QuelvoraPluginDatabaseStore::ScanOutcome outcome;
        outcome.fileOrIdentifier = journalFile (run, file);
        outcome.blacklisted = file % 7 == 6;

        if (! outcome.blacklisted)
        {
            juce::PluginDescription d;
            d.name = "Journal " + juce::String (run) + "-" + juce::String (file);
            d.manufacturerName = "Fennel & Co";
            d.pluginFormatName = "VST3";
            d.category = "Fx|Delay";
            d.version = "1.0." + juce::String (file % 10);
            d.fileOrIdentifier = outcome.fileOrIdentifier;
            d.uniqueId = 0x52000000 + file;
            d.numInputChannels = d.numOutputChannels = 2;
            d.lastFileModTime = juce::Time (2024, 2, 11, 9, 30);
            d.lastInfoUpdateTime = juce::Time (2025, 6, 3, 18, 5);
            outcome.found.add (d);
        }

        return outcome;
    }
}
