/*
 * Produces the logo in any colour and size from one embedded picture. The picture is decoded once,
 * cropped to its visible part and turned into an alpha mask; each request scales that mask,
 * sharpens it if small, fills it with the colour and keeps the result in a small ring of slots.
 * Drawing first works out how many device pixels the logo will cover and then asks for an image of
 * that height. The caches have no lock, so the themed images must be requested on the message
 * thread. If the picture cannot be decoded, invalid images pass through each step and drawing
 * returns false.
 */
#include "assets/QuelvoraLogoArt.h"

#include "app/ThreadContracts.h"
#include "assets/QuelvoraProtectedAssets.h"
#include "app/UntilShutdown.h"

#include <BinaryData.h>

#include <array>
#include <cmath>
#include <cstdint>

namespace quelvora::assets
{
    namespace
    {
        constexpr int smallestLogo = 4;
        constexpr int previewHeight = 256;
        constexpr int artHeight = 512;
        constexpr int largestSharpened = 48;
        // With this amount a pixel weighs 1 + 4 * 0.22 = 1.88 and each of its four neighbours
        // -0.22. The weights add up to 1, so flat areas keep their value.
        constexpr float logoSharpening = 0.22f;
        // An exponent below 1 lifts the middle alpha values and leaves 0 and 255 alone: 64 becomes
        // 94 and 128 becomes 155, which makes thin edges look stronger.
        constexpr float vividExponent = 0.72f;

        /** The mask filled with the tint, as an image of the native type; invalid for an invalid mask. */
        juce::Image tinted (const juce::Image& mask, juce::Colour tint)
        {
            if (! mask.isValid())
                return {};

            juce::Image image (juce::Image::ARGB, mask.getWidth(), mask.getHeight(), true, juce::SoftwareImageType());
            {
                // The block ends the graphics context before the image is converted, so the
                // drawing is complete by then. The final argument of drawImageAt makes it use only
                // the mask's alpha and take the colour from the tint.
                juce::Graphics g (image);
                g.setColour (tint);
                g.drawImageAt (mask, 0, 0, true);
            }
            return juce::NativeImageType().convert (image);
        }

        // One tinted logo. The height is the one requested, which can be larger than the image's
        // own because the mask is never enlarged.
        struct SizedEntry
        {
            std::uint32_t argb = 0;
            int height = 0;
            juce::Image image;
        };

        struct MaskEntry
        {
            int height = 0;
            juce::Image image;
        };

        struct PreviewEntry
        {
            std::uint32_t argb = 0;
            juce::Image image;
        };

        /** The tinted logos by colour and height, the masks by height, and the slot counters. */
        struct SizedCache
        {
            // Slots are filled in turn, so the 25th combination of colour and height replaces the
            // oldest one. Images already handed out stay valid, since an image object shares
            // ownership of its pixels.
            std::array<SizedEntry, 24> entries;
            std::uint64_t nextSlot = 0;
            std::array<MaskEntry, 8> masks;
            std::uint64_t nextMask = 0;
        };

        // Needs only the colour as its key, because previews are all made from one mask of fixed
        // height.
        struct PreviewCache
        {
            std::array<PreviewEntry, 8> entries;
            std::uint64_t nextSlot = 0;
        };
    }

    //==============================================================================
    const QuelvoraLogoArt& quelvoraLogoArt()
    {
        // Built on the first call and kept for the rest of the run, including an invalid result,
        // so a failed decode is not tried again.
        static const QuelvoraLogoArt art = []
        {
            // The false makes the stream read the embedded bytes in place instead of copying them.
            juce::MemoryInputStream stream (BinaryData::BEYAZa2_png, (size_t) BinaryData::BEYAZa2_pngSize, false);
            auto decoded = juce::PNGImageFormat().decodeImage (stream);

            // An embedded picture that does not decode is looked up in the protected asset library.
            if (! decoded.isValid())
                if (const auto path = findProjectAsset ("Assets\\QuelvoraIcons\\BEYAZa2.png"); juce::File::isAbsolutePath (path))
                    if (const auto bytes = readProjectAsset (path); ! bytes.isEmpty())
                        decoded = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());

            const auto cropped = decoded.isValid() ? cropToVisibleAlpha (decoded) : juce::Image();
            return QuelvoraLogoArt { vividMaskOf (cropped), downscaleSmooth (cropped, artHeight) };
        }();

        return art;
    }

    juce::Image themedQuelvoraLogoAtHeight (juce::Colour colour, int height)
    {
        jassert (quelvora::threads::isMessageThreadOrNone());
        auto& cache = UntilShutdown<SizedCache>::get();
        // Heights below 4, including zero and negative ones, are served as 4, and the raised value
        // is the cache key.
        const auto h = std::max (height, smallestLogo);
        // Opacity is dropped, so colours that differ only in alpha share one entry and the image
        // is always tinted at full strength.
        const auto tint = colour.withAlpha (1.0f);
        const auto key = tint.getARGB();

        // Validity is tested as well because an unused slot holds zeros and no image.
        for (const auto& entry : cache.entries)
            if (entry.image.isValid() && entry.argb == key && entry.height == h)
                return entry.image;

        juce::Image mask;
        for (const auto& entry : cache.masks)
            if (entry.image.isValid() && entry.height == h)
                mask = entry.image;

        // Masks are kept per height, apart from the colours, so a new colour at a known height
        // skips the scaling and sharpening and only needs the tint.
        if (! mask.isValid())
        {
            const auto& art = quelvoraLogoArt();

            if (! art.mask.isValid())
                return {};

            auto& slot = cache.masks[(size_t) (cache.nextMask++ % cache.masks.size())];
            slot.height = h;
            slot.image = downscaleSmooth (art.mask, h);
            // Works on the slot's image before it is shared as the mask, so every colour at this
            // height gets the sharpened shape.
            sharpenSmallIcon (slot.image, logoSharpening);
            mask = slot.image;
        }

        auto& slot = cache.entries[(size_t) (cache.nextSlot++ % cache.entries.size())];
        slot.argb = key;
        slot.height = h;
        slot.image = tinted (mask, tint);
        return slot.image;
    }

    juce::Image themedQuelvoraLogo (juce::Colour colour)
    {
        jassert (quelvora::threads::isMessageThreadOrNone());
        auto& cache = UntilShutdown<PreviewCache>::get();
        const auto tint = colour.withAlpha (1.0f);
        const auto key = tint.getARGB();

        for (const auto& entry : cache.entries)
            if (entry.image.isValid() && entry.argb == key)
                return entry.image;

        // Scaled once for all colours. If the art is invalid this is too, and the function then
        // returns an invalid image.
        static const juce::Image previewMask = downscaleSmooth (quelvoraLogoArt().mask, previewHeight);

        auto& slot = cache.entries[(size_t) (cache.nextSlot++ % cache.entries.size())];
        slot.argb = key;
        slot.image = tinted (previewMask, tint);
        return slot.image;
    }

    bool drawQuelvoraLogo (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, juce::RectanglePlacement placement)
    {
        // The preview itself is not drawn; it supplies the proportions for the placement and shows
        // whether there is a logo at all.
        const auto preview = themedQuelvoraLogo (colour);

        if (! preview.isValid() || area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
            return false;

        const auto fitted = placement.appliedTo (juce::Rectangle<double> (0.0, 0.0, preview.getWidth(), preview.getHeight()), area.toDouble());
        const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        // A height of 40 at a scale of 1.5 asks for an image 60 pixels high. At scales of 1 or
        // less the logical height is used, in line with the lower bound on s below.
        const auto pixelHeight = (int) std::lround (scale > 1.0f ? fitted.getHeight() * scale : fitted.getHeight());
        const auto image = themedQuelvoraLogoAtHeight (colour, pixelHeight);

        if (! image.isValid())
            return false;

        juce::Graphics::ScopedSaveState saved (g);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

        // Centred on the fitted rectangle on whole device pixels, so each image pixel lands on one.
        const auto s = std::max (scale, 1.0f);
        // For a fitted x of 10 and width of 40 at scale 1.5, the centre lies at device pixel 45.
        // An image 61 wide would start at 14.5, which rounds to 15, and dividing by the scale
        // gives 10 in logical units.
        const auto x = std::round ((float) (fitted.getX() + fitted.getWidth() * 0.5) * s - (float) image.getWidth() * 0.5f);
        const auto y = std::round ((float) (fitted.getY() + fitted.getHeight() * 0.5) * s - (float) image.getHeight() * 0.5f);
        g.drawImage (image, { x / s, y / s, (float) image.getWidth() / s, (float) image.getHeight() / s }, juce::RectanglePlacement::stretchToFit, false);
        return true;
    }

    //==============================================================================
    juce::Image cropToVisibleAlpha (const juce::Image& image)
    {
        if (! image.isValid())
            return {};

        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        // The minimums start past the last pixel and the maximums before the first, so the first
        // visible pixel sets all four. If none is found maxX stays -1 and the result is an invalid
        // image.
        int minX = image.getWidth(), minY = image.getHeight(), maxX = -1, maxY = -1;

        for (int y = 0; y < image.getHeight(); ++y)
        {
            for (int x = 0; x < image.getWidth(); ++x)
            {
                if (pixels.getPixelColour (x, y).getAlpha() != 0)
                {
                    minX = std::min (minX, x);
                    maxX = std::max (maxX, x);
                    minY = std::min (minY, y);
                    maxY = std::max (maxY, y);
                }
            }
        }

        if (maxX < 0)
            return {};

        // Both ends are inclusive, hence the + 1: visible columns 3 to 9 are 7 wide. The result is
        // a view that shares its pixels with the original image.
        return image.getClippedImage ({ minX, minY, maxX - minX + 1, maxY - minY + 1 });
    }

    juce::Image vividMaskOf (const juce::Image& image)
    {
        if (! image.isValid())
            return {};

        // The power is computed once for each of the 256 alpha values rather than for every pixel.
        std::array<juce::uint8, 256> table {};
        for (int v = 0; v < 256; ++v)
            table[(size_t) v] = (juce::uint8) juce::jlimit (0, 255, (int) std::lround (std::pow ((float) v / 255.0f, vividExponent) * 255.0f));

        juce::Image mask (juce::Image::SingleChannel, image.getWidth(), image.getHeight(), true, juce::SoftwareImageType());
        const juce::Image::BitmapData source (image, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData target (mask, juce::Image::BitmapData::writeOnly);

        // Only the source's alpha is used; its colours are lost, since the tint replaces them
        // later.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                *target.getPixelPointer (x, y) = table[source.getPixelColour (x, y).getAlpha()];

        return mask;
    }

    juce::Image downscaleSmooth (const juce::Image& image, int height)
    {
        // Never enlarges. In this case the same image is returned, sharing its pixels, so a caller
        // that wants to change the result must copy it first.
        if (! image.isValid() || height <= 0 || height >= image.getHeight())
            return image;

        auto working = juce::SoftwareImageType().convert (image);

        // Halving in steps takes all source pixels into account, where one large reduction could
        // skip some. From 512 to 100 it goes to 256 and 128, stops because 64 would be too small,
        // and the last step below scales 128 to 100.
        while (working.getHeight() / 2 >= height && working.getWidth() > 3)
            working = working.rescaled (std::max (1, working.getWidth() / 2), std::max (1, working.getHeight() / 2), juce::Graphics::highResamplingQuality);

        // The width follows from the current proportions and is at least 1, so a very narrow image
        // does not vanish.
        if (working.getHeight() != height)
            working = working.rescaled (std::max (1, (int) std::lround ((double) working.getWidth() * height / working.getHeight())), height,
                                        juce::Graphics::highResamplingQuality);

        return working;
    }

    void sharpenSmallIcon (juce::Image& image, float amount)
    {
        // Larger images are left as they are, and so are those at most 2 pixels wide or high,
        // where nearly every neighbour would be the pixel itself.
        if (! image.isValid() || image.getHeight() > largestSharpened || image.getWidth() <= 2 || image.getHeight() <= 2)
            return;

        // A single channel mask becomes a new ARGB image here, so the mask it was made from is not
        // altered.
        image = juce::SoftwareImageType().convert (image.convertedToFormat (juce::Image::ARGB));
        // Neighbours are read from this copy; reading from the image being written would mix in
        // pixels that are already sharpened.
        const auto source = image.createCopy();
        const auto w = image.getWidth(), h = image.getHeight();

        for (int y = 0; y < h; ++y)
        {
            for (int x = 0; x < w; ++x)
            {
                // At the border the missing neighbour is replaced by the edge pixel itself, so the
                // four weights still apply.
                const juce::Colour around[] = { source.getPixelAt (std::max (x - 1, 0), y), source.getPixelAt (std::min (x + 1, w - 1), y),
                                                source.getPixelAt (x, std::max (y - 1, 0)), source.getPixelAt (x, std::min (y + 1, h - 1)) };
                const auto centre = source.getPixelAt (x, y);

                const auto sharpened = [&] (auto channel)
                {
                    float sum = 0.0f;
                    for (const auto& c : around)
                        sum += channel (c);
                    // A pixel of 0.5 among neighbours of 0.5 gives 0.94 - 0.44 = 0.5, and among
                    // neighbours of 0 it gives 0.94. Results can fall below 0 or exceed 1, so the
                    // callers limit them.
                    return channel (centre) * (1.0f + 4.0f * amount) - amount * sum;
                };

                const auto alpha = sharpened ([] (juce::Colour c) { return c.getFloatAlpha(); });

                // A faint pixel beside strong ones can end at or below zero and becomes fully
                // transparent, which trims the soft rim around the shape.
                if (alpha <= 0.0f)
                {
                    image.setPixelAt (x, y, juce::Colours::transparentBlack);
                    continue;
                }

                const auto channel = [&] (auto read) { return juce::jlimit (0.0f, 1.0f, sharpened (read)); };
                image.setPixelAt (x, y, juce::Colour::fromFloatRGBA (channel ([] (juce::Colour c) { return c.getFloatRed(); }),
                                                                     channel ([] (juce::Colour c) { return c.getFloatGreen(); }),
                                                                     channel ([] (juce::Colour c) { return c.getFloatBlue(); }),
                                                                     std::min (alpha, 1.0f)));
            }
        }
    }
}
