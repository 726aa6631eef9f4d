// The aurora palette of the current theme: its cache, and the opacity cap checked pixel by pixel.
#include "tests/theme/PainterTestSupport.h"

using namespace quelvora::test;

namespace
{
    class AuroraPalette : public PainterTest {};

    struct CapLists
    {
        std::vector<juce::Colour> surfaces, overlays, texts;
    };

    CapLists listsOfTheTheme()
    {
        using R = QuelvoraDesign::ColourRole;
        const auto bg = ThemeManager::instance().effectivePalette.bg;
        const auto role = [] (R r) { return QuelvoraDesign::colour (r); };
        return { { bg, bg.overlaidWith (role (R::windowBackground)), bg.overlaidWith (role (R::workspaceBackground)) },
                 { juce::Colour(), role (R::dialogBackground), role (R::surfaceLow), role (R::surfaceRaised),
                   role (R::surfaceInset), role (R::controlFill) },
                 { role (R::textPrimary), role (R::textSecondary) } };
    }
}

TEST_F (AuroraPalette, IsMadeOnceAndAgainOnlyWhenAColourItReadsChanges)
{
    const auto first = QuelvoraDesign::auroraPalette();
    const auto builds = QuelvoraDesign::auroraPaletteBuilds();
    const auto again = QuelvoraDesign::auroraPalette();
    EXPECT_EQ (QuelvoraDesign::auroraPaletteBuilds(), builds);
    EXPECT_EQ (again.colourA, first.colourA);
    EXPECT_FLOAT_EQ (again.maxAlpha, first.maxAlpha);

    // The accent is not a colour of the palette, but it is part of what the cache is kept for.
    auto changed = palette();
    changed.accent = changed.accent.withRotatedHue (0.3f);
    ThemeManager::instance().setEffectivePalette (changed, false);
    const auto rebuilt = QuelvoraDesign::auroraPalette();
    EXPECT_EQ (QuelvoraDesign::auroraPaletteBuilds(), builds + 1);
    EXPECT_EQ (rebuilt.colourA, first.colourA);
    EXPECT_EQ (rebuilt.colourB, first.colourB);
    EXPECT_EQ (rebuilt.colourC, first.colourC);
}

TEST_F (AuroraPalette, TheCapKeepsEveryTextReadableInEveryRenderedPixel)
{
    for (const auto theme : { 127, 62, 5 })
    {
        SCOPED_TRACE ("theme " + std::to_string (theme));
        useTheme (theme);
        const auto p = QuelvoraDesign::auroraPalette();
        const auto lists = listsOfTheTheme();
        EXPECT_GT (p.maxAlpha, 0.0f);
        EXPECT_EQ (p.light, palette().isLight);

        // Every blend of the tints at the cap, over every surface and under every overlay, drawn by the
        // renderer one pixel at a time.
        const auto blends = quelvora::aurora::blendSamples (p);
        const auto rows = (int) (lists.surfaces.size() * lists.overlays.size());
        juce::Image image (juce::Image::RGB, (int) blends.size(), rows, true);
        {
            juce::Graphics r (image);
            for (int row = 0; row < rows; ++row)
                for (int x = 0; x < (int) blends.size(); ++x)
                {
                    r.setColour (lists.surfaces[(size_t) row / lists.overlays.size()]);
                    r.fillRect (x, row, 1, 1);
                    r.setColour (blends[(size_t) x].withAlpha (p.maxAlpha));
                    r.fillRect (x, row, 1, 1);
                    r.setColour (lists.overlays[(size_t) row % lists.overlays.size()]);
                    r.fillRect (x, row, 1, 1);
                }
        }

        int failures = 0;
        for (int row = 0; row < rows; ++row)
        {
            const auto reference = lists.surfaces[(size_t) row / lists.overlays.size()]
                                       .overlaidWith (lists.overlays[(size_t) row % lists.overlays.size()]);
            for (const auto& text : lists.texts)
            {
                const auto r0 = quelvora::aurora::contrast (text, reference);
                const auto threshold = r0 >= 4.6 ? 4.595 : r0 - 0.005;
                for (int x = 0; x < image.getWidth(); ++x)
                    failures += quelvora::aurora::contrast (text, image.getPixelAt (x, row)) < threshold ? 1 : 0;
            }
        }
        EXPECT_EQ (failures, 0);
    }
}

TEST_F (AuroraPalette, TheRendererCheckLowersTheCapInHundredthsAtMostSixtyTimes)
{
    quelvora::aurora::Palette white { juce::Colours::white, juce::Colours::white, juce::Colours::white, false, 1.0f };
    const std::vector<juce::Colour> black { juce::Colours::black }, clear { juce::Colour() }, whiteText { juce::Colours::white },
                                    greyText { juce::Colour (0xff777777) };

    // White tints on black under white text pass once the cap is down to 0.46 (54 renders); under a grey
    // text that barely reads on black they fail at every cap from 1 down, and 60 renders leave 0.4.
    EXPECT_NEAR (QuelvoraDesign::rendererCheckedAuroraCap (white, black, clear, whiteText), 0.46f, 1.0e-4f);
    EXPECT_NEAR (QuelvoraDesign::rendererCheckedAuroraCap (white, black, clear, greyText), 0.4f, 1.0e-4f);

    // With no text to keep readable, and with a cap of 0, nothing is lowered.
    EXPECT_FLOAT_EQ (QuelvoraDesign::rendererCheckedAuroraCap (white, black, clear, {}), 1.0f);
    white.maxAlpha = 0.0f;
    EXPECT_FLOAT_EQ (QuelvoraDesign::rendererCheckedAuroraCap (white, black, clear, whiteText), 0.0f);

    // The analytic cap is a whole number of hundredths.
    const auto lists = listsOfTheTheme();
    const auto cap = quelvora::aurora::alphaCap (QuelvoraDesign::auroraPalette(), lists.surfaces, lists.overlays, lists.texts);
    EXPECT_NEAR (cap * 100.0f, std::round (cap * 100.0f), 1.0e-3f);
}
