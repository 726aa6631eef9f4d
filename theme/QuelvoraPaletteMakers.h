/** The small builders with which the theme catalogue derives most of its entries from a few numbers:
    the plain thirteen-colour palette, the noir palettes from one hue, the luminance-keeping hue turn and
    the default variations made with it, the colour rooms, and the dark-colour and colourful families.

    They are pure functions, used while the catalogue is built; the catalogue tests call them too, to
    check every generated entry against its row.
*/
#pragma once

#include "theme/QuelvoraThemePalette.h"

#include <cstdint>

namespace quelvora::theme
{
    /** Wraps a hue (in turns) into [0, 1). */
    float wrappedHue (float hue);

    /** The opaque colour of a hue (wrapped first), saturation and brightness. */
    juce::Colour hsv (float hue, float saturation, float brightness);

    /** A palette of the thirteen given colours; onAccent follows the accent, the backdrop tints, brand and
        icon stay transparent. */
    QuelvoraThemePalette makePalette (std::uint32_t bg, std::uint32_t panel, std::uint32_t panelAlt,
                                      std::uint32_t line, std::uint32_t accent, std::uint32_t accentSoft,
                                      std::uint32_t text, std::uint32_t dim, std::uint32_t hot,
                                      std::uint32_t glow, std::uint32_t chrome, std::uint32_t accent2,
                                      std::uint32_t accent3, bool isLight);

    /** The near-black palette with one vivid hue of the noir editions. */
    QuelvoraThemePalette makeNoirAccentPalette (float hue);

    /** The colour with its hue turned by the given fraction of a turn and its WCAG luminance kept; a fully
        transparent colour comes back unchanged. */
    juce::Colour hueTurned (juce::Colour colour, float turn);

    /** A whole entry made by turning the hues of another one; brand, icon and the status extras stay. */
    QuelvoraThemeDescriptor defaultVariation (const QuelvoraThemeDescriptor& base, QuelvoraThemeId id,
                                              const char* key, const char* displayName, float turn);

    /** A colour room: every surface, line and text in the room's own hue. */
    QuelvoraThemeDescriptor colourSurfaceDescriptor (QuelvoraThemeId id, const char* key,
                                                     const char* displayName, float hue, bool isLight);

    /** A dark theme from a surface hue and an accent hue. */
    QuelvoraThemeDescriptor darkColourDescriptor (QuelvoraThemeId id, const char* key,
                                                  const char* displayName, float surfaceHue, float accentHue);

    /** A dark theme from a surface hue and three ready-made accents. */
    QuelvoraThemeDescriptor colourfulDescriptor (QuelvoraThemeId id, const char* key,
                                                 const char* displayName, float surfaceHue,
                                                 std::uint32_t c1, std::uint32_t c2, std::uint32_t c3);
}
