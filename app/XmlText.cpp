#include "app/XmlText.h"

#include "app/BoundedFileReading.h"

#include <cstring>

namespace quelvora::xmltext
{
    bool canBeWritten (const juce::String& text)
    {
        const auto* bytes = text.toRawUTF8();

        // Strict UTF-8 leaves no surrogate and nothing above U+10FFFF; the decoding is then exact.
        if (files::findUtf8Fault (bytes, std::strlen (bytes)).isNotEmpty())
            return false;

        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = (juce::uint32) *p;

            if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xfffe || c == 0xffff)
                return false;
        }

        return true;
    }
}
