/*
 * Builds the workspace backdrop in two stages. First the theme, the appearance profile and the
 * animation time become one set of plain values; then the painter stacks translucent gradients
 * from those values alone, without looking at the theme or the clock again. The opaque base has to
 * come first, because the later glows only tint it. With a depth of 0.001 or less the base is a
 * single flat colour and the glows are skipped, while the grain depends on its own setting.
 */
#include "theme/WorkspaceBackdrop.h"

#include "theme/DesignPainting.h"

#include <cmath>

namespace quelvora::design
{
    WorkspaceBackdropInputs workspaceBackdropInputs (float intensity, double time)
    {
        WorkspaceBackdropInputs in;
        in.palette = palette();
        in.profile = QuelvoraDesign::appearanceProfile();

        // Only a fully transparent slot counts as unset; a backdrop colour with an alpha of 1 out
        // of 255 is still kept.
        const auto orAccent = [] (juce::Colour backdrop, juce::Colour fallback) { return backdrop.getAlpha() == 0 ? fallback : backdrop; };
        in.b1 = orAccent (in.palette.backdropAccent1, in.palette.accent);
        in.b2 = orAccent (in.palette.backdropAccent2, in.palette.accent2);
        in.b3 = orAccent (in.palette.backdropAccent3, in.palette.accent3);
        in.intensity = intensity;

        // The wrap is done in double precision before narrowing to float, so a long running time
        // doesn't make the movement coarse. A time of 20 gives 11.6, which wraps to about 5.32.
        in.phase = (float) std::fmod (0.58 * time, 6.283185307179586);
        // Both waves are shifted from -1..1 into 0..1, so the painter can use them as fractions of
        // a travel distance.
        in.wave1 = 0.5f * std::sin (in.phase) + 0.5f;
        in.wave2 = 0.5f * std::cos (0.73f * in.phase + 0.8f) + 0.5f;
        return in;
    }

    void paintWorkspaceLayers (juce::Graphics& g, juce::Rectangle<float> area, float r, bool textured,
                               const WorkspaceBackdropInputs& in)
    {
        const auto light = in.palette.isLight;
        const auto pick = [light] (float lightValue, float darkValue) { return light ? lightValue : darkValue; };
        const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
        const auto G = in.profile.depth;
        const auto I = in.intensity;
        const auto& p = in.palette;

        // Fills with whichever colour or gradient was set last on g, so each layer must set its
        // fill first. A radius of 0.5 or less is drawn as a plain rectangle.
        const auto shapeFill = [&g, r] (juce::Rectangle<float> rect)
        {
            if (r > 0.5f)
                g.fillRoundedRectangle (rect, r);
            else
                g.fillRect (rect);
        };

        const auto top = p.bg.interpolatedWith (p.panel, pick (0.14f, 0.1f));
        const auto bottom = p.bg.interpolatedWith (p.panelAlt, pick (0.24f, 0.18f));

        if (G > 0.001f)
        {
            // The square root lifts low depths: a depth of 0.25 still gives half of the full
            // strength.
            const auto u = std::sqrt (G);
            juce::ColourGradient base (top.brighter (pick (0.02f, 0.01f) * u), x, y,
                                       bottom.darker (pick (0.025f, 0.06f) * u), x + w, y + h, false);
            base.addColour (0.34, p.panel.interpolatedWith (in.b1, 0.06f * u * I));
            base.addColour (0.72, p.bg.interpolatedWith (in.b2, 0.05f * u * I));
            g.setGradientFill (base);
        }
        else
        {
            g.setColour (top);
        }

        shapeFill (area);

        // One pixel is left free on each side, so the glows don't touch the rim of the base. The
        // size is held at zero for areas narrower than two pixels.
        const juce::Rectangle<float> inner (x + 1.0f, y + 1.0f, std::max (w - 2.0f, 0.0f), std::max (h - 2.0f, 0.0f));

        if (G > 0.001f)
        {
            const auto u = std::sqrt (G);
            // In a radial gradient the second point only sets the radius. The centre travels from
            // 8% to 40% of the width: at a width of 1000 and a wave of 0.5 it lies 240 from the
            // left.
            juce::ColourGradient first (in.b1.withAlpha (pick (0.058f, 0.145f) * u * I),
                                        x + w * (0.32f * in.wave1 + 0.08f), y + h * (0.24f * in.wave2 + 0.1f),
                                        in.b2.withAlpha (0.0f),
                                        x + w * (0.18f * in.wave1 + 0.7f), y + h * (0.12f * in.wave2 + 0.72f), true);
            first.addColour (0.42, in.b2.withAlpha (pick (0.034f, 0.078f) * u * I));
            first.addColour (0.76, in.b3.withAlpha (pick (0.018f, 0.045f) * u * I));
            first.addColour (1.0, in.b3.withAlpha (0.0f));
            g.setGradientFill (first);
            shapeFill (inner);

            const auto yb = y + h * (0.12f * std::sin (0.61f * in.phase) + 0.42f);
            g.setGradientFill (juce::ColourGradient (in.b3.withAlpha (pick (0.024f, 0.052f) * u * I), x, yb,
                                                     in.b3.withAlpha (0.0f), x + w, yb, false));
            shapeFill (inner);
        }

        if (in.profile.glow > 0.001f && G > 0.001f)
        {
            const auto a = pick (0.022f, 0.052f) * std::sqrt (in.profile.glow) * I;
            const auto cx = x + w * (0.2f * in.wave1 + 0.36f), cy = y + h * (0.24f * in.wave2 + 0.3f);
            // The radius follows the shorter side but never falls below 42: an area of 800 by 500
            // gives 360, one of 50 by 50 gives 42 instead of 36.
            juce::ColourGradient second (in.b1.withAlpha (a), cx, cy,
                                         in.b2.withAlpha (0.0f), cx + std::max (0.72f * std::min (w, h), 42.0f), cy, true);
            second.addColour (0.48, in.b2.withAlpha (a * 0.46f));
            second.addColour (1.0, in.b3.withAlpha (0.0f));
            g.setGradientFill (second);
            shapeFill (inner);
        }

        if (G > 0.001f)
        {
            const auto u = std::sqrt (G);
            const auto cx = x + w * (0.86f - 0.22f * in.wave1), cy = y + h * (0.88f - 0.2f * in.wave2);
            // This centre moves against the waves, from 86% of the width down to 64%, and its
            // radius follows the longer side.
            juce::ColourGradient third (in.b3.withAlpha (pick (0.03f, 0.07f) * u * I), cx, cy,
                                        in.b3.withAlpha (0.0f), cx + std::max (0.46f * std::max (w, h), 36.0f), cy, true);
            third.addColour (0.55, in.b1.withAlpha (pick (0.01f, 0.022f) * u * I));
            g.setGradientFill (third);
            shapeFill (inner);
        }

        if (textured && in.profile.materialEffects)
            QuelvoraDesign::drawCachedTexture (g, area, std::max (r, 1.0f), QuelvoraDesign::textureGrain,
                                               in.profile.grain * pick (0.18f, 0.24f));
    }
}

void QuelvoraDesign::drawWorkspaceBackdrop (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius,
                                            float intensity, double time)
{
    using namespace quelvora::design;

    // Tiny areas and those outside the clip return here, before the palette and profile are
    // fetched.
    if (area.getWidth() < 2.0f || area.getHeight() < 2.0f || ! clipMeets (g, area))
        return;

    paintWorkspaceLayers (g, area, std::max (cornerRadius, 0.0f), true, workspaceBackdropInputs (intensity, time));
}
