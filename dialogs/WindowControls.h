/** The chrome of windows that draw their own title bar: the studio title bar with its grain, accent
    line, logo and embossed title, and the minimise, maximise/restore and close buttons, as free
    painters that any window code can call. The layout is a pure function of the title bar's size.

    Painting on the message thread; the grain tile is built once.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quelvora::windowcontrols
{
    //==============================================================================
    /** The framework's document-window button codes. */
    enum ButtonKind
    {
        minimiseKind = 1,
        maximiseKind = 2,
        closeKind = 4
    };

    /** Where everything of a title bar goes, relative to its top-left corner. */
    struct TitleBarLayout
    {
        int buttonSize = 0;                 ///< side of each square window button
        juce::Rectangle<int> close, maximise, minimise; ///< empty for a button that does not exist
        int reservedWidth = 0;              ///< kept free at the right end for the buttons
        juce::Rectangle<int> logo;          ///< the logo square
        int titleX = 0, titleWidth = 0;     ///< the title text's column
        float titleFontHeight = 0;
    };

    /** The side of the window buttons for a title bar of that height. */
    int buttonSizeFor (int titleBarHeight);

    /** The width kept for that many visible buttons (none counts as one). */
    int reservedWidthFor (int titleBarHeight, int visibleButtons);

    /** The layout of a title bar with the given buttons (all three by default). */
    TitleBarLayout layoutTitleBar (int width, int height, bool hasClose = true, bool hasMaximise = true, bool hasMinimise = true);

    /** The logo square, title column and title font for a title bar keeping reservedWidth free. */
    void layoutLogoAndTitle (TitleBarLayout& layout, int width, int height, int reservedWidth);

    //==============================================================================
    /** Paints a title bar of the given size at the context's origin, keeping the rightmost reserved
        width free; opacity below 0.999 draws the body inside a transparency layer. */
    void drawTitleBar (juce::Graphics& g, const juce::String& title, int width, int height, bool active,
                       int reservedWidth, float opacity);

    /** Paints one window button of the kind in the area; hover is clamped to 0..1. */
    void draw (juce::Graphics& g, juce::Rectangle<float> area, int kind, bool enabled, float hover, bool down,
               bool maximised);

    /** True when a window with these screen bounds fills the user area, each edge within 2 pixels. */
    bool fillsUserArea (juce::Rectangle<int> windowScreenBounds, juce::Rectangle<int> userArea);

    /** The maximised test of a window: full screen, or on the desktop and filling its display's user area. */
    bool isMaximised (const juce::ResizableWindow& window);
}

namespace quelvora::studio
{
    /** The 96 x 96 grain texture of the title bar, built on first use and kept in the native image type. */
    const juce::Image& grainTile();
}
