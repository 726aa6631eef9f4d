/*
 * Checks how look() turns the current palette into the studio colours: which entries fall back
 * when they are transparent, and which set of colours the light flag selects. Each test edits a
 * copy of the palette, hands it to the theme manager and calls look() again, because a look taken
 * earlier keeps its old values. The guard stands first since the manager's palette is shared with
 * other tests.
 */
#include "look_and_feel/StudioLook.h"

#include "tests/theme/ThemeTestSupport.h"
#include "theme/QuelvoraDesign.h"

#include <gtest/gtest.h>

namespace
{
    using quelvora::studio::look;

    TEST (StudioLook, TransparentAccent2AndHotFallBackToTheAccentAndAFixedOrange)
    {
        const quelvora::test::ThemeStateGuard guard;
        auto& manager = ThemeManager::instance();

        auto palette = manager.effectivePalette;
        // Alpha alone decides the fallback: this red has an alpha of 0 and is replaced, while the
        // same red with an alpha of 1 below is kept.
        palette.accent2 = juce::Colour (0x00ff0000);
        palette.hot = juce::Colours::transparentBlack;
        manager.setEffectivePalette (palette, false);

        const auto l = look();
        EXPECT_EQ (l.accent, QuelvoraDesign::colour (QuelvoraDesign::accentPrimary));
        EXPECT_EQ (l.accent2, l.accent);
        EXPECT_EQ (l.hot, juce::Colour (0xffff8a3d));

        palette.accent2 = juce::Colour (0x01ff0000); // barely visible is still the palette's own
        palette.hot = juce::Colour (0xff123456);
        manager.setEffectivePalette (palette, false);
        EXPECT_EQ (look().accent2, juce::Colour (0x01ff0000));
        EXPECT_EQ (look().hot, juce::Colour (0xff123456));
    }

    TEST (StudioLook, ThePalettesLightFlagChoosesTheColumn)
    {
        const quelvora::test::ThemeStateGuard guard;
        auto& manager = ThemeManager::instance();
        auto palette = manager.effectivePalette;

        palette.isLight = true;
        manager.setEffectivePalette (palette, false);
        const auto light = look();
        EXPECT_TRUE (light.light);
        EXPECT_EQ (light.shadow, juce::Colour (0xff5d6b85));
        EXPECT_EQ (light.knobFace, juce::Colour (0xffd6dde8));
        // Derived fields build on the ones before them: the plate's top is the plate brightened.
        EXPECT_EQ (light.plateTop, light.plate.brighter (0.04f));

        palette.isLight = false;
        manager.setEffectivePalette (palette, false);
        const auto dark = look();
        EXPECT_FALSE (dark.light);
        EXPECT_EQ (dark.shadow, juce::Colour (0xff04060a));
        EXPECT_EQ (dark.track, dark.body.darker (0.3f).interpolatedWith (dark.accent, 0.06f));
        EXPECT_EQ (dark.glow.getAlpha(), light.glow.getAlpha());
        // Alpha is stored in 8 bits, so 0.075 becomes 19 / 255, about 0.0745. The tolerance is
        // less than one step of 1 / 255, so neither 18 nor 20 would pass.
        EXPECT_NEAR (dark.glow.getFloatAlpha(), 0.075f, 0.003f);
    }
}
