// The power switch and the magnifier that the look-and-feels draw with.
#include "look_and_feel/ChromeStandIns.h"

#include "tests/theme/PainterTestSupport.h"

#include <gtest/gtest.h>

namespace quelvora::test
{
    namespace
    {
        using ChromeStandInsTest = PainterTest;
    }

    TEST_F (ChromeStandInsTest, ThePowerSwitchBodyAndItsSmallestSize)
    {
        const auto accent = role (QuelvoraDesign::accentPrimary);

        quelvora::lookandfeel::drawPowerSwitch (g, { 0.0f, 0.0f, 5.9f, 20.0f }, true, accent, 0.0f, false, false);
        EXPECT_TRUE (context.calls().empty()) << "under 3 after shrinking by 1.5 on each side";

        quelvora::lookandfeel::drawPowerSwitch (g, { 10.0f, 10.0f, 6.0f, 6.0f }, false, accent, 0.0f, false, false);
        ASSERT_FALSE (paths().empty());
        expectRectNear (paths().front().area, { 11.5f, 11.5f, 3.0f, 3.0f });

        // On: the body, its accent tint, the outline, three glow strokes and the symbol.
        context.clear();
        quelvora::lookandfeel::drawPowerSwitch (g, { 0.0f, 0.0f, 22.0f, 22.0f }, true, accent, 1.0f, false, false);
        const auto on = paths();
        ASSERT_EQ (on.size(), 7u) << context.describe();
        EXPECT_EQ (argb (on[1].colour()), argb (accent.withAlpha (0.16f)));

        // Symbol only: the symbol alone, in the dim text colour while off.
        context.clear();
        quelvora::lookandfeel::drawPowerSwitch (g, { 0.0f, 0.0f, 22.0f, 22.0f }, false, accent, 0.0f, false, true);
        ASSERT_EQ (paths().size(), 1u);
        EXPECT_EQ (argb (paths().front().colour()), argb (role (QuelvoraDesign::textSecondary).withAlpha (0.55f)));
    }

    TEST_F (ChromeStandInsTest, TheMagnifierStrokeFollowsTheSquare)
    {
        const auto colour = role (QuelvoraDesign::textSecondary);

        quelvora::lookandfeel::drawMagnifier (g, { 0.0f, 0.0f, 1.5f, 10.0f }, colour);
        EXPECT_TRUE (context.calls().empty());

        // In a 20 by 20 square the lens (3, 3, 13, 13) of the 24-unit grid and the handle to (21, 21),
        // with a margin of 1.6, drawn with a 1.2-pixel stroke.
        quelvora::lookandfeel::drawMagnifier (g, { 0.0f, 0.0f, 20.0f, 20.0f }, colour);
        ASSERT_EQ (paths().size(), 1u);
        const auto unit = (20.0f - 3.2f) / 24.0f;
        expectRectNear (paths().front().area,
                        juce::Rectangle<float> (1.6f + 3.0f * unit, 1.6f + 3.0f * unit, 18.0f * unit, 18.0f * unit).expanded (0.6f), 0.1f);   // the stroke outline is flattened
    }
}
