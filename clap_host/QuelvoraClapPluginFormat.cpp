/*
 * Turns ".clap" files into plug-in descriptions for a scanner and into hosted instances. A scan
 * goes from the search folders to a flat list of file paths, then opens each file's module,
 * creates every plug-in in it briefly to read its channel counts, and fills a description from its
 * descriptor. Hosting starts from such a description and hands the work to PluginInstance. The
 * format keeps no state between calls, so the description carries what later calls need: the
 * format name, the file path, the modification time and the hashed id.
 */
#include "clap_host/QuelvoraClapPluginFormat.h"

#include "app/QuelvoraUserDataPaths.h"
#include "clap_host/HostContext.h"
#include "clap_host/Module.h"
#include "clap_host/PluginInstance.h"

#include <cstdlib>
#include <optional>

namespace quelvora::clap_host
{
    // The order of the map rows decides, not the order in which the plug-in lists its features:
    // "instrument", "synthesizer", "drum" gives "Instrument|Drum" because the drum row comes
    // first. "instrument" is tested before any effect feature, so an instrument that also lists
    // "reverb" stays plain "Instrument".
    juce::String categoryFor (const juce::StringArray& features)
    {
        // The returned pointer refers to a row of a namespace-scope map, so it stays valid after
        // the lambda ends.
        const auto firstListed = [&features] (const auto& map) -> const FeatureCategory*
        {
            for (const auto& row : map)
                if (features.contains (row.feature, false))
                    return &row;

            return nullptr;
        };

        if (features.contains ("instrument", false))
        {
            if (const auto* row = firstListed (instrumentMap))
                return juce::String ("Instrument|") + row->categoryPart;

            return "Instrument";
        }

        if (const auto* row = firstListed (effectMap))
            return juce::String ("Fx|") + row->categoryPart;

        // Tested after the effect map, so a note effect that also lists "delay" becomes
        // "Fx|Delay".
        if (features.contains ("note-effect", false))
            return "Fx|Note Effect";

        return "Fx";
    }

    juce::FileSearchPath defaultSearchFolders (const juce::String& clapPathValue)
    {
        juce::FileSearchPath folders;
        folders.addIfNotAlreadyThere (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".clap"));
        folders.addIfNotAlreadyThere (juce::File ("/usr/lib/clap"));

        // No quoting protects a colon: every ':' separates, and quotes only wrap a whole entry.
        for (auto entry : juce::StringArray::fromTokens (clapPathValue, ":", {}))
        {
            entry = entry.trim();

            // Each end is stripped on its own, without checking for a matching quote. A quoted
            // entry containing a colon has already been split, so "/a:/b" in quotes arrives as two
            // halves with one quote each and yields /a and /b.
            if (entry.startsWithChar ('"') || entry.startsWithChar ('\''))
                entry = entry.substring (1);

            if (entry.endsWithChar ('"') || entry.endsWithChar ('\''))
                entry = entry.dropLastCharacters (1);

            // juce::File expects an absolute path, so other entries, including empty ones, are
            // dropped before one is built.
            if (quelvora::isAbsolutePathText (entry))
                folders.addIfNotAlreadyThere (juce::File (entry));
        }

        return folders;
    }

    // Callers start at depth 0, and the test lets depths 0 to 12 through, which bounds the
    // recursion even when a link leads back to a parent folder.
    void findClapFiles (const juce::File& folder, bool recursive, juce::StringArray& results, int depth)
    {
        if (depth > maximumSearchDepth || ! folder.isDirectory())
            return;

        for (const auto& child : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*",
                                                        juce::File::FollowSymlinks::yes))
        {
            const auto path = child.getFullPathName();

            // An entry accepted as a CLAP file is not descended into. The dot test applies to
            // children only, so ~/.clap itself is searched when it is the starting folder.
            // Duplicates are recognised by path text, which keeps overlapping search folders from
            // listing a file twice.
            if (isClapFile (path))
                results.addIfNotAlreadyThere (path);
            else if (recursive && child.isDirectory() && ! child.getFileName().startsWithChar ('.'))
                findClapFiles (child, recursive, results, depth + 1);
        }
    }

    namespace
    {
        juce::String trimmedText (const char* text)
        {
            return pluginText (text).trim();
        }

        // The descriptor's feature array ends with a null pointer. A null array gives an empty
        // list, which categoryFor turns into "Fx".
        juce::StringArray featuresOf (const clap_plugin_descriptor_t& descriptor)
        {
            juce::StringArray features;

            if (descriptor.features != nullptr)
                for (auto* feature = descriptor.features; *feature != nullptr; ++feature)
                    features.add (pluginText (*feature));

            return features;
        }

        struct MainChannels
        {
            int inputs = 0;
            int outputs = 0;
        };

        /** The channel count of the first port of one direction: 0 without a readable port, at least 1
            for a port that has one, and never more than the widest bus a description reports. */
        int firstPortChannels (PluginCalls& calls, bool isInput)
        {
            if (calls.audioPortCount (isInput) == 0)
                return 0;

            clap_audio_port_info_t info {};

            if (! calls.audioPortInfo (0, isInput, info))
                return 0;

            // The limit is applied while the count is still unsigned; casting first could turn a
            // huge count negative. Reported counts of 0, 2 and 200 become 1, 2 and 64.
            return info.channel_count == 0 ? 1 : (int) juce::jmin (info.channel_count, (uint32_t) maximumChannelCount);
        }

        /** Creates and initialises one plug-in of the factory to read its main channel counts, then
            releases it again. Nothing when it cannot be created or initialised. */
        std::optional<MainChannels> probeChannels (const clap_plugin_factory_t& factory, const char* pluginId)
        {
            // The plug-in keeps a pointer to the host structure inside this context, so the
            // context has to outlive it.
            auto context = std::make_shared<detail::HostContext>();
            const auto* plugin = factory.create_plugin (&factory, &context->host, pluginId);

            if (plugin == nullptr)
                return {};

            // A plug-in that hosting would refuse for a missing function is left out here too, rather
            // than listed and then called through null.
            auto& calls = context->calls;
            calls.attach (plugin, pluginText (pluginId));
            // The order matters: init runs only when the required functions are present, and the
            // ports are queried only after init has succeeded, as CLAP demands for extensions.
            const auto initialised = calls.hasRequiredFunctions() && calls.init();
            MainChannels channels;

            if (initialised)
            {
                channels.inputs = firstPortChannels (calls, true);
                channels.outputs = firstPortChannels (calls, false);
            }

            // Reached after a failed init too, since a plug-in that was created must still be
            // destroyed. The channel counts have been copied out by then.
            context->releasePlugin();

            if (! initialised)
                return {};

            return channels;
        }
    }
}

//==============================================================================
void QuelvoraClapPluginFormat::findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>& results,
                                                    const juce::String& fileOrIdentifier)
{
    using namespace quelvora::clap_host;

    if (! isClapFile (fileOrIdentifier))
        return;

    const juce::File file (fileOrIdentifier);
    juce::String error;
    // This handle stays in scope for the whole loop because the factory and the descriptors belong
    // to the loaded module.
    const auto module = Module::open (fileOrIdentifier, error);

    if (module == nullptr)
    {
        juce::Logger::writeToLog ("[CLAP] " + file.getFileName() + ": " + error);
        return;
    }

    const auto count = module->pluginCount();
    const auto& factory = *module->factory;

    module->forEachUsableDescriptor ([&] (const clap_plugin_descriptor_t& descriptor)
    {
        const auto channels = probeChannels (factory, descriptor.id);

        if (! channels.has_value())
            return true;

        const auto features = featuresOf (descriptor);
        const auto id = pluginText (descriptor.id);

        auto description = std::make_unique<juce::PluginDescription>();
        description->name = trimmedText (descriptor.name);
        description->descriptiveName = trimmedText (descriptor.description);

        if (description->descriptiveName.isEmpty())
            description->descriptiveName = description->name;

        description->pluginFormatName = getName();
        description->category = categoryFor (features);
        description->manufacturerName = trimmedText (descriptor.vendor);
        description->version = trimmedText (descriptor.version);
        description->fileOrIdentifier = fileOrIdentifier;
        description->lastFileModTime = file.getLastModificationTime();
        description->lastInfoUpdateTime = juce::Time::getCurrentTime();
        // All plug-ins of a file share one path, so this hash of the CLAP id is what separates
        // them. Deriving it differently would stop descriptions saved earlier from matching.
        description->uniqueId = description->deprecatedUid = id.hashCode();
        description->isInstrument = features.contains ("instrument", false);
        description->numInputChannels = channels->inputs;
        description->numOutputChannels = channels->outputs;
        // Uses the module's own count, not the number of descriptions added: if one of two
        // plug-ins fails to initialise, the other is still marked as sharing its file.
        description->hasSharedContainer = count > 1;
        description->hasARAExtension = false;

        // Ownership passes to the array only here; a description without a name is freed with its
        // unique_ptr.
        if (description->name.isNotEmpty())
            results.add (description.release());

        return true;
    });
}

bool QuelvoraClapPluginFormat::fileMightContainThisPluginType (const juce::String& fileOrIdentifier)
{
    return quelvora::clap_host::isClapFile (fileOrIdentifier);
}

juce::String QuelvoraClapPluginFormat::getNameOfPluginFromIdentifier (const juce::String& fileOrIdentifier)
{
    // Reads the path alone, without opening the module: /usr/lib/clap/Foo.clap gives "Foo",
    // whichever plug-in of the file is meant.
    return juce::File (fileOrIdentifier).getFileNameWithoutExtension();
}

bool QuelvoraClapPluginFormat::pluginNeedsRescanning (const juce::PluginDescription& description)
{
    // Any difference counts, so replacing a file with an older copy also triggers a rescan.
    return juce::File (description.fileOrIdentifier).getLastModificationTime() != description.lastFileModTime;
}

bool QuelvoraClapPluginFormat::doesPluginStillExist (const juce::PluginDescription& description)
{
    // Checks the file, not whether it still contains this particular plug-in.
    return quelvora::clap_host::isClapFile (description.fileOrIdentifier);
}

juce::StringArray QuelvoraClapPluginFormat::searchPathsForPlugins (const juce::FileSearchPath& directoriesToSearch,
                                                                   bool recursive, bool)
{
    juce::StringArray results;

    // One result list serves all folders, so duplicates are caught across them, while the depth
    // restarts at 0 for each.
    for (int i = 0; i < directoriesToSearch.getNumPaths(); ++i)
        quelvora::clap_host::findClapFiles (directoriesToSearch[i], recursive, results, 0);

    return results;
}

juce::FileSearchPath QuelvoraClapPluginFormat::getDefaultLocationsToSearch()
{
    // getenv returns null for an unset variable, which must not reach the string conversion; only
    // the two fixed folders then remain.
    const auto* clapPath = std::getenv ("CLAP_PATH");
    return quelvora::clap_host::defaultSearchFolders (clapPath != nullptr ? juce::String::fromUTF8 (clapPath) : juce::String());
}

// The callback runs exactly once on every path, with either an instance and an empty error or no
// instance and a non-empty one.
void QuelvoraClapPluginFormat::createPluginInstance (const juce::PluginDescription& description, double initialSampleRate,
                                                     int initialBufferSize, PluginCreationCallback callback)
{
    if (description.pluginFormatName != getName())
    {
        callback (nullptr, "Not a CLAP plug-in");
        return;
    }

    juce::String error;
    auto instance = quelvora::clap_host::PluginInstance::create (description, initialSampleRate, initialBufferSize, error);

    // Text left in error by a successful creation is cleared, and a silent failure gets a general
    // message, so callers can rely on either result.
    if (instance != nullptr)
        error.clear();
    else if (error.isEmpty())
        error = "Could not create the CLAP plug-in";

    callback (std::move (instance), error);
}
