// Popup-menu rows, sizes and the reveal overlay of the main look-and-feel.
#include "look_and_feel/PopupRevealOverlay.h"
#include "look_and_feel/QuelvoraLookAndFeel.h"
#include "look_and_feel/QuelvoraLookAndFeelGeometry.h"

#include "tests/support/WindowTestSupport.h"
#include "tests/theme/PainterTestSupport.h"

#include "assets/QuelvoraUIFonts.h"
#include "painters/PopupGlass.h"

#include <gtest/gtest.h>

namespace quelvora::test
{
    namespace
    {
        using quelvora::lookandfeel::PopupRevealOverlay;

        // Fixture for the popup-menu tests. Menus are locals of the test bodies, so they are
        // destroyed before lookAndFeel, which they point to.
        class MainPopupMenuTest : public PainterTest
        {
        protected:
            QuelvoraLookAndFeel lookAndFeel;

            /** A stand-in menu window with the look-and-feel, prepared as the framework prepares menus. */
            std::unique_ptr<juce::Component> preparedMenu (juce::Rectangle<int> bounds)
            {
                // The bounds are set before the window is prepared, because the overlay is
                // expected to cover the menu from that moment. The caller owns the menu, and the
                // menu owns the overlay added to it.
                auto menu = std::make_unique<juce::Component>();
                menu->setLookAndFeel (&lookAndFeel);
                menu->setBounds (bounds);
                lookAndFeel.preparePopupMenuWindow (*menu);
                return menu;
            }

            // Searches the direct children and returns the first overlay, or null if the menu has
            // none. The pointer is borrowed: it dangles once the menu dies or the finished reveal
            // removes the overlay.
            static PopupRevealOverlay* overlayOf (juce::Component& menu)
            {
                for (auto* child : menu.getChildren())
                    if (auto* overlay = dynamic_cast<PopupRevealOverlay*> (child))
                        return overlay;

                return nullptr;
            }

            // The list of tracked windows outlives a test. Emptying it here keeps entries of dead
            // menus out of the next test, which may count them.
            ~MainPopupMenuTest() override { quelvora::popupglass::detail::trackedWindows().clear(); }
        };
    }

    // A row is as wide as its text plus 72, held between 176 and 420, and a separator is a fixed
    // 80 x 9 whatever its text.
    TEST_F (MainPopupMenuTest, IdealRowSizes)
    {
        const auto font = lookAndFeel.getPopupMenuFont();
        const auto rowHeight = ThemeManager::instance().scaledHitbox (32, 30);

        const struct { juce::String text; bool separator; int width, height; } cases[] = {
            { "", false, 176, rowHeight },
            { juce::String::repeatedString ("Very long menu entry ", 12), false, 420, rowHeight },
            { "Anything", true, 80, 9 },
            { "Sort by manufacturer and then by name", false,
              std::clamp (juce::roundToInt (font.getStringWidthFloat ("Sort by manufacturer and then by name")) + 72, 176, 420), rowHeight },
        };

        for (const auto& c : cases)
        {
            // Both start at zero, which no case expects, so a size left unwritten fails.
            int width = 0, height = 0;
            // The 99 is the standard item height a caller may pass. No expected size is derived
            // from it, so a row that adopted it would show up here.
            lookAndFeel.getIdealPopupMenuItemSize (c.text, c.separator, 99, width, height);
            EXPECT_EQ (width, c.width) << c.text;
            EXPECT_EQ (height, c.height) << c.text;
        }

        // The text itself must measure between 104 (176 - 72) and 348 (420 - 72). Outside that
        // range the fourth case would merely repeat one of the limits.
        EXPECT_GT (cases[3].width, 176) << "the measured case lies between the limits";
        EXPECT_LT (cases[3].width, 420);
    }

    // The expected values fit a cubic ease-out over 120 ms. At 60 ms half the time is left, 0.5
    // cubed is 0.125, so the reveal is 0.32 + 0.68 x 0.875 = 0.915 and the line alpha 0.45 x 0.125
    // = 0.05625.
    TEST_F (MainPopupMenuTest, TheRevealEasesOverItsDuration)
    {
        using quelvora::lookandfeel::revealState;

        const struct { double start, now; float reveal, alpha; bool finished; } cases[] = {
            { 0.0, 5000.0, 0.32f, 0.45f, false },        // not painted yet
            { 1000.0, 990.0, 0.32f, 0.45f, false },      // a clock before the start
            { 1000.0, 1000.0, 0.32f, 0.45f, false },
            { 1000.0, 1060.0, 0.32f + 0.68f * 0.875f, 0.45f * 0.125f, false },
            { 1000.0, 1121.0, 1.0f, 0.0f, true },
        };

        for (const auto& c : cases)
        {
            const auto state = revealState (c.start, c.now);
            EXPECT_EQ (state.finished, c.finished) << c.now - c.start;

            // A finished state is judged by its flag alone, so the reveal and alpha in the last
            // row are not compared.
            if (! c.finished)
            {
                EXPECT_NEAR (state.reveal, c.reveal, 1e-5f) << c.now - c.start;
                EXPECT_NEAR (state.lineAlpha, c.alpha, 1e-5f) << c.now - c.start;
            }
        }
    }

    TEST_F (MainPopupMenuTest, AnOverlayPaintedAt60MsHidesTheMenuBelowTheRevealLine)
    {
        auto menu = preparedMenu ({ 0, 0, 200, 100 });
        auto* overlay = overlayOf (*menu);
        ASSERT_NE (overlay, nullptr);
        EXPECT_EQ (overlay->getBounds(), menu->getLocalBounds());
        // Both flags start as true so that the call has to clear them. The overlay lies on top of
        // the menu, and clicks must pass through it to the rows.
        bool clicks = true, childClicks = true;
        overlay->getInterceptsMouseClicks (clicks, childClicks);
        EXPECT_FALSE (clicks);
        EXPECT_FALSE (childClicks);
        EXPECT_TRUE (overlay->isAlwaysOnTop());
        EXPECT_EQ (quelvora::popupglass::detail::trackedWindows().back().getComponent(), menu.get());

        // The first paint sets the start time. It must not be 0, which stands for "not painted
        // yet".
        overlay->paintAt (g, 5000.0);
        ASSERT_EQ (overlay->startedAtMs(), 5000.0);
        // Drops the calls of the first paint, so the first clip and the last draw below belong to
        // the paint at 60 ms.
        context.clear();
        overlay->paintAt (g, 5060.0);

        const auto clips = context.callsOf (Kind::clipToRectangle);
        ASSERT_FALSE (clips.empty());
        expectRectNear (clips.front().area, { 0.0f, 92.0f, 200.0f, 8.0f });   // round (100 × 0.915)

        const auto line = draws().back();
        // The line is the last revealed pixel row, just above the clip at 92, and stops 6 short of
        // each side: 200 - 12 = 188.
        expectRectNear (line.area, { 6.0f, 91.0f, 188.0f, 1.0f });
        ASSERT_NE (line.gradient(), nullptr);
        const auto stops = RecordingGraphicsContext::stopsOf (*line.gradient());
        ASSERT_EQ (stops.size(), 3u);
        // The middle stop carries the line's alpha. Colours store alpha in 8 bits, so 0.05625
        // becomes 14 / 255, about 0.0549, hence the wide tolerance.
        EXPECT_NEAR (stops[1].second.getFloatAlpha(), 0.45f * 0.125f, 0.005f);

        context.clear();
        overlay->paintAt (g, 5121.0);
        EXPECT_TRUE (context.calls().empty()) << "nothing once the reveal is over";
    }

    TEST_F (MainPopupMenuTest, TheOverlayFollowsItsMenuAndDiesWithIt)
    {
        auto menu = preparedMenu ({ 0, 0, 180, 120 });
        // A SafePointer turns null when its component is deleted, which lets the test observe the
        // deletion without touching freed memory.
        juce::Component::SafePointer<juce::Component> overlay (overlayOf (*menu));
        ASSERT_NE (overlay, nullptr);

        // The menu is resized without being prepared again, so the overlay has to follow the
        // change by itself.
        menu->setSize (240, 300);
        EXPECT_EQ (overlay->getBounds(), juce::Rectangle<int> (0, 0, 240, 300));

        menu->setLookAndFeel (nullptr);
        menu.reset();
        EXPECT_EQ (overlay, nullptr) << "deleted with its menu window";

        // The next menu drops the entry of the deleted one.
        auto next = preparedMenu ({ 0, 0, 100, 100 });
        ASSERT_EQ (quelvora::popupglass::detail::trackedWindows().size(), 1u);
        next->setLookAndFeel (nullptr);
    }

    TEST_F (MainPopupMenuTest, AShownMenuLosesItsOverlayOnceRevealed)
    {
        auto menu = preparedMenu ({ 0, 0, 160, 90 });
        showOnDesktop (*menu, { 100, 100, 160, 90 });
        juce::Component::SafePointer<juce::Component> overlay (overlayOf (*menu));
        ASSERT_NE (overlay, nullptr);
        ASSERT_TRUE (menu->isShowing());

        // This raw pointer is for calling the overlay. The last tick deletes the object behind it,
        // so from then on the SafePointer is the one to test.
        auto* reveal = overlayOf (*menu);
        reveal->tick (1000.0);
        EXPECT_NE (overlay, nullptr) << "the clock starts at the first paint";

        reveal->paintAt (g, 1000.0);
        reveal->tick (1060.0);
        EXPECT_NE (overlay, nullptr);
        // 125 ms after the first paint the reveal is over, and this tick removes the overlay from
        // the menu and deletes it.
        reveal->tick (1125.0);
        EXPECT_EQ (overlay, nullptr);
        EXPECT_EQ (menu->getNumChildComponents(), 0);

        menu->setLookAndFeel (nullptr);
    }

    TEST_F (MainPopupMenuTest, RowEdges)
    {
        // Separators run from x + 12 to 12 short of the right edge, and to x + 12 (no length) in a 20-pixel menu.
        lookAndFeel.drawPopupMenuItem (g, { 10, 40, 100, 9 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
        ASSERT_EQ (draws().size(), 1u);
        // The row spans 10 to 110, so the line runs from 22 to 98, 76 wide. One pixel centred in a
        // height of 9 lies 4 below the top, at 44.
        expectRectNear (draws().front().area, { 22.0f, 44.0f, 76.0f, 1.0f });
        EXPECT_EQ (argb (draws().front().colour()), argb (role (QuelvoraDesign::outline)));

        context.clear();
        lookAndFeel.drawPopupMenuItem (g, { 10, 40, 20, 9 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
        // Here the left end would be 22 and the right end 18. An empty line or no draw at all
        // passes, a line with positive width does not.
        for (const auto& call : draws())
            EXPECT_LE (call.area.getWidth(), 0.0f) << call.describe();

        // A highlighted 30-pixel row has no text room yet shows its highlight box.
        context.clear();
        lookAndFeel.drawPopupMenuItem (g, { 0, 0, 30, 32 }, false, true, true, false, false, "Name", {}, nullptr, nullptr);
        ASSERT_FALSE (draws().empty());
        // The box is inset by 4 at the sides and 2 at top and bottom: 30 - 8 = 22 wide and 32 - 4
        // = 28 high.
        expectRectNear (draws().front().area, { 4.0f, 2.0f, 22.0f, 28.0f });
        EXPECT_EQ (argb (draws().front().colour()), argb (role (QuelvoraDesign::selectionHighlight)));
        EXPECT_TRUE (context.callsOf (Kind::drawGlyph).empty());
    }

    TEST_F (MainPopupMenuTest, KeyCapsTakeTheirWidthFromTheKeyTextUpToAThirdAnd112)
    {
        const auto keyFont = quelvora::assets::uiFont (ThemeManager::instance().scaledFont (10.0f), true).withHeight (10.0f);

        // Draws one row and finds its key cap by the fill colour, the primary text colour at alpha
        // 0.06. Without such a fill it returns an empty rectangle, which the width checks reject.
        const auto capOf = [&] (const juce::String& key, int width)
        {
            context.clear();
            lookAndFeel.drawPopupMenuItem (g, { 0, 0, width, 32 }, false, true, false, false, false, "Open", key, nullptr, nullptr);

            for (const auto& call : draws())
                if (argb (call.colour()) == argb (role (QuelvoraDesign::textPrimary).withAlpha (0.06f)))
                    return call.area;

            return juce::Rectangle<float>();
        };

        // 300 wide: text area from 42, 242 wide; the cap sits at its right end.
        const auto shortCap = capOf ("Ctrl+O", 300);
        EXPECT_NEAR (shortCap.getWidth(), (float) (juce::roundToInt (keyFont.getStringWidthFloat ("Ctrl+O")) + 12), 0.01f);
        EXPECT_NEAR (shortCap.getRight(), 284.0f, 0.01f);
        // The x position depends on the measured text and is set to 0 for the comparison. A height
        // of 18 centred in 32 leaves 7 above.
        expectRectNear (shortCap.withX (0), { 0.0f, 7.0f, shortCap.getWidth(), 18.0f });

        const auto longKey = juce::String::repeatedString ("Shift+", 12);
        EXPECT_NEAR (capOf (longKey, 300).getWidth(), 242.0f / 3.0f - 0.6666f, 0.01f);   // 242 / 3, whole pixels
        // The row margins take 58, so the text area is 542 wide. A third of that, about 180,
        // exceeds 112, and the fixed limit applies.
        EXPECT_NEAR (capOf (longKey, 600).getWidth(), 112.0f, 0.01f);
    }
}
