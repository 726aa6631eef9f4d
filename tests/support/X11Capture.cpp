// Xlib's header defines macros (None, Bool, Status) that clash with other headers: this file includes
// nothing else of the project's.
#include "tests/support/X11Capture.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdlib>

namespace quelvora::test::x11
{
    // Uses a connection of its own for each call. Without a display, a viewable window or an
    // image, the result stays 0 by 0 with no pixels.
    Capture capture (const std::string& window)
    {
        Capture result;
        auto* display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return result;

        // The id is read as decimal: "0x1a" would stop at the x and give 0.
        const auto id = (Window) std::strtoul (window.c_str(), nullptr, 10);
        XWindowAttributes attributes {};

        // XGetImage raises an X error for a window that is not viewable, so the map state is
        // checked first.
        if (XGetWindowAttributes (display, id, &attributes) != 0 && attributes.map_state == IsViewable)
        {
            if (auto* image = XGetImage (display, id, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height,
                                         AllPlanes, ZPixmap))
            {
                result.width = attributes.width;
                result.height = attributes.height;
                result.pixels.reserve ((size_t) (result.width * result.height));

                // Row by row, as Capture::at indexes: at width 100, pixel (5, 2) is entry 205. The
                // mask drops bits above the colour, so 0xff336699 becomes 0x336699.
                for (int y = 0; y < result.height; ++y)
                    for (int x = 0; x < result.width; ++x)
                        result.pixels.push_back ((std::uint32_t) XGetPixel (image, x, y) & 0xffffffu);

                XDestroyImage (image);
            }
        }

        XCloseDisplay (display);
        return result;
    }

    bool hasInputFocus (const std::string& window)
    {
        auto* display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return false;

        const auto id = (Window) std::strtoul (window.c_str(), nullptr, 10);
        Window focus = 0;
        int revertTo = 0;
        XGetInputFocus (display, &focus, &revertTo);

        // PointerRoot and None name no window; otherwise walk up from the focus window to the root.
        auto found = false;

        // The focus window is compared before stepping up, so it counts itself. With focus in a
        // child of the wanted window, the second pass finds it.
        for (auto current = focus; current != PointerRoot && current != 0 && ! found;)
        {
            found = current == id;
            Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;

            if (XQueryTree (display, current, &root, &parent, &children, &count) == 0)
                break;

            // Xlib allocates the child list even though only the parent is used here.
            if (children != nullptr)
                XFree (children);

            // The root has no parent to visit, so 0 ends the walk.
            current = current == root ? 0 : parent;
        }

        XCloseDisplay (display);
        return found;
    }

    // If no display opens, connection stays null, isSet() is false and the destructor does
    // nothing.
    ScopedServerResources::ScopedServerResources (const std::string& resources)
    {
        auto* display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return;

        XChangeProperty (display, DefaultRootWindow (display), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (resources.data()), (int) resources.size());
        // Waits until the server has handled the change; otherwise it could still sit in Xlib's
        // buffer when a program started next connects.
        XSync (display, False);
        connection = display;
    }

    ScopedServerResources::~ScopedServerResources()
    {
        if (auto* display = static_cast<Display*> (connection))
        {
            // Needs no XSync, since XCloseDisplay sends what is still buffered.
            XDeleteProperty (display, DefaultRootWindow (display), XA_RESOURCE_MANAGER);
            XCloseDisplay (display);
        }
    }
}
