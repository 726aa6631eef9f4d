/*
 * Keeps both records in function-local statics, made on first use and returned by reference, so a
 * change made through an accessor reaches later callers.
 */
#include "theme/PopupGlassContext.h"

#include "app/ThreadContracts.h"

namespace quelvora::popupglass::detail
{
    std::vector<ContextSurface>& contextSurfaces()
    {
        jassert (quelvora::threads::isMessageThreadOrNone());
        static std::vector<ContextSurface> surfaces;
        return surfaces;
    }

    bool& capturing()
    {
        jassert (quelvora::threads::isMessageThreadOrNone());
        static bool flag = false;
        return flag;
    }
}
