/** Text that a CLAP plug-in hands the host (descriptor fields, port, parameter and preset names,
    value texts, log messages, load keys) becomes a juce::String here and nowhere else.

    A plug-in's bytes are not trusted to be UTF-8: the framework's own decoding turns invalid bytes into
    other characters (0xff becomes U+000F), and control characters written into the plug-in database
    make it ill-formed XML 1.0. So the rule is applied once, for every text taken from a plug-in:
    decoded as UTF-8 with each invalid sequence (a stray or missing continuation byte, an overlong
    form, a surrogate, a code point above U+10FFFF) replaced by one U+FFFD per maximal ill-formed
    subpart, every control character (C0, DEL and C1) except tab removed, and the two BMP noncharacters
    U+FFFE and U+FFFF, which XML does not admit either, replaced by U+FFFD.
*/
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace quelvora::clap_host
{
    /** A plug-in's NUL-terminated text as the host stores and shows it; null gives the empty string. */
    juce::String pluginText (const char* text);

    /** The same for a fixed-size buffer that a plug-in filled: read up to its first NUL or its end. */
    juce::String pluginText (const char* buffer, size_t capacity);
}
