/*
 * Records what surfaces, materials and dialog surfaces paint, then searches the recording for the
 * single layers. Many layers are found by a trait, such as the start point of a gradient, an exact
 * area or a radial fill, so these traits have to stay distinct for the helpers to work. A material
 * is expected to paint the surface of its level first and put its own layers on top, which is
 * proved by comparing recordings as text. The painters read shared state such as the appearance,
 * so a test sets that up before it paints.
 */
#include "tests/theme/PainterTestSupport.h"

#include "theme/PopupGlassContext.h"

#include <cmath>

namespace
{
    using namespace quelvora::test;
    using Level = QuelvoraDesign::SurfaceLevel;
    using Material = QuelvoraDesign::MaterialRole;

    const juce::Rectangle<float> area { 20.0f, 30.0f, 200.0f, 60.0f };

    class SurfaceTest : public PainterTest
    {
    protected:
        SurfaceTest()
        {
            fullEffects();
            // The amounts are set after fullEffects() so that they hold whatever it chooses. Depth
            // has to be above zero for the tests that read gradient stops: at zero the body is a
            // plain fill and borders() finds nothing.
            appearance().depthAmount = 0.5f;
            appearance().glossAmount = 0.5f;
            appearance().glowAmount = 0.5f;
        }

        // Strength of the gloss lines: 1 at a profile gloss of 0.068, then rising more slowly than
        // the gloss itself until it is held at 2.6, from a gloss of about 0.57.
        float glossK() const { return std::min (2.6f, std::pow (profile().gloss / 0.068f, 0.45f)); }

        /** The path fills whose gradient starts at the given point, in order. */
        std::vector<RecordedCall> gradientsFrom (juce::Point<float> start) const
        {
            std::vector<RecordedCall> result;
            // The start point tells the layers apart: body, wash and top highlight start at the
            // area's corner, the border half a pixel further in, the tinted materials' gloss fill
            // one pixel in, and the line highlight at the middle of the top edge.
            for (const auto& call : paths())
                if (call.gradient() != nullptr && call.gradient()->point1.getDistanceFrom (start) < 0.001f)
                    result.push_back (call);
            return result;
        }

        /** The body: the first fill of the whole area that starts at its corner. */
        const RecordedCall* body (const std::vector<RecordedCall>& fills) const
        {
            // The pointer leads into fills, so the caller must keep that list in a variable while
            // using it. A fill without a gradient also counts, which is what lets a flat surface
            // be found.
            for (const auto& call : fills)
                if (call.kind == Kind::fillPath && call.area == area
                    && (call.gradient() == nullptr || call.gradient()->point1 == area.getTopLeft()))
                    return &call;
            return nullptr;
        }

        /** The outer border: a gradient stroke of the area's outline, its gradient inset by half the width. */
        std::vector<RecordedCall> borders (juce::Rectangle<float> bounds, float width = 1.0f) const
        {
            // A 1 wide border of the area starts at (20.5, 30.5); the 1.5 wide focus ring, asked
            // for as area.reduced (1.0f), starts at (21.75, 31.75). A flat border has no gradient
            // and is not found.
            return gradientsFrom (bounds.getTopLeft() + juce::Point<float> (width, width) * 0.5f);
        }

        // Paints into a context of its own, so the fixture's recording is untouched and two
        // painters can be compared from an empty start.
        std::string logOf (std::function<void (juce::Graphics&)> paint) const
        {
            RecordingGraphicsContext c;
            juce::Graphics cg (c);
            paint (cg);
            return c.describe().toStdString();
        }
    };

    //==============================================================================
    TEST_F (SurfaceTest, EachLevelDrawsItsRowOfTheTable)
    {
        // b, d, m and e are colour shares, each multiplied by the profile's depth: b brightens the
        // first stop, m mixes in the accent at 0.46, e darkens at 0.78 and d darkens the last
        // stop. border is the border's alpha and texture the grain's share.
        struct Row { Level level; QuelvoraDesign::ColourRole fill; bool shadow; float border, texture, b, d, m, e; bool highlight, darkLine; };
        // The last two rows are values outside the named levels; they take the low surface's fill
        // and highlight, but a border of 0.82 and a texture share of 0.28.
        const Row rows[] = {
            { QuelvoraDesign::levelBase, QuelvoraDesign::dialogBackground, false, 0.22f, 0.22f, 0.018f, 0.03f, 0.008f, 0.012f, false, false },
            { QuelvoraDesign::levelLow, QuelvoraDesign::surfaceLow, false, 0.4f, 0.32f, 0.018f, 0.03f, 0.008f, 0.012f, true, false },
            { QuelvoraDesign::levelInset, QuelvoraDesign::surfaceInset, false, 0.5f, 0.18f, 0.018f, 0.03f, 0.008f, 0.012f, false, true },
            { QuelvoraDesign::levelRaised, QuelvoraDesign::surfaceRaised, true, 0.66f, 0.4f, 0.04f, 0.07f, 0.018f, 0.028f, true, false },
            { QuelvoraDesign::levelFloating, QuelvoraDesign::surfaceHigh, true, 0.82f, 0.4f, 0.04f, 0.07f, 0.018f, 0.028f, true, false },
            { static_cast<Level> (5), QuelvoraDesign::surfaceLow, false, 0.82f, 0.28f, 0.018f, 0.03f, 0.008f, 0.012f, true, false },
            { static_cast<Level> (-1), QuelvoraDesign::surfaceLow, false, 0.82f, 0.28f, 0.018f, 0.03f, 0.008f, 0.012f, true, false },
        };

        for (const int theme : { darkTheme, lightTheme })
        {
            useTheme (theme);
            const auto p = profile();
            const auto light = palette().isLight;

            for (const auto& row : rows)
            {
                SCOPED_TRACE ("theme " + std::to_string (theme) + " level " + std::to_string ((int) row.level));
                context.clear();
                QuelvoraDesign::drawSurface (g, area, row.level, false, 6.0f);
                const auto fills = draws();

                EXPECT_EQ (! images().empty(), row.shadow);
                if (row.shadow)
                {
                    EXPECT_EQ (fills.front().kind, Kind::drawImage) << "the shadow lies under everything";
                }

                const auto* b = body (fills);
                ASSERT_NE (b, nullptr) << context.describe();
                ASSERT_NE (b->gradient(), nullptr);
                EXPECT_TRUE (isRoundedRect (*b, 6.0f));
                const auto fill = role (row.fill);
                const std::vector<std::pair<double, juce::Colour>> stops {
                    { 0.0, fill.brighter (row.b * p.depth) }, { 0.46, fill.interpolatedWith (palette().accent, row.m * p.depth) },
                    { 0.78, fill.darker (row.e * p.depth) }, { 1.0, fill.darker (row.d * p.depth) },
                };
                EXPECT_EQ (RecordingGraphicsContext::stopsOf (*b->gradient()), stops);
                EXPECT_EQ (b->gradient()->point2, area.getBottomRight());

                const auto textures = textureFills();
                ASSERT_EQ (textures.size(), 1u);
                EXPECT_FLOAT_EQ (textures[0].opacity, row.texture * p.grain * (light ? 0.72f : 1.0f));

                const auto border = borders (area);
                ASSERT_EQ (border.size(), 1u);
                EXPECT_EQ (argb (border[0].gradient()->getColour (0)), argb (role (QuelvoraDesign::outline).brighter (p.depth * 0.34f).withAlpha (row.border)));

                const auto radial = std::count_if (fills.begin(), fills.end(), [] (const RecordedCall& c) { return c.gradient() && c.gradient()->isRadial; });
                EXPECT_EQ (radial > 0, row.highlight);

                const auto lines = context.callsOf (Kind::fillRect);
                EXPECT_EQ (lines.size(), row.darkLine ? 1u : 0u);
                if (row.darkLine && ! lines.empty())
                {
                    // The line is inset by the corner radius, 20 + 6 and 200 - 2 x 6, and lies two
                    // rows below the top at 30 + 2.
                    EXPECT_EQ (lines[0].area, juce::Rectangle<float> (26.0f, 32.0f, 188.0f, 1.0f));
                    EXPECT_EQ (argb (lines[0].colour()), argb (juce::Colours::black.withAlpha (light ? 0.1f : 0.24f)));
                }
            }
        }
    }

    TEST_F (SurfaceTest, TheWashAndHighlightFollowTheGradientBody)
    {
        QuelvoraDesign::drawSurface (g, area, QuelvoraDesign::levelRaised, false, 6.0f);
        const auto p = profile();
        const auto& pal = palette();

        // The gradients that start at the corner come in paint order: body at 0, wash at 1, top
        // highlight at 2.
        const auto inner = gradientsFrom (area.getTopLeft());
        ASSERT_GE (inner.size(), 3u) << context.describe();

        // The wash lies one pixel inside the body, from the accent to a transparent hot colour.
        const auto& wash = inner[1];
        // Although the wash is inset by 1, its gradient still starts at the body's corner; its
        // radius shrinks with the inset, from 6 to 5.
        expectRectNear (wash.area, area.reduced (1.0f));
        EXPECT_TRUE (isRoundedRect (wash, 5.0f));
        const std::vector<std::pair<double, juce::Colour>> washStops {
            { 0.0, pal.accent.withAlpha (0.045f * p.depth) }, { 0.55, pal.accent2.withAlpha (0.02f * p.depth) }, { 1.0, pal.hot.withAlpha (0.0f) },
        };
        EXPECT_EQ (RecordingGraphicsContext::stopsOf (*wash.gradient()), washStops);

        // The highlight reaches 0.45 of the height, here 27 pixels, at 0.055 x k in a dark theme.
        const auto highlight = gradientsFrom ({ area.getX(), area.getY() });
        const auto& top = highlight[2];
        EXPECT_EQ (top.gradient()->point2, juce::Point<float> (area.getX(), area.getY() + 27.0f));
        EXPECT_EQ (argb (top.gradient()->getColour (0)), argb (juce::Colours::white.withAlpha (0.055f * glossK())));
        expectRectNear (top.area, area.reduced (0.5f));

        // This gradient runs from the middle of the top edge, (120, 30), to the right corner, so
        // the line changes evenly towards both sides; it is shortened by the radius of 6 at each
        // end.
        const auto radial = gradientsFrom (area.getCentre().withY (area.getY()));
        ASSERT_EQ (radial.size(), 1u);
        EXPECT_TRUE (radial[0].gradient()->isRadial);
        EXPECT_EQ (radial[0].gradient()->point2, area.getTopRight());
        expectRectNear (radial[0].area, { 26.0f, 30.25f, 188.0f, 1.0f });
    }

    TEST_F (SurfaceTest, HighlightNeedsTenPixelsAndTheDarkLineRoundsHalvesToEven)
    {
        const auto radials = [this]
        {
            const auto fills = draws();
            return std::count_if (fills.begin(), fills.end(), [] (const RecordedCall& c) { return c.gradient() && c.gradient()->isRadial; });
        };

        QuelvoraDesign::drawSurface (g, area.withHeight (9.9f), QuelvoraDesign::levelLow, false, 4.0f);
        EXPECT_EQ (radials(), 0);
        context.clear();
        QuelvoraDesign::drawSurface (g, area.withHeight (10.0f), QuelvoraDesign::levelLow, false, 4.0f);
        EXPECT_EQ (radials(), 1);

        // Rounding happens before the two rows are added: 10.5 goes to the even 10 and gives 12,
        // 11.5 goes to the even 12 and gives 14. Rounding halves up would give 13 for the first.
        const struct { float y; float row; } cases[] = { { 10.5f, 12.0f }, { 11.5f, 14.0f }, { 10.4f, 12.0f } };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.y);
            context.clear();
            QuelvoraDesign::drawSurface (g, area.withY (c.y), QuelvoraDesign::levelInset, false, 4.0f);
            const auto lines = context.callsOf (Kind::fillRect);
            ASSERT_EQ (lines.size(), 1u);
            EXPECT_EQ (lines[0].area.getY(), c.row);
            EXPECT_EQ (radials(), 0) << "level 2 never gets the highlight";
        }
    }

    TEST_F (SurfaceTest, CornerRadiusIsHeldToOneAndAHalfToEight)
    {
        const struct { float requested, drawn; } cases[] = { { 0.5f, 1.5f }, { 20.0f, 8.0f }, { 5.0f, 5.0f } };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.requested);
            context.clear();
            QuelvoraDesign::drawSurface (g, area, QuelvoraDesign::levelLow, false, c.requested);
            const auto fills = draws();
            const auto* b = body (fills);
            ASSERT_NE (b, nullptr);
            EXPECT_TRUE (isRoundedRect (*b, c.drawn));
        }
    }

    TEST_F (SurfaceTest, SeeThroughSurfacesAreOnlyTheirFocusOutline)
    {
        // With an opacity of 0 the levels that follow it lose shadow, fill, texture and border, so
        // an unfocused surface records no draw at all.
        appearance().surfaceOpacity = 0.0f;

        for (const auto level : { QuelvoraDesign::levelLow, QuelvoraDesign::levelRaised, QuelvoraDesign::levelFloating })
        {
            SCOPED_TRACE ((int) level);
            context.clear();
            QuelvoraDesign::drawSurface (g, area, level, false, 6.0f);
            EXPECT_TRUE (draws().empty()) << context.describe();

            // The context is not cleared first: the check above has shown that the unfocused
            // surface added no draws, so everything found now comes from the focused one.
            QuelvoraDesign::drawSurface (g, area, level, true, 6.0f);
            EXPECT_TRUE (images().empty());
            EXPECT_TRUE (textureFills().empty());
            const auto strokes = gradientFills();
            ASSERT_EQ (strokes.size(), 2u) << context.describe();
            const auto focusColour = role (QuelvoraDesign::focusOutline);
            EXPECT_EQ (strokes[0].area, area) << "the outer border";
            // Setting both alphas to 1 compares only the red, green and blue of the border and
            // leaves its alpha out.
            EXPECT_EQ (strokes[0].gradient()->getColour (0).withAlpha (1.0f), focusColour.brighter (profile().depth * 0.34f).withAlpha (1.0f));
            expectRectNear (strokes[1].area, area.reduced (1.0f)) ;
            EXPECT_EQ (strokes[1].gradient()->getColour (0).getAlpha(), juce::Colours::black.withAlpha (0.88f).getAlpha()) << "the focus ring";
        }

        // Levels 0 and 2 keep their full fill; level 0's border vanishes with the opacity, level 2's stays.
        const struct { Level level; QuelvoraDesign::ColourRole fill; float borderAlpha; } full[] = {
            { QuelvoraDesign::levelBase, QuelvoraDesign::dialogBackground, 0.0f },
            { QuelvoraDesign::levelInset, QuelvoraDesign::surfaceInset, 0.5f },
        };

        for (const auto& f : full)
        {
            SCOPED_TRACE ((int) f.level);
            context.clear();
            QuelvoraDesign::drawSurface (g, area, f.level, false, 6.0f);
            const auto fills = draws();
            const auto* b = body (fills);
            ASSERT_NE (b, nullptr);
            EXPECT_EQ (b->gradient()->getColour (0).getAlpha(), role (f.fill).getAlpha());
            const auto border = borders (area);
            // Even at alpha 0 the base level still strokes its border, so one border is expected
            // for both levels and only its alpha differs.
            ASSERT_EQ (border.size(), 1u);
            EXPECT_EQ (border[0].gradient()->getColour (0).getAlpha(), juce::Colours::black.withAlpha (f.borderAlpha).getAlpha());
        }
    }

    TEST_F (SurfaceTest, FlatWithoutDepthAndNoTextureWithoutMaterialEffects)
    {
        appearance().depthAmount = 0.0f;
        QuelvoraDesign::drawSurface (g, area, QuelvoraDesign::levelRaised, false, 6.0f);

        const auto fills = draws();
        const auto* b = body (fills);
        ASSERT_NE (b, nullptr);
        // With depth 0 the four stops would all equal the role's colour, and the body is one plain
        // fill of that colour.
        EXPECT_EQ (b->gradient(), nullptr);
        EXPECT_EQ (b->colour(), role (QuelvoraDesign::surfaceRaised));
        EXPECT_TRUE (gradientsFrom (area.getTopLeft()).size() == 1u) << "only the highlight, no wash";
        // borders() looks for gradients only, so this says that the border has none, not that it
        // is missing.
        EXPECT_EQ (borders (area).size(), 0u) << "a flat border has no gradient";

        // The grain is a material effect: without them no painter lays it, whatever the grain.
        appearance().materialEffects = false;
        // Depth goes back up so that only the missing material effects can account for the missing
        // textures.
        appearance().depthAmount = 0.5f;
        context.clear();

        // Even levels are painted with focus and odd ones without, so that focus layers are
        // covered too.
        for (int level = 0; level <= 4; ++level)
            QuelvoraDesign::drawSurface (g, area, static_cast<Level> (level), level % 2 == 0, 6.0f);
        for (int material = 0; material <= 11; ++material)
            QuelvoraDesign::drawMaterial (g, area, static_cast<Material> (material), false, 6.0f);

        // Guards against an empty pass: the texture check below would also succeed if nothing had
        // been painted.
        EXPECT_FALSE (draws().empty());
        EXPECT_TRUE (textureFills().empty());
    }

    TEST_F (SurfaceTest, FocusAddsAGlowUnderneathAndARingOnTop)
    {
        QuelvoraDesign::drawSurface (g, area, QuelvoraDesign::levelLow, true, 6.0f);
        const auto fills = draws();

        ASSERT_FALSE (halos().empty());
        const auto& calls = context.calls();
        // The glow shows up as clipToImageAlpha calls. Both searches run over the same list of
        // calls, so that the two positions can be compared as paint order.
        const auto firstHalo = std::find_if (calls.begin(), calls.end(), [] (const RecordedCall& c) { return c.kind == Kind::clipToImageAlpha; });
        const auto bodyCall = std::find_if (calls.begin(), calls.end(), [] (const RecordedCall& c)
                                            { return c.kind == Kind::fillPath && c.area == area && c.gradient() && c.gradient()->point1 == area.getTopLeft(); });
        EXPECT_LT (firstHalo - calls.begin(), bodyCall - calls.begin()) << "the glow lies under the fill";

        const auto ring = fills.back();
        // The 1.5 wide ring runs along an outline inset by 1 and then by half its width, 0.75, so
        // its outer edge lies exactly one pixel inside the area. Being the last draw, it lies over
        // the border and the highlight.
        expectRoundStroke (ring, [] { juce::Path p; p.addRoundedRectangle (area.reduced (1.0f).reduced (0.75f), 5.5f); return p; }(), 1.5f);
        EXPECT_EQ (ring.gradient()->getColour (0).getAlpha(), juce::Colours::black.withAlpha (0.88f).getAlpha());
    }

    TEST_F (SurfaceTest, InsideAControlPainterOutlinesNeedOutlinedControls)
    {
        // A depth of 1 makes the painters behave as if called from within a control painter. It is
        // shared state, not an argument, so it affects the painters called after it.
        QuelvoraDesign::controlOutlineDepth() = 1;
        appearance().outlinedControls = false;

        QuelvoraDesign::drawSurface (g, area, QuelvoraDesign::levelLow, true, 6.0f);
        EXPECT_TRUE (borders (area).empty());
        EXPECT_TRUE (borders (area.reduced (1.0f), 1.5f).empty()) << "no focus ring either";

        // Material roles 2 and 3 lose their gloss line and keep the gloss fill.
        const auto glossLines = [this] (Material material)
        {
            // Clears and repaints, so the recording afterwards holds just this material. The line
            // is recognised by its middle, 1.75 below the top at y = 31.75.
            context.clear();
            QuelvoraDesign::drawMaterial (g, area, material, false, 6.0f);
            const auto fills = paths();
            return std::count_if (fills.begin(), fills.end(), [] (const RecordedCall& c) { return std::abs (c.area.getCentreY() - (area.getY() + 1.75f)) < 0.01f; });
        };

        for (const auto material : { QuelvoraDesign::materialTintedStrong, QuelvoraDesign::materialTinted })
        {
            SCOPED_TRACE ((int) material);
            EXPECT_EQ (glossLines (material), 0);
            // Reads what glossLines() has just painted with outlines off, so it must stay ahead of
            // the next call, which replaces the recording.
            EXPECT_EQ (gradientsFrom (area.getTopLeft() + juce::Point<float> (1.0f, 1.0f)).size(), 1u) << "the gloss fill stays";
            appearance().outlinedControls = true;
            EXPECT_EQ (glossLines (material), 1);
            appearance().outlinedControls = false;
        }
    }

    //==============================================================================
    TEST_F (SurfaceTest, MaterialsDrawTheirLevelsSurfaceFirst)
    {
        // Roles 0, 4, 7, 9 and 11 are nothing but the surface of their level. An unknown role,
        // here -1, paints like the low surface.
        const struct { int material; Level level; bool extraLayer; } cases[] = {
            { 0, QuelvoraDesign::levelBase, false },   { 1, QuelvoraDesign::levelLow, true },
            { 2, QuelvoraDesign::levelRaised, true },  { 3, QuelvoraDesign::levelRaised, true },
            { 4, QuelvoraDesign::levelInset, false },  { 5, QuelvoraDesign::levelFloating, true },
            { 6, QuelvoraDesign::levelFloating, true },{ 7, QuelvoraDesign::levelFloating, false },
            { 8, QuelvoraDesign::levelFloating, true },{ 9, QuelvoraDesign::levelInset, false },
            { 10, QuelvoraDesign::levelInset, true },  { 11, QuelvoraDesign::levelLow, false },
            { -1, QuelvoraDesign::levelLow, false },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.material);
            const auto surface = logOf ([&] (juce::Graphics& sg) { QuelvoraDesign::drawSurface (sg, area, c.level, false, 6.0f); });
            const auto material = logOf ([&] (juce::Graphics& sg) { QuelvoraDesign::drawMaterial (sg, area, static_cast<Material> (c.material), false, 6.0f); });

            // The recordings must agree up to the surface's full length, which proves both the
            // level and the order: the same calls with the same values, before anything else. What
            // follows is the material's own layer.
            ASSERT_EQ (material.substr (0, surface.size()), surface);
            EXPECT_EQ (material.size() > surface.size(), c.extraLayer);
        }
    }

    TEST_F (SurfaceTest, AFocusedMaterialGlowsOverAnUnfocusedSurface)
    {
        // Unlike drawSurface(), a material keeps the focus to itself: it paints an unfocused
        // surface and lays the glow over it. Passing the focus on would put clipToImageAlpha
        // within the first part and break the match.
        const auto surface = logOf ([&] (juce::Graphics& sg) { QuelvoraDesign::drawSurface (sg, area, QuelvoraDesign::levelInset, false, 2.0f); });
        const auto material = logOf ([&] (juce::Graphics& sg) { QuelvoraDesign::drawMaterial (sg, area, QuelvoraDesign::materialField, true, 2.0f); });

        ASSERT_EQ (material.substr (0, surface.size()), surface);
        EXPECT_NE (material.find ("clipToImageAlpha", surface.size()), std::string::npos) << "the glow comes after the surface";
        EXPECT_EQ (surface.find ("clipToImageAlpha"), std::string::npos) << "the surface itself has no focus glow";
    }

    TEST_F (SurfaceTest, TheRecessIgnoresOpacityAndKeepsItsOwnCorner)
    {
        appearance().surfaceOpacity = 0.0f;
        const juce::Rectangle<float> well { 10.0f, 20.0f, 101.0f, 40.0f };

        for (const float corner : { 0.5f, 20.0f })
        {
            SCOPED_TRACE (corner);
            context.clear();
            QuelvoraDesign::drawMaterial (g, well, QuelvoraDesign::materialRecess, false, corner);

            const auto fills = paths();
            const auto recess = std::find_if (fills.begin(), fills.end(), [&] (const RecordedCall& c)
                                              { return c.area == well.reduced (1.0f) && c.gradient() == nullptr && ! c.fill.isTiledImage(); });
            ASSERT_NE (recess, fills.end()) << context.describe();
            EXPECT_EQ (argb (recess->colour()), argb (juce::Colours::black.withAlpha (0.15f)));
            // The recess is inset by 1 and its radius with it, but not below 1: 0.5 gives 1 and 20
            // gives 19, well past the 8 that limits a surface's own corner.
            EXPECT_TRUE (isRoundedRect (*recess, std::max (corner - 1.0f, 1.0f)));

            // The seam: column 10 + 50.5 = 60.5, rounded to even 60.
            std::vector<RecordedCall> seams;
            // A width of 1 singles out the upright seam from any horizontal line, which would also
            // be a fillRect.
            for (const auto& c : context.callsOf (Kind::fillRect))
                if (c.area.getWidth() == 1.0f)
                    seams.push_back (c);
            ASSERT_EQ (seams.size(), 1u);
            EXPECT_EQ (seams[0].area, juce::Rectangle<float> (60.0f, 22.0f, 1.0f, 36.0f));
            EXPECT_EQ (argb (seams[0].colour()), argb (palette().text.withAlpha (0.022f)));
        }
    }

    TEST_F (SurfaceTest, TintedBodiesAndGlossPanels)
    {
        const auto& pal = palette();
        const auto base = role (QuelvoraDesign::surfaceRaised);
        const auto o = profile().surfaceOpacity;
        const struct { Material material; float share; int texture; float textureFactor; } tinted[] = {
            { QuelvoraDesign::materialTintedStrong, 0.7f, 2, 0.44f }, { QuelvoraDesign::materialTinted, 0.82f, 2, 0.34f },
        };

        for (const auto& t : tinted)
        {
            SCOPED_TRACE ((int) t.material);
            context.clear();
            QuelvoraDesign::drawMaterial (g, area, t.material, false, 6.0f);
            std::vector<RecordedCall> layer;
            // The tinted layer is the one that runs the full height, to the bottom-left corner at
            // y = 90. The body runs to the opposite corner, and the top highlight stops at 57.
            for (const auto& c : gradientsFrom (area.getTopLeft()))
                if (c.gradient()->point2 == area.getBottomLeft())
                    layer.push_back (c);
            ASSERT_EQ (layer.size(), 1u) << context.describe();
            expectRectNear (layer[0].area, area.reduced (1.0f));
            EXPECT_TRUE (isRoundedRect (layer[0], 5.0f));
            // share is how far the colour moves from chrome towards the raised surface, so 0.82
            // leaves less of chrome than 0.7. Opacity is applied afterwards.
            const auto bodyColour = pal.chrome.interpolatedWith (base, t.share).withMultipliedAlpha (o);
            EXPECT_EQ (layer[0].gradient()->getColour (2), bodyColour);
            EXPECT_EQ (layer[0].gradient()->point2, area.getBottomLeft());
            const auto textures = textureFills();
            ASSERT_EQ (textures.size(), 2u) << "the surface's grain, then the lined grain";
            EXPECT_EQ (textures[1].fill.image, QuelvoraDesign::cachedMaterialTexture (QuelvoraDesign::textureLined, false));
            EXPECT_FLOAT_EQ (textures[1].opacity, profile().grain * o * t.textureFactor);
        }

        const struct { Material material; float wash; int texture; float line; } gloss[] = {
            { QuelvoraDesign::materialGloss, 0.13f, 0, 0.045f },
            { QuelvoraDesign::materialGlossPatterned, 0.22f, 3, 0.045f },
            { QuelvoraDesign::materialGlossBright, 0.13f, 0, 0.07f },
        };
        const auto s = profile().gloss;

        for (const auto& gp : gloss)
        {
            SCOPED_TRACE ((int) gp.material);
            context.clear();
            // The half-pixel position shows what is rounded: the panel keeps 21.5 and 31.5, while
            // the top line's row is rounded and its left edge, 20.5 + 6, is not.
            QuelvoraDesign::drawMaterial (g, { 20.5f, 30.5f, 200.0f, 60.0f }, gp.material, false, 6.0f);
            const auto fills = paths();
            const auto panel = std::find_if (fills.begin(), fills.end(), [] (const RecordedCall& c)
                                             { return c.area == juce::Rectangle<float> (21.5f, 31.5f, 198.0f, 58.0f) && c.gradient() == nullptr && ! c.fill.isTiledImage(); });
            ASSERT_NE (panel, fills.end()) << context.describe();
            EXPECT_EQ (argb (panel->colour()), argb (role (QuelvoraDesign::surfaceTranslucent).withAlpha (gp.wash * s * o)));
            EXPECT_EQ (textureFills().back().fill.image,
                       QuelvoraDesign::cachedMaterialTexture (static_cast<QuelvoraDesign::TextureKind> (gp.texture), false));

            // The top line sits on row 30.5 rounded to even (30) plus one.
            const auto lines = context.callsOf (Kind::fillRect);
            ASSERT_FALSE (lines.empty());
            EXPECT_EQ (lines.back().area, juce::Rectangle<float> (26.5f, 31.0f, 188.0f, 1.0f));
            EXPECT_EQ (argb (lines.back().colour()), argb (pal.text.withAlpha (std::min (gp.line * glossK() * o, 0.5f))));
        }
    }

    //==============================================================================
    TEST_F (SurfaceTest, DialogSurfaceOpacityFollowsTheGlassLeftInItsContext)
    {
        namespace glass = quelvora::popupglass::detail;
        // Only its address matters here, as a context other than the one being painted.
        RecordingGraphicsContext other;

        // The remembered opacity counts only with a blur above 0, for this context and while no
        // capture runs, and then it can lower the 0.88 but not raise it: 0.6 stays 0.6, 0.95
        // becomes 0.88. The other rows each fail one condition.
        const struct { const char* what; float blur; bool forThisContext; float remembered; bool capturing; float alpha; } cases[] = {
            { "no glass", 0.0f, true, 0.6f, false, 0.88f },
            { "glass, 0.6 remembered", 0.5f, true, 0.6f, false, 0.6f },
            { "glass, 0.95 remembered", 0.5f, true, 0.95f, false, 0.88f },
            { "glass, capture running", 0.5f, true, 0.6f, true, 0.88f },
            { "glass, another context", 0.5f, false, 0.6f, false, 0.88f },
            { "negative blur", -0.5f, true, 0.6f, false, 0.88f },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            appearance().glassBlur = c.blur;
            glass::contextSurfaces() = { { c.forThisContext ? &g.getInternalContext() : &other, c.remembered } };
            glass::capturing() = c.capturing;
            context.clear();

            QuelvoraDesign::drawDialogSurface (g, area, 10.0f, false, QuelvoraDesign::popupBackground);

            const auto fills = paths();
            ASSERT_EQ (fills.size(), 2u) << context.describe();
            EXPECT_EQ (argb (fills[0].colour()), argb (role (QuelvoraDesign::popupBackground).withAlpha (c.alpha)));
        }

        // The list holds the address of a context that ends with this test, so it is emptied
        // before that goes, and the capture flag is put back with it.
        glass::contextSurfaces().clear();
        glass::capturing() = false;
    }

    TEST_F (SurfaceTest, DialogSurfaceCornersOutlineAndLimits)
    {
        QuelvoraDesign::drawDialogSurface (g, { 10.0f, 10.0f, 30.0f, 12.0f }, 10.0f, true, QuelvoraDesign::controlFill);

        const auto fills = paths();
        ASSERT_EQ (fills.size(), 2u);
        EXPECT_TRUE (isRoundedRect (fills[0], 6.0f)) << "half the shorter side";
        juce::Path outline;
        // A 1 wide stroke is centred on a path inset by half a pixel, so it stays inside the
        // bounds; the radius shrinks by the same half, from 6 to 5.5.
        outline.addRoundedRectangle (juce::Rectangle<float> (10.5f, 10.5f, 29.0f, 11.0f), 5.5f);
        juce::Path expected;
        juce::PathStrokeType (1.0f).createStrokedPath (expected, outline);
        EXPECT_TRUE (fills[1].path == expected);
        EXPECT_EQ (fills[1].colour(), role (QuelvoraDesign::accentPrimary));

        context.clear();
        QuelvoraDesign::drawDialogSurface (g, { 10.0f, 10.0f, 0.5f, 0.5f }, 0.0f, false, QuelvoraDesign::controlFill);
        ASSERT_EQ (paths().size(), 2u) << "only zero or negative sizes draw nothing";
        EXPECT_EQ (paths()[1].colour(), role (QuelvoraDesign::outline));

        context.clear();
        QuelvoraDesign::drawDialogSurface (g, { 10.0f, 10.0f, 0.0f, 20.0f }, 4.0f, false, QuelvoraDesign::controlFill);
        QuelvoraDesign::drawDialogSurface (g, { 1200.0f, 10.0f, 20.0f, 20.0f }, 4.0f, false, QuelvoraDesign::controlFill);
        EXPECT_TRUE (draws().empty());

        QuelvoraDesign::controlOutlineDepth() = 1;
        QuelvoraDesign::drawDialogSurface (g, area, 4.0f, false, QuelvoraDesign::controlFill);
        // Compared with the two paths of the earlier draws, the fill remains and the outline goes.
        EXPECT_EQ (paths().size(), 1u) << "no outline inside a control painter";
    }
}
