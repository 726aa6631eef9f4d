// The plain-text summary of the last scan.
#include "scanning/QuelvoraPluginScanner.h"

juce::String QuelvoraPluginScanner::createRedactedScanReport() const
{
    return {};
}
