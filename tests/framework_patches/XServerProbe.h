/** A test's own connection to the X server, beside the framework's: reads window pixels back, moves the
    pointer and hands the input focus to a window of another "application", as a user's desktop would.
    Kept apart from the tests because Xlib's header defines macros that clash with the test framework's.
*/
#pragma once

#include <cstdint>
#include <vector>

namespace quelvora::test
{
    class XServerProbe
    {
    public:
        XServerProbe();
        ~XServerProbe();

        bool connected() const noexcept { return display != nullptr; }

        /** The RGB pixels (0xRRGGBB) of one row of a window, from x to x + width. */
        std::vector<std::uint32_t> readRow (unsigned long window, int y, int x, int width) const;

        /** Moves the pointer to a point of the screen. */
        void movePointerTo (int screenX, int screenY) const;

        /** Maps a small window of this connection and gives it the input focus, so the program under
            test is no longer the application in front. */
        void focusAnotherApplication();

        /** Sends a press and a release of the left button at a point of a window, as events of the
            window's own, and waits until the server has passed them on. */
        void sendClick (unsigned long window, int x, int y) const;

        /** Gives the input focus to a window (for example the program's own). */
        void focus (unsigned long window) const;

    private:
        void* display = nullptr;
        unsigned long otherWindow = 0;
    };
}
