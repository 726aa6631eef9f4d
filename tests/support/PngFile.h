/** Pictures the test tools and window tests leave behind: the gallery, the contact sheet and window
    screenshots, each written whole over any earlier file of the name. */
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quelvora::test
{
    /** Writes the image to the file as a PNG, replacing it; false when the file cannot be written. */
    inline bool writePng (const juce::Image& image, const juce::File& file)
    {
        file.deleteFile();
        juce::FileOutputStream stream (file);
        return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
    }

    /** An opaque image of 0xRRGGBB pixels, row by row, as a screen capture reads them. */
    template <typename PixelAt>
    juce::Image opaqueImage (int width, int height, PixelAt&& pixelAt)
    {
        juce::Image image (juce::Image::RGB, width, height, false);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixelAt (x, y, juce::Colour ((juce::uint32) (0xff000000u | pixelAt (x, y))));

        return image;
    }
}
