/*
 * Tests the functions of quelvora::files that bound how deep a document nests, which bytes count
 * as text and which files are opened, with the framework's own XML and JSON readers as the
 * reference. The depth helpers walk what the framework built and turn it into a number, and the
 * nesting checks are held to that number, first on tables of named cases and then on seeded random
 * documents. In the XML comparisons the check runs first and only a text it passes goes on to
 * juce::parseXML, because a refused one may nest far too deep or keep that reader from ending. The
 * file tests share a fixture that sets up a temporary folder with a fifo, a device link and other
 * links beside one ordinary file of ten bytes.
 */
#include "app/BoundedFileReading.h"
#include "tests/support/ScannerProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <optional>

#include <sys/stat.h>

namespace files = quelvora::files;

namespace
{
    juce::String repeated (const juce::String& piece, int times)
    {
        return juce::String::repeatedString (piece, times);
    }

    /** Elements nested this many levels deep, the innermost one empty. */
    juce::String nestedXml (int levels)
    {
        // Three levels give "<a><a><a></a></a></a>", seven characters a level, with no text
        // between the tags, so treeDepth and elementDepth agree on the result.
        return repeated ("<a>", levels) + repeated ("</a>", levels);
    }

    /** How deeply the framework's own tree nests, counting text elements as a level too. */
    int treeDepth (const juce::XmlElement& element)
    {
        int deepest = 0;

        // An element without children skips the loop and counts as 1, so "<r>text</r>" gives 2
        // here, where elementDepth gives 1.
        for (auto* child : element.getChildIterator())
            deepest = juce::jmax (deepest, treeDepth (*child));

        return deepest + 1;
    }

    /** How deeply the framework's value nests arrays and objects. */
    int valueDepth (const juce::var& value)
    {
        // An empty array or object is one level and a plain value none: "[[1]]" gives 2, "[]"
        // gives 1 and "1" gives 0.
        int deepest = 0;

        if (const auto* array = value.getArray())
            for (const auto& item : *array)
                deepest = juce::jmax (deepest, valueDepth (item));
        else if (auto* object = value.getDynamicObject())
            for (const auto& property : object->getProperties())
                deepest = juce::jmax (deepest, valueDepth (property.value));
        else
            return 0;

        return deepest + 1;
    }

    /** A random array or object nested at most this many levels, holding strings that are made of
        brackets, quotes and escapes. */
    juce::String randomJsonContainer (juce::Random& random, int levels)
    {
        // Strings in single quotes are among the leaves because the framework's reader takes them
        // too. The brackets inside the leaves add no level, so a check that counted them would
        // disagree with valueDepth.
        const char* const leaves[] = { "\"[[{\"", "'{['", "\"\\\"[\"", "\"\\\\\"", "'\\'['", "\"\\u005b\"", "1", "true" };
        const bool array = random.nextBool();
        juce::String text (array ? "[" : "{");

        // Makes none to three members. The counter runs down and is also part of the key, as in
        // k2, k1, k0, so keys within one object are distinct and no member replaces another.
        for (int i = random.nextInt (4); --i >= 0;)
        {
            // A length above 1 means that something already follows the opening bracket, so the
            // first member gets no comma before it.
            if (text.length() > 1)
                text << ",";

            if (! array)
                text << "\"k" << i << "\":";

            // Two times out of three a member is another container while levels remain. At one
            // level left only leaves are written, which ends the recursion and keeps the depth
            // within the levels asked for.
            if (levels > 1 && random.nextInt (3) != 0)
                text << randomJsonContainer (random, levels - 1);
            else
                text << leaves[random.nextInt ((int) std::size (leaves))];
        }

        return text + (array ? "]" : "}");
    }

    // Depth in elements alone, the measure that checkXmlNesting is compared with. Text elements of
    // the framework's tree are passed over, so an element holding only text counts as 1.
    int elementDepth (const juce::XmlElement& element)
    {
        int deepest = 0;

        for (auto* child : element.getChildIterator())
            if (! child->isTextElement())
                deepest = juce::jmax (deepest, elementDepth (*child));

        return deepest + 1;
    }
}

//==============================================================================
struct NestingCase
{
    // Shown through SCOPED_TRACE when an expectation fails, to tell which row of the table it was.
    const char* name;
    juce::String text;
    // The bound is inclusive: eight levels pass at 8 and nine do not.
    int maxDepth;
    // False also stands for texts that are refused for a construct in them although their depth is
    // within the bound.
    bool passes;
};

namespace
{
    /** Runs a table of nesting cases through a check, and holds the check to its contract with the
        framework's reader: a text that passes never parses to a tree deeper than the bound.
        frameworkDepth gives the depth of what the framework reads from a text, or nothing when it finds
        no document there. */
    template <size_t numCases>
    void expectNestingTable (const NestingCase (&cases)[numCases], juce::Result (*check) (const juce::String&, int),
                             const std::function<std::optional<int> (const juce::String&)>& frameworkDepth)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            const auto result = check (c.text, c.maxDepth);
            EXPECT_EQ (result.wasOk(), c.passes) << result.getErrorMessage();

            // The framework reads the text only after the check has passed it. The tables hold
            // refused texts with 200000 levels, which would send a recursive reader that deep, and
            // one on which the XML reader does not end, so this condition must stay in front of
            // the call.
            if (result.wasOk())
            {
                // No value means that the framework found no document, as may happen for a text
                // that is not XML; there is then no depth to compare and the row rests on the
                // check's own result.
                if (const auto depth = frameworkDepth (c.text))
                {
                    EXPECT_LE (*depth, c.maxDepth);
                }
            }
        }
    }
}

TEST (BoundedFileReading, XmlNestingCountsOnlyRealElementLevels)
{
    // Where the bound is 30 and the text holds nestedXml (20), depth cannot be the reason for the
    // refusal: even inside another element the tags make only 21 levels. Those rows pin that the
    // check refuses the construct itself, since the framework's reader would find the tags at
    // another place than a strict reading does. Keep the bound well above the nesting when adding
    // such a row.
    const NestingCase cases[] = {
        { "nested exactly to the bound", nestedXml (8), 8, true },
        { "nested one level deeper", nestedXml (9), 8, false },
        { "nested hostile depth", nestedXml (200000), 8, false },
        { "header and a flat list of self-closing children", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r>" + repeated ("<a x=\"1\"/>", 5000) + "</r>", 2, true },
        { "a self-closing leaf still sits one level down", "<a><b/></a>", 1, false },
        { "a self-closing root", "<r x='1' />", 1, true },
        { "tags inside a comment", "<r><!-- <a><a><a> --></r>", 1, true },
        { "tags inside CDATA", "<r><![CDATA[<a><a><a>]]></r>", 1, true },
        { "tags inside a processing instruction", "<r><?pi <a><a><a>?></r>", 1, true },
        { "text after a processing instruction, on which the framework's reader never ends", "<r><?pi?> text</r>", 1, false },
        { "a comment inside a tag", "<r <!-- > <a><a> --> x=\"1\"></r>", 1, true },
        { "quoted > and tags inside attribute values", "<r a=\"x>y\" b='<c><c>\"'><c/></r>", 2, true },
        { "quoted > does not hide real nesting", "<r a=\">\"><c><c/></c></r>", 2, false },
        { "predefined entities and character references", "<r a=\"&amp;&lt;&#10;&#x1F;&QUOT;\">&gt;&apos;</r>", 1, true },
        { "an entity name the reader would run to the next semicolon", "<r>&z <q b=\"; " + nestedXml (20) + " \"/></r>", 30, false },
        { "a character reference that stops at a quote", "<r a=\"&#x\" b=\"" + nestedXml (20) + "\"/>", 30, false },
        { "a document type declaration", "<!DOCTYPE r [<!ENTITY e \"<a><a><a>\">]><r>&e;</r>", 8, false },
        { "an entity declaration inside the content", "<r><!ENTITY e \"x\"></r>", 8, false },
        { "a stray quote in a tag, where the reader ends the tag", "<r \"x " + nestedXml (20) + "\"></r>", 30, false },
        { "an unquoted attribute value", "<r a=1><b/></r>", 8, false },
        { "element names of name characters that are no XML names", "<r><1a/><-b/><.c/></r>", 8, false },
        { "an attribute name that is no XML name", "<r -x=\"1\"/>", 8, false },
        { "names that start with a letter, '_' or ':' and go on with digits, '-' and '.'", "<r _a-1.b=\"1\"><:x.2-y/></r>", 8, true },
        { "an element left open", "<r><a>", 8, false },
        { "what follows the root is not read", "<r/>" + nestedXml (20), 1, true },
        { "text that is not XML at all", "just text", 1, true },
        { "a root after characters the reader may take for white space", juce::String::fromUTF8 ("\xc2\xa0\xe3\x80\x80") + nestedXml (20), 8, false },
        { "empty text", "", 1, true },
    };

    // elementDepth is needed here, not treeDepth: the row with "&gt;&apos;" as its content passes
    // at a bound of 1, yet its text element would make treeDepth 2.
    expectNestingTable (cases, files::checkXmlNesting, [] (const juce::String& text) -> std::optional<int>
    {
        if (const auto root = juce::parseXML (text))
            return elementDepth (*root);

        return std::nullopt;
    });
}

TEST (BoundedFileReading, NoTextThatPassesMakesTheFrameworkNestDeeper)
{
    // Documents of whole constructs that hide tags (comments, CDATA, quoted values, instructions) and of
    // loose pieces where a walk and the framework's reader could part ways, among them bytes that are
    // not strict UTF-8: overlong forms of '<', '>', '/', '"' and '?', which the framework's decoding
    // reads as those characters, a surrogate, a character above U+10FFFF, stray and cut-short
    // sequences. The string holds the bytes as they are, as a string made from a plug-in's bytes does.
    // Fixed seeds, so a failure repeats.
    const char* const pieces[] = { "<a>", "<a>", "<a>", "</a>", "</a>", "<a/>", "<b x=\"<a>\">", "<b x='\"<a>'>",
                                   "<b y=\"&amp;>\"/>", "<!-- <a> -->", "<![CDATA[<a>]]>", "<?p <a>?>", "&amp;", "&#60;",
                                   "t", " ", "<!--", "-->", "\"", "'", "&z", ";", "&#x", "<", ">", "/>", "=" };
    // The literals are split before an 'a' because a hex escape takes in every hex digit that
    // follows, so "\xbca" would be read as one escape. C0 BC carries the bits 0x3C, which is '<'.
    // The last two entries are well-formed characters, and a lead and a stray byte may also join
    // into one, so an even seed alone does not mean that a document is refused.
    const char* const notText[] = { "\xc0\xbc" "a>", "\xc0\xbc" "a\xc0\xbe", "\xe0\x80\xbc" "a>", "\xf0\x80\x80\xbc" "a>",
                                   "\xc0\xbc\xc0\xaf" "a>", "\xc0\xa2", "\xc0\xbc?p?>", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                                   "\x80", "\xe2\x82", "\xfe", "\xc3\xa9", "\xe2\x82\xac" };
    constexpr int maxDepth = 4;
    // Both counters only feed the expectations after the loop, which keep the test from passing on
    // documents that exercise nothing.
    int passedAtTheBound = 0, refusedAsText = 0;

    for (int seed = 1; seed <= 10000; ++seed)
    {
        // Every other document mixes in bytes that are not text.
        juce::Random random (seed);
        std::string bytes ("<r>");

        // Adds 1 to 39 pieces, since the end of the range is exclusive. With 39 times "<a>" after
        // "<r>" 40 elements are open, which the 41 closing tags below cover. They also close "<r>"
        // and "<b>", and what is left over stands behind the root, where it is not read.
        for (int n = random.nextInt ({ 1, 40 }); --n >= 0;)
            bytes += seed % 2 == 0 && random.nextInt (4) == 0 ? notText[random.nextInt ((int) std::size (notText))]
                                                              : pieces[random.nextInt ((int) std::size (pieces))];

        // Whatever is still open is closed, so that the framework has a document to give back.
        for (int n = 0; n < 41; ++n)
            bytes += "</a>";

        const juce::String text (juce::CharPointer_UTF8 (bytes.data()), juce::CharPointer_UTF8 (bytes.data() + bytes.size()));
        const auto check = files::checkXmlNesting (text, maxDepth);

        // Bytes the strict decoding refuses are refused by the walk too, whatever else they hold.
        const auto decoded = files::decodeText (bytes.data(), bytes.size());
        // Reads as an implication: when decodeText finds a fault, the check must have failed. The
        // reverse is not asked for, because well-formed text may be refused for its depth or its
        // constructs.
        EXPECT_TRUE (decoded.fault.isEmpty() || check.failed()) << bytes;
        refusedAsText += decoded.fault.isNotEmpty() ? 1 : 0;

        // A refused document must not go on to parseXML: text after a processing instruction, on
        // which the framework's reader does not end, can come up among these pieces.
        if (check.failed())
            continue;

        if (const auto root = juce::parseXML (text))
        {
            EXPECT_LE (elementDepth (*root), maxDepth) << text;
            // Counts documents whose tree is exactly four levels deep; shallower ones would not
            // show whether the check lets one level too many through.
            passedAtTheBound += elementDepth (*root) == maxDepth ? 1 : 0;
        }
    }

    // The soup does reach the bound and does hold bytes that are not text, or the comparison above
    // would prove nothing.
    EXPECT_GT (passedAtTheBound, 20);
    EXPECT_GT (refusedAsText, 2000);
}

// Takes the whole way from text to tree: at the bound the full tree comes back, one level more
// gives no tree and a refusal that names the bound.
TEST (BoundedFileReading, XmlAtTheBoundParsesToThatDepth)
{
    const auto parsed = files::parseXmlText (nestedXml (8) , 8);

    ASSERT_NE (parsed.root, nullptr);
    EXPECT_TRUE (parsed.refusal.isEmpty());
    EXPECT_EQ (treeDepth (*parsed.root), 8);

    const auto deeper = files::parseXmlText (nestedXml (9), 8);
    EXPECT_EQ (deeper.root, nullptr);
    EXPECT_TRUE (deeper.refusal.contains ("deeper than 8")) << deeper.refusal;

    // For XML a text that is no document comes back with a refusal as well as without a root.
    // Broken JSON is treated otherwise, see the end of DocumentFilesAreRefusedWithTheirPath.
    const auto notXml = files::parseXmlText ("<<<", 8);
    EXPECT_EQ (notXml.root, nullptr);
    EXPECT_TRUE (notXml.refusal.isNotEmpty());
}

//==============================================================================
TEST (BoundedFileReading, JsonNestingIgnoresBracketsInsideStrings)
{
    // The row with objects and arrays together counts object, array, object, array, which is 4;
    // one more array makes 5 and fails. In the row with the escaped backslash the string ends at
    // the quote after the two backslashes, so the brackets behind it are real and make three
    // levels against a bound of 2.
    const NestingCase cases[] = {
        { "nested exactly to the bound", repeated ("[", 8) + repeated ("]", 8), 8, true },
        { "nested one level deeper", repeated ("[", 9) + repeated ("]", 9), 8, false },
        { "a hostile manifest of brackets", repeated ("[", 100000), 8, false },
        { "objects and arrays together", "{\"a\": [{\"b\": [1, 2]}], \"c\": {}}", 4, true },
        { "objects and arrays one too deep", "{\"a\": [{\"b\": [[1]]}]}", 4, false },
        { "brackets inside strings", "[\"[[[[\", \"{{{{\", \"]]]]\"]", 1, true },
        { "brackets after an escaped quote", "[\"\\\"[[[[\", \"x\"]", 1, true },
        { "single-quoted strings", "['[[[[\\'{{{{']", 1, true },
        { "an escaped backslash ends the string before real brackets", "[\"\\\\\", [[1]]]", 2, false },
        { "what follows the top-level value is not read", "{} " + repeated ("[", 100), 1, true },
        { "empty text", "", 1, true },
    };

    expectNestingTable (cases, files::checkJsonNesting, [] (const juce::String& text) -> std::optional<int>
    {
        juce::var value;

        if (juce::JSON::parse (text, value).wasOk())
            return valueDepth (value);

        return std::nullopt;
    });

    // Random valid documents whose strings hold brackets, quotes and escapes, against the framework's
    // own reader: a document passes exactly when the framework's value nests no deeper; fixed seeds.
    for (int seed = 1; seed <= 2000; ++seed)
    {
        juce::Random random (seed);
        // Up to six levels against a bound of 3, so that the seeds give documents on both sides of
        // it.
        const auto text = randomJsonContainer (random, 6);
        juce::var value;
        // Fatal, because a failed parse would leave no container to measure and the comparison
        // below would say nothing about the check.
        ASSERT_TRUE (juce::JSON::parse (text, value).wasOk()) << text;
        // Stricter than the table, which only limits what passes: here a document refused although
        // it is shallow enough fails the test too.
        EXPECT_EQ (files::checkJsonNesting (text, 3).wasOk(), valueDepth (value) <= 3) << text;
    }

    // Object and array make exactly the two levels allowed. The bracket inside the string must
    // neither close the array early nor be lost from the value.
    const auto parsed = files::parseJsonText ("{\"a\": [\"]\"]}", 2);
    EXPECT_TRUE (parsed.refusal.isEmpty());
    EXPECT_EQ (parsed.value["a"][0].toString(), "]");

    const auto refused = files::parseJsonText (repeated ("[", 3) + repeated ("]", 3), 2);
    EXPECT_TRUE (refused.value.isVoid());
    EXPECT_TRUE (refused.refusal.contains ("deeper than 2")) << refused.refusal;
}

TEST (BoundedFileReading, JsonNestingReadsTheCharactersTheFrameworkReads)
{
    // Random documents in which some brackets, quotes and backslashes are written in an overlong form,
    // which the framework's decoding reads as the character itself: a walk that counted bytes would
    // see fewer levels than the framework builds. Fixed seeds.
    const std::pair<char, const char*> overlongForms[] = { { '[', "\xc1\x9b" }, { ']', "\xc1\x9d" }, { '{', "\xc1\xbb" },
                                                           { '}', "\xc1\xbd" }, { '"', "\xc0\xa2" }, { '\\', "\xc1\x9c" } };
    // Half the depth the generator may reach, so that disguised documents deeper than the bound do
    // occur.
    constexpr int maxDepth = 3;
    int disguisedDeeper = 0;

    for (int seed = 1; seed <= 2000; ++seed)
    {
        juce::Random random (seed);
        const auto plain = randomJsonContainer (random, 6).toStdString();
        std::string bytes;
        bool disguised = false;

        for (const auto c : plain)
        {
            const auto* form = std::find_if (std::begin (overlongForms), std::end (overlongForms), [c] (const auto& f) { return f.first == c; });

            // The random number is drawn only for characters that have an overlong form, and about
            // one in four of these is replaced. Changing the order of the two conditions would
            // change the documents that the seeds give.
            if (form != std::end (overlongForms) && random.nextInt (4) == 0)
            {
                bytes += form->second;
                disguised = true;
            }
            else
            {
                bytes += c;
            }
        }

        const juce::String text (juce::CharPointer_UTF8 (bytes.data()), juce::CharPointer_UTF8 (bytes.data() + bytes.size()));
        const auto check = files::checkJsonNesting (text, maxDepth);
        juce::var value;
        // Zero stands for a document the framework could not read. It cannot be mistaken for a
        // real depth, as these documents are containers and count at least 1.
        const auto frameworkDepth = juce::JSON::parse (text, value).wasOk() ? valueDepth (value) : 0;

        if (disguised)
        {
            // One overlong character is enough for a refusal, however shallow the document is.
            EXPECT_TRUE (check.failed()) << bytes;
            // Counts the documents in which the framework reads the disguised characters and still
            // builds more than three levels, the ones where a lenient check would do harm.
            disguisedDeeper += frameworkDepth > maxDepth ? 1 : 0;
        }
        else
        {
            EXPECT_EQ (check.wasOk(), frameworkDepth <= maxDepth) << bytes;
        }

        if (check.wasOk())
        {
            EXPECT_LE (frameworkDepth, maxDepth) << bytes;
        }
    }

    // The disguise does hide levels the framework builds, or the comparison would prove nothing.
    EXPECT_GT (disguisedDeeper, 100);
}

//==============================================================================
struct DecodingCase
{
    const char* name;
    // A std::string, not a plain pointer, so that bytes after a NUL are kept. Rows with a NUL in
    // them need the s suffix, as a literal without it would end at the first NUL.
    std::string bytes;
    const char* text;       // what the bytes decode to, as UTF-8; nullptr when they are refused
    const char* fault;      // the start of the refusal
};

TEST (BoundedFileReading, TextIsDecodedOnlyInItsShortestForm)
{
    using namespace std::string_literals;

    // The byte in a fault is an offset into the raw input where the offending sequence starts,
    // with the byte-order mark counted: "<r>" before C0 BC gives 3, and a lone surrogate right
    // after a UTF-16 mark gives 2. In the little-endian pair, D83D and DE00 make U+1F600, which is
    // F0 9F 98 80 in UTF-8.
    const DecodingCase cases[] = {
        { "ASCII", "<a x='1'/>", "<a x='1'/>", nullptr },
        { "two, three and four bytes at their bounds", "\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbd\xf0\x90\x80\x80\xf4\x8f\xbf\xbf",
          "\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbd\xf0\x90\x80\x80\xf4\x8f\xbf\xbf", nullptr },
        { "the last characters before and the first after the surrogates", "\xed\x9f\xbf\xee\x80\x80", "\xed\x9f\xbf\xee\x80\x80", nullptr },
        { "a UTF-8 byte-order mark is dropped", "\xef\xbb\xbf<r/>", "<r/>", nullptr },
        { "UTF-16 little-endian with a pair", "\xff\xfe<\0\x3d\xd8\x00\xde"s, "<\xf0\x9f\x98\x80", nullptr },
        { "UTF-16 big-endian", "\xfe\xff\0<\0r\0/\0>"s, "<r/>", nullptr },
        { "an empty file", "", "", nullptr },
        { "'<' in two bytes", "<r>\xc0\xbc" "a>", nullptr, "is not UTF-8 in its shortest form at byte 3" },
        { "'[' in two bytes", "\xc1\x9b", nullptr, "is not UTF-8 in its shortest form at byte 0" },
        { "'<' in three bytes", "\xe0\x80\xbc", nullptr, "is not UTF-8 in its shortest form at byte 0" },
        { "'<' in four bytes", "ab\xf0\x80\x80\xbc", nullptr, "is not UTF-8 in its shortest form at byte 2" },
        { "U+0800 in four bytes", "\xf0\x80\xa0\x80", nullptr, "is not UTF-8 in its shortest form at byte 0" },
        { "a surrogate", "\xed\xa0\x80", nullptr, "is not UTF-8 in its shortest form at byte 0" },
        { "above U+10FFFF", "\xf4\x90\x80\x80", nullptr, "is not UTF-8 in its shortest form at byte 0" },
        { "a lead byte of five", "\xf8\x88\x80\x80\x80", nullptr, "is not UTF-8 in its shortest form at byte 0" },
        { "a lone continuation byte", "a\x80", nullptr, "is not UTF-8 in its shortest form at byte 1" },
        { "a single byte above ASCII", "\xe9", nullptr, "is not UTF-8 in its shortest form at byte 0" },
        { "a sequence cut short by ASCII", "\xe2\x82<", nullptr, "is not UTF-8 in its shortest form at byte 0" },
        { "a NUL", "<r/>\0<r>"s, nullptr, "holds a NUL character at byte 4" },
        { "UTF-16 with a lone high surrogate", "\xff\xfe\x3d\xd8<\0"s, nullptr, "holds a surrogate outside a UTF-16 pair at byte 2" },
        { "UTF-16 with a lone low surrogate", "\xfe\xff\xde\x00"s, nullptr, "holds a surrogate outside a UTF-16 pair at byte 2" },
        { "UTF-16 of an odd length", "\xff\xfe<\0r"s, nullptr, "ends inside a UTF-16 unit at byte 4" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto decoded = files::decodeText (c.bytes.data(), c.bytes.size());

        if (c.text != nullptr)
        {
            EXPECT_TRUE (decoded.fault.isEmpty()) << decoded.fault;
            EXPECT_EQ (std::string (decoded.text.toRawUTF8()), std::string (c.text));
        }
        else
        {
            // The whole message is compared, so a wrong byte offset fails the row too.
            EXPECT_EQ (decoded.fault, c.fault);
            // A fault further on must not leave the part before it behind as text.
            EXPECT_TRUE (decoded.text.isEmpty());
        }
    }
}

//==============================================================================
namespace
{
    /** A folder of things that stand where a reader expects a file. */
    class FileKinds : public ::testing::Test
    {
    protected:
        // The assertions are fatal: if one of these things cannot be made, the test body does not
        // run, instead of taking a thing that is absent for one that was refused.
        void SetUp() override
        {
            folder = juce::File (quelvora::test::makeTemporaryFolder ("bounded-reading").string());
            ASSERT_TRUE (regular().replaceWithText ("0123456789"));
            ASSERT_TRUE (folder.getChildFile ("folder").createDirectory());
            // Opening a fifo for reading normally waits for a writer, and there is none here, so a
            // reader that did not guard against it would hang the test.
            ASSERT_EQ (::mkfifo (path ("fifo").toRawUTF8(), 0600), 0);
            // The file that createSymbolicLink is called on is the target and its argument is the
            // new link. /dev/zero can be read without end, so a reader cannot rely on reaching the
            // end of the data.
            ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (folder.getChildFile ("zero"), false));
            // The target is not created, which leaves a link that exists while the file behind it
            // does not.
            ASSERT_TRUE (folder.getChildFile ("nowhere-target").createSymbolicLink (folder.getChildFile ("dangling"), false));
            ASSERT_TRUE (regular().createSymbolicLink (folder.getChildFile ("link"), false));
        }

        // Links are not followed by default, so /dev/zero is left alone and only the link to it
        // goes.
        void TearDown() override { folder.deleteRecursively(); }

        juce::File regular() const { return folder.getChildFile ("regular.txt"); }
        juce::String path (const char* name) const { return folder.getChildFile (name).getFullPathName(); }

        juce::File folder;
    };

    enum class Outcome { read, missing, refused };

    // Missing is looked at first, so that a file that is not there is told apart from one that was
    // read, whatever its refusal holds.
    Outcome outcomeOf (const files::FileBytes& bytes)
    {
        if (bytes.missing)
            return Outcome::missing;

        return bytes.refusal.isEmpty() ? Outcome::read : Outcome::refused;
    }
}

struct FileKindCase
{
    const char* name;
    // Inclusive: the ten bytes of regular.txt are read at 10 and refused at 9.
    juce::int64 maxBytes;
    files::Links links;
    Outcome expected;
};

TEST_F (FileKinds, OnlyRegularFilesWithinTheBoundAreRead)
{
    using files::Links;

    // The dangling link shows the two ways apart: followed, it leads to nothing and counts as
    // missing; with links refused, the link itself is there and is the reason for the refusal. The
    // link to /dev/zero is refused either way, once for what it is and once for what it leads to.
    const FileKindCase cases[] = {
        { "regular.txt", 10, Links::refuse, Outcome::read },
        { "regular.txt", 9, Links::refuse, Outcome::refused },
        { "folder", 1024, Links::follow, Outcome::refused },
        { "fifo", 1024, Links::follow, Outcome::refused },
        { "zero", 1024, Links::follow, Outcome::refused },
        { "zero", 1024, Links::refuse, Outcome::refused },
        { "dangling", 1024, Links::follow, Outcome::missing },
        { "dangling", 1024, Links::refuse, Outcome::refused },
        { "link", 1024, Links::follow, Outcome::read },
        { "link", 1024, Links::refuse, Outcome::refused },
        { "absent", 1024, Links::refuse, Outcome::missing },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + (c.links == Links::follow ? " following links" : " refusing links"));
        const auto read = files::readFile (folder.getChildFile (c.name), { c.maxBytes, c.links });

        EXPECT_EQ (outcomeOf (read), c.expected) << read.refusal;

        if (c.expected == Outcome::read)
        {
            EXPECT_EQ (juce::String::createStringFromData (read.bytes.getData(), (int) read.bytes.getSize()), "0123456789");
        }
        else
        {
            // Neither a refusal nor a missing file may leave part of the content in the result.
            EXPECT_EQ (read.bytes.getSize(), 0u);
        }

        if (c.expected == Outcome::refused)
        {
            // The path is the one asked for, so for a link it names the link and not its target.
            EXPECT_TRUE (read.refusal.startsWith (path (c.name))) << read.refusal;
        }
    }
}

TEST_F (FileKinds, StreamsOpenOnlyRegularFiles)
{
    // One string is used for all the calls on purpose: the refused link leaves it filled, so the
    // absent file finds it empty afterwards only if openFile clears it. A null stream with an
    // empty refusal is how a caller recognises a missing file.
    juce::String refusal;

    for (const auto* name : { "fifo", "zero", "folder" })
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (files::openFile (folder.getChildFile (name), files::Links::follow, refusal), nullptr);
        EXPECT_TRUE (refusal.isNotEmpty());
    }

    EXPECT_EQ (files::openFile (folder.getChildFile ("link"), files::Links::refuse, refusal), nullptr);
    EXPECT_TRUE (refusal.isNotEmpty());

    EXPECT_EQ (files::openFile (folder.getChildFile ("absent"), files::Links::refuse, refusal), nullptr);
    EXPECT_TRUE (refusal.isEmpty());

    const auto stream = files::openFile (regular(), files::Links::refuse, refusal);
    ASSERT_NE (stream, nullptr);
    EXPECT_EQ (stream->getTotalLength(), 10);
    // Reading on from position 6 of 10 gives the last four bytes, which shows that the stream can
    // seek and ends at the file's real length.
    ASSERT_TRUE (stream->setPosition (6));
    EXPECT_EQ (stream->readEntireStreamAsString(), "6789");
    EXPECT_TRUE (stream->isExhausted());
}

TEST_F (FileKinds, DocumentFilesAreRefusedWithTheirPath)
{
    const auto deep = folder.getChildFile ("deep.xml");
    // 30000 levels of seven characters are 210000 bytes, well below the 1 MiB allowed, so the
    // refusal can only come from the depth.
    ASSERT_TRUE (deep.replaceWithText (nestedXml (30000)));

    const auto parsed = files::parseXmlFile (deep, { { 1024 * 1024, files::Links::refuse }, 8 });
    EXPECT_EQ (parsed.root, nullptr);
    EXPECT_TRUE (parsed.refusal.startsWith (deep.getFullPathName() + " nests elements deeper than 8")) << parsed.refusal;

    // Links are followed here, so the refusal has to come from the kind of file and not from the
    // rule on links.
    const auto fromFifo = files::parseJsonFile (folder.getChildFile ("fifo"), { { 1024, files::Links::follow }, 8 });
    EXPECT_TRUE (fromFifo.value.isVoid());
    EXPECT_TRUE (fromFifo.refusal.contains ("not a regular file")) << fromFifo.refusal;

    // A file that merely does not parse is no refusal: its reader goes on as it always has.
    const auto broken = folder.getChildFile ("broken.json");
    ASSERT_TRUE (broken.replaceWithText ("{\"a\": "));
    const auto notJson = files::parseJsonFile (broken, { { 1024, files::Links::refuse }, 8 });
    EXPECT_TRUE (notJson.value.isVoid());
    // A void value with an empty refusal means that the file was read but is not JSON; callers
    // must look at the refusal to tell this from a file that was turned away.
    EXPECT_TRUE (notJson.refusal.isEmpty());
}
