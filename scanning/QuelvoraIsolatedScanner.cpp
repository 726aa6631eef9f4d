#include "scanning/QuelvoraIsolatedScanner.h"

#include "app/RunningExecutable.h"

#include "app/BoundedFileReading.h"
#include "app/XmlText.h"
#include "scanning/QuelvoraHostablePaths.h"
#include "scanning/QuelvoraScanWorkerProtocol.h"
#include "scanning/QuelvoraScannerFiles.h"
#include "scanning/QuelvoraWorkerProcess.h"

#include <algorithm>
#include <optional>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace
{
    using ScanStatus = QuelvoraScanRecords::Status;

    using namespace quelvora::scanworker;

    /** The result file is written by whatever the worker loaded, so it is read as hostile: a result
        needs three levels (the root, a description, at most one level inside it) and a few kilobytes
        per description; a link there was not made by the worker's own code. */
    constexpr quelvora::files::DocumentLimit resultFileLimit { { 16 * 1024 * 1024, quelvora::files::Links::refuse }, 8 };

    /** Monotonic milliseconds: the watchdog and the durations must not jump with the wall clock. */
    juce::int64 nowMs()
    {
        return (juce::int64) juce::Time::getMillisecondCounterHiRes();
    }
}

//==============================================================================
QuelvoraIsolatedScanner::QuelvoraIsolatedScanner (Owner ownerToUse)
    : QuelvoraIsolatedScanner (ownerToUse, WorkerSettings())
{
}

QuelvoraIsolatedScanner::QuelvoraIsolatedScanner (Owner ownerToUse, WorkerSettings settingsToUse)
    : owner (ownerToUse), settings (std::move (settingsToUse))
{
}

juce::File QuelvoraIsolatedScanner::runningExecutable()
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

juce::File QuelvoraIsolatedScanner::newResultFile()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
               .getChildFile (resultFilePrefix + ownerTag() + "-" + juce::Uuid().toString() + ".xml");
}

int QuelvoraIsolatedScanner::removeStaleResultFiles (const juce::File& folder)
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

juce::StringPairArray QuelvoraIsolatedScanner::workerEnvironment (juce::AudioPluginFormat& format,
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
    auto folders = QuelvoraScannerFiles (owner.paths).customFolders();

    const auto inherited = juce::SystemStats::getEnvironmentVariable (lv2PathVariable, {});

    if (inherited.isNotEmpty())
        folders.add (inherited);

    if (! folders.isEmpty())
        changes.set (lv2PathVariable, folders.joinIntoString (lv2FolderSeparator));

    return changes;
}

bool QuelvoraIsolatedScanner::findPluginTypesFor (juce::AudioPluginFormat& format,
                                                                 juce::OwnedArray<juce::PluginDescription>& results,
                                                                 const juce::String& fileOrIdentifier)
{
    const auto start = nowMs();
    const auto formatName = format.getName();

    const auto record = [&] (ScanStatus status, const juce::String& detail, juce::int64 durationMs)
    {
        owner.records.record (fileOrIdentifier, status, detail, durationMs);
    };

    if (! QuelvoraHostablePaths::isHostablePath (formatName, fileOrIdentifier))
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
                                        juce::String (pluginOption) + "=" + fileOrIdentifier,
                                        juce::String (formatOption) + "=" + formatName,
                                        juce::String (outputOption) + "=" + resultFile.getFullPathName() };

    if (! settings.executable.existsAsFile() || ! worker.start (arguments, workerEnvironment (format, fileOrIdentifier)))
    {
        // The scanner could not run its own worker: nothing is known about the plug-in, so it is not
        // quarantined for it.
        record (ScanStatus::failed, "Could not start isolated scan worker", 0);
        return true;
    }

    const auto container = QuelvoraHostablePaths::isLikelyMultiPluginVST3ContainerPath (fileOrIdentifier);
    const auto timeoutMs = container ? settings.containerTimeoutMs : settings.timeoutMs;
    const auto deadline = start + timeoutMs;

    while (worker.isRunning())
    {
        if (owner.cancelRequested.load() || shouldExit() || juce::Thread::currentThreadShouldExit())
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

    if (exitCode == foundPlugins && resultFile.existsAsFile())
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
                && QuelvoraHostablePaths::isHostablePath (formatName, description->fileOrIdentifier))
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

    if (exitCode == nothingFound)
    {
        record (ScanStatus::notLoadable, "No loadable plug-in type was returned", elapsed);
        return true;
    }

    record (ScanStatus::crashed, "Isolated worker exited abnormally", elapsed);
    return container;
}
