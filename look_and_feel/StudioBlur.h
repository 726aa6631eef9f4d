/** Soft blurred copies of any path: the glow under a studio knob's value arc, the shadows under studio
    keys and faders, and the shadow plate under the dialog window's close button.

    The blurred alpha masks live in one process-wide least-recently-used cache keyed by a hash of the
    geometry; the fill is applied only when a mask is drawn, so one mask serves every colour. The cache
    empties itself when the theme's base colours or the UI scale change.

    Threading: any thread may draw. The cache's members are guarded by its spin lock, held only for a
    look-up or an insertion; masks are built and blurred outside it, and never written once cached.
*/
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <list>
#include <optional>
#include <unordered_map>

namespace quelvora::studio
{
    /** Paints the path, moved by offset, blurred by about radius logical pixels, with the fill; nothing
        for an empty path, a radius of 0.25 or less, or a shape outside the clip. */
    void drawBlurred (juce::Graphics& g, const juce::Path& path, const juce::FillType& fill, float radius,
                      juce::Point<float> offset);

    namespace detail
    {
        /** Where and how a mask is built: its rectangle in the caller's logical coordinates, the scale
            of its pixels and its box-blur radius in mask pixels. */
        struct BlurGeometry
        {
            int x = 0, y = 0, width = 0, height = 0;
            float scale = 1.0f;
            int radius = 0;
        };

        /** The geometry of a blurred shape whose path has the given bounds, or nothing when there is
            nothing to draw (radius 0.25 or less, nothing visible in the clip, one pixel or less). */
        std::optional<BlurGeometry> blurGeometryFor (juce::Rectangle<float> pathBounds, juce::Point<float> offset,
                                                     float radius, juce::Rectangle<int> clipBounds);

        /** The cache key: a 64-bit hash of the path's elements, its winding rule, the offset and the
            geometry; the fill takes no part. */
        std::uint64_t blurMaskKey (const juce::Path& path, juce::Point<float> offset, const BlurGeometry& geometry);

        /** The signature of what the cached masks depend on: the theme's bg, accent and panel colours
            and the UI scale. */
        std::uint64_t themeSignature();

        class BlurMaskCache
        {
        public:
            struct Entry
            {
                std::uint64_t key = 0;
                int x = 0, y = 0, width = 0, height = 0;
                int radius = 0;
                juce::Image mask; ///< single channel, never written after insertion
            };

            static constexpr std::int64_t largestCachedMask = 3'145'728; ///< pixels; larger masks are rebuilt per call
            static constexpr std::int64_t maximumPixels = 25'165'824;
            static constexpr size_t maximumEntries = 512;

            /** The cached mask of that key and geometry, made most recently used; first empties the
                cache when the signature differs from the cached masks'. */
            std::optional<juce::Image> find (std::uint64_t key, const BlurGeometry& geometry, std::uint64_t themeSignature);

            /** Caches a mask unless its key appeared meanwhile or it is too large, then evicts from the
                least recently used end while over either limit. */
            void insert (std::uint64_t key, const BlurGeometry& geometry, const juce::Image& mask);

            /** For tests and the gallery: the number of masks and their pixels. */
            size_t size() const;
            std::int64_t pixelCount() const;
            void clear();

            // Guarded by lock.
            std::list<Entry> entries; ///< most recently used first
            std::unordered_map<std::uint64_t, std::list<Entry>::iterator> index;
            std::int64_t pixels = 0;
            std::uint64_t signature = 0;
            mutable juce::SpinLock lock;

        private:
            void clearLocked();
        };

        BlurMaskCache& blurMaskCache();
    }
}
