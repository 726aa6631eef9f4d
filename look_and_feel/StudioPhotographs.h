/** The photograph store of the studio renderer: hardware photographs by file name, decoded once and
    kept for the whole process, and scaled copies per pixel width.

    A photograph comes from the embedded resources; only when that gives no picture is the asset
    library asked for it. Names that exist nowhere are remembered as invalid images, so each name is
    looked up at most once.

    Threading: paint code on the message thread; the caches have no lock.
*/
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace quelvora::studio
{
    /** The cached photograph of that file name (the name as asked, case-sensitive); an invalid image
        when it exists nowhere. The reference stays valid until the process ends. */
    const juce::Image& photo (const juce::String& fileName);

    /** The photograph scaled to the given pixel width, its height in proportion; shares its pixels with
        the cache. Invalid when the photograph is missing or the width is 0 or less. */
    juce::Image scaledPhoto (const juce::String& fileName, int width);

    namespace detail
    {
        /** Where photographs come from: the embedded table (BinaryData::getNamedResource's contract),
            then the asset library (a relative path to a full file path, empty when absent). */
        struct PhotoSources
        {
            std::function<const char* (const char* resourceName, int& byteCount)> namedResource;
            std::function<juce::String (const juce::String& relativePath)> findAsset;
        };

        /** The sources in use; tests replace them through ScopedPhotoSources. */
        PhotoSources& photoSources();

        /** Swaps in other photograph sources for its lifetime. */
        class ScopedPhotoSources
        {
        public:
            explicit ScopedPhotoSources (PhotoSources replacement);
            ~ScopedPhotoSources();

        private:
            PhotoSources saved;
            JUCE_DECLARE_NON_COPYABLE (ScopedPhotoSources)
        };

        /** The embedded resource name of a file: '.', '-' and ' ' become '_' ("knob2_dark.png" is
            "knob2_dark_png"). */
        juce::String resourceNameFor (const juce::String& fileName);

        /** The sizes a photograph of the given size passes through on its way to the target width:
            halvings while wider than twice the target, then the final size. */
        std::vector<std::pair<int, int>> scalingSteps (int sourceWidth, int sourceHeight, int width);

        /** The caches themselves: every name ever asked, and "name@width" to scaled copies. */
        std::map<juce::String, juce::Image>& photoCache();
        std::map<juce::String, juce::Image>& scaledPhotoCache();

        /** The scaled-copy cache is emptied wholesale once it holds more than this many entries. */
        constexpr size_t maximumScaledPhotos = 160;
    }
}
