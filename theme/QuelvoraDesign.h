/** The design system: numbered colour roles derived from the current theme, the effect profile and
    layout metrics that painters use, and the base sizes of the font roles.

    Window code never picks palette slots itself; it asks for a role, so every window follows the theme
    in the same way. Everything here is recomputed on each call from the theme manager and the appearance
    record, so a theme change shows at the next paint. Message thread only, like the manager.
*/
#pragma once

#include "theme/QuelvoraThemePalette.h"

#include <cstdint>

struct QuelvoraDesign
{
    //==============================================================================
    /** Colour roles, named by number across the program (colour role 22 is the accent). Values outside
        0..38 are accepted and give the palette's text colour, so the type has a fixed width. */
    enum ColourRole : std::int32_t
    {
        windowBackground = 0,
        workspaceBackground = 1,
        dialogBackground = 2,
        surfaceLow = 3,
        surfaceRaised = 4,
        surfaceInset = 5,
        surfaceHigh = 6,
        surfaceTranslucent = 7,
        separator = 8,
        surfaceDeep = 9,
        surfaceHover = 10,
        surfaceAccentTint = 11,
        panelFill = 12,
        controlFill = 13,
        fieldBackground = 14,
        outline = 15,
        outlineStrong = 16,
        focusOutline = 17,
        textPrimary = 18,
        textSecondary = 19,
        textDisabled = 20,
        textOnAccent = 21,
        accentPrimary = 22,
        accentSecondary = 23,
        accentHot = 24,
        accentWash = 25,
        fixedRed = 26,
        success = 27,
        warning = 28,
        error = 29,
        themeExtra5 = 30,
        themeExtra6 = 31,
        themeExtra0 = 32,
        themeExtra1 = 33,
        warningSecondary = 34,
        errorSecondary = 35,
        popupBackground = 36,
        selectionHighlight = 37,
        shadowTint = 38
    };

    /** Font roles 0..10; any other value has the base size 12. */
    enum FontRole : std::int32_t
    {
        fontDisplay = 0,
        fontTitle = 1,
        fontHeading = 2,
        fontSubheading = 3,
        fontBodyLarge = 4,
        fontBody = 5,
        fontCaption = 6,
        fontSmall = 7,
        fontControl = 8,
        fontMono = 9,
        fontBanner = 10
    };

    /** Effect strengths for painters, derived from the appearance record and the theme's category. */
    struct AppearanceProfile
    {
        bool materialEffects = true;
        bool outlinedControls = false;
        float materialIntensity = 0.0f; ///< 0..1
        float depth = 0.0f;             ///< 0..1
        float gloss = 0.0f;             ///< 0..1
        float glow = 0.0f;              ///< 0..1; glows are skipped at 0.001 or less
        float glowRadius = 0.0f;        ///< 0..1
        float glowSoftness = 0.0f;      ///< 0..1
        float glowStrength = 0.0f;      ///< 0..2, for callers that pass a negative strength
        float auxStrength = 0.0f;       ///< 0..2, carried through
        float shadow = 0.0f;            ///< 0..1; shadows are skipped at 0.001 or less
        float grain = 0.0f;             ///< 0..1
        float outlineWidth = 1.0f;      ///< 0.1..3
        std::int32_t effectLevel = 1;   ///< 1..3
        float surfaceOpacity = 1.0f;    ///< 0..1
    };

    /** Corner radii and strokes (fixed) and paddings and hit boxes (scaled by the manager). */
    struct Metrics
    {
        float cornerRadiusSmall = 2.0f;
        float cornerRadiusMedium = 4.0f;
        float cornerRadiusLarge = 6.0f;
        float strokeWidth = 1.0f;
        float focusOutlineWidth = 1.5f;
        int paddingSmall = 0;
        int paddingMedium = 0;
        int paddingLarge = 0;
        int hitboxA = 0;
        int hitboxB = 0;
        int hitboxC = 0;
        int hitboxD = 0;
    };

    //==============================================================================
    /** The colour of a role in the current theme. */
    static juce::Colour colour (ColourRole role);

    static AppearanceProfile appearanceProfile();
    static Metrics metrics();

    /** The base size of a font role, scaled by the manager. */
    static float fontSize (FontRole role);

    /** Per-thread depth of whole-control painting: while above 0, surfaces draw their outer outline only
        when the profile asks for outlined controls, so a control's own outline is not doubled. */
    static int& controlOutlineDepth();

    QuelvoraDesign() = delete;
};
