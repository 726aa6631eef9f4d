// The interface fonts in a program whose resource table holds no font at all.
#include "assets/QuelvoraUIFonts.h"
#include "tests/assets/FontAssetFolder.h"

#include <gtest/gtest.h>

namespace assets = quelvora::assets;

TEST (UIFontsWithoutEmbeddedFonts, BuiltInFontFallsBackToTheDefaultSans)
{
    EXPECT_EQ (assets::uiTypeface(), nullptr);

    for (const bool bold : { false, true })
    {
        const auto font = assets::bundledUIFont (16.0f, bold);
        EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
        EXPECT_EQ (font.isBold(), bold);
        EXPECT_NEAR (font.getHeight(), 16.0f, 1.0e-3f);
        EXPECT_EQ (assets::uiFont (16.0f, bold), font);
        // Still drawable: the framework finds a real typeface behind the name.
        EXPECT_TRUE (font.getTypefacePtr() != nullptr && font.getTypefacePtr()->getName().isNotEmpty());
    }
}

TEST (UIFontsWithoutEmbeddedFonts, AnUnreadableFontFileFailsOnceAndIsNotRetried)
{
    const quelvora::test::FontAssetFolder folder;
    folder.put ("Inter-Bold.ttf", juce::MemoryBlock ("not a font at all", 17));
    EXPECT_EQ (assets::interTypeface (2), nullptr);

    // A good file appearing later is not looked at: the weight was attempted once.
    folder.put ("Inter-Bold.ttf", quelvora::test::FontAssetFolder::builtFont ("Inter-Bold.ttf"));
    EXPECT_EQ (assets::interTypeface (2), nullptr);
    EXPECT_EQ (assets::interFont (12.0f, 2).getTypefaceName(), juce::Font (12.0f).getTypefaceName());
}
