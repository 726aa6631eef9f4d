/*
 * Draws the switch and the magnifier straight from the arguments, with the switch also taking its
 * palette from the theme manager. Each painter first rejects areas too small to draw in, then
 * derives its sizes from what is left. The switch goes down in layers, so the order of the fills
 * and strokes matters: body, tint, outline, glow, symbol.
 */
#include "look_and_feel/ChromeStandIns.h"

#include "theme/QuelvoraDesign.h"
#include "theme/ThemeManager.h"

#include <algorithm>

namespace quelvora::lookandfeel
{
    namespace
    {
        constexpr float switchInset = 1.5f;
        constexpr float smallestSwitchBody = 3.0f;
        constexpr float symbolStroke = 1.8f;
        constexpr float iconGrid = 24.0f;
    }

    void drawPowerSwitch (juce::Graphics& g, juce::Rectangle<float> area, bool on, juce::Colour colour,
                          float hover, bool pressed, bool symbolOnly)
    {
        const auto r = area.reduced (switchInset);

        if (r.getWidth() < smallestSwitchBody || r.getHeight() < smallestSwitchBody)
            return;

        const auto& palette = ThemeManager::instance().effectivePalette;
        const auto light = palette.isLight;
        // The corner grows with the height up to 10 pixels: a body 20 high gets 7.6, one 30 high
        // gets 10 instead of 11.4.
        const auto corner = std::min (0.38f * r.getHeight(), 10.0f);

        if (! symbolOnly)
        {
            // Both gradient points share x = 0, so the colour changes only from top to bottom.
            g.setGradientFill ({ juce::Colours::white.withAlpha (light ? 0.42f : 0.07f), 0.0f, r.getY(),
                                 juce::Colours::black.withAlpha (light ? 0.05f : 0.20f), 0.0f, r.getBottom(), false });
            g.fillRoundedRectangle (r, corner);

            // The lit tint runs from alpha 0.1 to 0.16 with hover and ignores pressed; an unlit
            // switch uses a fixed 0.1 when pressed, whatever the hover.
            if (on)
            {
                g.setColour (colour.withAlpha (0.06f * hover + 0.1f));
                g.fillRoundedRectangle (r, corner);
            }
            else if (hover > 0.0f || pressed)
            {
                g.setColour (palette.text.withAlpha (pressed ? 0.1f : 0.05f * hover));
                g.fillRoundedRectangle (r, corner);
            }

            g.setGradientFill ({ juce::Colours::white.withAlpha (light ? 0.85f : 0.16f), 0.0f, r.getY(),
                                 juce::Colours::black.withAlpha (light ? 0.12f : 0.30f), 0.0f, r.getBottom(), false });
            g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, std::max (0.0f, r.getWidth() - 1.0f),
                                    std::max (0.0f, r.getHeight() - 1.0f), corner, 1.0f);
        }

        const auto centre = r.getCentre();
        const auto radius = 0.26f * std::min (r.getWidth(), r.getHeight());

        juce::Path symbol;
        symbol.addCentredArc (centre.x, centre.y + 0.1f * radius, radius, radius, 0.0f, 0.62f, 5.6631856f, true);
        // The bar starts above the ring, whose top lies 0.9 radius over the centre, and ends just
        // short of the centre.
        symbol.startNewSubPath (centre.x, centre.y - 1.15f * radius);
        symbol.lineTo (centre.x, centre.y - 0.1f * radius);

        const juce::PathStrokeType stroke (symbolStroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

        if (on)
        {
            const auto glow = light ? colour.darker (0.15f) : colour.brighter (0.25f);

            // Counting down puts the wide, faint strokes under the narrow, stronger ones; the
            // sharp symbol stroke then covers their middle.
            for (int n = 3; n >= 1; --n)
            {
                g.setColour (glow.withAlpha ((float) (4 - n) * 0.0935f));
                g.strokePath (symbol, { 1.6f * (float) n + symbolStroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
            }

            g.setColour (glow.brighter (0.15f));
        }
        else
        {
            // An unlit symbol rises from alpha 0.55 at rest to 0.8 at full hover.
            g.setColour (QuelvoraDesign::colour (QuelvoraDesign::textSecondary).withAlpha (0.25f * hover + 0.55f));
        }

        g.strokePath (symbol, stroke);
    }

    void drawMagnifier (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
    {
        const auto m = std::min (area.getWidth(), area.getHeight());

        if (m < 2.0f)
            return;

        const auto margin = 0.08f * m;
        const auto n = std::max (0.0f, m - 2.0f * margin);
        // Centres the square of side m in the area, then steps in by the margin: for 40 by 24, m
        // is 24 and the origin offset is (9.92, 1.92).
        const auto origin = juce::Point<float> (area.getX() + (area.getWidth() - m) / 2.0f + margin,
                                                area.getY() + (area.getHeight() - m) / 2.0f + margin);

        juce::Path icon;
        icon.addEllipse (3.0f, 3.0f, 13.0f, 13.0f);
        icon.startNewSubPath (15.0f, 15.0f);
        icon.lineTo (21.0f, 21.0f);
        icon.applyTransform (juce::AffineTransform::scale (n / iconGrid).translated (origin));

        g.setColour (colour);
        // The width follows the icon size between 1 and 2 pixels: a square of 20 gives 1.2, and
        // from about 34 upwards it stays at 2.
        g.strokePath (icon, { std::clamp (0.06f * m, 1.0f, 2.0f), juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
    }
}
