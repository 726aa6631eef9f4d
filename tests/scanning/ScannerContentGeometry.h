/** Where the scanner content puts its controls, in window coordinates, as a window test clicks them:
    the content lies under the 38-pixel title bar inside the 1-pixel frame, laid out by the content's
    own layout rules at the program's text size. */
#pragma once

#include "scanning/QuelvoraScannerListRules.h"
#include "tests/support/ScannerWindowGeometry.h"

namespace quelvora::test::scannercontent
{
    /** The text size the program runs at. */
    constexpr float textSize = 1.25f;

    /** The content's layout in a window of that size; the toggle's own width does not matter to the
        controls a test clicks (its right end is fixed). */
    inline quelvora::scannerlist::Layout layoutIn (int windowWidth, int windowHeight)
    {
        namespace sw = quelvora::test::scannerwindow;
        return quelvora::scannerlist::layoutFor ({ sw::frame, sw::frame + sw::titleBarHeight, windowWidth - 2 * sw::frame,
                                                   windowHeight - 2 * sw::frame - sw::titleBarHeight },
                                                 textSize, 100);
    }

    /** The Rescan Verified toggle's tick side is its left; its right end is fixed, so a point a little
        inside the right end is always on it. */
    inline juce::Point<int> onRescanVerified (const quelvora::scannerlist::Layout& layout)
    {
        return { layout.rescanVerified.getRight() - 20, layout.rescanVerified.getCentreY() };
    }
}
