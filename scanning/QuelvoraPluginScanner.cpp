/*
 * Puts the scanner together: the formats are registered first, then the catalogue is opened on the
 * plug-in database path, and last its list is given an isolated scanner that works with this
 * object's cancel flag, records and paths.
 */
#include "scanning/QuelvoraPluginScanner.h"

#include "clap_host/QuelvoraClapPluginFormat.h"
#include "scanning/QuelvoraHostablePaths.h"
#include "scanning/QuelvoraIsolatedScanner.h"
#include "scanning/QuelvoraScanReport.h"

//==============================================================================
QuelvoraPluginScanner::Formats::Formats()
{
    QuelvoraHostablePaths::prepareLv2Hosts();

    // The manager takes ownership of each format added here and deletes it when it goes.
    addFormat (new juce::VST3PluginFormat());
    addFormat (new QuelvoraClapPluginFormat());
    addFormat (new juce::LV2PluginFormat());
}

QuelvoraPluginScanner::QuelvoraPluginScanner (const QuelvoraUserDataPaths& folderSet)
    : paths (folderSet), catalogue (folderSet.pluginDatabase)
{
    catalogue.list().setCustomScanner (std::make_unique<QuelvoraIsolatedScanner> (isolatedScannerOwner()));
}

QuelvoraIsolatedScanner::Owner QuelvoraPluginScanner::isolatedScannerOwner()
{
    return { cancelRequested, records, paths };
}

juce::String QuelvoraPluginScanner::createRedactedScanReport() const
{
    return quelvora::scanreport::redactedText (records);
}
