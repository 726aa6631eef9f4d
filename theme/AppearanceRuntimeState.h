/** The process-wide record of appearance effect settings: how strongly depth, gloss, glow, shadows and
    grain are drawn, the outline style, glass backdrops, the aurora and an animation frame-rate cap, and
    whether the current theme is a classic studio theme.

    Painters mostly read it through QuelvoraDesign::appearanceProfile(), which clamps and combines the
    values. The theme manager's theme setters write classicStudioTheme; nothing else writes it. It lives
    on the message thread: read and written there only, without a lock.
*/
#pragma once

#include <cstdint>

namespace quelvora
{
    struct AppearanceRuntimeState
    {
        bool materialEffects = true;
        std::int32_t effectLevel = 2;      ///< 1 full, 2 reduced, 3 flat
        float materialIntensity = 0.68f;
        float glowAmount = 0.22f;
        float glowRadius = 0.46f;
        float glowSoftness = 0.5f;
        float auxAmount1 = 0.5f;           ///< carried for the workstation; no effect here
        float glowStrength = 0.25f;
        float auxStrength = 0.18f;
        float auxAmount2 = 0.16f;          ///< carried for the workstation; no effect here
        std::int32_t animationFrameRate = 0; ///< hover fade cap in Hz; 0 means no cap
        bool outlinedControls = false;
        float outlineWidth = 1.0f;
        bool glossEnabled = true;
        float surfaceOpacity = 1.0f;
        float glassOpacity = 1.0f;
        float glassBlur = 0.0f;            ///< glass is off up to 0.005
        std::int32_t auxLevel = 2;         ///< carried for the workstation; no effect here
        float auroraStrength = 0.6f;
        bool classicStudioTheme = false;   ///< the current theme is 184..188, 211 or 212
        float glossAmount = 0.1f;
        float depthAmount = 0.18f;
    };

    /** The one record; constant-initialised, so it holds its initial values before any code runs. */
    inline AppearanceRuntimeState& appearanceRuntimeState()
    {
        // Every member has a constant initialiser, so this is constant initialisation: no run-time guard.
        static AppearanceRuntimeState state;
        return state;
    }
}
