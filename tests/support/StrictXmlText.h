/** A strict check of XML 1.0 text, stricter than the framework's reader (which takes "&#1;" and stray
    bytes): the bytes are well-formed UTF-8, and every character, written out or as a numeric character
    reference, is one that XML 1.0 admits (tab, LF, CR, U+0020..U+D7FF, U+E000..U+FFFD,
    U+10000..U+10FFFF). It decodes on its own, by the bit patterns of UTF-8, so that it can catch the
    host's text rules rather than share their mistakes.
*/
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quelvora::test
{
    inline bool isXmlCharacter (uint32_t c)
    {
        return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd)
            || (c >= 0x10000 && c <= 0x10ffff);
    }

    /** The code points of UTF-8 text, or nothing with the problem set when it is not well-formed. */
    inline std::optional<std::u32string> decodeStrictUtf8 (const std::string& text, std::string& problem)
    {
        std::u32string decoded;

        for (size_t i = 0; i < text.size();)
        {
            const auto lead = (unsigned char) text[i];
            const int length = lead < 0x80 ? 1 : (lead & 0xe0) == 0xc0 ? 2 : (lead & 0xf0) == 0xe0 ? 3 : (lead & 0xf8) == 0xf0 ? 4 : 0;

            if (length == 0 || i + (size_t) length > text.size())
            {
                problem = "ill-formed UTF-8 at byte " + std::to_string (i);
                return {};
            }

            uint32_t c = length == 1 ? lead : (uint32_t) (lead & (0xff >> (length + 1)));

            for (int k = 1; k < length; ++k)
            {
                const auto next = (unsigned char) text[i + (size_t) k];

                if ((next & 0xc0) != 0x80)
                {
                    problem = "a broken UTF-8 sequence at byte " + std::to_string (i);
                    return {};
                }

                c = (c << 6) | (next & 0x3f);
            }

            constexpr uint32_t smallestOfLength[] = { 0, 0, 0x80, 0x800, 0x10000 };

            if (c < smallestOfLength[length] || (c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff)
            {
                problem = "an overlong, surrogate or too large UTF-8 sequence at byte " + std::to_string (i);
                return {};
            }

            decoded.push_back (c);
            i += (size_t) length;
        }

        return decoded;
    }

    /** The first thing in the text that strict XML 1.0 refuses, or nothing. */
    inline std::optional<std::string> strictXmlProblem (const std::string& text)
    {
        std::string problem;
        const auto decoded = decodeStrictUtf8 (text, problem);

        if (! decoded.has_value())
            return problem;

        for (size_t i = 0; i < decoded->size(); ++i)
            if (! isXmlCharacter ((*decoded)[i]))
                return "the character " + std::to_string ((*decoded)[i]) + " at character " + std::to_string (i);

        for (auto at = text.find ("&#"); at != std::string::npos; at = text.find ("&#", at + 2))
        {
            const auto hex = at + 2 < text.size() && text[at + 2] == 'x';
            const auto digitsStart = at + (hex ? 3 : 2);
            const auto end = text.find (';', digitsStart);
            const auto digits = end != std::string::npos ? text.substr (digitsStart, end - digitsStart) : std::string();

            if (digits.empty() || digits.size() > 8
                || digits.find_first_not_of (hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
                return "a malformed character reference at byte " + std::to_string (at);

            if (const auto value = std::stoul (digits, nullptr, hex ? 16 : 10); ! isXmlCharacter ((uint32_t) value))
                return "the character reference " + text.substr (at, end - at + 1) + " at byte " + std::to_string (at);
        }

        return {};
    }
}
