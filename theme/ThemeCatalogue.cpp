#include "theme/ThemeManager.h"

#include "theme/QuelvoraPaletteMakers.h"

// The built-in theme catalogue: 213 entries in id order. Most entries are a handful of numbers handed to
// a palette maker; the others list their colours, in the design tables theme/palette_themes.tsv and
// theme/fixed_themes.tsv. The designed entries are one set: opaque colours, a background brighter than
// 0.58 exactly on the light ones, text and dim text readable on background and panel, a separator that
// stands out from the panel, an accent readable on the background, amber, red and green or teal status
// extras (positions 2, 3 and 4) tuned to the theme, colours that follow the colour word of the key, and
// no two themes alike in background, panel and accent.

namespace
{
    using namespace quelvora::theme;

    /** Marks a colour that a design table leaves to the catalogue, which derives it from the entry's other
        colours. Every colour a table gives is opaque, so the transparent black can never be a given one. */
    constexpr std::uint32_t notGiven = 0;

    /** A theme made with makePalette: bg, panel, panelAlt, line, accent, accentSoft, text, dim, hot, glow,
        chrome, accent2 and accent3, then the seven extras. The Light Silver rows derive extras 5 from
        their background and do not give it. */
    struct PaletteRow
    {
        int id;
        const char* key;
        const char* displayName;
        bool isLight;
        std::uint32_t colours[13];
        std::uint32_t extras[7];
    };

    /** A fully given dark theme: the thirteen makePalette colours, then the three backdrop tints, and its
        seven extras where the row gives them (only the default theme does; the others derive theirs). */
    struct FixedRow
    {
        int id;
        const char* key;
        const char* displayName;
        std::uint32_t colours[16];
        std::uint32_t extras[7];
    };

    struct NoirRow { int id; const char* key; const char* displayName; float hue; std::uint32_t extras[7]; };
    struct RoomRow { int id; const char* key; const char* displayName; float hue; bool isLight; };
    struct DarkColourRow { int id; const char* key; const char* displayName; float surfaceHue, accentHue; };
    struct ColourfulRow { int id; const char* key; const char* displayName; float hue; std::uint32_t c1, c2, c3; };
    struct VariationRow { int id; const char* key; const char* displayName; float turn; };

    // The rows of the designed themes, one per theme, made from the design tables theme/palette_themes.tsv
    // and theme/fixed_themes.tsv by theme/make_theme_table.py.
#include "theme/ThemeDesignTables.inc"

    // clang-format off
    constexpr NoirRow noirRows[] = {
        { 118, "noir-red", "QuelVORA Noir Red", 0.99f,
          { 0xffff385d, 0xffff9a55, 0xffffc94f, 0xffff1744, 0xff55dfa0, 0xff291119, 0xffff385d } },
        { 119, "noir-green", "QuelVORA Noir Green", 0.34f,
          { 0xff2ee882, 0xffb8f24b, 0xffffd054, 0xffff1744, 0xff2ee882, 0xff102719, 0xff2ee882 } },
        { 120, "noir-purple", "QuelVORA Noir Purple", 0.755f,
          { 0xffb95cff, 0xffff65c4, 0xffffd054, 0xffff1744, 0xff55dbc5, 0xff21132c, 0xffb95cff } },
        { 121, "noir-pink", "QuelVORA Noir Pink", 0.925f,
          { 0xffff4eb0, 0xffff7c79, 0xffffd054, 0xffff1744, 0xff55dbc5, 0xff2b1221, 0xffff4eb0 } },
        { 122, "noir-blue", "QuelVORA Noir Blue", 0.59f,
          { 0xff328dff, 0xff55d8ff, 0xffffd054, 0xffff1744, 0xff55dcaf, 0xff101c2c, 0xff328dff } },
        { 123, "noir-orange", "QuelVORA Noir Orange", 0.06f,
          { 0xffff812d, 0xffffd34f, 0xffffd34f, 0xffff1744, 0xff59d8ac, 0xff2a190e, 0xffff812d } },
        { 124, "noir-gold", "QuelVORA Noir Gold", 0.125f,
          { 0xffffd438, 0xffff8b3d, 0xffffd438, 0xffff1744, 0xff5ad9ae, 0xff29230f, 0xffffd438 } },
        { 125, "noir-cyan", "QuelVORA Noir Cyan", 0.515f,
          { 0xff31e8ff, 0xff53a7ff, 0xffffd054, 0xffff1744, 0xff55e59f, 0xff0d262a, 0xff31e8ff } },
    };

    constexpr RoomRow roomRows[] = {
        { 87, "surface-dark-red", "QuelVORA Red Room Dark", 0.99f, false },
        { 88, "surface-dark-orange", "QuelVORA Orange Room Dark", 0.06f, false },
        { 89, "surface-dark-gold", "QuelVORA Gold Room Dark", 0.125f, false },
        { 90, "surface-dark-lime", "QuelVORA Lime Room Dark", 0.225f, false },
        { 91, "surface-dark-green", "QuelVORA Green Room Dark", 0.34f, false },
        { 92, "surface-dark-teal", "QuelVORA Teal Room Dark", 0.455f, false },
        { 93, "surface-dark-cyan", "QuelVORA Cyan Room Dark", 0.515f, false },
        { 94, "surface-dark-blue", "QuelVORA Blue Room Dark", 0.59f, false },
        { 95, "surface-dark-indigo", "QuelVORA Indigo Room Dark", 0.67f, false },
        { 96, "surface-dark-violet", "QuelVORA Violet Room Dark", 0.755f, false },
        { 97, "surface-dark-magenta", "QuelVORA Magenta Room Dark", 0.865f, false },
        { 98, "surface-dark-pink", "QuelVORA Pink Room Dark", 0.925f, false },
        { 99, "surface-dark-cocoa", "QuelVORA Cocoa Room Dark", 0.075f, false },
        { 100, "surface-light-red", "QuelVORA Red Room Light", 0.99f, true },
        { 101, "surface-light-orange", "QuelVORA Orange Room Light", 0.06f, true },
        { 102, "surface-light-gold", "QuelVORA Gold Room Light", 0.125f, true },
        { 103, "surface-light-lime", "QuelVORA Lime Room Light", 0.225f, true },
        { 104, "surface-light-green", "QuelVORA Green Room Light", 0.34f, true },
        { 105, "surface-light-teal", "QuelVORA Teal Room Light", 0.455f, true },
        { 106, "surface-light-cyan", "QuelVORA Cyan Room Light", 0.515f, true },
        { 107, "surface-light-blue", "QuelVORA Blue Room Light", 0.59f, true },
        { 108, "surface-light-indigo", "QuelVORA Indigo Room Light", 0.67f, true },
        { 109, "surface-light-violet", "QuelVORA Violet Room Light", 0.755f, true },
        { 110, "surface-light-magenta", "QuelVORA Magenta Room Light", 0.865f, true },
        { 111, "surface-light-pink", "QuelVORA Pink Room Light", 0.925f, true },
        { 112, "surface-light-cocoa", "QuelVORA Cocoa Room Light", 0.075f, true },
    };

    constexpr DarkColourRow darkColourRows[] = {
        { 189, "dark-colour-teal", "Deep Teal", 0.49f, 0.465f },
        { 190, "dark-colour-wine", "Wine", 0.96f, 0.985f },
        { 191, "dark-colour-indigo", "Indigo Night", 0.675f, 0.7f },
        { 192, "dark-colour-forest", "Forest Night", 0.36f, 0.3f },
        { 193, "dark-colour-rust", "Rust Night", 0.04f, 0.075f },
        { 194, "dark-colour-ocean", "Ocean Ink", 0.59f, 0.49f },
    };

    constexpr VariationRow variationRows[] = {
        { 199, "default-cobalt", "Default Cobalt", -0.085f },
        { 200, "default-teal", "Default Teal", -0.205f },
        { 201, "default-emerald", "Default Emerald", -0.305f },
        { 202, "default-crimson", "Default Crimson", 0.275f },
        { 203, "default-amber", "Default Amber", 0.395f },
        { 204, "default-rose", "Default Rose", 0.225f },
    };

    constexpr ColourfulRow colourfulRows[] = {
        { 205, "colourful-lagoon-coral", "Lagoon Coral", 0.5f, 0xffff8a70, 0xff4fd6c4, 0xfff2c96e },
        { 206, "colourful-violet-lime", "Violet Lime", 0.76f, 0xffbfe85f, 0xffb08cff, 0xff7fe0d0 },
        { 207, "colourful-harbor-amber", "Harbor Amber", 0.6f, 0xfff4ae45, 0xff6fa8ff, 0xff8fe3c0 },
        { 208, "colourful-orchid-cyan", "Orchid Cyan", 0.87f, 0xff55d9ec, 0xffeb6fc4, 0xfff3d27a },
        { 209, "colourful-dusk-ember", "Dusk Ember", 0.785f, 0xffff9358, 0xffcf8dff, 0xffffd27a },
        { 210, "colourful-mint-blossom", "Mint Blossom", 0.44f, 0xff74e8bd, 0xfff59ac4, 0xfff7e08a },
    };
    // clang-format on

    constexpr std::uint32_t collectionWarningArgb = 0xffffcc75;
    constexpr std::uint32_t collectionErrorArgb = 0xffff1744;
    constexpr std::uint32_t collectionSuccessArgb = 0xff71e7d9;

    bool isClassicStudioRow (int id) { return (id >= 184 && id <= 188) || id == 211 || id == 212; }
    bool isLightSilverRow (int id) { return id >= 195 && id <= 198; }

    QuelvoraThemeDescriptor fromPaletteRow (const PaletteRow& row)
    {
        const auto* c = row.colours;
        QuelvoraThemeDescriptor d;
        d.id = static_cast<QuelvoraThemeId> (row.id);
        d.key = row.key;
        d.displayName = row.displayName;
        d.palette = makePalette (c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11], c[12],
                                 row.isLight);
        d.isLight = d.palette.isLight;

        for (size_t i = 0; i < d.extras.size(); ++i)
            d.extras[i] = juce::Colour (row.extras[i]);

        auto& p = d.palette;

        // The classic studio themes paint a plain backdrop in their own background colour.
        if (isClassicStudioRow (row.id))
            p.backdropAccent1 = p.backdropAccent2 = p.backdropAccent3 = p.bg;

        // The silver themes get a barely shaded backdrop around their background.
        if (isLightSilverRow (row.id))
        {
            p.backdropAccent1 = p.bg.brighter (0.04f);
            p.backdropAccent2 = p.bg;
            p.backdropAccent3 = p.bg.darker (0.04f);
            d.extras[5] = p.bg.darker (0.1f);
        }

        return d;
    }

    QuelvoraThemeDescriptor fromFixedRow (const FixedRow& row)
    {
        const auto* c = row.colours;
        QuelvoraThemeDescriptor d;
        d.id = static_cast<QuelvoraThemeId> (row.id);
        d.key = row.key;
        d.displayName = row.displayName;
        d.palette = makePalette (c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11], c[12], false);
        d.palette.backdropAccent1 = juce::Colour (c[13]);
        d.palette.backdropAccent2 = juce::Colour (c[14]);
        d.palette.backdropAccent3 = juce::Colour (c[15]);
        d.isLight = false;

        const auto& p = d.palette;

        if (row.extras[0] != notGiven)
        {
            for (size_t i = 0; i < d.extras.size(); ++i)
                d.extras[i] = juce::Colour (row.extras[i]);
        }
        else
        {
            d.extras = { p.accent2, p.hot, juce::Colour (collectionWarningArgb), juce::Colour (collectionErrorArgb),
                         juce::Colour (collectionSuccessArgb), p.line, p.accent3 };
        }

        return d;
    }

    QuelvoraThemeDescriptor fromNoirRow (const NoirRow& row)
    {
        QuelvoraThemeDescriptor d;
        d.id = static_cast<QuelvoraThemeId> (row.id);
        d.key = row.key;
        d.displayName = row.displayName;
        d.palette = makeNoirAccentPalette (row.hue);
        d.isLight = false;

        for (size_t i = 0; i < d.extras.size(); ++i)
            d.extras[i] = juce::Colour (row.extras[i]);

        return d;
    }
}

ThemeManager::Catalogue ThemeManager::createThemes()
{
    Catalogue themes;

    // Every table fills its own ids; the variations come last because they turn the finished default
    // theme, which is the same result as building strictly in id order.
    for (const auto& row : paletteRows)
        themes[(size_t) row.id] = fromPaletteRow (row);

    for (const auto& row : fixedRows)
        themes[(size_t) row.id] = fromFixedRow (row);

    for (const auto& row : noirRows)
        themes[(size_t) row.id] = fromNoirRow (row);

    for (const auto& row : roomRows)
        themes[(size_t) row.id] = colourSurfaceDescriptor (static_cast<QuelvoraThemeId> (row.id), row.key,
                                                           row.displayName, row.hue, row.isLight);

    for (const auto& row : darkColourRows)
        themes[(size_t) row.id] = darkColourDescriptor (static_cast<QuelvoraThemeId> (row.id), row.key,
                                                        row.displayName, row.surfaceHue, row.accentHue);

    for (const auto& row : colourfulRows)
        themes[(size_t) row.id] = colourfulDescriptor (static_cast<QuelvoraThemeId> (row.id), row.key,
                                                       row.displayName, row.hue, row.c1, row.c2, row.c3);

    const auto& base = themes[(size_t) quelvoraThemeDefault];

    for (const auto& row : variationRows)
        themes[(size_t) row.id] = defaultVariation (base, static_cast<QuelvoraThemeId> (row.id), row.key,
                                                    row.displayName, row.turn);

    return themes;
}

QuelvoraThemeCategory ThemeManager::categoryForIndex (int index)
{
    using C = QuelvoraThemeCategory;

    if (index < 0)                        return C::signature;
    if (index > 210)                      return C::classicStudio;
    if (index >= 205)                     return C::colourfulStudio;
    if (index >= 199)                     return C::defaultVariations;
    if (index >= 195)                     return C::lightSilver;
    if (index >= 189)                     return C::darkColour;
    if (index >= 184)                     return C::classicStudio;
    if (index >= 128)                     return C::colourEditions;
    if (index >= 126)                     return C::signature;
    if (index >= 118)                     return C::noirAccentEditions;
    if (index >= 113)                     return C::rainbowCute;
    if (index >= 100)                     return C::colourRoomsLight;
    if (index >= 87)                      return C::colourRoomsDark;
    if (index >= 79)                      return C::anthraciteAccentEditions;
    if (index >= 70)                      return C::lightColourEditions;
    if (index >= 66)                      return C::flatDark;
    if (index >= 62)                      return C::lightStudio;
    if (index >= 52)                      return C::vipBlackEditions;
    if (index >= 42)                      return C::colorfulEditions;
    if (index >= 37)                      return C::blackMonochrome;
    if (index >= 27)                      return C::cyberpunkVapor;
    if (index >= 17)                      return C::colourEditions;
    if (index >= 8)                       return C::nightStudio;
    return C::signature;
}

juce::String ThemeManager::categoryDisplayName (QuelvoraThemeCategory category)
{
    static constexpr const char* names[] = {
        "Signature", "Night Studio", "Colour Editions", "Cyberpunk / Vapor", "Black / Monochrome",
        "Colorful Editions", "VIP Black Editions", "Light Studio", "Flat Dark", "Light Colour Editions",
        "Anthracite Accent Editions", "Colour Rooms - Dark", "Colour Rooms - Light", "Rainbow / Cute",
        "Noir Accent Editions", "Classic Studio", "Dark Colour", "Light Silver", "Default Variations",
        "Colourful Studio"
    };

    // Compared unsigned, so negative values fall out with the too-large ones.
    const auto value = static_cast<std::uint32_t> (category);

    if (value < std::size (names))
        return juce::String (names[value]);

    return juce::String ("Themes");
}
