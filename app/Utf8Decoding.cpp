/*
 * Decodes bytes one character at a time and replaces whatever is not strict UTF-8. characterLength
 * alone decides what counts as a character: isStrict steps by its result and stops at the first 0,
 * while decodeReplacingFaults copies the character or writes U+FFFD and moves on one byte.
 * withoutFaults decodes only when isStrict fails.
 */
#include "app/Utf8Decoding.h"

#include <string>

namespace quelvora::utf8
{
    namespace
    {
        constexpr char replacementCharacter[] = "\xef\xbf\xbd";

        bool isContinuation (unsigned char byte) noexcept { return (byte & 0xc0) == 0x80; }
    }

    size_t characterLength (const unsigned char* bytes, size_t at, size_t count) noexcept
    {
        const auto lead = bytes[at];

        if (lead < 0x80)
            return 1;

        size_t length = 0;
        unsigned char low = 0x80, high = 0xbf;   // the allowed range of the second byte

        // The narrowed second-byte ranges shut out longer forms than needed (e0 80 80), surrogates
        // (ed a0 80) and values above U+10FFFF (f4 90 80 80). 0xed must be tested before the e1 to
        // ef range, which would accept it with the full range.
        if (lead >= 0xc2 && lead <= 0xdf)      { length = 2; }
        else if (lead == 0xe0)                 { length = 3; low = 0xa0; }
        else if (lead == 0xed)                 { length = 3; high = 0x9f; }
        else if (lead >= 0xe1 && lead <= 0xef) { length = 3; }
        else if (lead == 0xf0)                 { length = 4; low = 0x90; }
        else if (lead == 0xf4)                 { length = 4; high = 0x8f; }
        else if (lead >= 0xf1 && lead <= 0xf3) { length = 4; }
        else                                   { return 0; }

        // The length test comes first, so bytes[at + 1] is not read past count.
        if (count - at < length || bytes[at + 1] < low || bytes[at + 1] > high)
            return 0;

        for (size_t k = 2; k < length; ++k)
            if (! isContinuation (bytes[at + k]))
                return 0;

        return length;
    }

    bool isStrict (const void* data, size_t count) noexcept
    {
        auto* bytes = static_cast<const unsigned char*> (data);

        for (size_t i = 0; i < count;)
        {
            const auto length = characterLength (bytes, i, count);

            if (length == 0)
                return false;

            i += length;
        }

        return true;
    }

    juce::String decodeReplacingFaults (const void* data, size_t count)
    {
        auto* bytes = static_cast<const unsigned char*> (data);
        std::string text;
        text.reserve (count + 16);

        for (size_t i = 0; i < count;)
        {
            if (bytes[i] == 0)
            {
                ++i;
                continue;
            }

            if (const auto length = characterLength (bytes, i, count); length > 0)
            {
                text.append (reinterpret_cast<const char*> (bytes + i), length);
                i += length;
            }
            else
            {
                // Moving on by one byte lets the next byte be judged afresh: e2 82 41 becomes two
                // U+FFFD and then A.
                text.append (replacementCharacter, 3);
                ++i;
            }
        }

        return juce::String::fromUTF8 (text.data(), (int) text.size());
    }

    juce::String withoutFaults (const juce::String& text)
    {
        const auto* bytes = text.toRawUTF8();
        const auto count = text.getNumBytesAsUTF8();

        return isStrict (bytes, count) ? text : decodeReplacingFaults (bytes, count);
    }
}
