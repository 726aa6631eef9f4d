// Apart from the tests themselves: Xlib's header defines macros (None, Bool, Status) that clash with
// the test framework's names.
#include "tests/dialogs/WindowTestSupport.h"

#include <X11/Xlib.h>

namespace quelvora::test
{
    void ignoreXErrorsAsTheApplicationDoes()
    {
        static const auto installed = XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
        juce::ignoreUnused (installed);
    }
}
