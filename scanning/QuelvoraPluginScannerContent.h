/** The scanner window's content: the hero header, the filter band, the plug-in list, the status row and
    the footer dock over the scanner's catalogue.
*/
#pragma once

#include "scanning/QuelvoraPluginScanner.h"

#include <juce_gui_basics/juce_gui_basics.h>

class QuelvoraPluginScannerContent : public juce::Component
{
public:
    //==============================================================================
    static constexpr int initialWidth = 700, initialHeight = 500;

    /** Builds the content over a scanner that outlives it. */
    explicit QuelvoraPluginScannerContent (QuelvoraPluginScanner& scannerToUse);
    ~QuelvoraPluginScannerContent() override;

private:
    //==============================================================================
    QuelvoraPluginScanner& scanner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelvoraPluginScannerContent)
};
