/*
 * Dresses text editors and buttons in one shared knob look-and-feel. Each styling call refreshes
 * that look-and-feel's colours, assigns it to the control, sets a property on the control and then
 * stores colours in the control itself. Those colours are plain values worked out at the time of
 * the call, so a control keeps its old ones after a theme change until it is styled again.
 */
#include "look_and_feel/QuelvoraPluginUITheme.h"

#include "assets/QuelvoraUIFonts.h"
#include "painters/ControlHover.h"
#include "look_and_feel/QuelvoraKnobLookAndFeel.h"
#include "theme/ThemeManager.h"
#include "app/UntilShutdown.h"

#include <cmath>

juce::Colour QuelvoraPluginUITheme::roleColour (QuelvoraDesign::ColourRole role)
{
    return quelvora::applyCustomColorToColour (QuelvoraDesign::colour (role));
}

//==============================================================================
QuelvoraKnobLookAndFeel& QuelvoraPluginUITheme::knobLookAndFeel()
{
    return quelvora::UntilShutdown<QuelvoraKnobLookAndFeel>::get();
}

void QuelvoraPluginUITheme::styleTextEditor (juce::TextEditor& editor, bool tall)
{
    JUCE_ASSERT_MESSAGE_THREAD
    using Role = QuelvoraDesign::ColourRole;

    auto& lookAndFeel = knobLookAndFeel();
    lookAndFeel.refreshColours();
    editor.setLookAndFeel (&lookAndFeel);
    editor.getProperties().set (QuelvoraKnobLookAndFeel::Properties::field, true);

    const auto rowMargin = tall ? 8 : 4;
    editor.setBorder (juce::BorderSize<int> (rowMargin, 10, rowMargin, 10));
    // With the indents at zero, the border alone sets the distance from text to edge; any indent
    // would add to it.
    editor.setIndents (0, 0);

    // The editor's font is 13 pixels high whatever the scale; the scale only picks the face's size.
    constexpr float editorFontHeight = 13.0f;
    editor.setFont (quelvora::assets::uiFont (ThemeManager::instance().scaledFont (12.0f), false).withHeight (editorFontHeight));
    editor.setLineSpacing (1.25f);

    editor.setColour (juce::TextEditor::backgroundColourId, roleColour (tall ? Role::panelFill : Role::fieldBackground));
    editor.setColour (juce::TextEditor::textColourId, roleColour (Role::textPrimary));
    editor.setColour (juce::TextEditor::outlineColourId, roleColour (Role::outline));
    editor.setColour (juce::TextEditor::focusedOutlineColourId, roleColour (Role::focusOutline));
    // The selection highlight is read straight from the design colours, so the user colour filter
    // does not alter it.
    editor.setColour (juce::TextEditor::highlightColourId, QuelvoraDesign::colour (Role::selectionHighlight));
    editor.setColour (juce::TextEditor::highlightedTextColourId, roleColour (Role::textPrimary));
    // The text colour set above applies only to text inserted later, so text already in the editor
    // has to be recoloured here.
    editor.applyColourToAllText (roleColour (Role::textPrimary), true);
}

void QuelvoraPluginUITheme::styleButton (juce::TextButton& button, juce::Colour accent)
{
    JUCE_ASSERT_MESSAGE_THREAD
    using Role = QuelvoraDesign::ColourRole;

    quelvora::ui::ControlHover::attach (button);

    auto& lookAndFeel = knobLookAndFeel();
    lookAndFeel.refreshColours();
    button.setLookAndFeel (&lookAndFeel);
    // The accent is used as given, here and in the on-colour below; a caller that wants it
    // filtered must pass a filtered colour.
    button.getProperties().set (QuelvoraKnobLookAndFeel::Properties::accent, accent.toString());

    button.setColour (juce::TextButton::buttonColourId, roleColour (Role::controlFill).interpolatedWith (roleColour (Role::fieldBackground), 0.18f));
    button.setColour (juce::TextButton::buttonOnColourId, accent.withAlpha (0.26f));
    button.setColour (juce::TextButton::textColourOnId, roleColour (Role::textPrimary));
    button.setColour (juce::TextButton::textColourOffId, roleColour (Role::textPrimary).withAlpha (0.88f));
}
