// What the user may do to the catalogue by hand: disable or enable one entry, remove the entries whose
// files are gone, clear the blacklist or the whole catalogue. Each is one edit, so it is made
// only while this process holds the database and is committed at once.
#include "scanning/QuelvoraCatalogue.h"
#include "scanning/QuelvoraScannerListRules.h"

QuelvoraCatalogue::EditOutcome QuelvoraCatalogue::disable (const juce::PluginDescription& description)
{
    return edit ([&description] (juce::KnownPluginList& list)
                 {
                     list.addToBlacklist (description.fileOrIdentifier);
                     list.removeType (description);
                 });
}

QuelvoraCatalogue::EditOutcome QuelvoraCatalogue::enable (const juce::String& fileOrIdentifier)
{
    return edit ([this, &fileOrIdentifier] (juce::KnownPluginList&) { takeOffBlacklist (fileOrIdentifier); });
}

QuelvoraCatalogue::EditOutcome QuelvoraCatalogue::removeMissing (int* removed)
{
    int count = 0;
    const auto outcome = edit ([&count] (juce::KnownPluginList& list) { count = quelvora::scannerlist::removeMissing (list); });

    if (removed != nullptr)
        *removed = count;

    return outcome;
}

QuelvoraCatalogue::EditOutcome QuelvoraCatalogue::clearBlacklist()
{
    return edit ([this] (juce::KnownPluginList& list)
                 {
                     for (const auto& file : list.getBlacklistedFiles())
                         takeOffBlacklist (file);
                 });
}

QuelvoraCatalogue::EditOutcome QuelvoraCatalogue::clearAll()
{
    return edit ([] (juce::KnownPluginList& list) { list.clear(); });
}
