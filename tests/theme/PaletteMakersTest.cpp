/*
 * Checks how theme colours are built from a few hues and fixed values, mostly by exact 8-bit
 * comparison. The first tests cover hueTurned, which turns a hue but holds alpha and luminance,
 * because defaultVariation and the pinned colour table rest on it. Then come the makers:
 * makePalette fills slots from its arguments, and the noir, room, dark and colourful families
 * derive their slots from a base hue, so many expected hues are sums wrapped into 0 to 1. The last
 * test covers legibleOn, which shifts text colours for contrast.
 */
#include "theme/QuelvoraPaletteMakers.h"
#include "tests/theme/ThemeTestSupport.h"
#include "theme/ThemeManager.h"

#include <gtest/gtest.h>

using namespace quelvora::theme;

namespace
{
    // Returns the hue as a fraction of a full turn, from 0 to 1. The tests compare it by plain
    // difference, not around the circle, so an expected hue close to 0 or 1 could fail by almost a
    // whole turn; the expected values here keep clear of that seam.
    float hueOf (juce::Colour c)
    {
        float h = 0, s = 0, v = 0;
        c.getHSB (h, s, v);
        return h;
    }

    // Hues of 8-bit colours are only as precise as their channels.
    constexpr float hueTolerance = 0.006f;

    //==============================================================================
    TEST (HueTurned, FullyTransparentColoursComeBackBitForBit)
    {
        // Zero alpha makes these three look alike, yet their channel bits differ. Comparing the
        // whole ARGB value shows that the hidden red, green and blue survive too, and that an
        // unset slot of 0 stays 0.
        for (const std::uint32_t argb : { 0x00000000u, 0x00ff8040u, 0x00123456u })
            EXPECT_EQ (hueTurned (juce::Colour (argb), 0.3f).getARGB(), argb);
    }

    TEST (HueTurned, KeepsAlphaAndLuminance)
    {
        // Turns are fractions of the colour circle, so 0.25 is a quarter turn and negative values
        // go backwards. The first row has alpha 0x80, which makes the alpha check below mean
        // something; the other rows are opaque.
        const struct { std::uint32_t argb; float turn; } cases[] = {
            { 0x80ff4020, 0.25f }, { 0xffa10cff, -0.085f }, { 0xff0f0853, 0.395f }, { 0xff7400ff, 0.275f },
            { 0xff35cfc1, -0.305f }, { 0xfff8f5ff, 0.225f }, { 0xff30203f, -0.205f }
        };

        for (const auto& c : cases)
        {
            const juce::Colour source (c.argb);
            const auto turned = hueTurned (source, c.turn);
            SCOPED_TRACE (source.toString() + " turned by " + juce::String (c.turn));

            EXPECT_EQ (turned.getAlpha(), source.getAlpha());

            // The bisection lands on the lowest brightness whose luminance reaches the target; 8-bit
            // channels then round either way, by at most one step.
            EXPECT_NEAR (wcagLuminance (turned), wcagLuminance (source), 0.012f);
        }
    }

    // A grey has no hue to turn. The exact comparison is stricter than the luminance test above: a
    // result that is one channel step off after the brightness search would pass there and fail
    // here.
    TEST (HueTurned, GreysBlackAndWhiteStayPut)
    {
        for (const std::uint32_t argb : { 0xff000000u, 0xffffffffu, 0xff808080u, 0xff2a2a2au })
            for (const float turn : { 0.1f, -0.4f, 0.5f })
                EXPECT_EQ (hueTurned (juce::Colour (argb), turn).getARGB(), argb) << std::hex << argb << " " << turn;
    }

    TEST (HueTurned, NegativeTurnsWrap)
    {
        const auto source = hsv (0.05f, 0.8f, 0.9f);
        // 0.05 - 0.085 is -0.035, which wraps to 0.965.
        EXPECT_NEAR (hueOf (hueTurned (source, -0.085f)), 0.965f, hueTolerance);
    }

    TEST (HueTurned, DarkerTargetHuesGiveUpSaturationToReachTheLuminance)
    {
        // A saturated orange turned to blue: blue at full brightness is darker than the orange, so the
        // saturation drops by steps of 0.85 until the luminance can be reached.
        const auto orange = hsv (0.08f, 0.9f, 0.95f);
        const auto turned = hueTurned (orange, 0.55f);
        // One step down from 0.9 leaves about 0.765, so a lower value shows that the reduction
        // went on past the first step. The hue is still the full turn, 0.08 + 0.55 = 0.63, and the
        // luminance is still met.
        EXPECT_LT (turned.getSaturation(), 0.9f * 0.85f);
        EXPECT_NEAR (hueOf (turned), 0.63f, hueTolerance);
        EXPECT_NEAR (wcagLuminance (turned), wcagLuminance (orange), 0.012f);
    }

    TEST (HueTurned, FallsShortAtFullBrightnessWhenEvenTheLastSaturationIsTooDark)
    {
        // Bright yellow has more luminance than any blue of the sixteenth saturation step.
        const juce::Colour yellow (0xffffff00);
        const auto turned = hueTurned (yellow, 0.5f);
        // The sixteenth power of 0.85 is about 0.074, so the result is a nearly white blue at full
        // brightness. Its luminance is about 0.85 against 0.93 for the yellow, which is why the
        // next check expects less and not a near match.
        EXPECT_EQ (turned, juce::Colour::fromHSV (0.5f + yellow.getHue(), std::pow (0.85f, 16.0f), 1.0f, 1.0f));
        EXPECT_LT (wcagLuminance (turned), wcagLuminance (yellow));
    }

    //==============================================================================
    TEST (MakePalette, FillsSlotsInOrderAndDerivesOnAccent)
    {
        // The arguments are numbered 1 to 13 in their low byte, apart from the fifth, so a swapped
        // pair of slots shows up by number. The fifth is the accent and needs a real colour,
        // because the text colour on it is derived from it.
        const auto p = makePalette (0xff000001, 0xff000002, 0xff000003, 0xff000004, 0xff82dfff, 0xff000006,
                                    0xff000007, 0xff000008, 0xff000009, 0xff00000a, 0xff00000b, 0xff00000c,
                                    0xff00000d, true);
        // Slot 8 is the derived colour, placed between the eighth and ninth arguments, so later
        // arguments land one slot further on. The five trailing zeros are slots that makePalette
        // has no argument for. The table needs one entry for each colour paletteColours returns,
        // since the loop takes its length from there.
        const std::uint32_t expected[] = { 0xff000001, 0xff000002, 0xff000003, 0xff000004, 0xff82dfff, 0xff000006,
                                           0xff000007, 0xff000008, 0xff001016, 0xff000009, 0xff00000a, 0xff00000b,
                                           0xff00000c, 0xff00000d, 0, 0, 0, 0, 0 };
        const auto colours = paletteColours (p);

        for (size_t i = 0; i < colours.size(); ++i)
            EXPECT_EQ (colours[i].getARGB(), expected[i]) << "slot " << i;

        EXPECT_TRUE (p.isLight);

        // This accent is dark enough to get white on it, where the pale blue above got 0xff001016.
        // The two calls together cover both on-accent colours and both values of the light flag.
        const auto violet = makePalette (0, 0, 0, 0, 0xff7400ff, 0, 0, 0, 0, 0, 0, 0, 0, false);
        EXPECT_EQ (violet.onAccent.getARGB(), 0xffffffffu);
        EXPECT_FALSE (violet.isLight);
    }

    TEST (NoirPalette, WrapsItsHueOffsetsAndUsesTheAccentAsIcon)
    {
        const auto p = makeNoirAccentPalette (0.99f);

        // From 0.99 the second accent lies 0.36 on, at 1.35, and hot lies 0.07 on, at 1.06; both
        // lose a whole turn. The third accent lies 0.12 back and needs no wrap.
        EXPECT_NEAR (hueOf (p.accent2), 0.35f, hueTolerance);
        EXPECT_NEAR (hueOf (p.hot), 0.06f, hueTolerance);
        EXPECT_NEAR (hueOf (p.accent3), 0.87f, hueTolerance);
        EXPECT_EQ (p.icon, p.accent);
        // A value of 0 marks a slot left unset. Here brand stays unset while icon is filled with
        // the accent; the room, dark and colourful families below leave icon unset as well.
        EXPECT_EQ (p.brand.getARGB(), 0u);
        EXPECT_EQ (p.backdropAccent1.getARGB(), 0u);
        EXPECT_FALSE (p.isLight);

        EXPECT_EQ (p.bg.getARGB(), 0xff010102u);
        EXPECT_EQ (p.text.getARGB(), 0xfff7f8fbu);
        EXPECT_EQ (p.accent, hsv (0.99f, 0.94f, 1.0f));
        EXPECT_EQ (p.onAccent, QuelvoraThemePalette::pickOnAccent (p.accent));
    }

    //==============================================================================
    TEST (ColourRooms, HueOffsetsWrapIntoOneTurn)
    {
        // The room offsets are +0.085 for hot, +0.36 for the second accent and -0.14 for the
        // third. Red crosses the top of the range with the first two; orange below crosses the
        // bottom with the third, 0.06 - 0.14 = -0.08, giving 0.92.
        const auto red = colourSurfaceDescriptor (quelvoraThemeFirst, "r", "R", 0.99f, false);
        EXPECT_NEAR (hueOf (red.palette.hot), 0.075f, hueTolerance);
        EXPECT_NEAR (hueOf (red.palette.accent2), 0.35f, hueTolerance);
        EXPECT_NEAR (hueOf (red.palette.accent3), 0.85f, hueTolerance);

        const auto orange = colourSurfaceDescriptor (quelvoraThemeFirst, "o", "O", 0.06f, true);
        EXPECT_NEAR (hueOf (orange.palette.accent3), 0.92f, hueTolerance);

        // 0.915 + 0.085 is exactly one turn in single precision, which wraps to red.
        EXPECT_EQ (colourSurfaceDescriptor (quelvoraThemeFirst, "x", "X", 0.915f, false).palette.hot,
                   hsv (0.0f, 0.86f, 1.0f));

        // The base hue itself may lie outside 0 to 1: -0.2 counts as 0.8 and 2.75 as 0.75. Whole
        // palettes are compared exactly, so a slot that used the unwrapped hue in some other way
        // would show.
        for (const bool light : { false, true })
        {
            EXPECT_EQ (colourSurfaceDescriptor (quelvoraThemeFirst, "a", "A", -0.2f, light).palette,
                       colourSurfaceDescriptor (quelvoraThemeFirst, "a", "A", 0.8f, light).palette);
            EXPECT_EQ (colourSurfaceDescriptor (quelvoraThemeFirst, "a", "A", 2.75f, light).palette,
                       colourSurfaceDescriptor (quelvoraThemeFirst, "a", "A", 0.75f, light).palette);
        }
    }

    TEST (ColourRooms, TextOnAccentAndLightFlagsPerRoom)
    {
        // The flags say whether text on the accent is white in the dark and in the light form of a
        // room; otherwise it is 0xff001016. Indigo and violet take white in both, gold to cyan in
        // neither, and the remaining rooms in the light form alone.
        struct Room { const char* name; float hue; bool whiteOnDark, whiteOnLight; };
        const Room rooms[] = {
            { "red", 0.99f, false, true },     { "orange", 0.06f, false, true },  { "gold", 0.125f, false, false },
            { "lime", 0.225f, false, false },  { "green", 0.34f, false, false },  { "teal", 0.455f, false, false },
            { "cyan", 0.515f, false, false },  { "blue", 0.59f, false, true },    { "indigo", 0.67f, true, true },
            { "violet", 0.755f, true, true },  { "magenta", 0.865f, false, true }, { "pink", 0.925f, false, true },
            { "cocoa", 0.075f, false, true }
        };

        for (const auto& room : rooms)
        {
            for (const bool light : { false, true })
            {
                const auto d = colourSurfaceDescriptor (quelvoraThemeFirst, "k", "K", room.hue, light);
                const auto expectWhite = light ? room.whiteOnLight : room.whiteOnDark;
                EXPECT_EQ (d.palette.onAccent.getARGB(), expectWhite ? 0xffffffffu : 0xff001016u)
                    << room.name << (light ? " light" : " dark");
                EXPECT_EQ (d.isLight, light);
                EXPECT_EQ (d.palette.isLight, light);

                const auto& p = d.palette;
                // The extras of a room reuse palette colours in this order, with the second accent
                // in both slot 0 and slot 4 and a fixed red in slot 3. Slot 6 holds the main
                // accent, unlike the dark family, where it holds the third.
                const std::array<juce::Colour, 7> extras { p.accent2, p.hot, p.accent3, juce::Colour (0xffff1744),
                                                           p.accent2, p.line, p.accent };
                EXPECT_EQ (d.extras, extras) << room.name;
                // Joining the values with OR gives 0 only when all three are 0, so one check
                // covers three unset slots.
                EXPECT_EQ (p.backdropAccent1.getARGB() | p.brand.getARGB() | p.icon.getARGB(), 0u);
            }
        }
    }

    //==============================================================================
    TEST (DarkColourFamily, DeepTealPutsOnlyTheAccentsOnTheAccentHue)
    {
        // The surface hue, 0.49, comes before the accent hue, 0.465. They are close, but their gap
        // of 0.025 is about four times the tolerance, so passing them in the wrong order fails.
        const auto d = darkColourDescriptor (static_cast<QuelvoraThemeId> (189), "dark-colour-teal", "Deep Teal", 0.49f, 0.465f);
        const auto& p = d.palette;

        EXPECT_NEAR (hueOf (p.accent), 0.465f, hueTolerance);
        EXPECT_NEAR (hueOf (p.hot), 0.545f, hueTolerance);
        EXPECT_NEAR (hueOf (p.accent3), 0.385f, hueTolerance);
        // The second accent follows the surface hue, not the accent hue: 0.49 + 0.33 = 0.82. The
        // accent hue gives hot and the third accent, at 0.08 to either side.
        EXPECT_NEAR (hueOf (p.accent2), 0.82f, hueTolerance);
        EXPECT_NEAR (hueOf (p.backdropAccent2), 0.51f, hueTolerance);

        for (const auto& c : { p.bg, p.panel, p.panelAlt, p.line, p.chrome, p.backdropAccent1, p.backdropAccent3 })
            EXPECT_NEAR (hueOf (c), 0.49f, hueTolerance) << c.toString();

        EXPECT_EQ (p.icon.getARGB() | p.brand.getARGB(), 0u);
        EXPECT_EQ (d.extras[6], p.accent3);
        EXPECT_FALSE (d.isLight || p.isLight);
    }

    TEST (DarkColourFamily, HueOffsetsWrap)
    {
        // Each line wraps a different offset: 0.96 + 0.33 gives 0.29 from the surface hue, 0.985 +
        // 0.08 gives 0.065 and 0.04 - 0.08 gives 0.96 from the accent hue.
        EXPECT_NEAR (hueOf (darkColourDescriptor (quelvoraThemeFirst, "a", "A", 0.96f, 0.5f).palette.accent2), 0.29f, hueTolerance);
        EXPECT_NEAR (hueOf (darkColourDescriptor (quelvoraThemeFirst, "a", "A", 0.5f, 0.985f).palette.hot), 0.065f, hueTolerance);
        EXPECT_NEAR (hueOf (darkColourDescriptor (quelvoraThemeFirst, "a", "A", 0.5f, 0.04f).palette.accent3), 0.96f, hueTolerance);
    }

    TEST (ColourfulFamily, LagoonCoralRow)
    {
        // The hue sets the surfaces and the three colours are used unchanged: the first as accent
        // and glow, the second as hot and second accent, the third as third accent and extras slot
        // 6.
        const auto d = colourfulDescriptor (static_cast<QuelvoraThemeId> (205), "colourful-lagoon-coral", "Lagoon Coral",
                                            0.5f, 0xffff8a70, 0xff4fd6c4, 0xfff2c96e);
        const auto& p = d.palette;

        EXPECT_EQ (p.accent.getARGB(), 0xffff8a70u);
        EXPECT_EQ (p.glow.getARGB(), 0xffff8a70u);
        EXPECT_EQ (p.hot.getARGB(), 0xff4fd6c4u);
        EXPECT_EQ (p.accent2.getARGB(), 0xff4fd6c4u);
        EXPECT_EQ (p.accent3.getARGB(), 0xfff2c96eu);
        EXPECT_EQ (d.extras[6].getARGB(), 0xfff2c96eu);
        EXPECT_EQ (p.onAccent.getARGB(), 0xff001016u);
        // These two ratios show the margin behind the dark text on coral: about 8.4 for 0xff001016
        // against 2.3 for white.
        EXPECT_NEAR (QuelvoraThemePalette::contrastRatio (juce::Colour (0xff001016), p.accent), 8.4, 0.1);
        EXPECT_NEAR (QuelvoraThemePalette::contrastRatio (juce::Colours::white, p.accent), 2.3, 0.1);
        EXPECT_EQ (p.accentSoft, p.accent.interpolatedWith (p.bg, 0.45f));
        EXPECT_EQ (p.bg, hsv (0.5f, 0.46f, 0.19f));
        EXPECT_NEAR (hueOf (p.backdropAccent2), 0.53f, hueTolerance);
        EXPECT_EQ (p.icon.getARGB() | p.brand.getARGB(), 0u);
    }

    TEST (Families, FixedExtrasDifferOnlyInTheirGreen)
    {
        const auto dark = darkColourDescriptor (quelvoraThemeFirst, "a", "A", 0.1f, 0.7f);
        const auto colourful = colourfulDescriptor (quelvoraThemeFirst, "b", "B", 0.3f, 0xff112233, 0xff445566, 0xff778899);

        EXPECT_EQ (dark.extras[0], hsv (0.4f, 0.55f, 0.86f));
        EXPECT_EQ (colourful.extras[0], hsv (0.42f, 0.55f, 0.86f));

        for (const auto* d : { &dark, &colourful })
        {
            // Slots 0 and 4 hold the same green, so a change to one of them alone fails for both
            // families.
            EXPECT_EQ (d->extras[0], d->extras[4]);
            EXPECT_EQ (d->extras[1], hsv (0.0f, 0.6f, 0.96f));
            EXPECT_EQ (d->extras[2].getARGB(), 0xffe8c06au);
            EXPECT_EQ (d->extras[3].getARGB(), 0xffff1744u);

            for (const auto& backdrop : { d->palette.backdropAccent1, d->palette.backdropAccent2, d->palette.backdropAccent3 })
                EXPECT_TRUE (backdrop.isOpaque());
        }
    }

    //==============================================================================
    TEST (DefaultVariation, TurnsColoursButKeepsBrandIconAndStatusExtras)
    {
        // base is a local copy of the catalogue entry, so the edits below change no other test's
        // input. They give brand a known colour to carry over and leave one backdrop unset, to see
        // that it stays unset.
        auto base = ThemeManager::createThemes()[(size_t) quelvoraThemeDefault];
        base.palette.brand = juce::Colour (0xff123456);
        base.palette.backdropAccent2 = juce::Colour();
        base.isLight = true; // the descriptor's own flag is not what the variation follows

        const auto v = defaultVariation (base, static_cast<QuelvoraThemeId> (200), "default-teal", "Default Teal", -0.205f);

        EXPECT_EQ (v.id, 200);
        EXPECT_EQ (v.key, "default-teal");
        EXPECT_EQ (v.palette.brand, base.palette.brand);
        EXPECT_EQ (v.palette.icon, base.palette.icon);
        EXPECT_EQ (v.palette.backdropAccent2.getARGB(), 0u);
        // The expected colour comes from hueTurned itself, so this shows which slots are turned
        // and by how much; whether the turn is right is left to the tests of hueTurned.
        EXPECT_EQ (v.palette.accent, hueTurned (base.palette.accent, -0.205f));
        EXPECT_EQ (v.palette.backdropAccent1, hueTurned (base.palette.backdropAccent1, -0.205f));
        // The colour on the accent is picked anew for the turned accent and is not a turned copy
        // of the old one.
        EXPECT_EQ (v.palette.onAccent, QuelvoraThemePalette::pickOnAccent (v.palette.accent));
        EXPECT_FALSE (v.isLight);
        EXPECT_FALSE (v.palette.isLight);

        // Extras 0 to 4 are carried over untouched; the two after them follow the turn like the
        // palette.
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ (v.extras[i], base.extras[i]) << "extras " << i;

        EXPECT_EQ (v.extras[5], hueTurned (base.extras[5], -0.205f));
        EXPECT_EQ (v.extras[6], hueTurned (base.extras[6], -0.205f));
    }
}

namespace
{
    // Exact colours, so that a bisection that returns the other bound or stops early, or a saturation
    // step of another size, fails here and not only by luminance.
    TEST (HueTurned, GivesExactlyThePinnedColours)
    {
        const auto catalogue = ThemeManager::createThemes();
        const auto hex = [] (const std::string& text) { return (std::uint32_t) std::stoul (text, nullptr, 16); };
        int entries = 0;

        // The table mixes two kinds of row. A row starting with "turn" holds a source colour, a
        // turn and the result; any other row holds a catalogue index in cell 1, the palette slots
        // from cell 2 on, and then extras 5 and 6.
        for (const auto& cells : quelvora::test::readThemeTestData ("hue_turned_colours.tsv"))
        {
            if (cells.at (0) == "turn")
            {
                EXPECT_EQ (hueTurned (juce::Colour (hex (cells.at (1))), std::stof (cells.at (2))).getARGB(), hex (cells.at (3)))
                    << cells.at (1) << " turned by " << cells.at (2);
                continue;
            }

            const auto index = std::stoi (cells.at (1));
            const auto& entry = catalogue[(size_t) index];
            const auto colours = paletteColours (entry.palette);
            SCOPED_TRACE ("catalogue entry " + cells.at (1));
            // With 19 slots a row has 23 cells. A row of another length ends the test here, before
            // its cells are matched to the wrong slots.
            ASSERT_EQ (cells.size(), 2 + colours.size() + 2);

            for (size_t slot = 0; slot < colours.size(); ++slot)
                EXPECT_EQ (colours[slot].getARGB(), hex (cells.at (2 + slot))) << "slot " << slot;

            EXPECT_EQ (entry.extras[5].getARGB(), hex (cells.at (2 + colours.size())));
            EXPECT_EQ (entry.extras[6].getARGB(), hex (cells.at (3 + colours.size())));
            ++entries;
        }

        // Without this count, a table that had lost its catalogue rows would pass with nothing
        // compared.
        EXPECT_EQ (entries, 6) << "the table lists entries 199 to 204";
    }
}

// The contrast has to end between 4.5 and 4.6, so both too small a shift and a jump straight to
// black or white fail.
TEST (LegibleText, TextIsMovedJustFarEnoughToReadOnItsBackground)
{
    const struct
    {
        const char* name;
        juce::Colour text, background;
    } cases[] = {
        { "dim grey on a dark menu", juce::Colour (0xff55556a), juce::Colour (0xff14122a) },
        { "dim accent on a dark band", juce::Colour (0xff6a3cc8), juce::Colour (0xff1c1838) },
        { "pale grey on a light menu", juce::Colour (0xffb8b8c0), juce::Colour (0xfff4f4f8) },
        { "translucent white on black", juce::Colours::white.withAlpha (0.2f), juce::Colours::black },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each row has to start out unreadable, or the test would prove nothing. The last row
        // depends on contrastRatio counting alpha: opaque white on black gives 21, while at 0.2 it
        // blends to a grey of 51, about 1.7.
        ASSERT_LT (QuelvoraThemePalette::contrastRatio (c.text, c.background), 4.5);

        const auto legible = QuelvoraThemePalette::legibleOn (c.text, c.background);
        EXPECT_TRUE (legible.isOpaque());
        EXPECT_GE (QuelvoraThemePalette::contrastRatio (legible, c.background), 4.5);
        EXPECT_LT (QuelvoraThemePalette::contrastRatio (legible, c.background), 4.6) << "moved further than needed";
    }

    // Text that reads already keeps its colour.
    const juce::Colour readable (0xffe8e6ff);
    EXPECT_EQ (QuelvoraThemePalette::legibleOn (readable, juce::Colour (0xff14122a)), readable);
}
