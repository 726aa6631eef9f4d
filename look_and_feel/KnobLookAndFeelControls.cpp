// The knob look-and-feel's text buttons, toggle buttons, combo boxes and labels: a themed ordinary look
// and a studio look that borrows the studio renderer's key and screen.
#include "look_and_feel/QuelvoraKnobLookAndFeel.h"

#include "assets/QuelvoraUIFonts.h"
#include "assets/ShapedTypeface.h"
#include "painters/ChromePrimitives.h"
#include "look_and_feel/QuelvoraLookAndFeelShared.h"
#include "look_and_feel/StudioKnob.h"
#include "look_and_feel/StudioLook.h"
#include "theme/DesignPainting.h"
#include "look_and_feel/QuelvoraPluginUITheme.h"

namespace
{
    using Role = QuelvoraDesign::ColourRole;
    using Props = QuelvoraKnobLookAndFeel::Properties;

    juce::Colour role (Role r) { return QuelvoraDesign::colour (r); }

    // A component that lacks the property counts as false, so each special look has to be asked
    // for.
    bool flag (const juce::Component& c, const juce::Identifier& id)
    {
        return (bool) c.getProperties().getWithDefault (id, false);
    }

    float cornerRadius() { return QuelvoraDesign::metrics().cornerRadiusSmall; }

    /** r reduced by d on every side, its size never negative. */
    juce::Rectangle<float> inset (juce::Rectangle<float> r, float d) { return quelvora::design::grown (r, -d); }

    /** The accent of a button: its quelvoraAccent colour text, else colour role 22. */
    juce::Colour accentOf (const juce::Component& button)
    {
        // The text is read as hexadecimal with alpha first. It needs all eight digits: "ff0000"
        // would give alpha 0, an invisible accent.
        const auto text = button.getProperties().getWithDefault (Props::accent, {}).toString();
        return text.isNotEmpty() ? juce::Colour::fromString (text) : role (Role::accentPrimary);
    }

    juce::ColourGradient verticalGradient (juce::Colour top, juce::Colour bottom, juce::Rectangle<float> r)
    {
        return juce::ColourGradient (top, r.getX(), r.getY(), bottom, r.getX(), r.getBottom(), false);
    }

    // An open path 8 wide and 4 high around the centre, meant to be stroked; the caller picks the
    // width.
    juce::Path chevron (juce::Point<float> centre)
    {
        juce::Path p;
        p.startNewSubPath (centre.x - 4.0f, centre.y - 2.0f);
        p.lineTo (centre.x, centre.y + 2.0f);
        p.lineTo (centre.x + 4.0f, centre.y - 2.0f);
        return p;
    }

    /** Text laid out over several lines in one font and colour, centred. */
    juce::TextLayout wrappedText (const juce::String& text, const juce::Font& font, juce::Colour colour,
                                  juce::Justification justification, float maxWidth, float maxHeight)
    {
        juce::AttributedString attributed;
        attributed.append (text, font, colour);
        attributed.setJustification (justification);

        juce::TextLayout layout;
        // Callers subtract margins without checking, so a button 10 wide asks for -2 here; the
        // floor of 1 keeps the layout size positive.
        layout.createLayout (attributed, std::max (1.0f, maxWidth), std::max (1.0f, maxHeight));
        return layout;
    }

    //==============================================================================
    void drawListRowBackground (juce::Graphics& g, juce::Rectangle<float> b, juce::Colour accent, bool on, bool down,
                                float v, bool focused)
    {
        // The selected state hides hover and press: a selected row looks the same in both.
        if (on)
        {
            g.setColour (accent.withAlpha (0.16f));
            g.fillRoundedRectangle (b, 4.0f);
            // The marker bar stops 4 pixels short of the row at each end, so a row 30 high gets a
            // bar of 22.
            g.setColour (accent);
            g.fillRoundedRectangle ({ b.getX(), b.getY() + 4.0f, 2.5f, std::max (0.0f, b.getHeight() - 8.0f) }, 1.2f);
        }
        else if (down || v > 0.0f)
        {
            // A press gives a fixed 0.11, stronger than the 0.07 that full hover reaches.
            g.setColour (accent.withAlpha (down ? 0.11f : 0.07f * v));
            g.fillRoundedRectangle (b, 4.0f);
        }

        if (focused)
        {
            g.setColour (role (Role::focusOutline));
            g.drawRoundedRectangle (inset (b, 0.75f), 4.0f, 1.4f);
        }
    }

    void drawPrimaryBackground (juce::Graphics& g, juce::Rectangle<float> b, juce::Colour accent, bool enabled, bool down,
                                float v, bool focused)
    {
        const auto R = cornerRadius();
        const auto partner = role (Role::accentSecondary);

        // The glow goes down before the body so that the body covers its inner part. Pressed
        // equals full hover at 0.26, and a disabled button has none.
        if (enabled)
            QuelvoraDesign::drawThemeGlow (g, b, accent, down ? 0.26f : 0.16f + 0.1f * v, R, 4, -1.0f);

        auto top = accent.interpolatedWith (partner, 0.18f).brighter (0.1f * v);
        auto bottom = accent.darker (0.24f).brighter (0.08f * v);

        // Has to come before the gradient is built, since the gradient copies both colours.
        quelvora::lookandfeel::applyPressAndDisabled (top, bottom, down, enabled);

        g.setGradientFill (verticalGradient (top, bottom, b));
        g.fillRoundedRectangle (b, R);

        g.setColour (juce::Colours::white.withAlpha (enabled ? 0.16f : 0.05f));
        // The highlight begins and ends one corner radius in, which keeps the straight line off
        // the rounded corners.
        g.drawHorizontalLine (juce::roundToInt (b.getY() + 1.0f), b.getX() + R, b.getRight() - R);

        if (focused)
            g.setColour (role (Role::focusOutline));
        else
            g.setColour (accent.brighter (0.35f).withAlpha (0.55f));

        g.drawRoundedRectangle (inset (b, 0.5f), R, focused ? 1.6f : 1.0f);
    }

    // Builds the themed button from back to front: glow, body, disabled veil, grain, outline and,
    // when on, a last accent wash. The profile's depth scales the body shading, so a depth of zero
    // gives a flat fill.
    void drawDefaultBackground (juce::Graphics& g, juce::Rectangle<float> b, juce::Colour accent, bool enabled, bool on,
                                bool down, float v, bool focused)
    {
        const auto R = cornerRadius();
        const auto partner = role (Role::accentSecondary);
        const auto profile = QuelvoraDesign::appearanceProfile();
        const auto S = profile.depth;

        // Only the strongest state changes the body colour: on, then pressed, then hover. Focus
        // does not change it and shows only in the glow and outline.
        auto F = role (Role::fieldBackground).interpolatedWith (quelvora::design::palette().chrome, 0.13f);
        if (on)
            F = F.interpolatedWith (accent, 0.18f);
        else if (down)
            F = F.brighter (0.075f);
        else if (v > 0.0f)
            F = F.brighter (0.035f * v);

        if (enabled && (on || focused || v > 0.0f || down))
        {
            // The order differs from the body colour: focus comes before pressed here, so a
            // focused button that is pressed keeps 0.105 and does not drop to 0.09.
            const auto intensity = on ? 0.13f : focused ? 0.105f : down ? 0.09f : 0.06f * v;
            QuelvoraDesign::drawThemeGlow (g, b, accent, intensity, R, 3, -1.0f);
        }

        if (S > 0.001f)
        {
            // Runs from the lighter top left to the darker bottom right. At depth 1 and full hover
            // the first corner is brightened by 0.06; at depth 0.5 by 0.03.
            juce::ColourGradient fill (F.brighter ((0.028f + 0.032f * v) * S), b.getX(), b.getY(),
                                       F.darker ((on ? 0.055f : 0.035f) * S), b.getRight(), b.getBottom(), false);
            fill.addColour (0.54, on ? F.interpolatedWith (partner, 0.085f * S) : F.interpolatedWith (accent, 0.04f * S));
            g.setGradientFill (fill);
        }
        else
        {
            g.setColour (F.withAlpha (enabled ? 1.0f : 0.52f));
        }

        g.fillRoundedRectangle (b, R);

        // The veil lies over the body but under the grain and outline, so those two are not dulled
        // by it.
        if (! enabled)
        {
            g.setColour (role (Role::dialogBackground).withAlpha (0.46f));
            g.fillRoundedRectangle (inset (b, 0.5f), R);
        }

        if (profile.materialEffects)
            QuelvoraDesign::drawCachedTexture (g, b, R, QuelvoraDesign::textureGrain, 0.22f * profile.grain);

        if (focused || on)
        {
            const auto midY = b.getCentreY();
            // Both points share the middle height, so the outline shifts from accent to partner
            // purely from left to right.
            g.setGradientFill (juce::ColourGradient (accent, b.getX(), midY, partner, b.getRight(), midY, false));
            g.drawRoundedRectangle (b, R, focused ? 1.5f : 1.35f);
        }
        else
        {
            // Hover moves two values together: the accent share goes from 6 to 30 percent, and the
            // alpha factor from 0.7 to 1.
            g.setColour (role (Role::outline).interpolatedWith (accent, 0.06f + 0.24f * v).withMultipliedAlpha (0.7f + 0.3f * v));
            g.drawRoundedRectangle (b, R, 1.0f);
        }

        if (on)
        {
            g.setColour (accent.withMultipliedAlpha (enabled ? 0.18f : 0.08f));
            // The radius shrinks by the same 2 pixels as the rectangle, keeping the inner curve
            // parallel to the outline; the floor of 1 covers small theme radii.
            g.fillRoundedRectangle (inset (b, 2.0f), std::max (1.0f, R - 2.0f));
        }
    }
}

//==============================================================================
void QuelvoraKnobLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                    bool highlighted, bool down)
{
    // It must be a named object: it lives until the method returns and so spans every painter
    // called below, where a temporary would end on this line.
    const QuelvoraDesign::ControlOutlineScope controlPainting;

    const auto b = inset (button.getLocalBounds().toFloat(), 0.75f);
    const auto enabled = button.isEnabled();
    const auto on = button.getToggleState();
    // Passing true also counts focus held by a child of the button.
    const auto focused = button.hasKeyboardFocus (true);
    const auto v = hoverAmount (button, highlighted);
    const auto accent = accentOf (button);

    // The order decides when several apply: a browser row wins over primary, and primary wins over
    // the studio skin. A primary button therefore keeps its own background in the studio look. The
    // studio key's corner is a quarter of the height up to 5, so 16 high gives 4 and 24 high gives
    // 5.
    if (flag (button, Props::browserRow))
        drawListRowBackground (g, b, accent, on, down, v, focused);
    else if (flag (button, Props::primary))
        drawPrimaryBackground (g, b, accent, enabled, down, v, focused);
    else if (studioSkin (button))
        quelvora::studio::drawKey (g, b, accent, on, down, v, enabled, focused, std::min (0.25f * b.getHeight(), 5.0f), true);
    else
        drawDefaultBackground (g, b, accent, enabled, on, down, v, focused);
}

// Picks one of four ways to draw the caption, each returning when done: browser row, wrapped text,
// ordinary single line, or engraved studio caption. The browser-row test comes first, as it does
// for the background, so that text and background match.
void QuelvoraKnobLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool)
{
    const auto w = button.getWidth(), h = button.getHeight();
    const auto enabled = button.isEnabled();
    const auto on = button.getToggleState();
    const auto text = button.getButtonText();

    if (flag (button, Props::browserRow))
    {
        g.setColour (role (enabled ? Role::textPrimary : Role::textDisabled));
        // The height is limited before the text-size factor is applied, so enlarged text may
        // exceed 14. A row 28 high gives 12.88 times the factor.
        g.setFont (quelvora::assets::uiFont (ThemeManager::instance().scaledFont (12.5f), on)
                       .withHeight (juce::jlimit (11.0f, 14.0f, 0.46f * (float) h) * quelvora::textSizeFactor()));
        g.drawText (text, juce::Rectangle<int> (10, 2, std::max (0, w - 20), std::max (0, h - 4)),
                    juce::Justification::centredLeft, true);
        return;
    }

    const auto studio = studioSkin (button);
    // Text takes the on-accent colour where the background is filled with the accent: primary
    // buttons and studio buttons that are on.
    const auto C = flag (button, Props::primary) || (on && studio)
                       ? role (Role::textOnAccent).withMultipliedAlpha (enabled ? 1.0f : 0.5f)
                       : role (enabled ? Role::textPrimary : Role::textDisabled);
    const auto font = getTextButtonFont (button, h);

    // The framework's wrapping lays a line out word by word, left to right: a right-to-left label that
    // fits on one line is drawn as one line, whose words the typeface orders.
    const auto oneRightToLeftLine = quelvora::assets::hasRightToLeft (text) && font.getStringWidthFloat (text) <= (float) (w - 12);

    // This returns before the studio branch, so wrapped captions have no engraving even in the
    // studio skin. The 12 pixels taken off the width match the right-to-left test above, so both
    // judge the same space.
    if (flag (button, Props::wrapButtonText) && ! oneRightToLeftLine)
    {
        const auto layout = wrappedText (text, font, C, juce::Justification::centred, (float) (w - 12), (float) h);
        layout.draw (g, { 6.0f, 0.0f, (float) std::max (0, w - 12), (float) std::max (0, h) });
        return;
    }

    if (! studio)
    {
        g.setColour (C);
        g.setFont (font);
        // A minimum scale of 1 forbids squeezing: text that is too long is cut short with an
        // ellipsis.
        g.drawFittedText (text, 5, 1, std::max (0, w - 10), std::max (0, h - 2), juce::Justification::centred, 1, 1.0f);
        return;
    }

    // Engraved studio caption: a shadow or highlight pass under the main pass.
    const auto light = quelvora::studio::look().light;
    // Text without letters equals its own upper case, so "1/4" also gets the smaller, wider-spaced
    // setting.
    const auto allCaps = text == text.toUpperCase();
    // At a height of 40, capitals get 12 and mixed case reaches the limit of 13; at 30 they get
    // 10, the lower limit, and 10.8.
    const auto size = juce::jlimit (10.0f, 13.0f, (float) h * (allCaps ? 0.30f : 0.36f)) * quelvora::textSizeFactor();
    g.setFont (quelvora::assets::interFont (size, 1).withExtraKerningFactor (allCaps ? 0.07f : 0.0f));

    // Reserves space at the bottom of the key, which lifts the centred caption: a height of 24
    // gives 2 and leaves a text area of 20.
    const auto n = juce::roundToInt (juce::jlimit (0.0f, 3.0f, 0.1f * (float) h));
    const auto areaWidth = std::max (0, w - 12);
    const auto areaHeight = std::max (0, std::max (0, h - 2) - n);

    if (on)
        g.setColour (juce::Colours::black.withAlpha (0.22f));
    else
        g.setColour (light ? juce::Colours::white.withAlpha (0.9f) : juce::Colours::black.withAlpha (0.55f));

    // The main pass sits at y = 1. A dark pass at 0 shows above it as a shadow, while the light
    // look's white pass at 2 shows below it as a lit edge.
    g.drawFittedText (text, 6, light && ! on ? 2 : 0, areaWidth, areaHeight, juce::Justification::centred, 1, 0.9f);

    auto main = C;
    if (! on)
    {
        // Disabled is tested first, so it gives 0.45 in both light and dark looks.
        main = role (Role::textPrimary).withMultipliedAlpha (! enabled ? 0.45f : light ? 0.78f : 0.84f);
        if (highlighted)
            main = main.interpolatedWith (C, 0.6f);
    }

    g.setColour (main);
    // Area size and minimum scale must match the pass underneath, or the two could be fitted
    // differently and drift apart.
    g.drawFittedText (text, 6, 1, areaWidth, areaHeight, juce::Justification::centred, 1, 0.9f);
}

void QuelvoraKnobLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    const QuelvoraDesign::ControlOutlineScope controlPainting;

    const auto w = button.getWidth(), h = button.getHeight();
    const auto enabled = button.isEnabled();
    const auto on = button.getToggleState();
    const auto focused = button.hasKeyboardFocus (true);
    const auto v = hoverAmount (button, highlighted);
    const auto T = enabled ? button.findColour (juce::ToggleButton::tickColourId) : role (Role::textDisabled);
    // The switch and text areas come from one layout, so neither is worked out again here.
    const auto layout = toggleLayout (w, h);
    const auto sw = layout.switchArea;
    const auto s = sw.getWidth();

    if (studioSkin (button))
    {
        // The key is passed as off whatever the button's state; the lamp drawn over it shows on or
        // off.
        quelvora::studio::drawKey (g, sw, T, false, down, v, enabled, focused, 4.0f, true);

        const auto c = sw.getCentre();
        const auto r = 0.24f * s;
        const auto disc = [&c] (float radius) { return juce::Rectangle<float> (c.x - radius, c.y - radius, 2 * radius, 2 * radius); };

        // One pixel larger than the lamp, so a dark rim remains visible around it.
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.fillEllipse (disc (r + 1.0f));

        // The radial gradients start up and left of the centre and end down and right, so the lamp
        // looks lit from the top left.
        const juce::Point<float> lit (c.x - 0.4f * r, c.y - 0.5f * r), shade (c.x + r, c.y + r);

        if (on)
        {
            // The halo reaches three lamp radii, beyond the switch: a switch 20 wide has a lamp
            // radius of 4.8 and a halo of 14.4, against a half width of 10. It is drawn before the
            // lamp so that the lamp stays crisp.
            g.setGradientFill (juce::ColourGradient (T.withAlpha (0.45f), c, T.withAlpha (0.0f), { c.x + 3.0f * r, c.y }, true));
            g.fillEllipse (disc (3.0f * r));
            g.setGradientFill (juce::ColourGradient (T.interpolatedWith (juce::Colours::white, 0.55f), lit, T, shade, true));
        }
        else
        {
            // The unlit lamp is a dark shade of the same colour. Alpha is set back to 1 so that a
            // translucent tick colour does not let the rim show through.
            g.setGradientFill (juce::ColourGradient (T.withMultipliedBrightness (0.3f).withAlpha (1.0f), lit,
                                                     T.withMultipliedBrightness (0.12f).withAlpha (1.0f), shade, true));
        }

        g.fillEllipse (disc (r));
        g.setColour (juce::Colours::white.withAlpha (on ? 0.75f : 0.25f));
        g.fillEllipse (c.x - 0.5f * r, c.y - 0.6f * r, 0.55f * r, 0.4f * r);
    }
    else
    {
        // The layer fades the finished toggle as a whole; fading each overlapping stroke would let
        // lower ones show through. The matching end call depends on the same condition, so change
        // both together.
        if (! enabled)
            g.beginTransparencyLayer (0.5f);

        // A press is passed on as full hover. In the painter in ChromeFallbacks.cpp the lit tint
        // follows hover alone, so this is what makes a press visible on a lit switch.
        quelvora::chrome::drawPowerToggle (g, sw, on, T, down ? 1.0f : v, down, false);

        if (! enabled)
            g.endTransparencyLayer();

        if (focused)
        {
            g.setColour (T.withAlpha (0.85f));
            // The ring is 3 pixels wider than the switch and centred on the button's height. Its
            // left edge is fixed at 2.5, so it surrounds the switch evenly only when the switch
            // starts at x = 4.
            g.drawEllipse (2.5f, (float) h / 2.0f - s / 2.0f - 1.5f, s + 3.0f, s + 3.0f, 1.4f);
        }
    }

    const auto area = layout.textArea;
    const auto colour = button.findColour (juce::ToggleButton::textColourId).withMultipliedAlpha (enabled ? 1.0f : 0.48f);
    const auto requested = (float) button.getProperties().getWithDefault (Props::toggleFontHeight, 0.0);
    // A requested height above zero wins and may reach 18; otherwise the height follows the
    // button, such as 11.4 for one 30 high. The text-size factor is applied after these limits.
    const auto height = requested > 0.0f ? juce::jlimit (10.0f, 18.0f, requested) : juce::jlimit (10.0f, 13.5f, 0.38f * (float) h);
    const auto font = quelvora::assets::uiFont (ThemeManager::instance().scaledFont (12.5f), true).withHeight (height * quelvora::textSizeFactor());

    if (flag (button, Props::wrapToggleText))
    {
        // The huge height limit lets the layout report its full height, which the centring below
        // needs.
        const auto text = wrappedText (button.getButtonText(), font, colour, juce::Justification::centredLeft,
                                       (float) (area.getWidth() - 4), 1.0e6f);
        // Text 20 high in an area of 30 starts 5 down. Text taller than the area starts at its
        // top, so the first lines stay visible.
        const auto top = std::max (0.0f, ((float) area.getHeight() - text.getHeight()) / 2.0f) + (float) area.getY();
        text.draw (g, { (float) area.getX(), top, (float) area.getWidth(), std::max (0.0f, (float) area.getBottom() - top) });
        return;
    }

    g.setColour (colour);
    g.setFont (font);
    g.drawFittedText (button.getButtonText(), area, juce::Justification::centredLeft, 1, 1.0f);
}

// The framework's arrow-button rectangle is ignored; the arrow's place comes from the box size and
// skin.
void QuelvoraKnobLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int, int, int, int,
                                            juce::ComboBox& box)
{
    const QuelvoraDesign::ControlOutlineScope controlPainting;

    const juce::Rectangle<float> b (0.75f, 0.75f, std::max (0.0f, (float) width - 1.5f), std::max (0.0f, (float) height - 1.5f));
    const auto enabled = box.isEnabled();
    const auto focused = box.hasKeyboardFocus (true);
    const auto v = hoverAmount (box, box.isMouseOverOrDragging());
    const auto R = cornerRadius();
    const auto studio = studioSkin (box);
    const auto arrow = chevron (comboChevronCentre (width, height, studio));

    if (studio)
    {
        // The box has no on state, so the key is drawn as off. The early return keeps the ordinary
        // fill and outline off it.
        quelvora::studio::drawKey (g, b, role (Role::accentPrimary), false, isButtonDown, v, enabled, focused, R, true);
        g.setColour (role (enabled ? Role::textSecondary : Role::textDisabled));
        g.strokePath (arrow, quelvora::design::roundStroke (1.3f));
        return;
    }

    auto F = role (Role::fieldBackground);
    // Pressed looks the same as full hover, so a press during the hover fade jumps straight to its
    // end.
    if (isButtonDown)
        F = F.brighter (0.055f);
    else if (v > 0.0f)
        F = F.brighter (0.055f * v);

    g.setColour (F.withAlpha (enabled ? 1.0f : 0.52f));
    g.fillRoundedRectangle (b, R);

    // Focus replaces the hover-tinted outline and thickens it, so hover no longer affects the
    // outline of a focused box.
    const auto outline = focused ? role (Role::focusOutline)
                                 : role (Role::outline).interpolatedWith (role (Role::accentPrimary), 0.46f * v);
    g.setColour (outline.withMultipliedAlpha (enabled ? 0.88f : 0.34f));
    g.drawRoundedRectangle (b, R, focused ? 1.5f : 1.0f);

    g.setColour (role (enabled ? Role::accentPrimary : Role::textDisabled));
    g.strokePath (arrow, quelvora::design::roundStroke (1.8f));
}

// Sorts labels into three cases: knob values get a small screen or field, short studio captions
// get their own font, and everything else goes to the framework's drawing. The knob-value test
// comes first, so those labels never reach the caption rules.
void QuelvoraKnobLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto w = label.getWidth(), h = label.getHeight();
    const auto enabled = label.isEnabled();
    const auto editing = label.isBeingEdited();
    const auto studio = studioSkin (label);
    const auto text = label.getText();

    if (flag (label, Props::knobValue))
    {
        const auto H = (float) h - 1.5f > 0.0f ? (float) h - 1.5f : 0.0f;
        const juce::Rectangle<float> b (0.75f, 0.75f, std::max (0.0f, (float) w - 1.5f), H);
        juce::Colour textColour;
        float fontHeight = 0;
        bool bold = false;

        if (studio)
        {
            const auto L = quelvora::studio::look();
            const auto c = 0.3f * H;

            g.setColour (L.light ? juce::Colours::white.withAlpha (0.95f) : L.sheen.withAlpha (0.07f));
            // The same shape one pixel lower; the screen drawn next covers all but a thin lip
            // along the bottom edge.
            g.fillRoundedRectangle ({ b.getX(), b.getY() + 1.0f, b.getWidth(), H }, c);
            g.setGradientFill (verticalGradient (L.screenEdge, L.screen, b));
            g.fillRoundedRectangle (b, c);

            {
                // The clip keeps the two plain rectangles inside the rounded screen. The enclosing
                // block restores the old clip before the editing outline and text are drawn.
                juce::Graphics::ScopedSaveState saved (g);
                g.reduceClipRegion (quelvora::design::roundedRectPath (b, c));
                // The shadow fades out over 40 percent of the height, at most 7 pixels: a screen
                // 15 high gives 6, one 20 high gives 7.
                g.setGradientFill (juce::ColourGradient (L.shadow.withAlpha (L.light ? 0.18f : 0.6f), b.getX(), b.getY(),
                                                         juce::Colours::transparentBlack, b.getX(), b.getY() + std::min (0.4f * H, 7.0f), false));
                g.fillRect (b);
                g.setColour (juce::Colours::white.withAlpha (0.1f));
                g.fillRect (juce::Rectangle<float> (b.getX() + c, b.getY() + H - 1.0f, b.getWidth() - 2.0f * c, 0.8f));
            }

            if (editing)
            {
                g.setColour (role (Role::accentPrimary).withAlpha (enabled ? 0.7f : 0.2f));
                g.drawRoundedRectangle (inset (b, 0.5f), c, 1.0f);
            }

            textColour = L.screenText.withMultipliedAlpha (enabled ? 0.95f : 0.5f);
            // A screen 20 high gives 13.2; the limits take over below about 16 and above about
            // 22.7.
            fontHeight = juce::jlimit (10.5f, 15.0f, 0.66f * H);
            bold = true;
        }
        else
        {
            const auto c = std::min (0.28f * H, 6.0f);
            g.setGradientFill (juce::ColourGradient (role (Role::controlFill).interpolatedWith (role (Role::fieldBackground), 0.55f),
                                                     b.getX(), b.getY(), role (Role::fieldBackground), b.getRight(), b.getBottom(), false));
            g.fillRoundedRectangle (b, c);
            g.setColour (role (Role::accentPrimary).withAlpha (editing ? 0.9f : 0.48f));
            g.drawRoundedRectangle (b, c, 1.0f);

            textColour = role (Role::textPrimary).withMultipliedAlpha (enabled ? 1.0f : 0.5f);
            fontHeight = juce::jlimit (10.5f, 15.0f, 0.69f * H);
        }

        // While editing, the label's text editor shows the text, and drawing it here too would
        // double it.
        if (! editing)
        {
            g.setColour (textColour);
            g.setFont (quelvora::assets::uiFont (fontHeight, bold));
            g.drawFittedText (text, 5, 1, std::max (0, w - 10), std::max (0, h - 2), juce::Justification::centred, 1, 0.85f);
        }

        return;
    }

    // Long or multi-line text and labels being edited fall through to the framework's drawing, so
    // a caption of 33 characters keeps its own font.
    if (studio && ! editing && text.length() <= 32 && ! text.containsChar ('\n'))
    {
        const auto caption = tidyCaption (text);
        const auto f0 = label.getFont();
        // Unlike the button captions, this needs a letter from A to Z, so a plain "50" does not
        // count as capitals.
        const auto allCaps = caption == caption.toUpperCase() && caption.containsAnyOf ("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        // Captions with digits or a font above 17 keep their height. Others are capped: a font of
        // 16 becomes 14 in capitals and 13.5 otherwise.
        const auto height = caption.containsAnyOf ("0123456789") || f0.getHeight() > 17.0f
                                ? f0.getHeight()
                                : std::min (allCaps ? 14.0f : 13.5f, f0.getHeight());
        const auto font = quelvora::assets::interFont (height, f0.isBold() ? 1 : 0).withExtraKerningFactor (allCaps ? 0.06f : 0.0f);

        auto colour = label.findColour (juce::Label::textColourId);
        // Only the theme's primary text colour is softened; a label given another colour keeps it.
        // Disabling halves the alpha afterwards in either case.
        if (colour == role (Role::textPrimary))
            colour = colour.withMultipliedAlpha (0.82f);

        const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
        // Counts the whole lines that fit: an area 40 high with a line height of 13.5 holds 2. An
        // area lower than one line still gets 1.
        const auto lines = std::max (1, (int) ((float) area.getHeight() / font.getHeight()));
        // A label with no minimum scale of its own reports 0, which is replaced by 0.9 to limit
        // the squeezing.
        const auto minimumScale = label.getMinimumHorizontalScale() > 0.0f ? label.getMinimumHorizontalScale() : 0.9f;

        g.setColour (colour.withMultipliedAlpha (enabled ? 1.0f : 0.5f));
        g.setFont (font);
        g.drawFittedText (caption, area, label.getJustificationType(), lines, minimumScale);
        return;
    }

    // The class name is needed: an unqualified call would come straight back to this method.
    LookAndFeel_V2::drawLabel (g, label);
}
