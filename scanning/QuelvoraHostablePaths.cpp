#include "scanning/QuelvoraHostablePaths.h"

#include "app/BoundedFileReading.h"
#include "app/QuelvoraUserDataPaths.h"
#include "app/XmlText.h"
#include "scanning/QuelvoraLv2TurtleFiles.h"

namespace
{
    /** A file value for a path text, relative texts taken from the working folder. */
    juce::File fileForPath (const juce::String& path)
    {
        if (path.isEmpty())
            return {};

        // An absolute path is its own file; only a relative one needs the working folder, which is
        // asked of the system each time.
        if (juce::File::isAbsolutePath (path))
            return juce::File (path);

        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }

    /** Folders of other hosts and other formats, in which a ".vst3" file is not ours to host. */
    constexpr const char* excludedVst3Folders[] = {
        "\\avid\\audio\\plug-ins\\", "\\common files\\avid\\", "\\digidesign\\", "\\pro tools\\",
        "\\audio units\\", "\\components\\", "\\clap\\", "\\lv2\\"
    };

    constexpr const char* containerKeywords[] = {
        "shell", "container", "bundle", "suite", "collection", "all-in-one", "all in one", "multi-plugin", "multipack"
    };

    bool isHostableVst3 (const juce::String& path)
    {
        const auto file = fileForPath (path);

        if (file.getFileExtension().toLowerCase() != ".vst3" || ! file.exists())
            return false;

        const auto folderText = path.replaceCharacter ('/', '\\').toLowerCase();

        for (const auto* pattern : excludedVst3Folders)
            if (folderText.contains (pattern))
                return false;

        return true;
    }

    bool isHostableLv2 (const juce::String& identifier)
    {
        return identifier.containsChar (':')
            && ! quelvora::isAbsolutePathText (identifier)
            && ! identifier.containsAnyOf (" \t\r\n");
    }

    /** The number of distinct audio classes that a bundle's module information lists, or -1 when the
        bundle has no readable module information. */
    int audioClassCount (const juce::File& moduleInfo)
    {
        // Module information is part of a plug-in bundle, which may reach it through a link; it lists
        // classes and their compatibility, four levels at the deepest, and a few kilobytes per class.
        constexpr quelvora::files::DocumentLimit moduleInfoLimit { { 4 * 1024 * 1024, quelvora::files::Links::follow }, 16 };

        const auto document = quelvora::files::parseJsonFile (moduleInfo, moduleInfoLimit);

        if (document.refusal.isNotEmpty())
            juce::Logger::writeToLog ("[PLUGIN SCANNER] Refused " + document.refusal);

        const auto& parsed = document.value;

        if (parsed.isVoid() || ! parsed["Classes"].isArray())
            return -1;

        juce::StringArray names;
        int unnamed = 0;

        for (const auto& element : *parsed["Classes"].getArray())
        {
            if (! element.isObject() || ! element["Category"].toString().equalsIgnoreCase ("Audio Module Class"))
                continue;

            const auto name = element["Name"].toString().trim();

            if (name.isEmpty())
                ++unnamed;
            else
                names.addIfNotAlreadyThere (name, true);
        }

        return names.size() + unnamed;
    }
}

bool QuelvoraHostablePaths::isHostablePath (const juce::String& formatName, const juce::String& fileOrIdentifier)
{
    // The path is kept in the plug-in database and every file that names the plug-in, all XML 1.0.
    if (! quelvora::xmltext::canBeWritten (fileOrIdentifier))
        return false;

    if (formatName == "VST3")
        return isHostableVst3 (fileOrIdentifier);

    if (formatName == "LV2")
        return isHostableLv2 (fileOrIdentifier);

    if (formatName == "CLAP")
    {
        const auto file = fileForPath (fileOrIdentifier);
        return file.hasFileExtension (".clap") && file.existsAsFile();
    }

    return false;
}

juce::File QuelvoraHostablePaths::moduleInformationFile (const juce::String& path)
{
    const auto file = fileForPath (path);

    if (file.getFileExtension().toLowerCase() != ".vst3" || ! file.isDirectory())
        return {};

    return file.getChildFile ("Contents").getChildFile ("Resources").getChildFile ("moduleinfo.json");
}

bool QuelvoraHostablePaths::isLikelyMultiPluginVST3ContainerPath (const juce::String& path)
{
    const auto file = fileForPath (path);

    if (file.getFileExtension().toLowerCase() != ".vst3")
        return false;

    if (file.isDirectory() && audioClassCount (moduleInformationFile (path)) > 1)
        return true;

    const auto name = file.getFileNameWithoutExtension().toLowerCase();

    for (const auto* keyword : containerKeywords)
        if (name.contains (keyword))
            return true;

    return false;
}

bool QuelvoraHostablePaths::isSearchedDefaultFolder (const juce::File& folder)
{
    const auto root = juce::SystemStats::getEnvironmentVariable (testPluginRootVariable, {});

    if (! juce::File::isAbsolutePath (root))
        return true;

    return folder == juce::File (root) || folder.isAChildOf (juce::File (root));
}

void QuelvoraHostablePaths::prepareLv2Hosts()
{
    juce::LV2PluginFormat::setDefaultLocationFilter (isSearchedDefaultFolder);
    quelvora::lv2turtle::guardHosts();
}
