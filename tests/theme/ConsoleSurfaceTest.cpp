/*
 * Checks what QuelvoraDesign::drawConsoleSurface paints by recording its drawing calls and
 * comparing their shapes, gradients and colours with expected values. The fixture turns on full
 * effects at half depth; each test then changes the appearance, accent or size it is about and
 * draws. Layers are picked out of the recording by their gradient stops or their position, not by
 * their order alone. Calls pile up in the context, so it is cleared between drawings that are
 * judged separately.
 */
#include "tests/theme/PainterTestSupport.h"

namespace
{
    using namespace quelvora::test;

    // Larger than the limits for the glaze (24 x 16) and the grain (36 x 18), so size alone leaves
    // out no layer.
    const juce::Rectangle<float> field { 10.0f, 10.0f, 200.0f, 28.0f };

    class ConsoleSurfaceTest : public PainterTest
    {
    protected:
        // Expected values are computed from profile() and palette() as they stand, so a test has
        // to change its settings before it draws.
        ConsoleSurfaceTest()
        {
            fullEffects();
            appearance().depthAmount = 0.5f;
        }

        void useAccent (juce::Colour accent)
        {
            // Starts from a copy of the current palette, so a difference in the glaze comes from
            // the accent alone.
            auto p = palette();
            p.accent = accent;
            ThemeManager::instance().setEffectivePalette (p, false);
        }

        /** The gradient fills with this many stops whose second stop sits at this position. */
        std::vector<RecordedCall> gradientsWithStop (int stops, double position) const
        {
            std::vector<RecordedCall> result;
            // The number of stops is compared first, so position 1 is read only from gradients
            // that have a second stop. The positions are compared with a small tolerance.
            for (const auto& call : gradientFills())
                if (call.gradient()->getNumColours() == stops && std::abs (call.gradient()->getColourPosition (1) - position) < 1e-6)
                    result.push_back (call);
            return result;
        }

        /** The glaze: stops at 0.45 and 0.62. */
        std::vector<RecordedCall> glazes() const { return gradientsWithStop (4, 0.45); }

        /** The outline stroke: one middle stop at 0.48. */
        std::vector<RecordedCall> outlines() const { return gradientsWithStop (3, 0.48); }

        // The ring is known by its left edge: it lies 1.5 inside the field and its 0.8 wide stroke
        // reaches 0.4 back out, so it starts at 10 + 1.1 = 11.1. This finds rings only on a
        // surface drawn at field.
        std::vector<RecordedCall> innerRings() const
        {
            std::vector<RecordedCall> result;
            for (const auto& call : paths())
                if (std::abs (call.area.getX() - (field.getX() + 1.1f)) < 0.001f)
                    result.push_back (call);
            return result;
        }
    };

    //==============================================================================
    TEST_F (ConsoleSurfaceTest, AFieldIsATintedBodyGlazedGrainedAndOutlined)
    {
        const auto& p = palette();
        const auto o = profile().surfaceOpacity;
        const auto c13 = role (QuelvoraDesign::controlFill), c14 = role (QuelvoraDesign::fieldBackground);
        QuelvoraDesign::drawConsoleSurface (g, field, 6.0f, false, true);

        const auto fills = gradientFills();
        ASSERT_GE (fills.size(), 4u) << context.describe();

        // The body has to be the first gradient drawn, as the other layers lie on top of it.
        const auto& body = fills[0];
        EXPECT_TRUE (isRoundedRect (body, 6.0f));
        EXPECT_EQ (body.area, field);
        // Each stop's alpha is scaled by the surface opacity, which is why the body vanishes
        // completely at opacity 0.
        const std::vector<std::pair<double, juce::Colour>> bodyStops {
            { 0.0, c13.interpolatedWith (p.chrome, 0.25f).interpolatedWith (p.text, 0.1f).withAlpha (0.94f * o) },
            { 0.24, c13.withAlpha (0.91f * o) }, { 0.62, c14.withAlpha (0.94f * o) },
            { 0.86, c13.interpolatedWith (p.chrome, 0.12f).withAlpha (0.93f * o) }, { 1.0, c14.withAlpha (0.96f * o) },
        };
        EXPECT_EQ (RecordingGraphicsContext::stopsOf (*body.gradient()), bodyStops);
        EXPECT_EQ (body.gradient()->point2, field.getBottomRight());

        ASSERT_EQ (glazes().size(), 1u);
        // The saturation factor reaches its full 1 at 0.8, as 1.25 x 0.8 = 1. The opacity factor
        // runs only from 0.55 to 1, so the glaze outlasts the body on a see-through surface.
        const auto glaze = juce::jlimit (0.0f, 1.0f, 1.25f * p.accent.getSaturation()) * (0.45f * o + 0.55f) * profile().depth * 0.21f;
        EXPECT_EQ (argb (glazes()[0].gradient()->getColour (0)), argb (p.accent.withRotatedHue (-0.07f).withAlpha (glaze)));

        ASSERT_EQ (textureFills().size(), 1u);
        EXPECT_FLOAT_EQ (textureFills()[0].opacity, o * profile().grain * 0.26f);

        const auto edge = outlines();
        ASSERT_EQ (edge.size(), 1u);
        // Drawn half a pixel inside, a stroke 1 wide ends exactly at the field's edge.
        expectRoundStroke (edge[0], [] { juce::Path r; r.addRoundedRectangle (field.reduced (0.5f), 6.0f); return r; }(), 1.0f);
        EXPECT_EQ (argb (edge[0].gradient()->getColour (0)), argb (p.text.withAlpha (0.34f * o)));

        ASSERT_EQ (innerRings().size(), 1u) << "the highlight ring, 0.8 wide, 1.5 inside";
        // The end point keeps the left x and lies at 10 + 0.45 x 28 = 22.6, so the highlight ends
        // a little above mid-height.
        EXPECT_EQ (innerRings()[0].gradient()->point2, juce::Point<float> (field.getX(), field.getY() + 0.45f * 28.0f));
    }

    TEST_F (ConsoleSurfaceTest, WithoutDepthTheBodyIsFlatAndOnlyTheOutlineStays)
    {
        appearance().depthAmount = 0.0f;
        QuelvoraDesign::drawConsoleSurface (g, field, 6.0f, false, true);

        const auto fills = paths();
        // The two paths are the body and its outline; the count also rules out the inner ring.
        ASSERT_EQ (fills.size(), 2u) << context.describe();
        EXPECT_EQ (fills[0].gradient(), nullptr);
        EXPECT_EQ (argb (fills[0].colour()), argb (role (QuelvoraDesign::controlFill).withMultipliedAlpha (profile().surfaceOpacity)));
        EXPECT_EQ (outlines().size(), 1u);
        EXPECT_TRUE (glazes().empty());
        EXPECT_TRUE (textureFills().empty());
    }

    TEST_F (ConsoleSurfaceTest, TheGlazeAndGrainNeedMoreThanTwentyFourBySixteen)
    {
        // The limits themselves are excluded. Each of the first two cases fails in one direction
        // only, 24 in width and 16 in height, so both limits are tested on their own.
        const struct { float w, h; bool glazed; } cases[] = { { 24.0f, 30.0f, false }, { 60.0f, 16.0f, false }, { 24.5f, 16.5f, true } };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::to_string (c.w) + " x " + std::to_string (c.h));
            context.clear();
            QuelvoraDesign::drawConsoleSurface (g, { 0.0f, 0.0f, c.w, c.h }, 4.0f, false, true);
            EXPECT_EQ (glazes().size(), c.glazed ? 1u : 0u);
        }

        // The grain needs the texture's own 36 x 18 as well.
        context.clear();
        QuelvoraDesign::drawConsoleSurface (g, { 0.0f, 0.0f, 36.0f, 18.0f }, 4.0f, false, true);
        // Here the limit is included: exactly 36 x 18 is enough for the grain.
        EXPECT_EQ (textureFills().size(), 1u);
        appearance().materialEffects = false;
        context.clear();
        QuelvoraDesign::drawConsoleSurface (g, field, 4.0f, false, true);
        // The field is large enough for grain, so its absence comes from the material effects
        // being off.
        EXPECT_TRUE (textureFills().empty());
    }

    TEST_F (ConsoleSurfaceTest, TheGlazeFollowsTheAccentsSaturation)
    {
        useAccent (juce::Colour::fromHSV (0.6f, 0.0f, 0.7f, 1.0f));
        QuelvoraDesign::drawConsoleSurface (g, field, 6.0f, false, true);
        // The layer is left out altogether, not drawn with an alpha of 0.
        EXPECT_TRUE (glazes().empty()) << "a grey accent gives no glaze";

        const auto glazeAlpha = [this] (float saturation)
        {
            useAccent (juce::Colour::fromHSV (0.6f, saturation, 0.7f, 1.0f));
            context.clear();
            QuelvoraDesign::drawConsoleSurface (g, field, 6.0f, false, true);
            const auto found = glazes();
            // The -1 cannot be mistaken for an alpha, which is 0 or more.
            return found.size() == 1 ? (int) found[0].gradient()->getColour (0).getAlpha() : -1;
        };

        // Two missing glazes would compare equal here, but the next check would then fail, since
        // no result is below -1.
        EXPECT_EQ (glazeAlpha (0.8f), glazeAlpha (1.0f)) << "0.8 and above count as full";
        EXPECT_LT (glazeAlpha (0.4f), glazeAlpha (0.8f));
    }

    TEST_F (ConsoleSurfaceTest, ASeeThroughFieldKeepsGlazeFocusWashAndFocusedOutline)
    {
        appearance().surfaceOpacity = 0.0f;
        const auto& p = palette();
        QuelvoraDesign::drawConsoleSurface (g, field, 6.0f, true, true);

        const auto fills = gradientFills();
        EXPECT_EQ (fills[0].gradient()->getColour (0).getAlpha(), 0) << "the body is fully transparent";

        ASSERT_EQ (glazes().size(), 1u);
        // The opacity factor 0.45 x o + 0.55 is down to 0.55 at opacity 0.
        const auto glaze = juce::jlimit (0.0f, 1.0f, 1.25f * p.accent.getSaturation()) * 0.55f * profile().depth * 0.21f;
        EXPECT_EQ (argb (glazes()[0].gradient()->getColour (0)), argb (p.accent.withRotatedHue (-0.07f).withAlpha (glaze)));

        // The focus wash is found by its area, one pixel inside the field on each side; the check
        // below must come before wash is used.
        const auto wash = std::find_if (fills.begin(), fills.end(), [] (const RecordedCall& c) { return c.area == field.reduced (1.0f); });
        ASSERT_NE (wash, fills.end()) << context.describe();
        EXPECT_EQ (argb (wash->gradient()->getColour (0)), argb (p.accent.withAlpha (0.24f)));
        EXPECT_EQ (argb (wash->gradient()->getColour (1)), argb (p.accent.withAlpha (0.045f)));

        const auto edge = outlines();
        ASSERT_EQ (edge.size(), 1u);
        // With focus the outline runs from the plain accent to the outline colour at 0.7, neither
        // scaled by the surface opacity, and its stroke grows from 1 to 1.4.
        EXPECT_EQ (edge[0].gradient()->getColour (0), p.accent);
        EXPECT_EQ (argb (edge[0].gradient()->getColour (2)), argb (role (QuelvoraDesign::outline).withAlpha (0.7f)));
        expectRoundStroke (edge[0], [] { juce::Path r; r.addRoundedRectangle (field.reduced (0.5f), 6.0f); return r; }(), 1.4f);

        // Without focus the outline and the inner ring fade out with the field.
        context.clear();
        QuelvoraDesign::drawConsoleSurface (g, field, 6.0f, false, true);
        // Outline and ring are still drawn, only with an alpha of 0, so the counts stay at 1.
        ASSERT_EQ (outlines().size(), 1u);
        EXPECT_EQ (outlines()[0].gradient()->getColour (0).getAlpha(), 0);
        EXPECT_EQ (outlines()[0].gradient()->getColour (2).getAlpha(), 0);
        ASSERT_EQ (innerRings().size(), 1u);
        EXPECT_EQ (innerRings()[0].gradient()->getColour (0).getAlpha(), 0);
    }

    TEST_F (ConsoleSurfaceTest, ClipAndOutlineRules)
    {
        RecordingGraphicsContext clipped ({ 0, 0, 100, 100 });
        juce::Graphics cg (clipped);
        // The surface starts at x 100, just where the 100 wide clip ends, so nothing may be drawn.
        // The next one overlaps the clip by half a pixel, which is enough.
        QuelvoraDesign::drawConsoleSurface (cg, { 100.0f, 10.0f, 50.0f, 20.0f }, 6.0f, false, true);
        EXPECT_TRUE (clipped.draws().empty());
        QuelvoraDesign::drawConsoleSurface (cg, { 99.5f, 99.5f, 1.0f, 1.0f }, 6.0f, false, true);
        EXPECT_FALSE (clipped.draws().empty()) << "there is no minimum size";

        QuelvoraDesign::drawConsoleSurface (g, field, 6.0f, false, false);
        EXPECT_TRUE (outlines().empty());

        context.clear();
        // Returns a reference, and the 1 written here still holds for the last drawing, where
        // outlinedControls brings the outline and the ring back.
        QuelvoraDesign::controlOutlineDepth() = 1;
        QuelvoraDesign::drawConsoleSurface (g, field, 6.0f, false, true);
        EXPECT_TRUE (outlines().empty());
        EXPECT_TRUE (innerRings().empty());

        appearance().outlinedControls = true;
        context.clear();
        QuelvoraDesign::drawConsoleSurface (g, field, 6.0f, false, true);
        EXPECT_EQ (outlines().size(), 1u);
        EXPECT_EQ (innerRings().size(), 1u);
    }
}
