#include "clap_host/PluginText.h"

#include <cstring>
#include <vector>

namespace quelvora::clap_host
{
    namespace
    {
        constexpr juce::juce_wchar replacementCharacter = 0xfffd;

        /** The lead bytes of well-formed UTF-8 (Unicode's table of well-formed byte sequences): how many
            continuation bytes follow, and the range the first of them must lie in; the later ones lie
            in 0x80..0xbf. Any other byte at the start of a sequence is ill-formed on its own. */
        struct LeadBytes
        {
            unsigned char first, last;
            int continuationBytes;
            unsigned char secondLow, secondHigh;
        };

        constexpr LeadBytes leadTable[] = {
            { 0xc2, 0xdf, 1, 0x80, 0xbf },
            { 0xe0, 0xe0, 2, 0xa0, 0xbf },   // no overlong three-byte forms
            { 0xe1, 0xec, 2, 0x80, 0xbf },
            { 0xed, 0xed, 2, 0x80, 0x9f },   // no surrogates
            { 0xee, 0xef, 2, 0x80, 0xbf },
            { 0xf0, 0xf0, 3, 0x90, 0xbf },   // no overlong four-byte forms
            { 0xf1, 0xf3, 3, 0x80, 0xbf },
            { 0xf4, 0xf4, 3, 0x80, 0x8f },   // nothing above U+10FFFF
        };

        const LeadBytes* leadOf (unsigned char byte)
        {
            for (const auto& row : leadTable)
                if (byte >= row.first && byte <= row.last)
                    return &row;

            return nullptr;
        }

        bool isRemovedControl (juce::juce_wchar c)
        {
            return (c < 0x20 && c != '\t') || (c >= 0x7f && c <= 0x9f);
        }

        void append (std::vector<juce::juce_wchar>& out, juce::juce_wchar c)
        {
            if (isRemovedControl (c))
                return;

            out.push_back (c == 0xfffe || c == 0xffff ? replacementCharacter : c);
        }
    }

    juce::String pluginText (const char* buffer, size_t capacity)
    {
        if (buffer == nullptr)
            return {};

        const auto length = strnlen (buffer, capacity);
        const auto* bytes = reinterpret_cast<const unsigned char*> (buffer);
        std::vector<juce::juce_wchar> decoded;
        decoded.reserve (length + 1);

        for (size_t i = 0; i < length;)
        {
            const auto byte = bytes[i];

            if (byte < 0x80)
            {
                append (decoded, byte);
                ++i;
                continue;
            }

            const auto* lead = leadOf (byte);

            if (lead == nullptr)
            {
                append (decoded, replacementCharacter);
                ++i;
                continue;
            }

            // A sequence that breaks off is replaced as a whole, and decoding goes on at the byte that
            // broke it, which may lead a sequence of its own.
            auto codePoint = (juce::juce_wchar) (byte & (0x7f >> (lead->continuationBytes + 1)));
            auto next = i + 1;
            auto complete = true;

            for (int k = 0; k < lead->continuationBytes; ++k, ++next)
            {
                const auto low = k == 0 ? lead->secondLow : 0x80;
                const auto high = k == 0 ? lead->secondHigh : 0xbf;

                if (next >= length || bytes[next] < low || bytes[next] > high)
                {
                    complete = false;
                    break;
                }

                codePoint = (codePoint << 6) | (bytes[next] & 0x3f);
            }

            append (decoded, complete ? codePoint : replacementCharacter);
            i = next;
        }

        decoded.push_back (0);
        return juce::String (juce::CharPointer_UTF32 (decoded.data()));
    }

    juce::String pluginText (const char* text)
    {
        return pluginText (text, text != nullptr ? std::strlen (text) : 0);
    }
}
