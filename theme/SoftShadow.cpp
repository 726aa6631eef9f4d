// QuelvoraDesign::drawSoftShadow: each distinct shadow is blurred once into a small image that holds
// the two rounded ends, their blur and one pixel of straight middle; every larger shadow with the same
// corner, blur and strength is that image nine-sliced, its middle row and column repeated.
#include "theme/DesignPainting.h"
#include "theme/RenderCached.h"
#include "app/UntilShutdown.h"

#include <deque>
#include <map>

namespace
{
    constexpr size_t maximumImages = 160;
    constexpr std::uint64_t maximumBytes = 48ull * 1024 * 1024;
    constexpr float lightThemeStrength = 0.18f;
    constexpr float darkThemeStrength = 0.34f;
    constexpr float strongestOpacity = 1.5f;
    constexpr int smallestBlur = 3;
    constexpr int largestBlur = 22;

    std::uint64_t bytesOf (const juce::Image& image)
    {
        return (std::uint64_t) image.getWidth() * (std::uint64_t) image.getHeight() * 4u;
    }

    /** The process-wide store of shadow images, by shadow key, evicted first in, first out. Message
        thread only: only its construction is guarded. */
    struct ShadowCache
    {
        std::map<std::int64_t, juce::Image> images;
        std::deque<std::int64_t> order;
        std::uint64_t totalBytes = 0;
        std::uint64_t renders = 0;

        void insert (std::int64_t key, const juce::Image& image)
        {
            const auto newBytes = bytesOf (image);

            // An image that alone exceeds the budget still goes in, once everything else has left.
            while (! order.empty() && (order.size() >= maximumImages || totalBytes + newBytes > maximumBytes))
            {
                const auto oldest = order.front();
                order.pop_front();

                if (const auto found = images.find (oldest); found != images.end())
                {
                    totalBytes -= std::min (totalBytes, bytesOf (found->second));
                    images.erase (found);
                }
            }

            order.push_back (key);
            totalBytes += newBytes;
            images[key] = image;
        }
    };

    ShadowCache& shadowCache() { return quelvora::UntilShutdown<ShadowCache>::get(); }

    /** The key of a shadow image: not a hash, an equal key is taken as the same image. */
    std::int64_t shadowKey (std::int64_t width, std::int64_t height, std::int64_t alpha, std::int64_t c2, std::int64_t blur)
    {
        const auto u = [] (std::int64_t v) { return (std::uint64_t) v; };
        return (std::int64_t) ((u (width) << 40) ^ (u (height) << 24) ^ u (alpha) ^ (u (c2) << 14) ^ (u (blur) << 8));
    }

    /** One stretch of the nine-slice grid along one axis: where it comes from and how long it is drawn. */
    struct Slice
    {
        int source, sourceLength, destinationLength;
    };

    /** The slices of one axis: the image whole when the shadow is no longer than it, else the near end,
        the one-pixel middle stretched, and the far end. */
    std::vector<Slice> slicesFor (int inner, int requested, int pad)
    {
        const auto full = inner + 2 * pad;

        if (inner == requested)
            return { { 0, full, full } };

        const auto half = pad + inner / 2;
        return { { 0, half, half }, { half, 1, requested - inner + 1 }, { half + 1, full - half - 1, full - half - 1 } };
    }
}

void QuelvoraDesign::drawSoftShadow (juce::Graphics& g, juce::Rectangle<float> bounds, float cornerRadius,
                                     float opacity, int radius, juce::Point<int> offset)
{
    using namespace quelvora::design;

    const auto k = appearanceProfile().shadow;

    if (bounds.getWidth() < 3.0f || bounds.getHeight() < 3.0f || opacity <= 0.001f || k <= 0.001f)
        return;

    const auto o = std::min (opacity, strongestOpacity) * (palette().isLight ? lightThemeStrength : darkThemeStrength);
    const auto blur = juce::jlimit (smallestBlur, largestBlur, nearestInt ((0.42f * k + 0.72f) * (float) radius));

    const auto margin = (float) (2 * blur + 3);

    if (! clipMeets (g, grown (bounds, margin) + offset.toFloat()))
        return;

    const bool rounded = cornerRadius > 1.0f;
    const std::int64_t c2 = rounded ? (std::int64_t) nearest (2.0f * cornerRadius) : 2;
    const std::int64_t cr = rounded ? (c2 + 1) / 2 : 1;
    const auto alpha = juce::jlimit (1, 255, nearestInt (k * o * 255.0f));
    const auto pad = 2 * blur + 2;
    const auto rw = nearestInt (bounds.getWidth());
    const auto rh = nearestInt (bounds.getHeight());
    const auto limit = 2 * ((std::int64_t) pad + cr) + 1;
    const auto innerW = (int) std::min ((std::int64_t) rw, limit);
    const auto innerH = (int) std::min ((std::int64_t) rh, limit);

    auto& cache = shadowCache();
    const auto key = shadowKey (innerW, innerH, alpha, c2, blur);
    auto found = cache.images.find (key);

    if (found == cache.images.end())
    {
        const auto image = quelvora::gfx::renderCached (juce::Image::ARGB, innerW + 2 * pad, innerH + 2 * pad,
                                                        [&] (juce::Graphics& ig)
        {
            const auto shape = roundedRectPath ({ (float) pad, (float) pad, (float) innerW, (float) innerH }, (float) c2 * 0.5f);
            juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) alpha), blur, {}).drawForPath (ig, shape);
        });

        ++cache.renders;
        cache.insert (key, image);
        found = cache.images.find (key);
    }

    const auto& image = found->second;
    const auto x0 = nearestInt (bounds.getX()) - pad + offset.x;
    const auto y0 = nearestInt (bounds.getY()) - pad + offset.y;

    if (innerW == rw && innerH == rh)
    {
        g.drawImageAt (image, x0, y0, false);
        return;
    }

    juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    auto destY = y0;

    for (const auto& row : slicesFor (innerH, rh, pad))
    {
        auto destX = x0;

        for (const auto& column : slicesFor (innerW, rw, pad))
        {
            g.drawImage (image, destX, destY, column.destinationLength, row.destinationLength,
                         column.source, row.source, column.sourceLength, row.sourceLength, false);
            destX += column.destinationLength;
        }

        destY += row.destinationLength;
    }
}

QuelvoraDesign::SoftShadowCacheState QuelvoraDesign::softShadowCacheState()
{
    const auto& cache = shadowCache();
    SoftShadowCacheState state;
    state.totalBytes = cache.totalBytes;
    state.renders = cache.renders;

    for (const auto key : cache.order)
        if (const auto found = cache.images.find (key); found != cache.images.end())
            state.entries.push_back ({ key, found->second });

    return state;
}
