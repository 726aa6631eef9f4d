/*
 * Checks where the fader painter puts its slot, ticks, value fill, thumb and slot overlay, partly
 * by calling the geometry functions in detail and partly by reading back what drawFader records. A
 * drawing test paints into g, then filters the calls recorded in context through helpers such as
 * draws, images and gradientFills. Calls pile up, so a test that paints more than once clears
 * context in between. Tests that need the painted fallback hide photographs first, and that guard
 * has to live until the drawing is done.
 */
#include "look_and_feel/StudioFader.h"

#include "look_and_feel/StudioLook.h"
#include "tests/look_and_feel/StudioPhotographsHidden.h"
#include "tests/theme/PainterTestSupport.h"

namespace
{
    using namespace quelvora::studio;
    using namespace quelvora::test;

    class StudioFader : public PainterTest
    {
    protected:
        /** The fills in the look's text colour at the alpha of a major or minor tick. */
        std::vector<RecordedCall> ticks() const
        {
            // Ticks are recognised by colour alone, so anything else filled in the text colour at
            // one of these two alphas would be counted too. Matches keep their drawing order,
            // which the index checks below rely on.
            std::vector<RecordedCall> result;
            const auto text = look().text;
            for (const auto& call : draws())
                if (call.fill.isColour() && (call.colour() == text.withAlpha (0.42f) || call.colour() == text.withAlpha (0.22f)))
                    result.push_back (call);
            return result;
        }
    };

    //==============================================================================
    TEST_F (StudioFader, SlotGeometry)
    {
        struct Case
        {
            juce::Rectangle<float> area;
            bool vertical;
            juce::Rectangle<float> slot;
        };

        // The slot is centred across the fader and stops 5 pixels short of each end, so 200 pixels
        // leave a length of 190. In the 4 pixel case 4 - 10 is negative, so the length becomes 2,
        // centred at y = 1. The last row swaps the axes: T = 0.14 x 30 = 4.2 and the slot's top is
        // 20 + 15 - 2.1 = 32.9.
        const Case cases[] = {
            { { 0, 0, 40, 200 }, true, { 17.2f, 5, 5.6f, 190 } },   // T = 0.14 x 40
            { { 0, 0, 100, 200 }, true, { 47, 5, 6, 190 } },        // T capped at 6
            { { 0, 0, 20, 200 }, true, { 8.5f, 5, 3, 190 } },       // T at least 3
            { { 0, 0, 40, 12 }, true, { 17.2f, 5, 5.6f, 2 } },      // a 12 pixel fader has a slot of length 2
            { { 0, 0, 40, 4 }, true, { 17.2f, 1, 5.6f, 2 } },       // never shorter than 2
            { { 10, 20, 200, 30 }, false, { 15, 32.9f, 190, 4.2f } },
        };

        for (const auto& c : cases)
            expectRectNear (detail::faderSlot (c.area, c.vertical), c.slot);
    }

    // A width of 25 gives no ticks and 26 gives the full set, so the pair pins the limit to the
    // pixel.
    TEST_F (StudioFader, TicksOnlyOnVerticalFadersAtLeastTwentySixWide)
    {
        const HiddenPhotographs hidden ({ "overlay_slot.png" });

        drawFader (g, { 0, 0, 25, 200 }, 100, true, juce::Colours::red, true, 0, false, -1);
        EXPECT_TRUE (ticks().empty());

        context.clear();
        drawFader (g, { 0, 0, 26, 200 }, 100, true, juce::Colours::red, true, 0, false, -1);
        const auto all = ticks();
        ASSERT_EQ (all.size(), 22u) << "eleven ticks, one line each side";

        // Ticks come in pairs from the top, left before right, so tick n has indices 2n and 2n +
        // 1: index 3 is the right mark of tick 1, index 10 the left mark of tick 5. Eleven ticks
        // divide the 190 pixel slot into ten steps of 19. Marks keep 4 pixels off the slot, so a 6
        // pixel major tick on the left starts 10 pixels before it.
        const auto S = detail::faderSlot ({ 0, 0, 26, 200 }, true);
        expectRectNear (all[0].area, { S.getX() - 10, S.getY() - 0.5f, 6, 1 }, 0.01f);      // a major tick, left
        expectRectNear (all[3].area, { S.getRight() + 4, S.getY() + 19 - 0.5f, 3.5f, 1 }, 0.01f); // a minor tick, right
        EXPECT_EQ (argb (all[10].colour()), argb (look().text.withAlpha (0.42f))) << "the middle tick is major";

        // Without this the 22 ticks of the previous fader would still be recorded and the check
        // below would fail.
        context.clear();
        drawFader (g, { 0, 0, 200, 40 }, 100, false, juce::Colours::red, true, 0, false, -1);
        EXPECT_TRUE (ticks().empty()) << "horizontal faders have none";
    }

    TEST_F (StudioFader, ValueFillRunsFromTheThumbOrTheZero)
    {
        // The fill is inset by 0.22 of the slot's thickness: 0.22 x 6 = 1.32, which leaves a width
        // of 6 - 2.64 = 3.36. A zero of -1 stands for a fader without a zero point, which fills
        // from its low end.
        const juce::Rectangle<float> slot (17, 5, 6, 190); // inner: 18.32, 6.32, 3.36, 187.36
        const auto bottom = 6.32f + 187.36f;

        struct Case
        {
            float position, zero;
            bool vertical;
            juce::Rectangle<float> fill;
        };

        // Position and zero are coordinates along the slot, not values. Position 60 without a zero
        // fills 193.68 - 60 = 133.68 pixels down to the bottom; with a zero at 100 it fills the 40
        // pixels between the two. Position 300 is held at the inner bottom, so the height is 0 and
        // not negative.
        const Case cases[] = {
            { 60, -1, true, { 18.32f, 60, 3.36f, bottom - 60 } },
            { 300, -1, true, { 18.32f, bottom, 3.36f, 0 } },       // below the slot: nothing
            { 60, 100, true, { 18.32f, 60, 3.36f, 40 } },          // above the zero
            { 140, 100, true, { 18.32f, 100, 3.36f, 40 } },        // below it
            { 100, 100, true, { 18.32f, 100, 3.36f, 0 } },
        };

        for (const auto& c : cases)
            expectRectNear (detail::faderFill (slot, c.position, c.vertical, c.zero), c.fill, 0.001f);

        const juce::Rectangle<float> across (15, 33, 190, 4); // inner: 15.88, 33.88, 188.24, 2.24
        // Horizontal fills start at the left end: position 80 gives 80 - 15.88 = 64.12 pixels, and
        // position 5, left of the inner area, gives none.
        expectRectNear (detail::faderFill (across, 80, false, -1), { 15.88f, 33.88f, 80 - 15.88f, 2.24f });
        expectRectNear (detail::faderFill (across, 5, false, -1), { 15.88f, 33.88f, 0, 2.24f });
        expectRectNear (detail::faderFill (across, 80, false, 110), { 80, 33.88f, 30, 2.24f });

        // Drawn: the glow grown by 0.8 T, then the fill itself; a disabled fader fills in the dim colour.
        const HiddenPhotographs hidden ({ "overlay_slot.png", "fader_dark.png", "fader_light.png" });
        drawFader (g, { 0, 0, 40, 200 }, 60, true, juce::Colours::red, false, 0, false, -1);
        const auto dim = look().dim;
        // One copy of the calls is kept so that begin, end and the iterator found below belong to
        // the same vector.
        const auto all = draws();
        EXPECT_GE (std::count_if (all.begin(), all.end(), [&] (const RecordedCall& c) { return c.colour() == dim; }), 1);
        const auto glow = std::find_if (all.begin(), all.end(), [&] (const RecordedCall& c) { return c.colour() == dim.withAlpha (0.28f); });
        ASSERT_NE (glow, all.end()) << context.describe();
        const auto slot40 = detail::faderSlot ({ 0, 0, 40, 200 }, true);
        // T is 5.6 for a 40 pixel fader, so the glow reaches 4.48 pixels past the fill on each
        // side.
        expectRectNear (glow->area, detail::faderFill (slot40, 60, true, -1).expanded (0.8f * slot40.getWidth()), 0.01f);
    }

    // At 100 wide the cap would be 94, held at 30, and 1.35 x 30 = 40.5 is cut to 40. At 10 wide
    // it is still 14, so it hangs over the fader by 2 pixels on each side and x is -2.
    TEST_F (StudioFader, ThumbSizes)
    {
        // Vertical caps: width - 6 clamped to 14..30, height 1.35 w up to 40.
        expectRectNear (detail::faderCap ({ 0, 0, 100, 200 }, detail::faderSlot ({ 0, 0, 100, 200 }, true), 80), { 35, 60, 30, 40 });
        expectRectNear (detail::faderCap ({ 0, 0, 10, 200 }, detail::faderSlot ({ 0, 0, 10, 200 }, true), 80), { -2, 80 - 9.45f, 14, 18.9f });

        // Horizontal thumbs: 0.8 x the height clamped to 12..20, centred on the slot at the position.
        const std::pair<float, float> thumbs[] = { { 10, 12 }, { 40, 20 }, { 20, 16 } };
        for (const auto& [height, diameter] : thumbs)
        {
            context.clear();
            drawFader (g, { 0, 0, 200, height }, 90, false, juce::Colours::red, true, 0, false, -1);
            const auto body = gradientFills();
            ASSERT_EQ (body.size(), 1u) << context.describe();
            expectRectNear (body[0].area, { 90 - diameter / 2, height / 2 - diameter / 2, diameter, diameter }, 0.01f);
        }
    }

    TEST_F (StudioFader, PhotographedCapAndSlotOverlay)
    {
        const juce::Rectangle<float> area (0, 0, 40, 200);
        drawFader (g, area, 80, true, juce::Colours::red, true, 0, false, -1);

        const auto C = detail::faderCap (area, detail::faderSlot (area, true), 80);
        // The photograph holds more than the cap itself, so its box is D wide and 1.5 D high
        // around the cap's centre. This cap is 30 wide, so D is about 77.58: the picture is
        // requested at 78 whole pixels while the drawn area keeps the fraction.
        const auto D = 2.5858586f * C.getWidth();
        const auto drawn = images();
        // The slot is narrower than the overlay's two borders, so its middle column has no width.
        ASSERT_EQ (drawn.size(), 7u) << "six overlay cells and the cap\n" << context.describe();

        // Image equality compares the shared pixel data, not the colours, so it holds only if the
        // painter drew the very copy that the cache hands out here.
        EXPECT_TRUE (drawn.back().image == scaledPhoto ("fader_dark.png", juce::roundToInt (D)));
        expectRectNear (drawn.back().area, { C.getCentreX() - D / 2, C.getCentreY() - 0.75f * D, D, 1.5f * D }, 0.01f);

        const auto slot = detail::faderSlot (area, true);
        const auto k = 2.8f / 24.0f;
        const auto outer = slot.expanded (24 * k);
        // Neighbouring cells overlap because each is drawn 0.25 larger on every side; their union
        // is therefore the outer rectangle grown by the same 0.25.
        auto covered = drawn[0].area;
        for (size_t i = 1; i < 6; ++i)
            covered = covered.getUnion (drawn[i].area);
        expectRectNear (covered, outer.expanded (0.25f), 0.01f);
        for (size_t i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ (drawn[i].opacity, 1.0f) << "dark theme";
    }

    TEST_F (StudioFader, OverlayCellsFollowTheNinePatchRule)
    {
        // k = 3 / 24: the overlay reaches 3 pixels beyond the slot, O = (14, 2, 12, 196). Its side borders,
        // min (O.width / 2, 54 k), meet in the middle, so the middle column is empty; top and bottom
        // borders are 54 k = 6.75 high. A 120 pixel photograph scaled to 15: source borders 6 and 7.
        const juce::Rectangle<float> slot (17, 5, 6, 190);
        const auto cells = detail::slotOverlayCells (slot, 120, { 0, 0, 15, 58 });
        ASSERT_EQ (cells.size(), 6u);

        // Cells run row by row, left before right. Source columns 6 to 9 are skipped because their
        // destination has no width. The middle row takes what the borders leave: 58 - 14 = 44
        // source pixels stretched over 196 - 13.5 = 182.5.
        const juce::Rectangle<int> sources[] = { { 0, 0, 6, 7 }, { 9, 0, 6, 7 }, { 0, 7, 6, 44 }, { 9, 7, 6, 44 }, { 0, 51, 6, 7 }, { 9, 51, 6, 7 } };
        const juce::Rectangle<float> destinations[] = { { 14, 2, 6, 6.75f }, { 20, 2, 6, 6.75f }, { 14, 8.75f, 6, 182.5f },
                                                        { 20, 8.75f, 6, 182.5f }, { 14, 191.25f, 6, 6.75f }, { 20, 191.25f, 6, 6.75f } };

        for (size_t i = 0; i < cells.size(); ++i)
        {
            EXPECT_EQ (cells[i].source, sources[i]) << i;
            expectRectNear (cells[i].destination, destinations[i].expanded (0.25f));
        }

        // Too small for its borders (twice a border not less than the size): no overlay at all.
        EXPECT_TRUE (detail::slotOverlayCells (slot, 120, { 0, 0, 4, 58 }).empty()) << "side borders of 2 on 4 pixels";
        // Here the height fails: two borders of 7 use up all 14 pixels.
        EXPECT_TRUE (detail::slotOverlayCells (slot, 120, { 0, 0, 15, 14 }).empty());
    }

    TEST_F (StudioFader, PaintedCapWhenThePhotographIsMissing)
    {
        const HiddenPhotographs hidden ({ "fader_dark.png", "fader_light.png", "overlay_slot.png" });
        const juce::Rectangle<float> area (0, 0, 40, 200);
        const auto C = detail::faderCap (area, detail::faderSlot (area, true), 80);

        drawFader (g, area, 80, true, juce::Colours::red, true, 0, true, -1);
        EXPECT_TRUE (images().empty());
        EXPECT_EQ (halos().size(), 1u) << "the cap's blurred shadow";

        const auto body = gradientFills();
        ASSERT_EQ (body.size(), 1u);
        expectRectNear (body[0].area, C);
        EXPECT_TRUE (isRoundedRect (body[0], 0.3f * C.getWidth()));

        // Focus is on in this call, and the ring has to come last or a later layer could cover it.
        const auto all = draws();
        EXPECT_EQ (argb (all.back().colour()), argb (role (QuelvoraDesign::focusOutline))) << "the focus ring last";
        const auto grips = std::count_if (all.begin(), all.end(), [] (const RecordedCall& c)
                                          { return c.colour() == juce::Colours::white.withAlpha (0.8f); });
        EXPECT_EQ (grips, 3);
    }
}
