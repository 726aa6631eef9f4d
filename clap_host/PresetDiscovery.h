/** CLAP preset discovery: asks every preset-discovery provider of a loaded library for the presets of
    one plug-in, without creating the plug-in and without the message thread.
*/
#pragma once

#include "clap_host/Module.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <vector>

namespace quelvora::clap_host
{
    /** One discovered preset: what the plug-in's preset-load extension needs to load it again. */
    struct PresetRef
    {
        juce::String name;      ///< never empty
        uint32_t kind = CLAP_PRESET_DISCOVERY_LOCATION_FILE;
        juce::String location;  ///< the preset file's full path; empty inside the plug-in
        juce::String loadKey;

        bool operator== (const PresetRef& other) const
        {
            return name == other.name && kind == other.kind && location == other.location && loadKey == other.loadKey;
        }
    };

    namespace presets
    {
        /** The presets of one plug-in of the module, sorted by name (natural order, any case). The caller
            keeps the module alive. shouldCancel, when given, is asked before each provider, location,
            file and folder entry; discovery then returns what it has. Never fails: at worst empty. */
        std::vector<PresetRef> discover (const Module& module, const juce::String& pluginId,
                                         const std::function<bool()>& shouldCancel = {});

        /** The most presets one discovery returns. */
        constexpr size_t maximumPresets = 4096;

        /** The most locations one provider may declare; later ones are ignored. */
        constexpr size_t maximumLocations = 256;

        /** The most files collected from one folder location. */
        constexpr size_t maximumFilesPerFolder = 20000;

        /** The most folder entries (files and folders, kept or not) one folder location's walk visits.
            The file cap alone counts only kept files, so a location such as "/" with a file type that
            never matches walked the whole file system; five times the file cap leaves room for preset
            folders full of other files. */
        constexpr size_t maximumEntriesPerFolder = 100000;

        /** The deepest folder below a folder location whose files are collected. */
        constexpr int maximumFolderDepth = 12;

        namespace detail
        {
            /** The files of a folder location that a provider's file types admit: each real folder is
                walked once (a link back to an ancestor or to a folder seen before is not followed
                again), down to maximumFolderDepth, at most maximumFilesPerFolder files, after at most
                entriesPerFolderBound() entries visited (one log line when that ends the walk). */
            std::vector<juce::File> collectPresetFiles (const juce::File& folder, const juce::StringArray& extensions,
                                                        const std::function<bool()>& shouldCancel);

            /** The entry bound of every folder walk: maximumEntriesPerFolder, lowered only by tests,
                which cannot make a tree that large quickly. */
            std::atomic<size_t>& entriesPerFolderBound();
        }
    }
}
