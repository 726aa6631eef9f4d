// Both sides of the isolated scan: the parent's custom scanner of the known-plug-in list, and the
// worker role that loads one plug-in in a process of its own.
#include "scanning/QuelvoraIsolatedScanner.h"

#include "app/RunningExecutable.h"

#include "app/BoundedFileReading.h"
#include "app/CommandLineOptions.h"
#include "app/XmlText.h"
#include "scanning/QuelvoraPluginScan.h"
#include "scanning/QuelvoraVst3Module.h"
#include "scanning/QuelvoraWorkerProcess.h"

#include "clap_host/PluginText.h"
#include "clap_host/QuelvoraClapPluginFormat.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace
{
    using ScanStatus = QuelvoraPluginScanner::ScanStatus;

    constexpr auto workerOption = "--plugin-scan-worker";
    constexpr auto resultRootTag = "QUELVORA_PLUGIN_SCAN";

    /** The result file is written by whatever the worker loaded, so it is read as hostile: a result
        needs three levels (the root, a description, at most one level inside it) and a few kilobytes
        per description; a link there was not made by the worker's own code. */
    constexpr quelvora::files::DocumentLimit resultFileLimit { { 16 * 1024 * 1024, quelvora::files::Links::refuse }, 8 };

    /** A plug-in's own texts in a description, cleaned as the CLAP host cleans them: the framework's
        VST3 and LV2 hosts pass a plug-in's name and vendor on as they come, and a control character
        there would make every file that holds the description ill-formed XML 1.0. */
    void cleanPluginTexts (juce::PluginDescription& description)
    {
        for (auto* text : { &description.name, &description.descriptiveName, &description.manufacturerName,
                            &description.category, &description.version })
            *text = quelvora::clap_host::pluginText (text->toRawUTF8());
    }

    /** The framework's LV2 host reads only the folders it is given, never the environment; the worker
        takes the extra LV2 folders from this variable, whose folders are separated by colons. */
    constexpr auto lv2PathVariable = "LV2_PATH";

    /** The bundle folder of the LV2 plug-in to describe, as the parent's LV2 host found it. A worker
        told it loads that bundle and the bundles that shape the plug-in classes instead of every
        installed one; one that is not told, or whose bundle does not hold the plug-in, loads them all. */
    constexpr auto lv2BundleVariable = "QUELVORA_LV2_BUNDLE";

    /** The bundle folders, separated by colons, whose specifications and classes the parent's LV2 host
        had loaded: a plug-in's class reads the same only with all of them there. */
    constexpr auto lv2ClassBundlesVariable = "QUELVORA_LV2_CLASS_BUNDLES";
    constexpr auto lv2FolderSeparator = ":";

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

    /** Monotonic milliseconds: the watchdog and the durations must not jump with the wall clock. */
    /** Writes the worker's result beside its final name and renames it into place. The framework's
        XmlElement::writeTo syncs the file to disk first, which costs a journal commit per plug-in; the
        scanner reads the result once, right after the worker ends, and deletes it, so the data need
        not survive a power cut. */
    bool writeResultFile (const juce::XmlElement& root, const juce::File& outputFile)
    {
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

    juce::int64 nowMs()
    {
        return (juce::int64) juce::Time::getMillisecondCounterHiRes();
    }

    /** A fresh format object for the worker, chosen by its exact name; none for an unknown name. */
    std::unique_ptr<juce::AudioPluginFormat> createWorkerFormat (const juce::String& formatName, const juce::String& plugin)
    {
        if (formatName == "VST3")
            return std::make_unique<juce::VST3PluginFormat>();

        if (formatName == "LV2")
        {
            QuelvoraPluginScanner::prepareLv2Hosts();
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

        if (formatName == "CLAP")
            return std::make_unique<QuelvoraClapPluginFormat>();

        return {};
    }
}

//==============================================================================
QuelvoraPluginScanner::IsolatedScanner::IsolatedScanner (QuelvoraPluginScanner& ownerToUse)
    : IsolatedScanner (ownerToUse, WorkerSettings())
{
}

QuelvoraPluginScanner::IsolatedScanner::IsolatedScanner (QuelvoraPluginScanner& ownerToUse, WorkerSettings settingsToUse)
    : owner (&ownerToUse), settings (std::move (settingsToUse))
{
}

juce::File QuelvoraPluginScanner::IsolatedScanner::runningExecutable()
{
    return quelvora::runningExecutable();
}

namespace
{
    constexpr auto resultFilePrefix = "quelvora-plugin-scan-";

    /** A process's start time in clock ticks since boot, which tells it from a later process that got
        the same id; empty when no such process runs. */
    juce::String startTimeOf (pid_t pid)
    {
        const auto descriptor = ::open (("/proc/" + std::to_string (pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);

        if (descriptor < 0)
            return {};

        char buffer[1024];
        const auto got = ::read (descriptor, buffer, sizeof (buffer) - 1);
        ::close (descriptor);

        if (got <= 0)
            return {};

        // The fields after the command name, which is in parentheses and may hold anything.
        const std::string text (buffer, (size_t) got);
        const auto nameEnd = text.rfind (')');

        if (nameEnd == std::string::npos)
            return {};

        // The start time is the 22nd field; the one after the name is the 3rd.
        const auto fields = juce::StringArray::fromTokens (juce::String (text.substr (nameEnd + 1)).trim(), " ", {});
        return fields.size() > 22 - 3 ? fields[22 - 3] : juce::String();
    }

    /** The owner part of this process's result-file names: its id and start time. */
    juce::String ownerTag()
    {
        static const auto tag = juce::String ((int) getpid()) + "-" + startTimeOf (getpid());
        return tag;
    }
}

juce::File QuelvoraPluginScanner::IsolatedScanner::newResultFile()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
               .getChildFile (resultFilePrefix + ownerTag() + "-" + juce::Uuid().toString() + ".xml");
}

int QuelvoraPluginScanner::IsolatedScanner::removeStaleResultFiles (const juce::File& folder)
{
    const auto now = juce::Time::getCurrentTime();
    int removed = 0;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String (resultFilePrefix) + "*"))
    {
        // Owner tag "<id>-<start time>-", then the identifier; older names hold the identifier alone.
        const auto tokens = juce::StringArray::fromTokens (file.getFileName().fromFirstOccurrenceOf (resultFilePrefix, false, false), "-.", {});
        const auto hasOwner = tokens.size() >= 3 && tokens[0].containsOnly ("0123456789") && tokens[1].containsOnly ("0123456789")
                              && tokens[0].isNotEmpty() && tokens[1].isNotEmpty() && tokens[0].length() < 10;
        const auto stale = hasOwner ? startTimeOf ((pid_t) tokens[0].getIntValue()) != tokens[1]
                                    : now - file.getLastModificationTime() > juce::RelativeTime::milliseconds (containerWorkerTimeoutMs * 2);

        // Unlinking removes a link itself, never what it points to.
        if (stale && ::unlink (file.getFullPathName().toRawUTF8()) == 0)
            ++removed;
    }

    if (removed > 0)
        juce::Logger::writeToLog ("[PLUGIN SCANNER] Removed " + juce::String (removed) + " scan worker result file(s) of scanners that ended");

    return removed;
}

juce::StringPairArray QuelvoraPluginScanner::IsolatedScanner::workerEnvironment (juce::AudioPluginFormat& format,
                                                                                const juce::String& fileOrIdentifier) const
{
    juce::StringPairArray changes;
    auto* lv2 = dynamic_cast<juce::LV2PluginFormat*> (&format);

    if (lv2 == nullptr)
        return changes;

    // A folder whose path holds the separator cannot be passed on; the worker then loads everything.
    const auto bundle = lv2->getBundleOfPlugin (fileOrIdentifier);
    juce::StringArray classBundles;

    for (const auto& folder : lv2->getBundlesShapingPluginClasses())
        classBundles.add (folder.getFullPathName());

    const auto passable = [] (const juce::String& path) { return ! path.contains (lv2FolderSeparator); };

    if (bundle.isDirectory() && passable (bundle.getFullPathName()) && std::all_of (classBundles.begin(), classBundles.end(), passable))
    {
        changes.set (lv2BundleVariable, bundle.getFullPathName());

        if (! classBundles.isEmpty())
            changes.set (lv2ClassBundlesVariable, classBundles.joinIntoString (lv2FolderSeparator));
    }

    // The parent's LV2 host lists plug-ins from the custom folders too; the worker must be able to
    // load those, so it is told the same folders.
    auto folders = quelvora::scan::readCustomFolders (*owner);

    const auto inherited = juce::SystemStats::getEnvironmentVariable (lv2PathVariable, {});

    if (inherited.isNotEmpty())
        folders.add (inherited);

    if (! folders.isEmpty())
        changes.set (lv2PathVariable, folders.joinIntoString (lv2FolderSeparator));

    return changes;
}

bool QuelvoraPluginScanner::IsolatedScanner::findPluginTypesFor (juce::AudioPluginFormat& format,
                                                                 juce::OwnedArray<juce::PluginDescription>& results,
                                                                 const juce::String& fileOrIdentifier)
{
    const auto start = nowMs();
    const auto formatName = format.getName();

    const auto record = [&] (ScanStatus status, const juce::String& detail, juce::int64 durationMs)
    {
        owner->recordScanResult (fileOrIdentifier, status, detail, durationMs);
    };

    if (! isHostablePath (formatName, fileOrIdentifier))
    {
        if (! quelvora::xmltext::canBeWritten (fileOrIdentifier))
            juce::Logger::writeToLog ("[PLUGIN SCANNER] Not hostable: the plug-in database cannot hold the path " + fileOrIdentifier);

        record (ScanStatus::rejected, "Not a hostable " + formatName + " plug-in", 0);
        return true;
    }

    const auto resultFile = newResultFile();
    resultFile.deleteFile();

    QuelvoraWorkerProcess worker;
    const juce::StringArray arguments { settings.executable.getFullPathName(),
                                        workerOption,
                                        "--plugin=" + fileOrIdentifier,
                                        "--format=" + formatName,
                                        "--output=" + resultFile.getFullPathName() };

    if (! settings.executable.existsAsFile() || ! worker.start (arguments, workerEnvironment (format, fileOrIdentifier)))
    {
        // The scanner could not run its own worker: nothing is known about the plug-in, so it is not
        // quarantined for it.
        record (ScanStatus::failed, "Could not start isolated scan worker", 0);
        return true;
    }

    const auto container = isLikelyMultiPluginVST3ContainerPath (fileOrIdentifier);
    const auto timeoutMs = container ? settings.containerTimeoutMs : settings.timeoutMs;
    const auto deadline = start + timeoutMs;

    while (worker.isRunning())
    {
        if (owner->cancelRequested.load() || shouldExit() || juce::Thread::currentThreadShouldExit())
        {
            worker.kill();
            resultFile.deleteFile();
            record (ScanStatus::cancelled, "Cancelled safely", nowMs() - start);
            return true;
        }

        if (nowMs() > deadline)
        {
            worker.kill();
            resultFile.deleteFile();
            record (ScanStatus::timedOut,
                    juce::String (timeoutMs / 1000) + " second watchdog expired; retry is allowed",
                    timeoutMs);
            return true;
        }

        // Wakes as soon as the worker ends, so a quick worker costs no polling delay.
        worker.waitForEnd (pollIntervalMs);
    }

    const auto exitCode = worker.getExitCode();
    const auto elapsed = nowMs() - start;

    if (exitCode == workerFoundPlugins && resultFile.existsAsFile())
    {
        const auto parsed = quelvora::files::parseXmlFile (resultFile, resultFileLimit);
        const auto& document = parsed.root;
        resultFile.deleteFile();

        if (parsed.refusal.isNotEmpty())
            juce::Logger::writeToLog ("[PLUGIN SCANNER] Refused the scan worker's result for " + fileOrIdentifier + ": " + parsed.refusal);

        if (document == nullptr || ! document->hasTagName (resultRootTag))
        {
            record (ScanStatus::failed, "Worker returned malformed metadata", elapsed);
            return container;
        }

        for (auto* element : document->getChildIterator())
        {
            auto description = std::make_unique<juce::PluginDescription>();
            const auto loaded = description->loadFromXml (*element);
            cleanPluginTexts (*description);

            if (loaded
                && description->pluginFormatName == formatName
                && description->name.isNotEmpty()
                && isHostablePath (formatName, description->fileOrIdentifier))
            {
                results.add (std::move (description));
            }
        }

        if (! results.isEmpty())
        {
            record (ScanStatus::valid, juce::String (results.size()) + " " + formatName + " type(s) returned", elapsed);
            return true;
        }

        record (ScanStatus::failed, "No valid " + formatName + " metadata was returned", elapsed);
        return container;
    }

    resultFile.deleteFile();

    if (exitCode == workerNothingFound)
    {
        record (ScanStatus::notLoadable, "No loadable plug-in type was returned", elapsed);
        return true;
    }

    record (ScanStatus::crashed, "Isolated worker exited abnormally", elapsed);
    return container;
}

//==============================================================================
bool QuelvoraPluginScanner::runIsolatedWorker (const juce::String& commandLine)
{
    // The options come from the process's own argument array: splitting the joined text again would
    // cut a plug-in path that holds a tab, a newline or quotes, and could make part of it pass for
    // another option.
    const auto arguments = quelvora::commandline::argumentsOf (commandLine);

    if (! quelvora::commandline::optionValue (arguments, workerOption).has_value())
        return false;

    const auto plugin = quelvora::commandline::optionValue (arguments, "--plugin").value_or (juce::String());
    const auto output = quelvora::commandline::optionValue (arguments, "--output").value_or (juce::String());
    const auto formatName = quelvora::commandline::optionValue (arguments, "--format").value_or ("VST3");

    const auto setReturnValue = [] (int code)
    {
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->setApplicationReturnValue (code);
    };

    if (plugin.isEmpty() || output.isEmpty())
    {
        setReturnValue (workerMissingArguments);
        return true;
    }

    juce::XmlElement root (resultRootTag);
    juce::OwnedArray<juce::PluginDescription> found;

    const auto withoutFactory = formatName == "VST3" && ! quelvora::vst3::moduleExportsFactory (juce::File::createFileWithoutCheckingPath (plugin));

    if (auto format = createWorkerFormat (formatName, plugin); format != nullptr && ! withoutFactory)
        format->findAllTypesForFile (found, plugin);

    for (const auto* description : found)
    {
        if (description == nullptr)
            continue;

        auto cleaned = *description;
        cleanPluginTexts (cleaned);

        if (cleaned.name.isNotEmpty() && cleaned.pluginFormatName == formatName)
            root.addChildElement (cleaned.createXml().release());
    }

    const juce::File outputFile (output);
    auto code = workerNothingFound;

    if (outputFile.getParentDirectory().isDirectory())
    {
        if (writeResultFile (root, outputFile) && root.getNumChildElements() > 0)
            code = workerFoundPlugins;
    }
    else
    {
        juce::Logger::writeToLog ("[PLUGIN SCANNER] Scan worker output folder does not exist: " + output);
    }

    setReturnValue (code);
    return true;
}
