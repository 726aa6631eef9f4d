/** A separable box blur, done in place on an image's pixels, for the soft-shadow masks (one channel)
    and the popup glass pictures (four bytes per pixel).

    Each pass runs over every row, then over every column. The window of pixel i is i - radius ..
    i + radius with the indices clamped to the first and last pixel (edge pixels repeated), and every
    byte of the pixel (alpha included) becomes the integer sum over the window divided by 2 radius + 1,
    truncated. A uniform image is therefore left exactly as it was.
*/
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quelvora
{
    /** Blurs the image in place; nothing happens for an invalid image, a radius below 1 or no passes.
        Works on single-channel, RGB and ARGB images alike (every byte of a pixel is blurred). */
    void boxBlur (juce::Image& image, int radius, int passes);
}
