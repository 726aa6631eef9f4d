/*
 * Checks the colour arithmetic behind readable text: contrast between two colours, the choice of
 * text colour for an accent, and relative luminance, plus the values of a default-built palette.
 * The tests share only constants and a grey helper, so they can run in any order. The limits are
 * pinned by neighbouring grey levels on either side of each switch.
 */
#include "theme/QuelvoraThemePalette.h"

#include <gtest/gtest.h>

namespace
{
    const juce::Colour white (0xffffffff);
    const juce::Colour black (0xff000000);
    // The dark alternative to white that pickOnAccent returns; the expected values below depend on
    // this exact colour.
    const juce::Colour darkText (0xff001016);

    juce::Colour grey (std::uint8_t level) { return juce::Colour (level, level, level); }

    TEST (ThemePalette, ContrastRatioOfExtremesAndEquals)
    {
        // The ratio is (lighter + 0.05) / (darker + 0.05), so white against black gives 1.05 /
        // 0.05 = 21, and swapping the arguments must not matter.
        EXPECT_NEAR (QuelvoraThemePalette::contrastRatio (white, black), 21.0, 1e-9);
        EXPECT_NEAR (QuelvoraThemePalette::contrastRatio (black, white), 21.0, 1e-9);
        EXPECT_DOUBLE_EQ (QuelvoraThemePalette::contrastRatio (grey (77), grey (77)), 1.0);
    }

    TEST (ThemePalette, ContrastRatioCompositesTheForegroundFirst)
    {
        // Half-transparent white over black is a mid grey, not white.
        const auto halfWhite = white.withAlpha (0.5f);
        // The background is the object and the foreground the argument; the other way round would
        // paint opaque black over the white.
        const auto composite = black.overlaidWith (halfWhite);
        EXPECT_NEAR (QuelvoraThemePalette::contrastRatio (halfWhite, black),
                     QuelvoraThemePalette::contrastRatio (composite, black), 1e-12);
        EXPECT_LT (QuelvoraThemePalette::contrastRatio (halfWhite, black), 21.0);

        // A fully transparent foreground shows only the background.
        EXPECT_DOUBLE_EQ (QuelvoraThemePalette::contrastRatio (juce::Colour (0x00ffffff), black), 1.0);
    }

    struct OnAccentCase
    {
        juce::Colour accent;
        juce::Colour expected;
        double whiteContrast, darkContrast; // 0 where the figure is not pinned
    };

    // Lets GoogleTest print a failing case by its accent instead of as raw bytes. It sits in the
    // same namespace as the struct so that argument-dependent lookup finds it.
    std::ostream& operator<< (std::ostream& stream, const OnAccentCase& c) { return stream << "accent " << c.accent.toString(); }

    class PickOnAccent : public ::testing::TestWithParam<OnAccentCase> {};

    TEST_P (PickOnAccent, ChoosesTheStrongerTextColour)
    {
        const auto& c = GetParam();
        EXPECT_EQ (QuelvoraThemePalette::pickOnAccent (c.accent), c.expected) << c.accent.toString();

        // Zero can mark an unpinned figure because a real contrast ratio is at least 1.
        if (c.whiteContrast > 0.0)
        {
            EXPECT_NEAR (QuelvoraThemePalette::contrastRatio (white, c.accent), c.whiteContrast, 0.005);
            EXPECT_NEAR (QuelvoraThemePalette::contrastRatio (darkText, c.accent), c.darkContrast, 0.005);
        }
    }

    // The choice flips between grey 120 and 121: at 120 white wins with 4.415 against 4.381, at
    // 121 the dark text wins with 4.443 against 4.353. Changing the dark text colour or the
    // luminance formula would move this point.
    INSTANTIATE_TEST_SUITE_P (Thresholds, PickOnAccent, ::testing::Values (
        OnAccentCase { white, darkText, 1.0, 19.34 },
        OnAccentCase { black, white, 21.0, 1.086 },
        OnAccentCase { grey (120), white, 4.415, 4.381 },
        OnAccentCase { grey (121), darkText, 4.353, 4.443 },
        OnAccentCase { juce::Colour (0x00000000), white, 0.0, 0.0 },  // transparent black reads as black
        OnAccentCase { juce::Colour (0x80ffffff), darkText, 0.0, 0.0 }, // the accent's alpha plays no part
        OnAccentCase { juce::Colour (0xff82dfff), darkText, 0.0, 0.0 },
        OnAccentCase { juce::Colour (0xff7400ff), white, 0.0, 0.0 }));

    TEST (ThemePalette, WcagLuminanceEndsAndSegments)
    {
        using quelvora::theme::wcagLuminance;
        EXPECT_NEAR (wcagLuminance (white), 1.0f, 1e-6f);
        EXPECT_EQ (wcagLuminance (black), 0.0f);
        EXPECT_EQ (wcagLuminance (juce::Colour (0x00ffffff)), wcagLuminance (white)); // alpha ignored

        // 10/255 lies on the linear segment, 11/255 on the power curve.
        EXPECT_NEAR (wcagLuminance (grey (10)), (10.0f / 255.0f) / 12.92f, 1e-7f);
        // The curve changes between these two levels, since 10/255 is about 0.0392 and 11/255
        // about 0.0431, with the threshold in between.
        EXPECT_NEAR (wcagLuminance (grey (11)), std::pow ((11.0f / 255.0f + 0.055f) / 1.055f, 2.4f), 1e-7f);

        // The weights apply per channel.
        EXPECT_NEAR (wcagLuminance (juce::Colour (0xffff0000)), 0.2126f, 1e-6f);
        // Green counts most and blue least. The three weights add up to 1, which is why white
        // comes out at 1.
        EXPECT_NEAR (wcagLuminance (juce::Colour (0xff00ff00)), 0.7152f, 1e-6f);
        EXPECT_NEAR (wcagLuminance (juce::Colour (0xff0000ff)), 0.0722f, 1e-6f);
    }

    TEST (ThemePalette, NeutralPaletteIsTransparentAndDark)
    {
        // Built without any arguments, so the result depends entirely on the palette's own member
        // defaults.
        const QuelvoraThemePalette neutral;

        for (const auto& c : quelvora::theme::paletteColours (neutral))
            EXPECT_EQ (c.getARGB(), 0u);

        // Tested separately, because the loop covers colours only and this is a flag.
        EXPECT_FALSE (neutral.isLight);
    }
}
