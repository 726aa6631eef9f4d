// The workspace backdrop through the recording graphics context: the layer painter with the waves of a
// worked example, the depth and glow switches, and what the public call prepares at time 0.
#include "tests/theme/PainterTestSupport.h"

#include "theme/WorkspaceBackdrop.h"

#include <cmath>

using namespace quelvora::test;

namespace
{
    class WorkspaceBackdrop : public PainterTest
    {
    protected:
        // Takes the real inputs at intensity 1 and time 0, then fixes everything that the expected
        // numbers depend on. Material effects are off so that no grain is drawn among the layers
        // being counted.
        quelvora::design::WorkspaceBackdropInputs inputs (float depth, float glow, float wave1, float wave2)
        {
            auto in = quelvora::design::workspaceBackdropInputs (1.0f, 0.0);
            in.profile.depth = depth;
            in.profile.glow = glow;
            in.profile.materialEffects = false;
            in.wave1 = wave1;
            in.wave2 = wave2;
            return in;
        }

        // Compares within a thousandth of a pixel, because the points come from float products
        // such as 200 * 0.42.
        static void expectPoints (const juce::ColourGradient& gradient, juce::Point<float> from, juce::Point<float> to)
        {
            EXPECT_NEAR (gradient.point1.x, from.x, 0.001f);
            EXPECT_NEAR (gradient.point1.y, from.y, 0.001f);
            EXPECT_NEAR (gradient.point2.x, to.x, 0.001f);
            EXPECT_NEAR (gradient.point2.y, to.y, 0.001f);
        }
    };
}

TEST_F (WorkspaceBackdrop, TheWorkedExampleOfADarkTheme)
{
    const auto in = inputs (0.64f, 0.36f, 0.25f, 0.75f);
    quelvora::design::paintWorkspaceLayers (g, { 10.0f, 20.0f, 300.0f, 200.0f }, 6.0f, true, in);

    const auto fills = gradientFills();
    // The base and four layers over it. It is an assertion because the entries are indexed up to 4
    // below.
    ASSERT_EQ (fills.size(), 5u) << context.describe();

    const auto& p = in.palette;
    const auto top = p.bg.interpolatedWith (p.panel, 0.1f);
    const auto bottom = p.bg.interpolatedWith (p.panelAlt, 0.18f);
    const auto& base = *fills[0].gradient();
    EXPECT_FALSE (base.isRadial);
    // The two ends of the base are the background mixed slightly towards the panel colours, then
    // lightened at the top and darkened at the bottom.
    EXPECT_EQ (base.getColour (0), top.brighter (0.008f));
    EXPECT_EQ (base.getColour (base.getNumColours() - 1), bottom.darker (0.048f));
    // The base runs corner to corner: 10 + 300 = 310 and 20 + 200 = 220.
    expectPoints (base, { 10.0f, 20.0f }, { 310.0f, 220.0f });
    expectRectNear (fills[0].area, { 10.0f, 20.0f, 300.0f, 200.0f });

    const auto& first = *fills[1].gradient();
    EXPECT_TRUE (first.isRadial);
    expectPoints (first, { 58.0f, 76.0f }, { 233.5f, 182.0f });
    // The alpha at the centre of this glow is 0.145 * 0.8 = 0.116.
    EXPECT_EQ (first.getColour (0), in.b1.withAlpha (0.145f * 0.8f));

    const auto& band = *fills[2].gradient();
    EXPECT_FALSE (band.isRadial);
    // A horizontal gradient across the full width, 42% of the way down: 20 + 84 = 104.
    expectPoints (band, { 10.0f, 20.0f + 200.0f * 0.42f }, { 310.0f, 20.0f + 200.0f * 0.42f });

    // For a radial gradient the distance between the points is the radius. Both edge points lie
    // level with their centres, giving radii of 144 and 138, and the last glow reaches x 389.5,
    // well past the right edge at 310.
    expectPoints (*fills[3].gradient(), { 133.0f, 116.0f }, { 277.0f, 116.0f });
    expectPoints (*fills[4].gradient(), { 251.5f, 166.0f }, { 389.5f, 166.0f });

    // Every layer after the base lies on the inner rectangle, rounded with the same radius.
    for (size_t i = 1; i < fills.size(); ++i)
    {
        EXPECT_EQ (fills[i].kind, Kind::fillPath);
        // The inner rectangle is the area less one pixel on each side, so 300 by 200 at (10, 20)
        // becomes 298 by 198 at (11, 21).
        expectRectNear (fills[i].area, { 11.0f, 21.0f, 298.0f, 198.0f });
    }
}

TEST_F (WorkspaceBackdrop, DepthAndGlowSwitchLayersOff)
{
    // No depth: one solid fill in the top colour, and then the grain alone.
    auto flat = inputs (0.001f, 0.5f, 0.5f, 0.5f);
    // inputs() turned the material effects off. They are needed again here to show that the grain
    // doesn't depend on depth.
    flat.profile.materialEffects = true;
    flat.profile.grain = 1.0f;
    quelvora::design::paintWorkspaceLayers (g, { 0.0f, 0.0f, 300.0f, 200.0f }, 6.0f, true, flat);

    EXPECT_TRUE (gradientFills().empty());
    ASSERT_EQ (textureFills().size(), 1u);
    const auto solid = draws().front();
    EXPECT_EQ (solid.colour(), flat.palette.bg.interpolatedWith (flat.palette.panel, 0.1f));

    // No glow: the second glow alone is left out.
    context.clear();
    // The context collects every call until it is cleared, so after the clear above this count
    // covers one painting: four gradients instead of five.
    quelvora::design::paintWorkspaceLayers (g, { 0.0f, 0.0f, 300.0f, 200.0f }, 6.0f, true, inputs (0.5f, 0.001f, 0.5f, 0.5f));
    EXPECT_EQ (gradientFills().size(), 4u);

    // A corner of 0.5 or less fills plain rectangles.
    context.clear();
    quelvora::design::paintWorkspaceLayers (g, { 0.0f, 0.0f, 300.0f, 200.0f }, 0.5f, true, inputs (0.5f, 0.5f, 0.5f, 0.5f));
    for (const auto& call : draws())
        EXPECT_EQ (call.kind, Kind::fillRect) << call.describe();
}

TEST_F (WorkspaceBackdrop, ZeroIntensityLeavesThePlainMiddleStops)
{
    auto in = inputs (0.64f, 0.36f, 0.5f, 0.5f);
    // Set after inputs(), which builds everything for an intensity of 1.
    in.intensity = 0.0f;
    quelvora::design::paintWorkspaceLayers (g, { 0.0f, 0.0f, 300.0f, 200.0f }, 6.0f, true, in);

    const auto stops = RecordingGraphicsContext::stopsOf (*gradientFills().front().gradient());
    // The two ends and two middle stops. At intensity 0 the middle ones must be exactly panel and
    // bg, with no tint mixed in.
    ASSERT_EQ (stops.size(), 4u);
    EXPECT_NEAR (stops[1].first, 0.34, 0.01);
    EXPECT_EQ (stops[1].second, in.palette.panel);
    EXPECT_NEAR (stops[2].first, 0.72, 0.01);
    EXPECT_EQ (stops[2].second, in.palette.bg);

    // The layers are still drawn at intensity 0, but each starts fully transparent.
    for (size_t i = 1; i < gradientFills().size(); ++i)
        EXPECT_EQ (gradientFills()[i].gradient()->getColour (0).getAlpha(), 0);
}

TEST_F (WorkspaceBackdrop, ThePublicCallAtTimeZeroAndTheAreasItSkips)
{
    const auto in = quelvora::design::workspaceBackdropInputs (1.0f, 0.0);
    EXPECT_FLOAT_EQ (in.phase, 0.0f);
    EXPECT_FLOAT_EQ (in.wave1, 0.5f);
    // At time 0 the second wave is 0.5 + 0.5 * cos(0.8), about 0.848, so the two waves don't start
    // level.
    EXPECT_NEAR (in.wave2, 0.5f + 0.5f * std::cos (0.8f), 1.0e-6f);

    // Transparent backdrop accents fall back to the accents.
    auto plain = palette();
    plain.backdropAccent1 = plain.backdropAccent2 = plain.backdropAccent3 = juce::Colour();
    // The inputs are read from the manager's effective palette, so the changed copy must be
    // installed before they are asked for again.
    ThemeManager::instance().setEffectivePalette (plain, false);
    const auto fallback = quelvora::design::workspaceBackdropInputs (1.0f, 0.0);
    EXPECT_EQ (fallback.b1, plain.accent);
    EXPECT_EQ (fallback.b2, plain.accent2);
    EXPECT_EQ (fallback.b3, plain.accent3);

    // The first two are just under the minimum of 2 in one direction each. The third is large
    // enough and is skipped for its position alone.
    for (const auto& area : { juce::Rectangle<float> (0.0f, 0.0f, 1.9f, 100.0f), juce::Rectangle<float> (0.0f, 0.0f, 100.0f, 1.9f),
                              juce::Rectangle<float> (2000.0f, 2000.0f, 100.0f, 100.0f) })
    {
        context.clear();
        QuelvoraDesign::drawWorkspaceBackdrop (g, area, 6.0f, 1.0f, 0.0);
        EXPECT_TRUE (draws().empty()) << area.toString();
    }

    // The smallest area painted: its inner rectangle is empty, so the base fill is all that lands.
    context.clear();
    QuelvoraDesign::drawWorkspaceBackdrop (g, { 0.0f, 0.0f, 2.0f, 2.0f }, 6.0f, 1.0f, 0.0);
    ASSERT_FALSE (draws().empty());
    expectRectNear (draws().front().area, { 0.0f, 0.0f, 2.0f, 2.0f });
}
