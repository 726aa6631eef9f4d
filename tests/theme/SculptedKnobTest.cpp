/*
 * Paints the sculpted knob into a recording graphics context and compares the recorded calls with
 * shapes and colours worked out by hand. The checks address calls by their place in the paint
 * order: first the ring (shadow, track, glow, value arc, end dot), then the cap (shadows, face,
 * rim, pointer). Adding, dropping or moving one layer in the painter therefore shifts the indices
 * in several tests at once. Recordings add up until the context is cleared, so a test that paints
 * again must clear it before using an index.
 */
#include "tests/theme/PainterTestSupport.h"

namespace
{
    using namespace quelvora::test;

    // JUCE measures arc angles clockwise from twelve o'clock, so these lie three quarters of pi
    // either side of straight up: a 270 degree sweep whose middle, proportion 0.5, is angle 0.
    constexpr float start = -2.35619449f;
    constexpr float end = 2.35619449f;
    const juce::Colour valueColour (0xff22aaee);

    // The centre is fixed at (50, 50), so an expected arc only fits a knob whose bounds are
    // centred there, such as 100 x 100 at the origin or 40 x 40 at (30, 30).
    juce::Path arc (float radius, float from, float to)
    {
        juce::Path p;
        p.addCentredArc (50.0f, 50.0f, radius, radius, 0.0f, from, to, true);
        return p;
    }

    class SculptedKnobTest : public PainterTest
    {
    protected:
        void knob (juce::Rectangle<float> bounds, float proportion, bool enabled = true, float emphasis = 0.0f, bool bipolar = false)
        {
            QuelvoraDesign::drawSculptedKnob (g, bounds, proportion, start, end, valueColour, enabled, emphasis, bipolar);
        }

        /** The ellipse fills (cap shadows, then the face), in order. */
        std::vector<RecordedCall> ellipses() const
        {
            std::vector<RecordedCall> result;
            for (const auto& call : paths())
            {
                // An ellipse is recognised by rebuilding one from the call's own bounds; stroked
                // shapes such as the arcs and the rim have other path elements and drop out.
                juce::Path e;
                e.addEllipse (call.area);
                if (call.path == e)
                    result.push_back (call);
            }
            return result;
        }
    };

    //==============================================================================
    TEST_F (SculptedKnobTest, AHundredPixelKnob)
    {
        // The ring radius R is 0.42 of the side, here 42: the arcs run at 0.96 R = 40.32 with a
        // stroke of 0.085 R = 3.57, and the cap is 1.46 R = 61.32 wide, which makes its radius r
        // 30.66.
        knob ({ 0.0f, 0.0f, 100.0f, 100.0f }, 0.5f);
        const auto fills = paths();

        // Track shadow, track, three glow strokes, value arc, end dot, three cap shadows, face, rim, pointer.
        ASSERT_EQ (fills.size(), 13u) << context.describe();
        const auto track = arc (40.32f, start, end);
        expectRoundStroke (fills[0], track, 3.57f + 1.2f);
        expectRoundStroke (fills[1], track, 3.57f);

        // Proportion 0.5 puts the value at angle 0. The glow is three strokes of that same arc,
        // widest first, so the narrower ones and the value arc land on top.
        const auto value = arc (40.32f, start, 0.0f);
        expectRoundStroke (fills[2], value, 3.57f + 3 * 2.6f);
        expectRoundStroke (fills[3], value, 3.57f + 2 * 2.6f);
        expectRoundStroke (fills[4], value, 3.57f + 2.6f);
        expectRoundStroke (fills[5], value, 3.57f);

        // The end dot sits on the arc at the value angle, straight up.
        expectRectNear (fills[6].area, juce::Rectangle<float> (0.9f * 3.57f, 0.9f * 3.57f).withCentre ({ 50.0f, 50.0f - 40.32f }));

        const juce::Rectangle<float> cap (19.34f, 19.34f, 61.32f, 61.32f);
        // The shadows are the cap's ellipse grown by 0.21, 0.14 and 0.07 of r and moved down by
        // 0.1 r; these numbers are rounded, hence the tolerance of 0.01.
        const float grows[] = { 6.44f, 4.29f, 2.15f };
        for (int i = 0; i < 3; ++i)
            expectRectNear (fills[(size_t) (7 + i)].area, cap.expanded (grows[i]).translated (0.0f, 3.066f), 0.01f);
        expectRectNear (fills[10].area, cap);

        // Rim 1.4 wide (0.05 r limited), pointer 3 wide (0.1 r limited) from 0.38 r to 0.8 r.
        expectRectNear (fills[11].area, cap.reduced (0.5f).expanded (0.7f), 0.01f);
        const auto r = 30.66f;
        // The pointer's round ends reach half its width, 1.5, beyond both end points, which is why
        // the height gains 3.
        expectRectNear (fills[12].area, { 50.0f - 1.5f, 50.0f - 0.8f * r - 1.5f, 3.0f, (0.8f - 0.38f) * r + 3.0f }, 0.01f);
    }

    TEST_F (SculptedKnobTest, SizeLimits)
    {
        knob ({ 0.0f, 0.0f, 5.9f, 100.0f }, 0.5f);
        knob ({ 0.0f, 0.0f, 100.0f, 5.9f }, 0.5f);
        EXPECT_TRUE (context.calls().empty()) << "not even a saved state";

        // 6 x 6: radius 2.52, cap box 3.68 wide, so no cap.
        knob ({ 0.0f, 0.0f, 6.0f, 6.0f }, 0.5f);
        EXPECT_TRUE (ellipses().size() == 1u) << "only the end dot: " << context.describe();

        // 40 x 40: R = 16.8, stroke 1.8 (0.085 R = 1.43 raised).
        context.clear();
        knob ({ 30.0f, 30.0f, 40.0f, 40.0f }, 0.0f);
        expectRoundStroke (paths()[1], arc (0.96f * 16.8f, start, end), 1.8f);
    }

    TEST_F (SculptedKnobTest, ProportionIsLimitedAndZeroDrawsNoValue)
    {
        // Each call paints into a context of its own, so whole recordings can be compared as text:
        // equal logs mean that -1 is painted exactly like 0, and 2 exactly like 1.
        const auto log = [] (float proportion, bool bipolar)
        {
            RecordingGraphicsContext c;
            juce::Graphics cg (c);
            QuelvoraDesign::drawSculptedKnob (cg, { 0.0f, 0.0f, 100.0f, 100.0f }, proportion, start, end, valueColour, true, 0.0f, bipolar);
            return c.describe();
        };

        EXPECT_EQ (log (-1.0f, false), log (0.0f, false));
        EXPECT_EQ (log (2.0f, false), log (1.0f, false));
        knob ({ 0.0f, 0.0f, 100.0f, 100.0f }, 0.0f);
        // Of the thirteen paths, the three glow strokes, the value arc and the end dot go, which
        // leaves 13 - 5 = 8.
        EXPECT_EQ (paths().size(), 8u) << "track shadow, track and the cap: " << context.describe();
        EXPECT_TRUE (gradientFills().size() == 2u) << "the face and the rim only";

        context.clear();
        knob ({ 0.0f, 0.0f, 100.0f, 100.0f }, 0.5f, true, 0.0f, true);
        EXPECT_EQ (paths().size(), 8u) << "a centred bipolar knob has no value arc either";
    }

    TEST_F (SculptedKnobTest, ABipolarArcRunsFromTheMiddleToTheValue)
    {
        knob ({ 0.0f, 0.0f, 100.0f, 100.0f }, 0.25f, true, 0.0f, true);
        // A quarter of the sweep gives -2.356 + 0.25 x 4.712 = -1.178, left of the middle, so the
        // value is the arc's lower angle and has to be passed first.
        const auto valueAngle = start + 0.25f * (end - start);
        const auto fills = paths();
        ASSERT_EQ (fills.size(), 13u);
        expectRoundStroke (fills[5], arc (40.32f, valueAngle, 0.0f), 3.57f);

        // The gradient starts darker at the middle angle and ends brighter at the value.
        const auto* gradient = fills[5].gradient();
        ASSERT_NE (gradient, nullptr);
        expectPointNear (gradient->point1, { 50.0f, 50.0f - 40.32f });
        expectPointNear (gradient->point2, juce::Point<float> (50.0f, 50.0f).getPointOnCircumference (40.32f, valueAngle));
        EXPECT_EQ (gradient->getColour (0), valueColour.darker (0.15f));
        EXPECT_EQ (gradient->getColour (1), valueColour.brighter (0.35f));
    }

    TEST_F (SculptedKnobTest, ADisabledKnobIsGreyAndHalfStrength)
    {
        knob ({ 0.0f, 0.0f, 100.0f, 100.0f }, 0.7f, false);
        const auto fills = paths();
        ASSERT_EQ (fills.size(), 13u);

        const auto grey = role (QuelvoraDesign::textDisabled);
        // Disabling scales the ring by 0.5 but the cap by 0.55, so the glow, arc and dot below
        // carry one factor, the cap's shadow and pointer the other.
        const auto glow = (0.07f) * std::max (profile().glow, 0.25f) * 0.5f;
        EXPECT_EQ (argb (fills[2].colour()), argb (grey.withAlpha (glow)));
        EXPECT_EQ (argb (fills[5].gradient()->getColour (0)), argb (grey.darker (0.15f).withMultipliedAlpha (0.5f)));
        EXPECT_EQ (argb (fills[6].colour()), argb (juce::Colours::white.withAlpha (0.85f * 0.5f)));
        EXPECT_EQ (argb (fills[0].colour()), argb (juce::Colours::black.withAlpha (0.225f)));
        EXPECT_EQ (argb (fills[7].colour()), argb (juce::Colours::black.withAlpha (0.55f * 0.12f))) << "cap strength 0.55";
        EXPECT_EQ (argb (fills[12].colour()), argb (juce::Colours::white.withAlpha (0.92f * 0.55f)));
    }

    TEST_F (SculptedKnobTest, TheValueGlowNeverFallsBelowAQuarterOfFull)
    {
        fullEffects();
        // The alpha is 0.07 times the glow, with the glow held to at least 0.25: 0.07 x 0.25 =
        // 0.0175 at glow 0. Full emphasis raises 0.07 to 0.1.
        const struct { float glow; float emphasis; float alpha; } cases[] = {
            { 0.0f, 0.0f, 0.0175f }, { 1.0f, 0.0f, 0.07f }, { 1.0f, 1.0f, 0.1f },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::to_string (c.glow) + " emphasis " + std::to_string (c.emphasis));
            appearance().glowAmount = c.glow;
            context.clear();
            knob ({ 0.0f, 0.0f, 100.0f, 100.0f }, 0.7f, true, c.emphasis);
            for (size_t i = 2; i < 5; ++i)
                EXPECT_EQ (argb (paths()[i].colour()), argb (valueColour.withAlpha (c.alpha)));
        }
    }

    TEST_F (SculptedKnobTest, TheCapFollowsTheTheme)
    {
        const auto& p = palette();
        knob ({ 0.0f, 0.0f, 100.0f, 100.0f }, 0.7f, true, 1.0f);
        auto fills = paths();
        auto face = fills[10].gradient();
        ASSERT_NE (face, nullptr);
        EXPECT_TRUE (face->isRadial);
        EXPECT_EQ (face->getColour (0), p.panelAlt.interpolatedWith (p.text, 0.21f)) << "emphasis lightens a dark cap";
        EXPECT_EQ (face->getColour (1), p.panel.interpolatedWith (p.text, 0.05f));
        EXPECT_EQ (face->getColour (2), p.bg.interpolatedWith (p.panel, 0.35f));
        expectPointNear (face->point1, { 50.0f - 0.45f * 30.66f, 50.0f - 0.55f * 30.66f });
        expectPointNear (face->point2, { 50.0f + 0.55f * 30.66f, 50.0f + 0.75f * 30.66f });

        useTheme (lightTheme);
        context.clear();
        knob ({ 0.0f, 0.0f, 100.0f, 100.0f }, 0.7f, true, 1.0f);
        fills = paths();
        // The earlier face pointer came from the list that was just replaced, so it has to be
        // fetched again before use.
        face = fills[10].gradient();
        EXPECT_EQ (face->getColour (0).getARGB(), 0xfffbfcfeu);
        EXPECT_EQ (face->getColour (1).getARGB(), 0xffe9edf3u);
        EXPECT_EQ (face->getColour (2).getARGB(), 0xffcdd4deu);
        EXPECT_EQ (argb (paths()[12].colour()), argb (juce::Colour (0xff2a2f3a).withAlpha (0.92f)));
        EXPECT_EQ (argb (paths()[0].colour()), argb (juce::Colours::black.withAlpha (0.1f)));
        EXPECT_EQ (argb (paths()[1].colour()), argb (palette().text.withAlpha (0.1f)));
    }

    TEST_F (SculptedKnobTest, TheKnobLeavesTheContextAsItFoundIt)
    {
        knob ({ 0.0f, 0.0f, 100.0f, 100.0f }, 0.3f);
        const auto& calls = context.calls();
        ASSERT_FALSE (calls.empty());
        EXPECT_EQ (calls.front().kind, Kind::saveState);
        EXPECT_EQ (calls.back().kind, Kind::restoreState);

        // The cap alone returns with the pointer's colour set and saves nothing.
        context.clear();
        QuelvoraDesign::drawKnobCapFace (g, { 0.0f, 0.0f, 40.0f, 40.0f }, 0.0f, true, 0.0f);
        EXPECT_TRUE (context.callsOf (Kind::saveState).empty());
        QuelvoraDesign::drawKnobCapFace (g, { 0.0f, 0.0f, 3.9f, 3.9f }, 0.0f, true, 0.0f);
        // The 40 wide cap left three shadows, face, rim and pointer. The context is not cleared in
        // between, so a count still at 6 shows that the second cap added nothing.
        EXPECT_EQ (paths().size(), 6u) << "a cap under 4 wide draws nothing";
    }
}
