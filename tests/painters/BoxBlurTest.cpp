/*
 * Checks an in-place box blur byte for byte against a slow reference that sums each window from
 * scratch. Each parameterised case makes a seeded noise image, flattens it to a byte vector,
 * computes the expected bytes from that copy and only then blurs the image itself. Because the
 * comparison is exact, the two must agree on edge clamping, on the order of horizontal and
 * vertical sweeps and on truncation after each sweep. Two further tests cover results that need no
 * reference: a flat image, and calls that must change nothing.
 */
#include "painters/BoxBlur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace
{
    using Bytes = std::vector<int>;

    /** The image's bytes, row by row, every channel of every pixel. */
    Bytes bytesOf (const juce::Image& image)
    {
        // Pixels are reached through getPixelPointer, so padding at the end of a scan line never
        // enters the vector and the result is tightly packed.
        juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        Bytes bytes;
        for (int y = 0; y < data.height; ++y)
            for (int x = 0; x < data.width; ++x)
                for (int c = 0; c < data.pixelStride; ++c)
                    bytes.push_back (data.getPixelPointer (x, y)[c]);
        return bytes;
    }

    /** The blur written the slow way: every window summed afresh. */
    Bytes referenceBlur (Bytes bytes, int width, int height, int channels, int radius, int passes)
    {
        // The index assumes tightly packed rows and must use the same channel count as the pixel
        // stride that produced the bytes.
        auto at = [&] (const Bytes& b, int x, int y, int c) { return b[(size_t) ((y * width + x) * channels + c)]; };

        for (int pass = 0; pass < passes; ++pass)
        {
            // The horizontal sweep reads bytes and writes rows. Writing in place would feed
            // already blurred pixels into the next window.
            auto rows = bytes;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    for (int c = 0; c < channels; ++c)
                    {
                        // Samples beyond the edge repeat the edge pixel. With radius 1 and a row
                        // starting 10, 20, the window at x 0 reads 10, 10, 20, and 40 / 3 gives
                        // 13.
                        int sum = 0;
                        for (int k = x - radius; k <= x + radius; ++k)
                            sum += at (bytes, std::clamp (k, 0, width - 1), y, c);
                        // The divisor stays 2 * radius + 1 even at the edges, since clamped
                        // samples still count. Integer division drops the fraction here and again
                        // after the vertical sweep, so rounding differently in either place would
                        // change bytes.
                        rows[(size_t) ((y * width + x) * channels + c)] = sum / (2 * radius + 1);
                    }

            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    for (int c = 0; c < channels; ++c)
                    {
                        // The vertical sweep reads the finished rows and overwrites bytes, which
                        // then serve as the input of the next pass.
                        int sum = 0;
                        for (int k = y - radius; k <= y + radius; ++k)
                            sum += at (rows, x, std::clamp (k, 0, height - 1), c);
                        bytes[(size_t) ((y * width + x) * channels + c)] = sum / (2 * radius + 1);
                    }
        }

        return bytes;
    }

    juce::Image noiseImage (juce::Image::PixelFormat format, int width, int height, unsigned seed)
    {
        // The software image type is requested explicitly so that pixel layout does not depend on
        // the platform's native image type.
        juce::Image image (format, width, height, true, juce::SoftwareImageType());
        juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
        // The generator's sequence is fixed by the standard, so a seed gives the same noise
        // everywhere and a failure can be repeated.
        std::mt19937 random (seed);

        // Channels are drawn independently, so an ARGB pixel may hold colour bytes above its
        // alpha. The blur is therefore tested as plain arithmetic on bytes.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < data.pixelStride; ++c)
                    data.getPixelPointer (x, y)[c] = (juce::uint8) (random() & 0xff);

        return image;
    }

    struct BlurCase
    {
        juce::Image::PixelFormat format;
        int width, height, radius, passes;
    };

    // GoogleTest prints the parameter through this operator when a case fails.
    std::ostream& operator<< (std::ostream& stream, const BlurCase& c)
    {
        return stream << (c.format == juce::Image::SingleChannel ? "channel " : "argb ") << c.width << "x" << c.height
                      << " radius " << c.radius << " passes " << c.passes;
    }

    class BoxBlurMatchesReference : public ::testing::TestWithParam<BlurCase> {};

    TEST_P (BoxBlurMatchesReference, EveryByteOfEveryPixel)
    {
        const auto c = GetParam();
        auto image = noiseImage (c.format, c.width, c.height, 7u + (unsigned) c.radius);
        const auto channels = c.format == juce::Image::SingleChannel ? 1 : 4;
        // The expected bytes must be taken before the call below, because the blur overwrites its
        // input.
        const auto expected = referenceBlur (bytesOf (image), c.width, c.height, channels, c.radius, c.passes);

        quelvora::boxBlur (image, c.radius, c.passes);

        EXPECT_EQ (bytesOf (image), expected);
    }

    // Radii wider than the image make every window clamp at both ends.
    INSTANTIATE_TEST_SUITE_P (Cases, BoxBlurMatchesReference,
                              ::testing::Values (BlurCase { juce::Image::SingleChannel, 17, 9, 1, 1 },
                                                 BlurCase { juce::Image::SingleChannel, 31, 23, 3, 3 },
                                                 BlurCase { juce::Image::SingleChannel, 4, 5, 6, 3 },
                                                 BlurCase { juce::Image::ARGB, 13, 11, 2, 1 },
                                                 BlurCase { juce::Image::ARGB, 20, 7, 6, 3 },
                                                 BlurCase { juce::Image::ARGB, 1, 1, 3, 3 }),
                              [] (const ::testing::TestParamInfo<BlurCase>& info)
                              {
                                  // The names may hold only letters, digits and underscores and
                                  // must be unique in the suite; the first case becomes
                                  // Channel17x9Radius1Passes1.
                                  const auto& c = info.param;
                                  return std::string (c.format == juce::Image::SingleChannel ? "Channel" : "Argb") + std::to_string (c.width) + "x"
                                       + std::to_string (c.height) + "Radius" + std::to_string (c.radius) + "Passes" + std::to_string (c.passes);
                              });

    TEST (BoxBlur, LeavesAUniformImageExactlyAsItWas)
    {
        for (const auto format : { juce::Image::SingleChannel, juce::Image::ARGB })
        {
            juce::Image image (format, 40, 25, false, juce::SoftwareImageType());
            image.clear (image.getBounds(), juce::Colour (0xc8336699));
            const auto before = bytesOf (image);

            // In a flat image a window sums to (2 * radius + 1) * v, which divides back to v with
            // no remainder. Radius 50 exceeds both sides of the 40 x 25 image, so clamping is
            // covered too. Blurs accumulate on one image, yet each must still match the first
            // snapshot.
            for (const auto radius : { 1, 4, 50 })
            {
                quelvora::boxBlur (image, radius, 3);
                EXPECT_EQ (bytesOf (image), before) << "radius " << radius;
            }
        }
    }

    TEST (BoxBlur, DoesNothingWithoutARadiusOrPasses)
    {
        auto image = noiseImage (juce::Image::ARGB, 8, 8, 3);
        const auto before = bytesOf (image);

        // Either zero alone must be enough to leave the noise untouched.
        quelvora::boxBlur (image, 0, 3);
        quelvora::boxBlur (image, 2, 0);
        EXPECT_EQ (bytesOf (image), before);

        // A null image has no pixels to read; the call has to return and leave it null.
        juce::Image invalid;
        quelvora::boxBlur (invalid, 2, 3);
        EXPECT_FALSE (invalid.isValid());
    }
}
