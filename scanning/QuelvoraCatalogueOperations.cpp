// What the user may do to the catalogue by hand: disable or enable one entry, remove the entries whose
// files are gone, clear the blacklist or the whole catalogue. Each is one editCatalogue, so it is made
// only while this process holds the database and is committed at once.
#include "scanning/QuelvoraPluginScanner.h"
#include "scanning/QuelvoraScannerListRules.h"

QuelvoraPluginScanner::EditOutcome QuelvoraPluginScanner::disable (const juce::PluginDescription& description)
{
    return editCatalogue ([&description] (juce::KnownPluginList& list)
                          {
                              list.addToBlacklist (description.fileOrIdentifier);
                              list.removeType (description);
                          });
}

QuelvoraPluginScanner::EditOutcome QuelvoraPluginScanner::enable (const juce::String& fileOrIdentifier)
{
    return editCatalogue ([this, &fileOrIdentifier] (juce::KnownPluginList&) { takeOffBlacklist (fileOrIdentifier); });
}

QuelvoraPluginScanner::EditOutcome QuelvoraPluginScanner::removeMissing (int* removed)
{
    int count = 0;
    const auto outcome = editCatalogue ([&count] (juce::KnownPluginList& list) { count = quelvora::scannerlist::removeMissing (list); });

    if (removed != nullptr)
        *removed = count;

    return outcome;
}

QuelvoraPluginScanner::EditOutcome QuelvoraPluginScanner::clearBlacklist()
{
    return editCatalogue ([this] (juce::KnownPluginList& list)
                          {
                              for (const auto& file : list.getBlacklistedFiles())
                                  takeOffBlacklist (file);
                          });
}

QuelvoraPluginScanner::EditOutcome QuelvoraPluginScanner::clearAll()
{
    return editCatalogue ([] (juce::KnownPluginList& list) { list.clear(); });
}
