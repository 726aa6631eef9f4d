/** The two process-wide records through which the popup glass tells painters without a component at
    hand what it left behind: the surface opacity it returned for each graphics context it painted into,
    and whether a glass capture is painting a backdrop source right now (when painters draw as if no
    glass were active).

    The glass backdrop painter is the only writer of the list; readers take the first entry whose
    context matches theirs. Message thread only, without a lock.
*/
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace quelvora::popupglass::detail
{
    /** One graphics context (an identity, never dereferenced) and the surface opacity left in it. */
    struct ContextSurface
    {
        const juce::LowLevelGraphicsContext* context = nullptr;
        float opacity = 1.0f;
    };

    /** The list, empty at first, at most 16 entries, oldest first. */
    std::vector<ContextSurface>& contextSurfaces();

    /** True while a capture paints a backdrop source into the glass image. */
    bool& capturing();
}
