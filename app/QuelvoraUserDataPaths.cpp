/*
 * Turns either an explicit root or the XDG variables into the full folder set, and creates what is
 * missing unless the set was only resolved. The constructors store rootOverride and then run
 * createFolderStructure, which settles the four roots first because the sub-folders hang from
 * them. The documents lookup at the end supplies userContentRoot in the XDG layout; its answer is
 * kept for the process, while the other roots are read from the environment for each new set.
 */
#include "app/QuelvoraUserDataPaths.h"

#include "app/BoundedFileReading.h"

namespace
{
    juce::File homeFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    }

    bool isQuote (juce::juce_wchar c)
    {
        return c == '"' || c == '\'';
    }

}

//==============================================================================
QuelvoraUserDataPaths::QuelvoraUserDataPaths()
    : rootOverride (diagnosticRoot())
{
    createFolderStructure();
}

QuelvoraUserDataPaths::QuelvoraUserDataPaths (const juce::File& root)
    : rootOverride (root)
{
    createFolderStructure();
}

// createsFolders is cleared before the body runs, since createFolderStructure consults it through
// createIfMissing.
QuelvoraUserDataPaths::QuelvoraUserDataPaths (ResolveOnly)
    : rootOverride (diagnosticRoot()), createsFolders (false)
{
    createFolderStructure();
}

QuelvoraUserDataPaths QuelvoraUserDataPaths::resolvedOnly()
{
    return QuelvoraUserDataPaths (ResolveOnly {});
}

void QuelvoraUserDataPaths::createIfMissing (const juce::File& folder) const
{
    // A folder that can't be made stays missing; whoever writes there later meets the failure.
    if (createsFolders && ! folder.isDirectory())
        folder.createDirectory();
}

juce::File& QuelvoraUserDataPaths::diagnosticRoot()
{
    // Sets copy this value when they are built, so a change reaches later sets but not existing
    // ones.
    static juce::File root;
    return root;
}

juce::File QuelvoraUserDataPaths::xdgDirectory (const char* environmentVariable, const juce::String& fallbackRelativePath)
{
    const auto value = juce::SystemStats::getEnvironmentVariable (environmentVariable, {}).trim();

    // getChildFile returns an absolute path as it stands: with /work as working folder,
    // "/data/cfg" stays "/data/cfg" and "cfg" becomes "/work/cfg".
    if (value.isNotEmpty())
        return juce::File::getCurrentWorkingDirectory().getChildFile (value);

    return homeFolder().getChildFile (fallbackRelativePath);
}

juce::File QuelvoraUserDataPaths::createSubDir (const juce::String& name) const
{
    // Needs both roots filled already. Under an override of /tmp/q, "Settings" gives
    // /tmp/q/Settings but "Logs" gives /tmp/q/Data/Logs.
    const auto& parent = (name == "Settings" || name == "Themes") ? configRoot : dataRoot;
    auto folder = parent.getChildFile (name);
    createIfMissing (folder);
    return folder;
}

void QuelvoraUserDataPaths::createFolderStructure()
{
    // An empty File means no override. With an override, neither the XDG variables nor the
    // documents folder are consulted, so the whole tree stays under that root.
    if (rootOverride == juce::File())
    {
        configRoot = xdgDirectory ("XDG_CONFIG_HOME", ".config").getChildFile ("quelvora");
        dataRoot = xdgDirectory ("XDG_DATA_HOME", ".local/share").getChildFile ("quelvora");
        cacheRoot = xdgDirectory ("XDG_CACHE_HOME", ".cache").getChildFile ("quelvora");
        userContentRoot = quelvora::resolveUserContentRoot();
    }
    else
    {
        configRoot = rootOverride;
        dataRoot = rootOverride.getChildFile ("Data");
        cacheRoot = rootOverride.getChildFile ("CacheRoot");
        userContentRoot = rootOverride.getChildFile ("UserContent");
    }

    // The data root comes into being with its first sub-folder.
    createIfMissing (configRoot);
    createIfMissing (cacheRoot);
    createIfMissing (userContentRoot);

    projects = userContentRoot.getChildFile ("Projects");
    createIfMissing (projects);

    settings = createSubDir ("Settings");
    themes = createSubDir ("Themes");
    pluginDatabase = createSubDir ("PluginDatabase");
    favorites = createSubDir ("Favorites");
    presets = createSubDir ("Presets");

    fxPresets = presets.getChildFile ("Fx Presets");
    createIfMissing (fxPresets);
    pluginPresets = presets.getChildFile ("Plugin Presets");
    createIfMissing (pluginPresets);

    stockPluginPresets = createSubDir ("StockPluginPresets");
    mixerPresets = createSubDir ("MixerPresets");
    patternPresets = createSubDir ("PatternPresets");
    quelTune = createSubDir ("QuelTune");

    // The counterpart of createSubDir for cacheRoot, which that method never picks.
    const auto cacheFolder = [this] (const char* name)
    {
        auto folder = cacheRoot.getChildFile (name);
        createIfMissing (folder);
        return folder;
    };

    analysisCache = cacheFolder ("AnalysisCache");
    stemCache = cacheFolder ("StemCache");
    midiExtractionCache = cacheFolder ("MidiExtractionCache");
    renderCache = cacheFolder ("RenderCache");

    exports = userContentRoot.getChildFile ("Exports");
    createIfMissing (exports);

    logs = createSubDir ("Logs");
    models = cacheFolder ("Models");
    cache = cacheFolder ("Cache");
    scans = cacheFolder ("Scans");
}

//==============================================================================
namespace quelvora
{
    bool isAbsolutePathText (const juce::String& text)
    {
        return text.startsWithChar ('/') || text.startsWithChar ('~');
    }

    const juce::File& resolveUserContentRoot()
    {
        // Later changes to the environment or to user-dirs.dirs have no effect until the process
        // restarts.
        static const juce::File root = detail::linuxDocumentsDirectory().getChildFile ("QUELVORA");
        return root;
    }

    namespace detail
    {
        juce::String expandXdgFolderValue (const juce::String& value)
        {
            auto text = value.trim();

            // A closing quote is dropped only after an opening one. For a lone quote the text is
            // empty by then, hence the second emptiness check.
            if (text.isNotEmpty() && isQuote (text[0]))
            {
                text = text.substring (1);

                if (text.isNotEmpty() && isQuote (text.getLastCharacter()))
                    text = text.dropLastCharacters (1);
            }

            // Trims again, because spaces just inside the quotes survive the first trim.
            text = text.trim();

            if (text.isEmpty())
                return {};

            const auto home = homeFolder().getFullPathName();
            return text.replace ("${HOME}", home).replace ("$HOME", home);
        }

        juce::File linuxDocumentsDirectory()
        {
            const auto fromEnvironment = expandXdgFolderValue (juce::SystemStats::getEnvironmentVariable ("XDG_DOCUMENTS_DIR", {}));

            // An empty or relative value is not accepted here, and the search moves on to the
            // user-dirs file.
            if (isAbsolutePathText (fromEnvironment))
                return juce::File (fromEnvironment);

            const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}).trim();
            const auto configFolder = configHome.isNotEmpty() ? juce::File::getCurrentWorkingDirectory().getChildFile (configHome)
                                                              : homeFolder().getChildFile (".config");
            const auto userDirs = configFolder.getChildFile ("user-dirs.dirs");

            // The desktop's list of user folders: a few lines, which the user may reach through a link.
            constexpr files::ReadLimit userDirsLimit { 1024 * 1024, files::Links::follow };
            const auto read = files::readTextFile (userDirs, userDirsLimit);

            // When RollingLogManager::initialise triggers this lookup, its own log is not
            // installed yet, because it needs the Logs path first; the line then goes to whatever
            // logging was in place before.
            if (read.refusal.isNotEmpty())
                juce::Logger::writeToLog ("[USER FOLDERS] Refused " + read.refusal);

            if (read.wasRead())
            {
                for (auto line : juce::StringArray::fromLines (read.text))
                {
                    line = line.trim();

                    if (! line.startsWith ("XDG_DOCUMENTS_DIR="))
                        continue;

                    // Splits at the first "=" only, so a folder name may contain one. With the
                    // home folder /home/a, the line XDG_DOCUMENTS_DIR="$HOME/x=y" yields
                    // /home/a/x=y.
                    const auto folder = expandXdgFolderValue (line.fromFirstOccurrenceOf ("=", false, false));

                    // The first absolute entry wins; an unusable one is passed over and the
                    // remaining lines are still searched.
                    if (isAbsolutePathText (folder))
                        return juce::File (folder);
                }
            }

            return homeFolder().getChildFile ("Documents");
        }
    }
}
