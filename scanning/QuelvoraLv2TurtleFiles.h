/** The Turtle files of LV2 bundles, read as hostile before the framework's LV2 host parses them.

    Any user, plug-in or package can put a bundle into an LV2 folder, and every LV2 host of the program
    (the scanner's own, and each scan worker's) reads the manifest of every bundle there when it is made.
    The framework's Turtle reader follows each blank node "[ ]", collection "( )" and graph "{ }" by
    recursing once per level, so a manifest nested some thousand levels deep overflows its stack. Each
    file therefore comes through here first: a regular file within a size bound, strict UTF-8 (shortest
    forms, no NUL), and nested no deeper than a bound as that reader nests it. A refused file is to the
    host one it could not read: a refused manifest leaves its bundle out, a refused data file leaves its
    plug-in without a description, and the rest of the LV2 set is read as before.
*/
#pragma once

#include "app/BoundedFileReading.h"

namespace quelvora::lv2turtle
{
    /** The largest Turtle file an LV2 host reads; the biggest of the Debian plug-in sets are some
        hundred kilobytes. */
    constexpr juce::int64 maxFileBytes = 16 * 1024 * 1024;

    /** The deepest nesting an LV2 host reads: ports, scale points and units nest three or four deep,
        and each level costs the recursive reader only a few small stack frames. */
    constexpr int maxNesting = 64;

    /** Fails when the Turtle text nests blank nodes, collections and graphs deeper than maxDepth, or
        holds a string, IRI or escape at which the framework's reader stops.

        The walk reads the bytes as that reader does (it decodes nothing the walk needs: every byte that
        matters is ASCII, and strict UTF-8 is required beforehand): "#" starts a comment up to the line's
        end, "<" an IRI up to ">", a quote a short string or, tripled, a long one, and a backslash before
        one of the characters that may be escaped in a prefixed name takes that character along. Outside
        these, each "[", "(" and "{" opens a level and each "]", ")" and "}" closes one. The reader opens
        a level only at such a byte, so it never nests deeper than the walk counts. Where the reader
        would stop at a fault inside a string or an IRI, it may go on reading the rest of the token as
        Turtle; such a text is refused rather than followed. */
    juce::Result checkNesting (const char* text, size_t numBytes, int maxDepth);

    /** Reads one Turtle file for an LV2 host: its bytes when it is a regular file within the bound,
        strict UTF-8 and within the nesting bound; otherwise missing, or refused with the reason. */
    quelvora::files::FileBytes readFile (const juce::File& file);

    /** Makes every LV2 host of this process read its Turtle files through readFile. Each refused file
        is logged once, with the scanner's tag; a missing one is the host's own business. */
    void guardHosts();
}
