#include "app/BoundedFileReading.h"
#include "app/Utf8Decoding.h"

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include <strings.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quelvora::files
{
    namespace
    {
        /** Bytes asked of the kernel per read call while a whole file is read. */
        constexpr size_t readChunkBytes = 65536;

        /** An open descriptor that closes itself. */
        struct Descriptor
        {
            int fd = -1;

            Descriptor() = default;
            explicit Descriptor (int d) noexcept : fd (d) {}
            Descriptor (Descriptor&& other) noexcept : fd (std::exchange (other.fd, -1)) {}
            Descriptor& operator= (Descriptor&& other) noexcept { std::swap (fd, other.fd); return *this; }
            ~Descriptor() { if (fd >= 0) ::close (fd); }
        };

        /** The result of opening: a descriptor of a regular file and its size, or missing, or a refusal. */
        struct Opened
        {
            Descriptor descriptor;
            juce::int64 size = 0;
            bool missing = false;
            juce::String refusal;
        };

        /** Opens without blocking, so that a FIFO or a device cannot hold the caller up, and checks
            through the descriptor itself that it is a regular file. */
        Opened openRegular (const juce::File& file, Links links)
        {
            Opened opened;
            const auto path = file.getFullPathName();

            if (path.isEmpty())
            {
                opened.missing = true;
                return opened;
            }

            auto flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

            if (links == Links::refuse)
                flags |= O_NOFOLLOW;

            int fd;

            do
                fd = ::open (path.toRawUTF8(), flags);
            while (fd < 0 && errno == EINTR);

            if (fd < 0)
            {
                const auto error = errno;

                if (error == ENOENT || error == ENOTDIR)
                    opened.missing = true;
                else if (error == ELOOP && links == Links::refuse)
                    opened.refusal = path + " is a symbolic link where only the program's own files belong";
                else
                    opened.refusal = path + " could not be opened: " + juce::String (std::strerror (error));

                return opened;
            }

            opened.descriptor = Descriptor (fd);
            struct stat info {};

            if (::fstat (fd, &info) != 0)
                opened.refusal = path + " could not be examined: " + juce::String (std::strerror (errno));
            else if (! S_ISREG (info.st_mode))
                opened.refusal = path + " is not a regular file";
            else
                opened.size = (juce::int64) info.st_size;

            return opened;
        }

        /** A stream over a descriptor that openRegular checked. */
        class RegularFileStream final : public juce::InputStream
        {
        public:
            RegularFileStream (Descriptor d, juce::int64 size) : descriptor (std::move (d)), totalLength (size) {}

            juce::int64 getTotalLength() override { return totalLength; }
            juce::int64 getPosition() override { return position; }
            bool isExhausted() override { return position >= totalLength; }

            int read (void* destination, int maxBytes) override
            {
                if (maxBytes <= 0)
                    return 0;

                ssize_t got;

                do
                    got = ::read (descriptor.fd, destination, (size_t) maxBytes);
                while (got < 0 && errno == EINTR);

                if (got <= 0)
                    return 0;

                position += got;
                return (int) got;
            }

            bool setPosition (juce::int64 newPosition) override
            {
                if (newPosition < 0 || ::lseek (descriptor.fd, (off_t) newPosition, SEEK_SET) < 0)
                    return false;

                position = newPosition;
                return true;
            }

        private:
            Descriptor descriptor;
            juce::int64 totalLength;
            juce::int64 position = 0;
        };

        //==============================================================================
        /** Walks XML text as the framework's reader walks it, as far as the root element reaches, and
            fails wherever the reader would nest deeper than allowed or where it would take a path this
            walk does not follow. The framework's reader accepts more than well-formed XML, and some of
            what it accepts (an entity name that runs to the next semicolon, a tag that ends at a stray
            character) would let it see elements where a simpler walk sees attribute text; such text is
            refused here instead of imitated. None of the program's formats holds it.

            The contract, which the tests check against the framework's own reader: whatever text this
            walk passes, the framework builds no element deeper than maxDepth from it. */
        class XmlNestingWalk
        {
        public:
            XmlNestingWalk (const juce::String& text, int maxDepthToUse)
                : begin (text.toRawUTF8()), p (begin), maxDepth (maxDepthToUse)
            {
            }

            juce::Result run()
            {
                // Before the root: white space, comments, processing instructions (the XML header among
                // them). The reader's white space includes characters beyond ASCII, depending on the
                // locale, so any character here is stepped over as if it were white space: where the
                // reader would stop instead, it finds no root and nests nothing.
                for (;;)
                {
                    if (! skipSpaceCommentsAndInstructions())
                        return failure;

                    if (*p == 0)
                        return juce::Result::ok();

                    if (*p == '<')
                        break;

                    ++p;
                }

                // The reader takes a document type declaration, and the entities it defines, only here.
                if (p[1] == '!')
                {
                    fail ("holds a declaration (DOCTYPE, ENTITY or other)");
                    return failure;
                }

                int depth = 0;

                for (;;)
                {
                    if (! readElementStart (depth))
                        return failure;

                    if (depth == 0)
                        return juce::Result::ok(); // the root ended: the reader ignores what follows

                    if (! readContentUntilTag (depth))
                        return failure;

                    if (depth == 0)
                        return juce::Result::ok();
                }
            }

        private:
            const char* const begin;
            const char* p;
            const int maxDepth;
            juce::Result failure = juce::Result::ok();
            bool skippedInstruction = false;

            bool fail (const juce::String& message)
            {
                failure = juce::Result::fail (message + " at byte " + juce::String ((juce::int64) (p - begin)));
                return false;
            }

            static bool isSpace (char c) noexcept { return c == ' ' || (c >= 9 && c <= 13); }

            static bool isNameChar (char c) noexcept
            {
                return isNameStartChar (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
            }

            /** The reader takes a name of any name characters, but an element or attribute name that
                starts with a digit, '-' or '.' is no XML name, and the framework's element refuses it. */
            static bool isNameStartChar (char c) noexcept
            {
                return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
            }

            bool startsWith (const char* token) const noexcept { return std::strncmp (p, token, std::strlen (token)) == 0; }

            /** Moves past the terminator that follows, or fails. */
            bool skipPast (const char* terminator, const char* what)
            {
                const auto* found = std::strstr (p, terminator);

                if (found == nullptr)
                    return fail ("holds an unterminated " + juce::String (what));

                p = found + std::strlen (terminator);
                return true;
            }

            /** What the reader skips between tokens: white space, comments, processing instructions;
                skippedInstruction tells whether an instruction was among them. */
            bool skipSpaceCommentsAndInstructions()
            {
                skippedInstruction = false;

                for (;;)
                {
                    while (isSpace (*p))
                        ++p;

                    if (startsWith ("<!--"))
                    {
                        p += 4;

                        if (! skipPast ("-->", "comment"))
                            return false;
                    }
                    else if (startsWith ("<?"))
                    {
                        p += 2;
                        skippedInstruction = true;

                        if (! skipPast ("?>", "processing instruction"))
                            return false;
                    }
                    else
                    {
                        return true;
                    }
                }
            }

            /** A reference after '&': one of the five predefined entities or a character reference, the
                only ones the framework resolves without a declaration. */
            bool skipReference()
            {
                ++p;

                for (const auto* name : { "amp;", "lt;", "gt;", "quot;", "apos;" })
                {
                    if (::strncasecmp (p, name, std::strlen (name)) == 0)
                    {
                        p += std::strlen (name);
                        return true;
                    }
                }

                if (*p == '#')
                {
                    ++p;
                    const bool hex = *p == 'x' || *p == 'X';
                    const auto maxDigits = hex ? 8 : 12;

                    if (hex)
                        ++p;

                    int digits = 0;

                    while (hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *p) >= 0
                               : (*p >= '0' && *p <= '9'))
                    {
                        ++p;

                        if (++digits > maxDigits)
                            return fail ("holds an overlong character reference");
                    }

                    if (digits > 0 && *p == ';')
                    {
                        ++p;
                        return true;
                    }
                }

                return fail ("refers to an entity that is not predefined");
            }

            /** The rest of a tag after '<': name, attributes, and its end. Opens a level for "<name>",
                and leaves the level as it was for "<name/>". */
            bool readElementStart (int& depth)
            {
                ++p;

                if (depth + 1 > maxDepth)
                    return fail ("nests elements deeper than " + juce::String (maxDepth) + " levels");

                if (! isNameChar (*p))
                    return fail ("has a tag without a name");

                if (! isNameStartChar (*p))
                    return fail ("has a tag whose name is no XML name");

                while (isNameChar (*p))
                    ++p;

                for (;;)
                {
                    if (! skipSpaceCommentsAndInstructions())
                        return false;

                    if (p[0] == '/' && p[1] == '>')
                    {
                        p += 2;
                        return true;
                    }

                    if (*p == '>')
                    {
                        ++p;
                        ++depth;
                        return true;
                    }

                    if (! isNameStartChar (*p))
                        return fail ("is not well-formed inside a tag");

                    while (isNameChar (*p))
                        ++p;

                    if (! skipSpaceCommentsAndInstructions())
                        return false;

                    if (*p != '=')
                        return fail ("has an attribute without a value");

                    ++p;

                    if (! skipSpaceCommentsAndInstructions())
                        return false;

                    const auto quote = *p;

                    if (quote != '"' && quote != '\'')
                        return fail ("has an unquoted attribute value");

                    ++p;

                    while (*p != quote)
                    {
                        if (*p == 0)
                            return fail ("has an unterminated attribute value");

                        if (*p == '&')
                        {
                            if (! skipReference())
                                return false;
                        }
                        else
                        {
                            ++p;
                        }
                    }

                    ++p;
                }
            }

            /** An element's content up to the next element start, or up to and past end tags while they
                close levels; leaves p at the '<' of an element start unless the root was closed. */
            bool readContentUntilTag (int& depth)
            {
                for (;;)
                {
                    if (! skipSpaceCommentsAndInstructions())
                        return false;

                    const auto c = *p;

                    if (c == 0)
                        return fail ("ends inside an element");

                    // The reader steps back over the instruction to read the text and stops at the
                    // instruction again: it never ends.
                    if (skippedInstruction && c != '<')
                        return fail ("has text after a processing instruction inside an element");

                    if (c == '&')
                    {
                        if (! skipReference())
                            return false;

                        continue;
                    }

                    if (c != '<')
                    {
                        ++p;
                        continue;
                    }

                    if (p[1] == '/')
                    {
                        if (! skipPast (">", "end tag"))
                            return false;

                        if (--depth == 0)
                            return true;

                        continue;
                    }

                    if (startsWith ("<![CDATA["))
                    {
                        p += 9;

                        if (! skipPast ("]]>", "CDATA section"))
                            return false;

                        continue;
                    }

                    if (p[1] == '!')
                        return fail ("holds a declaration (DOCTYPE, ENTITY or other)");

                    return true;
                }
            }
        };
    }

    namespace
    {
        /** Reads a document file and parses its text; a refusal of the text names the file. */
        template <typename Parsed, typename ParseText>
        Parsed parseDocumentFile (const juce::File& file, const DocumentLimit& limit, ParseText parseText)
        {
            const auto read = readTextFile (file, limit.read);
            Parsed parsed;

            if (! read.wasRead())
            {
                parsed.refusal = read.refusal;
                return parsed;
            }

            parsed = parseText (read.text, limit.maxDepth);

            if (parsed.refusal.isNotEmpty())
                parsed.refusal = file.getFullPathName() + " " + parsed.refusal;

            return parsed;
        }
    }

    //==============================================================================
    juce::String findUtf8Fault (const char* utf8, size_t numBytes)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*> (utf8);

        for (size_t i = 0; i < numBytes;)
        {
            if (bytes[i] == 0)
                return "holds a NUL character at byte " + juce::String ((juce::int64) i);

            const auto length = utf8::characterLength (bytes, i, numBytes);

            if (length == 0)
                return "is not UTF-8 in its shortest form at byte " + juce::String ((juce::int64) i);

            i += length;
        }

        return {};
    }

    DecodedText decodeText (const void* data, size_t numBytes)
    {
        DecodedText decoded;
        const auto* bytes = static_cast<const juce::uint8*> (data);

        if (numBytes == 0)
            return decoded;

        const auto bigEndian = numBytes >= 2 && bytes[0] == 0xfe && bytes[1] == 0xff;
        const auto littleEndian = numBytes >= 2 && bytes[0] == 0xff && bytes[1] == 0xfe;

        if (bigEndian || littleEndian)
        {
            if (numBytes % 2 != 0)
            {
                decoded.fault = "ends inside a UTF-16 unit at byte " + juce::String ((juce::int64) numBytes - 1);
                return decoded;
            }

            const auto unitAt = [&] (size_t at)
            {
                return bigEndian ? (juce::uint32) ((bytes[at] << 8) | bytes[at + 1])
                                 : (juce::uint32) ((bytes[at + 1] << 8) | bytes[at]);
            };

            std::vector<juce::juce_wchar> characters;
            characters.reserve (numBytes / 2);

            for (size_t at = 2; at < numBytes; at += 2)
            {
                auto c = unitAt (at);

                if (c == 0)
                {
                    decoded.fault = "holds a NUL character at byte " + juce::String ((juce::int64) at);
                    return decoded;
                }

                if (c >= 0xd800 && c <= 0xdfff)
                {
                    const auto low = c <= 0xdbff && at + 4 <= numBytes ? unitAt (at + 2) : 0u;

                    if (low < 0xdc00 || low > 0xdfff)
                    {
                        decoded.fault = "holds a surrogate outside a UTF-16 pair at byte " + juce::String ((juce::int64) at);
                        return decoded;
                    }

                    c = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
                    at += 2;
                }

                characters.push_back ((juce::juce_wchar) c);
            }

            characters.push_back (0);
            decoded.text = juce::String (juce::CharPointer_UTF32 (characters.data()));
            return decoded;
        }

        const auto* start = reinterpret_cast<const char*> (bytes);

        if (numBytes >= 3 && juce::CharPointer_UTF8::isByteOrderMark (start))
        {
            start += 3;
            numBytes -= 3;
        }

        decoded.fault = findUtf8Fault (start, numBytes);

        // Strict UTF-8 is the string's own form: the bytes are taken as they are.
        if (decoded.fault.isEmpty() && numBytes > 0)
            decoded.text = juce::String (juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (start + numBytes));

        return decoded;
    }

    FileBytes readFile (const juce::File& file, const ReadLimit& limit)
    {
        FileBytes result;
        auto opened = openRegular (file, limit.links);
        result.missing = opened.missing;
        result.refusal = opened.refusal;

        if (! result.wasRead())
            return result;

        if (opened.size > limit.maxBytes)
        {
            result.refusal = file.getFullPathName() + " is larger than " + juce::String (limit.maxBytes) + " bytes";
            return result;
        }

        // The file may still grow while it is read: whatever it holds beyond the bound is never taken.
        juce::MemoryOutputStream out ((size_t) opened.size);
        juce::HeapBlock<char> chunk (readChunkBytes);

        for (;;)
        {
            const auto got = ::read (opened.descriptor.fd, chunk, readChunkBytes);

            if (got < 0 && errno == EINTR)
                continue;

            if (got < 0)
            {
                result.refusal = file.getFullPathName() + " could not be read: " + juce::String (std::strerror (errno));
                return result;
            }

            if (got == 0)
                break;

            if ((juce::int64) out.getDataSize() + got > limit.maxBytes)
            {
                result.refusal = file.getFullPathName() + " is larger than " + juce::String (limit.maxBytes) + " bytes";
                return result;
            }

            out.write (chunk, (size_t) got);
        }

        result.bytes = out.getMemoryBlock();
        return result;
    }

    FileText readTextFile (const juce::File& file, const ReadLimit& limit)
    {
        const auto read = readFile (file, limit);
        FileText result;
        result.missing = read.missing;
        result.refusal = read.refusal;

        if (! read.wasRead())
            return result;

        auto decoded = decodeText (read.bytes.getData(), read.bytes.getSize());

        if (decoded.fault.isNotEmpty())
            result.refusal = file.getFullPathName() + " " + decoded.fault;
        else
            result.text = std::move (decoded.text);

        return result;
    }

    std::unique_ptr<juce::InputStream> openFile (const juce::File& file, Links links, juce::String& refusal)
    {
        auto opened = openRegular (file, links);
        refusal = opened.refusal;

        if (opened.missing || refusal.isNotEmpty())
            return {};

        return std::make_unique<RegularFileStream> (std::move (opened.descriptor), opened.size);
    }

    //==============================================================================
    namespace
    {
        /** Fails when the string's own bytes are not strict UTF-8, where a walk over bytes and the
            framework's reader over characters would part ways. */
        juce::Result checkStrictText (const juce::String& text)
        {
            // The string's own byte count decodes as it counts, and stops at a byte it decodes as 0.
            const auto* bytes = text.toRawUTF8();
            const auto fault = findUtf8Fault (bytes, std::strlen (bytes));
            return fault.isEmpty() ? juce::Result::ok() : juce::Result::fail (fault);
        }
    }

    juce::Result checkXmlNesting (const juce::String& text, int maxDepth)
    {
        if (const auto strict = checkStrictText (text); strict.failed())
            return strict;

        return XmlNestingWalk (text, maxDepth).run();
    }

    juce::Result checkJsonNesting (const juce::String& text, int maxDepth)
    {
        if (const auto strict = checkStrictText (text); strict.failed())
            return strict;

        // The framework's reader reads one top-level array or object and ignores what follows it; a
        // string starts at either quote and a backslash takes the next character whatever it is.
        const auto* begin = text.toRawUTF8();
        int depth = 0;

        for (const auto* p = begin; *p != 0; ++p)
        {
            const auto c = *p;

            if (c == '"' || c == '\'')
            {
                for (++p; *p != c; ++p)
                {
                    if (*p == 0)
                        return juce::Result::ok(); // an unterminated string: the reader fails there

                    if (*p == '\\' && *++p == 0)
                        return juce::Result::ok();
                }
            }
            else if (c == '[' || c == '{')
            {
                if (++depth > maxDepth)
                    return juce::Result::fail ("nests arrays and objects deeper than " + juce::String (maxDepth)
                                               + " levels at byte " + juce::String ((juce::int64) (p - begin)));
            }
            else if (c == ']' || c == '}')
            {
                if (--depth <= 0)
                    return juce::Result::ok();
            }
        }

        return juce::Result::ok();
    }

    //==============================================================================
    ParsedXml parseXmlText (const juce::String& text, int maxDepth)
    {
        ParsedXml parsed;
        const auto check = checkXmlNesting (text, maxDepth);

        if (check.failed())
            parsed.refusal = check.getErrorMessage();
        else
            parsed.root = juce::parseXML (text);

        return parsed;
    }

    ParsedJson parseJsonText (const juce::String& text, int maxDepth)
    {
        ParsedJson parsed;
        const auto check = checkJsonNesting (text, maxDepth);

        if (check.failed())
            parsed.refusal = check.getErrorMessage();
        else if (juce::JSON::parse (text, parsed.value).failed())
            parsed.value = juce::var();

        return parsed;
    }

    ParsedXml parseXmlFile (const juce::File& file, const DocumentLimit& limit)
    {
        return parseDocumentFile<ParsedXml> (file, limit, parseXmlText);
    }

    ParsedJson parseJsonFile (const juce::File& file, const DocumentLimit& limit)
    {
        return parseDocumentFile<ParsedJson> (file, limit, parseJsonText);
    }
}
