/*
 * Draws list rows into a recording graphics context and compares the recorded calls with the
 * expected areas, shapes and colours. The helpers empty the record, draw one row and return its
 * calls in drawing order, so the tests find figures by position: ground first, star last. Expected
 * places are worked out from the shared row size, and colours come from the theme's roles, so a
 * changed palette alone does not break a test. A changed drawing order does.
 */
#include "tests/theme/PainterTestSupport.h"

#include "assets/QuelvoraUIFonts.h"
#include "painters/ScannerListRows.h"

namespace
{
    using namespace quelvora::test;
    namespace rows = quelvora::scannerrows;

    constexpr int width = 700, height = 38;

    class ScannerListRowsTest : public PainterTest
    {
    protected:
        /** The plain fills of the ground: the rounded washes and bars, and the one-pixel separator. */
        std::vector<RecordedCall> groundOf (rows::RowState state)
        {
            // The context keeps adding to its record, so without this the calls of an earlier row
            // would come back too and shift every index.
            context.clear();
            rows::drawRowGround (g, width, height, state);
            return draws();
        }

        std::vector<RecordedCall> pluginRow (bool favourite, rows::RowState state = {})
        {
            context.clear();
            rows::drawPluginRow (g, width, height, state, { "Alpha", "Effect", "Maker", false, favourite }, 1.0f);
            // Path fills only: the separator, being a rectangle fill, is left out, while a
            // selected or hovered row's wash still is in the list, ahead of the star.
            return context.callsOf (Kind::fillPath);
        }
    };

    //==============================================================================
    TEST_F (ScannerListRowsTest, ASelectedRowHasTheStrongWashAndTheAccentBarAHoveredOneTheFaintWashOnly)
    {
        const auto accent = role (QuelvoraDesign::accentPrimary);
        const juce::Rectangle<float> wash { 4.0f, 2.0f, width - 8.0f, height - 4.0f };
        const juce::Rectangle<float> bar { 4.0f, 2.0f, 3.0f, height - 4.0f };

        struct Case { rows::RowState state; float washAlpha; bool accentBar; };
        const Case cases[] = {
            { { false, false }, 0.0f,  false },
            { { false, true },  0.08f, false },
            { { true,  false }, 0.16f, true },
            { { true,  true },  0.16f, true },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "selected " << c.state.selected << ", hovered " << c.state.hovered);
            auto fills = groundOf (c.state);
            // The separator is there in every state, so the four cases expect 1, 2, 3 and 3 fills.
            // This must be an ASSERT, because the checks below index up to that count.
            ASSERT_EQ (fills.size(), (c.washAlpha > 0.0f ? 2u : 1u) + (c.accentBar ? 1u : 0u)) << context.describe();
            size_t next = 0;

            if (c.washAlpha > 0.0f)
            {
                expectRectNear (fills[next].area, wash);
                EXPECT_TRUE (isRoundedRect (fills[next], 5.0f));
                // The index moves on in the last check of each figure. With no wash it stays at 0,
                // and the separator is then expected as the first fill.
                EXPECT_EQ (argb (fills[next++].colour()), argb (accent.withAlpha (c.washAlpha)));
            }

            // The separator runs along the bottom pixel row, 4 pixels in from each end, over the wash.
            EXPECT_EQ (fills[next].kind, Kind::fillRect);
            expectRectNear (fills[next].area, { 4.0f, height - 1.0f, width - 8.0f, 1.0f });
            EXPECT_EQ (argb (fills[next++].colour()), argb (role (QuelvoraDesign::outline).withAlpha (0.5f)));

            if (c.accentBar)
            {
                expectRectNear (fills[next].area, bar);
                EXPECT_TRUE (isRoundedRect (fills[next], 1.5f));
                EXPECT_EQ (argb (fills[next].colour()), argb (accent));
            }
        }

        // A plug-in row and a quarantined row stand on the same ground.
        const auto ground = groundOf ({ true, false });
        context.clear();
        rows::drawQuarantinedRow (g, width, height, { true, false }, { "Crashy", "CRASHED", true }, 1.0f, 1.0f);
        const auto quarantined = draws();
        ASSERT_GT (quarantined.size(), ground.size());
        // Areas are compared, not colours. The larger count asserted above keeps the index in
        // range and shows that the row draws something of its own after the ground.
        for (size_t i = 0; i < ground.size(); ++i)
            EXPECT_EQ (quarantined[i].area, ground[i].area) << quarantined[i].describe();
    }

    TEST_F (ScannerListRowsTest, AFavouriteStarIsFilledOnAWarmDiscAndAnyOtherIsOutlinedBrighterUnderThePointer)
    {
        const auto warning = role (QuelvoraDesign::warning);
        const auto starTop = (height - 18) / 2;
        const juce::Point<float> centre { (float) (width - rows::starColumnWidth + 9), (float) (starTop + 9) };
        juce::Path star;
        star.addStar (centre, 5, 3.96f, 8.64f, 0.0f);

        // The star is the last thing a row draws; a favourite's disc comes just before it.
        const auto favourite = pluginRow (true);
        // Guards the unsigned subtraction below: with fewer than two fills, size() - 2 would wrap
        // round to a huge index.
        ASSERT_GE (favourite.size(), 2u);
        const auto& disc = favourite[favourite.size() - 2];
        expectRectNear (disc.area, { (float) (width - 32), (float) (starTop - 2), 22.0f, 22.0f });
        EXPECT_EQ (argb (disc.colour()), argb (warning.withAlpha (0.25f)));
        EXPECT_TRUE (pathsNear (favourite.back().path, star));
        EXPECT_EQ (argb (favourite.back().colour()), argb (warning));

        // Selection brightens the outline just as the pointer does: 0.35 at rest, 0.85 for either.
        for (const auto& [state, alpha] : { std::pair { rows::RowState {}, 0.35f }, std::pair { rows::RowState { false, true }, 0.85f },
                                            std::pair { rows::RowState { true, false }, 0.85f } })
        {
            SCOPED_TRACE (alpha);
            const auto plain = pluginRow (false, state);
            ASSERT_FALSE (plain.empty());
            juce::Path outline;
            // A stroke reaches the context as a filled path, so the expected area is that of the
            // stroked star, which is a little larger than the star itself.
            juce::PathStrokeType (1.1f).createStrokedPath (outline, star);
            expectRectNear (plain.back().area, outline.getBounds());
            EXPECT_EQ (argb (plain.back().colour()), argb (role (QuelvoraDesign::textSecondary).withAlpha (alpha)));

            // Alpha is set to 1 before comparing, so a translucent warning colour, such as the
            // favourite's disc at 0.25, would be caught as well.
            for (const auto& call : plain)
                EXPECT_NE (call.colour().withAlpha (1.0f), warning) << "no warm paint on a plain row: " << call.describe();
        }
    }

    TEST_F (ScannerListRowsTest, ACrashOrTimeOutBadgeIsInTheWarningColourAndAnyOtherQuietBothEndingTwelvePixelsIn)
    {
        // This must match the font of the badge, since the badge's width follows from its text.
        // The kerning is a share of the height: 0.06 x 10 adds 0.6 pixels a character.
        auto font = quelvora::assets::uiFont (10.0f, true).withHeight (10.0f);
        font.setExtraKerningFactor (0.06f);

        for (const auto loud : { true, false })
        {
            SCOPED_TRACE (loud);
            context.clear();
            // The default state brings neither wash nor bar, so the badge's two fills are the only
            // paths in the record.
            rows::drawQuarantinedRow (g, width, height, {}, { "Crashy", "TIMED OUT", loud }, 1.0f, 1.0f);

            // After the separator: the badge's wash, then its rim.
            const auto fills = paths();
            ASSERT_EQ (fills.size(), 2u) << context.describe();
            const auto textWidth = (float) juce::roundToInt (font.getStringWidthFloat ("TIMED OUT"));
            // Nine pixels of padding lie on each side of the text. A text 52 pixels wide would
            // give a badge 70 wide from x = 618 to 688, at y = (38 - 18) / 2 = 10.
            expectRectNear (fills[0].area, { (float) width - 12.0f - textWidth - 18.0f, (float) ((height - 18) / 2), textWidth + 18.0f, 18.0f });
            const auto colour = role (loud ? QuelvoraDesign::warning : QuelvoraDesign::textSecondary);
            EXPECT_EQ (argb (fills[0].colour()), argb (colour.withAlpha (0.14f)));
            EXPECT_EQ (argb (fills[1].colour()), argb (colour.withAlpha (0.55f)));
        }
    }
}
