// Scroll bars, progress bars, sliders and group frames of the main look-and-feel.
#include "look_and_feel/QuelvoraLookAndFeel.h"
#include "look_and_feel/QuelvoraLookAndFeelGeometry.h"

#include "tests/theme/PainterTestSupport.h"

#include <gtest/gtest.h>

namespace quelvora::test
{
    namespace
    {
        // Fixture for the bar-like controls: tests pass sizes and positions straight to the
        // drawing methods and check the recorded areas and colours. Progress comes from the
        // argument of drawProgressBar, so value stays at 0 and merely gives the bar something to
        // refer to.
        class MainBarsTest : public PainterTest
        {
        protected:
            QuelvoraLookAndFeel lookAndFeel;
            double value = 0.0;
            // The bar keeps a reference to value, which therefore has to be declared before it.
            juce::ProgressBar bar { value };

            MainBarsTest() { bar.setLookAndFeel (&lookAndFeel); }
            // Runs before the members are destroyed, so the bar lets go of the look-and-feel while
            // that still exists.
            ~MainBarsTest() override { bar.setLookAndFeel (nullptr); }

            /** The fills whose gradient starts in the accent's colour (ignoring alpha). */
            std::vector<RecordedCall> accentGradientFills() const
            {
                // Image draws are skipped, and the first stop's colour separates the progress fill
                // from other gradients in the log, such as the track's.
                std::vector<RecordedCall> result;
                const auto accent = role (QuelvoraDesign::accentPrimary).withAlpha (1.0f);
                for (const auto& call : gradientFills())
                    if (call.kind != Kind::drawImage && argb (RecordingGraphicsContext::stopsOf (*call.gradient()).front().second) == argb (accent))
                        result.push_back (call);
                return result;
            }
        };
    }

    TEST_F (MainBarsTest, AThreePixelScrollBarKeepsAThreePixelRailAndAOnePixelThumb)
    {
        juce::ScrollBar scrollBar (true);
        // A vertical bar 3 wide and 100 high, with a thumb that starts at 20 and is 30 long.
        lookAndFeel.drawScrollbar (g, scrollBar, 0, 0, 3, 100, true, 20, 30, false, false);

        const auto fills = gradientFills();
        ASSERT_GE (fills.size(), 2u) << context.describe();
        // The rail is expected before the thumb, so the indexes also check the painting order. One
        // pixel is left free at each end: 100 - 2 = 98.
        expectRectNear (fills[0].area, { 0.0f, 1.0f, 3.0f, 98.0f });   // the rail, over the bar's full width
        expectRectNear (fills[1].area, { 1.0f, 20.0f, 1.0f, 30.0f });  // the thumb, cut to the inner area
        // Half of the one-pixel width is the largest radius the thumb can have.
        EXPECT_TRUE (isRoundedRect (fills[1], 0.5f));
        // The depth must be back at 0 once a draw returns, so a painter that raises it has to
        // lower it again.
        EXPECT_EQ (QuelvoraDesign::controlOutlineDepth(), 0);

        context.clear();
        // Taking one pixel off each side of a width of 2 leaves 0. In this case and the next one
        // the rail is left out too, as the shared check below expects no drawing at all.
        lookAndFeel.drawScrollbar (g, scrollBar, 0, 0, 2, 100, true, 20, 30, false, false);   // no inner width
        lookAndFeel.drawScrollbar (g, scrollBar, 0, 0, 12, 100, true, 20, 0, false, false);  // no thumb
        EXPECT_TRUE (draws().empty());
    }

    TEST_F (MainBarsTest, IndeterminateBarsMoveWithTheClock)
    {
        using namespace quelvora::lookandfeel;
        const juce::Rectangle<float> inner (3.0f, 4.0f, 100.0f, 6.0f);

        // The segment is 32 wide; its left edge runs from 3 − 32 to 3 + 100 over 1.6 seconds.
        const struct { juce::uint32 ms; float left, width; } segments[] = {
            { 0, 3.0f, 0.0f },          // wholly left of the area: nothing inside
            { 200, 3.0f, 16.5f },       // entering
            { 800, 37.0f, 32.0f },
            { 1500, 94.75f, 8.25f },    // leaving on the right
            { 1600, 3.0f, 0.0f },       // wrapped to the start again
            { 1600 + 800, 37.0f, 32.0f },
        };

        for (const auto& s : segments)
        {
            // At 200 ms an eighth of the cycle has passed: the left edge is at -29 + 132 / 8 =
            // -12.5 and the right one at 19.5. Clipped to the area, which starts at 3, that leaves
            // 16.5. At 1500 ms the left edge is at 94.75 and the area ends at 103, which leaves
            // 8.25.
            const auto segment = indeterminateSegment (inner, s.ms);
            EXPECT_NEAR (segment.getWidth(), s.width, 0.01f) << s.ms;
            // An empty segment has no meaningful left edge, so its width alone is checked.
            if (s.width > 0.0f)
            {
                EXPECT_NEAR (segment.getX(), s.left, 0.01f) << s.ms;
            }
        }

        EXPECT_FLOAT_EQ (indeterminateArcStart (0), 0.0f);
        // One turn takes 1400 ms, so 350 ms is a quarter of it. The next check is one whole turn
        // later plus half a turn, which wraps to pi.
        EXPECT_NEAR (indeterminateArcStart (350), juce::MathConstants<float>::halfPi, 1e-5f);
        EXPECT_NEAR (indeterminateArcStart (1400 + 700), juce::MathConstants<float>::pi, 1e-5f);
    }

    TEST_F (MainBarsTest, LinearProgressFillAndText)
    {
        // Progress 0 fills nothing; progress 1 fills the inner area (the track inset by 2).
        lookAndFeel.drawProgressBar (g, bar, 200, 10, 0.0, {});
        EXPECT_TRUE (accentGradientFills().empty());

        context.clear();
        lookAndFeel.drawProgressBar (g, bar, 200, 10, 1.0, {});
        const auto full = accentGradientFills();
        ASSERT_EQ (full.size(), 1u) << context.describe();
        // The track inset by 2 on each side: 198 - 4 = 194 wide and 6 - 4 = 2 high.
        expectRectNear (full.front().area, { 3.0f, 4.0f, 194.0f, 2.0f });   // track (1, 2, 198, 6)

        // 14 pixels high leaves the track under 16: no text. 18 pixels: the text twice, outside and on the fill.
        context.clear();
        lookAndFeel.drawProgressBar (g, bar, 200, 14, 0.5, "50%");
        EXPECT_TRUE (context.callsOf (Kind::drawGlyph).empty());

        context.clear();
        lookAndFeel.drawProgressBar (g, bar, 200, 18, 0.5, "50%");
        const auto glyphs = context.callsOf (Kind::drawGlyph);
        // The three characters of "50%" painted twice.
        ASSERT_EQ (glyphs.size(), 6u);
        EXPECT_EQ (argb (glyphs.front().colour()), argb (role (QuelvoraDesign::textPrimary)));
        EXPECT_NE (argb (glyphs.back().colour()), argb (role (QuelvoraDesign::textPrimary)));
        // The excluded rectangle keeps the outside copy off the filled part, so the two copies in
        // different colours do not overlap.
        EXPECT_EQ (context.callsOf (Kind::excludeClipRectangle).size(), 1u);
    }

    TEST_F (MainBarsTest, ASquareBarIsCircular)
    {
        lookAndFeel.drawProgressBar (g, bar, 60, 60, 0.25, {});
        const auto strokes = paths();
        ASSERT_GE (strokes.size(), 2u);

        // l = 54, t = 4.86: a track circle of radius 22.14 about (30, 30), stroked 4.86 wide.
        const auto t = 0.09f * 54.0f;
        // The circle's box starts at 30 - 27 + 4.86 = 7.86 and is 54 - 9.72 = 44.28 wide. Half the
        // stroke on each side, 2.43, makes the painted area start at 5.43 and measure 49.14.
        expectRectNear (strokes.front().area, juce::Rectangle<float> (30.0f - 27.0f + t, 30.0f - 27.0f + t, 54.0f - 2.0f * t, 54.0f - 2.0f * t)
                                                  .expanded (t / 2.0f), 0.05f);
        EXPECT_EQ (argb (strokes.front().colour()), argb (role (QuelvoraDesign::fieldBackground)));
        // The track is painted first and the arc over it, so the last path has to be the accent.
        EXPECT_EQ (argb (strokes.back().colour()), argb (role (QuelvoraDesign::accentPrimary)));

        context.clear();
        lookAndFeel.drawProgressBar (g, bar, 60, 60, 0.0, {});
        EXPECT_EQ (paths().size(), 1u) << "no arc for no progress";
    }

    TEST_F (MainBarsTest, SliderEdges)
    {
        juce::Slider rotary (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        rotary.setLookAndFeel (&lookAndFeel);
        lookAndFeel.drawRotarySlider (g, 0, 0, 11, 40, 0.5f, -2.3f, 2.3f, rotary);
        // Looks at the whole log, not just at draws: the method has to return before it touches
        // the context, even though one side is large enough.
        EXPECT_TRUE (context.calls().empty()) << "an 11 by 40 knob draws nothing";
        lookAndFeel.drawRotarySlider (g, 0, 0, 40, 40, 0.5f, -2.3f, 2.3f, rotary);
        EXPECT_FALSE (draws().empty());
        rotary.setLookAndFeel (nullptr);

        juce::Slider vertical (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
        vertical.setLookAndFeel (&lookAndFeel);

        // Width 30, height 104: the track runs from y 4 to 100; its value part is the accent gradient.
        const auto valuePart = [&] (float position)
        {
            // Clearing first makes each result belong to its own position. The returned area is
            // empty as an optional when no fill starts in the expected colour.
            context.clear();
            lookAndFeel.drawLinearSlider (g, 0, 0, 30, 104, position, 0.0f, 0.0f, juce::Slider::LinearVertical, vertical);
            // Repeats the painter's own colour for the top of the value part, so a change there
            // has to be made here as well.
            const auto top = role (QuelvoraDesign::accentPrimary).brighter (0.3f * profile().depth).withAlpha (0.96f);
            std::optional<juce::Rectangle<float>> part;
            for (const auto& call : paths())
                if (call.gradient() != nullptr && argb (RecordingGraphicsContext::stopsOf (*call.gradient()).front().second) == argb (top))
                    part = call.area;
            return part;
        };

        const auto above = valuePart (-20.0f);
        ASSERT_TRUE (above.has_value());
        // A position of -20 lies above the track and is held at its top, so the fill covers all 96
        // pixels from 4 to 100.
        EXPECT_NEAR (above->getY(), 4.0f, 0.01f);
        EXPECT_NEAR (above->getBottom(), 100.0f, 0.01f);

        EXPECT_FALSE (valuePart (140.0f).has_value()) << "below the track nothing is filled";

        // A degenerate track (height 4, so H = 0) still paints without an empty image or a negative fill.
        context.clear();
        lookAndFeel.drawLinearSlider (g, 0, 0, 30, 4, 2.0f, 0.0f, 0.0f, juce::Slider::LinearVertical, vertical);
        // Clamping has to work even where the track has no length; a subtraction that goes below
        // zero would show up here as a negative size.
        for (const auto& call : draws())
            EXPECT_FALSE (call.area.getWidth() < 0.0f || call.area.getHeight() < 0.0f) << call.describe();
        for (const auto& call : images())
            EXPECT_GE (std::min (call.image.getWidth(), call.image.getHeight()), 1);
        EXPECT_EQ (QuelvoraDesign::controlOutlineDepth(), 0);
        vertical.setLookAndFeel (nullptr);
    }

    TEST_F (MainBarsTest, AGroupWithoutATitleDrawsOnlyItsSurface)
    {
        juce::GroupComponent group;
        group.setLookAndFeel (&lookAndFeel);

        lookAndFeel.drawGroupComponentOutline (g, 200, 100, {}, juce::Justification::left, group);
        EXPECT_TRUE (context.callsOf (Kind::drawGlyph).empty());
        ASSERT_FALSE (draws().empty());
        // Without a title the surface starts at the top of the component. With one, as checked
        // below, it starts 11 pixels lower to make room for the text.
        EXPECT_NEAR (draws().front().area.getY(), 0.5f, 0.01f);

        context.clear();
        lookAndFeel.drawGroupComponentOutline (g, 200, 100, "Report", juce::Justification::left, group);
        EXPECT_NEAR (draws().front().area.getY(), 11.5f, 0.01f);
        EXPECT_FALSE (context.callsOf (Kind::drawGlyph).empty());
        group.setLookAndFeel (nullptr);
    }
}
