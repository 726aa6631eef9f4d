#include "app/BoundedFileReading.h"
#include "tests/support/ScannerProcess.h"

#include <gtest/gtest.h>

#include <functional>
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
        return repeated ("<a>", levels) + repeated ("</a>", levels);
    }

    /** How deeply the framework's own tree nests, counting text elements as a level too. */
    int treeDepth (const juce::XmlElement& element)
    {
        int deepest = 0;

        for (auto* child : element.getChildIterator())
            deepest = juce::jmax (deepest, treeDepth (*child));

        return deepest + 1;
    }

    /** How deeply the framework's value nests arrays and objects. */
    int valueDepth (const juce::var& value)
    {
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
        const char* const leaves[] = { "\"[[{\"", "'{['", "\"\\\"[\"", "\"\\\\\"", "'\\'['", "\"\\u005b\"", "1", "true" };
        const bool array = random.nextBool();
        juce::String text (array ? "[" : "{");

        for (int i = random.nextInt (4); --i >= 0;)
        {
            if (text.length() > 1)
                text << ",";

            if (! array)
                text << "\"k" << i << "\":";

            if (levels > 1 && random.nextInt (3) != 0)
                text << randomJsonContainer (random, levels - 1);
            else
                text << leaves[random.nextInt ((int) std::size (leaves))];
        }

        return text + (array ? "]" : "}");
    }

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
    const char* name;
    juce::String text;
    int maxDepth;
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

            if (result.wasOk())
            {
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
        { "an element left open", "<r><a>", 8, false },
        { "what follows the root is not read", "<r/>" + nestedXml (20), 1, true },
        { "text that is not XML at all", "just text", 1, true },
        { "a root after characters the reader may take for white space", juce::String::fromUTF8 ("\xc2\xa0\xe3\x80\x80") + nestedXml (20), 8, false },
        { "empty text", "", 1, true },
    };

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
    // loose pieces where a walk and the framework's reader could part ways; fixed seeds, so a failure
    // repeats.
    const char* const pieces[] = { "<a>", "<a>", "<a>", "</a>", "</a>", "<a/>", "<b x=\"<a>\">", "<b x='\"<a>'>",
                                   "<b y=\"&amp;>\"/>", "<!-- <a> -->", "<![CDATA[<a>]]>", "<?p <a>?>", "&amp;", "&#60;",
                                   "t", " ", "<!--", "-->", "\"", "'", "&z", ";", "&#x", "<", ">", "/>", "=" };
    constexpr int maxDepth = 4;
    int passedAtTheBound = 0;

    for (int seed = 1; seed <= 5000; ++seed)
    {
        juce::Random random (seed);
        juce::String text ("<r>");

        for (int n = random.nextInt ({ 1, 40 }); --n >= 0;)
            text << pieces[random.nextInt ((int) std::size (pieces))];

        // Whatever is still open is closed, so that the framework has a document to give back.
        text << juce::String::repeatedString ("</a>", 41);

        if (files::checkXmlNesting (text, maxDepth).failed())
            continue;

        if (const auto root = juce::parseXML (text))
        {
            EXPECT_LE (elementDepth (*root), maxDepth) << text;
            passedAtTheBound += elementDepth (*root) == maxDepth ? 1 : 0;
        }
    }

    // The soup does reach the bound, or the comparison above would prove nothing.
    EXPECT_GT (passedAtTheBound, 20);
}

TEST (BoundedFileReading, XmlAtTheBoundParsesToThatDepth)
{
    const auto parsed = files::parseXmlText (nestedXml (8) , 8);

    ASSERT_NE (parsed.root, nullptr);
    EXPECT_TRUE (parsed.refusal.isEmpty());
    EXPECT_EQ (treeDepth (*parsed.root), 8);

    const auto deeper = files::parseXmlText (nestedXml (9), 8);
    EXPECT_EQ (deeper.root, nullptr);
    EXPECT_TRUE (deeper.refusal.contains ("deeper than 8")) << deeper.refusal;

    const auto notXml = files::parseXmlText ("<<<", 8);
    EXPECT_EQ (notXml.root, nullptr);
    EXPECT_TRUE (notXml.refusal.isNotEmpty());
}

//==============================================================================
TEST (BoundedFileReading, JsonNestingIgnoresBracketsInsideStrings)
{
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
        const auto text = randomJsonContainer (random, 6);
        juce::var value;
        ASSERT_TRUE (juce::JSON::parse (text, value).wasOk()) << text;
        EXPECT_EQ (files::checkJsonNesting (text, 3).wasOk(), valueDepth (value) <= 3) << text;
    }

    const auto parsed = files::parseJsonText ("{\"a\": [\"]\"]}", 2);
    EXPECT_TRUE (parsed.refusal.isEmpty());
    EXPECT_EQ (parsed.value["a"][0].toString(), "]");

    const auto refused = files::parseJsonText (repeated ("[", 3) + repeated ("]", 3), 2);
    EXPECT_TRUE (refused.value.isVoid());
    EXPECT_TRUE (refused.refusal.contains ("deeper than 2")) << refused.refusal;
}

//==============================================================================
namespace
{
    /** A folder of things that stand where a reader expects a file. */
    class FileKinds : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            folder = juce::File (quelvora::test::makeTemporaryFolder ("bounded-reading").string());
            ASSERT_TRUE (regular().replaceWithText ("0123456789"));
            ASSERT_TRUE (folder.getChildFile ("folder").createDirectory());
            ASSERT_EQ (::mkfifo (path ("fifo").toRawUTF8(), 0600), 0);
            ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (folder.getChildFile ("zero"), false));
            ASSERT_TRUE (folder.getChildFile ("nowhere-target").createSymbolicLink (folder.getChildFile ("dangling"), false));
            ASSERT_TRUE (regular().createSymbolicLink (folder.getChildFile ("link"), false));
        }

        void TearDown() override { folder.deleteRecursively(); }

        juce::File regular() const { return folder.getChildFile ("regular.txt"); }
        juce::String path (const char* name) const { return folder.getChildFile (name).getFullPathName(); }

        juce::File folder;
    };

    enum class Outcome { read, missing, refused };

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
    juce::int64 maxBytes;
    files::Links links;
    Outcome expected;
};

TEST_F (FileKinds, OnlyRegularFilesWithinTheBoundAreRead)
{
    using files::Links;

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
            EXPECT_EQ (read.text(), "0123456789");
        }
        else
        {
            EXPECT_EQ (read.bytes.getSize(), 0u);
        }

        if (c.expected == Outcome::refused)
        {
            EXPECT_TRUE (read.refusal.startsWith (path (c.name))) << read.refusal;
        }
    }
}

TEST_F (FileKinds, StreamsOpenOnlyRegularFiles)
{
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
    ASSERT_TRUE (stream->setPosition (6));
    EXPECT_EQ (stream->readEntireStreamAsString(), "6789");
    EXPECT_TRUE (stream->isExhausted());
}

TEST_F (FileKinds, DocumentFilesAreRefusedWithTheirPath)
{
    const auto deep = folder.getChildFile ("deep.xml");
    ASSERT_TRUE (deep.replaceWithText (nestedXml (30000)));

    const auto parsed = files::parseXmlFile (deep, { { 1024 * 1024, files::Links::refuse }, 8 });
    EXPECT_EQ (parsed.root, nullptr);
    EXPECT_TRUE (parsed.refusal.startsWith (deep.getFullPathName() + " nests elements deeper than 8")) << parsed.refusal;

    const auto fromFifo = files::parseJsonFile (folder.getChildFile ("fifo"), { { 1024, files::Links::follow }, 8 });
    EXPECT_TRUE (fromFifo.value.isVoid());
    EXPECT_TRUE (fromFifo.refusal.contains ("not a regular file")) << fromFifo.refusal;

    // A file that merely does not parse is no refusal: its reader goes on as it always has.
    const auto broken = folder.getChildFile ("broken.json");
    ASSERT_TRUE (broken.replaceWithText ("{\"a\": "));
    const auto notJson = files::parseJsonFile (broken, { { 1024, files::Links::refuse }, 8 });
    EXPECT_TRUE (notJson.value.isVoid());
    EXPECT_TRUE (notJson.refusal.isEmpty());
}
