/*
 * Holds one list of surfaces and one flag for the whole process, handed out by reference so that
 * callers share every change.
 */
#include "dialogs/PopupGlassContext.h"

namespace quelvora::popupglass::detail
{
    std::vector<ContextSurface>& contextSurfaces()
    {
        static std::vector<ContextSurface> surfaces;
        return surfaces;
    }

    bool& capturing()
    {
        static bool flag = false;
        return flag;
    }
}
