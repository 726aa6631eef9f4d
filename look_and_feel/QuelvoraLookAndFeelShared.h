/** Small readers that several of the main look-and-feel's painters share. */
#pragma once

#include "painters/HoverAnimator.h"
#include "theme/ThemeManager.h"

namespace quelvora::lookandfeel
{
    /** A point height after the UI scale. */
    inline float scaled (float height) { return ThemeManager::instance().scaledFont (height); }

    /** The effective palette is a light one. */
    inline bool lightPalette() { return ThemeManager::instance().effectivePalette.isLight; }

    /** A button face's two gradient colours as its state changes them: a press darkens both, and a disabled
        button keeps a quarter of its saturation at 0.45 opacity. Both look-and-feels' buttons follow it. */
    inline void applyPressAndDisabled (juce::Colour& top, juce::Colour& bottom, bool down, bool enabled)
    {
        if (down)
        {
            top = top.darker (0.12f);
            bottom = bottom.darker (0.08f);
        }

        if (! enabled)
        {
            top = top.withMultipliedSaturation (0.25f).withAlpha (0.45f);
            bottom = bottom.withMultipliedSaturation (0.25f).withAlpha (0.45f);
        }
    }

    /** The animated hover of a control, touched with its current state; 0 while the animator has no entry. */
    inline float hoverAmount (juce::Component& control, bool active)
    {
        if (auto* entry = quelvora::chrome::HoverAnimator::instance().touch (control, active, 0, {}))
            return entry->value;

        return 0.0f;
    }
}
