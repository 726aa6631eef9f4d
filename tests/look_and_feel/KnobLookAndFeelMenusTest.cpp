/*
 * Checks the painting and measuring of popup menus, text editor backgrounds, progress bars and
 * scrollbars. Most tests call a look-and-feel method and read back the recorded calls in painting
 * order, while the geometry test checks the computed menu layout without drawing. The text size
 * factor and the glass surfaces are shared state outside the look-and-feel: tests change them
 * before a call, and later checks in the same test depend on the value last set. Recorded calls
 * add up as well, so the context is cleared between drawings that are checked separately.
 */
#include "tests/look_and_feel/KnobLookAndFeelTestSupport.h"

#include "assets/QuelvoraUIFonts.h"
#include "theme/PopupGlassContext.h"

namespace
{
    using namespace quelvora::test;
    using Role = QuelvoraDesign::ColourRole;
    namespace glass = quelvora::popupglass::detail;

    //==============================================================================
    TEST_F (KnobLookAndFeelTest, PopupBackgroundIsFilledAtAlphaPointEightyEight)
    {
        // Whatever the glass left behind for this context: with the blur strength at 0 the glass is off.
        ASSERT_EQ (appearance().glassBlur, 0.0f);
        // Plants a surface entry for this very context with an opacity of 0.4. If the painter used
        // it although the glass is off, the fill below would not have the opacity 0.88.
        glass::contextSurfaces() = { { &g.getInternalContext(), 0.4f } };

        lookAndFeel.drawPopupMenuBackground (g, 200, 120);
        // Cleared straight after the drawing and before the first ASSERT, which could leave the
        // test early. The list is shared and holds a pointer to this test's context, which must
        // not stay behind.
        glass::contextSurfaces().clear();

        const auto all = draws();
        ASSERT_EQ (all.size(), 2u) << context.describe();
        EXPECT_EQ (argb (all[0].colour()), argb (role (Role::popupBackground).withAlpha (0.88f)));
        EXPECT_TRUE (isRoundedRect (all[0], 2.0f));
        expectRectNear (all[0].area, { 0, 0, 200, 120 });
        EXPECT_EQ (argb (all[1].colour()), argb (role (Role::outline)));
        // The outline's area equals the window's, so the line lies wholly inside and is not
        // clipped at the edge.
        expectRectNear (all[1].area, { 0, 0, 200, 120 });
    }

    TEST_F (KnobLookAndFeelTest, PopupBackgroundEdgeSizes)
    {
        // A width of zero and a negative height both draw nothing at all, not even an outline.
        lookAndFeel.drawPopupMenuBackground (g, 0, 120);
        lookAndFeel.drawPopupMenuBackground (g, 100, -1);
        EXPECT_TRUE (draws().empty());

        lookAndFeel.drawPopupMenuBackground (g, 100, 3);
        ASSERT_FALSE (draws().empty());
        // The corner is limited to half the height: 3 / 2 = 1.5, below the usual 2.
        EXPECT_TRUE (isRoundedRect (draws()[0], 1.5f)) << "a 3 pixel high window gets corner 1.5";

        // Drawn inside a control painter, the outline is left to the control.
        context.clear();
        {
            // The scope works through its lifetime, so the call has to stand inside these braces.
            // The one draw left is the fill.
            const QuelvoraDesign::ControlOutlineScope inControl;
            lookAndFeel.drawPopupMenuBackground (g, 100, 40);
        }
        EXPECT_EQ (draws().size(), 1u);
    }

    //==============================================================================
    TEST_F (KnobLookAndFeelTest, MenuItemGeometry)
    {
        const auto font = lookAndFeel.getPopupMenuFont();
        // The size of the tick and arrow follows the font: 15 x 0.62 = 9.3, within the limits of 7
        // and 14. Text is moved by the rounded value 9, while the centres of the marks use the
        // exact 9.3.
        const auto k = juce::jlimit (7.0f, 14.0f, font.getHeight() * 0.62f);
        const auto n = juce::roundToInt (k);
        // The expected positions below rest on this font height, so the test stops here if the
        // font or the text size factor differs.
        ASSERT_NEAR (k, 9.3f, 0.001f);

        const juce::Rectangle<int> area (20, 40, 240, 30);

        const auto ticked = QuelvoraKnobLookAndFeel::menuItemLayout (area, font, true, false, {});
        expectPointNear (ticked.tickCentre, { 20 + 14 + k / 2.0f, 40 + 2 + 13 });
        // The highlight is the item inset by 4 and 2, and the contents start 10 further in, at x =
        // 34 with 212 pixels of room. The tick takes 9 + 8 = 17 of them, so the text starts at 51
        // and is 195 wide.
        EXPECT_EQ (ticked.text, juce::Rectangle<int> (20 + 14 + n + 8, 42, 232 - 20 - (n + 8), 26));
        expectRectNear (ticked.highlight, { 24, 42, 232, 26 });

        const auto plain = QuelvoraKnobLookAndFeel::menuItemLayout (area, font, false, true, {});
        // Without a tick no room is kept for one, and the text starts at 34. The submenu arrow
        // takes the font height plus 8 from the right: 212 - 23 = 189.
        EXPECT_EQ (plain.text, juce::Rectangle<int> (34, 42, 212 - juce::roundToInt (font.getHeight() + 8), 26));
        // The arrow ends flush with the contents, so its centre is half its size in from the
        // right: 246 - 4.65 = 241.35.
        expectPointNear (plain.arrowCentre, { 34 + 212 - k / 2.0f, 55 });

        // A shortcut wider than half the room left is cut to half of it.
        const auto wide = QuelvoraKnobLookAndFeel::menuItemLayout (area, font, false, false, "Ctrl+Shift+Alt+Meta+Backspace");
        EXPECT_EQ (wide.shortcut.getWidth(), 212 / 2);
        EXPECT_EQ (wide.shortcut.getRight(), 34 + 212);
        // The text keeps what the shortcut and a 10-pixel gap leave: 212 - 106 - 10 = 96.
        EXPECT_EQ (wide.text.getWidth(), 212 - 106 - 10);

        const auto narrow = QuelvoraKnobLookAndFeel::menuItemLayout (area, font, false, false, "F5");
        EXPECT_EQ (narrow.shortcut.getWidth(), juce::roundToInt (font.getStringWidthFloat ("F5")) + 8);
    }

    TEST_F (KnobLookAndFeelTest, MenuItemsDrawTheirStates)
    {
        const juce::Rectangle<int> area (0, 0, 200, 30);

        // The flags after the area are, in order: separator, active, highlighted, ticked and
        // submenu.
        lookAndFeel.drawPopupMenuItem (g, area, false, true, true, true, false, "Scan", {}, nullptr, nullptr);
        auto all = draws();
        ASSERT_GE (all.size(), 3u);
        EXPECT_EQ (argb (all[0].colour()), argb (role (Role::selectionHighlight)));
        expectRectNear (all[0].area, { 4, 2, 192, 26 });
        // A highlighted item is painted from the back to the front: the highlight, then the
        // 2-pixel accent bar on its left edge, then the check mark.
        EXPECT_EQ (argb (all[1].colour()), argb (role (Role::accentPrimary)));
        expectRectNear (all[1].area, { 4, 2, 2, 26 });
        EXPECT_EQ (argb (all[2].colour()), argb (role (Role::accentPrimary))) << "the check mark";
        EXPECT_EQ (argb (glyphs().front().colour()), argb (role (Role::textPrimary)));

        // Inactive: no highlight even when highlighted, text in colour role 20 made readable on the menu
        // unless a colour is given.
        context.clear();
        lookAndFeel.drawPopupMenuItem (g, area, false, false, true, false, false, "Scan", {}, nullptr, nullptr);
        // Glyphs count as draws too, so equal numbers mean that nothing but the text was painted.
        EXPECT_EQ (draws().size(), glyphs().size());
        EXPECT_EQ (argb (glyphs().front().colour()),
                   argb (QuelvoraThemePalette::legibleOn (role (Role::textDisabled), role (Role::popupBackground))));

        context.clear();
        const juce::Colour given (0xff12ab34);
        // The item is inactive here as well, yet a colour passed in is used as it is, with neither
        // dimming nor a contrast correction.
        lookAndFeel.drawPopupMenuItem (g, area, false, false, false, false, false, "Scan", {}, nullptr, &given);
        EXPECT_EQ (argb (glyphs().front().colour()), argb (given));

        context.clear();
        lookAndFeel.drawPopupMenuItem (g, { 0, 0, 200, 9 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
        ASSERT_EQ (draws().size(), 1u);
        // The line is inset 10 pixels at both ends and centred in the height: 4 + 1 + 4 = 9.
        expectRectNear (draws()[0].area, { 10, 4, 180, 1 });
        EXPECT_EQ (argb (draws()[0].colour()), argb (role (Role::outline)));
    }

    TEST_F (KnobLookAndFeelTest, SectionHeaderFontIgnoresTheTextSizeFactor)
    {
        // Two different factors must give the same 10 pixels. With a single one, a header that
        // scales could still match by chance.
        for (const auto factor : { 1.25f, 2.5f })
        {
            context.clear();
            quelvora::colorFilterSettings().textScale = factor;
            lookAndFeel.drawPopupMenuSectionHeader (g, { 0, 0, 200, 24 }, "Formats");

            ASSERT_FALSE (glyphs().empty());
            EXPECT_NEAR (glyphs().front().font.getHeight(), 10.0f, 0.001f) << factor;
            EXPECT_TRUE (glyphs().front().font.isBold());
            EXPECT_EQ (argb (draws()[0].colour()), argb (role (Role::accentPrimary).withAlpha (0.1f)));
            // The band is inset 7 pixels at the sides and 2 at the top and bottom: 200 - 14 = 186
            // and 24 - 4 = 20.
            expectRectNear (draws()[0].area, { 7, 2, 186, 20 });
        }
    }

    TEST_F (KnobLookAndFeelTest, SmallMenuTextsReachSmallTextContrastInEveryTheme)
    {
        for (int theme = quelvoraThemeFirst; theme <= quelvoraThemeLast; ++theme)
        {
            useTheme (theme);
            // The contrast is measured against an opaque colour, because the look of a translucent
            // menu would depend on what lies behind it.
            const auto menu = role (Role::popupBackground).withAlpha (1.0f);

            context.clear();
            lookAndFeel.drawPopupMenuItem (g, { 0, 0, 200, 30 }, false, false, false, false, false, "Clear blacklist (0)", {}, nullptr, nullptr);
            ASSERT_FALSE (glyphs().empty());
            const auto disabled = glyphs().front().colour();
            // 4.5 to 1 is the WCAG minimum for text of normal size.
            EXPECT_GE (QuelvoraThemePalette::contrastRatio (disabled, menu), 4.5) << "disabled item, theme " << theme;
            // The slack of 0.01 allows both texts to have the same contrast. A theme fails once
            // the disabled text stands out more than the normal one.
            EXPECT_GT (QuelvoraThemePalette::contrastRatio (role (Role::textPrimary), menu),
                       QuelvoraThemePalette::contrastRatio (disabled, menu) - 0.01) << "a disabled item reads dimmer, theme " << theme;

            context.clear();
            lookAndFeel.drawPopupMenuSectionHeader (g, { 0, 0, 200, 24 }, "Scan folders");
            ASSERT_FALSE (glyphs().empty());
            // The header text stands on the tinted band and not on the bare menu, so the
            // translucent band colour is first blended over the menu.
            const auto band = menu.overlaidWith (draws()[0].colour());
            EXPECT_GE (QuelvoraThemePalette::contrastRatio (glyphs().front().colour(), band), 4.5) << "section header, theme " << theme;
        }
    }

    TEST_F (KnobLookAndFeelTest, IdealItemHeightIsAtLeastTheHitBox)
    {
        int width = 0, height = 0;
        lookAndFeel.getIdealPopupMenuItemSize ("Rescan", false, 0, width, height);
        EXPECT_EQ (height, 32) << "the 15 px font + 14 = 29 is below the 32 pixel hit box";

        // The height now follows the font, 24 + 14 = 38, as this exceeds the 32-pixel minimum. The
        // factor stays in force for the rest of the test.
        quelvora::colorFilterSettings().textScale = 2.0f; // 24 px font
        lookAndFeel.getIdealPopupMenuItemSize ("Rescan", false, 0, width, height);
        EXPECT_EQ (height, 38);

        int separatorWidth = 0, separatorHeight = 0, frameworkWidth = 0, frameworkHeight = 0;
        lookAndFeel.getIdealPopupMenuItemSize ({}, true, 0, separatorWidth, separatorHeight);
        // A plain framework look-and-feel supplies the expected separator height, so no number of
        // the framework's is copied here.
        juce::LookAndFeel_V4().getIdealPopupMenuItemSize ({}, true, 0, frameworkWidth, frameworkHeight);
        EXPECT_EQ (separatorHeight, frameworkHeight);

        juce::ComboBox box;
        juce::Label label;
        // The menu of a combo box must use the same item height as other menus, here still 38
        // because of the factor set above.
        EXPECT_EQ (lookAndFeel.getOptionsForComboBoxPopupMenu (box, label).getStandardItemHeight(), 38);
    }

    //==============================================================================
    TEST_F (KnobLookAndFeelTest, FieldEditorsAreConsoleSurfacesWithTheSearchIcon)
    {
        // One editor is used throughout and its properties add up: plain at first, then a field,
        // then a field with search.
        juce::TextEditor editor;
        editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff203040));

        lookAndFeel.fillTextEditorBackground (g, 300, 36, editor);
        // A plain editor is a single fill in its own opaque colour.
        ASSERT_EQ (draws().size(), 1u);
        EXPECT_EQ (argb (draws()[0].colour()), argb (juce::Colour (0xff203040)));
        EXPECT_TRUE (isRoundedRect (draws()[0], 4.0f));

        context.clear();
        editor.getProperties().set (Props::field, true);
        lookAndFeel.fillTextEditorBackground (g, 300, 36, editor);
        const auto field = draws();
        ASSERT_GE (field.size(), 2u);
        EXPECT_EQ (argb (field.back().colour()), argb (juce::Colour (0xff203040).withAlpha (0.45f)));
        // On a field the editor's colour comes last, at 0.45, so the surface painted before it
        // shows through. It is inset 1.75 on every side: 300 - 3.5 = 296.5 and 36 - 3.5 = 32.5.
        expectRectNear (field.back().area, { 1.75f, 1.75f, 296.5f, 32.5f });

        context.clear();
        editor.getProperties().set (Props::search, true);
        lookAndFeel.fillTextEditorBackground (g, 300, 36, editor);
        const auto icon = draws().back();
        EXPECT_EQ (argb (icon.colour()), argb (role (Role::textSecondary)));
        // The icon has to fit into an 18-pixel box that is centred in the height: 9 + 18 + 9 = 36.
        EXPECT_TRUE (juce::Rectangle<float> (10, 9, 18, 18).contains (icon.area)) << icon.area.toString();
        EXPECT_GT (icon.area.getWidth(), 12.0f);
        EXPECT_NEAR (icon.area.getCentreY(), 18.0f, 1.5f) << "vertically centred";
    }

    //==============================================================================
    TEST_F (KnobLookAndFeelTest, ProgressBarFillFollowsTheProgress)
    {
        // The bar keeps a reference to this variable, so it is declared first. What gets drawn
        // follows the progress passed to drawProgressBar, and this value stays 0.
        double progress = 0;
        juce::ProgressBar bar (progress);

        struct Case
        {
            double progress;
            std::optional<float> fillWidth;
        };

        // 100 x 20: W = 98.5, the fill runs over W - 4 = 94.5.
        const Case cases[] = { { 1.7, 94.5f }, { 1.0, 94.5f }, { 0.4, 37.8f }, { 0.001, {} }, { -1.0, {} }, { 0.0, {} } };

        for (const auto& c : cases)
        {
            context.clear();
            lookAndFeel.drawProgressBar (g, bar, 100, 20, c.progress, {});

            const auto gradients = gradientFills();
            if (! c.fillWidth)
            {
                EXPECT_TRUE (gradients.empty()) << c.progress;
                continue;
            }

            ASSERT_EQ (gradients.size(), 1u) << c.progress;
            // The fill is inset 2 pixels from the body: 0.75 + 2 = 2.75, and 20 - 1.5 - 4 = 14.5
            // high.
            expectRectNear (gradients[0].area, { 2.75f, 2.75f, *c.fillWidth, 14.5f });
            EXPECT_TRUE (isRoundedRect (gradients[0], 3.0f));
            EXPECT_EQ (argb (gradients[0].gradient()->getColourAtPosition (0)), argb (role (Role::accentPrimary)));
            EXPECT_EQ (argb (gradients[0].gradient()->getColourAtPosition (1)), argb (role (Role::accentSecondary)));
            // The gradient ends where the fill ends, not where the track does, so the second
            // accent is reached at whatever progress: at 0.4 it ends at 2.75 + 37.8 = 40.55.
            EXPECT_FLOAT_EQ (gradients[0].gradient()->point2.x, 2.75f + *c.fillWidth);
        }

        // The track: colour role 14 with its outline in role 15, even on a bar too low to have a height.
        context.clear();
        // A height of 1 less the 1.5 of insets is negative, and the track and its outline must
        // still both be drawn.
        lookAndFeel.drawProgressBar (g, bar, 100, 1, 0.0, {});
        ASSERT_EQ (draws().size(), 2u) << context.describe();
        EXPECT_EQ (argb (draws()[0].colour()), argb (role (Role::fieldBackground)));
        EXPECT_EQ (argb (draws()[1].colour()), argb (role (Role::outline)));
    }

    TEST_F (KnobLookAndFeelTest, ProgressTextIsBoldAndFollowsTheFactor)
    {
        double progress = 0.5;
        juce::ProgressBar bar (progress);
        lookAndFeel.drawProgressBar (g, bar, 200, 20, 0.5, "50%");

        ASSERT_FALSE (glyphs().empty());
        // The factor is applied after the floor: 9 x 1.25 = 11.25.
        EXPECT_NEAR (glyphs().front().font.getHeight(), 9.0f * 1.25f, 0.001f) << "0.45 x 20 = 9, the floor";
        EXPECT_TRUE (glyphs().front().font.isBold());
        EXPECT_EQ (argb (glyphs().front().colour()), argb (role (Role::textPrimary)));
    }

    //==============================================================================
    TEST_F (KnobLookAndFeelTest, ScrollbarTrackAndThumb)
    {
        juce::ScrollBar bar (true);
        // A second recorder takes the calls of the shared scrollbar painter, given the arguments
        // that the look-and-feel should work out. Equal descriptions mean equal drawing, whatever
        // that painter does in detail.
        auto reference = std::make_unique<RecordingGraphicsContext>();
        juce::Graphics referenceGraphics (*reference);

        lookAndFeel.drawScrollbar (g, bar, 0, 0, 10, 200, true, 40, 60, true, false);
        // The track is the bar inset by 1 on every side, while the thumb keeps the full 10-pixel
        // width and takes its start and length from the arguments.
        QuelvoraDesign::drawModernScrollbar (referenceGraphics, { 1, 1, 8, 198 }, { 0, 40, 10, 60 }, true, true, false,
                                             role (Role::accentPrimary));
        EXPECT_EQ (context.describe(), reference->describe());

        context.clear();
        // Both recordings are cleared together, as clearing one alone would make the descriptions
        // differ.
        reference->clear();
        lookAndFeel.drawScrollbar (g, bar, 5, 300, 200, 1, false, 20, 50, false, true);
        // A bar 1 pixel high less 2 gives a track height of 0, not -1. The thumb starts at 20 as
        // passed, without the bar's x of 5 being added.
        QuelvoraDesign::drawModernScrollbar (referenceGraphics, { 6, 301, 198, 0 }, { 20, 300, 50, 1 }, false, false, true,
                                             role (Role::accentPrimary));
        EXPECT_EQ (context.describe(), reference->describe());
    }
}
