/*
 * Checks the glow and border painters of QuelvoraDesign by painting into a recording graphics
 * context and reading the recorded calls back. The GlowTest constructor sets known glow and depth
 * values, a test paints through g, and the helpers turn the recorded halo into a radius and a
 * colour to compare with numbers worked out by hand. Appearance, context and outline depth are
 * shared by the paints within a test, so a test that paints several cases clears the context in
 * between and sets again the fields it varies. The expected values are literal products such as
 * 0.88 x intensity, so a change to a painter's constants has to be repeated here.
 */
#include "tests/theme/PainterTestSupport.h"

namespace
{
    using namespace quelvora::test;

    const juce::Colour blue (0xff3366cc);

    // Uses one radius for both corner axes. The tests pass this path to the glow painter and also
    // compare recorded strokes with it, so the input and the expectation share the same geometry.
    juce::Path roundedRect (juce::Rectangle<float> r, float corner)
    {
        juce::Path p;
        p.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), corner, corner);
        return p;
    }

    // Keeps the profile at values where the glow sizes can be worked out by hand. Single tests
    // then change one field, such as glowAmount or depthAmount, before they paint.
    class GlowTest : public PainterTest
    {
    protected:
        GlowTest()
        {
            // Glow 1 and strength 1 make s = 1; with radius and softness 0.2 the halo is 1.3056 x radius.
            fullEffects();
            // These fields are set after fullEffects(), so the numbers below hold whatever that
            // call put there.
            appearance().glowAmount = 1.0f;
            appearance().glowStrength = 1.0f;
            appearance().glowRadius = 0.2f;
            appearance().glowSoftness = 0.2f;
            appearance().depthAmount = 0.5f;
        }

        /** The blur radius of the one halo drawn, from the area DropShadow rendered around the path. */
        int haloRadius (juce::Rectangle<int> pathBox) const
        {
            // Anything but exactly one halo gives -1, which matches no expected radius. A
            // forgotten context.clear() between two paints therefore fails the comparison instead
            // of measuring the wrong halo.
            const auto found = halos();
            if (found.size() != 1)
                return -1;
            // The rendered area starts one pixel further out than the radius. With the box at x =
            // 100 and a radius of 13, the area starts at 86, and 100 - 86 - 1 gives 13.
            return (pathBox.getX() - (int) found[0].area.getX()) - 1;
        }

        /** The colour the halo was filled with (the fill right after the halo's mask). */
        juce::Colour haloColour() const
        {
            // Only the first mask counts. The bound is written i + 1 < size() because size() - 1
            // would wrap round on an empty list, and because the fill after the mask has to exist.
            const auto& calls = context.calls();
            for (size_t i = 0; i + 1 < calls.size(); ++i)
                if (calls[i].kind == Kind::clipToImageAlpha)
                    return calls[i + 1].colour();
            // Without a mask the result is the default colour, transparent black, so a missing
            // halo shows up as a colour mismatch.
            return {};
        }
    };

    // Whole-number edges mean toNearestInt() loses nothing, so haloRadius() measures from the true
    // edge of the box.
    const juce::Rectangle<float> box { 100.0f, 100.0f, 50.0f, 30.0f };

    //==============================================================================
    TEST_F (GlowTest, APathGlowIsAHaloAndABrightenedStroke)
    {
        const auto path = roundedRect (box, 4.0f);
        QuelvoraDesign::drawSoftPathGlow (g, path, blue, 0.5f, 10, -1.0f);

        // Radius 10 x 1.3056 is 13.056, which rounds to 13.
        EXPECT_EQ (haloRadius (box.toNearestInt()), 13) << context.describe();
        EXPECT_EQ (argb (haloColour()), argb (blue.withAlpha (0.88f * 0.5f)));

        const auto strokes = paths();
        ASSERT_EQ (strokes.size(), 1u);
        expectRoundStroke (strokes[0], path, 1.4f);
        // The stroke has its own recipe beside the halo's: the colour is brightened by 0.12 and
        // the alpha is 0.5 x 0.32 = 0.16, against 0.44 for the halo.
        EXPECT_EQ (argb (strokes[0].colour()), argb (blue.brighter (0.12f).withAlpha (0.5f * 0.32f)));
    }

    TEST_F (GlowTest, TheHaloRadiusFollowsTheArgumentWithinSixToForty)
    {
        // The limits act on the scaled radius, not on the argument: 2 becomes 2.6 and is raised to
        // 6, 5 becomes 6.5 and rounds to 7, 15 becomes 19.6 and rounds to 20, and 100 becomes
        // 130.6 and is held at 40.
        const struct { int radius; int halo; } cases[] = { { 0, 6 }, { 2, 6 }, { 5, 7 }, { 10, 13 }, { 15, 20 }, { 100, 40 } };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.radius);
            // Needed in each round, because haloRadius() answers -1 as soon as two halos are on
            // record.
            context.clear();
            QuelvoraDesign::drawSoftPathGlow (g, roundedRect (box, 4.0f), blue, 0.5f, c.radius, -1.0f);
            EXPECT_EQ (haloRadius (box.toNearestInt()), c.halo);
        }
    }

    TEST_F (GlowTest, StrengthAndIntensityLimits)
    {
        // Paints into a context of its own and returns the whole call log as text, so two settings
        // are equal only if their recorded descriptions match. The fixture's context stays empty
        // for the checks further down.
        const auto log = [this] (float intensity, float strength)
        {
            RecordingGraphicsContext c;
            juce::Graphics cg (c);
            QuelvoraDesign::drawSoftPathGlow (cg, roundedRect (box, 4.0f), blue, intensity, 10, strength);
            return c.describe();
        };

        // At strength 1 the product of intensity and s is 0.3, well under the cap of 1 tested
        // below, so the cap cannot hide a difference in strength there.
        EXPECT_EQ (log (0.3f, 5.0f), log (0.3f, 2.0f)) << "strength 5 acts as 2";
        EXPECT_EQ (log (0.3f, std::nanf ("")), log (0.3f, -1.0f)) << "not a number means the profile's strength";
        // A negative strength falls back to the profile, whose glowStrength the fixture set to 1.
        EXPECT_EQ (log (0.3f, -1.0f), log (0.3f, 1.0f));
        EXPECT_NE (log (0.3f, 0.5f), log (0.3f, 1.0f));

        // Past intensity x s = 1 the halo stays at 0.88 and the stroke at 0.32.
        QuelvoraDesign::drawSoftPathGlow (g, roundedRect (box, 4.0f), blue, 3.0f, 10, -1.0f);
        EXPECT_EQ (argb (haloColour()), argb (blue.withAlpha (0.88f)));
        EXPECT_EQ (argb (paths().back().colour()), argb (blue.brighter (0.12f).withAlpha (0.32f)));
        expectRoundStroke (paths().back(), roundedRect (box, 4.0f), 1.4f);
    }

    TEST_F (GlowTest, NothingIsDrawnWithoutGlowStrengthOrShape)
    {
        // Each row switches off a single factor and leaves the others at working values, so a row
        // that draws something names the check that failed.
        const struct { const char* what; float glow; bool emptyPath; float intensity; float strength; } cases[] = {
            { "profile glow 0", 0.0f, false, 0.5f, -1.0f },
            { "empty path", 1.0f, true, 0.5f, -1.0f },
            { "strength 0", 1.0f, false, 0.5f, 0.0f },
            { "intensity 0", 1.0f, false, 0.0f, -1.0f },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            // Set again in each round, or the 0 of the first row would silence the later rows too.
            appearance().glowAmount = c.glow;
            context.clear();
            QuelvoraDesign::drawSoftPathGlow (g, c.emptyPath ? juce::Path() : roundedRect (box, 4.0f), blue, c.intensity, 10, c.strength);
            EXPECT_TRUE (draws().empty()) << context.describe();
        }
    }

    TEST_F (GlowTest, ThemeGlowAddsAFaintFillJustLargerThanTheBox)
    {
        QuelvoraDesign::drawThemeGlow (g, box, blue, 0.5f, 0.0f, 3, -1.0f);

        // glowSize 3: halo radius argument 11, intensity times 0.96.
        EXPECT_EQ (haloRadius (box.toNearestInt()), 14) << context.describe();
        // 0.88 x 0.96 x 0.5 gives an alpha of about 0.42.
        EXPECT_EQ (argb (haloColour()), argb (blue.withAlpha (0.88f * 0.96f * 0.5f)));

        const auto fills = paths();
        ASSERT_EQ (fills.size(), 2u);
        // The stroke of s = 1 is 0.85 + 0.55 wide; the corner shows only in the outline itself.
        const auto width = 0.85f + 0.55f * 1.0f;
        // The first fill is the glow's brightened stroke. A corner of 0 is raised to 1 for the
        // glow path, and the comparison with corner 0.5 below shows that the equality really
        // depends on the corner.
        EXPECT_TRUE (fills[0].path == roundStroked (roundedRect (box, 1.0f), width)) << "corner 0 glows with corner 1";
        EXPECT_FALSE (fills[0].path == roundStroked (roundedRect (box, 0.5f), width));
        // The faint fill reaches 0.85 past each side, from 99.15 to 150.85 across, and its corner
        // grows by the same 0.85 from the 0 passed in.
        expectRectNear (fills[1].area, box.expanded (0.85f));
        EXPECT_TRUE (isRoundedRect (fills[1], 0.85f));
        EXPECT_EQ (argb (fills[1].colour()), argb (blue.withAlpha (0.5f * 0.16f)));
    }

    TEST_F (GlowTest, OutwardGlowAddsAThinOutlineJustOutsideTheBox)
    {
        QuelvoraDesign::drawOutwardThemeGlow (g, box, blue, 0.5f, 0.0f, 1, -1.0f);

        EXPECT_EQ (haloRadius (box.toNearestInt()), 12) << context.describe();
        EXPECT_EQ (argb (haloColour()), argb (blue.withAlpha (0.88f * 0.5f)));

        const auto fills = paths();
        ASSERT_EQ (fills.size(), 2u);
        juce::Path outline;
        // The outline's centre line lies 0.62 outside the box and the stroke is 0.9 wide, so it
        // covers 0.17 to 1.07 beyond the edge and leaves the box itself untouched.
        outline.addRoundedRectangle (box.expanded (0.62f), 0.62f);
        juce::Path expected;
        juce::PathStrokeType (0.9f).createStrokedPath (expected, outline);
        EXPECT_TRUE (fills[1].path == expected);
        EXPECT_EQ (argb (fills[1].colour()), argb (blue.withAlpha (0.15f * 0.5f)));
    }

    TEST_F (GlowTest, GlowSizeIsHeldToOneToFive)
    {
        using Painter = void (*) (juce::Graphics&, juce::Rectangle<float>, juce::Colour, float, float, int, float);
        // The radius argument is 5 + 2 x size for the theme glow and 7 + 2 x size for the outward
        // one. Size 1 gives 7 x 1.3056 = 9.1, so 9, and size 5 outward gives 17 x 1.3056 = 22.2,
        // so 22.
        const struct { const char* what; Painter paint; int glowSize; int halo; } cases[] = {
            { "theme glow, size 0 acts as 1 (radius 7)", QuelvoraDesign::drawThemeGlow, 0, 9 },
            { "theme glow, size 9 acts as 5 (radius 15)", QuelvoraDesign::drawThemeGlow, 9, 20 },
            { "outward glow, size 0 acts as 1 (radius 9)", QuelvoraDesign::drawOutwardThemeGlow, 0, 12 },
            { "outward glow, size 9 acts as 5 (radius 17)", QuelvoraDesign::drawOutwardThemeGlow, 9, 22 },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            context.clear();
            c.paint (g, box, blue, 0.5f, 4.0f, c.glowSize, -1.0f);
            EXPECT_EQ (haloRadius (box.toNearestInt()), c.halo);
        }
    }

    TEST_F (GlowTest, ThemeGlowsNeedFourPixelsTheAccentStandsInForTransparent)
    {
        using Painter = void (*) (juce::Graphics&, juce::Rectangle<float>, juce::Colour, float, float, int, float);

        for (const auto paint : { (Painter) QuelvoraDesign::drawThemeGlow, (Painter) QuelvoraDesign::drawOutwardThemeGlow })
        {
            context.clear();
            // One side is just under four pixels in each call while the other stays large, so
            // width and height are tested separately.
            paint (g, box.withWidth (3.9f), blue, 0.5f, 4.0f, 2, -1.0f);
            paint (g, box.withHeight (3.9f), blue, 0.5f, 4.0f, 2, -1.0f);
            EXPECT_TRUE (draws().empty()) << context.describe();

            paint (g, box, juce::Colours::transparentBlack, 0.5f, 4.0f, 2, -1.0f);
            // Alpha is set to 1 on both sides because the halo's own alpha comes from the
            // intensity; only the hue of the accent is compared.
            EXPECT_EQ (haloColour().withAlpha (1.0f), role (QuelvoraDesign::accentPrimary).withAlpha (1.0f));
        }

        context.clear();
        QuelvoraDesign::drawSoftPathGlow (g, roundedRect (box, 2.0f), {}, 0.5f, 10, -1.0f);
        EXPECT_EQ (haloColour().withAlpha (1.0f), role (QuelvoraDesign::accentPrimary).withAlpha (1.0f));
    }

    TEST_F (GlowTest, ThemeGlowSkipsBoxesWhoseMarginMissesTheClip)
    {
        RecordingGraphicsContext clipped ({ 0, 0, 1000, 1000 });
        juce::Graphics cg (clipped);

        // The clip ends at x = 1000. A box at 1024 is 24 away and skipped, while one at 1023.5 is
        // 23.5 away and still painted, which pins the margin for glow size 2 to half a pixel.
        QuelvoraDesign::drawThemeGlow (cg, box.withX (1024.0f), blue, 0.5f, 4.0f, 2, -1.0f);
        EXPECT_TRUE (clipped.draws().empty());
        QuelvoraDesign::drawThemeGlow (cg, box.withX (1023.5f), blue, 0.5f, 4.0f, 2, -1.0f);
        EXPECT_FALSE (clipped.draws().empty());
    }

    TEST_F (GlowTest, StrengthZeroLeavesOnlyTransparentExtras)
    {
        QuelvoraDesign::drawThemeGlow (g, box, blue, 0.5f, 4.0f, 2, 0.0f);
        QuelvoraDesign::drawOutwardThemeGlow (g, box, blue, 0.5f, 4.0f, 2, 0.0f);

        EXPECT_TRUE (halos().empty());
        // One fill comes from each painter, the faint fill and the thin outline. They are still
        // issued at strength 0, but with alpha 0, and the glow's halo and stroke are left out
        // altogether.
        const auto fills = paths();
        ASSERT_EQ (fills.size(), 2u) << context.describe();
        EXPECT_EQ (fills[0].colour().getAlpha(), 0);
        EXPECT_EQ (fills[1].colour().getAlpha(), 0);
    }

    //==============================================================================
    TEST_F (GlowTest, GradientBorderRunsDiagonallyInsideItsBounds)
    {
        QuelvoraDesign::drawGradientBorder (g, { 10.0f, 10.0f, 100.0f, 40.0f }, 6.0f, blue, 2.0f, 0.8f, false);

        const auto fills = paths();
        ASSERT_EQ (fills.size(), 1u) << context.describe();
        // The path is inset by half the thickness of 2, from 10 to 11, so the stroke's outer edge
        // falls back on the requested bounds.
        expectRoundStroke (fills[0], roundedRect ({ 11.0f, 11.0f, 98.0f, 38.0f }, 6.0f), 2.0f);
        expectRectNear (fills[0].area, { 10.0f, 10.0f, 100.0f, 40.0f });

        const auto* gradient = fills[0].gradient();
        ASSERT_NE (gradient, nullptr);
        EXPECT_FALSE (gradient->isRadial);
        EXPECT_EQ (gradient->point1, juce::Point<float> (11.0f, 11.0f));
        EXPECT_EQ (gradient->point2, juce::Point<float> (109.0f, 49.0f));

        const auto p = profile().depth;
        // The stops below are scaled by the profile's depth, and at depth 0 the border is a flat
        // colour with no gradient to read.
        ASSERT_GT (p, 0.001f);
        const std::vector<std::pair<double, juce::Colour>> stops {
            { 0.0, blue.brighter (p * 0.34f).withAlpha (0.8f) },
            { 0.42, blue.brighter (p * 0.08f).withAlpha (0.8f * 0.94f) },
            { 0.76, blue.darker (p * 0.16f).withAlpha (0.8f * 0.82f) },
            { 1.0, blue.darker (p * 0.42f).withAlpha (0.8f * 0.72f) },
        };
        EXPECT_EQ (RecordingGraphicsContext::stopsOf (*gradient), stops);
        EXPECT_TRUE (halos().empty());
    }

    TEST_F (GlowTest, GradientBorderIsFlatWithoutDepthAndHaloedOnRequest)
    {
        appearance().depthAmount = 0.0f;
        QuelvoraDesign::drawGradientBorder (g, box, 0.0f, blue.withAlpha (0.3f), 1.0f, 0.6f, true);

        EXPECT_EQ (halos().size(), 1u);
        // The halo uses 0.12 of the border's opacity: 0.88 x 0.6 x 0.12 is about 0.063.
        EXPECT_EQ (argb (haloColour()), argb (blue.withAlpha (0.88f * 0.6f * 0.12f)));
        // The glow draws a stroke of its own before the border, so the border is the last path and
        // not the only one.
        const auto stroke = paths().back();
        EXPECT_EQ (stroke.gradient(), nullptr);
        EXPECT_EQ (argb (stroke.colour()), argb (blue.withAlpha (0.6f))) << "the colour's own alpha is replaced";
        expectRoundStroke (stroke, roundedRect (box.reduced (0.5f), 1.0f), 1.0f);

        // Without glow in the profile the border stays and its halo goes.
        appearance().glowAmount = 0.0f;
        context.clear();
        QuelvoraDesign::drawGradientBorder (g, box, 4.0f, blue, 1.0f, 0.6f, true);
        EXPECT_TRUE (halos().empty());
        // A count of one shows that the glow's stroke went together with its halo.
        EXPECT_EQ (paths().size(), 1u);
    }

    TEST_F (GlowTest, GradientBorderInsideAControlPainterNeedsOutlinedControls)
    {
        // The border is left out only when the depth is above 0 and outlined controls are off.
        // Glow is requested in each row, so the undrawn row also shows that the halo is skipped
        // with the border.
        const struct { bool outlined; int depth; bool drawn; } cases[] = {
            { false, 0, true }, { false, 1, false }, { true, 1, true }, { true, 0, true },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::to_string (c.outlined) + " " + std::to_string (c.depth));
            appearance().outlinedControls = c.outlined;
            QuelvoraDesign::controlOutlineDepth() = c.depth;
            context.clear();
            QuelvoraDesign::drawGradientBorder (g, box, 4.0f, blue, 1.0f, 0.6f, true);
            EXPECT_EQ (! draws().empty(), c.drawn) << context.describe();
        }

        // Depth 0 takes the outline rule out of play, so the size alone decides the two calls
        // below.
        QuelvoraDesign::controlOutlineDepth() = 0;
        context.clear();
        QuelvoraDesign::drawGradientBorder (g, box.withWidth (1.9f), 4.0f, blue, 1.0f, 0.6f, false);
        EXPECT_TRUE (draws().empty());
        QuelvoraDesign::drawGradientBorder (g, { 0.0f, 0.0f, 2.0f, 2.0f }, 4.0f, blue, 1.0f, 0.6f, false);
        EXPECT_EQ (draws().size(), 1u) << "a border needs only 2 x 2";
    }
}
