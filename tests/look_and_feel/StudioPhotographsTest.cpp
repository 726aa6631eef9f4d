/*
 * Checks how photographs are found, decoded, scaled and cached, and whether the artwork fits the
 * proportions the painters assume. A name is asked for in the embedded table first and in the
 * asset library if that gives no picture; the result, even a miss, is kept for later calls. Scaled
 * copies have a second cache keyed by name and width. Both caches outlive a test, so a test either
 * removes the entries it needs fresh or uses a name of its own, and replaced sources have to be in
 * place before the first lookup.
 */
#include "look_and_feel/StudioPhotographs.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    using namespace quelvora::studio;

    const char* const studioPhotographs[] = { "knob_dark.png", "knob_light.png", "knob2_dark.png", "knob2_light.png",
                                              "overlay_socket.png", "fader_dark.png", "fader_light.png", "overlay_slot.png" };

    /** Photograph sources that serve one made-up PNG under one resource name and count every request. */
    struct CountingSources
    {
        // Requests are logged in order, whether or not they are answered, so a test can check both
        // how often and under which name a source was asked.
        std::vector<juce::String> resourcesAsked, assetsAsked;
        juce::MemoryBlock png;
        juce::String servedResource;
        juce::String assetPath;

        // The lambdas keep a pointer to this object, so it must outlive the scope that uses them;
        // the tests declare it first for that reason. Fields are read at the time of a request,
        // and the returned bytes stay owned by png.
        detail::PhotoSources sources()
        {
            return { [this] (const char* name, int& size) -> const char*
                     {
                         resourcesAsked.push_back (name);
                         if (servedResource == name && png.getSize() > 0)
                         {
                             size = (int) png.getSize();
                             return static_cast<const char*> (png.getData());
                         }
                         size = 0;
                         return nullptr;
                     },
                     [this] (const juce::String& relativePath)
                     {
                         assetsAsked.push_back (relativePath);
                         return assetPath;
                     } };
        }
    };

    // The picture has no alpha channel, so a test that gets an ARGB image back has shown that
    // photo() converts it.
    juce::MemoryBlock pngOf (int width, int height)
    {
        juce::Image image (juce::Image::RGB, width, height, true);
        image.clear (image.getBounds(), juce::Colours::orange);
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (image, out);
        return out.getMemoryBlock();
    }

    TEST (StudioPhotographs, ResourceNamesTurnDotsHyphensAndSpacesIntoUnderscores)
    {
        const std::pair<const char*, const char*> cases[] = {
            { "knob2_dark.png", "knob2_dark_png" },
            { "overlay-slot.png", "overlay_slot_png" },
            { "my knob-cap.v2.png", "my_knob_cap_v2_png" },
            { "plain", "plain" },
        };

        for (const auto& [fileName, resource] : cases)
            EXPECT_EQ (detail::resourceNameFor (fileName), juce::String (resource));
    }

    TEST (StudioPhotographs, EveryStudioPhotographDecodesFromTheEmbeddedTableWithoutAnAssetLookup)
    {
        // A photograph cached by an earlier test would be returned without a request and make the
        // count below too low.
        for (const auto* name : studioPhotographs)
            detail::photoCache().erase (name);

        CountingSources counting;
        const detail::ScopedPhotoSources scope ({ [&counting] (const char* name, int& size)
                                                  {
                                                      counting.resourcesAsked.push_back (name);
                                                      return BinaryData::getNamedResource (name, size);
                                                  },
                                                  [&counting] (const juce::String& path)
                                                  {
                                                      counting.assetsAsked.push_back (path);
                                                      return juce::String();
                                                  } });

        for (const auto* name : studioPhotographs)
        {
            const auto& image = photo (name);
            EXPECT_TRUE (image.isValid()) << name;
            EXPECT_EQ (image.getFormat(), juce::Image::ARGB) << name;
        }

        // One request for each name and no asset lookup: the table alone supplied the pictures.
        EXPECT_EQ (counting.resourcesAsked.size(), std::size (studioPhotographs));
        EXPECT_TRUE (counting.assetsAsked.empty());
    }

    TEST (StudioPhotographs, AMissingNameIsLookedUpOnceAndThenServedFromTheCache)
    {
        CountingSources counting;
        const detail::ScopedPhotoSources scope (counting.sources());

        // References are kept here so that their addresses can be compared: both calls must return
        // the same cached entry, although the image in it is invalid.
        const auto& first = photo ("missing-everywhere.png");
        const auto& second = photo ("missing-everywhere.png");

        EXPECT_FALSE (first.isValid());
        EXPECT_EQ (&first, &second);
        EXPECT_EQ (counting.resourcesAsked, (std::vector<juce::String> { "missing_everywhere_png" }));
        EXPECT_EQ (counting.assetsAsked, (std::vector<juce::String> { "Assets\\UI\\StockStudio\\missing-everywhere.png" }));

        // A scaled miss returns an invalid image and leaves no entry; the key tested here is the
        // file name, an @ and the width.
        EXPECT_FALSE (scaledPhoto ("missing-everywhere.png", 48).isValid());
        EXPECT_EQ (detail::scaledPhotoCache().count ("missing-everywhere.png@48"), 0u);
    }

    TEST (StudioPhotographs, AnEmbeddedPictureThatDoesNotDecodeFallsBackToTheAssetLibrary)
    {
        // createTempFile only picks an unused name, so the folder still has to be created.
        const auto folder = juce::File::createTempFile ("studio-photo");
        ASSERT_TRUE (folder.createDirectory());
        const auto file = folder.getChildFile ("broken.png");
        const auto png = pngOf (6, 4);
        ASSERT_TRUE (file.replaceWithData (png.getData(), png.getSize()));

        CountingSources counting;
        // The table does answer here, with 13 bytes that are no image. The fallback is therefore
        // triggered by the failed decoding, not by a missing resource.
        counting.png.append ("not a picture", 13);
        counting.servedResource = "broken_png";
        counting.assetPath = file.getFullPathName();
        const detail::ScopedPhotoSources scope (counting.sources());

        const auto& image = photo ("broken.png");
        EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 6, 4));
        EXPECT_EQ (image.getFormat(), juce::Image::ARGB);
        EXPECT_EQ (counting.assetsAsked.size(), 1u);

        folder.deleteRecursively();
    }

    TEST (StudioPhotographs, APhotographMissingFromTheTableIsFoundInTheAssetLibrary)
    {
        // The library's lookup also searches the working folder, so a file placed there stands in for a
        // published library.
        const auto folder = juce::File::createTempFile ("studio-assets");
        // The name must be used nowhere else in the process, since an earlier miss under it would
        // be cached and returned without looking at the folder.
        const auto file = folder.getChildFile ("Assets/UI/StockStudio/only-in-the-library.png");
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        const auto png = pngOf (9, 7);
        ASSERT_TRUE (file.replaceWithData (png.getData(), png.getSize()));

        const auto previous = juce::File::getCurrentWorkingDirectory();
        // The working folder belongs to the whole process, so it is changed just for the one
        // lookup and put back before the checks. The picture is decoded by then, so the folder can
        // be deleted afterwards.
        ASSERT_TRUE (folder.setAsCurrentWorkingDirectory());
        const auto& image = photo ("only-in-the-library.png");
        previous.setAsCurrentWorkingDirectory();

        EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 9, 7));
        folder.deleteRecursively();
    }

    TEST (StudioPhotographs, ScalingHalvesWhileWiderThanTwiceTheTargetThenResamplesOnce)
    {
        using Steps = std::vector<std::pair<int, int>>;
        struct Case { int width, height, target; Steps steps; };

        // The loop compares the width with twice the target: 1024, 512 and 256 exceed 200 and are
        // halved, 128 does not and goes straight to 100. Heights are halved along with it in whole
        // numbers, as in 5, 2, 1, and the last step keeps the picture's proportions: 768 x 100 /
        // 1024 = 75.
        const Case cases[] = {
            { 1024, 1024, 100, { { 512, 512 }, { 256, 256 }, { 128, 128 }, { 100, 100 } } },
            { 1024, 768, 100, { { 512, 384 }, { 256, 192 }, { 128, 96 }, { 100, 75 } } },
            { 150, 150, 100, { { 100, 100 } } },               // already narrower than twice the target
            { 50, 80, 100, { { 100, 160 } } },                 // enlarged in the single step
            { 1000, 10, 100, { { 500, 5 }, { 250, 2 }, { 125, 1 }, { 100, 1 } } }, // heights never below 1
        };

        for (const auto& c : cases)
            EXPECT_EQ (detail::scalingSteps (c.width, c.height, c.target), c.steps) << c.width << " x " << c.height << " to " << c.target;
    }

    TEST (StudioPhotographs, ScaledCopiesAreCachedPerWidthAndShareTheirPixels)
    {
        const auto first = scaledPhoto ("knob_dark.png", 48);
        ASSERT_TRUE (first.isValid());
        EXPECT_EQ (first.getBounds(), juce::Rectangle<int> (0, 0, 48, 48));
        // Equal pixel data pointers show that the second call returned the cached copy; a newly
        // scaled image with the same content would fail.
        EXPECT_EQ (scaledPhoto ("knob_dark.png", 48).getPixelData(), first.getPixelData());

        const auto fader = scaledPhoto ("fader_light.png", 100);
        // The fader picture is 2 to 3, so a width of 100 gives a height of 150.
        EXPECT_EQ (fader.getBounds(), juce::Rectangle<int> (0, 0, 100, 150));

        // A width of 0 gives an invalid image and must not take up a cache entry either.
        EXPECT_FALSE (scaledPhoto ("knob_dark.png", 0).isValid());
        EXPECT_EQ (detail::scaledPhotoCache().count ("knob_dark.png@0"), 0u);
    }

    TEST (StudioPhotographs, TheScaledCacheIsEmptiedWhenANewEntryFindsMoreThan160)
    {
        CountingSources counting;
        counting.png = pngOf (200, 100);
        counting.servedResource = "cache_filler_png";
        const detail::ScopedPhotoSources scope (counting.sources());

        auto& cache = detail::scaledPhotoCache();
        // Entries from other tests would bring the limit forward and spoil the counts.
        cache.clear();

        // The entry for width 161 is added while the cache holds 160, which is not yet more than
        // the limit. At width 1 the exact height would be half a pixel, so this also relies on
        // heights being held at 1.
        for (int width = 1; width <= 161; ++width)
            ASSERT_TRUE (scaledPhoto ("cache-filler.png", width).isValid());

        EXPECT_EQ (cache.size(), 161u);
        EXPECT_TRUE (scaledPhoto ("cache-filler.png", 161).isValid()); // a hit changes nothing
        EXPECT_EQ (cache.size(), 161u);

        // This miss finds 161 entries, so all are dropped before the new one is stored. The
        // picture itself remains in the other cache and is scaled again without being decoded
        // anew.
        EXPECT_TRUE (scaledPhoto ("cache-filler.png", 162).isValid());
        EXPECT_EQ (cache.size(), 1u);
        EXPECT_EQ (cache.count ("cache-filler.png@162"), 1u);
    }

    //==============================================================================
    // The photographs are the project's own art; the painters place them by fixed proportions, which
    // the art must match.

    /** Alpha of the photograph at a point given in units of its shorter side's half (-1..1 across). */
    int alphaAt (const juce::Image& image, float gx, float gy)
    {
        // Both axes use the shorter half, so a unit is the same length across and down. In a 200 x
        // 300 picture gx = 0.5 is x = 100 + 50 = 150, and gy may go up to 1.5 before it leaves the
        // picture.
        const auto half = (float) juce::jmin (image.getWidth(), image.getHeight()) / 2.0f;
        return image.getPixelAt ((int) ((float) image.getWidth() / 2.0f + gx * half),
                                 (int) ((float) image.getHeight() / 2.0f + gy * half)).getAlpha();
    }

    TEST (StudioPhotographs, KnobCapsAreSquareAndStayInsideTheKnobBody)
    {
        // Drawn into a square of 3.2 body radii, with the painter's rings at 1.05 radii and the value
        // arc beyond: the cap must end at the body radius, 1 / 1.6 of the half side.
        const auto bodyRadius = 1.0f / 1.6f;

        for (const auto* name : { "knob_dark.png", "knob_light.png", "knob2_dark.png", "knob2_light.png" })
        {
            const auto& image = photo (name);
            ASSERT_TRUE (image.isValid()) << name;
            EXPECT_EQ (image.getWidth(), image.getHeight()) << name;

            // Multiplying both coordinates by this puts the point at the stated distance from the
            // centre along the diagonal. At 0.9 body radii each coordinate is 0.9 x 0.625 x
            // 0.7071, about 0.398.
            const auto diagonal = 0.70710677f;
            EXPECT_EQ (alphaAt (image, 0, 0), 255) << name;
            EXPECT_EQ (alphaAt (image, -0.9f * bodyRadius * diagonal, -0.9f * bodyRadius * diagonal), 255) << name;
            // Up and to the left, away from the shadow, nothing of the cap beyond the rings.
            EXPECT_LT (alphaAt (image, -1.1f * bodyRadius * diagonal, -1.1f * bodyRadius * diagonal), 16) << name;
        }

        const auto& socket = photo ("overlay_socket.png");
        EXPECT_EQ (socket.getWidth(), socket.getHeight());
        // The two points lie on either side of 1.17 body radii, the factor by which the knob
        // layout shrinks the body to make room for the socket.
        EXPECT_GT (alphaAt (socket, -1.1f * bodyRadius, 0), 200);  // seen between the cap and the arc
        EXPECT_LT (alphaAt (socket, -1.22f * bodyRadius, 0), 16); // and not under the arc
    }

    TEST (StudioPhotographs, FaderCapsFillTheirPlacementBox)
    {
        // Drawn into D x 1.5 D with D = 2.5858586 cap widths; the cap is 1.35 cap widths high.
        for (const auto* name : { "fader_dark.png", "fader_light.png" })
        {
            const auto& image = photo (name);
            ASSERT_TRUE (image.isValid()) << name;
            // Cross-multiplying compares the 2 to 3 ratio in whole numbers, so a picture that is
            // one pixel off fails.
            EXPECT_EQ (image.getWidth() * 3, image.getHeight() * 2) << name;

            // The unit is half of D, so the cap's half width of 1 / 2.5858586 is about 0.387 and
            // its half height about 0.522. The points at 0.9 must be opaque and those at 1.15
            // nearly clear, which lets the edge lie anywhere between.
            const auto halfWidth = 1.0f / 2.5858586f;
            const auto halfHeight = 1.35f / 2.5858586f;
            EXPECT_EQ (alphaAt (image, -0.9f * halfWidth, -0.9f * halfHeight), 255) << name;
            EXPECT_LT (alphaAt (image, -1.15f * halfWidth, 0), 16) << name;
            EXPECT_LT (alphaAt (image, 0, -1.15f * halfHeight), 16) << name;
        }
    }

    TEST (StudioPhotographs, TheSlotOverlayIsLargeEnoughForItsNinePatchAtEverySlotThickness)
    {
        // The fader cuts the overlay with 54-pixel borders at 24 photograph pixels per half slot width;
        // a border pair as wide as the scaled overlay means no overlay at all.
        const auto& overlay = photo ("overlay_slot.png");
        ASSERT_TRUE (overlay.isValid());
        // Side borders are limited to half the overlay's drawn width, which is 48 photograph
        // pixels, so two of them need more than 96. Top and bottom keep the full 54, hence 108.
        EXPECT_GT (overlay.getWidth(), 96);
        EXPECT_GT (overlay.getHeight(), 108);

        for (const auto thickness : { 3.0f, 4.5f, 6.0f })
            for (const auto scale : { 1.0f, 2.0f, 4.0f })
                for (const auto length : { 30.0f, 300.0f })
                {
                    // For the thicknesses used here k runs from 0.0625 to 0.125, so the lower
                    // bound of 0.05 does not apply. The loops repeat the fader's own calculation
                    // at several pixel scales, because rounding could make a border pair fill a
                    // small scaled copy.
                    const auto k = juce::jmax (0.05f, thickness / 2.0f / 24.0f);
                    const auto scaled = scaledPhoto ("overlay_slot.png", juce::jmax (8, juce::roundToInt ((float) overlay.getWidth() * k * scale)));
                    ASSERT_TRUE (scaled.isValid());

                    const auto outerWidth = thickness + 48.0f * k;
                    const auto outerHeight = length + 48.0f * k;
                    // With a thickness of 6, k is 0.125 and the overlay 6 + 6 = 12 wide, so bx is
                    // the smaller of 6 and 6.75. Dividing by k gives 48 photograph pixels, which
                    // perPixel then converts to pixels of the scaled copy.
                    const auto bx = juce::jmin (outerWidth / 2.0f, 54.0f * k);
                    const auto by = juce::jmin (outerHeight / 2.0f, 54.0f * k);
                    const auto perPixel = (float) scaled.getWidth() / (float) overlay.getWidth();
                    const auto sx = juce::jmax (1, juce::roundToInt (bx / k * perPixel));
                    const auto sy = juce::jmax (1, juce::roundToInt (by / k * perPixel));

                    // The comparison is strict because a middle part of no pixels already makes
                    // the painter leave out the overlay.
                    EXPECT_LT (2 * sx, scaled.getWidth()) << thickness << " at " << scale;
                    EXPECT_LT (2 * sy, scaled.getHeight()) << thickness << " at " << scale << ", length " << length;
                }
    }
}
