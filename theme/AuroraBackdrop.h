/** The aurora: a soft field of four gaussian blobs in three tints lying just perceptibly apart from a
    window's background colour, computed on a coarse grid and drawn stretched behind window content.
    Its opacity is capped so that no text colour loses contrast on any panel.
*/
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace quelvora::aurora
{
    /** The tints of one background colour and the highest opacity at which they may lie under text. */
    struct Palette
    {
        juce::Colour colourA;   ///< the field's base tint, and blobs 0 and 3
        juce::Colour colourB;   ///< blob 1
        juce::Colour colourC;   ///< blob 2
        bool light = false;
        float maxAlpha = 1.0f;  ///< 1 until a cap is applied
    };

    /** One blob of the field: centre and swing (fractions of the field), swing periods, phase, radius,
        weight and the index of its tint (0 = colourA, 1 = colourB, 2 = colourC). */
    struct Blob
    {
        float x0, y0, ax, ay, px, py, phase, r, w;
        int colour;
    };

    /** The three tints of a base colour (alpha 1), maxAlpha 1. */
    Palette paletteFrom (juce::Colour base, bool light);

    /** The highest tint opacity (a multiple of 0.01, 0..1) at which every foreground keeps its contrast,
        up to 4.6, on every surface with every layer laid over it. */
    float alphaCap (const Palette&, const std::vector<juce::Colour>& surfaces, const std::vector<juce::Colour>& layers,
                    const std::vector<juce::Colour>& foregrounds);

    /** The 28 opaque blends of the palette's three tints that the contrast checks test. */
    std::vector<juce::Colour> blendSamples (const Palette&);

    const std::array<Blob, 4>& blobs();

    /** The grid of the field of a window: one cell per 12 pixels, 16 x 9 to 320 x 180 cells. */
    juce::Point<int> gridSize (int width, int height);

    /** The field image of a window of that size (cached per thread, four sizes or palettes at a time). */
    juce::Image field (int width, int height, const Palette&, double time, float amount);

    /** The WCAG contrast of two colours' red, green and blue, alpha ignored. */
    double contrast (juce::Colour a, juce::Colour b);
}
