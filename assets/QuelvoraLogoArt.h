/** The product logo, tinted in one theme colour at an exact device-pixel height, and the image helpers
    behind it: crop to the visible pixels, an alpha mask with strengthened mid-tones, a smooth
    downscale by repeated halving, and a sharpen for small icons.

    The master art is the embedded logo picture, built once on first use. Tinted logos are kept in small
    fixed caches whose slots are overwritten in turn (24 tinted sizes, 8 masks, 8 previews); they are
    never cleared. Paint code on the message thread; the caches have no lock.
*/
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quelvora::assets
{
    /** The master art, at full resolution. */
    struct QuelvoraLogoArt
    {
        juce::Image mask;    ///< single-channel vivid mask of the cropped art
        juce::Image art512;  ///< the cropped art smoothly downscaled to 512 pixels high
    };

    /** The master art, built on the first call. Invalid images when the picture does not decode. */
    const QuelvoraLogoArt& quelvoraLogoArt();

    /** Draws the logo tinted in the colour, placed in the area, each image pixel on one device pixel.
        False, and nothing drawn, when there is no art or the area is empty. */
    bool drawQuelvoraLogo (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour, juce::RectanglePlacement placement);

    /** The logo tinted with the colour (its alpha ignored), height device pixels high (at least 4). */
    juce::Image themedQuelvoraLogoAtHeight (juce::Colour colour, int height);

    /** The tinted 256-pixel-high preview, which gives drawQuelvoraLogo the logo's proportions. */
    juce::Image themedQuelvoraLogo (juce::Colour colour);

    /** The sub-image bounded by the pixels whose alpha is not zero (sharing the source's pixels); an
        invalid image when there is none. */
    juce::Image cropToVisibleAlpha (const juce::Image&);

    /** A single-channel mask of the same size: each value is (alpha / 255)^0.72 x 255. */
    juce::Image vividMaskOf (const juce::Image&);

    /** The image at the given height, by halving and one final resample; the source itself when the
        target is not below its height (never enlarged) or the image is invalid. */
    juce::Image downscaleSmooth (const juce::Image&, int height);

    /** Sharpens an image of at most 48 pixels high (and more than 2 wide and high) in place. */
    void sharpenSmallIcon (juce::Image&, float amount);
}
