/*
 * Checks the logo from its raw pixels to the finished draw call: helper functions on tiny
 * hand-made images, then the embedded art, then the tinted and scaled copies kept in a cache, and
 * last the image that drawing places. Much of the proof rests on image equality: two juce::Image
 * handles are equal when they share the same pixel data, so an equal result means a cache hit or
 * an untouched source, not merely a similar picture. The cache outlives a single test, which is
 * why the tests that fill it take different uniqueColour numbers. Drawing goes into a recording
 * context, so sizes and positions are read from the calls and not from rendered pixels.
 */
#include "tests/support/RecordingGraphicsContext.h"

#include "assets/QuelvoraLogoArt.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using quelvora::test::RecordingGraphicsContext;
    using Kind = quelvora::test::RecordedCall::Kind;
    namespace assets = quelvora::assets;

    // Builds a one-row image with one white pixel per given alpha, so that the x position of a
    // pixel is its index in the list. The software image type keeps the pixels in plain memory on
    // every platform.
    juce::Image imageWithAlphas (std::initializer_list<int> alphas)
    {
        juce::Image image (juce::Image::ARGB, (int) alphas.size(), 1, true, juce::SoftwareImageType());
        int x = 0;
        for (const auto a : alphas)
            image.setPixelAt (x++, 0, juce::Colours::white.withAlpha ((juce::uint8) a));
        return image;
    }

    /** A colour no other test asks for, so that cache slots can be followed. */
    juce::Colour uniqueColour (int i) { return juce::Colour ((juce::uint8) 17, (juce::uint8) (i * 7), (juce::uint8) (200 - i)); }

    //==============================================================================
    TEST (LogoImageHelpers, TheVividMaskStrengthensMidTones)
    {
        const auto mask = assets::vividMaskOf (imageWithAlphas ({ 0, 1, 64, 128, 255 }));
        ASSERT_TRUE (mask.isValid());
        EXPECT_EQ (mask.getFormat(), juce::Image::SingleChannel);

        // The ends stay fixed and everything between rises. The numbers fit 255 * (a / 255) ^
        // 0.72, rounded: 64 gives 94.2 and so 94, 128 gives 155.2 and so 155, and even the
        // faintest alpha, 1, becomes 5.
        const int expected[] = { 0, 5, 94, 155, 255 };
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ (mask.getPixelAt (x, 0).getAlpha(), expected[x]) << x;

        // A null image is accepted and gives a null mask, so a failed decode can be passed
        // straight on.
        EXPECT_FALSE (assets::vividMaskOf ({}).isValid());
    }

    TEST (LogoImageHelpers, CroppingKeepsTheVisiblePixels)
    {
        juce::Image blank (juce::Image::ARGB, 20, 10, true, juce::SoftwareImageType());
        // With no visible pixel there is no rectangle to keep, and the result is a null image, not
        // an empty or full-size one.
        EXPECT_FALSE (assets::cropToVisibleAlpha (blank).isValid());

        // Alpha 1 is the faintest visible value, so this pins the threshold: anything above zero
        // counts as visible.
        blank.setPixelAt (7, 3, juce::Colours::white.withAlpha ((juce::uint8) 1));
        const auto single = assets::cropToVisibleAlpha (blank);
        EXPECT_EQ (single.getBounds(), juce::Rectangle<int> (0, 0, 1, 1));
        EXPECT_EQ (RecordingGraphicsContext::originWithin (single, blank), juce::Point<int> (7, 3)) << "a sub-image sharing the source";

        // The bounds now run from (7, 3) to (15, 8) with both ends included: 15 - 7 + 1 = 9 wide
        // and 8 - 3 + 1 = 6 high.
        blank.setPixelAt (15, 8, juce::Colours::red);
        EXPECT_EQ (assets::cropToVisibleAlpha (blank).getBounds(), juce::Rectangle<int> (0, 0, 9, 6));
    }

    TEST (LogoImageHelpers, DownscalingHalvesThenResamplesAndNeverEnlarges)
    {
        // 999 wide: halving gives 499, 249, 124 at 125 high, then 124 x 100 / 125 = 99.2 -> 99. A single
        // resample would have given 100.
        const juce::Image source (juce::Image::ARGB, 999, 1000, true, juce::SoftwareImageType());
        const auto small = assets::downscaleSmooth (source, 100);
        EXPECT_EQ (small.getBounds(), juce::Rectangle<int> (0, 0, 99, 100));

        // A target at or above the source height, or a target of zero, hands back the source
        // itself without copying its pixels.
        EXPECT_EQ (assets::downscaleSmooth (source, 1000), source);
        EXPECT_EQ (assets::downscaleSmooth (source, 4000), source);
        EXPECT_EQ (assets::downscaleSmooth (source, 0), source);
        EXPECT_EQ (assets::downscaleSmooth (source, 500).getHeight(), 500);
    }

    TEST (LogoImageHelpers, SharpeningSmallIcons)
    {
        // One opaque white pixel in a transparent 3 x 3: the centre stays, its neighbours go transparent.
        juce::Image dot (juce::Image::ARGB, 3, 3, true, juce::SoftwareImageType());
        dot.setPixelAt (1, 1, juce::Colours::white);
        // The centre is already at 255, so its boost has to saturate, and the neighbours, which
        // start at zero, must stop at zero. A value that wrapped round instead would show up as a
        // wrong colour or a visible halo.
        assets::sharpenSmallIcon (dot, 0.22f);
        EXPECT_EQ (dot.getPixelAt (1, 1), juce::Colours::white);
        for (const auto& p : { juce::Point<int> (0, 1), { 1, 0 }, { 2, 1 }, { 1, 2 }, { 0, 0 } })
            EXPECT_EQ (dot.getPixelAt (p.x, p.y).getAlpha(), 0) << p.toString();

        // An even image is left as it is: the neighbours cancel the boost.
        juce::Image even (juce::Image::ARGB, 8, 8, true, juce::SoftwareImageType());
        even.clear (even.getBounds(), juce::Colour (0x80406080));
        assets::sharpenSmallIcon (even, 0.22f);
        // Read well inside the image, where all the neighbours exist and are equal. The tolerance
        // of 1 leaves room for rounding.
        EXPECT_NEAR (even.getPixelAt (4, 4).getAlpha(), 0x80, 1);

        // Too tall or too narrow: untouched, the very same pixels.
        for (const auto& size : { juce::Point<int> (10, 49), { 2, 10 }, { 10, 2 } })
        {
            // The pixel at (1, 1) set below exists in each of these sizes, even where one side is
            // only 2 long.
            juce::Image left (juce::Image::ARGB, size.x, size.y, true, juce::SoftwareImageType());
            left.setPixelAt (1, 1, juce::Colours::white);
            // A second handle to the same pixel data, not a copy; the comparison below fails if
            // the function gives the image a new buffer.
            const auto before = left;
            assets::sharpenSmallIcon (left, 0.22f);
            EXPECT_EQ (left, before) << size.toString();
        }
    }

    //==============================================================================
    TEST (LogoArt, TheEmbeddedArtDecodesAndIsCropped)
    {
        const auto& art = assets::quelvoraLogoArt();
        ASSERT_TRUE (art.mask.isValid());
        EXPECT_EQ (art.mask.getFormat(), juce::Image::SingleChannel);
        EXPECT_LE (art.art512.getHeight(), 512);

        // Cropped: the first and last rows and columns each hold a visible pixel.
        const auto visibleIn = [&] (bool row, int index)
        {
            // For a row, index is y and the walk goes along the width; for a column, index is x
            // and the walk goes down the height.
            const auto length = row ? art.mask.getWidth() : art.mask.getHeight();
            for (int i = 0; i < length; ++i)
                if ((row ? art.mask.getPixelAt (i, index) : art.mask.getPixelAt (index, i)).getAlpha() != 0)
                    return true;
            return false;
        };
        EXPECT_TRUE (visibleIn (true, 0) && visibleIn (true, art.mask.getHeight() - 1));
        EXPECT_TRUE (visibleIn (false, 0) && visibleIn (false, art.mask.getWidth() - 1));
    }

    TEST (LogoArt, HeightsBelowFourAndTheColoursAlphaShareOneImage)
    {
        const auto colour = uniqueColour (1);
        const auto four = assets::themedQuelvoraLogoAtHeight (colour, 4);
        ASSERT_EQ (four.getHeight(), 4);

        for (const int height : { 0, -5, 3 })
            EXPECT_EQ (assets::themedQuelvoraLogoAtHeight (colour, height), four) << height;

        // The tint ignores the colour's alpha, so a half-transparent request finds the entry made
        // for the opaque colour.
        EXPECT_EQ (assets::themedQuelvoraLogoAtHeight (colour.withAlpha (0.5f), 4), four);

        // The tint is opaque wherever the mask is full.
        const auto big = assets::themedQuelvoraLogoAtHeight (colour.withAlpha (0.5f), 200);
        int opaque = 0;
        // Only pixels at full alpha are compared, because soft edges carry partial alpha and their
        // stored colour may be rounded. One exact match is enough.
        for (int y = 0; y < big.getHeight(); ++y)
            for (int x = 0; x < big.getWidth(); ++x)
                opaque += big.getPixelAt (x, y).getAlpha() == 255 && big.getPixelAt (x, y).withAlpha (1.0f) == colour.withAlpha (1.0f);
        EXPECT_GT (opaque, 0);

        // Above the art's own height: the art's height, not enlarged.
        const auto artHeight = assets::quelvoraLogoArt().mask.getHeight();
        EXPECT_EQ (assets::themedQuelvoraLogoAtHeight (colour, artHeight + 100).getHeight(), artHeight);
    }

    TEST (LogoArt, TheTwentyFifthPairOverwritesTheFirstPairsSlot)
    {
        // 24 fresh pairs take every slot in turn, whatever came before.
        std::vector<juce::Image> first;
        // The handles are kept for the whole test. They hold the old pixel data alive after its
        // slot is reused, so a rebuilt image cannot be mistaken for the first one.
        for (int i = 0; i < 24; ++i)
            first.push_back (assets::themedQuelvoraLogoAtHeight (uniqueColour (10 + i), 20));

        EXPECT_EQ (assets::themedQuelvoraLogoAtHeight (uniqueColour (10), 20), first[0]) << "a hit, which does not move the slot";
        EXPECT_EQ (assets::themedQuelvoraLogoAtHeight (uniqueColour (11), 20), first[1]);

        // This one new pair takes the oldest slot, that of colour 10, although colour 10 was asked
        // for again just above. If hits renewed an entry, colour 12 would be the one to go and the
        // next check would fail.
        assets::themedQuelvoraLogoAtHeight (uniqueColour (40), 20);
        EXPECT_NE (assets::themedQuelvoraLogoAtHeight (uniqueColour (10), 20), first[0]) << "rebuilt after its slot was taken";
    }

    TEST (LogoArt, DrawingTakesTheLogoAtDevicePixels)
    {
        const auto colour = uniqueColour (60);

        // The pixel height is the logical height times the scale: 18 at scale 2 needs a 36 pixel
        // image, still drawn 18 high.
        const struct { float scale; float height; int pixels; } cases[] = { { 2.0f, 18.0f, 36 }, { 1.0f, 18.0f, 18 } };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.scale);
            RecordingGraphicsContext context ({ 0, 0, 1000, 1000 }, c.scale);
            juce::Graphics g (context);
            ASSERT_TRUE (assets::drawQuelvoraLogo (g, { 10.0f, 20.0f, 200.0f, c.height }, colour, juce::RectanglePlacement::centred));

            const auto drawn = context.callsOf (Kind::drawImage);
            ASSERT_EQ (drawn.size(), 1u);
            // Asking for the same colour and height again returns the cached image, so equality
            // shows that drawing used exactly this size.
            EXPECT_EQ (drawn[0].image, assets::themedQuelvoraLogoAtHeight (colour, c.pixels));
            EXPECT_NEAR (drawn[0].area.getHeight(), c.height, 0.001f);
            EXPECT_NEAR (drawn[0].area.getWidth() * c.scale, (float) drawn[0].image.getWidth(), 0.001f);
            // The area spans 10 to 210, so its centre is 110. Moving the left edge to a whole
            // device pixel shifts it by at most half of one, which is 0.25 logical units at scale
            // 2.
            EXPECT_NEAR (drawn[0].area.getCentreX(), 110.0f, 0.5f / c.scale + 0.001f) << "centred on the fitted rectangle";

            // Whole device pixels: the left edge times the scale is an integer.
            const auto left = drawn[0].area.getX() * c.scale;
            EXPECT_NEAR (left, std::round (left), 0.001f);
            EXPECT_EQ (drawn[0].quality, juce::Graphics::highResamplingQuality);
        }

        RecordingGraphicsContext context;
        juce::Graphics g (context);
        // A zero width leaves nothing to fit the logo into: the call reports false and records no
        // drawing, so this context is still empty for the next case.
        EXPECT_FALSE (assets::drawQuelvoraLogo (g, { 10.0f, 20.0f, 0.0f, 18.0f }, colour, juce::RectanglePlacement::centred));
        EXPECT_TRUE (context.draws().empty());

        // Taller than the art itself: drawn at the art's own pixel size, centred, not enlarged.
        const auto artHeight = (float) assets::quelvoraLogoArt().mask.getHeight();
        ASSERT_TRUE (assets::drawQuelvoraLogo (g, { 0.0f, 0.0f, 4000.0f, artHeight + 200.0f }, colour, juce::RectanglePlacement::centred));
        const auto drawn = context.callsOf (Kind::drawImage);
        ASSERT_EQ (drawn.size(), 1u);
        EXPECT_NEAR (drawn[0].area.getHeight(), artHeight, 0.001f);
        EXPECT_NEAR (drawn[0].area.getCentreY(), (artHeight + 200.0f) / 2.0f, 0.5f);
    }
}
