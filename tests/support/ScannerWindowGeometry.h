/** Where the scanner window's own title bar puts things, in window coordinates, as a window test clicks
    them: the title bar lies inside a 1-pixel frame, 38 pixels high; its buttons are 28 pixels square at
    y 5 of the title bar, the close button 37 pixels from its right end, maximise and minimise 31 and 62
    pixels further left. */
#pragma once

namespace quelvora::test::scannerwindow
{
    constexpr int frame = 1, titleBarHeight = 38, buttonSize = 28, buttonTop = 5;

    struct Point
    {
        int x, y;
    };

    /** The top-left corner of a title-bar button, counted from the right (0 close, 1 maximise, 2 minimise). */
    inline Point buttonOrigin (int windowWidth, int fromRight)
    {
        const auto titleBarWidth = windowWidth - 2 * frame;
        return { frame + titleBarWidth - 37 - 31 * fromRight, frame + buttonTop };
    }

    inline Point buttonCentre (int windowWidth, int fromRight)
    {
        const auto origin = buttonOrigin (windowWidth, fromRight);
        return { origin.x + buttonSize / 2, origin.y + buttonSize / 2 };
    }

    constexpr int closeButton = 0, maximiseButton = 1, minimiseButton = 2;
}
