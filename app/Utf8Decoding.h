/** Text from bytes that may be anything (a log line holding a plug-in's file name, a crash record, the
    end of a log cut anywhere), decoded one character at a time: every character in strict UTF-8 is
    kept and every byte that starts none stands for itself alone, so one bad byte never changes how
    the rest of the text reads.

    Strict UTF-8 here is the shortest form of each character, no surrogate and nothing above U+10FFFF,
    as the bounded file readers accept it; the difference is only what becomes of a byte that breaks
    those rules: readers refuse the file, these functions put U+FFFD in its place.
*/
#pragma once

#include <juce_core/juce_core.h>

namespace quelvora::utf8
{
    /** The length of the character at bytes[at] (1 to 4) when it is strict UTF-8 and wholly within
        count; 0 when the byte there starts no such character. */
    size_t characterLength (const unsigned char* bytes, size_t at, size_t count) noexcept;

    /** True when every byte belongs to a character in strict UTF-8. */
    bool isStrict (const void* bytes, size_t count) noexcept;

    /** The bytes as text, character by character: each byte that starts no character becomes U+FFFD,
        and NUL bytes are left out (the framework's strings would end there). */
    juce::String decodeReplacingFaults (const void* bytes, size_t count);

    /** The text with each byte of its own UTF-8 that starts no character replaced by U+FFFD (a string
        made from outside bytes may hold any); the text itself when it has none. */
    juce::String withoutFaults (const juce::String& text);
}
