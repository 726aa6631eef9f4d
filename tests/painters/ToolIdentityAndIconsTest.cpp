/*
 * Draws tool badges and icons into a recording context and checks the geometry that reaches it.
 * Both kinds of drawing are laid out on a 24-unit grid, scaled to the square that fits the given
 * area, while stroke widths follow the square's side within limits. The expected bounds are
 * therefore grid bounds times the scale, widened by half a stroke on each side. Further tests run
 * through the kinds and icons by number, including numbers past the last one and areas too small
 * to draw in.
 */
#include "tests/theme/PainterTestSupport.h"

#include "painters/QuelvoraToolIdentity.h"
#include "painters/QuelvoraVectorUI.h"

namespace
{
    using namespace quelvora::test;
    using IdentityKind = QuelvoraToolIdentity::Kind;

    class IdentityTest : public PainterTest {};

    //==============================================================================
    TEST_F (IdentityTest, ABadgeIsARoundedSquareWithItsEmblemInTheMiddle)
    {
        QuelvoraToolIdentity::draw (g, { 0.0f, 0.0f, 60.0f, 40.0f }, QuelvoraToolIdentity::signalChain);
        const auto fills = paths();
        ASSERT_EQ (fills.size(), 4u) << "body, outline, ink stroke, mark fill: " << context.describe();

        // A 39-pixel square (40 - 1) centred horizontally at 10.5, corner 0.22 x 40.
        expectRectNear (fills[0].area, { 10.5f, 0.5f, 39.0f, 39.0f });
        EXPECT_TRUE (isRoundedRect (fills[0], 8.8f));
        EXPECT_EQ (argb (fills[1].colour()), argb (role (QuelvoraDesign::accentPrimary).withAlpha (0.42f)));

        // The emblem: 23.4 pixels in the middle (39 - 2 x 7.8), its strokes 1.6 pixels wide.
        const auto& inkStroke = fills[2];
        EXPECT_EQ (inkStroke.transform, juce::AffineTransform::scale (23.4f / 24.0f).translated (10.5f + 7.8f, 0.5f + 7.8f));
        // Strokes span grid x 1.5 to 22.5 and y 7.5 to 16.5. At scale 0.975 the left edge is 18.3
        // + 1.4625 - 0.8 = 18.9625 and the width 20.475 + 1.6 = 22.075.
        expectRectNear (inkStroke.area, { 18.3f + 1.5f * 0.975f - 0.8f, 8.3f + 7.5f * 0.975f - 0.8f, 21.0f * 0.975f + 1.6f, 9.0f * 0.975f + 1.6f }, 0.01f);
        const auto& markFill = fills[3];
        // A fill has no stroke around it, so no 0.8 is taken off: it starts at 31.4625 and is 5.85
        // wide.
        expectRectNear (markFill.area, { 18.3f + 13.5f * 0.975f, 8.3f + 7.5f * 0.975f, 6.0f * 0.975f, 9.0f * 0.975f }, 0.01f);
        EXPECT_EQ (markFill.colour(), role (QuelvoraDesign::accentPrimary).brighter (0.28f));
        // The drawing is enclosed in a saved state, so what it changes in the context does not
        // carry over to the caller.
        EXPECT_EQ (context.calls().front().kind, Kind::saveState);
        EXPECT_EQ (context.calls().back().kind, Kind::restoreState);
    }

    TEST_F (IdentityTest, TheStrokeIsHeldToOneAndFourTenthsToTwoAndThreeTenthsPixels)
    {
        // A side of 50 gives 2.0, which is 0.04 of it. By that measure 20 would give 0.8 and 80
        // would give 3.2, so these two cases meet the lower and the upper limit.
        const struct { float side, pixels; } cases[] = { { 20.0f, 1.4f }, { 80.0f, 2.3f }, { 50.0f, 2.0f } };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.side);
            context.clear();
            QuelvoraToolIdentity::draw (g, { 0.0f, 0.0f, c.side, c.side }, QuelvoraToolIdentity::signalChain);
            const auto b = c.side - 1.0f, size = 0.6f * b, scale = size / 24.0f;
            // The emblem is 21 grid units wide plus one whole stroke. For a side of 20: scale 0.6
            // x 19 / 24 = 0.475, so 9.975 + 1.4 = 11.375.
            EXPECT_NEAR (paths()[2].area.getWidth(), 21.0f * scale + c.pixels, 0.01f);
        }
    }

    TEST_F (IdentityTest, EveryKindDrawsInsideItsSquareAndLargerValuesDrawKindZero)
    {
        const auto record = [] (RecordingGraphicsContext& c, int kind)
        {
            juce::Graphics cg (c);
            QuelvoraToolIdentity::draw (cg, { 0.0f, 0.0f, 48.0f, 48.0f }, static_cast<IdentityKind> (kind));
        };
        const auto log = [&] (int kind)
        {
            // A fresh context for each log, so that two logs differ only by what the kinds draw.
            RecordingGraphicsContext c;
            record (c, kind);
            return c.describe();
        };

        for (int kind = 0; kind <= 10; ++kind)
        {
            SCOPED_TRACE (kind);
            RecordingGraphicsContext c;
            record (c, kind);
            const auto fills = c.draws();
            EXPECT_GE (fills.size(), 4u);
            for (const auto& call : fills)
                EXPECT_TRUE (juce::Rectangle<float> (0.0f, 0.0f, 48.0f, 48.0f).contains (call.area)) << call.describe();
        }

        EXPECT_EQ (log (11), log (0));
        EXPECT_EQ (log (1000), log (0));
        // Shows that the logs can tell two emblems apart; without it, the equalities above would
        // also hold if every kind drew the same.
        EXPECT_NE (log (4), log (0));

        context.clear();
        // An area without width leaves no call at all, not even the saving and restoring of the
        // state.
        QuelvoraToolIdentity::draw (g, { 0.0f, 0.0f, 0.0f, 40.0f }, QuelvoraToolIdentity::faders);
        EXPECT_TRUE (context.calls().empty());
    }

    //==============================================================================
    TEST_F (IdentityTest, IconsAreStrokedIntoTheirSquare)
    {
        // 20 x 20: margin 1.6, grid scale 16.8 / 24 = 0.7, stroke 1.2. The magnifier spans grid 3..21.
        QuelvoraVectorUI::drawIcon (g, { 0.0f, 0.0f, 20.0f, 20.0f }, QuelvoraVectorUI::magnifier, juce::Colours::red);
        auto fills = paths();
        ASSERT_EQ (fills.size(), 1u);
        expectRectNear (fills[0].area, { 1.6f + 3 * 0.7f - 0.6f, 1.6f + 3 * 0.7f - 0.6f, 18 * 0.7f + 1.2f, 18 * 0.7f + 1.2f }, 0.1f);
        EXPECT_EQ (fills[0].colour(), juce::Colours::red);

        // 50 x 50: the stroke stops at 2 (0.06 x 50 = 3).
        context.clear();
        QuelvoraVectorUI::drawIcon (g, { 0.0f, 0.0f, 50.0f, 50.0f }, QuelvoraVectorUI::magnifier, juce::Colours::red);
        // The margin is 4, 0.08 of the side, which leaves 42 for the grid: scale 1.75, left edge 4
        // + 5.25 - 1 = 8.25, width 31.5 + 2 = 33.5.
        const auto scale = 42.0f / 24.0f;
        expectRectNear (paths()[0].area, { 4.0f + 3 * scale - 1.0f, 4.0f + 3 * scale - 1.0f, 18 * scale + 2.0f, 18 * scale + 2.0f }, 0.15f);

        context.clear();
        // Two refusals share one check: a square too narrow to draw in, and a number just past the
        // last icon, 7. Unlike a badge's kind, an unknown icon does not fall back to the first.
        QuelvoraVectorUI::drawIcon (g, { 0.0f, 0.0f, 1.5f, 10.0f }, QuelvoraVectorUI::folder, juce::Colours::red);
        QuelvoraVectorUI::drawIcon (g, { 0.0f, 0.0f, 20.0f, 20.0f }, static_cast<QuelvoraVectorUI::Icon> (8), juce::Colours::red);
        EXPECT_TRUE (draws().empty());

        for (int icon = 0; icon < 8; ++icon)
        {
            SCOPED_TRACE (icon);
            context.clear();
            // The square is set off from the origin, so an icon that ignored its position would
            // fall outside it.
            QuelvoraVectorUI::drawIcon (g, { 10.0f, 10.0f, 30.0f, 30.0f }, static_cast<QuelvoraVectorUI::Icon> (icon), juce::Colours::red);
            fills = paths();
            ASSERT_EQ (fills.size(), 1u) << "one stroke, never a fill";
            EXPECT_TRUE (juce::Rectangle<float> (10.0f, 10.0f, 30.0f, 30.0f).contains (fills[0].area)) << fills[0].describe();
        }
    }
}
