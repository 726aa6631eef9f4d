// The asset key string, mixed into the keystream and the tag of every pack. It is a build setting
// (the CMake cache variable QUELVORA_ASSET_KEY, whose default is the project's own value) and reaches
// the code only here. The scheme is obfuscation, not a secret: anyone with the program can read the
// key out of it. It only ties packs to builds made with the same value. Never log it or show it.
#include "assets/QuelvoraProtectedAssets.h"

#ifndef QUELVORA_ASSET_KEY
 #error "QUELVORA_ASSET_KEY is set by assets/CMakeLists.txt"
#endif

namespace quelvora::QuelvoraProtectedAssets
{
    const juce::String& assetKey()
    {
        static const juce::String key (QUELVORA_ASSET_KEY);
        return key;
    }
}
