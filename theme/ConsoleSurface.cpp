// QuelvoraDesign::drawConsoleSurface: the recessed console field behind text editors.
#include "theme/DesignPainting.h"

// Paints from back to front: body, accent glaze, grain, focus wash, outline and top highlight.
// Depth selects between the shaded and the flat look, and the surface opacity o fades most layers.
void QuelvoraDesign::drawConsoleSurface (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, bool focused, bool outlined)
{
    using namespace quelvora::design;

    // Fields outside the repainted area cost nothing: the clip test comes before any colour is read.
    if (! clipMeets (g, area))
        return;

    const auto profile = appearanceProfile();
    const auto depth = profile.depth, grain = profile.grain, o = profile.surfaceOpacity;
    const auto c13 = colour (controlFill);
    const auto c14 = colour (fieldBackground);
    const auto c15 = colour (outline);
    const auto& p = palette();
    const auto light = p.isLight;
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto r = cornerRadius;

    if (depth > 0.001f)
    {
        // The near corner is pulled towards the chrome and text colours, more strongly in dark
        // themes, so the diagonal gradient has a visible start.
        const auto start = c13.interpolatedWith (p.chrome, 0.25f).interpolatedWith (p.text, light ? 0.02f : 0.1f).withAlpha (0.94f * o);
        juce::ColourGradient body (start, x, y, c14.withAlpha (0.96f * o), x + w, y + h, false);
        body.addColour (0.24, c13.withAlpha (0.91f * o));
        body.addColour (0.62, c14.withAlpha (0.94f * o));
        body.addColour (0.86, c13.interpolatedWith (p.chrome, 0.12f).withAlpha (0.93f * o));
        g.setGradientFill (body);
        g.fillRoundedRectangle (area, r);

        // Small fields skip glaze and grain.
        if (w > 24.0f && h > 16.0f)
        {
            // Scales with the accent's saturation, so a grey accent adds no glaze, and 0.8 already
            // counts as full. With o = 1 and depth 0.18 that gives about 0.038 in a dark theme and
            // 0.0135 in a light one.
            const auto glaze = juce::jlimit (0.0f, 1.0f, 1.25f * p.accent.getSaturation()) * (0.45f * o + 0.55f) * depth
                             * (light ? 0.075f : 0.21f);

            if (glaze > 0.002f)
            {
                juce::ColourGradient gradient (p.accent.withRotatedHue (-0.07f).withAlpha (glaze), x, y,
                                               p.accent.withRotatedHue (0.1f).withAlpha (0.85f * glaze), x + w, y + h, false);
                // The low middle stops keep the glaze in two opposite corners and leave the
                // centre, where text sits, almost untouched.
                gradient.addColour (0.45, p.accent.withAlpha (0.18f * glaze));
                gradient.addColour (0.62, p.accent.withAlpha (0.12f * glaze));
                g.setGradientFill (gradient);
                g.fillRoundedRectangle (area, r);
            }

            if (profile.materialEffects && grain > 0.001f)
                drawCachedTexture (g, area, r, textureGrain, o * grain * (light ? 0.16f : 0.26f));
        }
    }
    else
    {
        // Multiplies the role's own alpha, whereas the gradient above replaces it.
        g.setColour (c13.withMultipliedAlpha (o));
        g.fillRoundedRectangle (area, r);
    }

    if (focused)
    {
        // Not scaled by o, so focus stays visible on a see-through field, and drawn even when no
        // outline is wanted.
        g.setGradientFill (juce::ColourGradient (p.accent.withAlpha (0.24f), x, y, p.accent.withAlpha (0.045f), x + w, y + h, false));
        g.fillRoundedRectangle (innerRect (area), r);
    }

    // This also skips the top highlight below, which belongs to the outline.
    if (! outlined || ! outlinesAllowed (profile))
        return;

    // The focused outline keeps its strength on a see-through field; the resting one fades with it.
    const auto fade = focused ? 1.0f : o;
    const auto start = focused ? p.accent : p.text.withAlpha ((light ? 0.24f : 0.34f) * o);
    juce::ColourGradient edge (start, x, y, c15.withAlpha (0.7f * fade), x + w, y + h, false);
    edge.addColour (0.48, c15.withAlpha (0.48f * fade));
    g.setGradientFill (edge);
    // Half a pixel of inset puts a 1 pixel stroke exactly on the edge pixels; the clamps keep tiny
    // fields from getting a negative size.
    g.drawRoundedRectangle ({ x + 0.5f, y + 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f) }, r, focused ? 1.4f : 1.0f);

    if (depth > 0.001f)
    {
        // The highlight fades out at 45 percent of the height but no lower than 42 pixels: 27 for
        // a field 60 high, 42 for one 200 high.
        g.setGradientFill (juce::ColourGradient (p.text.withAlpha ((light ? 0.05f : 0.19f) * o), x, y,
                                                 p.text.withAlpha (0.0f), x, y + std::min (0.45f * h, 42.0f), false));
        // Inset one pixel further than the outline, with a radius one smaller so that the two
        // curves run parallel.
        g.drawRoundedRectangle ({ x + 1.5f, y + 1.5f, std::max (w - 3.0f, 0.0f), std::max (h - 3.0f, 0.0f) },
                                std::max (r - 1.0f, 1.0f), 0.8f);
    }
}
