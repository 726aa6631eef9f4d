/*
 * Measures colours by WCAG luminance and uses the result to choose or adjust text colours, and
 * compares palettes and catalogue entries. Both precisions come from the same templates: float for
 * wcagLuminance, double for the contrast functions. pickOnAccent and legibleOn decide through
 * contrastRatio, while palette equality goes through paletteColours.
 */
#include "theme/QuelvoraThemePalette.h"

#include <cmath>

namespace
{
    constexpr std::uint32_t darkOnAccentArgb = 0xff001016;

    // The sRGB transfer function and luminance sum are written once as a template so that the float
    // luminance of the hue turner and the double one of the contrast tests cannot drift apart.
    template <typename Real>
    Real linearised (float channel)
    {
        const auto c = static_cast<Real> (channel);

        // Of the 8-bit levels, 10 (0.039) still takes this straight segment and 11 (0.043) the
        // power curve below; mid grey 0.5 comes out near 0.21.
        if (c <= static_cast<Real> (0.04045))
            return c / static_cast<Real> (12.92);

        return std::pow ((c + static_cast<Real> (0.055)) / static_cast<Real> (1.055), static_cast<Real> (2.4));
    }

    template <typename Real>
    Real relativeLuminance (juce::Colour colour)
    {
        // The three weights add up to 1, so white yields 1 and black 0. Alpha plays no part, so
        // translucent colours must be composited first.
        const auto redAndGreen = linearised<Real> (colour.getFloatRed()) * static_cast<Real> (0.2126)
                               + linearised<Real> (colour.getFloatGreen()) * static_cast<Real> (0.7152);
        return redAndGreen + linearised<Real> (colour.getFloatBlue()) * static_cast<Real> (0.0722);
    }
}

float quelvora::theme::wcagLuminance (juce::Colour colour)
{
    return relativeLuminance<float> (colour);
}

// Palette equality relies on this list: a colour field added to the struct but not here would be
// ignored by the comparison.
std::array<juce::Colour, 19> quelvora::theme::paletteColours (const QuelvoraThemePalette& p)
{
    return { p.bg, p.panel, p.panelAlt, p.line, p.accent, p.accentSoft, p.text, p.dim, p.onAccent, p.hot,
             p.glow, p.chrome, p.accent2, p.accent3, p.backdropAccent1, p.backdropAccent2, p.backdropAccent3,
             p.brand, p.icon };
}

double QuelvoraThemePalette::contrastRatio (juce::Colour foreground, juce::Colour background)
{
    const auto composite = background.overlaidWith (foreground);
    const auto l1 = relativeLuminance<double> (composite);
    const auto l2 = relativeLuminance<double> (background);
    // Ordering by max and min makes the ratio at least 1 whichever colour is lighter. The 0.05
    // also keeps the divisor above zero: white on black is 1.05 / 0.05 = 21.
    return (std::max (l1, l2) + 0.05) / (std::min (l1, l2) + 0.05);
}

juce::Colour QuelvoraThemePalette::pickOnAccent (juce::Colour accent)
{
    const juce::Colour white (0xffffffff);
    const juce::Colour dark (darkOnAccentArgb);
    // The choice flips at an accent luminance of about 0.19. Pure red (0.2126) gets the dark
    // colour, at roughly 4.8 against 4.0 for white.
    return contrastRatio (white, accent) > contrastRatio (dark, accent) ? white : dark;
}

juce::Colour QuelvoraThemePalette::legibleOn (juce::Colour text, juce::Colour background, double minimumContrast)
{
    const auto ground = background.withAlpha (1.0f);
    const auto start = ground.overlaidWith (text);

    if (contrastRatio (start, ground) >= minimumContrast)
        return start;

    // Near 0.18 black and white contrast about equally, at roughly 4.6, so the chosen end can meet
    // the default minimum of 4.5 on any ground.
    const auto target = relativeLuminance<double> (ground) > 0.18 ? juce::Colours::black : juce::Colours::white;

    // The contrast grows with the mix toward the target, so the smallest sufficient mix is found by
    // halving; the last step that reaches it is kept.
    float low = 0.0f, high = 1.0f;

    for (int step = 0; step < 16; ++step)
    {
        const auto middle = 0.5f * (low + high);

        if (contrastRatio (start.interpolatedWith (target, middle), ground) >= minimumContrast)
            high = middle;
        else
            low = middle;
    }

    // Uses high, not the last middle, which may have failed the test. If a larger minimum is out
    // of reach, high is still 1 and the result is plain black or white.
    return start.interpolatedWith (target, high);
}

bool operator== (const QuelvoraThemePalette& a, const QuelvoraThemePalette& b)
{
    return a.isLight == b.isLight && quelvora::theme::paletteColours (a) == quelvora::theme::paletteColours (b);
}

bool operator!= (const QuelvoraThemePalette& a, const QuelvoraThemePalette& b)
{
    return ! (a == b);
}

bool operator== (const QuelvoraThemeDescriptor& a, const QuelvoraThemeDescriptor& b)
{
    // String comparison is case-sensitive, so keys differing only in case make entries unequal
    // although lookup treats them alike.
    return a.id == b.id && a.key == b.key && a.displayName == b.displayName && a.isLight == b.isLight
        && a.palette == b.palette && a.extras == b.extras;
}

bool operator!= (const QuelvoraThemeDescriptor& a, const QuelvoraThemeDescriptor& b)
{
    return ! (a == b);
}
