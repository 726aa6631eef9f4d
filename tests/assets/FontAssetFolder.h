/** A temporary working folder with an "Assets/Font" folder in it (or in one of its ancestors), where
    font files are looked for when a font is missing from the embedded resources. The previous working
    folder comes back and the folder is removed on destruction. */
#pragma once

#include "tests/support/ScannerProcess.h"

#include <juce_core/juce_core.h>

namespace quelvora::test
{
    class FontAssetFolder
    {
    public:
        /** Makes a chain of `depth` nested folders below a temporary root and works in the deepest. */
        explicit FontAssetFolder (int depth = 0)
            : root (makeTemporaryFolder ("quelvora-font-assets").string()),
              previousWorkingFolder (juce::File::getCurrentWorkingDirectory())
        {
            working = root;
            for (int i = depth; i > 0; --i)
                working = working.getChildFile ("level" + juce::String (i));
            working.createDirectory();
            working.setAsCurrentWorkingDirectory();
        }

        ~FontAssetFolder()
        {
            previousWorkingFolder.setAsCurrentWorkingDirectory();
            root.deleteRecursively();
        }

        /** The working folder's ancestor `levelsUp` folders up (0: the working folder itself). */
        juce::File folder (int levelsUp) const
        {
            auto result = working;
            for (int i = 0; i < levelsUp; ++i)
                result = result.getParentDirectory();
            return result;
        }

        /** Writes a font file into the Assets/Font folder of the given ancestor and returns it. */
        juce::File put (const juce::String& fileName, const juce::MemoryBlock& bytes, int levelsUp = 0) const
        {
            const auto file = folder (levelsUp).getChildFile ("Assets").getChildFile ("Font").getChildFile (fileName);
            file.getParentDirectory().createDirectory();
            file.replaceWithData (bytes.getData(), bytes.getSize());
            return file;
        }

        /** The bytes of one of the fonts the build took from the system. */
        static juce::MemoryBlock builtFont (const juce::String& fileName)
        {
            juce::MemoryBlock bytes;
            juce::File (QUELVORA_TEST_RESOURCE_DIR).getChildFile (fileName).loadFileAsData (bytes);
            return bytes;
        }

        FontAssetFolder (const FontAssetFolder&) = delete;
        FontAssetFolder& operator= (const FontAssetFolder&) = delete;

    private:
        juce::File root, working;
        juce::File previousWorkingFolder;
    };
}
