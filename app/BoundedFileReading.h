/** Reading a file from disk that someone other than this process may have put there: a plug-in, a
    worker, another program or a user's mistake. Every file the program reads comes through here, so
    that none can block it (a FIFO nobody writes to), fill its memory (a link to /dev/zero, a huge
    file) or overflow its stack (a document nested deeper than the framework's XML and JSON readers,
    which recurse once per level, can follow).

    A file is opened without blocking and taken only when it is a regular file within the reader's
    size bound; in folders the program writes itself a symbolic link is refused, because the program
    never makes one there. Text is decoded strictly: UTF-8 in its shortest form, or UTF-16 after a
    byte-order mark, without surrogates outside pairs, nothing above U+10FFFF and no NUL. The
    framework's own decoding takes an overlong form such as C0 BC for '<', so a check that reads bytes
    and a parser that reads characters would see two different documents; strict text has only one
    reading. A document is then checked for its nesting before the framework parses it.
    A file that fails any check comes back with a refusal text, and its caller treats it like a file
    that does not parse and logs the refusal once, with its own subsystem's tag. A file that is not
    there is no refusal: most of the files the program reads are optional.
*/
#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace quelvora::files
{
    //==============================================================================
    /** Whether a reader may reach a file through a symbolic link. */
    enum class Links
    {
        follow, ///< files the user provides (themes, language catalogues, manifests, fonts): the target must be a regular file
        refuse  ///< folders the program writes itself (the plug-in database, crash store, caches, worker results)
    };

    /** How much of a file a reader takes at most, and how it may reach the file. */
    struct ReadLimit
    {
        juce::int64 maxBytes;
        Links links;
    };

    /** A read limit for a document, with the deepest nesting its format can need: of elements in XML
        (the root is level 1), of arrays and objects in JSON (the top-level value is level 1). */
    struct DocumentLimit
    {
        ReadLimit read;
        int maxDepth;
    };

    //==============================================================================
    /** What came of reading a whole file. */
    struct FileBytes
    {
        juce::MemoryBlock bytes;

        /** Nothing is at the path (or a followed link leads nowhere). */
        bool missing = false;

        /** Why the file was not read; empty when it was read or is missing. */
        juce::String refusal;

        bool wasRead() const noexcept { return ! missing && refusal.isEmpty(); }
    };

    /** What came of reading a whole file as text. */
    struct FileText
    {
        juce::String text;

        /** Nothing is at the path (or a followed link leads nowhere). */
        bool missing = false;

        /** Why the file was not read or its bytes are not text; empty when it was read or is missing. */
        juce::String refusal;

        bool wasRead() const noexcept { return ! missing && refusal.isEmpty(); }
    };

    /** Text decoded from bytes, or the first fault that stopped the decoding. */
    struct DecodedText
    {
        juce::String text;

        /** What is wrong with the bytes and at which byte; empty when they were decoded. */
        juce::String fault;
    };

    /** Reads the whole of a regular file of at most limit.maxBytes bytes. */
    FileBytes readFile (const juce::File& file, const ReadLimit& limit);

    /** Reads the whole of a regular file of at most limit.maxBytes bytes and decodes it with decodeText;
        bytes that are not text are a refusal that names the file. */
    FileText readTextFile (const juce::File& file, const ReadLimit& limit);

    /** The one decoding of text from outside the program: UTF-8 (a byte-order mark is dropped), or
        UTF-16 of either byte order after its byte-order mark. Refuses a sequence longer than its
        character needs, a surrogate that is not half of a UTF-16 pair, a character above U+10FFFF, a
        byte that starts no character, a sequence cut short and a NUL. */
    DecodedText decodeText (const void* data, size_t numBytes);

    /** Where UTF-8 bytes first break the rules of decodeText, described with the byte it starts at;
        empty when they keep them all. */
    juce::String findUtf8Fault (const char* utf8, size_t numBytes);

    /** Opens a regular file for streaming, for readers that take a file in parts or whose files are
        larger than any whole-file bound; null when the file is missing (refusal stays empty) or was
        refused (refusal says why). The stream reads the descriptor that was checked, so the file cannot
        be swapped for a FIFO between the check and the reading. */
    std::unique_ptr<juce::InputStream> openFile (const juce::File& file, Links links, juce::String& refusal);

    //==============================================================================
    /** Both checks first hold the text's own UTF-8 to the rules of decodeText (a string made from a
        plug-in's bytes may hold anything), so that every byte they step over is a character the
        framework's reader steps over too. */

    /** Fails when the XML text nests elements deeper than maxDepth, or holds what none of the program's
        formats uses and the framework's reader would follow further than this check: a DOCTYPE or
        ENTITY declaration, a reference to a named entity other than the five predefined ones, or markup
        that is not well formed before the root element ends. Comments, CDATA sections, processing
        instructions and quoted attribute values do not count; a self-closing element nests no deeper
        than its own level. */
    juce::Result checkXmlNesting (const juce::String& text, int maxDepth);

    /** Fails when the JSON text nests arrays and objects deeper than maxDepth; brackets inside strings,
        escaped quotes included, do not count. */
    juce::Result checkJsonNesting (const juce::String& text, int maxDepth);

    //==============================================================================
    /** A parsed XML document: the root, or null when the text was refused (refusal says why: too deep,
        or markup the check does not take) or when the framework's reader found no document in it
        (refusal stays empty, as for a missing file). */
    struct ParsedXml
    {
        std::unique_ptr<juce::XmlElement> root;
        juce::String refusal;
    };

    /** A parsed JSON document: the value, or void when the text was refused (refusal says why) or is
        not JSON whose top level is an object or an array. */
    struct ParsedJson
    {
        juce::var value;
        juce::String refusal;
    };

    ParsedXml parseXmlText (const juce::String& text, int maxDepth);
    ParsedXml parseXmlFile (const juce::File& file, const DocumentLimit& limit);

    ParsedJson parseJsonText (const juce::String& text, int maxDepth);
    ParsedJson parseJsonFile (const juce::File& file, const DocumentLimit& limit);
}
