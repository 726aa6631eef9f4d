/*
 * Averages each pixel with its neighbours through one routine, blurRun, which serves rows and
 * columns alike because the distance between neighbouring pixels is a parameter. boxBlur shares
 * one scratch buffer between all runs.
 */
#include "painters/BoxBlur.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace quelvora
{
    namespace
    {
        /** One sliding-window pass over count pixels that lie step bytes apart, for each of the pixel's
            channels; line holds a copy of the original bytes of the run. */
        void blurRun (std::uint8_t* first, int count, int step, int channels, int radius, std::vector<std::uint8_t>& line)
        {
            line.resize ((size_t) count * (size_t) channels);

            for (int i = 0; i < count; ++i)
                for (int c = 0; c < channels; ++c)
                    line[(size_t) (i * channels + c)] = first[(size_t) i * (size_t) step + (size_t) c];

            const auto last = count - 1;
            const auto window = (std::uint32_t) (2 * radius + 1);

            for (int c = 0; c < channels; ++c)
            {
                // Reads come from the copy, because first is overwritten while later windows still
                // need the old bytes.
                auto at = [&] (int index) { return (std::uint32_t) line[(size_t) (std::clamp (index, 0, last) * channels + c)]; };

                std::uint32_t sum = 0;
                for (int k = -radius; k <= radius; ++k)
                    sum += at (k);

                for (int i = 0; i < count; ++i)
                {
                    first[(size_t) i * (size_t) step + (size_t) c] = (std::uint8_t) (sum / window);
                    // Slides the window by one pixel instead of summing it afresh, so the cost per
                    // pixel doesn't grow with the radius. With radius 1 and bytes 9, 0, 0 the sums
                    // are 18, 9, 0, giving 6, 3, 0.
                    sum += at (std::min (i + radius + 1, last));
                    sum -= at (std::max (i - radius, 0));
                }
            }
        }
    }

    void boxBlur (juce::Image& image, int radius, int passes)
    {
        if (! image.isValid() || radius < 1 || passes < 1)
            return;

        juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
        const auto channels = data.pixelStride;
        std::vector<std::uint8_t> line;

        for (int pass = 0; pass < passes; ++pass)
        {
            for (int y = 0; y < data.height; ++y)
                blurRun (data.getLinePointer (y), data.width, data.pixelStride, channels, radius, line);

            // Columns read what the row loop wrote, so all rows must be finished first.
            for (int x = 0; x < data.width; ++x)
                blurRun (data.getPixelPointer (x, 0), data.height, data.lineStride, channels, radius, line);
        }
    }
}
