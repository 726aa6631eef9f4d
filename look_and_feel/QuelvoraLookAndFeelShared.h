/** Small readers that several of the main look-and-feel's painters share. */
#pragma once

#include "dialogs/HoverAnimator.h"
#include "theme/ThemeManager.h"

namespace quelvora::lookandfeel
{
    /** A point height after the UI scale. */
    inline float scaled (float height) { return ThemeManager::instance().scaledFont (height); }

    /** The effective palette is a light one. */
    inline bool lightPalette() { return ThemeManager::instance().effectivePalette.isLight; }

    /** The animated hover of a control, touched with its current state; 0 while the animator has no entry. */
    inline float hoverAmount (juce::Component& control, bool active)
    {
        if (auto* entry = quelvora::chrome::HoverAnimator::instance().touch (control, active, 0, {}))
            return entry->value;

        return 0.0f;
    }
}
