// Apart from the tests themselves: Xlib's header defines macros (None, Bool, Status) that clash with
// the test framework's names.
#include "tests/support/WindowTestSupport.h"

#include <X11/Xlib.h>

namespace quelvora::test
{
    void ignoreXErrorsAsTheApplicationDoes()
    {
        static const auto installed = XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
        juce::ignoreUnused (installed);
    }

    bool isViewableOnTheServer (juce::Component& window)
    {
        auto* peer = window.getPeer();
        auto* display = XOpenDisplay (nullptr);

        if (peer == nullptr || display == nullptr)
        {
            if (display != nullptr)
                XCloseDisplay (display);

            return false;
        }

        XWindowAttributes attributes {};
        const auto viewable = XGetWindowAttributes (display, (Window) peer->getNativeHandle(), &attributes) != 0
                           && attributes.map_state == IsViewable;
        XCloseDisplay (display);
        return viewable;
    }
}
