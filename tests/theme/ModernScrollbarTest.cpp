/*
 * Checks drawModernScrollbar by painting bars into a recording context and finding the rail, the
 * thumb, the borders and the highlight among the recorded fills. Pieces are mostly recognised by
 * their rectangle, and the highlight by being the last fill or by its width, so the order and
 * geometry of the painter matter to these tests. The painter also raises the shared
 * controlOutlineDepth() while it works, which holds back its borders unless outlined controls are
 * on. The last tests check that this depth is in force during the paint and is put back
 * afterwards, even when painting throws.
 */
#include "tests/theme/PainterTestSupport.h"

namespace
{
    using namespace quelvora::test;

    const juce::Colour thumbColour (0xff3388dd);

    /** A context whose path fills throw, as a failing paint would. */
    class ThrowingContext : public RecordingGraphicsContext
    {
    public:
        void fillPath (const juce::Path&, const juce::AffineTransform&) override { throw std::runtime_error ("paint failed"); }
    };

    class ModernScrollbarTest : public PainterTest
    {
    protected:
        /** The scroll bar of a 12 x 200 box with its thumb at 50, 40 long, as the look-and-feels pass it. */
        void verticalBar (bool hover = false, bool drag = false, juce::Colour colour = thumbColour)
        {
            // The track is the 12 x 200 box less 1 on each side, while the thumb is passed at the
            // full width of 12 and is narrowed by the painter.
            QuelvoraDesign::drawModernScrollbar (g, { 1.0f, 1.0f, 10.0f, 198.0f }, { 0.0f, 50.0f, 12.0f, 40.0f }, true, hover, drag, colour);
        }

        /** The fill of a rounded rectangle whose outline is exactly this rectangle. */
        const RecordedCall* fillOf (const std::vector<RecordedCall>& fills, juce::Rectangle<float> r) const
        {
            // Gives the first match, or null if there is none. The pointer refers into the
            // caller's vector, so that vector has to be kept in a variable for as long as the
            // result is used.
            for (const auto& call : fills)
                if (call.kind == Kind::fillPath && std::abs (call.area.getX() - r.getX()) < 0.001f && std::abs (call.area.getY() - r.getY()) < 0.001f
                    && std::abs (call.area.getWidth() - r.getWidth()) < 0.001f && std::abs (call.area.getHeight() - r.getHeight()) < 0.001f)
                    return &call;
            return nullptr;
        }
    };

    //==============================================================================
    TEST_F (ModernScrollbarTest, ATwelveByTwoHundredBar)
    {
        verticalBar();
        const auto fills = paths();

        // The rail takes 0.58 of the track's width, 5.8 of 10, centred at 1 + (10 - 5.8) / 2 =
        // 3.1, with half its width as the corner.
        const auto* rail = fillOf (fills, { 3.1f, 1.0f, 5.8f, 198.0f });
        ASSERT_NE (rail, nullptr) << context.describe();
        EXPECT_TRUE (isRoundedRect (*rail, 2.9f));
        ASSERT_NE (rail->gradient(), nullptr);
        expectPointNear (rail->gradient()->point1, { 3.1f, 1.0f });
        // The rail's gradient runs straight across the bar, while the thumb's below runs from
        // corner to corner.
        expectPointNear (rail->gradient()->point2, { 8.9f, 1.0f });

        // The thumb takes half the track's width, 5 of 10, centred at 3.5, and keeps the position
        // and length it was given.
        const auto* thumb = fillOf (fills, { 3.5f, 50.0f, 5.0f, 40.0f });
        ASSERT_NE (thumb, nullptr);
        EXPECT_TRUE (isRoundedRect (*thumb, 2.5f));
        expectPointNear (thumb->gradient()->point1, { 3.5f, 50.0f });
        expectPointNear (thumb->gradient()->point2, { 8.5f, 90.0f });

        // The highlight: a 0.7-wide line from (4.5, 52.5) to (4.5, 87.5).
        const auto& highlight = fills.back();
        // The line lies 1 inside the thumb's left edge and stops 2.5 short of either end. Its ends
        // add no length, so the area is exactly 35 long.
        expectRectNear (highlight.area, { 4.5f - 0.35f, 52.5f, 0.7f, 35.0f });
        EXPECT_EQ (argb (highlight.colour()), argb (juce::Colours::white.withAlpha (0.055f)));
    }

    TEST_F (ModernScrollbarTest, RailAndThumbAreThreeToSixAcross)
    {
        // Shares of 0.58 and 0.5 are held between 3 and 6: across 4 they give 2.32 and 2, both
        // raised to 3; across 20 they give 11.6 and 10, both cut to 6; across 8 they give 4.64 and
        // 4 unchanged.
        const struct { float across; float rail, thumb; } cases[] = { { 4.0f, 3.0f, 3.0f }, { 20.0f, 6.0f, 6.0f }, { 8.0f, 4.64f, 4.0f } };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.across);
            context.clear();
            // A horizontal bar this time: the rules turn with it.
            QuelvoraDesign::drawModernScrollbar (g, { 0.0f, 0.0f, 300.0f, c.across }, { 100.0f, 0.0f, 60.0f, c.across }, false, false, false, thumbColour);
            const auto fills = paths();
            EXPECT_NE (fillOf (fills, { 0.0f, (c.across - c.rail) / 2.0f, 300.0f, c.rail }), nullptr) << context.describe();
            EXPECT_NE (fillOf (fills, { 100.0f, (c.across - c.thumb) / 2.0f, 60.0f, c.thumb }), nullptr);
        }
    }

    TEST_F (ModernScrollbarTest, EmptyThumbsAndTracksDrawNothingButThumbsOutsideKeepTheRail)
    {
        // A thumb without length, a thumb without width and a track without width. Hover and drag
        // are both on, so the shadow and glows of those states have to stay away as well.
        const struct { juce::Rectangle<float> track, thumb; } empty[] = {
            { { 1, 1, 10, 198 }, { 0, 50, 12, 0 } }, { { 1, 1, 10, 198 }, { 0, 50, 0, 40 } }, { { 1, 1, 0, 198 }, { 0, 50, 12, 40 } },
        };

        for (const auto& c : empty)
            QuelvoraDesign::drawModernScrollbar (g, c.track, c.thumb, true, true, true, thumbColour);
        EXPECT_TRUE (draws().empty()) << context.describe();

        // The track ends at 199, so a thumb at 300 has no part inside it. Unlike an empty thumb,
        // this leaves the rail in place.
        QuelvoraDesign::drawModernScrollbar (g, { 1, 1, 10, 198 }, { 0, 300, 12, 40 }, true, true, true, thumbColour);
        const auto fills = paths();
        ASSERT_EQ (fills.size(), 1u) << "the rail alone; its border needs outlined controls";
        EXPECT_NE (fillOf (fills, { 3.1f, 1.0f, 5.8f, 198.0f }), nullptr);

        appearance().outlinedControls = true;
        context.clear();
        QuelvoraDesign::drawModernScrollbar (g, { 1, 1, 10, 198 }, { 0, 300, 12, 40 }, true, true, true, thumbColour);
        EXPECT_EQ (paths().size(), 2u) << "the rail and its border";
    }

    TEST_F (ModernScrollbarTest, AThumbPastTheEndIsCutAtTheTrack)
    {
        QuelvoraDesign::drawModernScrollbar (g, { 1, 1, 10, 198 }, { 0, 195, 12, 40 }, true, false, false, thumbColour);
        const auto fills = paths();
        // The thumb would run from 195 to 235 and is cut at 199, which leaves 4. The corner is
        // half the shorter side, now the length, so 2 instead of 2.5.
        const auto* thumb = fillOf (fills, { 3.5f, 195.0f, 5.0f, 4.0f });
        ASSERT_NE (thumb, nullptr) << context.describe();
        EXPECT_TRUE (isRoundedRect (*thumb, 2.0f)) << "the corner follows the cut size";
        EXPECT_EQ (fills.back().area.getHeight(), 4.0f) << "4 long: no highlight line, the thumb is last";
    }

    TEST_F (ModernScrollbarTest, TheHighlightNeedsMoreThanTenPixels)
    {
        // Counts highlights by their 0.7 width, which no rail or thumb can have since those are at
        // least 3 across.
        const auto lines = [this] (float length)
        {
            context.clear();
            QuelvoraDesign::drawModernScrollbar (g, { 1, 1, 10, 198 }, { 0, 50, 12, length }, true, false, false, thumbColour);
            const auto fills = paths();
            return std::count_if (fills.begin(), fills.end(), [] (const RecordedCall& c) { return std::abs (c.area.getWidth() - 0.7f) < 0.001f; });
        };

        EXPECT_EQ (lines (10.0f), 0);
        EXPECT_EQ (lines (10.5f), 1);
    }

    TEST_F (ModernScrollbarTest, EachStateHasItsRowOfTheTable)
    {
        // Dragging wins over hovering: the row with both states on equals the row with drag alone.
        const struct { bool hover, drag; float alpha; bool lit; float highlight; } states[] = {
            { false, false, 0.32f, false, 0.055f }, { true, false, 0.46f, true, 0.095f },
            { false, true, 0.58f, true, 0.13f }, { true, true, 0.58f, true, 0.13f },
        };

        // The depth scales how far the stops are brightened and darkened, from 0.34 of the full
        // amount at depth 0 to the full amount at depth 1.
        const auto k = 0.66f * profile().depth + 0.34f;

        for (const auto& s : states)
        {
            SCOPED_TRACE (std::to_string (s.hover) + " " + std::to_string (s.drag));
            context.clear();
            verticalBar (s.hover, s.drag);
            const auto fills = paths();
            const auto* thumb = fillOf (fills, { 3.5f, 50.0f, 5.0f, 40.0f });
            ASSERT_NE (thumb, nullptr);

            // The opacity falls along the thumb together with the shade: at rest, 0.32 goes
            // through 0.307 and 0.262 to 0.23.
            const std::vector<std::pair<double, juce::Colour>> stops {
                { 0.0, thumbColour.brighter (0.34f * k).withAlpha (s.alpha) }, { 0.44, thumbColour.brighter (0.08f * k).withAlpha (0.96f * s.alpha) },
                { 0.78, thumbColour.darker (0.18f * k).withAlpha (0.82f * s.alpha) }, { 1.0, thumbColour.darker (0.42f * k).withAlpha (0.72f * s.alpha) },
            };
            EXPECT_EQ (RecordingGraphicsContext::stopsOf (*thumb->gradient()), stops);
            EXPECT_EQ (! images().empty(), s.lit) << "the soft shadow";
            EXPECT_EQ (argb (fills.back().colour()), argb (juce::Colours::white.withAlpha (s.highlight)));
        }
    }

    TEST_F (ModernScrollbarTest, BordersFollowTheStateWhenOutlinesAreAllowed)
    {
        appearance().outlinedControls = true;
        const struct { bool hover, drag; float thickness, alpha; bool glow; } states[] = {
            { false, false, 0.8f, 0.19f, false }, { true, false, 0.8f, 0.27f, false }, { false, true, 1.0f, 0.34f, true },
        };

        for (const auto& s : states)
        {
            SCOPED_TRACE (std::to_string (s.hover) + " " + std::to_string (s.drag));
            context.clear();
            verticalBar (s.hover, s.drag);
            const auto fills = paths();

            // The thumb's border is stroked inside the visible thumb, its gradient inset by half its width.
            const auto border = std::find_if (fills.begin(), fills.end(), [&] (const RecordedCall& c)
            {
                // The border covers the same rectangle as the thumb's own fill, so the area cannot
                // tell them apart. The gradient's start can: the fill begins at (3.5, 50), a 0.8
                // border at (3.9, 50.4) and a 1.0 border at (4, 50.5).
                return c.gradient() != nullptr && c.gradient()->point1.getDistanceFrom ({ 3.5f + s.thickness / 2, 50.0f + s.thickness / 2 }) < 0.001f;
            });
            ASSERT_NE (border, fills.end()) << context.describe();
            expectRectNear (border->area, { 3.5f, 50.0f, 5.0f, 40.0f });
            // Black serves only to turn the fraction into the same 8-bit alpha that the recorded
            // colour holds.
            EXPECT_EQ (border->gradient()->getColour (0).getAlpha(), juce::Colours::black.withAlpha (s.alpha).getAlpha());

            // Halos: the shadow is an image; the glows and a glowing border are masks.
            const auto masks = halos().size();
            // No masks at rest, one when hovering, and two when dragging, where the border brings
            // a halo of its own.
            EXPECT_EQ (masks, (s.hover || s.drag ? 1u : 0u) + (s.glow ? 1u : 0u));
        }
    }

    TEST_F (ModernScrollbarTest, ATransparentColourMeansTheAccent)
    {
        verticalBar (false, false, juce::Colours::transparentBlack);
        const auto fills = paths();
        const auto* thumb = fillOf (fills, { 3.5f, 50.0f, 5.0f, 40.0f });
        ASSERT_NE (thumb, nullptr);
        const auto k = 0.66f * profile().depth + 0.34f;
        // The bar is at rest, so the accent appears with that state's first stop: brightened by
        // 0.34 x k at alpha 0.32.
        EXPECT_EQ (thumb->gradient()->getColour (0), role (QuelvoraDesign::accentPrimary).brighter (0.34f * k).withAlpha (0.32f));
    }

    TEST_F (ModernScrollbarTest, TheOutlineDepthComesBackOnEveryWayOut)
    {
        // Starting at 2 as well as 0 shows that the earlier value is restored, not simply reset to
        // 0.
        for (const int before : { 0, 2 })
        {
            SCOPED_TRACE (before);
            QuelvoraDesign::controlOutlineDepth() = before;

            verticalBar();
            EXPECT_EQ (QuelvoraDesign::controlOutlineDepth(), before);

            // A thumb of no length makes the painter stop without drawing, which is a different
            // way out from a finished paint.
            QuelvoraDesign::drawModernScrollbar (g, { 1, 1, 10, 198 }, { 0, 50, 12, 0 }, true, false, false, thumbColour);
            EXPECT_EQ (QuelvoraDesign::controlOutlineDepth(), before) << "nothing drawn";

            ThrowingContext failing;
            juce::Graphics fg (failing);
            // The exception leaves through the middle of the painter, so the depth has to be
            // restored during unwinding and not by a statement at the end.
            EXPECT_THROW (QuelvoraDesign::drawModernScrollbar (fg, { 1, 1, 10, 198 }, { 0, 50, 12, 40 }, true, false, false, thumbColour),
                          std::runtime_error);
            EXPECT_EQ (QuelvoraDesign::controlOutlineDepth(), before) << "painting threw";
        }
    }

    TEST_F (ModernScrollbarTest, TheDepthIsRaisedWhileTheBarPaints)
    {
        // A gradient border requested inside the bar is left out unless outlined controls are on,
        // which is how the bar's own rail border behaves with the depth raised.
        appearance().outlinedControls = false;
        verticalBar();
        const auto fills = paths();
        // At depth 0 a gradient border is drawn even with outlined controls off, so a fourth fill
        // here would mean that the depth was not raised.
        EXPECT_EQ (fills.size(), 3u) << "rail, thumb, highlight: " << context.describe();
    }
}
