/*
 * Loads the hardware photographs by name and supplies copies scaled to a pixel width. A request
 * for a scaled copy goes through photo(), which decodes a name once and remembers failures too,
 * and then through a second cache for the width. The two caches differ in lifetime: originals are
 * handed out by reference and stay, while scaled copies are returned by value and may be dropped.
 */
#include "look_and_feel/StudioPhotographs.h"

#include "app/ThreadContracts.h"
#include "app/UntilShutdown.h"
#include "assets/QuelvoraProtectedAssets.h"

#include <BinaryData.h>

namespace quelvora::studio
{
    namespace detail
    {
        PhotoSources& photoSources()
        {
            static PhotoSources sources { [] (const char* name, int& size) { return BinaryData::getNamedResource (name, size); },
                                          [] (const juce::String& path) { return assets::findProjectAsset (path); } };
            return sources;
        }

        // Only the sources are exchanged, not the caches: a name asked for earlier keeps its old
        // result until its cache entry is removed.
        ScopedPhotoSources::ScopedPhotoSources (PhotoSources replacement)
            : saved (std::exchange (photoSources(), std::move (replacement)))
        {
        }

        // Puts back what the constructor found, so nested replacements must end in reverse order.
        ScopedPhotoSources::~ScopedPhotoSources()
        {
            photoSources() = std::move (saved);
        }

        juce::String resourceNameFor (const juce::String& fileName)
        {
            return fileName.replaceCharacter ('.', '_').replaceCharacter ('-', '_').replaceCharacter (' ', '_');
        }

        // Halving step by step lets each source pixel contribute, where one large reduction would
        // lose fine detail. 1000 x 600 to width 200 passes through 500 x 300 and 250 x 150 to 200
        // x 120. Both widths must be positive: a source width of 0 divides by zero, and a negative
        // target never ends the loop. Enlarging takes the final step alone.
        std::vector<std::pair<int, int>> scalingSteps (int sourceWidth, int sourceHeight, int width)
        {
            std::vector<std::pair<int, int>> steps;
            auto w = sourceWidth;
            auto h = sourceHeight;

            while (w > 2 * width)
            {
                w /= 2;
                // Keeps very flat photographs at least one pixel high.
                h = juce::jmax (1, h / 2);
                steps.emplace_back (w, h);
            }

            // The final height keeps the proportions of the unscaled photograph, not of the last halving.
            const auto height = juce::jmax (1, juce::roundToInt ((float) sourceHeight * (float) width / (float) sourceWidth));
            steps.emplace_back (width, height);
            return steps;
        }

        std::map<juce::String, juce::Image>& photoCache()
        {
            jassert (quelvora::threads::isMessageThreadOrNone());
            return UntilShutdown<std::map<juce::String, juce::Image>, struct Photographs>::get();
        }

        std::map<juce::String, juce::Image>& scaledPhotoCache()
        {
            jassert (quelvora::threads::isMessageThreadOrNone());
            return UntilShutdown<std::map<juce::String, juce::Image>, struct ScaledPhotographs>::get();
        }
    }

    namespace
    {
        juce::Image loadPhoto (const juce::String& fileName)
        {
            const auto& sources = detail::photoSources();
            juce::Image image;

            // An empty std::function throws when called, so a source left unset is skipped.
            if (sources.namedResource)
            {
                int size = 0;
                if (const auto* data = sources.namedResource (detail::resourceNameFor (fileName).toRawUTF8(), size); data != nullptr && size > 0)
                    image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
            }

            // Also reached when the embedded data exists but cannot be decoded.
            if (! image.isValid() && sources.findAsset)
            {
                const auto path = sources.findAsset ("Assets\\UI\\StockStudio\\" + fileName);
                if (const auto bytes = path.isNotEmpty() ? quelvora::assets::readProjectAsset (path) : juce::MemoryBlock(); ! bytes.isEmpty())
                    image = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
            }

            // One pixel format with an alpha channel for all photographs, whatever their files
            // contain.
            if (image.isValid())
                image = image.convertedToFormat (juce::Image::ARGB);

            return image;
        }
    }

    const juce::Image& photo (const juce::String& fileName)
    {
        auto& cache = detail::photoCache();

        if (const auto found = cache.find (fileName); found != cache.end())
            return found->second;

        auto image = loadPhoto (fileName);

        // Assigning into the map's node keeps every reference handed out for this name valid.
        auto& stored = cache[fileName];
        // Stored even when invalid, which spares a missing name further lookups on later paints.
        stored = std::move (image);
        return stored;
    }

    juce::Image scaledPhoto (const juce::String& fileName, int width)
    {
        const auto& source = photo (fileName);

        // Guards scalingSteps, which relies on a positive source and target width.
        if (! source.isValid() || width <= 0)
            return {};

        auto& cache = detail::scaledPhotoCache();
        const auto key = fileName + "@" + juce::String (width);

        if (const auto found = cache.find (key); found != cache.end())
            return found->second;

        // Up to 161 copies can gather before a miss clears them. Callers still holding one keep
        // its pixels, since juce::Image is reference-counted.
        if (cache.size() > detail::maximumScaledPhotos)
            cache.clear();

        // This copy shares the original's pixels; rescaled returns its result as an image and
        // leaves the cached photograph unchanged.
        auto work = source;
        for (const auto& [w, h] : detail::scalingSteps (source.getWidth(), source.getHeight(), width))
            work = work.rescaled (w, h, juce::Graphics::highResamplingQuality);

        auto& stored = cache[key];
        stored = work;
        return stored;
    }
}
