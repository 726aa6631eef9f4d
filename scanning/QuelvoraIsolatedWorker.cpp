#include "scanning/QuelvoraIsolatedWorker.h"

#include "app/CommandLineOptions.h"
#include "scanning/QuelvoraHostablePaths.h"
#include "scanning/QuelvoraScanWorkerProtocol.h"
#include "scanning/QuelvoraVst3Module.h"

#include "clap_host/QuelvoraClapPluginFormat.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace
{
    using namespace quelvora::scanworker;

    /** The LV2 format of a worker that was told its plug-in's bundle, with only that bundle and the
        class bundles loaded; none when the bundle does not hold the plug-in. */
    std::unique_ptr<juce::LV2PluginFormat> createSingleBundleFormat (const juce::File& bundle, const juce::String& identifier)
    {
        juce::Array<juce::File> bundles { bundle };

        for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable (lv2ClassBundlesVariable, {}),
                                                                 lv2FolderSeparator, {}))
            if (juce::File::isAbsolutePath (folder))
                bundles.add (juce::File (folder));

        juce::LV2PluginFormat::setBundlesToLoad (bundles);
        auto format = std::make_unique<juce::LV2PluginFormat>();
        juce::LV2PluginFormat::setBundlesToLoad ({});

        if (format->getBundleOfPlugin (identifier) == juce::File())
            return {};

        return format;
    }

    /** The LV2 format for a plug-in: the single-bundle one when the parent named a bundle that holds
        it, otherwise every installed bundle and the extra folders of the environment. */
    std::unique_ptr<juce::AudioPluginFormat> createLv2Format (const juce::String& plugin)
    {
        QuelvoraHostablePaths::prepareLv2Hosts();
        const juce::File bundle (juce::SystemStats::getEnvironmentVariable (lv2BundleVariable, {}));

        if (bundle.isDirectory())
            if (auto format = createSingleBundleFormat (bundle, plugin))
                return format;

        auto format = std::make_unique<juce::LV2PluginFormat>();
        const auto extraFolders = juce::SystemStats::getEnvironmentVariable (lv2PathVariable, {});

        if (extraFolders.isNotEmpty())
        {
            juce::FileSearchPath searchPath;

            for (const auto& folder : juce::StringArray::fromTokens (extraFolders, lv2FolderSeparator, {}))
                if (folder.isNotEmpty())
                    searchPath.add (juce::File (folder));

            format->searchPathsForPlugins (searchPath, false, false);
        }

        return format;
    }
}

//==============================================================================
std::optional<QuelvoraIsolatedWorker::Request> QuelvoraIsolatedWorker::requestIn (const juce::StringArray& arguments)
{
    using quelvora::commandline::optionValue;

    if (! optionValue (arguments, workerOption).has_value())
        return std::nullopt;

    return Request { optionValue (arguments, pluginOption).value_or (juce::String()),
                     optionValue (arguments, formatOption).value_or ("VST3"),
                     optionValue (arguments, outputOption).value_or (juce::String()) };
}

bool QuelvoraIsolatedWorker::runIsolatedWorker (const juce::String& commandLine)
{
    // The options come from the process's own argument array: splitting the joined text again would
    // cut a plug-in path that holds a tab, a newline or quotes, and could make part of it pass for
    // another option.
    auto request = requestIn (quelvora::commandline::argumentsOf (commandLine));

    if (! request.has_value())
        return false;

    const auto code = QuelvoraIsolatedWorker (std::move (*request)).run();

    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->setApplicationReturnValue (code);

    return true;
}

//==============================================================================
QuelvoraIsolatedWorker::QuelvoraIsolatedWorker (Request requestToUse)
    : request (std::move (requestToUse))
{
}

int QuelvoraIsolatedWorker::run() const
{
    if (request.plugin.isEmpty() || request.output.isEmpty())
        return missingArguments;

    const auto root = examine();
    const juce::File outputFile (request.output);

    if (! outputFile.getParentDirectory().isDirectory())
    {
        juce::Logger::writeToLog ("[PLUGIN SCANNER] Scan worker output folder does not exist: " + request.output);
        return nothingFound;
    }

    return writeResultFile (root) && root.getNumChildElements() > 0 ? foundPlugins : nothingFound;
}

std::unique_ptr<juce::AudioPluginFormat> QuelvoraIsolatedWorker::prepareFormat() const
{
    if (request.formatName == "VST3")
        return std::make_unique<juce::VST3PluginFormat>();

    if (request.formatName == "LV2")
        return createLv2Format (request.plugin);

    if (request.formatName == "CLAP")
        return std::make_unique<QuelvoraClapPluginFormat>();

    return {};
}

juce::XmlElement QuelvoraIsolatedWorker::examine() const
{
    juce::XmlElement root (resultRootTag);
    juce::OwnedArray<juce::PluginDescription> found;

    // The module is asked first: the framework treats a module that does not load, or exports no
    // factory, as a fault of the host rather than as a file that holds no plug-in.
    const auto withoutFactory = request.formatName == "VST3"
                                && ! quelvora::vst3::moduleExportsFactory (juce::File::createFileWithoutCheckingPath (request.plugin));

    if (auto format = prepareFormat(); format != nullptr && ! withoutFactory)
        format->findAllTypesForFile (found, request.plugin);

    for (const auto* description : found)
    {
        if (description == nullptr)
            continue;

        auto cleaned = *description;
        cleanPluginTexts (cleaned);

        if (cleaned.name.isNotEmpty() && cleaned.pluginFormatName == request.formatName)
            root.addChildElement (cleaned.createXml().release());
    }

    return root;
}

bool QuelvoraIsolatedWorker::writeResultFile (const juce::XmlElement& root) const
{
    // The framework's XmlElement::writeTo syncs the file to disk first, which costs a journal commit
    // per plug-in; the scanner reads the result once, right after the worker ends, and deletes it, so
    // the data need not survive a power cut.
    const juce::File outputFile (request.output);
    const auto temporary = outputFile.getSiblingFile (outputFile.getFileName() + "." + juce::Uuid().toString() + ".part");
    const auto text = root.toString();
    const auto* bytes = text.toRawUTF8();
    auto remaining = text.getNumBytesAsUTF8();
    const auto descriptor = ::open (temporary.getFullPathName().toRawUTF8(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);

    if (descriptor < 0)
        return false;

    auto written = true;

    while (remaining > 0 && written)
    {
        const auto count = ::write (descriptor, bytes, remaining);

        if (count < 0 && errno == EINTR)
            continue;

        written = count > 0;
        bytes += written ? count : 0;
        remaining -= written ? (size_t) count : 0;
    }

    written = ::close (descriptor) == 0 && written;

    if (written && ::rename (temporary.getFullPathName().toRawUTF8(), outputFile.getFullPathName().toRawUTF8()) == 0)
        return true;

    ::unlink (temporary.getFullPathName().toRawUTF8());
    return false;
}
