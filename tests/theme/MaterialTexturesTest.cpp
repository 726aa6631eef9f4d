/*
 * Checks the grain images that QuelvoraDesign keeps and the painter that tiles them. The images
 * are compared pixel by pixel with alphas computed here from a separate implementation of the
 * generator, and the painter is checked through the texture fills recorded by the context. The two
 * halves meet in the theme test, which asks whether a fill used the stored image for the current
 * lightness. A change to the generator has to be made in the painter and in expectedAlphas()
 * alike, including the order in which pixels take their random numbers.
 */
#include "tests/theme/PainterTestSupport.h"

#include "tests/support/CapturedLog.h"

namespace
{
    using namespace quelvora::test;
    using Texture = QuelvoraDesign::TextureKind;

    /** The grain's alpha as the generator is described: a 32-bit linear congruential sequence per
        image, seeded from the kind and the lightness, five top bits per pixel. Written apart from the
        painter's own code so that a slip in one shows against the other. */
    std::vector<int> expectedAlphas (int kind, bool light)
    {
        // The arithmetic relies on unsigned 32-bit wrap-around, which is well defined; a signed or
        // wider type would give another sequence.
        std::uint32_t base = 0x9e3779b9u * (std::uint32_t) (kind + 1);
        std::uint32_t state = base ^ (light ? 0x17a4c92du : 0x6d2b79f5u);
        std::vector<int> alphas;

        // One sequence runs through the whole image row by row, so swapping the loops or skipping
        // a pixel would shift the values after it.
        for (int y = 0; y < 64; ++y)
        {
            for (int x = 0; x < 64; ++x)
            {
                state = state * 1664525u + 1013904223u;
                // The top five bits give r from 0 to 31.
                const int r = (int) (state >> 27);
                int alpha = 0;

                // Integer division keeps the alphas low: kind 0 spans 2 to 8, kinds 1 and 2 hold 1
                // to 4 apart from their marks of 8, and kind 3 spans 2 to 11.
                if (kind == 0) alpha = 2 + r / 5;
                // r takes part in choosing the marks as well as in the alpha. At x = 0, y = 0 an r
                // of 22 is divisible by 11 and gives 8, while 5 gives 1 + 5 / 9 = 1.
                if (kind == 1) alpha = ((x + 3 * y + r) % 11 == 0) ? 8 : 1 + r / 9;
                if (kind == 2) alpha = (y % 4 == 0) ? 8 : 1 + r / 10;
                if (kind == 3) alpha = 2 + (((x ^ y) & 7) + r) / 4;

                alphas.push_back (alpha);
            }
        }

        return alphas;
    }

    class TextureTest : public PainterTest {};

    //==============================================================================
    TEST_F (TextureTest, TheEightImagesAreTheDescribedGrain)
    {
        for (const bool light : { false, true })
        {
            for (int kind = 0; kind < 4; ++kind)
            {
                SCOPED_TRACE ("kind " + std::to_string (kind) + (light ? " light" : " dark"));
                const auto image = QuelvoraDesign::cachedMaterialTexture (static_cast<Texture> (kind), light);
                ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 64, 64));
                EXPECT_EQ (image.getFormat(), juce::Image::ARGB);

                const auto expected = expectedAlphas (kind, light);
                // Mismatches are counted and checked once per image, so a wrong generator reports
                // one number instead of up to 4096 failures.
                int mismatches = 0, wrongGrain = 0;

                for (int y = 0; y < 64; ++y)
                {
                    for (int x = 0; x < 64; ++x)
                    {
                        const auto pixel = image.getPixelAt (x, y);
                        mismatches += pixel.getAlpha() != expected[(size_t) (y * 64 + x)];
                        // The colour carries no pattern: it is pure black or pure white, and the
                        // grain lies in the alpha alone.
                        wrongGrain += pixel.getRed() != (light ? 0 : 255) || pixel.getGreen() != pixel.getRed() || pixel.getBlue() != pixel.getRed();
                    }
                }

                EXPECT_EQ (mismatches, 0);
                EXPECT_EQ (wrongGrain, 0);
            }
        }

        // The line rows of the lined grain, in both sets.
        for (const bool light : { false, true })
            for (int y = 0; y < 64; y += 4)
                for (int x = 0; x < 64; ++x)
                    ASSERT_EQ (QuelvoraDesign::cachedMaterialTexture (QuelvoraDesign::textureLined, light).getPixelAt (x, y).getAlpha(), 8);
    }

    TEST_F (TextureTest, AKindOutsideTheStoreGivesNothingAndSaysSoOnce)
    {
        // Has to exist before the first bad kind is used, because the message is expected a single
        // time for the six calls below.
        CapturedLog log;

        for (const int kind : { 4, -1, 1000 })
        {
            EXPECT_FALSE (QuelvoraDesign::cachedMaterialTexture (static_cast<Texture> (kind), false).isValid());
            QuelvoraDesign::drawCachedTexture (g, { 0.0f, 0.0f, 100.0f, 50.0f }, 4.0f, static_cast<Texture> (kind), 0.5f);
        }

        EXPECT_TRUE (draws().empty());
        const auto lines = log.lines();
        // An assertion rather than an expectation, since lines[0] is read next.
        ASSERT_EQ (lines.size(), 1);
        EXPECT_TRUE (lines[0].startsWith ("[THEME] Texture kind ")) << lines[0];
    }

    TEST_F (TextureTest, SizeAndOpacityThresholds)
    {
        // Each limit is tried from both sides: 36 x 18 is the smallest size that draws, an opacity
        // of 0.001 is too faint while 0.002 draws, and anything above 0.92 is held there.
        const struct { float w, h, opacity; bool drawn; float drawnOpacity; } cases[] = {
            { 36.0f, 18.0f, 0.5f, true, 0.5f }, { 35.9f, 18.0f, 0.5f, false, 0 }, { 36.0f, 17.9f, 0.5f, false, 0 },
            { 40.0f, 20.0f, 0.001f, false, 0 }, { 40.0f, 20.0f, 0.002f, true, 0.002f }, { 40.0f, 20.0f, 5.0f, true, 0.92f },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::to_string (c.w) + " x " + std::to_string (c.h) + " at " + std::to_string (c.opacity));
            context.clear();
            QuelvoraDesign::drawCachedTexture (g, { 0.0f, 0.0f, c.w, c.h }, 0.0f, QuelvoraDesign::textureGrain, c.opacity);
            const auto fills = textureFills();
            ASSERT_EQ (fills.size(), c.drawn ? 1u : 0u);
            if (c.drawn)
            {
                EXPECT_FLOAT_EQ (fills[0].opacity, c.drawnOpacity);
            }
        }
    }

    TEST_F (TextureTest, TilesAnchorAtTheRoundedOriginAndFillTheInsetArea)
    {
        // Halves round to the even number, so 10.5 anchors at 10 and 11.5 at 12. The area is inset
        // by 1 on each side and the corner shrinks with it: 10 becomes 9, 1.5 leaves 0.5 and is
        // drawn as a plain rectangle, and 1.6 leaves 0.6 and is raised to 1.
        const struct { juce::Rectangle<float> area; float corner; juce::Point<float> anchor; juce::Rectangle<float> inner; float innerCorner; } cases[] = {
            { { 10.5f, 20.5f, 40.0f, 20.0f }, 0.0f, { 10.0f, 20.0f }, { 11.5f, 21.5f, 38.0f, 18.0f }, 0.0f },
            { { 11.5f, 21.5f, 40.0f, 20.0f }, 1.5f, { 12.0f, 22.0f }, { 12.5f, 22.5f, 38.0f, 18.0f }, 0.0f },
            { { 0.0f, 0.0f, 40.0f, 20.0f }, 1.6f, { 0.0f, 0.0f }, { 1.0f, 1.0f, 38.0f, 18.0f }, 1.0f },
            { { 0.0f, 0.0f, 40.0f, 20.0f }, 10.0f, { 0.0f, 0.0f }, { 1.0f, 1.0f, 38.0f, 18.0f }, 9.0f },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.area.toString() + " corner " + std::to_string (c.corner));
            context.clear();
            QuelvoraDesign::drawCachedTexture (g, c.area, c.corner, QuelvoraDesign::texturePatterned, 1.0f);

            const auto fills = textureFills();
            ASSERT_EQ (fills.size(), 1u);
            // Moving the point (0, 0) through the fill's transform shows where the first tile's
            // corner lands.
            EXPECT_EQ (juce::Point<float>().transformedBy (fills[0].fill.transform), c.anchor);
            EXPECT_EQ (fills[0].area, c.inner);
            EXPECT_FLOAT_EQ (fills[0].opacity, 0.92f);

            if (c.innerCorner == 0.0f)
                EXPECT_EQ (fills[0].kind, Kind::fillRect);
            else
                EXPECT_TRUE (isRoundedRect (fills[0], c.innerCorner));
        }
    }

    TEST_F (TextureTest, TheGrainFollowsTheThemesLightnessAndLeavesTheStateAlone)
    {
        g.setColour (juce::Colours::red);
        QuelvoraDesign::drawCachedTexture (g, { 0.0f, 0.0f, 64.0f, 32.0f }, 4.0f, QuelvoraDesign::textureSpeckled, 0.5f);
        useTheme (lightTheme);
        QuelvoraDesign::drawCachedTexture (g, { 0.0f, 0.0f, 64.0f, 32.0f }, 4.0f, QuelvoraDesign::textureSpeckled, 0.5f);
        // A plain fill after the textures shows whether the red colour and full opacity set
        // earlier survived the tiling.
        g.fillRect (juce::Rectangle<float> (1.0f, 1.0f, 1.0f, 1.0f));

        const auto fills = textureFills();
        ASSERT_EQ (fills.size(), 2u);
        // Comparing juce::Image objects compares the pixel data they refer to, so this holds only
        // if the painter used the stored image and not a copy.
        EXPECT_EQ (fills[0].fill.image, QuelvoraDesign::cachedMaterialTexture (QuelvoraDesign::textureSpeckled, false));
        EXPECT_EQ (fills[1].fill.image, QuelvoraDesign::cachedMaterialTexture (QuelvoraDesign::textureSpeckled, true));
        EXPECT_EQ (fills[1].fill.image.getPixelAt (0, 0).getRed(), 0) << "black grain on light themes";

        const auto last = draws().back();
        EXPECT_EQ (last.colour(), juce::Colours::red);
        EXPECT_FLOAT_EQ (last.opacity, 1.0f);
    }
}
