/** Reads what a window shows on the X server, for window tests that check where something is drawn
    (a plate, a changed glyph) without reading text pixels, and for screenshots; and where the server
    sends key input; and the server's resources a program reads when it connects. */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quelvora::test::x11
{
    /** The pixels of a window as 0xRRGGBB values, row by row; empty when it cannot be read. */
    struct Capture
    {
        int width = 0, height = 0;
        std::vector<std::uint32_t> pixels;

        std::uint32_t at (int x, int y) const { return pixels[(size_t) (y * width + x)]; }
        int red (int x, int y) const { return (int) ((at (x, y) >> 16) & 0xff); }
        int green (int x, int y) const { return (int) ((at (x, y) >> 8) & 0xff); }
        int blue (int x, int y) const { return (int) (at (x, y) & 0xff); }
    };

    /** The window's contents as the screen shows them (the window id as xdotool prints it). */
    Capture capture (const std::string& window);

    /** True when the X server sends key input to the window: it, or a window inside it, has the input
        focus. */
    bool hasInputFocus (const std::string& window);

    /** The X server's resources (the root window's RESOURCE_MANAGER, as xrdb sets them) for the
        programs that connect while it lives; removed at its end. It holds a connection open, since a
        server whose last client goes resets and forgets them. */
    class ScopedServerResources
    {
    public:
        explicit ScopedServerResources (const std::string& resources);
        ~ScopedServerResources();

        ScopedServerResources (const ScopedServerResources&) = delete;
        ScopedServerResources& operator= (const ScopedServerResources&) = delete;

        bool isSet() const { return connection != nullptr; }

    private:
        void* connection = nullptr;
    };
}
