/** Writes protected asset packs, for the asset-pack tool and the tests; the program itself only reads
    them. The faults make packs that break one rule of the format each, for the decoder's negative cases.
*/
#pragma once

#include "assets/QuelvoraProtectedAssets.h"

#include <optional>

namespace quelvora::assetpack
{
    struct PackOptions
    {
        bool gzip = false;
        juce::String key = QuelvoraProtectedAssets::assetKey();

        // Faults, each off by default.
        std::optional<juce::String> magic;         ///< 8 bytes written in place of the format's magic
        std::optional<juce::MemoryBlock> headerPathBytes; ///< written as the header's path; keystream and tag still use the asset path
        std::optional<juce::int32> pathLength;     ///< the path length field, whatever the path's length
        std::optional<juce::int64> declaredSize;   ///< the decoded size field, whatever the content's size
        int tagBytes = QuelvoraProtectedAssets::tagLength; ///< below 32: the file ends inside the tag
        juce::int64 truncateBy = 0;                ///< bytes cut from the end of the file
        juce::int64 trailingBytes = 0;             ///< bytes of 0xA5 added after the payload
        juce::int64 flipPayloadByte = -1;          ///< offset of a stored payload byte to invert
    };

    /** The bytes of a pack holding content under the asset path. */
    juce::MemoryBlock makePack (const juce::String& assetPath, const juce::MemoryBlock& content, const PackOptions& options = {});

    /** Writes makePack's bytes to the file; false when it cannot be written. */
    bool writePack (const juce::File& pack, const juce::String& assetPath, const juce::MemoryBlock& content,
                    const PackOptions& options = {});
}
