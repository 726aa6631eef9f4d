#include "scanning/QuelvoraPluginScanner.h"

#include "scanning/QuelvoraIsolatedScanner.h"

//==============================================================================
QuelvoraPluginScanner::QuelvoraPluginScanner (const QuelvoraUserDataPaths& folderSet)
    : paths (folderSet)
{
    store.databaseFile = paths.pluginDatabase.getChildFile ("plugin_database.xml");
    knownPlugins.setCustomScanner (std::make_unique<IsolatedScanner> (*this));
}

QuelvoraPluginScanner::~QuelvoraPluginScanner() = default;

void QuelvoraPluginScanner::saveDatabase()
{
    if (! store.save (knownPlugins))
        juce::Logger::writeToLog ("[PLUGIN SCANNER] Could not commit database; previous catalogue retained.");
}

//==============================================================================
juce::String QuelvoraPluginScanner::statusToString (ScanStatus status)
{
    switch (status)
    {
        case ScanStatus::scanned:     return "SCANNED";
        case ScanStatus::valid:       return "VALID";
        case ScanStatus::failed:      return "FAILED";
        case ScanStatus::crashed:     return "CRASHED/QUARANTINED";
        case ScanStatus::timedOut:    return "TIMED OUT/RETRYABLE";
        case ScanStatus::duplicate:   return "DUPLICATE";
        case ScanStatus::notLoadable: return "NOT LOADABLE/RETRYABLE";
        case ScanStatus::cancelled:   return "CANCELLED";
        case ScanStatus::rejected:    return "REJECTED";
    }

    return "UNKNOWN";
}

namespace
{
    /** The framework's file-name rule (the text after the last separator, up to its last dot) applied
        to a path or identifier; absolute paths are normalised as a file first. */
    juce::String fileNameWithoutExtension (const juce::String& path)
    {
        const auto text = path.startsWithChar ('/') ? juce::File (path).getFullPathName() : path;
        const auto lastSlash = text.lastIndexOfChar ('/') + 1;
        const auto lastDot = text.lastIndexOfChar ('.');

        return lastDot > lastSlash ? text.substring (lastSlash, lastDot) : text.substring (lastSlash);
    }

    juce::String oneRedactedLine (const juce::String& detail)
    {
        auto text = detail;
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();

        if (home.isNotEmpty())
            text = text.replace (home, "<user-home>", true);

        return text.replaceCharacter ('\r', ' ')
                   .replaceCharacter ('\n', ' ')
                   .trim()
                   .substring (0, QuelvoraPluginScanner::maximumDetailLength);
    }
}

void QuelvoraPluginScanner::recordScanResult (const juce::String& path, ScanStatus status,
                                              const juce::String& detail, juce::int64 durationMs)
{
    ScanRecord record;
    record.path = path;
    record.displayName = fileNameWithoutExtension (path);

    if (record.displayName.isEmpty())
        record.displayName = "<plug-in>";

    record.status = status;
    record.detail = oneRedactedLine (detail);
    record.durationMs = juce::jmax ((juce::int64) 0, durationMs);

    const juce::ScopedLock sl (recordsLock);

    for (int i = records.size(); --i >= 0;)
    {
        if (records.getReference (i).path == path)
        {
            records.getReference (i) = record;
            return;
        }
    }

    records.add (record);
}
