// The interface fonts in a program whose resource table holds Carlito but neither Inter nor Noto Sans.
#include "assets/QuelvoraUIFonts.h"
#include "tests/assets/FontAssetFolder.h"

#include <gtest/gtest.h>

namespace assets = quelvora::assets;

TEST (UIFontsWithoutInter, BuiltInFontFallsBackToCarlitoAtThePlainHeight)
{
    const auto sansBefore = juce::Font (juce::Font::getDefaultSansSerifFontName(), 13.0f, juce::Font::plain).getTypefacePtr();

    const auto font = assets::bundledUIFont (15.0f, true);
    EXPECT_EQ (assets::interTypeface (0), nullptr);
    EXPECT_EQ (assets::interTypeface (1), nullptr);
    EXPECT_EQ (font.getTypefacePtr(), assets::uiTypeface());
    EXPECT_EQ (font.getTypefaceName(), "Carlito");
    EXPECT_FALSE (font.isBold()); // the bold flag is not applied to the fallback face
    EXPECT_NEAR (font.getHeight(), 15.0f, 1.0e-3f);
    EXPECT_EQ (assets::uiFont (15.0f, false).getTypefacePtr(), font.getTypefacePtr());

    // Without Inter the default sans-serif is left alone.
    EXPECT_EQ (assets::previousTypefaceHook(), nullptr);
    EXPECT_EQ (juce::Font (juce::Font::getDefaultSansSerifFontName(), 13.0f, juce::Font::plain).getTypefacePtr(), sansBefore);

    // Inter requested directly gives the framework's default font, and nothing is cached.
    const auto entries = assets::detail::interFontCacheEntries();
    const auto inter = assets::interFont (15.0f, 0);
    EXPECT_EQ (inter.getTypefaceName(), juce::Font (15.0f).getTypefaceName());
    EXPECT_FALSE (inter.isBold());
    EXPECT_EQ (assets::detail::interFontCacheEntries(), entries);
}

TEST (UIFontsWithoutInter, AFontFileStandsInForAMissingResource)
{
    const quelvora::test::FontAssetFolder folder (3);
    folder.put ("Inter-Bold.ttf", quelvora::test::FontAssetFolder::builtFont ("Inter-Bold.ttf"), 3);

    const auto bold = assets::interTypeface (2);
    ASSERT_NE (bold, nullptr);
    EXPECT_EQ (bold->getName(), "Inter");
    EXPECT_EQ (bold->getStyle(), "Bold");
    EXPECT_EQ (assets::interFont (11.0f, 9).getTypefacePtr(), bold);
}
