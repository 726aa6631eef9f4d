// The knob look-and-feel itself: the property identifiers, the colour table, fonts, layout helpers and
// the hover amount. The drawing slots live in KnobLookAndFeelControls.cpp (buttons, toggles, combo
// boxes, labels) and KnobLookAndFeelMenus.cpp (popup menus, text editors, scroll bars, progress bars).
#include "look_and_feel/QuelvoraKnobLookAndFeel.h"

#include "assets/QuelvoraUIFonts.h"
#include "painters/ControlHover.h"
#include "theme/QuelvoraDesign.h"
#include "look_and_feel/QuelvoraPluginUITheme.h"
#include "theme/ThemeManager.h"

const juce::Identifier QuelvoraKnobLookAndFeel::Properties::studioSkin { "quelvoraStudioSkin" };
const juce::Identifier QuelvoraKnobLookAndFeel::Properties::primary { "quelvoraPrimary" };
const juce::Identifier QuelvoraKnobLookAndFeel::Properties::accent { "quelvoraAccent" };
const juce::Identifier QuelvoraKnobLookAndFeel::Properties::browserRow { "quelvoraBrowserRow" };
const juce::Identifier QuelvoraKnobLookAndFeel::Properties::minimumButtonFont { "quelvoraMinimumButtonFont" };
const juce::Identifier QuelvoraKnobLookAndFeel::Properties::wrapButtonText { "quelvoraWrapButtonText" };
const juce::Identifier QuelvoraKnobLookAndFeel::Properties::toggleFontHeight { "quelvoraToggleFontHeight" };
const juce::Identifier QuelvoraKnobLookAndFeel::Properties::wrapToggleText { "quelvoraWrapToggleText" };
const juce::Identifier QuelvoraKnobLookAndFeel::Properties::field { "quelvoraField" };
const juce::Identifier QuelvoraKnobLookAndFeel::Properties::search { "quelvoraSearch" };
const juce::Identifier QuelvoraKnobLookAndFeel::Properties::knobValue { "quelvoraKnobValue" };
const juce::Identifier QuelvoraKnobLookAndFeel::Properties::textInset { "quelvoraTextInset" };
const juce::Identifier QuelvoraKnobLookAndFeel::Properties::insideCaption { "quelvoraInsideCaption" };
const juce::Identifier QuelvoraKnobLookAndFeel::Properties::bipolar { "quelvoraBipolar" };

namespace
{
    using Role = QuelvoraDesign::ColourRole;

    struct ColourWrite
    {
        int colourId;
        int role; ///< a design colour role, or -1 for transparent black
    };

    constexpr ColourWrite colourTable[] = {
        { juce::Slider::textBoxTextColourId, Role::textPrimary },
        { juce::Slider::textBoxBackgroundColourId, Role::fieldBackground },
        { juce::Slider::textBoxOutlineColourId, Role::outline },
        { juce::Slider::textBoxHighlightColourId, Role::selectionHighlight },
        { juce::PopupMenu::backgroundColourId, Role::popupBackground },
        { juce::PopupMenu::textColourId, Role::textPrimary },
        { juce::PopupMenu::highlightedBackgroundColourId, Role::selectionHighlight },
        { juce::PopupMenu::highlightedTextColourId, Role::textPrimary },
        { juce::ScrollBar::backgroundColourId, -1 },
        { juce::ScrollBar::trackColourId, Role::fieldBackground },
        { juce::ScrollBar::thumbColourId, Role::accentPrimary },
    };

    /** The captions of the inside-caption band: wide sliders and low ones get the narrow band. */
    constexpr int narrowCaptionBand = 22;
    constexpr int wideCaptionBand = 30;

    /** Room a combo box keeps for its arrow right of an inset text. */
    constexpr int comboArrowRoom = 28;
}

//==============================================================================
QuelvoraKnobLookAndFeel::QuelvoraKnobLookAndFeel()
{
    // The base constructor put its own typeface hook in place; Inter goes back behind the default sans.
    quelvora::assets::installInterAsDefaultSans();
    refreshColours();
}

QuelvoraKnobLookAndFeel::~QuelvoraKnobLookAndFeel() = default;

void QuelvoraKnobLookAndFeel::refreshColours()
{
    for (const auto& write : colourTable)
        setColour (write.colourId, write.role < 0 ? juce::Colours::transparentBlack
                                                  : QuelvoraDesign::colour (static_cast<Role> (write.role)));
}

//==============================================================================
bool QuelvoraKnobLookAndFeel::studioSkin (const juce::Component& c)
{
    for (auto* component = &c; component != nullptr; component = component->getParentComponent())
        if (const auto* value = component->getProperties().getVarPointer (Properties::studioSkin))
            return (bool) *value;

    return false;
}

juce::String QuelvoraKnobLookAndFeel::tidyCaption (juce::String text)
{
    text = text.trim();

    while (text.endsWithChar (':'))
        text = text.dropLastCharacters (1).trimEnd();

    if (text.isNotEmpty() && juce::CharacterFunctions::isLowerCase (text[0]))
        text = juce::String::charToString (juce::CharacterFunctions::toUpperCase (text[0])) + text.substring (1);

    return text;
}

float QuelvoraKnobLookAndFeel::hoverAmount (const juce::Component& control, bool highlighted)
{
    if (! control.isEnabled())
        return 0.0f;

    if (highlighted)
        return 1.0f;

    return quelvora::ui::ControlHover::instance().hoverAmount (control);
}

//==============================================================================
float QuelvoraKnobLookAndFeel::textButtonFontHeight (const juce::Component& button, int buttonHeight)
{
    const auto m = juce::jlimit (10.5f, 14.0f, (float) button.getProperties().getWithDefault (Properties::minimumButtonFont, 0.0));
    const auto d = 0.36f * (float) buttonHeight;
    const auto height = m > d ? m : std::min (d, 14.0f);
    return std::max (height, m);
}

juce::Font QuelvoraKnobLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    return quelvora::assets::uiFont (ThemeManager::instance().scaledFont (12.5f), true)
        .withHeight (textButtonFontHeight (button, buttonHeight) * quelvora::textSizeFactor());
}

juce::Font QuelvoraKnobLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return quelvora::assets::uiFont (juce::jlimit (11.0f, 13.5f, 0.52f * (float) box.getHeight()) * quelvora::textSizeFactor(), false);
}

juce::Font QuelvoraKnobLookAndFeel::getPopupMenuFont()
{
    const auto size = ThemeManager::instance().scaledFont (12.0f);
    return quelvora::assets::uiFont (size, false).withHeight (size * quelvora::textSizeFactor());
}

//==============================================================================
juce::Label* QuelvoraKnobLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* box = LookAndFeel_V4::createSliderTextBox (slider);
    box->getProperties().set (Properties::knobValue, true);
    box->setJustificationType (juce::Justification::centred);
    return box;
}

juce::Slider::SliderLayout QuelvoraKnobLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    auto layout = LookAndFeel_V2::getSliderLayout (slider);

    if (slider.isRotary() && (bool) slider.getProperties().getWithDefault (Properties::insideCaption, false))
    {
        const auto inset = captionBand (slider.getWidth(), slider.getHeight()).height;
        auto& area = layout.sliderBounds;
        area.setY (area.getY() + inset);
        area.setHeight (std::max (0, area.getHeight() - inset));
    }

    return layout;
}

void QuelvoraKnobLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    LookAndFeel_V4::positionComboBoxText (box, label);

    if (const auto* value = box.getProperties().getVarPointer (Properties::textInset))
    {
        const auto inset = std::max (0, (int) *value);
        auto width = box.getWidth() - inset - comboArrowRoom;
        if (width <= 0)
            width = 1;

        label.setBorderSize (juce::BorderSize<int> (0));
        label.setJustificationType (juce::Justification::centredLeft);
        label.setBounds (inset, 0, width, box.getHeight());
    }
}

QuelvoraKnobLookAndFeel::CaptionBand QuelvoraKnobLookAndFeel::captionBand (int sliderWidth, int sliderHeight)
{
    const auto wide = sliderWidth > 111;
    const auto height = wide || sliderHeight < 80 ? narrowCaptionBand : wideCaptionBand;
    return { height, wide ? 13.0f : 12.0f, height == wideCaptionBand ? 2 : 1 };
}

bool QuelvoraKnobLookAndFeel::bipolar (const juce::Slider& slider)
{
    return (bool) slider.getProperties().getWithDefault (Properties::bipolar, false)
        && slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0;
}

void QuelvoraKnobLookAndFeel::drawCornerResizer (juce::Graphics&, int, int, bool, bool) {}

//==============================================================================
QuelvoraKnobLookAndFeel::ToggleLayout QuelvoraKnobLookAndFeel::toggleLayout (int width, int height)
{
    const auto s = juce::jlimit (14.0f, 22.0f, (float) height - 6.0f);
    const auto x = juce::roundToInt (s + 4.0f) + 7;
    return { { 4.0f, (float) height / 2.0f - s / 2.0f, s, s }, { x, 1, std::max (0, width - x), std::max (0, height - 2) } };
}

juce::Point<float> QuelvoraKnobLookAndFeel::comboChevronCentre (int width, int height, bool studio)
{
    const auto w = std::max (0.0f, (float) width - 1.5f), h = std::max (0.0f, (float) height - 1.5f);
    return studio ? juce::Point<float> { w + 0.75f - 14.0f, h / 2.0f + 0.25f }
                  : juce::Point<float> { w + 0.75f - 13.0f, h / 2.0f + 0.75f };
}

QuelvoraKnobLookAndFeel::MenuItemLayout QuelvoraKnobLookAndFeel::menuItemLayout (juce::Rectangle<int> area, const juce::Font& font,
                                                                                 bool ticked, bool hasSubMenu,
                                                                                 const juce::String& shortcutText)
{
    MenuItemLayout layout;
    const auto x = area.getX();
    const auto top = area.getY() + 2, rowHeight = std::max (0, area.getHeight() - 4), rowWidth = std::max (0, area.getWidth() - 8);
    const auto cy = (float) top + (float) rowHeight / 2.0f;

    layout.highlight = juce::Rectangle<int> (x + 4, top, rowWidth, rowHeight).toFloat();
    layout.tickSize = juce::jlimit (7.0f, 14.0f, font.getHeight() * 0.62f);

    auto tx = x + 14;
    auto available = std::max (0, rowWidth - 20);

    if (ticked)
    {
        layout.tickCentre = { (float) tx + layout.tickSize / 2.0f, cy };
        const auto d = std::min (available, juce::roundToInt (layout.tickSize) + 8);
        tx += d;
        available -= d;
    }

    const auto arrowRight = tx + available;
    if (hasSubMenu)
    {
        available -= std::min (available, juce::roundToInt (font.getHeight() + 8.0f));
        layout.arrowCentre = { (float) arrowRight - layout.tickSize / 2.0f, cy };
    }

    if (shortcutText.isNotEmpty())
    {
        auto sw = std::min (available, juce::roundToInt (font.getStringWidthFloat (shortcutText)) + 8);
        sw = std::min (sw, available / 2);
        layout.shortcut = { tx + available - sw, top, sw, rowHeight };
        available -= sw + std::min (available - sw, 10);
    }

    layout.text = { tx, top, available, rowHeight };
    return layout;
}
