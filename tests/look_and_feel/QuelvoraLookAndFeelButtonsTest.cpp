// Buttons, labels, toggles, combo boxes and text fields of the main look-and-feel.
#include "look_and_feel/HintedTextEditor.h"
#include "look_and_feel/QuelvoraLookAndFeel.h"
#include "look_and_feel/QuelvoraLookAndFeelGeometry.h"

#include "tests/support/WindowTestSupport.h"
#include "tests/theme/PainterTestSupport.h"

#include "assets/QuelvoraUIFonts.h"

#include <gtest/gtest.h>

namespace quelvora::test
{
    namespace
    {
        // Fixture for buttons, toggles, combo boxes and text fields. A test attaches a control,
        // sets the properties or state that the look-and-feel reads from it, calls a drawing
        // method directly and inspects the recorded calls. Hover and press are passed as
        // arguments, while enablement, toggle state and focus come from the control itself.
        class MainButtonsTest : public PainterTest
        {
        protected:
            QuelvoraLookAndFeel lookAndFeel;

            // A template so that any control type can be passed. It does not detach the control
            // again; the tests pair it with a ScopedLookAndFeel.
            template <typename Control>
            void attach (Control& control, juce::Rectangle<int> bounds)
            {
                control.setLookAndFeel (&lookAndFeel);
                control.setBounds (bounds);
            }

            /** The glyph calls of the log. */
            std::vector<RecordedCall> glyphs() const { return context.callsOf (Kind::drawGlyph); }
        };

        // Detaches the control when the test ends, also when an ASSERT returns early.
        struct ScopedLookAndFeel
        {
            // A reference, so the guard has to be declared after its control: it is then destroyed
            // first, while the control still exists.
            juce::Component& component;
            ~ScopedLookAndFeel() { component.setLookAndFeel (nullptr); }
        };
    }

    TEST_F (MainButtonsTest, AQuietButtonPaintsNothingUntilHoveredOrPressed)
    {
        juce::TextButton button ("Skip");
        attach (button, { 0, 0, 100, 30 });
        const ScopedLookAndFeel reset { button };
        // Drawing methods read this property from the component on each call, so it can be set at
        // any time before the draw.
        button.getProperties().set ("quelvoraQuiet", true);

        lookAndFeel.drawButtonBackground (g, button, {}, false, false);
        EXPECT_TRUE (draws().empty()) << context.describe();

        // The first draw left nothing in the log, so what is found now comes from this one, with
        // the button both hovered and pressed.
        lookAndFeel.drawButtonBackground (g, button, {}, true, true);
        const auto fills = draws();
        ASSERT_FALSE (fills.empty());
        EXPECT_EQ (argb (fills.front().colour()), argb (role (QuelvoraDesign::accentPrimary).withAlpha (0.10f)));
        // Inset by 1.5 on each side: 100 - 3 = 97 and 30 - 3 = 27.
        expectRectNear (fills.front().area, { 1.5f, 1.5f, 97.0f, 27.0f });
        EXPECT_EQ (QuelvoraDesign::controlOutlineDepth(), 0);
    }

    TEST_F (MainButtonsTest, ADefaultButtonToggledOnShowsTheAccentWashWithoutHover)
    {
        juce::TextButton button ("Rescan");
        attach (button, { 0, 0, 100, 30 });
        const ScopedLookAndFeel reset { button };

        lookAndFeel.drawButtonBackground (g, button, {}, false, false);
        // Counted before the log is cleared, as the baseline for the toggled draw. Both draws pass
        // false for hover and press, so the toggle state is the one thing that differs.
        const auto idleDraws = draws().size();
        context.clear();

        button.setToggleState (true, juce::dontSendNotification);
        lookAndFeel.drawButtonBackground (g, button, {}, false, false);

        // The wash's alpha is 0.085 times the depth. At a depth of 0 it would be fully transparent
        // and the search below would prove nothing.
        ASSERT_GT (profile().depth, 0.001f);
        bool washed = false;

        for (const auto& call : gradientFills())
        {
            const auto stops = RecordingGraphicsContext::stopsOf (*call.gradient());
            // The number of stops and the first colour together pick the wash out of the other
            // gradients of the button.
            if (stops.size() == 3 && argb (stops.front().second) == argb (role (QuelvoraDesign::accentPrimary).withAlpha (0.085f * profile().depth)))
                washed = true;
        }

        EXPECT_TRUE (washed) << context.describe();
        // The wash is added to the idle drawing and does not take the place of any part of it.
        EXPECT_GT (draws().size(), idleDraws);
    }

    TEST_F (MainButtonsTest, ADisabledPrimaryButtonKeepsItsAccentDesaturatedAtAlpha045)
    {
        juce::TextButton button ("Send");
        attach (button, { 0, 0, 120, 32 });
        const ScopedLookAndFeel reset { button };
        button.getProperties().set ("quelvoraPrimary", true);
        button.setEnabled (false);

        lookAndFeel.drawButtonBackground (g, button, {}, false, false);

        const auto gradients = gradientFills();
        // A single gradient means that a disabled primary button gets its body and no further
        // gradient layers.
        ASSERT_EQ (gradients.size(), 1u) << context.describe();
        const auto accent = role (QuelvoraDesign::accentPrimary);
        const auto stops = RecordingGraphicsContext::stopsOf (*gradients.front().gradient());
        ASSERT_EQ (stops.size(), 2u);
        // The accent is moved 12 percent towards the second accent, then keeps a quarter of its
        // saturation, and the alpha is set last. The bottom stop goes through the same steps from
        // an accent darkened by 0.14.
        EXPECT_EQ (argb (stops.front().second),
                   argb (accent.interpolatedWith (role (QuelvoraDesign::accentSecondary), 0.12f).withMultipliedSaturation (0.25f).withAlpha (0.45f)));
        EXPECT_EQ (argb (stops.back().second), argb (accent.darker (0.14f).withMultipliedSaturation (0.25f).withAlpha (0.45f)));

        context.clear();
        lookAndFeel.drawButtonText (g, button, false, false);
        const auto text = glyphs();
        ASSERT_FALSE (text.empty());
        // Here the alpha is multiplied, not set, so a text colour that is already translucent
        // becomes fainter still.
        EXPECT_EQ (argb (text.front().colour()), argb (role (QuelvoraDesign::textOnAccent).withMultipliedAlpha (0.45f)));
    }

    TEST_F (MainButtonsTest, LabelInsetsAndLineCounts)
    {
        // The rows fit a third of the height held between 4 and 10: 24 gives 8, 10 is raised to 4,
        // and 45 would give 15 but is capped at 10.
        const struct { int height, inset; } insets[] = { { 10, 4 }, { 11, 4 }, { 12, 4 }, { 24, 8 }, { 30, 10 }, { 45, 10 } };

        for (const auto& c : insets)
        {
            EXPECT_EQ (quelvora::lookandfeel::buttonTextInset (c.height), c.inset) << c.height;
            // For a height of 24 the area is 100 - 16 = 84 wide and 24 - 4 = 20 high.
            EXPECT_EQ (quelvora::lookandfeel::buttonTextArea ({ 0, 0, 100, c.height }),
                       juce::Rectangle<int> (c.inset, 2, 100 - 2 * c.inset, c.height - 4)) << c.height;
        }

        // 6 - 8 and 3 - 4 are both negative, so the size is held at 0 while the position keeps its
        // insets.
        EXPECT_EQ (quelvora::lookandfeel::buttonTextArea ({ 0, 0, 6, 3 }), juce::Rectangle<int> (4, 2, 0, 0));

        // The count is the area divided by the font height, with at least one line and at most
        // three: 60 / 15 = 4 is capped at 3, 40 / 15 gives 2, and 10 / 15 is raised to 1. Without
        // wrapping it is one line. The last row fits a font height raised to 1, as 2 / 0.5 would
        // give more than 2.
        const struct { int area; float font; bool wrap; int lines; } lines[] = {
            { 60, 15.0f, true, 3 }, { 40, 15.0f, true, 2 }, { 10, 15.0f, true, 1 }, { 60, 15.0f, false, 1 }, { 2, 0.5f, true, 2 },
        };

        for (const auto& c : lines)
            EXPECT_EQ (quelvora::lookandfeel::buttonTextLines (c.area, c.font, c.wrap), c.lines) << c.area << " " << c.font;
    }

    TEST_F (MainButtonsTest, ALabelInCapitalsSitsHigherByHalfTheDescent)
    {
        const auto font = quelvora::assets::uiFont (12.5f, true);
        const auto shift = juce::roundToInt (0.5f * font.getDescent());
        // With a shift of 0 the checks for capitals and for other texts could not be told apart.
        ASSERT_GT (shift, 0);

        // Spaces and digits do not stop a text from counting as capitals.
        for (const auto* text : { "OK", "SAVE AS", "A1" })
            EXPECT_EQ (quelvora::lookandfeel::capitalsShift (text, font), shift) << text;

        // Texts without a shift: one with a lower-case letter, one with no letters, an empty one,
        // and lower-case letters outside ASCII.
        for (const auto& text : { juce::String ("Ok"), juce::String ("123"), juce::String(), juce::String::fromUTF8 ("éé") })
            EXPECT_EQ (quelvora::lookandfeel::capitalsShift (text, font), 0) << text;

        // The painted labels: "OK" has its baseline higher than "Ok" by the shift.
        juce::TextButton button ("OK");
        attach (button, { 0, 0, 90, 30 });
        const ScopedLookAndFeel reset { button };

        const auto baseline = [&] (const char* text)
        {
            // Each call starts from an empty log, so the first glyph belongs to the text just set.
            // Its vertical translation is the baseline; 0 stands for no glyph.
            context.clear();
            button.setButtonText (text);
            lookAndFeel.drawButtonText (g, button, false, false);
            const auto text_ = glyphs();
            return text_.empty() ? 0.0f : text_.front().transform.getTranslationY();
        };

        // y grows downwards, so the higher label has the smaller value and the difference is
        // positive. This also ties the painted label to the font measured above.
        EXPECT_NEAR (baseline ("Ok") - baseline ("OK"), (float) shift, 0.01f);
    }

    TEST_F (MainButtonsTest, AFieldEditorHasNoOutlineUntilFocused)
    {
        juce::TextEditor field;
        attach (field, { 0, 0, 200, 30 });
        const ScopedLookAndFeel reset { field };

        lookAndFeel.drawTextEditorOutline (g, 200, 30, field);
        ASSERT_EQ (draws().size(), 1u);
        EXPECT_EQ (argb (draws().front().colour()), argb (field.findColour (juce::TextEditor::outlineColourId)));
        // A stroke 1 wide reaches half a pixel beyond its path, which gives an area from 0.25 to
        // 199.75 across.
        expectRectNear (draws().front().area, juce::Rectangle<float> (0.75f, 0.75f, 198.5f, 28.5f).expanded (0.5f), 0.01f);

        context.clear();
        // The property is what separates the two draws: the field is unfocused in both, and with
        // it set no outline is painted.
        field.getProperties().set ("quelvoraField", true);
        lookAndFeel.drawTextEditorOutline (g, 200, 30, field);
        EXPECT_TRUE (draws().empty()) << context.describe();
    }

    TEST_F (MainButtonsTest, AFocusedFieldEditorGetsItsFocusedOutline)
    {
        juce::Component window;
        juce::TextEditor field;
        // Set on the parent alone, since a child without its own look-and-feel takes the one of
        // its parent.
        window.setLookAndFeel (&lookAndFeel);
        window.addAndMakeVisible (field);
        field.setBounds (0, 0, 200, 30);
        field.getProperties().set ("quelvoraField", true);
        // Keyboard focus needs a real window on the desktop, so this has to come before
        // grabKeyboardFocus().
        showOnDesktop (window, { 200, 200, 220, 50 });
        field.grabKeyboardFocus();
        // The window system may grant the focus later, so the message loop runs until it arrives;
        // drawing earlier would take the unfocused path.
        ASSERT_TRUE (runLoopUntil ([&] { return field.hasKeyboardFocus (true); }));

        lookAndFeel.drawTextEditorOutline (g, 200, 30, field);
        ASSERT_EQ (draws().size(), 1u);
        EXPECT_EQ (argb (draws().front().colour()), argb (field.findColour (juce::TextEditor::focusedOutlineColourId)));
        // The focused stroke is 1.5 wide, so its area fills the component exactly: 0.75 - 0.75 = 0
        // and 198.5 + 1.5 = 200.
        expectRectNear (draws().front().area, juce::Rectangle<float> (0.75f, 0.75f, 198.5f, 28.5f).expanded (0.75f), 0.01f);
        window.setLookAndFeel (nullptr);
    }

    TEST_F (MainButtonsTest, ASearchFieldPaintsTheConsoleSurfaceAndTheMagnifier)
    {
        juce::TextEditor field;
        attach (field, { 0, 0, 220, 30 });
        const ScopedLookAndFeel reset { field };
        field.getProperties().set ("quelvoraField", true);
        field.getProperties().set ("quelvoraSearch", true);

        lookAndFeel.fillTextEditorBackground (g, 220, 30, field);

        const auto calls = paths();
        ASSERT_FALSE (calls.empty());
        // The magnifier has to be painted last, over the surface, for this to find it.
        const auto& icon = calls.back();
        EXPECT_EQ (argb (icon.colour()), argb (role (QuelvoraDesign::textSecondary)));
        // A box of 18 by 18 centred in the height of 30: (30 - 18) / 2 = 6.
        EXPECT_TRUE (juce::Rectangle<float> (10.0f, 6.0f, 18.0f, 18.0f).contains (icon.area)) << icon.area.toString();
        EXPECT_EQ (QuelvoraDesign::controlOutlineDepth(), 0);
    }

    TEST_F (MainButtonsTest, AnEmptyFieldsHintStartsWhereItsTextStartsInsideTheBorder)
    {
        const auto hintColour = juce::Colour (0xff8090a0);
        // The last row has 46 - 36 - 10 = 0 pixels between its side borders. In the second row the
        // hint starts at 36 + 6 = 42.
        const struct
        {
            int width, leftIndent;
            const char* text;
            bool hintShown;
            float firstGlyphFrom;   // where the first glyph may start, at the earliest
        } cases[] = {
            { 220, 0, "", true, 36.0f },         // the search field: the hint clears the 36-pixel border
            { 220, 6, "", true, 42.0f },         // indents add to the border
            { 220, 0, "reverb", false, 0.0f },   // typed text: no hint
            { 46, 0, "", false, 0.0f },          // no room inside the border: nothing
        };

        for (const auto& c : cases)
        {
            quelvora::lookandfeel::HintedTextEditor field;
            attach (field, { 0, 0, c.width, 30 });
            const ScopedLookAndFeel reset { field };
            field.setJustification (juce::Justification::centredLeft);
            field.setIndents (c.leftIndent, 0);
            // juce::BorderSize takes top, left, bottom, right, so 36 is the left border that the
            // expected positions build on.
            field.setBorder ({ 4, 36, 4, 10 });
            field.setHint ("Search plug-ins", hintColour);
            field.setText (c.text, false);

            context.clear();
            // Called directly, so the log holds the hint without the editor's own text.
            field.paintOverChildren (g);
            const auto hint = glyphs();

            ASSERT_EQ (! hint.empty(), c.hintShown) << c.width << " " << c.text;
            if (hint.empty())
                continue;

            auto x = hint.front().transform.getTranslationX(), y = hint.front().transform.getTranslationY();
            // The glyph's position is relative to the context's state at that moment, and the
            // recorded state transform takes it into the coordinates of the field. The point is
            // changed in place and needs both values, although x alone is checked.
            hint.front().stateTransform.transformPoint (x, y);
            EXPECT_GE (x, c.firstGlyphFrom);
            EXPECT_LT (x, c.firstGlyphFrom + 4.0f) << "the hint starts at the border's inner edge";
            EXPECT_EQ (argb (hint.front().colour()), argb (hintColour));
        }
    }

    TEST_F (MainButtonsTest, TogglesComboBoxesAndTheirEdges)
    {
        juce::ComboBox box;
        attach (box, { 0, 0, 1, 24 });
        const ScopedLookAndFeel resetBox { box };
        lookAndFeel.drawComboBox (g, 1, 24, false, -20, 0, 20, 24, box);   // a zero-width material: no failure

        juce::Label label;
        box.setBounds (0, 0, 160, 24);
        lookAndFeel.positionComboBoxText (box, label);
        // The label starts at 9 and ends at 137, which leaves 23 pixels free on the right; one
        // pixel above and below makes 24 - 2 = 22.
        EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (9, 1, 128, 22));

        juce::ToggleButton toggle ("Share");
        attach (toggle, { 0, 0, 200, 40 });
        const ScopedLookAndFeel resetToggle { toggle };
        // Drops the combo box's calls, as the checks below rely on the first path being the
        // toggle's.
        context.clear();
        lookAndFeel.drawToggleButton (g, toggle, false, false);

        // A 40-pixel toggle: a 22-pixel switch at x 4 (its body inset by 1.5 inside the half-pixel square).
        const auto fills = paths();
        ASSERT_FALSE (fills.empty());
        // The switch is centred in the height, (40 - 22) / 2 = 9, which the half-pixel square
        // turns into 9.5. With the inset, the body starts at (6, 11) and measures 18 by 18.
        expectRectNear (fills.front().area, { 4.5f + 1.5f, 9.5f + 1.5f, 21.0f - 3.0f, 21.0f - 3.0f }, 0.01f);

        const auto text = glyphs();
        ASSERT_FALSE (text.empty());
        // The text has to start beyond the switch: its 22 pixels and 4 more after the scaled
        // padding, so at 30 when the scale is 1.
        EXPECT_GE (text.front().transform.getTranslationX(), (float) (ThemeManager::instance().scaledPadding (4) + 26));
    }
}
