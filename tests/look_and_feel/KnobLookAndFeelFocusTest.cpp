// What the knob look-and-feel draws for controls that hold the keyboard focus: the controls sit in a
// real window on the display, so the framework's focus is the real one.
#include "tests/look_and_feel/KnobLookAndFeelTestSupport.h"

#include "tests/support/WindowTestSupport.h"

namespace
{
    using namespace quelvora::test;
    using Role = QuelvoraDesign::ColourRole;

    // Keeps one window on the desktop for the length of a test, because a component can hold the
    // keyboard focus only while it is showing. Tests call focus() first and draw afterwards, since
    // the painters ask the control itself whether it has the focus.
    class KnobLookAndFeelFocus : public KnobLookAndFeelTest
    {
    protected:
        KnobLookAndFeelFocus()
        {
            showOnDesktop (window, { 100, 100, 400, 200 });
        }

        // Taken off the desktop while the window member still exists, as this body runs before the
        // members are destroyed.
        ~KnobLookAndFeelFocus() override { window.removeFromDesktop(); }

        /** Puts the control in the window and gives it the keyboard focus; false when the display never
            hands it over. */
        bool focus (juce::Component& control, juce::Rectangle<int> bounds)
        {
            // The control must accept focus, have a parent that is showing and have a size before
            // it asks for the focus, so these three steps come before the loop.
            control.setWantsKeyboardFocus (true);
            window.addAndMakeVisible (control);
            control.setBounds (bounds);

            // The window system grants activation asynchronously, so both requests are repeated
            // until the focus arrives or the wait gives up.
            return runLoopUntil ([&]
                                 {
                                     window.toFront (true);
                                     control.grabKeyboardFocus();
                                     // Passing false leaves out focus held by a child, so the
                                     // control itself must have it.
                                     return control.hasKeyboardFocus (false);
                                 });
        }

        juce::Component window;
    };

    TEST_F (KnobLookAndFeelFocus, AFocusedDefaultButtonIsOutlinedInItsAccent)
    {
        const juce::Colour red (0xffff0000);
        juce::TextButton button ("Scan");
        button.getProperties().set (Props::accent, red.toString());
        // ASSERT ends the test here when the focus never arrives, because the drawing below would
        // then be that of an unfocused button.
        ASSERT_TRUE (focus (button, { 10, 10, 100, 30 }));

        lookAndFeel.drawButtonBackground (g, button, {}, false, false);

        const auto all = draws();
        const auto outline = std::find_if (all.begin(), all.end(), [] (const RecordedCall& c)
                                           { return c.gradient() != nullptr && c.gradient()->point1.y == c.gradient()->point2.y; });
        ASSERT_NE (outline, all.end()) << context.describe();
        EXPECT_EQ (argb (outline->gradient()->getColourAtPosition (0.0)), argb (red));
        EXPECT_EQ (argb (outline->gradient()->getColourAtPosition (1.0)), argb (role (Role::accentSecondary)));
        // The focus outline is 1.5 wide, so half of it, 0.75, lies outside the body.
        expectRectNear (outline->area, juce::Rectangle<float> (0.75f, 0.75f, 98.5f, 28.5f).expanded (0.75f), 0.05f);
        EXPECT_FALSE (halos().empty()) << "focus glows";

        // A focused primary button takes the focus colour for its outline instead.
        context.clear();
        button.getProperties().set (Props::primary, true);
        lookAndFeel.drawButtonBackground (g, button, {}, false, false);
        EXPECT_EQ (argb (draws().back().colour()), argb (role (Role::focusOutline)));
        // This outline runs half a pixel further in, at 0.75 + 0.5 = 1.25, and is 1.6 wide, so it
        // reaches 0.8 beyond its path.
        expectRectNear (draws().back().area, juce::Rectangle<float> (1.25f, 1.25f, 97.5f, 27.5f).expanded (0.8f), 0.05f);
    }

    TEST_F (KnobLookAndFeelFocus, AFieldIsOutlinedOnlyWhileFocused)
    {
        juce::TextEditor field, other;
        field.getProperties().set (Props::field, true);
        field.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff00ff00));
        window.addAndMakeVisible (field);
        field.setBounds (10, 10, 200, 30);
        // Giving the focus to the other editor first makes sure that the field does not hold it
        // when the empty result is checked.
        ASSERT_TRUE (focus (other, { 10, 60, 200, 30 }));

        lookAndFeel.drawTextEditorOutline (g, 200, 30, field);
        EXPECT_TRUE (draws().empty()) << context.describe();

        ASSERT_TRUE (focus (field, { 10, 10, 200, 30 }));
        lookAndFeel.drawTextEditorOutline (g, 200, 30, field);
        // The first drawing recorded nothing, so the single call counted here belongs to the
        // second.
        ASSERT_EQ (draws().size(), 1u);
        EXPECT_EQ (argb (draws()[0].colour()), argb (juce::Colour (0xff00ff00)));
        expectRectNear (draws()[0].area, juce::Rectangle<float> (0.75f, 0.75f, 198.5f, 28.5f).expanded (0.75f), 0.05f);
        juce::Path expected;
        expected.addRoundedRectangle (0.75f, 0.75f, 198.5f, 28.5f, 6.0f);
        juce::Path stroked;
        // The recorded shape is the outline of the stroke and not its centre line, so the expected
        // path is stroked in the same way before the two are compared.
        juce::PathStrokeType (1.5f).createStrokedPath (stroked, expected);
        EXPECT_TRUE (pathsNear (draws()[0].path, stroked)) << "corner 6, 1.5 wide";

        // An editor that is no field keeps its plain outline without focus.
        context.clear();
        // The focus has moved on to the field by now, so this editor is drawn without it. Its line
        // is 1 pixel wide, hence the 0.5 below.
        lookAndFeel.drawTextEditorOutline (g, 200, 30, other);
        ASSERT_EQ (draws().size(), 1u);
        EXPECT_EQ (argb (draws()[0].colour()), argb (other.findColour (juce::TextEditor::outlineColourId)));
        expectRectNear (draws()[0].area, juce::Rectangle<float> (0.75f, 0.75f, 198.5f, 28.5f).expanded (0.5f), 0.05f);
    }

    TEST_F (KnobLookAndFeelFocus, AFocusedToggleGetsARingAroundItsSwitch)
    {
        juce::ToggleButton toggle ("Rescan Verified");
        toggle.setColour (juce::ToggleButton::tickColourId, juce::Colour (0xff2299ff));
        ASSERT_TRUE (focus (toggle, { 10, 10, 200, 20 }));

        lookAndFeel.drawToggleButton (g, toggle, false, false);

        const auto all = draws();
        // The ring is told apart from other marks in the tick colour by its opacity of 0.85.
        const auto found = std::find_if (all.begin(), all.end(), [] (const RecordedCall& c)
                                         { return c.fill.isColour() && c.colour() == juce::Colour (0xff2299ff).withAlpha (0.85f); });
        ASSERT_NE (found, all.end()) << context.describe();
        // At a height of 20 the switch is 14 wide at (4, 3). The ring's path lies 1.5 outside it,
        // at (2.5, 1.5) and 17 wide, and its 1.4-pixel stroke adds 0.7.
        expectRectNear (found->area, juce::Rectangle<float> (2.5f, 10.0f - 7.0f - 1.5f, 17.0f, 17.0f).expanded (0.7f), 0.05f);
    }
}
