#include "scanning/QuelvoraPluginDatabaseStore.h"

bool QuelvoraPluginDatabaseStore::save (const juce::KnownPluginList&)
{
    return false;
}

void QuelvoraPluginDatabaseStore::load (juce::KnownPluginList&, const Filter&) {}

bool QuelvoraPluginDatabaseStore::fill (juce::KnownPluginList&, const juce::XmlElement&, const Filter&)
{
    return false;
}
