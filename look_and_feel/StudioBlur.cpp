/*
 * Draws a blurred copy of a path by rendering it into a small alpha mask, blurring that, and
 * painting the caller's fill through it. A draw first works out the mask's rectangle and scale,
 * then hashes path and geometry into a key and asks the shared cache. On a miss it builds the mask
 * without holding the lock and offers it to the cache. The look-up must come before the insertion,
 * because only the look-up compares theme signatures and drops masks left from an earlier theme.
 */
#include "look_and_feel/StudioBlur.h"

#include "painters/BoxBlur.h"
#include "theme/ThemeManager.h"
#include "app/UntilShutdown.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace quelvora::studio
{
    namespace detail
    {
        namespace
        {
            constexpr float smallestRadius = 0.25f;
            constexpr float halfScaleAboveRadius = 9.0f;
            constexpr int blurPasses = 3;

            // Copies the bits with memcpy, since reading a float through an integer pointer would
            // break the aliasing rules.
            std::uint32_t bitsOf (float value)
            {
                std::uint32_t bits = 0;
                std::memcpy (&bits, &value, sizeof bits);
                return bits;
            }

            /** FNV-1a over whole words rather than bytes. */
            struct KeyHash
            {
                std::uint64_t h = 0x14650fb0739d0383ull;

                void add (std::uint64_t word) { h = (h ^ word) * 0x100000001b3ull; }
                void add (float value) { add ((std::uint64_t) bitsOf (value)); }
                // Going through the unsigned 32-bit type keeps negative values from being
                // sign-extended: -1 is hashed as 0xffffffff.
                void add (int value) { add ((std::uint64_t) (std::uint32_t) value); }
            };

            // Rounds up and caps the result at the largest int, because converting a larger
            // floating-point value to int is undefined.
            int ceilingToInt (float value)
            {
                const auto c = std::ceil ((double) value);
                return c >= (double) std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : (int) c;
            }
        }

        std::optional<BlurGeometry> blurGeometryFor (juce::Rectangle<float> pathBounds, juce::Point<float> offset,
                                                     float radius, juce::Rectangle<int> clipBounds)
        {
            if (radius <= smallestRadius)
                return {};

            // The margin makes room for the blur to spread past the outline: a radius of 10 gives
            // 20 pixels on each side.
            const auto margin = 1.8f * radius + 2.0f;
            const auto area = pathBounds.translated (offset.x, offset.y).expanded (margin);
            // The clip grows by the same margin, so parts of the shape just outside it still bleed
            // into the visible area. A clip that cuts through the shape changes the rectangle and
            // therefore the key.
            const auto visible = area.getIntersection (clipBounds.toFloat().expanded (margin));

            if (visible.isEmpty())
                return {};

            BlurGeometry geometry;
            // The edges round outwards so that no partly covered pixel is lost: a span from 1.3 to
            // 5.2 starts at 1 and is 5 wide.
            geometry.x = (int) std::floor (visible.getX());
            geometry.y = (int) std::floor (visible.getY());
            geometry.width = ceilingToInt (visible.getRight()) - geometry.x;
            geometry.height = ceilingToInt (visible.getBottom()) - geometry.y;

            if (geometry.width <= 1 || geometry.height <= 1)
                return {};

            // Wide blurs are built at half size, which quarters the pixels to process. Radius 9
            // stays at full scale with a box radius of 5 (4.95 rounded); radius 10 is halved and
            // gets 3 (2.75 rounded).
            geometry.scale = radius > halfScaleAboveRadius ? 0.5f : 1.0f;
            geometry.radius = juce::jmax (1, juce::roundToInt (radius * geometry.scale * 0.55f));
            return geometry;
        }

        std::uint64_t blurMaskKey (const juce::Path& path, juce::Point<float> offset, const BlurGeometry& geometry)
        {
            KeyHash hash;

            for (juce::Path::Iterator element (path); element.next();)
            {
                hash.add ((int) element.elementType);

                // Only the points an element type uses are hashed; a closing element has none, so
                // its type alone goes in.
                if (element.elementType == juce::Path::Iterator::closePath)
                    continue;

                hash.add (element.x1);
                hash.add (element.y1);

                if (element.elementType == juce::Path::Iterator::quadraticTo || element.elementType == juce::Path::Iterator::cubicTo)
                {
                    hash.add (element.x2);
                    hash.add (element.y2);
                }

                if (element.elementType == juce::Path::Iterator::cubicTo)
                {
                    hash.add (element.x3);
                    hash.add (element.y3);
                }
            }

            hash.add ((int) path.isUsingNonZeroWinding());
            hash.add (offset.x);
            hash.add (offset.y);
            hash.add (geometry.scale);

            for (const auto value : { geometry.x, geometry.y, geometry.width, geometry.height, geometry.radius })
                hash.add (value);

            return hash.h;
        }

        // Packs two 32-bit halves: background with accent above, scale bits with panel colour
        // below.
        std::uint64_t themeSignature()
        {
            const auto& theme = ThemeManager::instance();
            const auto& palette = theme.effectivePalette;
            const auto high = (std::uint64_t) (palette.bg.getARGB() ^ palette.accent.getARGB());
            const auto low = (std::uint64_t) (bitsOf (theme.scale) ^ palette.panel.getARGB());
            return (high << 32) | low;
        }

        //==============================================================================
        std::optional<juce::Image> BlurMaskCache::find (std::uint64_t key, const BlurGeometry& geometry, std::uint64_t themeSignature)
        {
            const juce::SpinLock::ScopedLockType hold (lock);

            // The stored signature starts at zero, so the first look-up normally just clears an
            // empty cache and records the current theme.
            if (themeSignature != signature)
            {
                signature = themeSignature;
                clearLocked();
            }

            const auto found = index.find (key);
            if (found == index.end())
                return {};

            const auto& entry = *found->second;
            // The key already covers these numbers; comparing them again rejects a colliding key
            // whose mask has another rectangle or blur radius.
            if (entry.x != geometry.x || entry.y != geometry.y || entry.width != geometry.width
                || entry.height != geometry.height || entry.radius != geometry.radius)
                return {};

            // Splicing moves the list node without invalidating iterators, so the index entry
            // stays correct.
            entries.splice (entries.begin(), entries, found->second);
            return entries.front().mask;
        }

        void BlurMaskCache::insert (std::uint64_t key, const BlurGeometry& geometry, const juce::Image& mask)
        {
            // Widened before multiplying, so the product cannot overflow an int.
            const auto maskPixels = (std::int64_t) mask.getWidth() * (std::int64_t) mask.getHeight();
            if (maskPixels > largestCachedMask)
                return;

            const juce::SpinLock::ScopedLockType hold (lock);

            // Another caller may have built the same mask meanwhile (the first insertion wins), or a
            // colliding key holds another geometry: either way the index keeps what it has.
            if (index.count (key) != 0)
                return;

            entries.push_front ({ key, geometry.x, geometry.y, geometry.width, geometry.height, geometry.radius, mask });
            index.emplace (key, entries.begin());
            pixels += maskPixels;

            // The largest mask accepted is an eighth of the pixel limit, so the entry just added
            // at the front always survives this loop. The index entry goes before the list node,
            // because the key is read through a reference into that node.
            while (! entries.empty() && (pixels > maximumPixels || entries.size() > maximumEntries))
            {
                const auto& last = entries.back();
                pixels -= (std::int64_t) last.mask.getWidth() * (std::int64_t) last.mask.getHeight();
                index.erase (last.key);
                entries.pop_back();
            }
        }

        size_t BlurMaskCache::size() const
        {
            const juce::SpinLock::ScopedLockType hold (lock);
            return entries.size();
        }

        std::int64_t BlurMaskCache::pixelCount() const
        {
            const juce::SpinLock::ScopedLockType hold (lock);
            return pixels;
        }

        void BlurMaskCache::clear()
        {
            const juce::SpinLock::ScopedLockType hold (lock);
            clearLocked();
        }

        // The caller must already hold the lock: the spin lock is not re-entrant, so taking it
        // again here would hang. The index goes together with the list because its iterators point
        // into it.
        void BlurMaskCache::clearLocked()
        {
            index.clear();
            entries.clear();
            pixels = 0;
        }

        BlurMaskCache& blurMaskCache() { return UntilShutdown<BlurMaskCache>::get(); }
    }

    namespace
    {
        // Renders the path's coverage into a software image, blurs it there, and converts the
        // result to the platform's native image type for drawing.
        juce::Image buildMask (const juce::Path& path, juce::Point<float> offset, const detail::BlurGeometry& geometry)
        {
            // Each side is at least 3 pixels, however small the scaled rectangle. The size comes
            // from logical pixels, so the display's pixel density plays no part in it.
            juce::Image mask (juce::Image::SingleChannel,
                              juce::jmax (3, juce::roundToInt ((float) geometry.width * geometry.scale)),
                              juce::jmax (3, juce::roundToInt ((float) geometry.height * geometry.scale)),
                              true, juce::SoftwareImageType());
            {
                juce::Graphics mg (mask);
                mg.setColour (juce::Colours::white);
                // The path is first moved so that the rectangle's corner lies at the origin, then
                // scaled. At half scale, a point 40 pixels right of that corner lands at mask
                // column 20.
                mg.fillPath (path, juce::AffineTransform::translation (offset.x - (float) geometry.x, offset.y - (float) geometry.y)
                                       .scaled (geometry.scale));
            }

            boxBlur (mask, geometry.radius, detail::blurPasses);
            return juce::NativeImageType().convert (mask);
        }
    }

    void drawBlurred (juce::Graphics& g, const juce::Path& path, const juce::FillType& fill, float radius,
                      juce::Point<float> offset)
    {
        if (path.isEmpty())
            return;

        const auto geometry = detail::blurGeometryFor (path.getBounds(), offset, radius, g.getClipBounds());
        if (! geometry)
            return;

        auto& cache = detail::blurMaskCache();
        const auto key = detail::blurMaskKey (path, offset, *geometry);
        auto mask = cache.find (key, *geometry, detail::themeSignature());

        if (! mask)
        {
            // Two threads that miss together may both build the mask; each draws its own copy,
            // whichever one the cache keeps.
            mask = buildMask (path, offset, *geometry);
            cache.insert (key, *geometry, *mask);
        }

        g.saveState();
        g.setFillType (fill);
        // The final argument makes the mask act as a stencil for the current fill. Stretching
        // brings a half-size mask back to its full rectangle and absorbs the rounding of its size.
        g.drawImage (*mask, juce::Rectangle<float> ((float) geometry->x, (float) geometry->y,
                                                    (float) geometry->width, (float) geometry->height),
                     juce::RectanglePlacement::stretchToFit, true);
        g.restoreState();
    }
}
