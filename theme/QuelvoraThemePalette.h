/** The value types that describe one theme: its palette of colours, its catalogue entry, the theme and
    density identifiers, and the WCAG contrast helpers with which every palette picks its text-on-accent
    colour.

    A palette moves as one block (catalogue entry to the manager's effective palette, effective palette
    to a custom theme and back); the colour roles and painters read it, never write it.
*/
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>

//==============================================================================
/** A theme's colours. The neutral value (every colour transparent, dark) is where the builders start. */
struct QuelvoraThemePalette
{
    juce::Colour bg;              ///< background base of windows
    juce::Colour panel;           ///< panel fill
    juce::Colour panelAlt;        ///< alternate (raised) panel fill
    juce::Colour line;            ///< outlines and separators; deeper panel levels blend toward it
    juce::Colour accent;          ///< primary accent
    juce::Colour accentSoft;      ///< softened accent
    juce::Colour text;            ///< primary text
    juce::Colour dim;             ///< secondary text
    juce::Colour onAccent;        ///< text on the accent; always pickOnAccent (accent), never read from input
    juce::Colour hot;             ///< highlight colour
    juce::Colour glow;            ///< glow colour
    juce::Colour chrome;          ///< frame colour
    juce::Colour accent2;         ///< second accent
    juce::Colour accent3;         ///< third accent
    juce::Colour backdropAccent1; ///< first window-backdrop tint; transparent means accent
    juce::Colour backdropAccent2; ///< second window-backdrop tint; transparent means accent2
    juce::Colour backdropAccent3; ///< third window-backdrop tint; transparent means accent3
    juce::Colour brand;           ///< optional brand colour; transparent when unset
    juce::Colour icon;            ///< optional icon colour; transparent when unset
    bool isLight = false;         ///< readers switch between their light and dark variants on it

    /** The WCAG 2 contrast ratio (1..21) of the foreground composited over the background. */
    static double contrastRatio (juce::Colour foreground, juce::Colour background);

    /** White or 0xff001016, whichever reads better on the accent; a tie goes to the dark colour. */
    static juce::Colour pickOnAccent (juce::Colour accent);

    /** WCAG's least contrast for small text (AA, below 18 points). */
    static constexpr double smallTextContrast = 4.5;

    /** The text colour, made opaque and moved as little as needed toward white (on a dark background)
        or black (on a light one) to reach the contrast on the opaque background; unchanged when it
        reaches it already. */
    static juce::Colour legibleOn (juce::Colour text, juce::Colour background, double minimumContrast = smallTextContrast);
};

/** Equal when every colour (all 32 bits) and the light flag are equal. */
bool operator== (const QuelvoraThemePalette& a, const QuelvoraThemePalette& b);
bool operator!= (const QuelvoraThemePalette& a, const QuelvoraThemePalette& b);

//==============================================================================
/** The id of a catalogue theme: its index 0..212. Callers may pass values outside that range, which the
    manager clamps or rejects, so the type has a fixed width. */
enum QuelvoraThemeId : std::int32_t
{
    quelvoraThemeFirst = 0,
    quelvoraThemeDefault = 127,
    quelvoraThemeLast = 212
};

constexpr int quelvoraThemeCount = 213;

/** Padding density; the manager turns it into the factor 0.88, 1.0 or 1.16. */
enum class QuelvoraUIDensity : std::int32_t
{
    compact = 0,
    regular = 1,
    comfortable = 2
};

/** The user-visible group of a catalogue theme. */
enum class QuelvoraThemeCategory : std::int32_t
{
    signature = 0,
    nightStudio = 1,
    colourEditions = 2,
    cyberpunkVapor = 3,
    blackMonochrome = 4,
    colorfulEditions = 5,
    vipBlackEditions = 6,
    lightStudio = 7,
    flatDark = 8,
    lightColourEditions = 9,
    anthraciteAccentEditions = 10,
    colourRoomsDark = 11,
    colourRoomsLight = 12,
    rainbowCute = 13,
    noirAccentEditions = 14,
    classicStudio = 15,
    darkColour = 16,
    lightSilver = 17,
    defaultVariations = 18,
    colourfulStudio = 19
};

//==============================================================================
/** One catalogue entry. The extras are colours outside the palette that only the colour roles read,
    always from the current catalogue entry, so a palette override never changes them. */
struct QuelvoraThemeDescriptor
{
    QuelvoraThemeId id = quelvoraThemeFirst;
    juce::String key;          ///< machine key, matched ignoring case
    juce::String displayName;  ///< user-visible name
    bool isLight = false;      ///< always equal to palette.isLight
    QuelvoraThemePalette palette;
    std::array<juce::Colour, 7> extras {};
};

bool operator== (const QuelvoraThemeDescriptor& a, const QuelvoraThemeDescriptor& b);
bool operator!= (const QuelvoraThemeDescriptor& a, const QuelvoraThemeDescriptor& b);

//==============================================================================
namespace quelvora::theme
{
    /** WCAG relative luminance (0..1) in single precision; alpha is ignored. */
    float wcagLuminance (juce::Colour colour);

    /** The palette's 19 colours in slot order (bg first, icon last). */
    std::array<juce::Colour, 19> paletteColours (const QuelvoraThemePalette& palette);
}
