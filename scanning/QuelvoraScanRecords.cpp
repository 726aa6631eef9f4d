/*
 * Keeps one record per scanned path in an array, with a map from path to array position beside it.
 * Both change together under one lock, and readers get copies, so they can work on them while a
 * scan goes on writing. Starting a scan empties both.
 */
#include "scanning/QuelvoraScanRecords.h"

namespace
{
    juce::String oneRedactedLine (const juce::String& detail)
    {
        auto text = detail;
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();

        if (home.isNotEmpty())
            text = text.replace (home, "<user-home>", true);

        // The cut comes after the home folder is replaced; cutting first could leave part of that
        // path at the end, where the search would no longer match it.
        return text.replaceCharacter ('\r', ' ')
                   .replaceCharacter ('\n', ' ')
                   .trim()
                   .substring (0, QuelvoraScanRecords::maximumDetailLength);
    }
}

//==============================================================================
void QuelvoraScanRecords::record (const juce::String& path, Status status, const juce::String& detail, juce::int64 durationMs)
{
    Record entry;
    entry.path = path;
    entry.displayName = fileNameWithoutExtension (path);

    if (entry.displayName.isEmpty())
        entry.displayName = "<plug-in>";

    entry.status = status;
    entry.detail = oneRedactedLine (detail);
    entry.durationMs = juce::jmax ((juce::int64) 0, durationMs);

    const juce::ScopedLock sl (lock);

    // The position offered is the size before the append, so a first path gets 0. For a known path
    // emplace changes nothing and gives its old place, which is overwritten. Places stay right
    // because records are only appended or all cleared together.
    if (const auto [place, added] = recordIndex.emplace (path, records.size()); ! added)
        records.getReference (place->second) = entry;
    else
        records.add (entry);
}

void QuelvoraScanRecords::startScan()
{
    scanStartMs = juce::Time::currentTimeMillis();

    const juce::ScopedLock sl (lock);
    records.clear();
    recordIndex.clear();
}

juce::Array<QuelvoraScanRecords::Record> QuelvoraScanRecords::all() const
{
    const juce::ScopedLock sl (lock);
    return records;
}

std::optional<QuelvoraScanRecords::Record> QuelvoraScanRecords::recordFor (const juce::String& path) const
{
    const juce::ScopedLock sl (lock);

    if (const auto found = recordIndex.find (path); found != recordIndex.end())
        return records[found->second];

    return std::nullopt;
}

//==============================================================================
juce::String QuelvoraScanRecords::statusToString (Status status)
{
    switch (status)
    {
        case Status::scanned:     return "SCANNED";
        case Status::valid:       return "VALID";
        case Status::failed:      return "FAILED";
        case Status::crashed:     return "CRASHED/QUARANTINED";
        case Status::timedOut:    return "TIMED OUT/RETRYABLE";
        case Status::duplicate:   return "DUPLICATE";
        case Status::notLoadable: return "NOT LOADABLE/RETRYABLE";
        case Status::cancelled:   return "CANCELLED";
        case Status::rejected:    return "REJECTED";
    }

    return "UNKNOWN";
}

juce::String QuelvoraScanRecords::fileNameWithoutExtension (const juce::String& path)
{
    // Without a slash lastSlash is 0, the start of the text.
    const auto text = path.startsWithChar ('/') ? juce::File (path).getFullPathName() : path;
    const auto lastSlash = text.lastIndexOfChar ('/') + 1;
    const auto lastDot = text.lastIndexOfChar ('.');

    // A dot counts only after the first character of the name: "/a.b/Synth" gives "Synth",
    // "Synth.1.vst3" gives "Synth.1", and ".hidden" stays whole.
    return lastDot > lastSlash ? text.substring (lastSlash, lastDot) : text.substring (lastSlash);
}
