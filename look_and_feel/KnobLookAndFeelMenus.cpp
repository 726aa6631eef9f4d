// The knob look-and-feel's popup menus, text editors, scroll bars and progress bars.
#include "look_and_feel/QuelvoraKnobLookAndFeel.h"

#include "assets/QuelvoraUIFonts.h"
#include "assets/ShapedTypeface.h"
#include "painters/PopupGlass.h"
#include "painters/QuelvoraVectorUI.h"
#include "theme/DesignPainting.h"
#include "theme/QuelvoraThemePalette.h"
#include "look_and_feel/QuelvoraPluginUITheme.h"

namespace
{
    using Role = QuelvoraDesign::ColourRole;
    using Props = QuelvoraKnobLookAndFeel::Properties;

    juce::Colour role (Role r) { return QuelvoraDesign::colour (r); }

    /** The fill opacity of popup menus; the glass may leave a lower one behind in the context. */
    constexpr float menuOpacity = 0.88f;

    constexpr float searchIconSide = 18.0f;
    constexpr float searchIconLeft = 10.0f;

    float menuOpacityFor (juce::Graphics& g)
    {
        namespace glass = quelvora::popupglass;

        if (! glass::currentGlassSettings().on || glass::detail::capturing())
            return menuOpacity;

        const auto* context = &g.getInternalContext();
        for (const auto& surface : glass::detail::contextSurfaces())
            if (surface.context == context)
                return std::min (menuOpacity, surface.opacity);

        return menuOpacity;
    }

    int itemHeightFor (const juce::Font& popupFont)
    {
        return std::max (ThemeManager::instance().scaledHitbox (32, 30), juce::roundToInt (popupFont.getHeight() + 14.0f));
    }
}

//==============================================================================
void QuelvoraKnobLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    if (width <= 0 || height <= 0 || ! g.clipRegionIntersects ({ 0, 0, width, height }))
        return;

    const auto w = (float) width, h = (float) height;
    const auto c = std::min (std::min (w, h) / 2.0f, 2.0f);

    g.setColour (role (Role::popupBackground).withAlpha (menuOpacityFor (g)));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, c);

    if (quelvora::design::outlinesAllowed (QuelvoraDesign::appearanceProfile()))
    {
        g.setColour (role (Role::outline));
        g.drawRoundedRectangle (0.5f, 0.5f, std::max (0.0f, w - 1.0f), std::max (0.0f, h - 1.0f), std::max (0.0f, c - 0.5f), 1.0f);
    }
}

void QuelvoraKnobLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                                 bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                                 const juce::String& text, const juce::String& shortcutKeyText,
                                                 const juce::Drawable*, const juce::Colour* textColour)
{
    if (isSeparator)
    {
        g.setColour (role (Role::outline));
        g.drawHorizontalLine (area.getY() + area.getHeight() / 2, (float) area.getX() + 10.0f, (float) area.getRight() - 10.0f);
        return;
    }

    const auto font = getPopupMenuFont();
    const auto layout = menuItemLayout (area, font, isTicked, hasSubMenu, shortcutKeyText);
    const auto k = layout.tickSize;

    if (isHighlighted && isActive)
    {
        g.setColour (role (Role::selectionHighlight));
        g.fillRoundedRectangle (layout.highlight, QuelvoraDesign::metrics().cornerRadiusSmall);
        g.setColour (role (Role::accentPrimary));
        g.fillRoundedRectangle (layout.highlight.withWidth (2.0f), 1.0f);
    }

    // A disabled item stays dimmer than an enabled one but readable on the menu.
    const auto C = textColour != nullptr ? *textColour
                 : isActive ? role (Role::textPrimary)
                            : QuelvoraThemePalette::legibleOn (role (Role::textDisabled), role (Role::popupBackground));
    g.setFont (font);

    if (isTicked)
    {
        const auto c = layout.tickCentre;
        juce::Path tick;
        tick.startNewSubPath (c.x - 0.45f * k, c.y + 0.02f * k);
        tick.lineTo (c.x - 0.12f * k, c.y + 0.32f * k);
        tick.lineTo (c.x + 0.48f * k, c.y - 0.34f * k);
        g.setColour (role (Role::accentPrimary));
        g.strokePath (tick, quelvora::design::roundStroke (std::max (0.17f * k, 1.6f)));
    }

    g.setColour (C);

    if (! layout.shortcut.isEmpty())
        g.drawText (shortcutKeyText, layout.shortcut, juce::Justification::centredRight, true);

    g.drawText (text, layout.text, quelvora::assets::justificationFor (text, juce::Justification::centredLeft), true);

    if (hasSubMenu)
    {
        const auto c = layout.arrowCentre;
        juce::Path arrow;
        arrow.startNewSubPath (c.x - 0.22f * k, c.y - 0.42f * k);
        arrow.lineTo (c.x + 0.22f * k, c.y);
        arrow.lineTo (c.x - 0.22f * k, c.y + 0.42f * k);
        g.setColour (isHighlighted && isActive ? role (Role::accentPrimary) : C.withMultipliedAlpha (0.75f));
        g.strokePath (arrow, quelvora::design::roundStroke (std::max (0.15f * k, 1.4f)));
    }
}

void QuelvoraKnobLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                          const juce::String& sectionName)
{
    const auto p = ThemeManager::instance().scaledPadding (7);
    const auto x = area.getX(), y = area.getY();
    const auto bandWidth = std::max (0, area.getWidth() - 2 * p), bandHeight = std::max (0, area.getHeight() - 4);

    const auto band = role (Role::accentPrimary).withAlpha (0.1f);
    g.setColour (band);
    g.fillRoundedRectangle (juce::Rectangle<int> (x + p, y + 2, bandWidth, bandHeight).toFloat(), 2.0f);

    // Section headers keep their size whatever the text-size factor, so their small text needs the
    // contrast of small text on the band.
    const auto size = ThemeManager::instance().scaledFont (10.0f);
    g.setColour (QuelvoraThemePalette::legibleOn (role (Role::accentPrimary), role (Role::popupBackground).overlaidWith (band)));
    g.setFont (quelvora::assets::uiFont (size, true).withHeight (size));
    g.drawFittedText (sectionName, x + 2 * p, y + 2, std::max (0, bandWidth - 2 * p), bandHeight, juce::Justification::centredLeft, 1, 0.0f);
}

void QuelvoraKnobLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                         int& idealWidth, int& idealHeight)
{
    LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);

    if (! isSeparator)
        idealHeight = std::max (idealHeight, itemHeightFor (getPopupMenuFont()));
}

juce::PopupMenu::Options QuelvoraKnobLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    return LookAndFeel_V2::getOptionsForComboBoxPopupMenu (box, label).withStandardItemHeight (itemHeightFor (getPopupMenuFont()));
}

//==============================================================================
void QuelvoraKnobLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    const juce::Rectangle<float> b (0.75f, 0.75f, std::max (0.0f, (float) width - 1.5f), std::max (0.0f, (float) height - 1.5f));
    const auto background = editor.findColour (juce::TextEditor::backgroundColourId);

    if (! (bool) editor.getProperties().getWithDefault (Props::field, false))
    {
        g.setColour (background);
        g.fillRoundedRectangle (b, 4.0f);
        return;
    }

    QuelvoraDesign::drawConsoleSurface (g, b, editor.isMultiLine() ? 8.0f : 6.0f, false, true);
    g.setColour (background.withAlpha (0.45f));
    g.fillRoundedRectangle ({ 1.75f, 1.75f, std::max (0.0f, b.getWidth() - 2.0f), std::max (0.0f, b.getHeight() - 2.0f) }, 5.0f);

    if ((bool) editor.getProperties().getWithDefault (Props::search, false))
        QuelvoraVectorUI::drawIcon (g, { searchIconLeft, ((float) height - searchIconSide) / 2.0f, searchIconSide, searchIconSide },
                                    QuelvoraVectorUI::magnifier, role (Role::textSecondary));
}

void QuelvoraKnobLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    const auto focused = editor.hasKeyboardFocus (true);

    // A field's console surface has its own outline; only focus adds one.
    if ((bool) editor.getProperties().getWithDefault (Props::field, false) && ! focused)
        return;

    g.setColour (editor.findColour (focused ? juce::TextEditor::focusedOutlineColourId : juce::TextEditor::outlineColourId));
    g.drawRoundedRectangle (0.75f, 0.75f, (float) width - 1.5f, (float) height - 1.5f, editor.isMultiLine() ? 8.0f : 6.0f,
                            focused ? 1.5f : 1.0f);
}

//==============================================================================
void QuelvoraKnobLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                             bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                             bool isMouseOver, bool isMouseDown)
{
    const juce::Rectangle<float> track ((float) x + 1.0f, (float) y + 1.0f, (float) std::max (0, width - 2), (float) std::max (0, height - 2));
    const auto thumb = isScrollbarVertical ? juce::Rectangle<int> (x, thumbStartPosition, width, thumbSize)
                                           : juce::Rectangle<int> (thumbStartPosition, y, thumbSize, height);

    QuelvoraDesign::drawModernScrollbar (g, track, thumb.toFloat(), isScrollbarVertical, isMouseOver, isMouseDown,
                                         role (Role::accentPrimary));
}

void QuelvoraKnobLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar&, int width, int height, double progress,
                                               const juce::String& textToShow)
{
    auto H = (float) height - 1.5f;
    auto c = 0.0f;
    if (H > 0.0f)
        c = std::min (0.5f * H, 5.0f);
    else
        H = 0.0f;

    const auto W = std::max (0.0f, (float) width - 1.5f);
    const juce::Rectangle<float> track (0.75f, 0.75f, W, H);

    g.setColour (role (Role::fieldBackground));
    g.fillRoundedRectangle (track, c);
    g.setColour (role (Role::outline));
    g.drawRoundedRectangle (track, c, 1.0f);

    // A negative progress is the framework's "unknown": no fill and no animation.
    if (progress >= 0.0)
    {
        const auto fw = std::max (0.0f, W - 4.0f) * (float) std::min (progress, 1.0);
        if (fw > 0.5f)
        {
            const auto fh = std::max (0.0f, H - 4.0f);
            const auto midY = 2.75f + fh / 2.0f;
            g.setGradientFill (juce::ColourGradient (role (Role::accentPrimary), 2.75f, midY, role (Role::accentSecondary),
                                                     2.75f + fw, midY, false));
            g.fillRoundedRectangle ({ 2.75f, 2.75f, fw, fh }, std::min (fh / 2.0f, 3.0f));
        }
    }

    if (textToShow.isNotEmpty())
    {
        g.setColour (role (Role::textPrimary));
        g.setFont (quelvora::assets::uiFont (ThemeManager::instance().scaledFont (10.0f), true)
                       .withHeight (juce::jlimit (9.0f, 12.0f, 0.45f * (float) height) * quelvora::textSizeFactor()));
        g.drawFittedText (textToShow, 0, 0, width, height, juce::Justification::centred, 1, 0.0f);
    }
}
