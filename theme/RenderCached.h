/** Renders an image once for a cache: paints it in software, then hands it over in the platform's
    native image type, which is the fast one to draw from. */
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <utility>

namespace quelvora::gfx
{
    /** An image of the given format and size (at least 1 x 1), cleared to transparent, painted by
        paint (called with a juce::Graphics on it) and converted to the native image type. */
    template <typename Paint>
    juce::Image renderCached (juce::Image::PixelFormat format, int width, int height, Paint&& paint)
    {
        juce::Image image (format, std::max (1, width), std::max (1, height), true, juce::SoftwareImageType());

        {
            juce::Graphics g (image);
            std::forward<Paint> (paint) (g);
        }

        return juce::NativeImageType().convert (image);
    }
}
