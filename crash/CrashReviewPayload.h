/** The pieces of a crash report's review payload that the payload and its tests share: reading the
    bytes of a record or a log as text, the value of a record line, and the tail of the process log.
*/
#pragma once

#include <juce_core/juce_core.h>

namespace quelvora::crashpayload
{
    /** A crash record is read only when it holds 1 to this many bytes. */
    constexpr juce::int64 maxRecordBytes = 16384;

    /** At most this many bytes from the end of the process log join the record. */
    constexpr juce::int64 maxLogTailBytes = 24576;

    /** The payload's "log" member is cut to this many bytes of UTF-8. */
    constexpr size_t maxLogBytes = 49152;

    /** Bytes as text, character by character: each character in strict UTF-8 (shortest form, no
        surrogate, at most U+10FFFF) is kept, each byte that starts none becomes U+FFFD, NUL bytes are
        left out and a leading byte-order mark is dropped. */
    juce::String decodeText (const void* bytes, size_t count);

    /** The trimmed rest of the first line (split at LF, CR LF or CR) that begins with the label; empty
        when no line does. */
    juce::String field (const juce::String& text, const char* label);

    /** The end of a process log: the whole file when it holds at most maxLogTailBytes, else its last
        maxLogTailBytes without the partial first line and without continuation bytes at the new start.
        Empty when the file cannot be read. */
    juce::String logTail (const juce::File& log);

    /** The text cut to at most maxBytes of UTF-8, never inside a character. */
    juce::String cutToUtf8Bytes (const juce::String& text, size_t maxBytes);
}
