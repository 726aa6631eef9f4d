/** The per-user folder set: where the system keeps configuration, data, caches and the user's own
    content on Linux, each with its named sub-folders. The layout is shared with the workstation, so every
    folder name is fixed.

    A folder set is a plain value: building one resolves every path and creates every missing folder
    (resolvedOnly creates none).
    Code that needs a path builds a set of its own.
*/
#pragma once

#include <juce_core/juce_core.h>

class QuelvoraUserDataPaths
{
public:
    //==============================================================================
    /** Builds the set from the process-wide diagnostic root (normally empty: the XDG layout). */
    QuelvoraUserDataPaths();

    /** Builds the set with the whole tree under the given root folder. */
    explicit QuelvoraUserDataPaths (const juce::File& root);

    /** The set of the process-wide diagnostic root with every path resolved and no folder created,
        for a process that makes only the folders it writes (a worker). */
    static QuelvoraUserDataPaths resolvedOnly();

    /** Fills the folders from rootOverride and, unless the set was resolved only, creates the ones
        that are missing. */
    void createFolderStructure();

    /** The child of that name under configRoot for "Settings" and "Themes", under dataRoot for every
        other name; created when missing. */
    juce::File createSubDir (const juce::String& name) const;

    /** The trimmed value of an XDG variable (relative values taken from the working folder), or the
        fallback path under the home folder when the variable is empty. */
    static juce::File xdgDirectory (const char* environmentVariable, const juce::String& fallbackRelativePath);

    /** The process-wide root override; empty at start and never set by the scanner. */
    static juce::File& diagnosticRoot();

    //==============================================================================
    juce::File rootOverride;
    juce::File configRoot;
    juce::File dataRoot;
    juce::File cacheRoot;
    juce::File userContentRoot;
    juce::File projects;
    juce::File settings;
    juce::File themes;
    juce::File pluginDatabase;
    juce::File favorites;
    juce::File presets;
    juce::File fxPresets;
    juce::File pluginPresets;
    juce::File stockPluginPresets;
    juce::File mixerPresets;
    juce::File patternPresets;
    juce::File quelTune;
    juce::File analysisCache;
    juce::File stemCache;
    juce::File midiExtractionCache;
    juce::File renderCache;
    juce::File exports;
    juce::File logs;
    juce::File models;
    juce::File cache;
    juce::File scans;

private:
    //==============================================================================
    struct ResolveOnly {};
    explicit QuelvoraUserDataPaths (ResolveOnly);

    bool createsFolders = true;
    void createIfMissing (const juce::File& folder) const;
};

namespace quelvora
{
    /** Whether a path text is absolute on Linux: it begins with "/", or with "~" for the home folder. */
    bool isAbsolutePathText (const juce::String& text);

    /** The user's documents folder with the child "QUELVORA", found on first use and kept for the rest
        of the process. */
    const juce::File& resolveUserContentRoot();

    namespace detail
    {
        /** The user's documents folder: XDG_DOCUMENTS_DIR, then the user-dirs file, then ~/Documents. */
        juce::File linuxDocumentsDirectory();

        /** One XDG folder value as the environment and user-dirs.dirs write it: trimmed, one pair of
            enclosing quotes removed, ${HOME} and $HOME expanded. Empty when nothing is left. */
        juce::String expandXdgFolderValue (const juce::String& value);
    }
}
