// The lit look of controls and surfaces: the path glow every other glow is built on, the theme glows
// around rounded rectangles and the diagonal gradient border. Every strength follows the profile.
#include "theme/DesignPainting.h"

namespace
{
    constexpr float glowOff = 0.001f;
    constexpr float largestStrength = 2.0f;
    constexpr int smallestHalo = 6;
    constexpr int largestHalo = 40;
    constexpr float themeGlowMargin = 24.0f;

    /** The strength a caller asked for: a negative (or not-a-number) one means the profile's default. */
    float chosenStrength (float strength, const QuelvoraDesign::AppearanceProfile& profile)
    {
        // The NaN test is needed on its own: NaN is not below 0, so it would pass the first test,
        // and std::min would hand it on to the alphas.
        return (strength < 0.0f || std::isnan (strength)) ? profile.glowStrength : std::min (strength, largestStrength);
    }

    juce::Colour accentIfTransparent (juce::Colour c)
    {
        return c.isTransparent() ? QuelvoraDesign::colour (QuelvoraDesign::accentPrimary) : c;
    }
}

void QuelvoraDesign::drawSoftPathGlow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float intensity,
                                       int radius, float strength)
{
    using namespace quelvora::design;
    const auto profile = appearanceProfile();
    const auto glow = profile.glow;

    if (glow <= glowOff || path.isEmpty())
        return;

    colour = accentIfTransparent (colour);
    // The square root lifts weak glows: a profile glow of 0.25 still gives half of the chosen
    // strength.
    const auto s = chosenStrength (strength, profile) * std::sqrt (glow);

    if (s <= 0.0f || intensity <= 0.0f)
        return;

    const auto level = std::min (intensity * s, 1.0f);
    // The halo grows with the strength, the caller's radius and the profile's radius and softness.
    // With s = 1, radius 11 and both profile values at 0.5 this is 2.02 * 11 * 1.10 * 1.12 = 27.4,
    // so 27 pixels; results outside 6..40 are held to that range.
    const auto halo = juce::jlimit (smallestHalo, largestHalo,
                                    nearestInt ((0.82f * s + 1.2f) * (float) radius * (0.96f * profile.glowRadius + 0.62f)
                                                * (1.08f * profile.glowSoftness + 0.58f)));

    juce::DropShadow (colour.withAlpha (0.88f * level), halo, {}).drawForPath (g, path);

    g.setColour (colour.brighter (0.12f).withAlpha (level * 0.32f));
    // s lies above 0 and at most at 2 here, so the line is between 0.85 and 1.95 wide.
    g.strokePath (path, roundStroke (juce::jlimit (0.8f, 2.2f, 0.85f + 0.55f * s)));
}

void QuelvoraDesign::drawThemeGlow (juce::Graphics& g, juce::Rectangle<float> bounds, juce::Colour colour, float intensity,
                                    float cornerRadius, int glowSize, float strength)
{
    using namespace quelvora::design;

    if (! clipMeets (g, grown (bounds, themeGlowMargin)))
        return;

    const auto profile = appearanceProfile();

    if (profile.glow <= glowOff || bounds.getWidth() < 4.0f || bounds.getHeight() < 4.0f)
        return;

    colour = accentIfTransparent (colour);
    const auto f = chosenStrength (strength, profile);
    const auto n = juce::jlimit (1, 5, glowSize);

    // The caller's strength goes on unresolved, since drawSoftPathGlow picks the default and
    // applies the square root of the glow itself; a value scaled here would have it applied twice.
    // A glowSize of 3 becomes radius 11.
    drawSoftPathGlow (g, roundedRectPath (bounds, std::max (cornerRadius, 1.0f)), colour, intensity * 0.96f, 2 * n + 5, strength);

    // This tint also covers the inside of the rectangle, so a control paints its body after the
    // glow, as the scroll bar does with its thumb. Bounds and radius grow by the same 0.85, which
    // keeps the corners concentric.
    g.setColour (colour.withAlpha (std::sqrt (profile.glow) * intensity * f * 0.16f));
    g.fillRoundedRectangle (grown (bounds, 0.85f), cornerRadius + 0.85f);
}

void QuelvoraDesign::drawOutwardThemeGlow (juce::Graphics& g, juce::Rectangle<float> bounds, juce::Colour colour, float intensity,
                                           float cornerRadius, int glowSize, float strength)
{
    using namespace quelvora::design;
    const auto profile = appearanceProfile();

    if (profile.glow <= glowOff || bounds.getWidth() < 4.0f || bounds.getHeight() < 4.0f)
        return;

    colour = accentIfTransparent (colour);
    const auto s = chosenStrength (strength, profile) * std::sqrt (profile.glow);
    const auto n = juce::jlimit (1, 5, glowSize);

    drawSoftPathGlow (g, roundedRectPath (bounds, std::max (cornerRadius, 1.0f)), colour, intensity, 2 * n + 7, strength);

    // The 0.9 wide stroke is centred 0.62 outside bounds, so it covers about 0.17 to 1.07 beyond
    // the edge and stays off the inside.
    g.setColour (colour.withAlpha (0.15f * (s * intensity)));
    g.drawRoundedRectangle (grown (bounds, 0.62f), cornerRadius + 0.62f, 0.9f);
}

void QuelvoraDesign::drawGradientBorder (juce::Graphics& g, juce::Rectangle<float> bounds, float cornerRadius, juce::Colour colour,
                                         float thickness, float alpha, bool withGlow)
{
    using namespace quelvora::design;
    const auto profile = appearanceProfile();

    if (! outlinesAllowed (profile) || bounds.getWidth() < 2.0f || bounds.getHeight() < 2.0f)
        return;

    // A stroke is centred on its path, so moving the path in by half the thickness puts the outer
    // edge on bounds: a border 1 wide runs 0.5 inside.
    const auto r = grown (bounds, -thickness * 0.5f);
    const auto path = roundedRectPath (r, std::max (cornerRadius, 1.0f));

    if (withGlow)
        drawSoftPathGlow (g, path, colour, alpha * 0.12f, 7, -1.0f);

    const auto p = profile.depth;

    if (p > 0.001f)
    {
        // The colour is brightened at the top left and darkened towards the bottom right, while
        // the opacity falls from alpha to 0.72 of it. withAlpha replaces the alpha that colour
        // came with.
        juce::ColourGradient gradient (colour.brighter (p * 0.34f).withAlpha (alpha), r.getTopLeft(),
                                       colour.darker (p * 0.42f).withAlpha (alpha * 0.72f), r.getBottomRight(), false);
        gradient.addColour (0.42, colour.brighter (p * 0.08f).withAlpha (alpha * 0.94f));
        gradient.addColour (0.76, colour.darker (p * 0.16f).withAlpha (alpha * 0.82f));
        g.setGradientFill (gradient);
    }
    else
    {
        g.setColour (colour.withAlpha (alpha));
    }

    g.strokePath (path, roundStroke (thickness));
}
