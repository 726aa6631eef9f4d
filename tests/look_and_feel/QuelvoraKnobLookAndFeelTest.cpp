/*
 * Checks the decisions the knob look-and-feel makes around painting: theme colours, skin lookup,
 * font sizes, caption text, slider and combo box layout, and the hover fade. Most tests call one
 * method with a table of cases and compare the returned value or the bounds it set. Font results
 * also depend on the text-size factor in the shared settings, which the fixture restores. Layout
 * tests use the framework's own result as their baseline, so they pin only what is added to it.
 */
#include "tests/look_and_feel/KnobLookAndFeelTestSupport.h"

#include "assets/QuelvoraUIFonts.h"
#include "painters/ControlHover.h"
#include "tests/painters/ManualClock.h"

namespace
{
    using namespace quelvora::test;
    using Role = QuelvoraDesign::ColourRole;

    //==============================================================================
    TEST_F (KnobLookAndFeelTest, ConstructionWritesTheElevenThemeColours)
    {
        struct Expected
        {
            int colourId;
            juce::Colour colour;
        };

        // The colours are copied now, under the theme the test starts in, and do not follow a
        // later theme change. Row 4, the popup background, is read by index further down, so a row
        // inserted above it would break that check.
        const Expected table[] = {
            { juce::Slider::textBoxTextColourId, role (Role::textPrimary) },
            { juce::Slider::textBoxBackgroundColourId, role (Role::fieldBackground) },
            { juce::Slider::textBoxOutlineColourId, role (Role::outline) },
            { juce::Slider::textBoxHighlightColourId, role (Role::selectionHighlight) },
            { juce::PopupMenu::backgroundColourId, role (Role::popupBackground) },
            { juce::PopupMenu::textColourId, role (Role::textPrimary) },
            { juce::PopupMenu::highlightedBackgroundColourId, role (Role::selectionHighlight) },
            { juce::PopupMenu::highlightedTextColourId, role (Role::textPrimary) },
            { juce::ScrollBar::backgroundColourId, juce::Colours::transparentBlack },
            { juce::ScrollBar::trackColourId, role (Role::fieldBackground) },
            { juce::ScrollBar::thumbColourId, role (Role::accentPrimary) },
        };

        // A fresh instance in the dark theme, then the shared one refreshed after a change to the light one.
        QuelvoraKnobLookAndFeel fresh;
        for (const auto& e : table)
            EXPECT_EQ (argb (fresh.findColour (e.colourId)), argb (e.colour)) << std::hex << e.colourId;

        // Must come before the rows below, since role() reads the theme that is current when it is
        // called.
        useTheme (lightTheme);
        const Expected lightRows[] = { { juce::PopupMenu::backgroundColourId, role (Role::popupBackground) },
                                       { juce::ScrollBar::thumbColourId, role (Role::accentPrimary) } };
        // Makes sure the two themes differ in this colour; otherwise the refresh could do nothing
        // and still pass.
        ASSERT_NE (argb (lightRows[0].colour), argb (table[4].colour));

        lookAndFeel.refreshColours();
        for (const auto& e : lightRows)
            EXPECT_EQ (argb (lookAndFeel.findColour (e.colourId)), argb (e.colour));
    }

    TEST_F (KnobLookAndFeelTest, StudioSkinIsDecidedByTheNearestComponentThatHasIt)
    {
        struct Case
        {
            const char* name;
            // Three states each: absent, true and false. An absent value is passed over in the
            // search, while false ends it.
            std::optional<bool> grandparent, parent, child;
            bool expected;
        };

        const Case cases[] = {
            { "nobody has it", {}, {}, {}, false },
            { "grandparent only", true, {}, {}, true },
            { "parent false below grandparent true", true, false, {}, false },
            { "child true below parent false", {}, false, true, true },
            { "child false below grandparent true", true, {}, false, false },
        };

        for (const auto& c : cases)
        {
            // New components for each case, so no property is left over from the last one.
            juce::Component grandparent, parent, child;
            grandparent.addAndMakeVisible (parent);
            parent.addAndMakeVisible (child);

            const std::pair<juce::Component*, std::optional<bool>> settings[] = { { &grandparent, c.grandparent },
                                                                                  { &parent, c.parent },
                                                                                  { &child, c.child } };
            for (const auto& [component, value] : settings)
                if (value)
                    component->getProperties().set (Props::studioSkin, *value);

            EXPECT_EQ (QuelvoraKnobLookAndFeel::studioSkin (child), c.expected) << c.name;
        }
    }

    TEST_F (KnobLookAndFeelTest, TextButtonFontFollowsTheMinimumAndTheHeight)
    {
        struct Case
        {
            std::optional<double> minimum;
            int height;
            float expected; ///< before the text-size factor
        };

        // The result is the larger of the minimum and 0.36 x height, each held between 10.5 and
        // 14. For { 12.0, 30 } that is 12 against 10.8, so 12, and the factor then makes it 12 x
        // 1.25 = 15.
        const Case cases[] = {
            { 20.0, 20, 14.0f },     // the minimum is clamped to 14
            { {}, 50, 14.0f },       // 0.36 x 50 = 18 is capped at 14
            { {}, 20, 10.5f },       // 0.36 x 20 = 7.2 is below the floor of 10.5
            { 12.0, 30, 12.0f },     // the minimum beats 10.8
            { {}, 35, 12.6f },       // 0.36 x 35
            { 5.0, 20, 10.5f },      // a minimum below 10.5 counts as 10.5
        };

        // The expectations in the loop have 1.25 written into them, so they would mean nothing
        // under another factor.
        ASSERT_FLOAT_EQ (quelvora::textSizeFactor(), 1.25f);

        for (const auto& c : cases)
        {
            juce::TextButton button;
            if (c.minimum)
                button.getProperties().set (Props::minimumButtonFont, *c.minimum);

            const auto font = lookAndFeel.getTextButtonFont (button, c.height);
            EXPECT_NEAR (font.getHeight(), c.expected * 1.25f, 0.001f) << c.height;
            EXPECT_TRUE (font.isBold());
        }

        // The factor is applied after the cap of 14, so the font may exceed it: 14 x 3 = 42.
        quelvora::colorFilterSettings().textScale = 9.0f; // read clamped to 3
        juce::TextButton button;
        EXPECT_NEAR (lookAndFeel.getTextButtonFont (button, 50).getHeight(), 42.0f, 0.001f);

        quelvora::colorFilterSettings().textScale = 0.1f; // read clamped to 0.8
        EXPECT_NEAR (lookAndFeel.getTextButtonFont (button, 50).getHeight(), 14.0f * 0.8f, 0.001f);
    }

    TEST_F (KnobLookAndFeelTest, ComboAndPopupFontsFollowTheTextSizeFactor)
    {
        juce::ComboBox box;
        // Heights before the text-size factor. A box of 24 gives 0.52 x 24 = 12.48; by the same
        // rule 10 would give 5.2 and is raised to 11, and 40 would give 20.8 and is held at 13.5.
        const std::pair<int, float> boxes[] = { { 10, 11.0f }, { 24, 12.48f }, { 40, 13.5f } };

        for (const auto& [height, expected] : boxes)
        {
            box.setSize (100, height);
            EXPECT_NEAR (lookAndFeel.getComboBoxFont (box).getHeight(),
                         quelvora::assets::uiFont (expected * 1.25f, false).getHeight(), 0.001f) << height;
        }

        EXPECT_NEAR (lookAndFeel.getPopupMenuFont().getHeight(), 15.0f, 0.001f);
        EXPECT_FALSE (lookAndFeel.getPopupMenuFont().isBold());
    }

    TEST_F (KnobLookAndFeelTest, TidyCaptionTrimsColonsAndRaisesTheFirstLetter)
    {
        // Blanks and colons go from the end together, so "  level : " also loses the blank before
        // its colon. Only the first character is raised, and a digit there stays as it is.
        const std::pair<const char*, const char*> cases[] = {
            { "Gain:", "Gain" },
            { "  level : ", "Level" },
            { "::", "" },
            { "x:", "X" },
            { "Output Level", "Output Level" },
            { "gain:: ", "Gain" },
            { "   ", "" },
            { "1st band:", "1st band" },
        };

        for (const auto& [input, expected] : cases)
            EXPECT_EQ (QuelvoraKnobLookAndFeel::tidyCaption (input), juce::String (expected)) << '"' << input << '"';
    }

    TEST_F (KnobLookAndFeelTest, InsideCaptionLowersTheRotaryKnobArea)
    {
        struct Case
        {
            int width, height;
            juce::Slider::SliderStyle style;
            bool caption;
            int lowered;
        };

        // The band is 30 or 22 pixels depending on both width and height, and applies only to
        // rotary styles with the property on. In the 40 x 20 row the band is taller than the
        // slider.
        const Case cases[] = {
            { 100, 100, juce::Slider::RotaryHorizontalVerticalDrag, true, 30 },
            { 120, 100, juce::Slider::RotaryHorizontalVerticalDrag, true, 22 },
            { 100, 60, juce::Slider::RotaryHorizontalVerticalDrag, true, 22 },
            { 100, 100, juce::Slider::RotaryHorizontalVerticalDrag, false, 0 },
            { 100, 100, juce::Slider::LinearHorizontal, true, 0 },
            { 40, 20, juce::Slider::Rotary, true, 22 },
        };

        for (const auto& c : cases)
        {
            // The plain slider has the same style and size, so the framework's own margins cancel
            // out of the comparison.
            juce::Slider plain (c.style, juce::Slider::NoTextBox), captioned (c.style, juce::Slider::NoTextBox);
            plain.setSize (c.width, c.height);
            captioned.setSize (c.width, c.height);
            captioned.getProperties().set (Props::insideCaption, c.caption);

            const auto before = lookAndFeel.getSliderLayout (plain).sliderBounds;
            const auto after = lookAndFeel.getSliderLayout (captioned).sliderBounds;

            EXPECT_EQ (after.getY(), before.getY() + c.lowered) << c.width << " x " << c.height;
            // Never below 0: at 40 x 20 the top still moves down by 22, but the height ends at 0
            // instead of going negative.
            EXPECT_EQ (after.getHeight(), std::max (0, before.getHeight() - c.lowered)) << c.width << " x " << c.height;
            EXPECT_EQ (after.getX(), before.getX());
        }
    }

    TEST_F (KnobLookAndFeelTest, ComboTextInsetPlacesTheLabel)
    {
        struct Case
        {
            int boxWidth;
            juce::var inset;
            juce::Rectangle<int> expected;
        };

        // The label's width is the box width less the inset less 28, and at least 1: 200 - 12 - 28
        // = 160, while 30 - 10 - 28 = -8 becomes 1. A negative inset is raised to 0 first, which
        // gives 172.
        const Case cases[] = {
            { 200, 12, { 12, 0, 160, 24 } },
            { 200, -5, { 0, 0, 172, 24 } },   // negative insets count as 0
            { 30, 10, { 10, 0, 1, 24 } },     // no room left: one pixel
            { 38, 10, { 10, 0, 1, 24 } },     // exactly none left
        };

        for (const auto& c : cases)
        {
            juce::ComboBox box;
            juce::Label label;
            box.setSize (c.boxWidth, 24);
            box.getProperties().set (Props::textInset, c.inset);
            // Starts with a border that is not zero, so the check below shows that it was cleared.
            label.setBorderSize ({ 3, 4, 3, 4 });

            lookAndFeel.positionComboBoxText (box, label);
            EXPECT_EQ (label.getBounds(), c.expected) << c.boxWidth << " " << c.inset.toString();
            EXPECT_EQ (label.getBorderSize(), juce::BorderSize<int> (0));
            EXPECT_EQ (label.getJustificationType(), juce::Justification::centredLeft);
        }

        juce::ComboBox box;
        juce::Label framework, ours;
        box.setSize (200, 24);
        // A plain framework instance supplies the placement to match, so the test does not depend
        // on the framework's actual numbers.
        juce::LookAndFeel_V4 v4;
        v4.positionComboBoxText (box, framework);
        lookAndFeel.positionComboBoxText (box, ours);
        EXPECT_EQ (ours.getBounds(), framework.getBounds()) << "without the property the framework's placement stays";
    }

    //==============================================================================
    TEST_F (KnobLookAndFeelTest, HoverAmountFadesOverOneHundredThirtyMilliseconds)
    {
        ManualClock clock;
        juce::TextButton registered, unregistered;
        quelvora::ui::ControlHover::attach (registered);

        // A reference into the registry, so the writes below change the very entry that
        // hoverAmount reads.
        auto& state = quelvora::ui::ControlHover::instance().states[&registered];
        // The fade follows the square of 1 - t / 130: at 65 ms that is 0.5 squared, 0.25, where a
        // straight line would give 0.5. At 400 ms the term is negative and its square would be
        // above 1, so the amount has to be held at 0.
        const std::pair<double, float> fades[] = { { 0.0, 1.0f }, { 65.0, 0.25f }, { 130.0, 0.0f }, { 400.0, 0.0f } };

        for (const auto& [ago, expected] : fades)
        {
            // The exit time is placed relative to the manual clock, which gives exact ages without
            // waiting.
            state.exitMs = clock.now - ago;
            EXPECT_NEAR (QuelvoraKnobLookAndFeel::hoverAmount (registered, false), expected, 1.0e-4f) << ago;
        }

        // With no registry entry there is nothing to fade, so the flag passed in decides alone
        // between 0 and 1.
        EXPECT_EQ (QuelvoraKnobLookAndFeel::hoverAmount (unregistered, false), 0.0f);
        EXPECT_EQ (QuelvoraKnobLookAndFeel::hoverAmount (unregistered, true), 1.0f);

        // Both the entry and the flag now say hovering, so the 0 below can come only from the
        // disabled state.
        state.hovering = true;
        registered.setEnabled (false);
        EXPECT_EQ (QuelvoraKnobLookAndFeel::hoverAmount (registered, true), 0.0f) << "disabled controls never hover";
    }
}
