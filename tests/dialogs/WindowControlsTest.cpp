// The dialog title bar's layout, its grain tile, the window buttons and the maximised test.
#include "dialogs/QuelvoraDialogWindowLookAndFeel.h"
#include "look_and_feel/QuelvoraMessageDialog.h"
#include "dialogs/WindowControls.h"
#include "tests/support/RecordingGraphicsContext.h"
#include "theme/QuelvoraDesign.h"
#include "theme/ThemeManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace wc = quelvora::windowcontrols;
using quelvora::test::RecordedCall;
using quelvora::test::RecordingGraphicsContext;

namespace
{
    using R = juce::Rectangle<int>;

    // The three heights cover both limits and the range between them. Buttons run from 20 to 30
    // pixels and are centred vertically: at height 38 a 28-pixel button starts at (38 - 28) / 2 =
    // 5.
    TEST (TitleBarLayout, FollowsTheTitleBarHeight)
    {
        constexpr int W = 900;

        struct Case
        {
            int height;
            int button, top;
            R logo;
            float font;
        };

        // The font height of the middle row is 38 x 0.36 = 13.68. The same factor would give 7.2
        // at height 20 and 21.6 at 60, where 12 and 15 are expected instead. The logo stops
        // growing at 18 pixels.
        const Case cases[] = {
            { 20, 20, 0, { 12, 6, 8, 8 }, 12.0f },
            { 38, 28, 5, { 12, 10, 18, 18 }, 13.68f },
            { 60, 30, 15, { 12, 21, 18, 18 }, 15.0f },
        };

        for (const auto& c : cases)
        {
            const auto layout = wc::layoutTitleBar (W, c.height);
            const auto s = c.button;
            EXPECT_EQ (layout.buttonSize, s) << c.height;
            // Buttons are laid out from the right edge: a margin of 9, then a gap of 3 between
            // neighbours. With 28-pixel buttons each step to the left is therefore 31.
            EXPECT_EQ (layout.close, R (W - s - 9, c.top, s, s)) << c.height;
            EXPECT_EQ (layout.maximise, R (W - 2 * s - 12, c.top, s, s)) << c.height;
            EXPECT_EQ (layout.minimise, R (W - 3 * s - 15, c.top, s, s)) << c.height;
            // The strip kept for the buttons is one size plus gap per button and 18 more: 3 x 31 +
            // 18 = 111 at height 38.
            EXPECT_EQ (layout.reservedWidth, 3 * (s + 3) + 18) << c.height;
            EXPECT_EQ (layout.logo, c.logo) << c.height;
            EXPECT_EQ (layout.titleX, 12 + c.logo.getWidth() + 8) << c.height;
            // What remains after the button strip, the 12-pixel left margin, the logo and the
            // 8-pixel gap: 900 - 111 - 12 - 18 - 8 = 751.
            EXPECT_EQ (layout.titleWidth, W - layout.reservedWidth - 12 - c.logo.getWidth() - 8) << c.height;
            EXPECT_FLOAT_EQ (layout.titleFontHeight, c.font) << c.height;
        }

        // The scanner's own title bar, as the window shows it.
        const auto scanner = wc::layoutTitleBar (W, 38);
        EXPECT_EQ (scanner.close.getX(), W - 37);
        EXPECT_EQ (scanner.maximise.getX(), W - 68);
        EXPECT_EQ (scanner.minimise.getX(), W - 99);
        EXPECT_EQ (scanner.reservedWidth, 111);
        EXPECT_EQ (scanner.titleWidth, W - 149);
    }

    TEST (TitleBarLayout, MissingButtonsLeaveNoGapAndReserveLess)
    {
        // The flags stand for close, maximise and minimise in that order. One button reserves 31 +
        // 18 = 49, and a button that is left out gets an empty rectangle.
        const auto onlyClose = wc::layoutTitleBar (500, 38, true, false, false);
        EXPECT_EQ (onlyClose.reservedWidth, 28 + 21);
        EXPECT_TRUE (onlyClose.maximise.isEmpty());

        const auto noMaximise = wc::layoutTitleBar (500, 38, true, false, true);
        // Minimise moves into the place maximise would have had: 500 - 68 = 432.
        EXPECT_EQ (noMaximise.minimise.getX(), 500 - 37 - 31);

        // The count is taken as at least one, so a title bar without buttons still reserves 49
        // pixels.
        EXPECT_EQ (wc::reservedWidthFor (38, 0), wc::reservedWidthFor (38, 1));
    }

    TEST (TitleBarLayout, TooNarrowAWindowKeepsTheLogoSizeAndGivesTheTitleNothing)
    {
        const auto layout = wc::layoutTitleBar (100, 38);
        // The buttons alone need 111 of the 100 pixels, so the logo's slot shrinks to a width of 1
        // while the logo keeps its 18. Centring gives (1 - 18) / 2 = -8, since integer division
        // cuts towards zero, and the logo starts at 4.
        EXPECT_EQ (layout.logo, R (12 + (1 - 18) / 2, 10, 18, 18));
        // The subtraction would be negative here, so the width is held at 0.
        EXPECT_EQ (layout.titleWidth, 0);
    }

    // An independent generator of the grain: the wrap-around arithmetic written out with 64-bit
    // values masked to 32 bits.
    float hash16 (std::uint64_t v)
    {
        // Callers pass sums that can exceed 32 bits or wrap below zero. Unsigned 64-bit
        // wrap-around leaves the low 32 bits correct, so masking gives the same value as 32-bit
        // arithmetic.
        v &= 0xffffffffu;
        auto m = ((v ^ (v >> 13)) * 1274126177ull) & 0xffffffffu;
        // Keeps the low 16 bits, so the result runs from 0 to 1 with both ends included.
        return (float) ((m ^ (m >> 16)) & 0xffffu) / 65535.0f;
    }

    TEST (GrainTile, MatchesTheGrainFormulaPixelByPixel)
    {
        const auto& tile = quelvora::studio::grainTile();
        ASSERT_EQ (tile.getWidth(), 96);
        ASSERT_EQ (tile.getHeight(), 96);
        // Compares addresses: repeated calls must return the same image, not an equal copy.
        EXPECT_EQ (&tile, &quelvora::studio::grainTile()) << "built once";

        const juce::Image::BitmapData pixels (tile, juce::Image::BitmapData::readOnly);
        int whites = 0, blacks = 0;

        for (int j = 0; j < 96; ++j)
        {
            // One value for the whole row, between -0.3 and 0.3, which gives the grain its
            // horizontal streaks.
            const auto a = (hash16 (3341326315ull + (std::uint64_t) j * 374761393ull) - 0.5f) * 0.6f;

            for (int k = 0; k < 96; ++k)
            {
                // A separate value for each pixel, between -0.5 and 0.5. The subtraction wraps for
                // small j and k, which the mask in the hash allows for.
                const auto p = hash16 ((std::uint64_t) j * 1617355360ull - 1524392417ull + (std::uint64_t) k * 374761393ull) - 0.5f;
                // The integer division gives seven neighbouring columns the same value, between
                // -0.25 and 0.25. Since 96 = 13 x 7 + 5, the last run is five pixels wide.
                const auto q = (hash16 (((std::uint64_t) j * 31 + (std::uint64_t) (k / 7)) * 374761393ull - 1809768135ull) - 0.5f) * 0.5f;
                const auto e = p + a + q;
                // The strength comes from the distance to zero: a sum of -0.5 gives 0.45, about
                // 115 of 255. The sum stays within 1.05, so the largest alpha is about 0.945.
                const auto alpha = std::min (1.0f, 0.9f * std::abs (e));
                const auto pixel = pixels.getPixelColour (k, j);

                // One step of tolerance covers the rounding to 8 bits.
                ASSERT_NEAR (pixel.getAlpha(), alpha * 255.0f, 1.0f) << k << ", " << j;

                // The sign decides between light and dark. Nearly transparent pixels are left out;
                // an alpha of 8 corresponds to a sum of about 0.035 either way.
                if (pixel.getAlpha() > 8)
                {
                    ASSERT_EQ (pixel.getBrightness() > 0.5f, e >= 0.0f) << k << ", " << j;
                    ++(e >= 0.0f ? whites : blacks);
                }
            }
        }

        // Makes sure the sign check above ran on plenty of pixels of both kinds, out of 9216 in
        // the tile.
        EXPECT_GT (whites, 1000);
        EXPECT_GT (blacks, 1000);
    }

    TEST (MaximisedTest, EveryEdgeWithinTwoPixelsOfTheUserArea)
    {
        const R area { 0, 0, 1920, 1080 };

        struct Case
        {
            R window;
            bool maximised;
        };

        // All four edges count, inwards and outwards alike. In the second row the right edge is 2
        // + 1916 = 1918, two short, and still passes; in the fourth the left edge is 3 away and
        // fails although the right one matches exactly.
        const Case cases[] = {
            { { 0, 0, 1920, 1080 }, true },
            { { 2, 2, 1916, 1076 }, true },
            { { -2, -1, 1924, 1082 }, true },
            { { 3, 0, 1917, 1080 }, false },
            { { 0, 0, 1920, 1077 }, false },
            { { 100, 100, 800, 600 }, false },
        };

        for (const auto& c : cases)
            EXPECT_EQ (wc::fillsUserArea (c.window, area), c.maximised) << c.window.toString();

        // All the edges agree here, so the empty area must be ruled out separately.
        EXPECT_FALSE (wc::fillsUserArea ({ 0, 0, 0, 0 }, { 0, 0, 0, 0 })) << "an empty user area";
    }

    //==============================================================================
    /** The fills of the rounded plate (a path filling the inner box), apart from the glyph's stroke. */
    std::vector<RecordedCall> plateFills (const RecordingGraphicsContext& context, juce::Rectangle<float> box)
    {
        std::vector<RecordedCall> found;

        // Selects by size alone. A fill at least as large as the box counts, with 0.01 of slack
        // for float rounding, while the glyph is smaller and drops out.
        for (const auto& call : context.callsOf (RecordedCall::Kind::fillPath))
            if (call.area.getWidth() >= box.getWidth() - 0.01f && call.area.getHeight() >= box.getHeight() - 0.01f)
                found.push_back (call);

        return found;
    }

    TEST (WindowButton, HoverDecidesThePlateAndItsStrength)
    {
        const juce::Rectangle<float> area (0, 0, 28, 28), box (2, 3, 24, 22);
        const auto text = ThemeManager::instance().effectivePalette.text;

        struct Case
        {
            float hover;
            bool plate;
            float amount;
        };

        // A hover of 0.005 is too faint to draw a plate, 0.5 gives half strength, and 3 is limited
        // to 1.
        for (const auto& c : { Case { 0.005f, false, 0.0f }, Case { 0.5f, true, 0.5f }, Case { 3.0f, true, 1.0f } })
        {
            RecordingGraphicsContext context;
            juce::Graphics g (context);
            wc::draw (g, area, wc::minimiseKind, true, c.hover, false, false);

            const auto plates = plateFills (context, box);

            if (! c.plate)
            {
                EXPECT_TRUE (plates.empty()) << c.hover << "\n" << context.describe();
                continue;
            }

            ASSERT_GE (plates.size(), 2u) << c.hover << "\n" << context.describe();
            // At half hover the alpha is 0.09 x 0.5 = 0.045. The tolerance is a little more than
            // one 8-bit step, 1 / 255.
            EXPECT_NEAR (plates[0].colour().getFloatAlpha(), 0.09f * c.amount, 0.005f) << c.hover;
            // Both alphas are set to 1, so this compares the hue alone; the strength was checked
            // on the line before.
            EXPECT_EQ (plates[0].colour().withAlpha (1.0f), text.withAlpha (1.0f));
        }
    }

    TEST (WindowButton, DisabledShowsOnlyItsGlyphAtLowAlphaEvenWhenPressed)
    {
        RecordingGraphicsContext context;
        juce::Graphics g (context);
        // Full hover and a press are passed together with enabled set to false, which must
        // override both and leave a single draw.
        wc::draw (g, { 0, 0, 28, 28 }, wc::closeKind, false, 1.0f, true, false);

        const auto draws = context.draws();
        ASSERT_EQ (draws.size(), 1u) << context.describe();
        EXPECT_NEAR (draws[0].colour().getFloatAlpha(), 0.28f, 0.005f);
    }

    TEST (WindowButton, CloseHoverIsARedPlateWithAWhiteCross)
    {
        RecordingGraphicsContext context;
        juce::Graphics g (context);
        wc::draw (g, { 0, 0, 28, 28 }, wc::closeKind, true, 1.0f, false, false);

        const auto fills = context.callsOf (RecordedCall::Kind::fillPath);
        ASSERT_FALSE (fills.empty());
        // The glyph is the last fill, so the plate's gradient is the one just before it.
        const auto* plate = fills[fills.size() - 2].gradient();
        ASSERT_NE (plate, nullptr) << context.describe();
        const auto stops = RecordingGraphicsContext::stopsOf (*plate);
        EXPECT_EQ (stops.front().second, juce::Colour (0xffe5484d).brighter (0.18f));
        EXPECT_EQ (stops.back().second, juce::Colour (0xffe5484d).darker (0.12f));
        EXPECT_EQ (fills.back().colour(), juce::Colours::white) << "the glyph at full hover";
    }

    TEST (WindowButton, MaximisedShowsTheRestoreSymbol)
    {
        const auto glyphBounds = [] (bool maximised)
        {
            RecordingGraphicsContext context;
            juce::Graphics g (context);
            // Hover is 0, so no plate is drawn and the last draw is the glyph.
            wc::draw (g, { 0, 0, 28, 28 }, wc::maximiseKind, true, 0.0f, false, maximised);
            return context.draws().back().area;
        };

        const auto square = glyphBounds (false), restore = glyphBounds (true);
        // The expected width is 9.68 + 1.35 = 11.03.
        EXPECT_NEAR (square.getWidth(), 2 * 4.84f + 1.35f, 0.1f);
        EXPECT_LT (restore.getY(), square.getY()) << "the back square's open path rises above the front square";
        EXPECT_NE (square, restore);
    }

    //==============================================================================
    TEST (TitleBar, ActiveAndInactiveAccentLinesAndNoLayerAtFullOpacity)
    {
        const auto accent = QuelvoraDesign::colour (QuelvoraDesign::accentPrimary);

        for (const auto active : { true, false })
        {
            RecordingGraphicsContext context;
            juce::Graphics g (context);
            // The 111 is the width the layout reserves for three buttons at height 38; the last
            // argument is the opacity.
            wc::drawTitleBar (g, "Title", 900, 38, active, 111, 1.0f);

            EXPECT_TRUE (context.callsOf (RecordedCall::Kind::beginTransparencyLayer).empty());

            // Without this flag the loop would pass silently if no fill matched the one-pixel line
            // across the top.
            bool foundAccentLine = false;

            for (const auto& call : context.callsOf (RecordedCall::Kind::fillRect))
                if (call.area == juce::Rectangle<float> (0, 0, 900, 1))
                {
                    foundAccentLine = true;
                    EXPECT_EQ (call.colour(), accent.withAlpha (active ? 0.72f : 0.32f));
                }

            EXPECT_TRUE (foundAccentLine) << context.describe();
        }

        RecordingGraphicsContext glass;
        juce::Graphics g (glass);
        wc::drawTitleBar (g, "Title", 900, 38, true, 111, 0.5f);
        // Below full opacity the whole bar goes through a single layer that carries the opacity,
        // so overlapping parts fade together.
        const auto layers = glass.callsOf (RecordedCall::Kind::beginTransparencyLayer);
        ASSERT_EQ (layers.size(), 1u);
        EXPECT_FLOAT_EQ (layers[0].opacity, 0.5f);
    }

    //==============================================================================
    TEST (DialogWindowLookAndFeel, ButtonsCarryTheirKindNameTooltipAndNoFocus)
    {
        QuelvoraDialogWindowLookAndFeel lookAndFeel;

        // The values 1, 2 and 4 are JUCE's minimise, maximise and close buttons. An unknown kind
        // such as 9 gets the maximise tooltip but keeps its own number.
        for (const auto& [kind, tip] : { std::pair { 1, "Minimise window" }, std::pair { 2, "Maximise / restore window" },
                                         std::pair { 4, "Close window" }, std::pair { 9, "Maximise / restore window" } })
        {
            // The look-and-feel returns a raw pointer that the caller must delete, so it goes
            // straight into a unique_ptr.
            std::unique_ptr<juce::Button> button (lookAndFeel.createDocumentWindowButton (kind));
            auto* control = dynamic_cast<QuelvoraDialogWindowLookAndFeel::ControlButton*> (button.get());
            ASSERT_NE (control, nullptr);
            EXPECT_EQ (control->kind, kind);
            EXPECT_EQ (button->getName(), "Dialog window control");
            EXPECT_EQ (button->getTooltip(), tip);
            EXPECT_FALSE (button->getWantsKeyboardFocus());
        }
    }
}
