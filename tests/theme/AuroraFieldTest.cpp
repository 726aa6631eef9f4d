// The aurora's tints, its field grid and the field cache of a thread.
#include "theme/AuroraBackdrop.h"

#include <gtest/gtest.h>

namespace
{
    // One fixed dark palette, so fields differ only by the size, cap or amount a test changes.
    quelvora::aurora::Palette someTints()
    {
        return quelvora::aurora::paletteFrom (juce::Colour (0xff0f0853), false);
    }
}

TEST (AuroraField, GridSizesFollowTheWindowWithinTheirLimits)
{
    // The grid has one cell per 12 pixels, held between 16 x 9 and 320 x 180: 1200 x 720 gives 100
    // x 60, while 4000 x 3000 would give 333 x 250 and is cut to the upper limit. An empty window
    // still gets the smallest grid.
    const struct { int width, height, gw, gh; } cases[] = {
        { 100, 60, 16, 9 }, { 4000, 3000, 320, 180 }, { 1200, 720, 100, 60 }, { 0, 0, 16, 9 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (quelvora::aurora::gridSize (c.width, c.height), juce::Point<int> (c.gw, c.gh)) << c.width << " x " << c.height;
        const auto image = quelvora::aurora::field (c.width, c.height, someTints(), 4.0, 0.6f);
        EXPECT_EQ (image.getWidth(), c.gw);
        EXPECT_EQ (image.getHeight(), c.gh);
    }
}

TEST (AuroraField, AThreadKeepsFourFieldsAndReplacesThemInTurn)
{
    const auto tints = someTints();
    const auto first = quelvora::aurora::field (600, 400, tints, 4.0, 0.6f);
    // Equal pixel data pointers show that the cached image itself came back, not an equal copy.
    EXPECT_EQ (quelvora::aurora::field (600, 400, tints, 4.0, 0.6f).getPixelData(), first.getPixelData());

    // Four other widths take all four places and push out the 600 wide field. The image in first
    // keeps its pixels alive, so a rebuilt field cannot land at the same address.
    for (const auto width : { 700, 800, 900, 1000 })
        quelvora::aurora::field (width, 400, tints, 4.0, 0.6f);

    EXPECT_NE (quelvora::aurora::field (600, 400, tints, 4.0, 0.6f).getPixelData(), first.getPixelData());
}

TEST (AuroraField, TheCapAndTheAmountBoundEveryPixel)
{
    auto tints = someTints();
    tints.maxAlpha = 0.2f;
    const auto capped = quelvora::aurora::field (300, 200, tints, 4.0, 0.6f).convertedToFormat (juce::Image::ARGB);
    int highest = 0;

    for (int y = 0; y < capped.getHeight(); ++y)
        for (int x = 0; x < capped.getWidth(); ++x)
            highest = std::max (highest, (int) capped.getPixelAt (x, y).getAlpha());

    // Without this, a field that drew nothing would pass the cap check below.
    EXPECT_GT (highest, 0);
    // The cap rounded to a byte: 255 x 0.2 + 0.5 is 51.5, so 51 is the highest alpha allowed.
    EXPECT_LE (highest, (int) (255.0f * 0.2f + 0.5f));

    const auto none = quelvora::aurora::field (300, 200, tints, 4.0, 0.0f).convertedToFormat (juce::Image::ARGB);
    for (int y = 0; y < none.getHeight(); ++y)
        for (int x = 0; x < none.getWidth(); ++x)
            ASSERT_EQ (none.getPixelAt (x, y).getAlpha(), 0);
}

TEST (AuroraTints, LieJustPerceptiblyApartFromTheirBase)
{
    for (const auto base : { juce::Colour (0xff0f0853), juce::Colour (0xffe0e4e9), juce::Colour (0xff000000) })
    {
        for (const auto light : { false, true })
        {
            const auto p = quelvora::aurora::paletteFrom (base, light);
            EXPECT_EQ (p.light, light);
            EXPECT_FLOAT_EQ (p.maxAlpha, 1.0f);

            for (const auto tint : { p.colourA, p.colourB, p.colourC })
            {
                EXPECT_TRUE (tint.isOpaque());
                // Only the distance is checked here, as black cannot get darker; the direction is
                // tested below on a middle tone.
                EXPECT_LE (std::abs (tint.getLightness() - base.getLightness()), 0.06f) << base.toString();
            }
        }
    }

    // A dark theme's first tint is lighter than its base, a light theme's darker.
    const juce::Colour mid (0xff406080);
    EXPECT_GT (quelvora::aurora::paletteFrom (mid, false).colourA.getLightness(), mid.getLightness());
    EXPECT_LT (quelvora::aurora::paletteFrom (mid, true).colourA.getLightness(), mid.getLightness());
}
