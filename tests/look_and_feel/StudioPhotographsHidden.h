/** Hides some studio photographs (by file name) for its lifetime: the photograph caches start empty and
    the embedded table answers nothing for those names; the caches and sources are put back afterwards. */
#pragma once

#include "look_and_feel/StudioPhotographs.h"

#include <set>

namespace quelvora::test
{
    class HiddenPhotographs
    {
    public:
        explicit HiddenPhotographs (std::set<juce::String> fileNames)
            : savedPhotos (studio::detail::photoCache()), savedScaled (studio::detail::scaledPhotoCache()),
              real (studio::detail::photoSources()), scope (hiding (std::move (fileNames), real))
        {
            /* The caches must be emptied after they were saved: a photograph already loaded would
               otherwise be served without asking the sources, and hiding it would have no effect. */
            studio::detail::photoCache().clear();
            studio::detail::scaledPhotoCache().clear();
        }

        ~HiddenPhotographs()
        {
            studio::detail::photoCache() = savedPhotos;
            studio::detail::scaledPhotoCache() = savedScaled;
        }

    private:
        /* Static, because it runs while the members are still being built. */
        static studio::detail::PhotoSources hiding (std::set<juce::String> fileNames, const studio::detail::PhotoSources& real)
        {
            std::set<juce::String> hidden;
            for (const auto& name : fileNames)
                hidden.insert (studio::detail::resourceNameFor (name));

            /* Both captures are copies, so the lambda depends on no local variable. The second
               source answers an empty path for any name, or a hidden photograph could come back
               from the asset library. */
            return { [hidden, real] (const char* resource, int& size) -> const char*
                     {
                         if (hidden.count (resource) != 0)
                         {
                             size = 0;
                             return nullptr;
                         }
                         return real.namedResource (resource, size);
                     },
                     [] (const juce::String&) { return juce::String(); } };
        }

        std::map<juce::String, juce::Image> savedPhotos, savedScaled;
        /* Must stay declared before scope: members are built in this order, and scope's
           initialiser reads real. */
        studio::detail::PhotoSources real;
        studio::detail::ScopedPhotoSources scope;
    };
}
