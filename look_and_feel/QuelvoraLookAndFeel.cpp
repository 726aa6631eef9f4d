// The main look-and-feel itself: construction, the colour table, theme changes, typefaces and fonts.
// The drawing slots live in the files named after their controls.
#include "look_and_feel/QuelvoraLookAndFeel.h"
#include "look_and_feel/QuelvoraLookAndFeelShared.h"
#include "look_and_feel/QuelvoraLookAndFeelShared.h"

#include "assets/QuelvoraUIFonts.h"
#include "theme/QuelvoraDesign.h"
#include "theme/ThemeManager.h"

#include <array>

namespace
{
    using Role = QuelvoraDesign::ColourRole;
    using quelvora::lookandfeel::scaled;

    /** One framework colour and the design role it takes; transparent black stands for no role. */
    struct ColourEntry
    {
        // Key under which refreshColours stores the colour in the inherited colour table;
        // components look colours up by this id.
        int colourId;
        // A role is kept instead of a finished colour, so the table can stay constant while
        // refreshColours resolves each role against the theme in force at that moment.
        Role role;
        // When true the role is ignored. The default lets an entry leave the flag out; the scroll
        // bar background is the one entry that sets it.
        bool transparent = false;
    };

    // The array size must match the number of rows. One row too many fails to compile, while one
    // too few leaves a zero-filled entry, which refreshColours would still write under colour id
    // 0.
    const std::array<ColourEntry, 46> colourTable {{
        { juce::TextButton::buttonColourId, QuelvoraDesign::controlFill },
        { juce::TextButton::buttonOnColourId, QuelvoraDesign::selectionHighlight },
        { juce::TextButton::textColourOffId, QuelvoraDesign::textPrimary },
        { juce::TextButton::textColourOnId, QuelvoraDesign::textPrimary },
        { juce::ToggleButton::textColourId, QuelvoraDesign::textPrimary },
        { juce::ComboBox::backgroundColourId, QuelvoraDesign::fieldBackground },
        { juce::ComboBox::outlineColourId, QuelvoraDesign::outline },
        { juce::ComboBox::focusedOutlineColourId, QuelvoraDesign::focusOutline },
        { juce::ComboBox::textColourId, QuelvoraDesign::textPrimary },
        { juce::ComboBox::arrowColourId, QuelvoraDesign::accentPrimary },
        { juce::Slider::backgroundColourId, QuelvoraDesign::fieldBackground },
        { juce::Slider::trackColourId, QuelvoraDesign::outline },
        { juce::Slider::rotarySliderFillColourId, QuelvoraDesign::accentPrimary },
        { juce::Slider::rotarySliderOutlineColourId, QuelvoraDesign::outline },
        { juce::Slider::thumbColourId, QuelvoraDesign::accentPrimary },
        { juce::Slider::textBoxTextColourId, QuelvoraDesign::textPrimary },
        { juce::Slider::textBoxBackgroundColourId, QuelvoraDesign::fieldBackground },
        { juce::Slider::textBoxOutlineColourId, QuelvoraDesign::outline },
        { juce::Slider::textBoxHighlightColourId, QuelvoraDesign::selectionHighlight },
        { juce::Label::textColourId, QuelvoraDesign::textPrimary },
        { juce::TextEditor::backgroundColourId, QuelvoraDesign::fieldBackground },
        { juce::TextEditor::textColourId, QuelvoraDesign::textPrimary },
        { juce::TextEditor::highlightColourId, QuelvoraDesign::selectionHighlight },
        { juce::TextEditor::outlineColourId, QuelvoraDesign::outline },
        { juce::TextEditor::focusedOutlineColourId, QuelvoraDesign::focusOutline },
        { juce::PopupMenu::backgroundColourId, QuelvoraDesign::popupBackground },
        { juce::PopupMenu::textColourId, QuelvoraDesign::textPrimary },
        { juce::PopupMenu::highlightedBackgroundColourId, QuelvoraDesign::selectionHighlight },
        { juce::PopupMenu::highlightedTextColourId, QuelvoraDesign::textPrimary },
        { juce::ScrollBar::backgroundColourId, QuelvoraDesign::windowBackground, true },
        { juce::ScrollBar::thumbColourId, QuelvoraDesign::outlineStrong },
        { juce::ListBox::backgroundColourId, QuelvoraDesign::panelFill },
        { juce::ListBox::outlineColourId, QuelvoraDesign::outline },
        { juce::AlertWindow::backgroundColourId, QuelvoraDesign::windowBackground },
        { juce::AlertWindow::textColourId, QuelvoraDesign::textPrimary },
        { juce::AlertWindow::outlineColourId, QuelvoraDesign::outlineStrong },
        { juce::FileBrowserComponent::currentPathBoxBackgroundColourId, QuelvoraDesign::fieldBackground },
        { juce::FileBrowserComponent::currentPathBoxTextColourId, QuelvoraDesign::textPrimary },
        { juce::FileBrowserComponent::currentPathBoxArrowColourId, QuelvoraDesign::accentPrimary },
        { juce::FileBrowserComponent::filenameBoxBackgroundColourId, QuelvoraDesign::fieldBackground },
        { juce::FileBrowserComponent::filenameBoxTextColourId, QuelvoraDesign::textPrimary },
        { juce::TooltipWindow::backgroundColourId, QuelvoraDesign::popupBackground },
        { juce::TooltipWindow::textColourId, QuelvoraDesign::textPrimary },
        { juce::TooltipWindow::outlineColourId, QuelvoraDesign::outlineStrong },
        { juce::ProgressBar::backgroundColourId, QuelvoraDesign::fieldBackground },
        { juce::ProgressBar::foregroundColourId, QuelvoraDesign::accentPrimary },
    }};

    /** The user prefers the built-in interface font (no preference, or the built-in font's name). */
    bool prefersBundledFont()
    {
        // Trimming makes a preference of nothing but spaces count as no preference. The name
        // comparison is case-sensitive, so a different capitalisation counts as another font.
        const auto trimmed = quelvora::assets::uiFontPreferenceStorage().trim();
        return trimmed.isEmpty() || trimmed == quelvora::assets::bundledUIFontName();
    }

}

//==============================================================================
QuelvoraLookAndFeel::QuelvoraLookAndFeel()
{
    // This name takes effect in the base-class fallback of getTypefaceForFont, for fonts that ask
    // for the default sans-serif face.
    setDefaultSansSerifTypefaceName ("Noto Sans");
    ThemeManager::instance().addChangeListener (this);
    // Registering as a listener triggers no callback, so the first set of colours has to be
    // written here.
    refreshColours();

    // The framework's look-and-feel constructor has just put its own typeface hook back.
    quelvora::assets::installInterAsDefaultSans();
}

QuelvoraLookAndFeel::~QuelvoraLookAndFeel()
{
    // The broadcaster keeps a plain pointer to its listener, so without this a later theme change
    // would call into a destroyed object.
    ThemeManager::instance().removeChangeListener (this);
}

// Overwrites the same ids on every call, so it can be repeated after each theme change. Writing
// the table notifies no component; changeListenerCallback does that separately.
void QuelvoraLookAndFeel::refreshColours()
{
    // For example, ScrollBar::backgroundColourId carries windowBackground but is written as
    // transparent black because its flag is set, while ScrollBar::thumbColourId gets the current
    // outlineStrong colour.
    for (const auto& entry : colourTable)
        setColour (entry.colourId, entry.transparent ? juce::Colours::transparentBlack : QuelvoraDesign::colour (entry.role));
}

void QuelvoraLookAndFeel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The table must be updated before any window is notified, because components may read their
    // colours again while handling the look-and-feel change.
    refreshColours();

    // A window may close while it is re-skinned, so the count is read again before every step.
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
    {
        // An index past the end of the window list gives null, hence the check.
        if (auto* window = juce::TopLevelWindow::getTopLevelWindow (i))
        {
            // The call passes down through the window's child components, so nested controls are
            // told as well.
            window->sendLookAndFeelChange();
            window->repaint();
        }
    }
}

// While the built-in font is preferred, the requested font's name and style are not consulted:
// each request gets the same typeface.
juce::Typeface::Ptr QuelvoraLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // Two conditions must hold: the preference selects the built-in font, and uiTypeface returns a
    // typeface. If it returns null, control falls through to the framework's lookup instead of
    // handing back null.
    if (prefersBundledFont())
        if (auto typeface = quelvora::assets::uiTypeface())
            return typeface;

    return juce::LookAndFeel::getTypefaceForFont (font);
}

//==============================================================================
juce::Font QuelvoraLookAndFeel::getAlertWindowTitleFont()
{
    const auto height = scaled (21.0f);

    // Both paths use the same height and the same true flag, so the preference decides only where
    // the title font comes from.
    if (prefersBundledFont())
        return quelvora::assets::bundledUIFont (height, true);

    // Reached only when the preference, once trimmed, is neither empty nor the built-in name. The
    // stored text is passed on untrimmed.
    return quelvora::assets::systemUIFont (quelvora::assets::uiFontPreferenceStorage(), height, true);
}

juce::Font QuelvoraLookAndFeel::getAlertWindowMessageFont()
{
    // Unlike the title font, this one makes no preference check of its own and passes false for
    // the flag.
    return quelvora::assets::uiFont (scaled (12.0f), false);
}

juce::Font QuelvoraLookAndFeel::getAlertWindowFont()
{
    return quelvora::assets::uiFont (scaled (12.5f), false);
}

juce::Font QuelvoraLookAndFeel::getPopupMenuFont()
{
    // withHeight returns a copy with the height replaced, so menu text ends up at scaled (14.0f),
    // not scaled (12.0f). Changing the 12 alone does not alter the final height.
    return quelvora::assets::uiFont (scaled (12.0f), false).withHeight (scaled (14.0f));
}
