#include "scanning/QuelvoraLv2TurtleFiles.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <mutex>
#include <set>

namespace quelvora::lv2turtle
{
    namespace
    {
        /** A walk over the bytes of one Turtle text; each reading step starts at pos and leaves pos
            after what it read. */
        struct Walk
        {
            const char* text;
            size_t size;
            size_t pos = 0;

            int at (size_t index) const { return index < size ? (int) (juce::uint8) text[index] : -1; }

            static bool isHexDigit (int c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

            /** After a backslash inside a string or an IRI: "u" and four or "U" and eight hexadecimal
                digits, with the code they give; false when the reader stops there. */
            bool readCharacterEscape (juce::uint32& code)
            {
                const auto kind = at (pos);
                const size_t digits = kind == 'u' ? 4 : (kind == 'U' ? 8 : 0);

                if (digits == 0)
                    return false;

                code = 0;

                for (size_t i = 1; i <= digits; ++i)
                {
                    const auto c = at (pos + i);

                    if (! isHexDigit (c))
                        return false;

                    code = (code << 4) | (juce::uint32) juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) c);
                }

                pos += digits + 1;
                return true;
            }

            /** After a backslash inside a string: one of the escaped characters, or a character
                escape. */
            bool readStringEscape()
            {
                static constexpr const char* escaped = "tbnrf\\\"'";

                if (const auto c = at (pos); c > 0 && std::strchr (escaped, c) != nullptr)
                {
                    ++pos;
                    return true;
                }

                juce::uint32 code = 0;
                return readCharacterEscape (code);
            }

            /** After "<": up to and with ">". */
            juce::String readIri()
            {
                for (;;)
                {
                    const auto c = at (pos);

                    if (c < 0)
                        return "an IRI is cut short";

                    ++pos;

                    if (c == '>')
                        return {};

                    if (c == '\\')
                    {
                        juce::uint32 code = 0;

                        if (! readCharacterEscape (code) || code == 0 || code == ' ' || code == '<' || code == '>')
                            return "an IRI holds an escape the reader stops at";

                        continue;
                    }

                    if (c <= ' ' || std::strchr ("\"<^`{|}", c) != nullptr)
                        return "an IRI holds a character the reader stops at";
                }
            }

            /** After the opening quote q of a short string: up to and with the closing one. */
            juce::String readShortString (int q)
            {
                for (;;)
                {
                    const auto c = at (pos);

                    if (c < 0 || c == '\n' || c == '\r')
                        return "a string does not end on its line";

                    ++pos;

                    if (c == q)
                        return {};

                    if (c == '\\' && ! readStringEscape())
                        return "a string holds an escape the reader stops at";
                }
            }

            /** After the three opening quotes q of a long string: up to and with the closing three. The
                reader takes the byte after any quote inside the string as it is, escape or not, and
                then ends the string when two more quotes follow. */
            juce::String readLongString (int q)
            {
                for (;;)
                {
                    const auto c = at (pos);

                    if (c < 0)
                        return "a long string is cut short";

                    ++pos;

                    if (c == '\\')
                    {
                        if (! readStringEscape())
                            return "a string holds an escape the reader stops at";
                    }
                    else if (c == q)
                    {
                        const auto second = at (pos);

                        if (second < 0)
                            return "a long string is cut short";

                        ++pos;

                        if (second == q && at (pos) == q)
                        {
                            ++pos;
                            return {};
                        }
                    }
                }
            }

            /** At a quote q: an empty string, a short one or a long one. */
            juce::String readString (int q)
            {
                if (at (pos + 1) < 0)
                    return "a string is cut short";

                if (at (pos + 1) != q)
                {
                    ++pos;
                    return readShortString (q);
                }

                if (at (pos + 2) != q)
                {
                    pos += 2;
                    return {};
                }

                pos += 3;
                return readLongString (q);
            }
        };

        /** The characters a prefixed name may hold after a backslash. */
        bool isNameEscape (int c)
        {
            return c > 0 && std::strchr ("!#$%&'()*+,-./;=?@_~", c) != nullptr;
        }

        juce::Result failAt (const juce::String& what, size_t at)
        {
            return juce::Result::fail (what + " at byte " + juce::String ((juce::int64) at));
        }
    }

    juce::Result checkNesting (const char* text, size_t numBytes, int maxDepth)
    {
        Walk walk { text, numBytes };
        int depth = 0;

        while (walk.pos < numBytes)
        {
            const auto start = walk.pos;
            const auto c = walk.at (start);
            juce::String fault;

            switch (c)
            {
                case '#':
                    while (walk.pos < numBytes && walk.at (walk.pos) != '\n' && walk.at (walk.pos) != '\r')
                        ++walk.pos;
                    break;

                case '<':
                    ++walk.pos;
                    fault = walk.readIri();
                    break;

                case '"':
                case '\'':
                    fault = walk.readString (c);
                    break;

                case '\\':
                    walk.pos += isNameEscape (walk.at (start + 1)) ? 2 : 1;
                    break;

                case '[':
                case '(':
                case '{':
                    if (++depth > maxDepth)
                        return failAt ("nests deeper than " + juce::String (maxDepth) + " levels", start);

                    ++walk.pos;
                    break;

                case ']':
                case ')':
                case '}':
                    if (--depth < 0)
                        return failAt ("closes a level it never opened", start);

                    ++walk.pos;
                    break;

                default:
                    ++walk.pos;
                    break;
            }

            if (fault.isNotEmpty())
                return failAt (fault, start);
        }

        return juce::Result::ok();
    }

    quelvora::files::FileBytes readFile (const juce::File& file)
    {
        // LV2 folders hold the user's and the system's bundles, which packages often link into place;
        // the framework's own specification bundles are written by this program, never as links.
        const auto links = file.isAChildOf (juce::LV2PluginFormat::getResourceCacheFolder()) ? quelvora::files::Links::refuse
                                                                                              : quelvora::files::Links::follow;
        auto read = quelvora::files::readFile (file, { maxFileBytes, links });

        if (! read.wasRead())
            return read;

        const auto* bytes = static_cast<const char*> (read.bytes.getData());
        const auto size = read.bytes.getSize();
        auto problem = quelvora::files::findUtf8Fault (bytes, size);

        if (problem.isEmpty())
            if (const auto nesting = checkNesting (bytes, size, maxNesting); nesting.failed())
                problem = nesting.getErrorMessage();

        if (problem.isNotEmpty())
        {
            read.refusal = file.getFullPathName() + " " + problem;
            read.bytes.reset();
        }

        return read;
    }

    void guardHosts()
    {
        juce::LV2PluginFormat::setTurtleFileReader ([] (const juce::File& file, juce::MemoryBlock& text)
        {
            auto read = readFile (file);

            if (read.refusal.isNotEmpty())
            {
                // The hosts read a manifest again at every scan; one line per file is enough.
                static std::mutex loggedLock;
                static std::set<juce::String> logged;
                const std::lock_guard<std::mutex> guard (loggedLock);

                if (logged.insert (read.refusal).second)
                    juce::Logger::writeToLog ("[PLUGIN SCANNER] Refused an LV2 data file: " + read.refusal);
            }

            if (! read.wasRead())
                return false;

            text = std::move (read.bytes);
            return true;
        });
    }
}
