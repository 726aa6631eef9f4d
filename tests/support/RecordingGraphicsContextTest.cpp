/*
 * Drives the recording context through a real juce::Graphics, so the tests also pin down what JUCE
 * hands on for each drawing call. Each one draws a little, fetches entries with draws() or
 * callsOf() and compares them with exact values. The counts are asserted before any entry is
 * indexed, so a missing call stops the test instead of reading past the end.
 */
#include "tests/support/RecordingGraphicsContext.h"

#include <gtest/gtest.h>

namespace
{
    using quelvora::test::RecordedCall;
    using quelvora::test::RecordingGraphicsContext;
    using Kind = RecordedCall::Kind;

    TEST (RecordingGraphicsContextTest, CallsCarryTheTransformAndFillOfTheirMoment)
    {
        RecordingGraphicsContext context;
        juce::Graphics g (context);

        {
            juce::Graphics::ScopedSaveState saved (g);
            g.setOrigin (10, 20);
            g.addTransform (juce::AffineTransform::scale (2.0f));
            g.setColour (juce::Colour (0x80123456));
            g.fillRect (juce::Rectangle<float> (1.0f, 2.0f, 3.0f, 4.0f));
        }

        // The scope above has ended, so this fill must see the identity transform and the initial
        // black again.
        g.fillRect (juce::Rectangle<float> (5.0f, 6.0f, 7.0f, 8.0f));

        const auto draws = context.draws();
        ASSERT_EQ (draws.size(), 2u) << context.describe();
        EXPECT_EQ (draws[0].area, juce::Rectangle<float> (1.0f, 2.0f, 3.0f, 4.0f));
        // The scale acts before the origin: x is 1 * 2 + 10 = 12, y is 2 * 2 + 20 = 24, and the
        // size doubles to 6 by 8.
        EXPECT_EQ (draws[0].area.transformedBy (draws[0].stateTransform), juce::Rectangle<float> (12.0f, 24.0f, 6.0f, 8.0f));
        EXPECT_EQ (draws[0].colour().getARGB(), 0x80123456u);
        EXPECT_TRUE (draws[1].stateTransform.isIdentity());
        EXPECT_EQ (draws[1].colour(), juce::Colours::black);
    }

    TEST (RecordingGraphicsContextTest, ClipQueriesAreAnsweredInDeviceSpaceAndLogged)
    {
        RecordingGraphicsContext context ({ 0, 0, 100, 100 });
        juce::Graphics g (context);
        // With the origin near the corner of the 100 x 100 clip, a rectangle at (0, 0) starts at
        // device 90 and lies inside, while one at (20, 20) starts at 110 and misses.
        g.setOrigin (90, 90);

        EXPECT_TRUE (g.clipRegionIntersects ({ 0, 0, 5, 5 }));
        EXPECT_FALSE (g.clipRegionIntersects ({ 20, 20, 5, 5 }));

        // The clip now spans device 90 to 94 each way, so the query at (5, 5), device 95, falls
        // just outside.
        g.reduceClipRegion (0, 0, 4, 4);
        EXPECT_FALSE (g.clipRegionIntersects ({ 5, 5, 2, 2 }));
        EXPECT_EQ (g.getClipBounds(), juce::Rectangle<int> (0, 0, 4, 4));

        const auto queries = context.callsOf (Kind::clipRegionIntersects);
        ASSERT_EQ (queries.size(), 3u);
        EXPECT_EQ (queries[1].area, juce::Rectangle<float> (20.0f, 20.0f, 5.0f, 5.0f));
        EXPECT_FALSE (queries[1].answer);
    }

    TEST (RecordingGraphicsContextTest, GradientsKeepTheirPointsAndStops)
    {
        RecordingGraphicsContext context;
        juce::Graphics g (context);
        juce::ColourGradient gradient (juce::Colours::red, 1.0f, 2.0f, juce::Colours::blue, 30.0f, 40.0f, true);
        // Added last but placed at a quarter, this stop has to come out between the two end
        // colours.
        gradient.addColour (0.25, juce::Colours::green);
        g.setGradientFill (gradient);
        g.fillRoundedRectangle ({ 10.0f, 10.0f, 50.0f, 20.0f }, 4.0f);

        const auto draws = context.draws();
        ASSERT_EQ (draws.size(), 1u);
        EXPECT_EQ (draws[0].kind, Kind::fillPath);
        EXPECT_EQ (draws[0].area, juce::Rectangle<float> (10.0f, 10.0f, 50.0f, 20.0f));
        ASSERT_NE (draws[0].gradient(), nullptr);
        EXPECT_TRUE (draws[0].gradient()->isRadial);
        EXPECT_EQ (draws[0].gradient()->point2, juce::Point<float> (30.0f, 40.0f));

        const std::vector<std::pair<double, juce::Colour>> expected {
            { 0.0, juce::Colours::red }, { 0.25, juce::Colours::green }, { 1.0, juce::Colours::blue }
        };
        EXPECT_EQ (RecordingGraphicsContext::stopsOf (*draws[0].gradient()), expected);
    }

    TEST (RecordingGraphicsContextTest, ImageSubAreasShowTheirSourceAndPlacement)
    {
        RecordingGraphicsContext context;
        juce::Graphics g (context);
        // A software image keeps its pixels in ordinary memory, which the address arithmetic of
        // originWithin needs.
        const juce::Image whole (juce::Image::ARGB, 35, 35, true, juce::SoftwareImageType());

        // Takes the single source pixel at (17, 16) and stretches it over 382 x 2.
        g.drawImage (whole, 100, 50, 382, 2, 17, 16, 1, 1, false);
        g.drawImageAt (whole, 3, 4, false);
        g.drawImageAt (whole, 5, 6, true);

        const auto images = context.callsOf (Kind::drawImage);
        ASSERT_EQ (images.size(), 2u) << context.describe();
        EXPECT_EQ (RecordingGraphicsContext::originWithin (images[0].image, whole), juce::Point<int> (17, 16));
        EXPECT_EQ (images[0].image.getBounds(), juce::Rectangle<int> (0, 0, 1, 1));
        EXPECT_EQ (images[0].area, juce::Rectangle<float> (100.0f, 50.0f, 382.0f, 2.0f));
        EXPECT_EQ (RecordingGraphicsContext::originWithin (images[1].image, whole), juce::Point<int> (0, 0));
        EXPECT_EQ (images[1].area, juce::Rectangle<float> (3.0f, 4.0f, 35.0f, 35.0f));

        // Size and format match those of the first image, so only the address of the pixels can
        // tell them apart.
        const juce::Image other (juce::Image::ARGB, 35, 35, true, juce::SoftwareImageType());
        EXPECT_FALSE (RecordingGraphicsContext::originWithin (images[0].image, other).has_value());

        // Drawn with the brush: the image becomes a clip, then the clip is filled.
        const auto masks = context.callsOf (Kind::clipToImageAlpha);
        ASSERT_EQ (masks.size(), 1u);
        EXPECT_EQ (masks[0].area, juce::Rectangle<float> (5.0f, 6.0f, 35.0f, 35.0f));
    }
}
