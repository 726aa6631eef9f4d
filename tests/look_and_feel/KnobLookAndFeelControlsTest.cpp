/*
 * Checks how the knob look-and-feel paints buttons, list rows, toggles, combo boxes and labels. A
 * test sets up a real component, calls a drawing method directly and compares the calls recorded
 * by the graphics context with expected colours, areas and fonts. Properties on a component or its
 * parents select the variant, such as a list row, a primary button or the studio skin. The
 * recording keeps growing until context.clear(), so tests that draw more than once clear it before
 * reading the next result. Many expected areas start from the control's bounds inset by 0.75
 * pixels.
 */
#include "tests/look_and_feel/KnobLookAndFeelTestSupport.h"

#include "assets/ShapedTypeface.h"

#include "assets/QuelvoraUIFonts.h"
#include "look_and_feel/StudioLook.h"

namespace
{
    using namespace quelvora::test;
    using Role = QuelvoraDesign::ColourRole;

    const juce::Colour red (0xffff0000);

    /** The pixel height of the interface fonts made for a requested height. */
    float uiHeight (float height, bool bold) { return quelvora::assets::uiFont (height, bold).getHeight(); }
    // Expected heights are asked of the same font source that the look-and-feel draws with, so the
    // tests state the requested height and need not repeat how the source turns it into a final
    // one.
    float interHeight (float height, int weight) { return quelvora::assets::interFont (height, weight).getHeight(); }

    /** The fills in one solid colour (alpha included), in order. */
    std::vector<RecordedCall> fillsIn (const std::vector<RecordedCall>& calls, juce::Colour colour)
    {
        std::vector<RecordedCall> result;
        // The isColour() test comes first because a gradient or image fill also carries a colour
        // value, used for its opacity, which could match by chance.
        for (const auto& call : calls)
            if (call.fill.isColour() && call.colour() == colour)
                result.push_back (call);
        return result;
    }

    //==============================================================================
    TEST_F (KnobLookAndFeelTest, TheAccentPropertyColoursAListRow)
    {
        struct Case
        {
            const char* name;
            // A void value means that the property is not set at all, which differs from setting
            // it to empty text.
            juce::var accent;
            juce::Colour expected;
        };

        // Empty text must fall back to the theme's accent just like an absent property, and not be
        // parsed into a transparent colour.
        const Case cases[] = {
            { "accent text", red.toString(), red },
            { "empty", juce::String(), role (Role::accentPrimary) },
            { "absent", juce::var(), role (Role::accentPrimary) },
        };

        for (const auto& c : cases)
        {
            context.clear();
            juce::TextButton button;
            button.setBounds (0, 0, 120, 28);
            button.setToggleState (true, juce::dontSendNotification);
            button.getProperties().set (Props::browserRow, true);
            // An empty juce::String in a var is not void, so the "empty" case does set the
            // property and the "absent" case does not.
            if (! c.accent.isVoid())
                button.getProperties().set (Props::accent, c.accent);

            // Green is passed as the background colour, and the checks below show that it has no
            // influence on a list row.
            lookAndFeel.drawButtonBackground (g, button, juce::Colours::green, false, false);

            const auto all = draws();
            // A toggled row is two fills in this order: a faint wash over the body, then a solid
            // bar at its left edge.
            ASSERT_EQ (all.size(), 2u) << c.name << "\n" << context.describe();
            EXPECT_EQ (argb (all[0].colour()), argb (c.expected.withAlpha (0.16f))) << c.name;
            expectRectNear (all[0].area, { 0.75f, 0.75f, 118.5f, 26.5f });
            EXPECT_EQ (argb (all[1].colour()), argb (c.expected)) << c.name;
            // The bar is inset 4 pixels from the top and bottom of the body: 0.75 + 4 = 4.75, and
            // 26.5 - 8 = 18.5 high.
            expectRectNear (all[1].area, { 0.75f, 4.75f, 2.5f, 18.5f });
        }
    }

    TEST_F (KnobLookAndFeelTest, AListRowWinsOverPrimaryForBackgroundAndText)
    {
        juce::TextButton row ("Plug-in"), primary ("Plug-in");
        // Both buttons are primary and have the same text and size, so the list row property set
        // below is the sole difference between them.
        for (auto* b : { &row, &primary })
        {
            b->setBounds (0, 0, 160, 30);
            b->getProperties().set (Props::primary, true);
        }
        row.getProperties().set (Props::browserRow, true);

        lookAndFeel.drawButtonBackground (g, row, {}, false, false);
        EXPECT_TRUE (draws().empty()) << "an idle list row draws nothing\n" << context.describe();

        lookAndFeel.drawButtonText (g, row, false, false);
        ASSERT_FALSE (glyphs().empty());
        EXPECT_EQ (argb (glyphs().front().colour()), argb (role (Role::textPrimary)));
        EXPECT_NEAR (firstGlyphOrigin().x, 10.0f, 0.001f) << "list rows are left-aligned at 10";
        // 13.8 is the requested height, 0.46 of the 30 pixels, and 1.25 is the text size factor in
        // force, which gives 17.25.
        EXPECT_NEAR (glyphs().front().font.getHeight(), 13.8f * 1.25f, 0.01f) << "0.46 x 30";

        // Without this, glyphs().front() would still be the first letter of the list row.
        context.clear();
        lookAndFeel.drawButtonText (g, primary, false, false);
        ASSERT_FALSE (glyphs().empty());
        EXPECT_EQ (argb (glyphs().front().colour()), argb (role (Role::textOnAccent)));
    }

    TEST_F (KnobLookAndFeelTest, ADisabledPrimaryButtonIsDesaturatedWithoutGlow)
    {
        // The effects are on and the enabled button is drawn first, so the missing halo further
        // down is caused by disabling the button and not by effects that were off anyway.
        fullEffects();
        juce::TextButton button;
        button.setBounds (0, 0, 120, 30);
        button.getProperties().set (Props::primary, true);
        button.getProperties().set (Props::accent, red.toString());

        lookAndFeel.drawButtonBackground (g, button, {}, false, false);
        EXPECT_FALSE (halos().empty()) << "an enabled primary button glows";

        context.clear();
        button.setEnabled (false);
        lookAndFeel.drawButtonBackground (g, button, {}, false, false);
        EXPECT_TRUE (halos().empty());

        const auto gradients = gradientFills();
        // With the glow gone, the body is the one gradient left.
        ASSERT_EQ (gradients.size(), 1u) << context.describe();
        const auto stops = RecordingGraphicsContext::stopsOf (*gradients[0].gradient());
        ASSERT_EQ (stops.size(), 2u);
        for (const auto& [position, colour] : stops)
        {
            // 0.45 x 255 = 114.75, which rounds to 115, for both stops.
            EXPECT_EQ (colour.getAlpha(), juce::roundToInt (0.45f * 255.0f));
            // The accent is pure red with a saturation of 1, so a value under 0.3 shows that the
            // colour was greyed and not merely made fainter.
            EXPECT_LT (colour.getSaturation(), 0.3f);
        }

        // The thin highlight near the top edge is found by its exact colour and opacity. It is
        // inset 2 pixels from the sides of the body: 0.75 + 2 = 2.75, and 118.5 - 4 = 114.5 wide.
        const auto line = fillsIn (draws(), juce::Colours::white.withAlpha (0.05f));
        ASSERT_EQ (line.size(), 1u) << context.describe();
        expectRectNear (line[0].area, { 2.75f, 2.0f, 114.5f, 1.0f });
    }

    TEST_F (KnobLookAndFeelTest, AToggledDefaultButtonHasTheGradientOutlineAndInnerFill)
    {
        juce::TextButton button;
        button.setBounds (0, 0, 100, 30);
        button.setToggleState (true, juce::dontSendNotification);
        button.getProperties().set (Props::accent, red.toString());

        lookAndFeel.drawButtonBackground (g, button, {}, false, false);

        const auto b = juce::Rectangle<float> (0.75f, 0.75f, 98.5f, 28.5f);
        const auto all = draws();
        // The outline is recognised by its gradient running horizontally, with both end points at
        // the same height. A vertical body gradient is passed over.
        const auto found = std::find_if (all.begin(), all.end(), [] (const RecordedCall& c)
                                         { return c.gradient() != nullptr && c.gradient()->point1.y == c.gradient()->point2.y; });
        ASSERT_NE (found, all.end()) << context.describe();
        EXPECT_EQ (argb (found->gradient()->getColourAtPosition (0.0)), argb (red));
        EXPECT_EQ (argb (found->gradient()->getColourAtPosition (1.0)), argb (role (Role::accentSecondary)));
        // A stroke lies half inside and half outside its path, so a 1.35-pixel line reaches 0.675
        // beyond the body.
        expectRectNear (found->area, b.expanded (1.35f / 2.0f), 0.05f);

        // The inner fill is painted last. It is inset 2 pixels from the body, which gives (2.75,
        // 2.75, 94.5, 24.5).
        const auto inner = all.back();
        EXPECT_EQ (argb (inner.colour()), argb (red.withMultipliedAlpha (0.18f)));
        expectRectNear (inner.area, b.reduced (2.0f));
    }

    TEST_F (KnobLookAndFeelTest, AWrappingButtonReadsItsArabicLabelFromTheRightWhenItFitsOneLine)
    {
        // "فحص الإضافات" (scan plug-ins): the first word stands right of the second. Wrapped word by word
        // the framework would put it on the left.
        const auto first = juce::String::fromUTF8 ("\xd9\x81\xd8\xad\xd8\xb5");
        const auto second = juce::String::fromUTF8 ("\xd8\xa7\xd9\x84\xd8\xa5\xd8\xb6\xd8\xa7\xd9\x81\xd8\xa7\xd8\xaa");
        // The string is in logical order, first word first. Placing that word on the right is the
        // work of the text layout under test.
        juce::TextButton button (first + " " + second);
        button.getProperties().set (Props::wrapButtonText, true);
        button.setBounds (0, 0, 240, 36);

        lookAndFeel.drawButtonText (g, button, false, false);
        auto all = glyphs();
        // Placeholder glyphs have a position but stand for no letter, so they are dropped before
        // the outermost glyphs are looked for.
        all.erase (std::remove_if (all.begin(), all.end(), [] (const auto& glyph) { return glyph.glyph == quelvora::assets::ShapedTypeface::emptyGlyph; }),
                   all.end());
        ASSERT_FALSE (all.empty());

        // The word's own glyphs, laid out alone: the rightmost glyph drawn is one of them (the first
        // word's first letter), the leftmost is not.
        juce::Array<int> firstGlyphs;
        juce::Array<float> offsets;
        // Glyph numbers have a meaning only within one font, so the word is laid out with the very
        // font that was recorded.
        all.front().font.getGlyphPositions (first, firstGlyphs, offsets);

        const auto byX = [] (const auto& a, const auto& b) { return a.transform.getTranslationX() < b.transform.getTranslationX(); };
        // The order of the recorded calls says nothing about the place on screen, so the glyphs
        // are compared by their horizontal translation.
        const auto [leftmost, rightmost] = std::minmax_element (all.begin(), all.end(), byX);
        EXPECT_TRUE (firstGlyphs.contains (rightmost->glyph)) << "the first word is drawn right of the second";
        EXPECT_FALSE (firstGlyphs.contains (leftmost->glyph));
    }

    TEST_F (KnobLookAndFeelTest, StudioButtonsAreKeysWithEngravedText)
    {
        juce::Component panel;
        juce::TextButton button ("Mute");
        // The skin is set on the panel and not on the button, which shows that a control takes it
        // from its parent.
        panel.getProperties().set (Props::studioSkin, true);
        panel.addAndMakeVisible (button);
        button.setBounds (0, 0, 80, 30);
        button.setToggleState (true, juce::dontSendNotification);

        lookAndFeel.drawButtonBackground (g, button, {}, false, false);
        EXPECT_FALSE (halos().empty()) << "a lit key casts its blurred shadows";

        context.clear();
        lookAndFeel.drawButtonText (g, button, false, false);
        const auto all = glyphs();
        // The first four glyphs are the dark engraving pass and the next four are the label
        // itself, so index 4 is the first letter of the second pass. Swapping the passes would put
        // the shadow over the text.
        ASSERT_EQ (all.size(), 8u) << "two passes of four letters";
        EXPECT_EQ (argb (all[0].colour()), argb (juce::Colours::black.withAlpha (0.22f)));
        EXPECT_EQ (argb (all[4].colour()), argb (role (Role::textOnAccent)));
        // 30 x 0.36 x 1.25 = 13.5.
        EXPECT_NEAR (all[0].font.getHeight(), interHeight (30 * 0.36f * 1.25f, 1), 0.01f) << "0.36 x 30 x the factor";
    }

    //==============================================================================
    TEST_F (KnobLookAndFeelTest, ToggleSwitchAndTextFollowTheHeight)
    {
        struct Case
        {
            int height;
            float side;
            int textX;
        };

        // The side is the height less 6, held between 14 and 22: 26 gives 20, 40 gives 34 and is
        // cut to 22, 10 gives 4 and is raised to 14. The text starts 4 + side + 7 pixels from the
        // left, so 31 for a side of 20.
        const Case cases[] = { { 20, 14.0f, 25 }, { 40, 22.0f, 33 }, { 26, 20.0f, 31 }, { 10, 14.0f, 25 } };

        for (const auto& c : cases)
        {
            const auto layout = QuelvoraKnobLookAndFeel::toggleLayout (200, c.height);
            // The switch is centred vertically even when it is taller than the control: at a
            // height of 10 its top is 5 - 7 = -2.
            expectRectNear (layout.switchArea, { 4.0f, (float) c.height / 2.0f - c.side / 2.0f, c.side, c.side });
            EXPECT_EQ (layout.textArea, juce::Rectangle<int> (c.textX, 1, 200 - c.textX, c.height - 2)) << c.height;

            context.clear();
            juce::ToggleButton toggle ("Rescan Verified");
            toggle.setBounds (0, 0, 200, c.height);
            lookAndFeel.drawToggleButton (g, toggle, false, false);
            // Besides the computed layout, the real drawing is checked, so the two cannot drift
            // apart unnoticed.
            EXPECT_NEAR (firstGlyphOrigin().x, (float) c.textX, 0.01f) << c.height;
        }
    }

    TEST_F (KnobLookAndFeelTest, DisabledTogglesDrawThroughAHalfOpaqueLayer)
    {
        juce::ToggleButton toggle ("Rescan Verified");
        toggle.setBounds (0, 0, 200, 24);
        toggle.setEnabled (false);

        lookAndFeel.drawToggleButton (g, toggle, false, false);
        const auto layers = context.callsOf (Kind::beginTransparencyLayer);
        ASSERT_EQ (layers.size(), 1u);
        // The label of a disabled toggle is dimmed twice: its own colour is multiplied by 0.48,
        // and the layer around the drawing halves the result. The recorded glyph colour holds the
        // first factor alone.
        EXPECT_FLOAT_EQ (layers[0].opacity, 0.5f);
        EXPECT_EQ (context.callsOf (Kind::endTransparencyLayer).size(), 1u);
        EXPECT_EQ (glyphs().front().colour().getAlpha(),
                   toggle.findColour (juce::ToggleButton::textColourId).withMultipliedAlpha (0.48f).getAlpha());
    }

    TEST_F (KnobLookAndFeelTest, AToggleUnderAStudioFalseParentIsAPowerSwitch)
    {
        juce::Component grandparent, parent;
        juce::ToggleButton toggle ("Power");
        grandparent.getProperties().set (Props::studioSkin, true);
        // A property set to false is an answer of its own: the parent's false is found before the
        // grandparent's true and ends the search.
        parent.getProperties().set (Props::studioSkin, false);
        grandparent.addAndMakeVisible (parent);
        parent.addAndMakeVisible (toggle);
        toggle.setBounds (0, 0, 120, 24);
        toggle.setToggleState (true, juce::dontSendNotification);

        lookAndFeel.drawToggleButton (g, toggle, false, false);
        EXPECT_TRUE (halos().empty()) << "the power switch casts no blurred shadow";

        context.clear();
        // Removing the property differs from setting it to false. The parent now has no say, and
        // the grandparent's true reaches the toggle.
        parent.getProperties().remove (Props::studioSkin);
        lookAndFeel.drawToggleButton (g, toggle, false, false);
        EXPECT_FALSE (halos().empty()) << "the studio key does";
    }

    //==============================================================================
    TEST_F (KnobLookAndFeelTest, ComboChevronSitsAtTheRightEnd)
    {
        expectPointNear (QuelvoraKnobLookAndFeel::comboChevronCentre (100, 24, false), { 86.25f, 12.0f });
        // The flag moves the centre 1 pixel to the left and half a pixel up.
        expectPointNear (QuelvoraKnobLookAndFeel::comboChevronCentre (100, 24, true), { 85.25f, 11.5f });

        juce::ComboBox box;
        box.setSize (100, 24);
        lookAndFeel.drawComboBox (g, 100, 24, false, 0, 0, 0, 0, box);

        juce::Path expected;
        // The arms reach 4 pixels to either side of the centre at x = 86.25, and the tip lies 4
        // pixels below their ends, so the shape spans y = 10 to 14 around 12.
        expected.startNewSubPath (82.25f, 10.0f);
        expected.lineTo (86.25f, 14.0f);
        expected.lineTo (90.25f, 10.0f);

        // The chevron is painted last, on top of the box, hence back().
        const auto chevron = draws().back();
        EXPECT_EQ (argb (chevron.colour()), argb (role (Role::accentPrimary)));
        expectRoundStroke (chevron, expected, 1.8f);
    }

    //==============================================================================
    TEST_F (KnobLookAndFeelTest, ValueBoxesDrawAsScreensOrFields)
    {
        juce::Label label ("value", "0.50");
        label.setBounds (0, 0, 60, 30);
        label.getProperties().set (Props::knobValue, true);

        lookAndFeel.drawLabel (g, label);
        const auto ordinary = paths();
        ASSERT_GE (ordinary.size(), 1u);
        // The body is 30 - 1.5 = 28.5 high and 0.28 of it is 7.98, so the limit of 6 applies.
        EXPECT_TRUE (isRoundedRect (ordinary[0], 6.0f)) << "min (0.28 x 28.5, 6)";
        EXPECT_NEAR (glyphs().front().font.getHeight(), uiHeight (15.0f, false), 0.01f) << "0.69 x 28.5 clamped";

        context.clear();
        juce::Component panel;
        panel.getProperties().set (Props::studioSkin, true);
        // The same label is now drawn again. Gaining a parent with the skin is enough to turn the
        // field into a screen.
        panel.addAndMakeVisible (label);
        lookAndFeel.drawLabel (g, label);
        EXPECT_NEAR (glyphs().front().font.getHeight(), uiHeight (15.0f, true), 0.01f) << "0.66 x 28.5 = 18.8 clamped";
        EXPECT_TRUE (glyphs().front().font.isBold());
        EXPECT_EQ (argb (glyphs().front().colour()), argb (quelvora::studio::look().screenText.withMultipliedAlpha (0.95f)));
    }

    TEST_F (KnobLookAndFeelTest, StudioCaptionsAreTidiedAndSized)
    {
        struct Case
        {
            const char* text;
            int glyphCount;
            float height;
        };

        // The glyph count shows what was drawn: "Band 2" has six characters, but its space yields
        // no glyph, so five remain.
        const Case cases[] = {
            { "Gain:", 4, 13.5f },                // the colon goes, 15 is lowered to 13.5
            { "Band 2", 5, 15.0f },              // a digit keeps the label's height
            { "DRIVE", 5, 14.0f },               // all capitals get 14
        };

        juce::Component panel;
        panel.getProperties().set (Props::studioSkin, true);

        for (const auto& c : cases)
        {
            context.clear();
            // The label lives for one pass and leaves the panel when it is destroyed, so the next
            // caption starts with a panel that has no children.
            juce::Label label ("caption", c.text);
            label.setFont (juce::Font (15.0f));
            label.setBounds (0, 0, 120, 24);
            panel.addAndMakeVisible (label);

            lookAndFeel.drawLabel (g, label);
            ASSERT_EQ ((int) glyphs().size(), c.glyphCount) << c.text;
            EXPECT_NEAR (glyphs().front().font.getHeight(), interHeight (c.height, 0), 0.01f) << c.text;
        }

        // 33 characters: the framework's own label drawing, whose text keeps its colon.
        context.clear();
        // 32 letters and the colon make 33 characters, and the 33 glyphs below prove that the
        // colon was kept.
        juce::Label longLabel ("caption", juce::String::repeatedString ("a", 32) + ":");
        longLabel.setFont (juce::Font (15.0f));
        longLabel.setBounds (0, 0, 400, 24);
        panel.addAndMakeVisible (longLabel);
        lookAndFeel.drawLabel (g, longLabel);
        EXPECT_EQ (glyphs().size(), 33u);
        // The height is the label's own 15, neither lowered to 13.5 like "Gain:" nor passed
        // through interHeight.
        EXPECT_NEAR (glyphs().front().font.getHeight(), 15.0f, 0.01f);
    }
}
