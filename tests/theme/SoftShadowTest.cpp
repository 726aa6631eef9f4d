/*
 * Exercises the soft shadow painter together with its image cache: a request is reduced to a size,
 * an alpha, a corner and a blur, these form a key, and the key either finds an image or causes a
 * render that is added to the cache. The recorded drawing calls show what was painted, the cache
 * state what was stored. The cache outlives a single graphics context, so renders are counted as a
 * difference, and a test that relies on the full contents flushes the cache first.
 */
#include "tests/theme/PainterTestSupport.h"

#include <cmath>

namespace
{
    using namespace quelvora::test;

    // Builds the key the cache uses, with sizes in pixels before padding and c2 as twice the
    // corner radius. The fields stay apart while alpha is below 256, blur below 64, c2 below 1024
    // and h below 65536; a wider value would run into its neighbour.
    std::int64_t shadowKey (std::int64_t w, std::int64_t h, std::int64_t alpha, std::int64_t c2, std::int64_t blur)
    {
        return (w << 40) ^ (h << 24) ^ alpha ^ (c2 << 14) ^ (blur << 8);
    }

    // Keys come in insertion order, so the front is the oldest entry and the next to be evicted.
    std::vector<std::int64_t> cachedKeys()
    {
        std::vector<std::int64_t> keys;
        for (const auto& entry : QuelvoraDesign::softShadowCacheState().entries)
            keys.push_back (entry.key);
        return keys;
    }

    juce::Image cachedImage (std::int64_t key)
    {
        for (const auto& entry : QuelvoraDesign::softShadowCacheState().entries)
            if (entry.key == key)
                return entry.image;
        return {};
    }

    bool isCached (std::int64_t key) { return cachedImage (key).isValid(); }

    std::uint64_t renders() { return QuelvoraDesign::softShadowCacheState().renders; }

    class SoftShadowTest : public PainterTest
    {
    protected:
        /** The alpha byte of a shadow of this opacity in the current theme and profile. */
        int alphaFor (float opacity) const
        {
            const auto k = profile().shadow;
            // With a profile shadow of 1, opacity 1 gives 0.34 x 255 = 86.7, so 87, in a dark
            // theme and 0.18 x 255 = 45.9, so 46, in a light one.
            const auto o = std::min (opacity, 1.5f) * (palette().isLight ? 0.18f : 0.34f);
            return juce::jlimit (1, 255, (int) std::nearbyint ((double) (k * o * 255.0f)));
        }

        /** Fills the cache with 160 small shadows of its own, so every earlier entry has left. */
        void flushCache()
        {
            // A separate context keeps these 160 draws out of the recording that the test looks
            // at.
            RecordingGraphicsContext scratch;
            juce::Graphics sg (scratch);

            // Corner radii from 1.5 up in steps of 0.5 give c2 values from 3 to 162, so each
            // request has its own key. None has c2 = 2, which requests with a corner of 1 or less
            // end up with.
            for (int i = 0; i < 160; ++i)
                QuelvoraDesign::drawSoftShadow (sg, { 0.0f, 0.0f, 3.0f, 3.0f }, 1.5f + 0.5f * (float) i, 1.0f, 0, {});
        }
    };

    //==============================================================================
    TEST_F (SoftShadowTest, ALongShadowIsOneSmallImageNineSliced)
    {
        // The corner of 0.5 is raised to 1 and the radius of 0 to 3, which gives a pad of 2 x 3 +
        // 2 = 8. Both sides exceed the limit of 19, so the cached image is 19 + 2 x 8 = 35 pixels
        // square.
        QuelvoraDesign::drawSoftShadow (g, { 10.0f, 20.0f, 400.0f, 20.0f }, 0.5f, 1.0f, 0, { 0, 2 });

        // R = 3: pad 8, corner 1, limit 19, so one 35 x 35 image.
        const auto key = shadowKey (19, 19, alphaFor (1.0f), 2, 3);
        const auto image = cachedImage (key);
        ASSERT_TRUE (image.isValid()) << context.describe();
        EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 35, 35));
        EXPECT_EQ (image.getFormat(), juce::Image::ARGB);

        const auto drawn = images();
        ASSERT_EQ (drawn.size(), 9u) << context.describe();

        // Columns 17 / 382 / 17 from source x 0 / 17 / 18; rows 17 / 2 / 17 from source y 0 / 17 / 18.
        const int sourceStarts[] = { 0, 17, 18 }, sourceLengths[] = { 17, 1, 17 }, destinationLengths[] = { 17, 382, 17 };
        // The ends keep their 17 pixels, 8 + 1 + 8, and a single source column or row is stretched
        // between them: 416 - 2 x 17 = 382 across and 36 - 2 x 17 = 2 down.
        const int rowLengths[] = { 17, 2, 17 };
        const int x0 = 10 - 8, y0 = 20 - 8 + 2;
        int destY = y0;

        for (int row = 0; row < 3; ++row)
        {
            int destX = x0;

            for (int column = 0; column < 3; ++column)
            {
                const auto& slice = drawn[(size_t) (row * 3 + column)];
                SCOPED_TRACE ("row " + std::to_string (row) + " column " + std::to_string (column));
                EXPECT_EQ (RecordingGraphicsContext::originWithin (slice.image, image), juce::Point<int> (sourceStarts[column], sourceStarts[row]));
                EXPECT_EQ (slice.image.getWidth(), sourceLengths[column]);
                EXPECT_EQ (slice.image.getHeight(), sourceLengths[row]);
                expectRectNear (slice.area, juce::Rectangle<int> (destX, destY, destinationLengths[column], rowLengths[row]).toFloat());
                EXPECT_EQ (slice.quality, juce::Graphics::lowResamplingQuality);
                destX += destinationLengths[column];
            }

            EXPECT_EQ (destX - x0, 416);
            destY += rowLengths[row];
        }

        EXPECT_EQ (destY - y0, 36);

        // The stretched slices are drawn inside a saved state, so the caller's quality comes back.
        const auto& calls = context.calls();
        EXPECT_EQ (calls.back().kind, Kind::restoreState);
        EXPECT_EQ (context.callsOf (Kind::saveState).size(), 1u);
    }

    TEST_F (SoftShadowTest, AShadowWithinTheLimitIsDrawnOnceUnscaled)
    {
        // The position is rounded first, 100.4 to 100 and 50.6 to 51; then the pad of 8 is taken
        // off and the offset added. The image measures 15 + 16 by 12 + 16, and as nothing is
        // stretched, the resampling quality is left alone.
        QuelvoraDesign::drawSoftShadow (g, { 100.4f, 50.6f, 15.0f, 12.0f }, 0.5f, 1.0f, 0, { 1, 3 });

        const auto drawn = images();
        ASSERT_EQ (drawn.size(), 1u) << context.describe();
        const auto image = cachedImage (shadowKey (15, 12, alphaFor (1.0f), 2, 3));
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (RecordingGraphicsContext::originWithin (drawn[0].image, image), juce::Point<int>());
        expectRectNear (drawn[0].area, { 100.0f - 8.0f + 1.0f, 51.0f - 8.0f + 3.0f, 31.0f, 28.0f });
        EXPECT_TRUE (context.callsOf (Kind::setInterpolationQuality).empty());
        EXPECT_TRUE (halos().empty()) << "drawn without filling the alpha channel with the brush";
    }

    TEST_F (SoftShadowTest, InvisibleShadowsDrawNothingAndLeaveTheCacheAlone)
    {
        const struct { const char* what; juce::Rectangle<float> bounds; float opacity; bool flat; } cases[] = {
            { "2.9 wide", { 10, 10, 2.9f, 50 }, 1.0f, false },
            { "2.9 high", { 10, 10, 50, 2.9f }, 1.0f, false },
            { "opacity 0.001", { 10, 10, 50, 50 }, 0.001f, false },
            { "profile shadow 0", { 10, 10, 50, 50 }, 1.0f, true },
            { "outside the clip", { 1200, 10, 50, 50 }, 1.0f, false },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            appearance().effectLevel = c.flat ? 3 : 1;
            context.clear();
            const auto before = QuelvoraDesign::softShadowCacheState();

            QuelvoraDesign::drawSoftShadow (g, c.bounds, 4.0f, c.opacity, 7, {});

            EXPECT_TRUE (draws().empty()) << context.describe();
            // A full cache keeps its entry count when one image replaces another, so the render
            // counter is what proves that nothing was made.
            EXPECT_EQ (renders(), before.renders);
            EXPECT_EQ (QuelvoraDesign::softShadowCacheState().entries.size(), before.entries.size());
        }

        appearance().effectLevel = 1;
        QuelvoraDesign::drawSoftShadow (g, { 10, 10, 3, 3 }, 0.0f, 1.0f, 0, {});
        EXPECT_EQ (images().size(), 1u) << "exactly 3 x 3 is drawn";
    }

    TEST_F (SoftShadowTest, TheClipTestReachesTheBlurMarginMovedByTheOffset)
    {
        // R = 3, so the margin is 9: a shadow whose grown box starts at 999.5 still touches the clip.
        RecordingGraphicsContext clipped ({ 0, 0, 1000, 1000 });
        juce::Graphics cg (clipped);

        QuelvoraDesign::drawSoftShadow (cg, { 1008.5f, 10.0f, 15.0f, 15.0f }, 0.0f, 1.0f, 0, {});
        EXPECT_EQ (clipped.callsOf (Kind::drawImage).size(), 1u);

        clipped.clear();
        // The grown box now starts at 1009 - 9 = 1000, the first column outside the clip, and
        // merely sharing an edge does not count. It measures 15 + 2 x 9 = 33 each way.
        QuelvoraDesign::drawSoftShadow (cg, { 1009.0f, 10.0f, 15.0f, 15.0f }, 0.0f, 1.0f, 0, {});
        EXPECT_TRUE (clipped.draws().empty());
        const auto queries = clipped.callsOf (Kind::clipRegionIntersects);
        ASSERT_EQ (queries.size(), 1u);
        EXPECT_EQ (queries[0].area, juce::Rectangle<float> (1000.0f, 1.0f, 33.0f, 33.0f));

        clipped.clear();
        QuelvoraDesign::drawSoftShadow (cg, { 1009.0f, 10.0f, 15.0f, 15.0f }, 0.0f, 1.0f, 0, { -1, 0 });
        EXPECT_EQ (clipped.callsOf (Kind::drawImage).size(), 1u);
    }

    TEST_F (SoftShadowTest, RequestsThatQuantiseAlikeShareOneImage)
    {
        const auto draw = [this] (juce::Rectangle<float> bounds, float corner, float opacity, int radius, juce::Point<int> offset)
        {
            QuelvoraDesign::drawSoftShadow (g, bounds, corner, opacity, radius, offset);
        };

        // Each case has its own panel size, because a second request that wrongly asked for
        // another image would go unnoticed if an earlier case had already cached that image. In
        // the last case both panels pass the limit in both directions, so their lengths drop out
        // of the key.
        const struct { const char* what; std::function<void()> first, second; } cases[] = {
            { "the same call twice", [&] { draw ({ 5, 5, 60, 30 }, 4, 0.8f, 7, { 0, 2 }); }, [&] { draw ({ 5, 5, 60, 30 }, 4, 0.8f, 7, { 0, 2 }); } },
            { "offset and position", [&] { draw ({ 5, 5, 61, 31 }, 4, 0.8f, 7, { 0, 2 }); }, [&] { draw ({ 300, 200, 61, 31 }, 4, 0.8f, 7, { 3, -1 }); } },
            { "opacity 5 acts as 1.5", [&] { draw ({ 5, 5, 62, 32 }, 4, 5.0f, 7, {}); }, [&] { draw ({ 5, 5, 62, 32 }, 4, 1.5f, 7, {}); } },
            { "corners 0.5 and 1", [&] { draw ({ 5, 5, 63, 33 }, 0.5f, 1.0f, 7, {}); }, [&] { draw ({ 5, 5, 63, 33 }, 1.0f, 1.0f, 7, {}); } },
            { "longer than the image", [&] { draw ({ 5, 5, 400, 40 }, 0.5f, 0.3f, 7, {}); }, [&] { draw ({ 5, 5, 900, 50 }, 0.5f, 0.3f, 7, {}); } },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            c.first();
            const auto afterFirst = renders();
            c.second();
            EXPECT_EQ (renders(), afterFirst);
        }

        // A light theme has about half the strength, so the same request is a different image.
        draw ({ 5, 5, 64, 34 }, 4, 0.8f, 7, { 0, 2 });
        // alphaFor() reads the current theme, so the dark value has to be taken before useTheme().
        const auto darkAlpha = alphaFor (0.8f);
        const auto before = renders();
        useTheme (lightTheme);
        draw ({ 5, 5, 64, 34 }, 4, 0.8f, 7, { 0, 2 });
        EXPECT_EQ (renders(), before + 1);
        EXPECT_NE (alphaFor (0.8f), darkAlpha);
    }

    TEST_F (SoftShadowTest, TheBlurRadiusIsHeldToThreeToTwentyTwo)
    {
        const struct { int radius; int blur; } cases[] = { { 0, 3 }, { 100, 22 } };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.radius);
            context.clear();
            QuelvoraDesign::drawSoftShadow (g, { 10, 10, 3, 3 }, 0.0f, 1.0f, c.radius, {});
            const auto drawn = images();
            ASSERT_EQ (drawn.size(), 1u);
            const auto side = 3 + 2 * (2 * c.blur + 2);
            EXPECT_EQ (drawn[0].image.getBounds(), juce::Rectangle<int> (0, 0, side, side));
            EXPECT_TRUE (isCached (shadowKey (3, 3, alphaFor (1.0f), 2, c.blur)));
        }
    }

    TEST_F (SoftShadowTest, TheHundredAndSixtyFirstImageEvictsTheFirstInserted)
    {
        flushCache();
        const auto keys = cachedKeys();
        ASSERT_EQ (keys.size(), 160u);

        // Using the oldest entry again does not move it: eviction is first in, first out.
        const auto oldest = keys.front();
        const auto before = renders();
        QuelvoraDesign::drawSoftShadow (g, { 0.0f, 0.0f, 3.0f, 3.0f }, 1.5f, 1.0f, 0, {});
        EXPECT_EQ (renders(), before);

        // Corner 81.5 is the next step after the 160 in flushCache(), so its key is new and forces
        // one render and one eviction.
        QuelvoraDesign::drawSoftShadow (g, { 0.0f, 0.0f, 3.0f, 3.0f }, 1.5f + 0.5f * 160.0f, 1.0f, 0, {});
        const auto after = cachedKeys();
        ASSERT_EQ (after.size(), 160u);
        EXPECT_FALSE (isCached (oldest));
        EXPECT_EQ (after.front(), keys[1]);
        EXPECT_EQ (renders(), before + 1);
    }

    TEST_F (SoftShadowTest, TheByteBudgetEvictsOldestFirstAndAHugeImageStillGoesIn)
    {
        flushCache();

        // Shadows whose corner spans the whole panel are as large as the panel: 1616 x 1616 pixels each.
        const auto bigShadow = [this] (float side)
        {
            QuelvoraDesign::drawSoftShadow (g, { 0.0f, 0.0f, side, side }, side / 2.0f, 1.0f, 0, {});
            return QuelvoraDesign::softShadowCacheState().entries.back();
        };

        std::vector<std::int64_t> big;
        // The side grows by 2 each time to give five different keys. Five images take 52,488,160
        // bytes, over the budget of 50,331,648, while the last four take 42,042,336. The fifth
        // therefore pushes out the remaining small images and, as they free too little, the first
        // large one.
        for (int i = 0; i < 5; ++i)
            big.push_back (bigShadow (1600.0f + 2.0f * (float) i).key);

        const auto state = QuelvoraDesign::softShadowCacheState();
        ASSERT_EQ (state.entries.size(), 4u) << "the small ones left first, then the oldest large one";
        EXPECT_FALSE (isCached (big[0]));
        EXPECT_EQ (state.entries.front().key, big[1]);

        std::uint64_t sum = 0;
        for (const auto& entry : state.entries)
            sum += (std::uint64_t) entry.image.getWidth() * (std::uint64_t) entry.image.getHeight() * 4u;
        EXPECT_EQ (state.totalBytes, sum);
        EXPECT_LE (state.totalBytes, 50331648u);

        // 4016 x 4016 x 4 = 64,513,024 bytes exceed the whole budget. The new image is kept all
        // the same, on its own, so a total above the budget is possible with a single entry.
        const auto huge = bigShadow (4000.0f);
        const auto last = QuelvoraDesign::softShadowCacheState();
        ASSERT_EQ (last.entries.size(), 1u);
        EXPECT_EQ (last.entries[0].key, huge.key);
        EXPECT_EQ (last.totalBytes, 4016u * 4016u * 4u);
    }
}
