// Push buttons in the primary, quiet and default styles, their labels, tick boxes as power switches,
// combo boxes and text fields (plain, or console fields with a search icon) of the main look-and-feel.
#include "painters/ChromePrimitives.h"
#include "painters/QuelvoraVectorUI.h"
#include "look_and_feel/QuelvoraLookAndFeel.h"
#include "theme/QuelvoraThemePalette.h"
#include "look_and_feel/QuelvoraLookAndFeelGeometry.h"
#include "look_and_feel/QuelvoraLookAndFeelShared.h"

#include "assets/QuelvoraUIFonts.h"
#include "theme/AppearanceRuntimeState.h"
#include "theme/QuelvoraDesign.h"
#include "theme/ThemeManager.h"

#include <algorithm>
#include <cmath>

namespace
{
    using Design = QuelvoraDesign;
    using quelvora::lookandfeel::hoverAmount;
    using quelvora::lookandfeel::scaled;

    // Passed to drawFittedText as the least horizontal squeeze: a label that is too wide narrows
    // to 82% of its width before it is cut short.
    constexpr float labelMinimumScale = 0.82f;
    constexpr int maximumLabelLines = 3;
    // Used on a button's own fill once that fill's perceived brightness passes 0.6, where a light
    // label would be hard to read.
    constexpr juce::uint32 darkLabelOnLightFill = 0xff15161a;

    // Components opt in to a look by setting these properties on themselves, so callers need no
    // special button or editor class.
    const juce::Identifier primaryId ("quelvoraPrimary");
    const juce::Identifier quietId ("quelvoraQuiet");
    const juce::Identifier wrapTextId ("quelvoraWrapButtonText");
    const juce::Identifier fieldId ("quelvoraField");
    const juce::Identifier searchId ("quelvoraSearch");

    // A property that was never set comes back as a void var, which converts to false, so plain
    // components need no setup.
    bool flag (const juce::Component& c, const juce::Identifier& id) { return (bool) c.getProperties()[id]; }

    /** r inset by d on every side, never with a negative size. */
    juce::Rectangle<float> inset (juce::Rectangle<float> r, float d)
    {
        // The origin moves by d even when the size runs out: a width of 3 inset by 2 gives max(0,
        // -1) = 0.
        return { r.getX() + d, r.getY() + d, std::max (0.0f, r.getWidth() - 2.0f * d), std::max (0.0f, r.getHeight() - 2.0f * d) };
    }

    // The primary and ownFill styles share drawFilledButton and differ only in their base colour.
    enum class ButtonStyle { primary, ownFill, quiet, standard };

    // The least contrast at which focusRingOn keeps the theme's own focus colour.
    constexpr double focusRingContrast = 3.0;

    // The order of the tests is the precedence: primary beats quiet, and both beat a colour set on
    // the button. A button whose own colour is transparent has no fill to show, so it falls
    // through to the standard style.
    ButtonStyle styleOf (const juce::Button& button, juce::Colour background)
    {
        if (flag (button, primaryId))
            return ButtonStyle::primary;

        if (flag (button, quietId))
            return ButtonStyle::quiet;

        if (button.isColourSpecified (juce::TextButton::buttonColourId) && ! background.isTransparent())
            return ButtonStyle::ownFill;

        return ButtonStyle::standard;
    }

    // The emphasis outline shared by quiet and standard buttons. Its alpha is multiplied by v, so
    // it fades with the hover: at v = 0.5 an unpressed button gets 0.4 * 0.5 = 0.2.
    void drawAccentOutline (juce::Graphics& g, juce::Rectangle<float> r, float corner, bool down, float v)
    {
        g.setColour (Design::colour (Design::accentPrimary).withAlpha ((down ? 0.6f : 0.4f) * v));
        // The line lies inside r, so its corner radius shrinks a little with it but stays at 1 or
        // more.
        g.drawRoundedRectangle (inset (r, 0.75f), std::max (1.0f, corner - 0.5f), 1.0f);
    }

    /** The focus ring of a filled button: the theme's focus colour, unless it would vanish into the fill
        (WCAG asks 3:1 of a focus indicator against what is next to it); then white or dark, whichever
        reads on the fill. */
    juce::Colour focusRingOn (juce::Colour fill)
    {
        const auto focus = Design::colour (Design::focusOutline);
        return QuelvoraThemePalette::contrastRatio (focus, fill) >= focusRingContrast ? focus : QuelvoraThemePalette::pickOnAccent (fill);
    }

    void drawFilledButton (juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour base, juce::Colour partner,
                           bool enabled, bool hovered, bool down, bool focused, bool emphasis)
    {
        // The glow goes down before the fill, so the fill painted next covers whatever part of it
        // lies inside the button.
        if (enabled && (hovered || down))
            Design::drawOutwardThemeGlow (g, inset (r, 1.25f), base, down ? 0.16f : 0.12f, std::max (1.0f, corner - 0.75f), 2, -1.0f);

        // The upper colour leans 12% towards the partner and the lower one is a darker base, which
        // gives the face its top-lit slope.
        auto top = base.interpolatedWith (partner, 0.12f);
        auto bottom = base.darker (0.14f);

        if (hovered)
        {
            top = top.brighter (0.12f);
            bottom = bottom.brighter (0.10f);
        }

        // This has to follow the hover step, because it starts from the colours as they stand and
        // a pressed button is usually hovered too.
        quelvora::lookandfeel::applyPressAndDisabled (top, bottom, down, enabled);

        g.setGradientFill ({ top, 0.0f, r.getY(), bottom, 0.0f, r.getBottom(), false });
        g.fillRoundedRectangle (r, corner);

        g.setColour (juce::Colours::white.withAlpha (enabled ? 0.08f : 0.03f));
        // The highlight starts and stops one corner radius in from the sides, so it does not stick
        // out past the rounded corners.
        g.drawHorizontalLine (juce::roundToInt (r.getY() + 1.0f), r.getX() + corner, r.getRight() - corner);

        // The focus ring takes the place of the emphasis outline, as both would run along the same
        // edge. Its colour is judged against the plain base, not against the hovered or pressed
        // gradient.
        if (focused)
        {
            g.setColour (focusRingOn (base));
            g.drawRoundedRectangle (inset (r, 0.8f), corner, 1.6f);
        }
        else if (emphasis)
        {
            g.setColour (base.brighter (0.2f).withAlpha (0.38f));
            g.drawRoundedRectangle (inset (r, 0.5f), corner, 1.0f);
        }
    }

    // At rest a quiet button has no background at all: with v at 0.01 or below and no focus,
    // nothing is painted.
    void drawQuietButton (juce::Graphics& g, juce::Rectangle<float> r, float corner, float v,
                          bool enabled, bool down, bool focused, bool emphasis)
    {
        if (enabled && v > 0.01f)
        {
            // The wash is scaled by v, so a half-faded hover gives 0.06 * 0.5 = 0.03 alpha and a
            // full press gives 0.10.
            g.setColour (Design::colour (Design::accentPrimary).withAlpha ((down ? 0.10f : 0.06f) * v));
            g.fillRoundedRectangle (inset (r, 1.0f), std::max (1.0f, corner - 1.0f));

            if (emphasis)
                drawAccentOutline (g, r, corner, down, v);
        }

        // This stands outside the hover test, so keyboard users see the ring on a button the mouse
        // is nowhere near.
        if (focused)
        {
            g.setColour (Design::colour (Design::focusOutline));
            g.drawRoundedRectangle (inset (r, 0.75f), std::max (1.0f, corner - 0.5f), 1.4f);
        }
    }

    // Builds the button in layers: glow, material, accent wash, outline, top light, disabled veil
    // and focus ring. Each covers the ones before it, so their order matters.
    void drawStandardButton (juce::Graphics& g, juce::Rectangle<float> r, float corner, float v,
                             bool enabled, bool down, bool on, bool focused, bool emphasis)
    {
        const auto accent = Design::colour (Design::accentPrimary);
        // Holds back the glow, wash, outline and top light from disabled buttons and from buttons
        // whose hover has all but faded out.
        const auto lit = enabled && v > 0.01f;

        if (lit)
            Design::drawOutwardThemeGlow (g, inset (r, 1.25f), accent, (down || on ? 0.15f : 0.08f) * v,
                                          std::max (1.0f, corner - 0.75f), 2, -1.0f);

        Design::drawMaterial (g, r, down ? Design::materialPressed : Design::materialTinted, focused, corner);

        if (lit)
        {
            const auto profile = Design::appearanceProfile();
            const auto sheen = profile.depth;
            const auto wash = inset (r, 1.0f);
            const auto washCorner = std::max (1.0f, corner - 1.0f);

            // Themes with depth get a diagonal gradient; flat ones get a single accent tint, so
            // that hover still shows. In both, a press is strongest, then toggled on, then hover.
            if (sheen > 0.001f)
            {
                // The peak alpha of the wash, scaled by depth and by v: a fully hovered button in
                // a theme with depth 0.5 gets 0.045 * 0.5 = 0.0225.
                const auto k = down ? 0.105f : (on ? 0.085f : 0.045f);
                const auto second = Design::colour (Design::accentSecondary);
                juce::ColourGradient gradient (accent.withAlpha (k * sheen * v), wash.getTopLeft(),
                                               second.withAlpha (0.0f), wash.getBottomRight(), false);
                // A middle stop carries the secondary colour, which then fades to nothing at the
                // bottom right corner.
                gradient.addColour (0.58, second.withAlpha ((down ? 0.042f : 0.026f) * sheen * v));
                g.setGradientFill (gradient);
            }
            else
            {
                g.setColour (accent.withAlpha ((down ? 0.08f : (on ? 0.065f : 0.032f)) * v));
            }

            // Uses whichever fill the branch above set, gradient or flat colour.
            g.fillRoundedRectangle (wash, washCorner);

            if (emphasis)
                drawAccentOutline (g, r, corner, down, v);

            const auto edgeLight = profile.gloss;
            // Turns gloss into a strength for the top light. A gloss of 0.068 gives exactly 1; the
            // power of 0.45 lifts weaker values, and 1.8 is the ceiling: 0.272 is four times the
            // reference, 4^0.45 is about 1.87, so it is cut to 1.8. Gloss of 0.0005 or less draws
            // no line.
            const auto k = edgeLight <= 0.0005f ? 0.0f : std::min (std::pow (edgeLight / 0.068f, 0.45f), 1.8f);

            if (k > 0.0f)
            {
                g.setColour (juce::Colours::white.withAlpha (0.07f * v * k));
                g.drawLine (r.getX() + corner, r.getY() + 1.5f, r.getRight() - corner, r.getY() + 1.5f, 1.0f);
            }
        }

        // A disabled button is veiled with 46% of the dialog background, which sinks the material
        // into its surroundings without a second set of material colours.
        if (! enabled)
        {
            g.setColour (Design::colour (Design::dialogBackground).withAlpha (0.46f));
            g.fillRoundedRectangle (inset (r, 0.5f), corner);
        }

        // The material's own focus glow is faint in most themes; a ring says where the keyboard is.
        if (focused && enabled)
        {
            // A standard button has no base colour to pass, so the contrast is checked against the
            // theme's control fill.
            g.setColour (focusRingOn (Design::colour (Design::controlFill)));
            g.drawRoundedRectangle (inset (r, 0.8f), corner, 1.6f);
        }
    }
}

//==============================================================================
namespace quelvora::lookandfeel
{
    // The side margin grows with the height between 4 and 10: heights of 11 and 12 give 4, 24
    // gives 8, and 30 or more gives 10.
    int buttonTextInset (int buttonHeight)
    {
        return buttonHeight < 12 ? 4 : std::min (buttonHeight / 3, 10);
    }

    // A button of 100 by 30 leaves 80 by 26 for its text, starting at (10, 2). Tiny buttons get an
    // empty area, not a negative one.
    juce::Rectangle<int> buttonTextArea (juce::Rectangle<int> b)
    {
        const auto x = buttonTextInset (b.getHeight());
        return { b.getX() + x, b.getY() + 2, std::max (0, b.getWidth() - 2 * x), std::max (0, b.getHeight() - 4) };
    }

    // The number of whole lines that fit, from 1 to maximumLabelLines: an area 40 high with a font
    // height of 15 gives 2.67, so 2 lines. Text that fits no full line still gets one.
    int buttonTextLines (int areaHeight, float fontHeight, bool wrap)
    {
        if (! wrap)
            return 1;

        // Guards the division against a font height of zero or nearly zero.
        const auto fit = fontHeight <= 1.0f ? (float) areaHeight : (float) areaHeight / fontHeight;
        return std::clamp ((int) fit, 1, maximumLabelLines);
    }

    // Capitals have no strokes below the baseline, so a centred line of them looks too low. The
    // result is how far to move it up: half the descent, so 2 pixels for a descent of 4.
    int capitalsShift (const juce::String& text, const juce::Font& font)
    {
        // Text such as "12" equals its own upper case, so the search for a letter A to Z is what
        // keeps plain numbers unshifted.
        if (text.isEmpty() || text != text.toUpperCase() || ! text.containsAnyOf ("ABCDEFGHIJKLMNOPQRSTUVWXYZ"))
            return 0;

        return juce::roundToInt (0.5f * font.getDescent());
    }
}

//==============================================================================
void QuelvoraLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                                bool hovered, bool down)
{
    // A named local, so it lasts until the method returns and spans all the drawing below; an
    // unnamed temporary would end on this line.
    const Design::ControlOutlineScope outlineScope;

    const auto bounds = button.getLocalBounds().toFloat();
    // Half a pixel in on each side puts one-pixel outlines on pixel centres, where they stay
    // sharp: a width of 100 becomes 0.5 to 99.5.
    const juce::Rectangle<float> r (bounds.getX() + 0.5f, bounds.getY() + 0.5f,
                                    std::max (0.0f, bounds.getWidth() - 1.0f), std::max (0.0f, bounds.getHeight() - 1.0f));
    const auto corner = Design::metrics().cornerRadiusSmall;
    const auto enabled = button.isEnabled();
    const auto focused = button.hasKeyboardFocus (true);
    const auto emphasis = quelvora::appearanceRuntimeState().outlinedControls;
    const auto style = styleOf (button, backgroundColour);

    switch (style)
    {
        case ButtonStyle::primary:
        case ButtonStyle::ownFill:
        {
            // A primary button takes the accent even if a colour of its own was set on it.
            const auto base = style == ButtonStyle::primary ? Design::colour (Design::accentPrimary) : backgroundColour;
            drawFilledButton (g, r, corner, base, Design::colour (Design::accentSecondary), enabled, hovered, down, focused, emphasis);
            break;
        }

        case ButtonStyle::quiet:
        {
            // A press counts as full strength at once, whatever hoverAmount returns. The call is
            // still made on each paint, with a disabled button reported as not hovered.
            const auto v = std::max (down ? 1.0f : 0.0f, hoverAmount (button, (hovered || down) && enabled));
            drawQuietButton (g, r, corner, v, enabled, down, focused, emphasis);
            break;
        }

        case ButtonStyle::standard:
        {
            const auto on = button.getToggleState();
            // As for quiet buttons, but a toggled button also stays at full strength while the
            // mouse is elsewhere.
            const auto v = std::max (down || on ? 1.0f : 0.0f, hoverAmount (button, (hovered || down) && enabled));
            drawStandardButton (g, r, corner, v, enabled, down, on, focused, emphasis);
            break;
        }
    }
}

// Picks the label colour to suit the background drawn by drawButtonBackground. The two hover flags
// are ignored, so the text does not change under the mouse.
void QuelvoraLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto& palette = ThemeManager::instance().effectivePalette;
    // Keeps the precedence of styleOf: primary, then quiet, then a fill of the button's own. If
    // one of them changes, change both, or labels will be coloured for the wrong background.
    const auto primary = flag (button, primaryId);
    const auto quiet = ! primary && flag (button, quietId);
    const auto textId = button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId;
    const auto ownText = button.isColourSpecified (textId);
    const auto ownFill = ! primary && ! quiet && button.isColourSpecified (juce::TextButton::buttonColourId)
                      && ! button.findColour (juce::TextButton::buttonColourId).isTransparent();

    auto colour = ownText ? button.findColour (textId) : palette.text;

    // On a primary button the accent's text colour wins even over a text colour set on the button;
    // in the other styles the button's own text colour wins.
    if (primary)
        colour = Design::colour (Design::textOnAccent);
    else if (quiet && ! ownText)
        colour = palette.text.withMultipliedAlpha (0.8f);
    else if (ownFill && ! ownText)
        colour = button.findColour (juce::TextButton::buttonColourId).getPerceivedBrightness() > 0.6f
                   ? juce::Colour (darkLabelOnLightFill)
                   : Design::colour (Design::textPrimary);

    // Labels on a fill, or in a colour of their own, fade by alpha so that they keep their hue.
    // The rest mix 48% towards the panel colour and stay opaque.
    if (! button.isEnabled())
        colour = (ownText || primary || ownFill) ? colour.withMultipliedAlpha (0.45f)
                                                 : palette.text.interpolatedWith (palette.panelAlt, 0.48f).withAlpha (1.0f);

    const auto font = quelvora::assets::uiFont (scaled (12.5f), true);
    const auto text = button.getButtonText();
    auto area = quelvora::lookandfeel::buttonTextArea (button.getLocalBounds());
    // The area moves as a whole and keeps its height, so the line count below is not affected by
    // the shift.
    area.translate (0, -quelvora::lookandfeel::capitalsShift (text, font));

    g.setColour (colour);
    g.setFont (font);
    g.drawFittedText (text, area, juce::Justification::centred,
                      quelvora::lookandfeel::buttonTextLines (area.getHeight(), font.getHeight(), flag (button, wrapTextId)),
                      labelMinimumScale);
}

void QuelvoraLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool hovered, bool down)
{
    const auto height = button.getHeight();
    // The box follows the height within 16 to 22 pixels: a height of 28 gives 20, a height of 20
    // still gives 16, and a height of 40 stops at 22.
    const auto box = std::clamp (height - 8, 16, 22);

    drawTickBox (g, button, 4.0f, (float) (height - box) / 2.0f, (float) box, (float) box,
                 button.getToggleState(), button.isEnabled(), hovered, down);

    // The text starts after the box's left margin of 4, the box itself and a scaled gap: with a
    // box of 20 that is 24 plus the gap.
    const auto indent = ThemeManager::instance().scaledPadding (4) + juce::roundToInt (4.0f + (float) box);

    g.setColour (Design::colour (button.isEnabled() ? Design::textPrimary : Design::textDisabled));
    g.setFont (quelvora::assets::uiFont (scaled (12.5f), false));
    g.drawFittedText (button.getButtonText(), button.getLocalBounds().withTrimmedLeft (indent),
                      juce::Justification::centredLeft, 1);
}

void QuelvoraLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                                       bool ticked, bool enabled, bool hovered, bool down)
{
    const Design::ControlOutlineScope outlineScope;

    // The layer draws the switch and its focus ring at half strength as one picture. It must be
    // closed by the matching call at the end, so do not return in between.
    if (! enabled)
        g.beginTransparencyLayer (0.5f);

    const juce::Rectangle<float> area (x + 0.5f, y + 0.5f, std::max (0.0f, w - 1.0f), std::max (0.0f, h - 1.0f));
    quelvora::chrome::drawPowerToggle (g, area, ticked, Design::colour (enabled ? Design::accentPrimary : Design::textDisabled),
                                       hovered ? 1.0f : 0.0f, down, false);

    if (component.hasKeyboardFocus (true))
    {
        // The ring is a circle around the shorter side, even if the box is not square: a 16-pixel
        // box has an area of 15 and gets a ring 18 across.
        const auto side = std::max (0.0f, std::min (area.getWidth(), area.getHeight()) + 3.0f);
        g.setColour (Design::colour (Design::focusOutline));
        g.drawEllipse (juce::Rectangle<float> (side, side).withCentre (area.getCentre()), 1.5f);
    }

    if (! enabled)
        g.endTransparencyLayer();
}

void QuelvoraLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool,
                                        int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    const Design::ControlOutlineScope outlineScope;

    Design::drawMaterial (g, { 0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f }, Design::materialField,
                          box.hasKeyboardFocus (true), 2.0f);

    g.setColour (Design::colour (Design::surfaceRaised).withAlpha (0.4f));
    // The plate behind the arrow is inset 3 pixels on each side, and its size is held at zero for
    // very small boxes.
    g.fillRoundedRectangle ((float) buttonX + 3.0f, (float) buttonY + 3.0f,
                            (float) std::max (0, buttonW - 6), (float) std::max (0, buttonH - 6), 1.0f);

    // The chevron has a fixed size, 8 wide and 4 high, centred in the button area: a button 30
    // wide at x = 100 has its tip at 115 and its ends at 111 and 119.
    const auto cx = (float) buttonX + (float) buttonW * 0.5f;
    const auto cy = (float) buttonY + (float) buttonH * 0.5f;
    juce::Path arrow;
    arrow.startNewSubPath (cx - 4.0f, cy - 2.0f);
    arrow.lineTo (cx, cy + 2.0f);
    arrow.lineTo (cx + 4.0f, cy - 2.0f);

    g.setColour (Design::colour (Design::accentPrimary).withAlpha (0.9f));
    g.strokePath (arrow, { 1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
}

void QuelvoraLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Leaves 23 pixels on the right for the arrow: in a box 200 wide the label is 168 wide and
    // ends at 177.
    label.setBounds (9, 1, box.getWidth() - 32, box.getHeight() - 2);
    label.setFont (quelvora::assets::uiFont (scaled (12.5f), false));
}

void QuelvoraLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    const Design::ControlOutlineScope outlineScope;

    const auto background = editor.findColour (juce::TextEditor::backgroundColourId);
    const juce::Rectangle<float> f (0.75f, 0.75f, std::max (0.0f, (float) width - 1.5f), std::max (0.0f, (float) height - 1.5f));

    // Plain editors get just their own colour, and the return keeps them clear of the console
    // surface. The search icon therefore needs the field flag as well.
    if (! flag (editor, fieldId))
    {
        g.setColour (background);
        g.fillRoundedRectangle (f, 4.0f);
        return;
    }

    Design::drawConsoleSurface (g, f, editor.isMultiLine() ? 8.0f : 6.0f, false, true);

    // The editor's colour is only a 45% tint here, so the console surface shows through. It sits
    // one pixel inside that surface and leaves its rim visible.
    g.setColour (background.withAlpha (0.45f));
    g.fillRoundedRectangle (1.75f, 1.75f, std::max (0.0f, f.getWidth() - 2.0f), std::max (0.0f, f.getHeight() - 2.0f), 5.0f);

    if (flag (editor, searchId))
        QuelvoraVectorUI::drawIcon (g, { 10.0f, (float) ((height - 18) / 2), 18.0f, 18.0f }, QuelvoraVectorUI::magnifier,
                                    Design::colour (Design::textSecondary));
}

void QuelvoraLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    const Design::ControlOutlineScope outlineScope;

    const auto focused = editor.hasKeyboardFocus (true);

    // A console field at rest already has its surface as an edge, so it gets an outline only while
    // it has focus.
    if (! focused && flag (editor, fieldId))
        return;

    g.setColour (editor.findColour (focused ? juce::TextEditor::focusedOutlineColourId : juce::TextEditor::outlineColourId));
    // The corner radii of 8 and 6 match those of the console surface; change them together.
    g.drawRoundedRectangle (0.75f, 0.75f, (float) width - 1.5f, (float) height - 1.5f,
                            editor.isMultiLine() ? 8.0f : 6.0f, focused ? 1.5f : 1.0f);
}
