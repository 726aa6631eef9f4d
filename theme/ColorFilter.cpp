/*
 * Applies the user's colour adjustments to one colour at a time, reading the shared settings
 * record on each call. The steps run in a fixed order: temperature, tint, vibrance, saturation,
 * contrast, brightness, then hue. Channels may leave 0..1 on the way and are clamped once, just
 * before the hue step; alpha passes through unchanged.
 */
#include "theme/ColorFilter.h"

#include <algorithm>
#include <cmath>

namespace
{
    float luminanceOf (float r, float g, float b) { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }

    // Moves the channels away from or towards the grey of equal luminance: factor 0 gives that
    // grey, 1 changes nothing. The luminance itself is kept because its weights add up to 1.
    void scaleAroundLuminance (float& r, float& g, float& b, float luminance, float factor)
    {
        r = (r - luminance) * factor + luminance;
        g = (g - luminance) * factor + luminance;
        b = (b - luminance) * factor + luminance;
    }
}

juce::Colour quelvora::applyCustomColorToColour (juce::Colour colour)
{
    const auto& s = colorFilterSettings();

    if (! s.enabled)
        return colour;

    auto r = colour.getFloatRed(), g = colour.getFloatGreen(), b = colour.getFloatBlue();
    const auto alpha = colour.getFloatAlpha();

    const auto t = juce::jlimit (-1.0f, 1.0f, s.temperature);
    if (t > 0.0f)
    {
        // Lifting by a share of the remaining headroom cannot overshoot 1: at t = 0.5, red 0.4
        // becomes 0.454 while blue 0.4 drops to 0.368.
        r += t * (1.0f - r) * 0.18f;
        b *= 1.0f - 0.16f * t;
    }
    else if (t < 0.0f)
    {
        b += -t * (1.0f - b) * 0.2f;
        r *= 1.0f - 0.14f * -t;
    }

    const auto u = juce::jlimit (-1.0f, 1.0f, s.tint);
    if (u > 0.0f)
    {
        r += u * (1.0f - r) * 0.12f;
        g *= 1.0f - 0.12f * u;
        b += u * (1.0f - b) * 0.1f;
    }
    else if (u < 0.0f)
    {
        g += -u * (1.0f - g) * 0.16f;
        r *= 1.0f - 0.08f * -u;
        b *= 1.0f - 0.08f * -u;
    }

    auto luminance = luminanceOf (r, g, b);

    auto v = juce::jlimit (-1.0f, 1.0f, s.vibrance - 1.0f);
    if (std::abs (v) > 0.001f)
    {
        // Strong colours get less of the change: a grey has weight 1, pure red only 1 - (1 - 1/3)
        // = 0.33.
        const auto weight = juce::jlimit (0.0f, 1.0f, 1.0f - (std::max ({ r, g, b }) - (r + g + b) / 3.0f));
        v *= weight;
        scaleAroundLuminance (r, g, b, luminance, 1.0f + v);
        luminance = luminanceOf (r, g, b);
    }

    scaleAroundLuminance (r, g, b, luminance, juce::jlimit (0.0f, 2.0f, s.saturation));

    const auto c = juce::jlimit (0.25f, 3.0f, s.contrast);
    r = (r - 0.5f) * c + 0.5f;
    g = (g - 0.5f) * c + 0.5f;
    b = (b - 0.5f) * c + 0.5f;

    const auto w = s.brightness;
    const auto brighten = [] (float x, float amount) { return x + (1.0f - x) * amount; };

    if (w < -1.0f)
    {
        // Settings below -1 act like -1, leaving 28 percent of each channel, so the darkest
        // setting is not black.
        const auto factor = 1.0f - 0.72f;
        r *= factor; g *= factor; b *= factor;
    }
    else if (w < 0.0f)
    {
        const auto factor = 1.0f + 0.72f * w;
        r *= factor; g *= factor; b *= factor;
    }
    else
    {
        // Full brightness covers 62 percent of the way to white, so black ends at 0.62.
        const auto amount = (w <= 1.0f ? w : 1.0f) * 0.62f;
        r = brighten (r, amount); g = brighten (g, amount); b = brighten (b, amount);
    }

    auto result = juce::Colour::fromFloatRGBA (juce::jlimit (0.0f, 1.0f, r), juce::jlimit (0.0f, 1.0f, g),
                                               juce::jlimit (0.0f, 1.0f, b), alpha);

    // Greys have no meaningful hue and are left alone.
    if (std::abs (s.hueShiftDegrees) > 0.001f && result.getSaturation() > 0.001f)
    {
        // fmod keeps the sign of its argument, so shifts beyond a full negative turn need the
        // extra correction: -720 degrees on hue 0.1 gives -0.9, then 0.1.
        auto hue = std::fmod (s.hueShiftDegrees / 360.0f + result.getHue() + 1.0f, 1.0f);
        if (hue < 0.0f)
            hue += 1.0f;

        result = juce::Colour::fromHSV (hue, result.getSaturation(), result.getBrightness(), alpha);
    }

    return result;
}
