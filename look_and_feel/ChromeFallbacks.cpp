/*
 * Paints the power toggle in layers, back to front: body, state tint, outline, then the symbol
 * with its glow. The magnifier is built on a 24-unit grid, scaled and moved into the area, and
 * stroked last. Both painters keep no state between calls, but the toggle reads the theme's
 * palette each time.
 */
#include "look_and_feel/ChromeFallbacks.h"

#include "theme/DesignPainting.h"

namespace quelvora::chrome
{
    __attribute__ ((weak)) void drawPowerToggle (juce::Graphics& g, juce::Rectangle<float> area, bool on, juce::Colour colour,
                                                 float hover, bool pressed, bool symbolOnly)
    {
        // The inset takes 3 pixels off each dimension, so an area 5.9 high leaves 2.9 and nothing
        // is drawn.
        const auto r = area.reduced (1.5f);
        if (r.getWidth() < 3.0f || r.getHeight() < 3.0f)
            return;

        const auto& palette = design::palette();
        const auto light = palette.isLight;
        const auto corner = std::min (0.38f * r.getHeight(), 10.0f);
        const auto vertical = [&r] (juce::Colour top, juce::Colour bottom)
        {
            return juce::ColourGradient (top, r.getX(), r.getY(), bottom, r.getX(), r.getBottom(), false);
        };

        if (! symbolOnly)
        {
            g.setGradientFill (vertical (juce::Colours::white.withAlpha (light ? 0.42f : 0.07f),
                                         juce::Colours::black.withAlpha (light ? 0.05f : 0.2f)));
            g.fillRoundedRectangle (r, corner);

            if (on)
                g.setColour (colour.withAlpha (0.06f * hover + 0.1f));
            else if (hover > 0.0f)
                g.setColour (palette.text.withAlpha (pressed ? 0.1f : 0.05f * hover));
            else if (pressed)
                g.setColour (palette.text.withAlpha (0.1f));

            // Repeats the conditions above: with no tint colour set, this fill would lay the body
            // gradient down a second time.
            if (on || hover > 0.0f || pressed)
                g.fillRoundedRectangle (r, corner);

            g.setGradientFill (vertical (juce::Colours::white.withAlpha (light ? 0.85f : 0.16f),
                                         juce::Colours::black.withAlpha (light ? 0.12f : 0.3f)));
            // Half a pixel inwards keeps the outer edge of the 1-pixel stroke on the edge of r.
            g.drawRoundedRectangle ({ r.getX() + 0.5f, r.getY() + 0.5f, std::max (0.0f, r.getWidth() - 1.0f),
                                      std::max (0.0f, r.getHeight() - 1.0f) }, corner, 1.0f);
        }

        const auto centre = r.getCentre();
        const auto R = 0.26f * std::min (r.getWidth(), r.getHeight());
        juce::Path symbol;
        // The arc runs clockwise from 0.62 to 2 pi - 0.62 radians, leaving a gap at the top for
        // the upright bar.
        symbol.addCentredArc (centre.x, centre.y + 0.1f * R, R, R, 0.0f, 0.62f, 5.6631856f, true);
        symbol.startNewSubPath (centre.x, centre.y - 1.15f * R);
        symbol.lineTo (centre.x, centre.y - 0.1f * R);

        if (on)
        {
            const auto glow = light ? colour.darker (0.15f) : colour.brighter (0.25f);
            // Widest and faintest first: widths 6.6, 5.0 and 3.4 with alphas of about 0.09, 0.19
            // and 0.28, so the glow builds up towards the line.
            for (int n = 3; n >= 1; --n)
            {
                g.setColour (glow.withAlpha ((float) (4 - n) * 0.0935f));
                g.strokePath (symbol, design::roundStroke (1.6f * (float) n + 1.8f));
            }

            g.setColour (glow.brighter (0.15f));
        }
        else
        {
            g.setColour (QuelvoraDesign::colour (QuelvoraDesign::textSecondary).withAlpha (0.25f * hover + 0.55f));
        }

        g.strokePath (symbol, design::roundStroke (1.8f));
    }
}

// Only the magnifier is drawn here; the other icons belong to the chrome library's definition.
__attribute__ ((weak)) void QuelvoraVectorUI::drawIcon (juce::Graphics& g, juce::Rectangle<float> area, Icon icon, juce::Colour colour)
{
    const auto m = std::min (area.getWidth(), area.getHeight());
    if (m < 2.0f || icon != magnifierIcon)
        return;

    const auto o = 0.08f * m;
    const auto n = std::max (0.0f, m - 2.0f * o);
    juce::Path path;
    path.addEllipse (3.0f, 3.0f, 13.0f, 13.0f);
    path.startNewSubPath (15.0f, 15.0f);
    path.lineTo (21.0f, 21.0f);
    // Scaling comes before the move, so the offset stays in pixels. The stroke is applied
    // afterwards and its width is not scaled.
    path.applyTransform (juce::AffineTransform::scale (n / 24.0f)
                             .translated (area.getX() + (area.getWidth() - m) / 2.0f + o,
                                          area.getY() + (area.getHeight() - m) / 2.0f + o));

    g.setColour (colour);
    g.strokePath (path, quelvora::design::roundStroke (juce::jlimit (1.0f, 2.0f, 0.06f * m)));
}
