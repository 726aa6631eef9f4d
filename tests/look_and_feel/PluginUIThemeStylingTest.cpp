/*
 * Checks what the theme's styling helpers write onto text editors and buttons, and what they do to
 * the shared knob look-and-feel as a side effect. The fixture fixes a theme and turns on a
 * darkening colour filter, so a raw design colour and a filtered role colour differ and each
 * expectation says which one is meant. Button styling is also checked against the hover registry,
 * which is shared by the whole process.
 */
#include "look_and_feel/QuelvoraPluginUITheme.h"

#include "painters/ControlHover.h"
#include "look_and_feel/QuelvoraKnobLookAndFeel.h"
#include "tests/theme/ThemeTestSupport.h"

#include <gtest/gtest.h>

namespace
{
    using Role = QuelvoraDesign::ColourRole;
    using Props = QuelvoraKnobLookAndFeel::Properties;

    // Alpha is included, so two colours that differ only in opacity do not compare equal.
    std::string argb (juce::Colour c) { return c.toDisplayString (true).toStdString(); }

    /** The theme, the appearance and the colour filter put back after each test; the filter darkens, so a
        colour that skips it shows. */
    class Styling : public ::testing::Test
    {
    protected:
        // The members are initialised before this body runs, so the guard and the saved settings
        // hold the state from before these changes.
        Styling()
        {
            ThemeManager::instance().setCurrentThemeByIndex (127, false);
            ThemeManager::instance().resetEffectivePalette (false);
            quelvora::colorFilterSettings().enabled = true;
            quelvora::colorFilterSettings().brightness = -0.5f;
        }

        // The settings go back here, and the guard's own destructor runs after this body.
        ~Styling() override { quelvora::colorFilterSettings() = savedSettings; }

        // The role's colour after the filter, whereas QuelvoraDesign::colour gives it before the
        // filter.
        static juce::Colour filtered (Role r) { return QuelvoraPluginUITheme::roleColour (r); }

        quelvora::test::ThemeStateGuard guard;
        const quelvora::ColorFilterSettings savedSettings = quelvora::colorFilterSettings();
    };

    TEST_F (Styling, TextEditorsBecomeFields)
    {
        struct Case
        {
            bool tall;
            int rowMargin;
            Role background;
        };

        // The tall form differs in two ways, a vertical margin of 8 instead of 4 and the panel
        // fill as its background.
        for (const auto& c : { Case { false, 4, Role::fieldBackground }, Case { true, 8, Role::panelFill } })
        {
            juce::TextEditor editor;
            editor.setText ("some text");
            QuelvoraPluginUITheme::styleTextEditor (editor, c.tall);

            EXPECT_EQ (&editor.getLookAndFeel(), &QuelvoraPluginUITheme::knobLookAndFeel());
            EXPECT_TRUE ((bool) editor.getProperties()[Props::field]);
            // The order is top, left, bottom, right. The margins live wholly in the border, so
            // both indents must be 0 or the text would be pushed in twice.
            EXPECT_EQ (editor.getBorder(), juce::BorderSize<int> (c.rowMargin, 10, c.rowMargin, 10)) << c.tall;
            EXPECT_EQ (editor.getLeftIndent(), 0);
            EXPECT_EQ (editor.getTopIndent(), 0);
            EXPECT_FLOAT_EQ (editor.getFont().getHeight(), 13.0f);
            EXPECT_FLOAT_EQ (editor.getLineSpacing(), 1.25f);

            // The highlight is the exception in this table, as it is expected without the filter.
            const std::pair<int, juce::Colour> colours[] = {
                { juce::TextEditor::backgroundColourId, filtered (c.background) },
                { juce::TextEditor::textColourId, filtered (Role::textPrimary) },
                { juce::TextEditor::outlineColourId, filtered (Role::outline) },
                { juce::TextEditor::focusedOutlineColourId, filtered (Role::focusOutline) },
                { juce::TextEditor::highlightColourId, QuelvoraDesign::colour (Role::selectionHighlight) },
                { juce::TextEditor::highlightedTextColourId, filtered (Role::textPrimary) },
            };

            for (const auto& [id, colour] : colours)
                EXPECT_EQ (argb (editor.findColour (id)), argb (colour)) << std::hex << id << " tall " << c.tall;

            ASSERT_NE (argb (filtered (Role::selectionHighlight)), argb (QuelvoraDesign::colour (Role::selectionHighlight)))
                << "the filter must change the colour for the highlight row to mean anything";
        }
    }

    TEST_F (Styling, StylingRefreshesTheSharedColoursForTheCurrentTheme)
    {
        auto& lookAndFeel = QuelvoraPluginUITheme::knobLookAndFeel();
        // Brings the shared instance to the fixture's theme first, whatever an earlier test left
        // in it, so that it is certainly out of date after the switch below.
        lookAndFeel.refreshColours();

        ThemeManager::instance().setCurrentThemeByIndex (62, false);
        ThemeManager::instance().resetEffectivePalette (false);
        // Expected unfiltered even though the filter is on, because the shared look-and-feel holds
        // raw design colours.
        const auto light = QuelvoraDesign::colour (Role::popupBackground);
        ASSERT_NE (argb (lookAndFeel.findColour (juce::PopupMenu::backgroundColourId)), argb (light));

        juce::TextButton button;
        // Called for its side effect on the shared colours; the red accent plays no part in the
        // check.
        QuelvoraPluginUITheme::styleButton (button, juce::Colours::red);
        EXPECT_EQ (argb (lookAndFeel.findColour (juce::PopupMenu::backgroundColourId)), argb (light));
    }

    TEST_F (Styling, ButtonsAreRegisteredOnceAndColoured)
    {
        auto& hover = quelvora::ui::ControlHover::instance();
        const auto accent = juce::Colour (0xff3080ff);
        juce::TextButton button ("Scan Plug-ins");

        // The registry outlives a single test, so the count is compared with its value beforehand
        // and not with 1.
        const auto before = hover.registrations;
        QuelvoraPluginUITheme::styleButton (button, accent);
        // Styling the same button again must not register it a second time.
        QuelvoraPluginUITheme::styleButton (button, accent);
        EXPECT_EQ (hover.registrations, before + 1);
        ASSERT_EQ (hover.states.count (&button), 1u);

        EXPECT_EQ (&button.getLookAndFeel(), &QuelvoraPluginUITheme::knobLookAndFeel());
        EXPECT_EQ (button.getProperties()[Props::accent].toString(), accent.toString());
        // Pins the stored text form, alpha first, which the line above would not notice changing.
        EXPECT_EQ (button.getProperties()[Props::accent].toString(), "ff3080ff");

        // The accent is used as passed in, not filtered, while the role colours are. The resting
        // fill is the control fill moved 18 per cent towards the field background.
        const std::pair<int, juce::Colour> colours[] = {
            { juce::TextButton::buttonColourId, filtered (Role::controlFill).interpolatedWith (filtered (Role::fieldBackground), 0.18f) },
            { juce::TextButton::buttonOnColourId, accent.withAlpha (0.26f) },
            { juce::TextButton::textColourOnId, filtered (Role::textPrimary) },
            { juce::TextButton::textColourOffId, filtered (Role::textPrimary).withAlpha (0.88f) },
        };

        for (const auto& [id, colour] : colours)
            EXPECT_EQ (argb (button.findColour (id)), argb (colour)) << std::hex << id;
    }
}
