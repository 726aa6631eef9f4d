/*
 * Exercises blurred shape drawing, from the area computed for a shape to the masks kept for reuse.
 * drawBlurred works out that area from path, offset, radius and clip, finds or builds a mask for
 * it, and fills through the mask. Tests of the drawing read the clipToImageAlpha calls of a
 * recording context, while others draw into real images and inspect the cache. That cache is
 * shared by all tests and threads, so the fixture empties it around each test, and the entry
 * counts rely on this.
 */
#include "look_and_feel/StudioBlur.h"

#include "tests/support/RecordingGraphicsContext.h"
#include "tests/theme/ThemeTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    using namespace quelvora::studio;
    using quelvora::test::RecordedCall;
    using quelvora::test::RecordingGraphicsContext;

    // Equal arguments give separate paths with equal geometry. The eviction test relies on this
    // when it looks up cached masks through newly built squares.
    juce::Path square (float x, float y, float side)
    {
        juce::Path p;
        p.addRectangle (x, y, side, side);
        return p;
    }

    class StudioBlur : public ::testing::Test
    {
    protected:
        // The cache outlives the tests, so masks left by earlier drawing would distort the entry
        // counts.
        void SetUp() override { detail::blurMaskCache().clear(); }
        void TearDown() override { detail::blurMaskCache().clear(); }

        /** The masks drawn, as (image, where its pixels landed), in order. */
        static std::vector<std::pair<juce::Image, juce::Rectangle<float>>> masksDrawn (const RecordingGraphicsContext& context)
        {
            std::vector<std::pair<juce::Image, juce::Rectangle<float>>> masks;
            // The transform maps mask pixels to the target, so a half-scale mask of 30 x 30 is
            // reported with the 60 x 60 area it covers.
            for (const auto& call : context.callsOf (RecordedCall::Kind::clipToImageAlpha))
                masks.emplace_back (call.image, call.image.getBounds().toFloat().transformedBy (call.transform));
            return masks;
        }

        // The mask of the front entry. The cache must not be empty, and the reference holds as
        // long as that entry stays cached.
        const juce::Image& cachedMask() const { return detail::blurMaskCache().entries.front().mask; }

        // As a member it is destroyed after TearDown has run, so it spans the palette and scale
        // changes a test makes.
        quelvora::test::ThemeStateGuard guard;
    };

    TEST_F (StudioBlur, GeometryFollowsTheMarginAndHalfScaleRules)
    {
        struct Case
        {
            float radius;
            // The area in target pixels, before the half scale is applied to the mask.
            int x, y, width, height;
            float scale;
            // Measured in mask pixels: radius 10 at half scale becomes 5 and gives 3, just as
            // radius 5 does at full scale. The smallest radii still give 1.
            int blurRadius;
        };

        // A 20 x 20 square at (100, 100): margin 1.8 r + 2 on every side, rounded outwards; radii above 9
        // are built at half scale with half the radius.
        const Case cases[] = {
            { 0.26f, 97, 97, 26, 26, 1.0f, 1 },  // margin 2.468
            { 1.0f, 96, 96, 28, 28, 1.0f, 1 },   // margin 3.8
            { 5.0f, 89, 89, 42, 42, 1.0f, 3 },   // margin 11
            { 9.0f, 81, 81, 58, 58, 1.0f, 5 },   // margin 18.2, still full scale
            { 10.0f, 80, 80, 60, 60, 0.5f, 3 },  // margin 20
            { 12.0f, 76, 76, 68, 68, 0.5f, 3 },  // margin 23.6
        };

        for (const auto& c : cases)
        {
            // The clip is far larger than the shape, so the margin and rounding alone decide the
            // area. For 0.26 the edges 97.532 and 122.468 round outwards to 97 and 123, 26 wide.
            const auto geometry = detail::blurGeometryFor ({ 100, 100, 20, 20 }, {}, c.radius, { 0, 0, 1000, 1000 });
            ASSERT_TRUE (geometry.has_value()) << c.radius;
            EXPECT_EQ (geometry->x, c.x) << c.radius;
            EXPECT_EQ (geometry->y, c.y) << c.radius;
            EXPECT_EQ (geometry->width, c.width) << c.radius;
            EXPECT_EQ (geometry->height, c.height) << c.radius;
            EXPECT_EQ (geometry->scale, c.scale) << c.radius;
            EXPECT_EQ (geometry->radius, c.blurRadius) << c.radius;
        }

        // A radius of 0.25 yields no geometry, while 0.26 in the table does: the limit itself is
        // excluded.
        EXPECT_FALSE (detail::blurGeometryFor ({ 100, 100, 20, 20 }, {}, 0.25f, { 0, 0, 1000, 1000 }));

        // The offset moves the area; the clip grown by the margin cuts it.
        const auto moved = detail::blurGeometryFor ({ 100, 100, 20, 20 }, { 0.5f, -3.0f }, 5.0f, { 0, 0, 1000, 1000 });
        ASSERT_TRUE (moved);
        // Margin 11 and offset 0.5 put the sides at 89.5 and 131.5, rounded outwards to 89 and
        // 132, which costs one column more. The whole offset of -3 just shifts the top from 89 to
        // 86.
        EXPECT_EQ (juce::Rectangle<int> (moved->x, moved->y, moved->width, moved->height), juce::Rectangle<int> (89, 86, 43, 42));

        const auto cut = detail::blurGeometryFor ({ 100, 100, 20, 20 }, {}, 5.0f, { 0, 0, 100, 100 });
        ASSERT_TRUE (cut);
        // The clip ends at 100 and grows by 11 to 111, which leaves 111 - 89 = 22 in each
        // direction.
        EXPECT_EQ (juce::Rectangle<int> (cut->x, cut->y, cut->width, cut->height), juce::Rectangle<int> (89, 89, 22, 22));

        // Grown by the margin, this clip reaches x = 81, short of the blur's left edge at 89.
        EXPECT_FALSE (detail::blurGeometryFor ({ 100, 100, 20, 20 }, {}, 5.0f, { 0, 0, 70, 1000 })); // beyond the margin
    }

    TEST_F (StudioBlur, NothingIsDrawnForATinyRadiusAnEmptyPathOrAShapeOutsideTheClip)
    {
        RecordingGraphicsContext context ({ 0, 0, 200, 200 });
        juce::Graphics g (context);

        drawBlurred (g, square (10, 10, 20), juce::Colours::black, 0.25f, {});
        drawBlurred (g, juce::Path(), juce::Colours::black, 5.0f, {});
        // With margin 11 the shape starts at 389, while the grown clip ends at 211.
        drawBlurred (g, square (400, 400, 20), juce::Colours::black, 5.0f, {});

        EXPECT_TRUE (context.draws().empty()) << context.describe();
        EXPECT_TRUE (masksDrawn (context).empty());
        // The rejected calls must return before a mask is built, otherwise they would fill the
        // cache with useless entries.
        EXPECT_EQ (detail::blurMaskCache().size(), 0u);

        // Counter-check with the same square: a radius just above the limit draws, so the empty
        // results above come from the rules and not from the setup.
        drawBlurred (g, square (10, 10, 20), juce::Colours::black, 0.26f, {});
        EXPECT_EQ (masksDrawn (context).size(), 1u);
    }

    TEST_F (StudioBlur, AMaskIsStretchedOverItsAreaAndHalfScaleMasksHaveHalfThePixels)
    {
        RecordingGraphicsContext context;
        juce::Graphics g (context);

        drawBlurred (g, square (100, 100, 20), juce::Colours::red, 5.0f, {});
        drawBlurred (g, square (300, 300, 20), juce::Colours::red, 10.0f, {});

        const auto masks = masksDrawn (context);
        ASSERT_EQ (masks.size(), 2u);
        EXPECT_EQ (masks[0].first.getBounds(), juce::Rectangle<int> (0, 0, 42, 42));
        EXPECT_EQ (masks[0].second, juce::Rectangle<float> (89, 89, 42, 42));
        EXPECT_EQ (masks[1].first.getBounds(), juce::Rectangle<int> (0, 0, 30, 30));
        // Radius 10 has margin 20, so the area starts at 280 and is 60 wide. At half scale the
        // mask has 30 x 30 pixels, stretched by two.
        EXPECT_EQ (masks[1].second, juce::Rectangle<float> (280, 280, 60, 60));
        // The mask holds coverage without colour, which is what allows one mask to serve different
        // fills.
        EXPECT_EQ (masks[0].first.getFormat(), juce::Image::SingleChannel);

        // The fill comes in only when the mask is drawn.
        const auto fills = context.draws();
        ASSERT_FALSE (fills.empty());
        EXPECT_EQ (fills.back().colour(), juce::Colours::red);
    }

    TEST_F (StudioBlur, OneMaskServesEveryColourButAFractionalMoveBuildsAnother)
    {
        RecordingGraphicsContext context;
        juce::Graphics g (context);
        const auto path = square (50, 50, 30);

        drawBlurred (g, path, juce::Colours::red, 5.0f, { 0, 2 });
        // Same path, radius and offset with a gradient instead of a colour. The fill is no part of
        // the cache key, so this draw finds the first mask.
        drawBlurred (g, path, juce::FillType (juce::ColourGradient (juce::Colours::blue, 0, 0, juce::Colours::green, 0, 90, false)), 5.0f, { 0, 2 });

        auto masks = masksDrawn (context);
        ASSERT_EQ (masks.size(), 2u);
        EXPECT_EQ (detail::blurMaskCache().size(), 1u);
        // Copies of a juce::Image share their pixel data, so equal pointers prove that the cached
        // mask was used and not an identical rebuilt one.
        EXPECT_EQ (masks[0].first.getPixelData(), cachedMask().getPixelData());
        EXPECT_EQ (masks[1].first.getPixelData(), cachedMask().getPixelData());

        // A quarter-pixel shift changes the coverage along the vertical edges, so the existing
        // mask would be wrong for it.
        drawBlurred (g, path, juce::Colours::red, 5.0f, { 0.25f, 2 });
        masks = masksDrawn (context);
        ASSERT_EQ (masks.size(), 3u);
        EXPECT_EQ (detail::blurMaskCache().size(), 2u);
        EXPECT_NE (masks[2].first.getPixelData(), masks[0].first.getPixelData());
    }

    TEST_F (StudioBlur, The513thMaskPushesOutTheLeastRecentlyUsedOne)
    {
        juce::Image target (juce::Image::ARGB, 64, 64, true);
        juce::Graphics g (target);
        auto& cache = detail::blurMaskCache();

        // 512 distinct tiny shadows, far below the pixel limit.
        for (int i = 0; i < 512; ++i)
            drawBlurred (g, square (10.0f + (float) i / 64.0f, 10, 4), juce::Colours::black, 1.0f, {});
        // The squares differ by 1/64 of a pixel, a step that float stores exactly. All 512 keys
        // are therefore distinct, and keyOf can reproduce them later.
        ASSERT_EQ (cache.size(), 512u);

        // Rebuilds the key a draw stores. Offset, radius and clip must match the draws in this
        // test, because the geometry derived from them goes into the key.
        const auto keyOf = [] (const juce::Path& path)
        {
            const auto geometry = detail::blurGeometryFor (path.getBounds(), {}, 1.0f, { 0, 0, 64, 64 });
            return detail::blurMaskKey (path, {}, *geometry);
        };

        // Using the oldest again makes the second-oldest the least recently used.
        drawBlurred (g, square (10, 10, 4), juce::Colours::white, 1.0f, {});
        // This is the 513th distinct shape, so one entry has to go. The white draw before it
        // reused the first mask, as colour does not matter, and so moved it out of last place.
        drawBlurred (g, square (40, 40, 4), juce::Colours::black, 1.0f, {});

        EXPECT_EQ (cache.size(), 512u);
        EXPECT_EQ (cache.index.count (keyOf (square (10, 10, 4))), 1u);
        // The square at 10 + 1/64 was then the one unused for longest. Eviction by age alone would
        // have removed the square at 10 instead.
        EXPECT_EQ (cache.index.count (keyOf (square (10.0f + 1.0f / 64.0f, 10, 4))), 0u);
        EXPECT_EQ (cache.index.count (keyOf (square (40, 40, 4))), 1u);
    }

    TEST_F (StudioBlur, AThemeOrScaleChangeEmptiesTheCacheAtTheNextCall)
    {
        juce::Image target (juce::Image::ARGB, 100, 100, true);
        juce::Graphics g (target);
        auto& cache = detail::blurMaskCache();
        auto& manager = ThemeManager::instance();

        drawBlurred (g, square (10, 10, 20), juce::Colours::black, 3.0f, {});
        drawBlurred (g, square (40, 40, 20), juce::Colours::black, 3.0f, {});
        ASSERT_EQ (cache.size(), 2u);

        using Change = void (*) (QuelvoraThemePalette&);
        // Each change touches a different palette field, so each of the three must count as a
        // theme change on its own.
        const Change changes[] = { [] (QuelvoraThemePalette& p) { p.bg = p.bg.withRotatedHue (0.3f).brighter (0.2f); },
                                   [] (QuelvoraThemePalette& p) { p.accent = juce::Colour (0xff10a0f0); },
                                   [] (QuelvoraThemePalette& p) { p.panel = juce::Colour (0xff303030); } };

        for (const auto change : changes)
        {
            // Starts from the palette now in effect, so the changes add up from round to round.
            auto palette = manager.effectivePalette;
            change (palette);
            manager.setEffectivePalette (palette, false);

            // A shape never drawn before: the call finds nothing and still empties the cache first.
            drawBlurred (g, square (60, 60, 10), juce::Colours::black, 3.0f, {});
            // Without the emptying there would be three entries: the two from before and the new
            // one.
            EXPECT_EQ (cache.size(), 1u);
            drawBlurred (g, square (10, 10, 20), juce::Colours::black, 3.0f, {});
            // The second shape was cached before the change and has to be built again. It also
            // restores two entries, so the next round can see the count drop.
            EXPECT_EQ (cache.size(), 2u);
        }

        manager.setScale (1.5f, false);
        drawBlurred (g, square (10, 10, 20), juce::Colours::black, 3.0f, {});
        // This shape was cached just before the scale change. A hit would have left two entries.
        EXPECT_EQ (cache.size(), 1u);
    }

    TEST_F (StudioBlur, AMaskOverThePixelLimitIsDrawnButNotCached)
    {
        // The clip has to contain the whole blurred area, since a smaller one would cut the mask
        // and might bring it under the limit.
        RecordingGraphicsContext context ({ 0, 0, 3000, 3000 });
        juce::Graphics g (context);

        // 2000 x 2000 at full scale: about 4,000,000 mask pixels.
        drawBlurred (g, square (100, 100, 1994), juce::Colours::black, 1.0f, {});

        const auto masks = masksDrawn (context);
        ASSERT_EQ (masks.size(), 1u);
        // Margin 3.8 widens the square to the range 96 to 2098, so the mask is 2002 x 2002 =
        // 4,008,004 pixels. The cast makes the product 64-bit.
        EXPECT_GT ((std::int64_t) masks[0].first.getWidth() * masks[0].first.getHeight(), detail::BlurMaskCache::largestCachedMask);
        EXPECT_EQ (detail::blurMaskCache().size(), 0u);
        // The pixel total must stay at zero too, because counting a mask that was not stored would
        // use up the limit for nothing.
        EXPECT_EQ (detail::blurMaskCache().pixelCount(), 0);
    }

    TEST_F (StudioBlur, TwoThreadsDrawingTheSameShapesShareOneCacheSafely)
    {
        constexpr int shapes = 24;
        // Each thread has its own image and graphics context, so the mask cache and the theme
        // state are what they share.
        auto draw = []
        {
            juce::Image target (juce::Image::ARGB, 200, 200, true);
            juce::Graphics g (target);
            // In the first round both threads may build the same masks at once. The later rounds
            // mix lookups with whatever is still being inserted.
            for (int round = 0; round < 20; ++round)
                for (int i = 0; i < shapes; ++i)
                    drawBlurred (g, square ((float) (i * 7), 20, 30), juce::Colours::black.withAlpha (0.5f), 4.0f, { 0, 1 });
        };

        (void) detail::themeSignature(); // the theme manager exists before either thread reads it
        std::thread first (draw), second (draw);
        // Both threads must have ended before the cache is read below, as the test itself takes no
        // lock.
        first.join();
        second.join();

        auto& cache = detail::blurMaskCache();
        // The squares lie 7 pixels apart and need 24 separate masks. A shape built by both threads
        // at once must still end up as one entry.
        EXPECT_EQ (cache.size(), (size_t) shapes);
        EXPECT_EQ (cache.index.size(), (size_t) shapes);

        std::int64_t pixels = 0;
        for (const auto& entry : cache.entries)
            pixels += (std::int64_t) entry.mask.getWidth() * entry.mask.getHeight();
        // The running total is compared with a fresh sum over the entries. A mask counted twice or
        // dropped without being subtracted would make them differ.
        EXPECT_EQ (cache.pixelCount(), pixels);
    }
}
