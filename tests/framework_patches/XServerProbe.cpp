/*
 * Acts on the X server as a second client, over a connection opened in the constructor. That can
 * fail and leave the display null, so connected() has to be checked before the other calls. Pixels
 * are fetched with a round trip, and the pointer, click and focus calls end in XSync, so the
 * server has processed their requests on return. The window that takes the focus is created on
 * first use, reused afterwards and destroyed before the connection closes.
 */
#include "tests/framework_patches/XServerProbe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace quelvora::test
{
    namespace
    {
        Display* asDisplay (void* d) { return static_cast<Display*> (d); }
    }

    XServerProbe::XServerProbe()
        : display (XOpenDisplay (nullptr))
    {
    }

    XServerProbe::~XServerProbe()
    {
        if (display == nullptr)
            return;

        if (otherWindow != 0)
            XDestroyWindow (asDisplay (display), otherWindow);

        XCloseDisplay (asDisplay (display));
    }

    std::vector<std::uint32_t> XServerProbe::readRow (unsigned long window, int y, int x, int width) const
    {
        std::vector<std::uint32_t> row;
        // XGetImage needs a viewable window and a row that lies inside it. A null image becomes an
        // empty row for the caller.
        auto* image = XGetImage (asDisplay (display), window, x, y, (unsigned int) width, 1, AllPlanes, ZPixmap);

        if (image == nullptr)
            return row;

        // The mask drops whatever the server keeps above the 24 colour bits, so values compare
        // directly with 0xRRGGBB.
        for (int i = 0; i < width; ++i)
            row.push_back ((std::uint32_t) (XGetPixel (image, i, 0) & 0xffffff));

        XDestroyImage (image);
        return row;
    }

    void XServerProbe::movePointerTo (int screenX, int screenY) const
    {
        auto* d = asDisplay (display);
        XWarpPointer (d, None, DefaultRootWindow (d), 0, 0, 0, 0, screenX, screenY);
        XSync (d, False);
    }

    void XServerProbe::sendClick (unsigned long window, int x, int y) const
    {
        auto* d = asDisplay (display);

        for (const auto type : { ButtonPress, ButtonRelease })
        {
            XEvent event {};
            auto& button = event.xbutton;
            button.type = type;
            button.display = d;
            button.window = window;
            button.root = DefaultRootWindow (d);
            button.subwindow = None;
            button.time = CurrentTime;
            button.x = x;
            button.y = y;
            button.same_screen = True;
            button.button = Button1;
            // X reports the button state from just before the event: nothing held at the press,
            // button 1 held at the release.
            button.state = type == ButtonRelease ? Button1Mask : 0;
            XSendEvent (d, window, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
        }

        XSync (d, False);
    }

    void XServerProbe::focusAnotherApplication()
    {
        auto* d = asDisplay (display);

        if (otherWindow == 0)
        {
            otherWindow = XCreateSimpleWindow (d, DefaultRootWindow (d), 1700, 900, 40, 40, 0, 0, 0);
            XMapWindow (d, otherWindow);
            // XSetInputFocus raises BadMatch for a window that isn't viewable, so the map request
            // must reach the server first.
            XSync (d, False);
        }

        focus (otherWindow);
    }

    void XServerProbe::focus (unsigned long window) const
    {
        auto* d = asDisplay (display);
        XSetInputFocus (d, window, RevertToParent, CurrentTime);
        XSync (d, False);
    }
}
