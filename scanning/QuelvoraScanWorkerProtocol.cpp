/*
 * Passes five text fields of a plug-in description through pluginText in place, and leaves its
 * other fields untouched.
 */
#include "scanning/QuelvoraScanWorkerProtocol.h"

#include "clap_host/PluginText.h"

void quelvora::scanworker::cleanPluginTexts (juce::PluginDescription& description)
{
    for (auto* text : { &description.name, &description.descriptiveName, &description.manufacturerName,
                        &description.category, &description.version })
        *text = quelvora::clap_host::pluginText (text->toRawUTF8());
}
