// Giving a quarantined file another chance. The blacklist alone is not enough: a file that was
// quarantined because a scanner process died on it is still listed in the pedal file, and the next
// scan would blacklist it again from there.
#include "scanning/QuelvoraPluginDirectoryScanner.h"
#include "scanning/QuelvoraPluginScan.h"

void QuelvoraPluginScanner::takeOffBlacklist (const juce::String& fileOrIdentifier)
{
    knownPlugins.removeFromBlacklist (fileOrIdentifier);
    ++catalogueEdits;
    QuelvoraPluginDirectoryScanner::removeFromPedal (quelvora::scan::pedalFile (*this), fileOrIdentifier);
}
