/** The plug-in database file, "plugin_database.xml": loaded with a fall-back to its backup, and
    committed so that a process killed at any moment leaves either the old catalogue or the new one.
*/
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

class QuelvoraPluginDatabaseStore
{
public:
    //==============================================================================
    /** Decides whether a description read from the database is kept. */
    using Filter = std::function<bool (const juce::PluginDescription&)>;

    /** Commits the list; true when the database on disk now holds this catalogue. */
    bool save (const juce::KnownPluginList& list);

    /** Loads the database (or its backup) into the list through the filter. */
    void load (juce::KnownPluginList& list, const Filter& filter);

    /** Replaces the list's content with the catalogue in the element; true when the filter dropped at
        least one description. */
    static bool fill (juce::KnownPluginList& list, const juce::XmlElement& root, const Filter& filter);

    //==============================================================================
    juce::File databaseFile;

    /** Held for the whole of a load or a commit. */
    juce::CriticalSection lock;

    /** The exact text last written or loaded unchanged; empty forces the next commit to write. */
    juce::String lastCommittedXml;

    /** The catalogue in memory came from the backup and the database has not been confirmed since. */
    bool recoveredFromBackup = false;
};
