/** Reading a file from disk that someone other than this process may have put there: a plug-in, a
    worker, another program or a user's mistake. Every file the program reads comes through here, so
    that none can block it (a FIFO nobody writes to), fill its memory (a link to /dev/zero, a huge
    file) or overflow its stack (a document nested deeper than the framework's XML and JSON readers,
    which recurse once per level, can follow).

    A file is opened without blocking and taken only when it is a regular file within the reader's
    size bound; in folders the program writes itself a symbolic link is refused, because the program
    never makes one there. A document is then checked for its nesting before the framework parses it.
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

        /** The bytes as text, decoded as the framework decodes a file's text: UTF-8, or UTF-16 after a
            byte-order mark. */
        juce::String text() const;
    };

    /** Reads the whole of a regular file of at most limit.maxBytes bytes. */
    FileBytes readFile (const juce::File& file, const ReadLimit& limit);

    /** Opens a regular file for streaming, for readers that take a file in parts or whose files are
        larger than any whole-file bound; null when the file is missing (refusal stays empty) or was
        refused (refusal says why). The stream reads the descriptor that was checked, so the file cannot
        be swapped for a FIFO between the check and the reading. */
    std::unique_ptr<juce::InputStream> openFile (const juce::File& file, Links links, juce::String& refusal);

    //==============================================================================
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
