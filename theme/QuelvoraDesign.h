/** The design system: numbered colour roles derived from the current theme, the effect profile and
    layout metrics that painters use, the base sizes of the font roles, and the drawing primitives that
    look-and-feels and dialog chrome paint with (shadows, glows, borders, surfaces, materials, console
    fields, grain textures, the sculpted knob and the scroll bar).

    Window code never picks palette slots itself; it asks for a role, so every window follows the theme
    in the same way. Everything here is recomputed on each call from the theme manager and the appearance
    record, so a theme change shows at the next paint. Message thread only, like the manager.
*/
#pragma once

#include "theme/AuroraBackdrop.h"
#include "theme/QuelvoraThemePalette.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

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

    /** Surface elevation levels 0..4; other values draw like level 1 with a stronger border. */
    enum SurfaceLevel : std::int32_t
    {
        levelBase = 0,      ///< flush with the dialog background
        levelLow = 1,       ///< a quiet card with a top highlight
        levelInset = 2,     ///< a sunk well with a dark top line
        levelRaised = 3,    ///< a raised panel with a soft shadow
        levelFloating = 4   ///< the highest panel, with the deepest shadow
    };

    /** Control materials 0..10: a surface level and one extra layer; values above 10 are a plain level 1. */
    enum MaterialRole : std::int32_t
    {
        materialBase = 0,
        materialGrained = 1,
        materialTintedStrong = 2,
        materialTinted = 3,       ///< a button at rest
        materialPressed = 4,      ///< a button drawn pressed
        materialGloss = 5,
        materialGlossPatterned = 6,
        materialFloating = 7,
        materialGlossBright = 8,
        materialField = 9,        ///< combo boxes
        materialRecess = 10
    };

    /** The four grain textures; a kind outside 0..3 draws no texture. */
    enum TextureKind : std::int32_t
    {
        textureGrain = 0,       ///< even fine grain
        textureSpeckled = 1,    ///< grain with scattered brighter specks
        textureLined = 2,       ///< grain crossed by a line every fourth row
        texturePatterned = 3    ///< grain modulated by an 8-pixel XOR pattern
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

    /** Raises controlOutlineDepth() for its lifetime and sets it back to its entry value when it ends,
        also when painting throws. Painters of whole controls hold one while they draw. */
    class ControlOutlineScope
    {
    public:
        ControlOutlineScope() : entryValue (controlOutlineDepth()) { ++controlOutlineDepth(); }
        ~ControlOutlineScope() { controlOutlineDepth() = entryValue; }

        ControlOutlineScope (const ControlOutlineScope&) = delete;
        ControlOutlineScope& operator= (const ControlOutlineScope&) = delete;

    private:
        int entryValue;
    };

    //==============================================================================
    // Drawing primitives. Each draws into the given context and keeps no reference to it; some leave
    // their last colour or fill set, so a caller sets its own again before it draws. Message thread only.

    /** The blurred drop shadow of a rounded rectangle, from a process-wide cache of small images that
        are nine-sliced to the requested size. radius is the blur before the profile's scaling; offset
        moves the shadow by whole pixels. */
    static void drawSoftShadow (juce::Graphics&, juce::Rectangle<float> bounds, float cornerRadius,
                                float opacity, int radius, juce::Point<int> offset);

    /** A coloured, blurred halo around a path and a thin brightened stroke along it. A transparent colour
        means the accent; a negative strength means the profile's glowStrength. */
    static void drawSoftPathGlow (juce::Graphics&, const juce::Path&, juce::Colour colour, float intensity,
                                  int radius, float strength);

    /** The halo around a rounded rectangle with a faint tinted fill just larger than it. */
    static void drawThemeGlow (juce::Graphics&, juce::Rectangle<float> bounds, juce::Colour colour, float intensity,
                               float cornerRadius, int glowSize, float strength);

    /** The halo around a rounded rectangle with a thin outline just outside it. */
    static void drawOutwardThemeGlow (juce::Graphics&, juce::Rectangle<float> bounds, juce::Colour colour, float intensity,
                                      float cornerRadius, int glowSize, float strength);

    /** A rounded border stroked inside bounds with a diagonal gradient, optionally over a halo. Left out
        inside a control painter unless the profile asks for outlined controls. */
    static void drawGradientBorder (juce::Graphics&, juce::Rectangle<float> bounds, float cornerRadius, juce::Colour colour,
                                    float thickness, float alpha, bool withGlow);

    /** A rounded surface at one of the elevation levels. */
    static void drawSurface (juce::Graphics&, juce::Rectangle<float> area, SurfaceLevel level, bool focused, float cornerRadius);

    /** A control's material: its surface level without focus, the focus glow on top and the role's layer. */
    static void drawMaterial (juce::Graphics&, juce::Rectangle<float> area, MaterialRole role, bool focused, float cornerRadius);

    /** A filled rounded rectangle in a colour role with a one-pixel outline, more transparent where a
        glass backdrop shows through. */
    static void drawDialogSurface (juce::Graphics&, juce::Rectangle<float> area, float cornerRadius, bool accentOutline,
                                   ColourRole fillRole);

    /** A recessed console field: tinted body, hue-shifted accent glaze, grain, focus wash and outline. */
    static void drawConsoleSurface (juce::Graphics&, juce::Rectangle<float> area, float cornerRadius, bool focused, bool outlined);

    /** The 64 x 64 grain image of a kind for dark (white grain) or light (black grain) themes; the first
        call builds all eight. An invalid image for a kind outside 0..3. */
    static juce::Image cachedMaterialTexture (TextureKind kind, bool light);

    /** Tiles the grain of a kind over the area inset by one pixel, at the given opacity, anchored at the
        area's rounded origin; rounded when cornerRadius is above 1.5. Leaves the context's state alone. */
    static void drawCachedTexture (juce::Graphics&, juce::Rectangle<float> area, float cornerRadius, TextureKind kind, float opacity);

    /** A rotary slider as a sculpted knob: arc track, glowing value arc with end dot, and the cap.
        Angles in radians clockwise from twelve o'clock. Leaves the context's state as it found it. */
    static void drawSculptedKnob (juce::Graphics&, juce::Rectangle<float> bounds, float proportion, float startAngle,
                                  float endAngle, juce::Colour valueColour, bool enabled, float emphasis, bool bipolar);

    /** The knob's cap alone: shadow, lit dome, rim and pointer. Returns with the pointer's colour set. */
    static void drawKnobCapFace (juce::Graphics&, juce::Rectangle<float> box, float pointerAngle, bool enabled, float emphasis);

    /** A slim rounded rail and thumb; the thumb gets a shadow and glow while hovered or dragged (drag wins).
        A transparent colour means the accent. */
    static void drawModernScrollbar (juce::Graphics&, juce::Rectangle<float> track, juce::Rectangle<float> thumb,
                                     bool vertical, bool hover, bool drag, juce::Colour colour);

    /** The aurora's tints and opacity cap for the current theme, kept per thread until a colour it is
        made from changes. */
    static quelvora::aurora::Palette auroraPalette();

    /** How many times this thread has made its aurora palette anew, for tests of its cache. */
    static int auroraPaletteBuilds();

    /** The palette's cap, lowered in steps of 0.01 until a drawn test image of every tint blend under
        every overlay keeps every text colour's contrast (at most 60 renders). */
    static float rendererCheckedAuroraCap (const quelvora::aurora::Palette&, const std::vector<juce::Colour>& surfaces,
                                           const std::vector<juce::Colour>& overlays, const std::vector<juce::Colour>& texts);

    /** A workspace window's backdrop: a tinted diagonal gradient, soft glows and a light band in the
        backdrop accents (placed by the animation time), and a faint grain. */
    static void drawWorkspaceBackdrop (juce::Graphics&, juce::Rectangle<float> area, float cornerRadius,
                                       float intensity, double time);

    //==============================================================================
    /** What the soft-shadow cache holds, for tests and diagnostics. */
    struct SoftShadowCacheState
    {
        struct Entry
        {
            std::int64_t key;
            juce::Image image;
        };

        std::vector<Entry> entries;   ///< oldest first, the order of eviction
        std::uint64_t totalBytes = 0; ///< four bytes per pixel of every image
        std::uint64_t renders = 0;    ///< images rendered since the process started
    };

    static SoftShadowCacheState softShadowCacheState();

    QuelvoraDesign() = delete;
};
