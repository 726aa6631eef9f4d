/*
 * Derives complete theme entries from one or two hues, fixed saturation and brightness numbers and
 * some ready-made colours. Hues that carry an offset go through hsv, which wraps them, and the
 * descriptor builders start from namedDescriptor before filling in palette and extras. In every
 * palette the accent has to be set before onAccent, which is computed from it. defaultVariation
 * takes another route: it copies a finished entry and passes its colours through hueTurned, which
 * searches for the brightness that keeps each luminance. No state survives between calls.
 */
#include "theme/QuelvoraPaletteMakers.h"

namespace quelvora::theme
{
    namespace
    {
        constexpr std::uint32_t fixedRedArgb = 0xffff1744;
        constexpr std::uint32_t familyWarningArgb = 0xffe8c06a;

        // Sets the identity only. Palette and extras stay transparent and isLight stays false, so
        // a slot that a builder skips is transparent, not undefined.
        QuelvoraThemeDescriptor namedDescriptor (QuelvoraThemeId id, const char* key, const char* displayName)
        {
            QuelvoraThemeDescriptor d;
            d.id = id;
            d.key = juce::String (key);
            d.displayName = juce::String (displayName);
            return d;
        }

        /** The status extras both dark families share: one green for success, a fixed amber and red. */
        std::array<juce::Colour, 7> familyExtras (float greenHue, juce::Colour shade, juce::Colour accent3)
        {
            // The one green fills slots 0 and 4. Slots 5 and 6 take the caller's tinted colours,
            // the two that defaultVariation turns together with the palette.
            const auto green = juce::Colour::fromHSV (greenHue, 0.55f, 0.86f, 1.0f);
            return { green, juce::Colour::fromHSV (0.0f, 0.6f, 0.96f, 1.0f), juce::Colour (familyWarningArgb),
                     juce::Colour (fixedRedArgb), green, shade, accent3 };
        }
    }

    float wrappedHue (float hue)
    {
        while (hue < 0.0f)
            hue += 1.0f;

        // Has to follow the upward loop: a tiny negative hue such as -1e-9f rounds to exactly 1.0f
        // when 1 is added, and this loop brings it back to 0.
        while (hue >= 1.0f)
            hue -= 1.0f;

        return hue;
    }

    juce::Colour hsv (float hue, float saturation, float brightness)
    {
        return juce::Colour::fromHSV (wrappedHue (hue), saturation, brightness, 1.0f);
    }

    // The numbers are packed ARGB with alpha in the top byte, so 0x00ffffff would give a fully
    // transparent colour, not white.
    QuelvoraThemePalette makePalette (std::uint32_t bg, std::uint32_t panel, std::uint32_t panelAlt,
                                      std::uint32_t line, std::uint32_t accent, std::uint32_t accentSoft,
                                      std::uint32_t text, std::uint32_t dim, std::uint32_t hot,
                                      std::uint32_t glow, std::uint32_t chrome, std::uint32_t accent2,
                                      std::uint32_t accent3, bool isLight)
    {
        QuelvoraThemePalette p;
        p.bg = juce::Colour (bg);
        p.panel = juce::Colour (panel);
        p.panelAlt = juce::Colour (panelAlt);
        p.line = juce::Colour (line);
        p.accent = juce::Colour (accent);
        p.accentSoft = juce::Colour (accentSoft);
        p.text = juce::Colour (text);
        p.dim = juce::Colour (dim);
        // Reads p.accent, so it must stay below that assignment; any earlier, the choice would be
        // made against the default transparent colour.
        p.onAccent = QuelvoraThemePalette::pickOnAccent (p.accent);
        p.hot = juce::Colour (hot);
        p.glow = juce::Colour (glow);
        p.chrome = juce::Colour (chrome);
        p.accent2 = juce::Colour (accent2);
        p.accent3 = juce::Colour (accent3);
        p.isLight = isLight;
        return p;
    }

    QuelvoraThemePalette makeNoirAccentPalette (float h)
    {
        // Surfaces, chrome and both text colours are fixed; the rest follow h, packed again
        // because makePalette takes numbers. The offsets may leave the unit range: h = 0.95 gives
        // hot a hue of 1.02, wrapped to 0.02, and h = 0.05 gives accent3 -0.07, wrapped to 0.93.
        auto p = makePalette (0xff010102, 0xff040507, 0xff090b0f,
                              hsv (h, 0.34f, 0.24f).getARGB(),
                              hsv (h, 0.94f, 1.0f).getARGB(),
                              hsv (h, 0.72f, 0.48f).getARGB(),
                              0xfff7f8fb, 0xff969da8,
                              hsv (h + 0.07f, 0.92f, 1.0f).getARGB(),
                              hsv (h, 0.98f, 1.0f).getARGB(),
                              0xff07090d,
                              hsv (h + 0.36f, 0.74f, 0.92f).getARGB(),
                              hsv (h - 0.12f, 0.78f, 0.96f).getARGB(),
                              false);
        p.brand = juce::Colour();
        p.icon = p.accent;
        return p;
    }

    // Works in two stages: first the saturation is lowered until the new hue can be bright enough
    // at all, then the brightness is found by halving. Keeping HSV brightness instead would shift
    // the luminance, since equally bright hues differ widely: pure green has 0.7152, pure blue
    // 0.0722.
    juce::Colour hueTurned (juce::Colour colour, float turn)
    {
        constexpr int saturationSteps = 16;
        constexpr float saturationFactor = 0.85f;
        constexpr int brightnessRounds = 24;

        // Transparent marks an unset backdrop tint, whose readers then use an accent. Returning it
        // untouched keeps that meaning.
        if (colour.getAlpha() == 0)
            return colour;

        const auto target = wcagLuminance (colour);

        float hue = 0.0f, saturation = 0.0f, brightness = 0.0f;
        colour.getHSB (hue, saturation, brightness);

        const auto turnedHue = wrappedHue (turn + hue);
        const auto alpha = colour.getFloatAlpha();

        // Brightness 1 gives the highest luminance this hue and saturation can reach, so a target
        // above it calls for a paler colour. Pure green turned by a third to blue takes twelve
        // reductions, from saturation 1 to about 0.14. Sixteen steps leave at most about 7 percent
        // of the starting saturation.
        for (int step = 0; step < saturationSteps; ++step)
        {
            if (! (target > wcagLuminance (juce::Colour::fromHSV (turnedHue, saturation, 1.0f, alpha))))
                break;

            saturation *= saturationFactor;
        }

        // Luminance does not fall as brightness rises, so halving works. lo is a brightness that
        // was too dark, or 0; hi is one that reached the target, or the untested 1, which remains
        // if no midpoint is bright enough. After 24 rounds the gap is far below one 8-bit channel
        // step.
        float lo = 0.0f, hi = 1.0f;

        for (int round = 0; round < brightnessRounds; ++round)
        {
            const auto mid = (lo + hi) * 0.5f;

            if (wcagLuminance (juce::Colour::fromHSV (turnedHue, saturation, mid, alpha)) < target)
                lo = mid;
            else
                hi = mid;
        }

        return juce::Colour::fromHSV (turnedHue, saturation, hi, alpha);
    }

    QuelvoraThemeDescriptor defaultVariation (const QuelvoraThemeDescriptor& base, QuelvoraThemeId id,
                                              const char* key, const char* displayName, float turn)
    {
        auto d = namedDescriptor (id, key, displayName);
        d.palette = base.palette;

        auto& p = d.palette;
        // The pointers address the copy, so base is not changed. onAccent, brand and icon are left
        // out: the first is recomputed below, the other two keep the base's colours.
        for (auto* slot : { &p.bg, &p.panel, &p.panelAlt, &p.line, &p.accent, &p.accentSoft, &p.text, &p.dim,
                            &p.hot, &p.glow, &p.chrome, &p.accent2, &p.accent3,
                            &p.backdropAccent1, &p.backdropAccent2, &p.backdropAccent3 })
            *slot = hueTurned (*slot, turn);

        p.onAccent = QuelvoraThemePalette::pickOnAccent (p.accent);
        p.isLight = base.palette.isLight;
        // Taken from the palette's flag, not from base.isLight, so the entry and its palette
        // agree.
        d.isLight = base.palette.isLight;

        d.extras = base.extras;
        d.extras[5] = hueTurned (base.extras[5], turn);
        d.extras[6] = hueTurned (base.extras[6], turn);
        return d;
    }

    QuelvoraThemeDescriptor colourSurfaceDescriptor (QuelvoraThemeId id, const char* key,
                                                     const char* displayName, float hue, bool isLight)
    {
        // Saturation and brightness per slot, the same for every room: dark rooms first, light rooms second.
        struct Tone { float hueOffset, darkS, darkV, lightS, lightV; };
        static constexpr Tone bg { 0.0f, 0.82f, 0.105f, 0.36f, 0.94f };
        static constexpr Tone panel { 0.0f, 0.72f, 0.165f, 0.2f, 1.0f };
        static constexpr Tone panelAlt { 0.0f, 0.62f, 0.235f, 0.43f, 0.86f };
        static constexpr Tone line { 0.0f, 0.54f, 0.42f, 0.48f, 0.61f };
        static constexpr Tone accent { 0.0f, 0.78f, 0.98f, 0.86f, 0.68f };
        static constexpr Tone accentSoft { 0.0f, 0.62f, 0.54f, 0.46f, 0.78f };
        static constexpr Tone text { 0.0f, 0.08f, 0.99f, 0.72f, 0.16f };
        static constexpr Tone dim { 0.0f, 0.24f, 0.72f, 0.52f, 0.36f };
        static constexpr Tone hot { 0.085f, 0.86f, 1.0f, 0.84f, 0.78f };
        static constexpr Tone glow { 0.0f, 0.88f, 1.0f, 0.7f, 0.88f };
        static constexpr Tone chrome { 0.0f, 0.69f, 0.205f, 0.38f, 0.8f };
        static constexpr Tone accent2 { 0.36f, 0.72f, 0.92f, 0.72f, 0.62f };
        static constexpr Tone accent3 { -0.14f, 0.74f, 0.98f, 0.76f, 0.68f };

        // Picks the dark or light pair and wraps the shifted hue: accent3 in a room of hue 0.1
        // lands on -0.04, which becomes 0.96.
        const auto tone = [hue, isLight] (const Tone& t)
        {
            return hsv (hue + t.hueOffset, isLight ? t.lightS : t.darkS, isLight ? t.lightV : t.darkV).getARGB();
        };

        auto d = namedDescriptor (id, key, displayName);
        d.palette = makePalette (tone (bg), tone (panel), tone (panelAlt), tone (line), tone (accent),
                                 tone (accentSoft), tone (text), tone (dim), tone (hot), tone (glow),
                                 tone (chrome), tone (accent2), tone (accent3), isLight);
        d.isLight = isLight;

        const auto& p = d.palette;
        // Copies from the finished palette, so it must come after makePalette. Only slot 3 is
        // independent of the room's hue.
        d.extras = { p.accent2, p.hot, p.accent3, juce::Colour (fixedRedArgb), p.accent2, p.line, p.accent };
        return d;
    }

    // h1 colours surfaces, lines and texts, h2 the accent group; accent2 is the exception, a third
    // of a turn from h1. The backdrop tints are opaque here, so they replace the accent fallback.
    QuelvoraThemeDescriptor darkColourDescriptor (QuelvoraThemeId id, const char* key,
                                                  const char* displayName, float h1, float h2)
    {
        auto d = namedDescriptor (id, key, displayName);
        auto& p = d.palette;
        p.bg = hsv (h1, 0.56f, 0.15f);
        p.panel = hsv (h1, 0.5f, 0.2f);
        p.panelAlt = hsv (h1, 0.46f, 0.26f);
        p.line = hsv (h1, 0.42f, 0.42f);
        p.accent = hsv (h2, 0.62f, 0.96f);
        p.accentSoft = hsv (h2, 0.52f, 0.52f);
        p.text = hsv (h1, 0.05f, 0.98f);
        p.dim = hsv (h1, 0.16f, 0.8f);
        p.onAccent = QuelvoraThemePalette::pickOnAccent (p.accent);
        p.hot = hsv (h2 + 0.08f, 0.7f, 1.0f);
        p.glow = hsv (h2, 0.62f, 1.0f);
        p.chrome = hsv (h1, 0.56f, 0.12f);
        p.accent2 = hsv (h1 + 0.33f, 0.5f, 0.9f);
        p.accent3 = hsv (h2 - 0.08f, 0.4f, 0.96f);
        p.backdropAccent1 = hsv (h1, 0.52f, 0.21f);
        p.backdropAccent2 = hsv (h1 + 0.02f, 0.5f, 0.18f);
        p.backdropAccent3 = hsv (h1, 0.58f, 0.13f);
        // The entry's own isLight is still false from namedDescriptor, so both flags match.
        p.isLight = false;

        d.extras = familyExtras (0.4f, hsv (h1, 0.48f, 0.21f), p.accent3);
        return d;
    }

    QuelvoraThemeDescriptor colourfulDescriptor (QuelvoraThemeId id, const char* key,
                                                 const char* displayName, float h,
                                                 std::uint32_t c1, std::uint32_t c2, std::uint32_t c3)
    {
        auto d = namedDescriptor (id, key, displayName);
        auto& p = d.palette;
        p.bg = hsv (h, 0.46f, 0.19f);
        p.panel = hsv (h, 0.42f, 0.235f);
        p.panelAlt = hsv (h, 0.38f, 0.28f);
        p.line = hsv (h, 0.34f, 0.46f);
        p.accent = juce::Colour (c1);
        // Lies 45 percent of the way from accent to bg, so both must be set first: a channel of
        // 200 over 40 becomes about 128.
        p.accentSoft = p.accent.interpolatedWith (p.bg, 0.45f);
        p.text = hsv (h, 0.04f, 0.98f);
        p.dim = hsv (h, 0.14f, 0.82f);
        p.onAccent = QuelvoraThemePalette::pickOnAccent (p.accent);
        // c2 serves as both hot and accent2, as c1 serves accent and glow, so changing one number
        // moves two slots.
        p.hot = juce::Colour (c2);
        p.glow = juce::Colour (c1);
        p.chrome = hsv (h, 0.46f, 0.155f);
        p.accent2 = juce::Colour (c2);
        p.accent3 = juce::Colour (c3);
        p.backdropAccent1 = hsv (h, 0.44f, 0.23f);
        p.backdropAccent2 = hsv (h + 0.03f, 0.42f, 0.21f);
        p.backdropAccent3 = hsv (h, 0.5f, 0.16f);
        p.isLight = false;

        d.extras = familyExtras (0.42f, hsv (h, 0.4f, 0.25f), p.accent3);
        return d;
    }
}
