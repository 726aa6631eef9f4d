/*
 * Pins down the geometry, colours and order of what the chrome drawing functions paint. Each test
 * draws through the fixture's graphics object into a recording context, then reads the recorded
 * calls back as filled paths, as all draws or by kind. Recordings accumulate, so the context is
 * cleared wherever a new drawing must be judged alone. Expected rectangles are worked out from the
 * area passed in, with strokes widening the outline they follow. Colours derived through alpha are
 * compared as packed ARGB values.
 */
#include "tests/theme/PainterTestSupport.h"

#include "assets/QuelvoraUIFonts.h"
#include "painters/ChromePrimitives.h"

namespace
{
    using namespace quelvora::test;
    namespace chrome = quelvora::chrome;

    // Fully opaque, so the alpha seen in a recorded colour comes from the drawing function and not
    // from the input.
    const juce::Colour ink (0xff44aa66);

    class ChromeTest : public PainterTest {};

    //==============================================================================
    TEST_F (ChromeTest, AGlyphSitsInTheLargestSquareInsetByEightPercent)
    {
        // 200 x 40: a 40-pixel square centred at x 80, its unit square 33.6 wide from (83.2, 3.2).
        chrome::drawGlyph (g, chrome::glyphPlus, { 0.0f, 0.0f, 200.0f, 40.0f }, ink, 2.0f);

        // JUCE turns a stroke into a filled path, which is why stroked glyphs are found among the
        // fills.
        const auto fills = paths();
        ASSERT_EQ (fills.size(), 1u) << context.describe();
        // Eight percent off each side of the 40-pixel square leaves 0.84 * 40 = 33.6.
        const auto u = 33.6f;
        // The bars run from 0.12 to 0.88 of the unit square, and the 2-pixel stroke adds 1 on each
        // side. That gives x 83.2 + 4.032 - 1 = 86.232, y 6.232 and a side of 25.536 + 2 = 27.536.
        expectRectNear (fills[0].area, { 83.2f + 0.12f * u - 1.0f, 3.2f + 0.12f * u - 1.0f, 0.76f * u + 2.0f, 0.76f * u + 2.0f }, 0.01f);
        EXPECT_EQ (fills[0].colour(), ink);
    }

    TEST_F (ChromeTest, EveryGlyphDrawsInsideItsSquareAndValuesAbove36DrawNothing)
    {
        const juce::Rectangle<float> area { 10.0f, 20.0f, 60.0f, 60.0f };

        for (int glyph = 0; glyph < chrome::glyphCount; ++glyph)
        {
            SCOPED_TRACE (glyph);
            context.clear();
            chrome::drawGlyph (g, static_cast<chrome::Glyph> (glyph), area, ink, 2.0f);
            const auto fills = draws();
            ASSERT_FALSE (fills.empty());

            for (const auto& call : fills)
            {
                // Strokes and pointed joins may spill slightly, so ink up to 1.5 pixels outside
                // the square is accepted.
                EXPECT_TRUE (area.expanded (1.5f).contains (call.area)) << call.describe();
                // An empty rectangle within the square would satisfy the containment check, so it
                // is ruled out separately.
                EXPECT_FALSE (call.area.isEmpty());
            }
        }

        // A zero-sized area leaves nothing visible.
        for (int glyph = 0; glyph < chrome::glyphCount; ++glyph)
        {
            context.clear();
            // Calls may still be recorded for a zero-sized area, but none may cover anything.
            chrome::drawGlyph (g, static_cast<chrome::Glyph> (glyph), { 30.0f, 30.0f, 0.0f, 0.0f }, ink, 2.0f);
            for (const auto& call : draws())
                EXPECT_TRUE (call.area.isEmpty()) << glyph << ": " << call.describe();
        }

        // The zero-sized draws above may have left calls behind, so they are dropped before
        // counting. The three out-of-range values then share one check.
        context.clear();
        for (const int outside : { 37, 100, -1 })
            chrome::drawGlyph (g, static_cast<chrome::Glyph> (outside), area, ink, 2.0f);
        EXPECT_TRUE (draws().empty());
    }

    TEST_F (ChromeTest, FilledOutlinedAndMixedGlyphs)
    {
        const juce::Rectangle<float> area { 0.0f, 0.0f, 100.0f, 100.0f };
        // The unit square of a 100-pixel area: side 84, offset 8. A glyph coordinate t lands at o
        // + t * u.
        const auto u = 84.0f, o = 8.0f;

        // Glyph 3: two sparkles, filled, nothing stroked.
        chrome::drawGlyph (g, chrome::glyphSparkles, area, ink, 2.0f);
        auto fills = paths();
        ASSERT_EQ (fills.size(), 2u);
        // A filled shape gets no stroke allowance. The large sparkle starts at (8, 21.44) and is
        // 67.2 on each side.
        expectRectNear (fills[0].area, { o + 0.0f * u, o + 0.16f * u, 0.8f * u, 0.8f * u }, 0.01f);
        expectRectNear (fills[1].area, { o + 0.62f * u, o + 0.02f * u, 0.36f * u, 0.36f * u }, 0.01f);

        // Glyph 11: one filled bolt, its exact outline.
        context.clear();
        chrome::drawGlyph (g, chrome::glyphLightning, area, ink, 2.0f);
        fills = paths();
        ASSERT_EQ (fills.size(), 1u);
        expectRectNear (fills[0].area, { o + 0.16f * u, o, 0.68f * u, u }, 0.01f);

        // Glyph 5: only the star's stroke, so its outline reaches half a stroke past the points.
        context.clear();
        chrome::drawGlyph (g, chrome::glyphStarOutline, area, ink, 2.0f);
        fills = paths();
        ASSERT_EQ (fills.size(), 1u);
        // A shape kept within the unit square would start no higher than 8, so a top edge above
        // 7.5 shows that the stroke adds width.
        EXPECT_LT (fills[0].area.getY(), o - 0.5f);

        // Glyph 15: the translucent fill, then the outline back in the caller's colour.
        context.clear();
        chrome::drawGlyph (g, chrome::glyphFolderFilled, area, ink, 2.0f);
        fills = paths();
        ASSERT_EQ (fills.size(), 2u);
        // The order matters: the wash has to lie beneath the outline. Finding plain ink in the
        // second path also shows that the reduced alpha was not left active.
        EXPECT_EQ (argb (fills[0].colour()), argb (ink.withAlpha (0.22f)));
        expectRectNear (fills[0].area, { o + 0.04f * u, o + 0.32f * u, 0.92f * u, 0.52f * u }, 0.01f);
        EXPECT_EQ (fills[1].colour(), ink);

        // Glyph 29: staff lines in a plain stroke 0.55 as wide (square ends), the stem with round ends.
        context.clear();
        chrome::drawGlyph (g, chrome::glyphStaff, area, ink, 2.0f);
        fills = paths();
        ASSERT_EQ (fills.size(), 3u);
        // The thin stroke is 2 * 0.55 = 1.1 wide, adding 0.55 above and below. Square ends stop at
        // the line's endpoints, so x and width stay unwidened: x 11.36, width 77.28, height 54.86.
        expectRectNear (fills[0].area, { o + 0.04f * u, o + 0.22f * u - 0.55f, 0.92f * u, 0.64f * u + 1.1f }, 0.01f);
        // Round ends extend the stem by half the full stroke, 1 pixel, at top and bottom as well
        // as sideways: x 50.68, y 17.08, height 49.04.
        expectRectNear (fills[2].area, { o + 0.52f * u - 1.0f, o + 0.12f * u - 1.0f, 2.0f, 0.56f * u + 2.0f }, 0.01f);
    }

    //==============================================================================
    TEST_F (ChromeTest, EmbeddedWellCornerAndLimits)
    {
        // A well only 1.5 pixels high is too flat to draw, however wide it is.
        chrome::drawEmbeddedWell (g, { 0.0f, 0.0f, 100.0f, 1.5f });
        EXPECT_TRUE (draws().empty());

        // The corner radius depends on the height: 11 at 40 high, 8 at 20 high.
        const struct { float height, corner; } cases[] = { { 40.0f, 11.0f }, { 20.0f, 8.0f } };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.height);
            context.clear();
            chrome::drawEmbeddedWell (g, { 10.0f, 10.0f, 200.0f, c.height });
            const auto fills = draws();
            // The body, four rings and the highlight make six; additional draws are tolerated
            // between the first and the last.
            ASSERT_GE (fills.size(), 6u);
            EXPECT_TRUE (isRoundedRect (fills[0], c.corner));
            EXPECT_EQ (argb (fills[0].gradient()->getColour (0)), argb (juce::Colours::black.withAlpha (0.34f)));

            // Four inner-shadow rings inside a rounded clip, then the bottom highlight.
            EXPECT_EQ (context.callsOf (Kind::clipToPath).size(), 1u);
            // The highlight is the bottom pixel row, shortened by one corner radius at each end so
            // it stays on the straight edge. For the 40-high well that is x 21, y 49, width 178.
            EXPECT_EQ (fills.back().area, juce::Rectangle<float> (10.0f + c.corner, 10.0f + c.height - 1.0f, 200.0f - 2 * c.corner, 1.0f));
            EXPECT_EQ (argb (fills.back().colour()), argb (juce::Colours::white.withAlpha (0.08f)));
        }
    }

    TEST_F (ChromeTest, PowerToggleLimitsAndSymbolOnly)
    {
        // Either side below 6 pixels is enough to suppress the toggle, so each is tested with the
        // other side large.
        chrome::drawPowerToggle (g, { 0.0f, 0.0f, 5.9f, 20.0f }, true, ink, 0.0f, false, false);
        chrome::drawPowerToggle (g, { 0.0f, 0.0f, 20.0f, 5.9f }, true, ink, 0.0f, false, false);
        EXPECT_TRUE (draws().empty());

        chrome::drawPowerToggle (g, { 0.0f, 0.0f, 6.0f, 6.0f }, false, ink, 0.0f, false, false);
        ASSERT_FALSE (paths().empty());
        // At the smallest accepted size the first path is a 3-pixel square centred in the 6-pixel
        // area.
        expectRectNear (paths()[0].area, { 1.5f, 1.5f, 3.0f, 3.0f });

        // The last argument of the calls below leaves only the symbol. Switched on, it takes four
        // paths, the last in ink brightened in two steps. Switched off, it takes one whose alpha
        // rises with hover: 0.25 * 0.4 + 0.55 = 0.65.
        const struct { bool on; float hover; size_t strokes; juce::Colour last; } cases[] = {
            { true, 0.0f, 4u, ink.brighter (0.25f).brighter (0.15f) },
            { false, 0.4f, 1u, QuelvoraDesign::colour (QuelvoraDesign::textSecondary).withAlpha (0.25f * 0.4f + 0.55f) },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.on);
            context.clear();
            chrome::drawPowerToggle (g, { 0.0f, 0.0f, 60.0f, 30.0f }, c.on, ink, c.hover, false, true);
            const auto fills = paths();
            ASSERT_EQ (fills.size(), c.strokes) << "only the symbol";
            EXPECT_EQ (argb (fills.back().colour()), argb (c.last));
        }
    }

    TEST_F (ChromeTest, ABadgeTooWideForItsAreaIsClampedToIt)
    {
        const auto font = quelvora::assets::uiFont (12.0f, true);
        chrome::drawBadge (g, { 10, 10, 40, 30 }, "A RATHER LONG STATUS TEXT", ink, font);

        const auto fills = paths();
        ASSERT_GE (fills.size(), 2u);
        // The badge adds 8 pixels to the whole-pixel font height but never outgrows the 30-pixel
        // area.
        const auto height = std::min (30, (int) font.getHeight() + 8);
        // The width is held to the area's 40 pixels. Vertical centring uses integer division, so a
        // height of 20 would start at y 15.
        expectRectNear (fills[0].area, juce::Rectangle<int> (10, 10 + (30 - height) / 2, 40, height).toFloat());
        EXPECT_TRUE (isRoundedRect (fills[0], 0.5f * (float) height));
        EXPECT_EQ (argb (fills[0].colour()), argb (ink.withAlpha (0.14f)));
        EXPECT_EQ (argb (fills[1].colour()), argb (ink.withAlpha (0.55f)));
        // Clamping shortens the text's room but must not remove the text altogether.
        EXPECT_FALSE (context.callsOf (Kind::drawGlyph).empty());

        context.clear();
        chrome::drawBadge (g, { 10, 10, 400, 30 }, "OK", ink, font);
        // With room to spare, the width is the rounded text width plus 18 pixels of padding.
        EXPECT_NEAR (paths()[0].area.getWidth(), (float) juce::roundToInt (font.getStringWidthFloat ("OK")) + 18.0f, 0.001f);
    }

    TEST_F (ChromeTest, BadgeTextReachesSmallTextContrastOnItsWashInEveryTheme)
    {
        // The scanner's count badge is drawn in the primary accent; the blacklist badges in the
        // secondary text colour.
        for (int theme = quelvoraThemeFirst; theme <= quelvoraThemeLast; ++theme)
        {
            // The theme has to be switched before any role colour is looked up, because the lookup
            // depends on it.
            useTheme (theme);

            for (const auto colourRole : { QuelvoraDesign::accentPrimary, QuelvoraDesign::textSecondary })
            {
                const auto colour = QuelvoraDesign::colour (colourRole);
                context.clear();
                chrome::drawBadge (g, { 0, 0, 200, 20 }, "329 plugins active", colour, quelvora::assets::uiFont (10.0f, true));

                const auto glyphs = context.callsOf (Kind::drawGlyph);
                ASSERT_FALSE (glyphs.empty());
                // Contrast is computed against what ends up behind the text: the badge's 14
                // percent wash laid over the theme's background, which is made opaque first.
                const auto wash = palette().bg.withAlpha (1.0f).overlaidWith (colour.withAlpha (0.14f));
                // The colour comes from the recorded glyph, not from the role, so an adjustment
                // the badge makes to its text colour is what gets measured.
                EXPECT_GE (QuelvoraThemePalette::contrastRatio (glyphs.front().colour(), wash), 4.5)
                    << "theme " << theme << ", role " << (int) colourRole;
            }
        }
    }

    TEST_F (ChromeTest, ADisabledEngravedTitleIsDrawnAtFiftyFivePercent)
    {
        const auto font = quelvora::assets::uiFont (20.0f, true);
        const auto& p = palette();

        for (const bool enabled : { true, false })
        {
            SCOPED_TRACE (enabled);
            context.clear();
            chrome::drawEngravedTitle (g, "Title", { 10, 10, 200, 30 }, font, enabled, juce::Justification::centredLeft, 0.8f);
            const auto glyphs = context.callsOf (Kind::drawGlyph);
            // Five letters drawn twice: glyphs 0 to 4 are the emboss and 5 to 9 the fill. The
            // indices below rely on that order.
            ASSERT_EQ (glyphs.size(), 10u) << "the emboss pass and the fill pass";

            // The factor multiplies each pass's own alpha, so a disabled emboss falls from 0.6 to
            // 0.33 and the lower gradient stop from 0.95 to 0.5225.
            const auto m = enabled ? 1.0f : 0.55f;
            EXPECT_EQ (argb (glyphs[0].colour()), argb (juce::Colours::black.withAlpha (0.6f).withMultipliedAlpha (m)));
            const auto* fill = glyphs[5].gradient();
            ASSERT_NE (fill, nullptr);
            EXPECT_EQ (argb (fill->getColour (0)), argb (juce::Colours::white.withMultipliedAlpha (m)));
            EXPECT_EQ (argb (fill->getColour (1)), argb (p.text.interpolatedWith (p.accent, 0.18f).darker (0.08f).withMultipliedAlpha (0.95f * m)));
            // The box's vertical centre is 10 + 30 / 2 = 25. The gradient spans one font height
            // around it, not the full box, so its range follows the letters.
            EXPECT_FLOAT_EQ (fill->point1.y, 25.0f - 0.5f * font.getHeight());
            EXPECT_FLOAT_EQ (fill->point2.y, 25.0f + 0.5f * font.getHeight());
            EXPECT_NEAR (glyphs[0].transform.getTranslationY() - glyphs[5].transform.getTranslationY(), 1.0f, 0.001f) << "the emboss is one pixel lower";
        }
    }
}
