// The Turtle check in front of the LV2 hosts: the walk counts the nesting the framework's Turtle reader
// recurses into, compared with that reader itself on random documents, and the hosts leave out what it
// refuses while the rest of an LV2 folder reads as before.
#include "scanning/QuelvoraHostablePaths.h"
#include "scanning/QuelvoraLv2TurtleFiles.h"
#include "scanning/QuelvoraPluginScanner.h"
#include "tests/scanning/ScanFixtures.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/ScannerProcess.h"
#include "tests/support/ScopedEnvironment.h"

#include <juce_audio_processors/juce_audio_processors.h>

extern "C"
{
#include <juce_audio_processors/format_types/LV2_SDK/serd/serd/serd.h>
}

#include <gtest/gtest.h>

#include <random>

using namespace quelvora::test;
namespace fs = std::filesystem;
namespace turtle = quelvora::lv2turtle;

namespace
{
    /** The deepest nesting the walk lets through, up to a limit; -1 when it refuses the text whatever
        the bound. */
    int walkDepth (const std::string& text, int limit = 200)
    {
        for (int depth = 0; depth <= limit; ++depth)
            if (turtle::checkNesting (text.data(), text.size(), depth).wasOk())
                return depth;

        return -1;
    }
}

TEST (Lv2TurtleNesting, CountsWhatTheReaderNestsAndNothingInsideTokens)
{
    struct Case { const char* description; std::string text; int depth; };

    const Case cases[] = {
        { "flat statements", "<urn:s> <urn:p> <urn:o> .\n", 0 },
        { "blank nodes and a collection", "<urn:s> <urn:p> [ <urn:p> ( 1 [ <urn:p> 2 ] ) ] .", 3 },
        { "a graph", "<urn:g> { <urn:s> <urn:p> [ <urn:p> 1 ] }", 2 },
        { "brackets in strings of each kind", "<urn:s> <urn:p> \"[(\" , '[{' , \"\"\"[\n(\"\"\" , '''(''' .", 0 },
        { "escaped quotes in strings", "<urn:s> <urn:p> \"a\\\"[\" , 'b\\'(' , \"\\u005B\" .", 0 },
        { "brackets in an IRI", "<urn:s> <urn:p> <http://x/[a](b)> .", 0 },
        { "brackets in comments", "# [ ( {\n<urn:s> <urn:p> <urn:o> . # ]]]\r[ <urn:p> 1 ] .", 1 },
        { "escaped brackets in prefixed names", "@prefix e: <urn:e#> .\ne:a\\( e:b\\) [ e:c e:d\\#x ] .", 1 },
        { "an empty string before a bracket", "<urn:s> <urn:p> \"\" , [ <urn:p> '' ] .", 1 },
        // Inside a long string the reader takes the byte after a quote as it is, so "\ does not
        // escape the quotes that follow, and the string ends there.
        { "a long string ending after a quote and a backslash", "<urn:s> <urn:p> \"\"\"a\"\\\"\"\" , [ <urn:p> [ <urn:p> 1 ] ] .", 2 },
        { "a prefixed name escape of a bracket is no escape", "@prefix e: <urn:e#> .\ne:a e:b e:c\\[ .", 1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (walkDepth (c.text), c.depth) << c.description;
}

TEST (Lv2TurtleNesting, RefusesTokensTheReaderStopsInside)
{
    // After such a fault the reader may go on with the rest of the token as Turtle, where the walk
    // would still see a string or an IRI.
    const char* const cases[] = {
        "<urn:s> <urn:p> \"line\nend\" .",
        "<urn:s> <urn:p> \"bad \\q escape\" .",
        "<urn:s> <urn:p> \"short \\u12 escape\" .",
        "<urn:s> <urn:p> \"\"\"long \\x escape\"\"\" .",
        "<urn:s> <urn:p> \"\"\"never ends",
        "<urn:s> <urn:p> 'never ends",
        "<urn:s> <urn:p> <urn:a b> .",
        "<urn:s> <urn:p> <urn:a{b}> .",
        "<urn:s> <urn:p> <urn:a\\u003Eb> .",
        "<urn:s> <urn:p> <urn:never",
        "<urn:s> <urn:p> ] .",
    };

    for (const auto* text : cases)
        EXPECT_EQ (walkDepth (text), -1) << text;
}

namespace
{
    /** Builds a random document that the reader takes whole, knowing how deep it nests. */
    struct RandomDocument
    {
        explicit RandomDocument (unsigned seed) : random (seed) {}

        std::string text = "@prefix e: <urn:e#> .\n";
        int depth = 0, anonymousDepth = 0;

        void statement()
        {
            text += pick ({ "<urn:s> ", "e:s ", "_:b1 " });
            text += pick ({ "<urn:p> ", "e:p ", "a " });
            object (0, 0);
            text += noise();
            text += " .\n";
        }

    private:
        std::mt19937 random;

        std::string pick (std::initializer_list<const char*> choices)
        {
            return *(choices.begin() + std::uniform_int_distribution<size_t> (0, choices.size() - 1) (random));
        }

        /** Strings, IRIs, names and comments full of the characters that nest outside them. */
        std::string noise()
        {
            return pick ({ "", "", " # a comment [ ( {\n", " #)]}\r\n" });
        }

        std::string term()
        {
            return pick ({ "\"[(\\\"{\"", "'a]\\')'", "\"\"\"many [\nlines ( \"\"\"", "'''it's ] or }'''", "\"\"",
                           "<http://x/[a](b)#c>", "e:name\\(1\\)", "e:hash\\#tag", "42", "-1.5e3", "true",
                           "\"tagged\"@en-GB", "\"typed\"^^<urn:t>", "\"\\u005B\"", "_:b2" });
        }

        void object (int level, int anonymousLevel)
        {
            depth = std::max (depth, level);
            anonymousDepth = std::max (anonymousDepth, anonymousLevel);
            const auto kind = level < 40 ? std::uniform_int_distribution<int> (0, 5) (random) : 0;

            if (kind == 1 || kind == 2)
            {
                text += "[" + noise() + " e:p ";
                object (level + 1, anonymousLevel + 1);
                text += " ; <urn:q> ";
                object (level + 1, anonymousLevel + 1);
                text += noise() + " ]";
            }
            else if (kind == 3)
            {
                text += "(";

                for (int i = std::uniform_int_distribution<int> (0, 3) (random); i > 0; --i)
                {
                    text += " ";
                    object (level + 1, anonymousLevel);
                }

                text += " )";
                depth = std::max (depth, level + 1);
            }
            else
            {
                text += term();
            }
        }
    };

    /** What the framework's Turtle reader makes of a text: whether it read it whole, and how deep its
        blank nodes nest (each opens with a statement flagged as its beginning and closes with an end). */
    struct ReaderResult
    {
        bool readWhole = false;
        int anonymousDepth = 0;
    };

    ReaderResult readWithTheReader (const std::string& text)
    {
        struct Counter { int open = 0, deepest = 0; } counter;

        const auto onStatement = [] (void* handle, SerdStatementFlags flags, const SerdNode*, const SerdNode*, const SerdNode*,
                                     const SerdNode*, const SerdNode*, const SerdNode*) -> SerdStatus
        {
            auto& c = *static_cast<Counter*> (handle);

            if ((flags & (SERD_ANON_S_BEGIN | SERD_ANON_O_BEGIN)) != 0)
                c.deepest = std::max (c.deepest, ++c.open);

            return SERD_SUCCESS;
        };

        const auto onEnd = [] (void* handle, const SerdNode*) -> SerdStatus
        {
            --static_cast<Counter*> (handle)->open;
            return SERD_SUCCESS;
        };

        auto* reader = serd_reader_new (SERD_TURTLE, &counter, nullptr, nullptr, nullptr, onStatement, onEnd);
        const auto status = serd_reader_read_string (reader, reinterpret_cast<const uint8_t*> (text.c_str()));
        serd_reader_free (reader);
        return { status == SERD_SUCCESS && counter.open == 0, counter.deepest };
    }
}

TEST (Lv2TurtleNesting, RandomDocumentsNestAsDeepForTheWalkAsTheReaderReadsThem)
{
    // The reader's own reading of a long string, which a reader of the Turtle grammar would not share.
    const std::string quoteBackslash = "<urn:s> <urn:p> \"\"\"a\"\\\"\"\" , [ <urn:p> [ <urn:p> 1 ] ] .";
    const auto quirk = readWithTheReader (quoteBackslash);
    EXPECT_TRUE (quirk.readWhole);
    EXPECT_EQ (quirk.anonymousDepth, 2);
    EXPECT_EQ (walkDepth (quoteBackslash), 2);

    for (unsigned seed = 1; seed <= 300; ++seed)
    {
        RandomDocument document (seed);

        for (int i = 0; i < 3; ++i)
            document.statement();

        const auto read = readWithTheReader (document.text);
        ASSERT_TRUE (read.readWhole) << document.text;
        ASSERT_EQ (read.anonymousDepth, document.anonymousDepth) << document.text;
        ASSERT_EQ (walkDepth (document.text), document.depth) << document.text;
    }
}

TEST (Lv2TurtleFiles, ReadsStrictShallowTextAndRefusesTheRest)
{
    const auto folder = makeTemporaryFolder ("quelvora-turtle");
    const auto nested = "<urn:s> <urn:p> " + std::string (turtle::maxNesting + 1, '[') + std::string (turtle::maxNesting + 1, ']') + " .";

    struct Case { const char* description; std::string content; const char* refusal; };
    const Case cases[] = {
        { "plain Turtle", "<urn:s> <urn:p> \"caf\xc3\xa9\" .", nullptr },
        { "the deepest nesting allowed", "<urn:s> <urn:p> " + std::string (turtle::maxNesting, '[') + std::string (turtle::maxNesting, ']') + " .", nullptr },
        { "one level more", nested, "nests deeper than 64 levels" },
        { "an overlong form of a bracket", "<urn:s> <urn:p> \xc1\x9b .", "shortest form" },
        { "a NUL", std::string ("<urn:s> <urn:p> 1 .\0[[[", 24), "NUL" },
    };

    for (const auto& c : cases)
    {
        const auto file = folder / "data.ttl";
        writeFile (file, c.content);
        const auto read = turtle::readFile (juce::File (file.string()));

        if (c.refusal == nullptr)
        {
            EXPECT_TRUE (read.wasRead()) << c.description << ": " << read.refusal;
            EXPECT_EQ (read.bytes.toString(), juce::String::fromUTF8 (c.content.data(), (int) c.content.size())) << c.description;
        }
        else
        {
            EXPECT_TRUE (read.refusal.contains (c.refusal)) << c.description << ": " << read.refusal;
            EXPECT_TRUE (read.refusal.contains (juce::String (file.string()))) << c.description;
        }
    }

    EXPECT_TRUE (turtle::readFile (juce::File ((folder / "missing.ttl").string())).missing);
    writeFile (folder / "huge.ttl", std::string ((size_t) turtle::maxFileBytes + 1, ' '));
    EXPECT_FALSE (turtle::readFile (juce::File ((folder / "huge.ttl").string())).refusal.isEmpty());
    fs::remove_all (folder);
}

// The LV2 host of a guarded process reads an LV2 folder that holds a manifest nested far beyond what
// its reader's stack can follow and a bundle whose data file is nested so: it leaves both out, says so
// once per file, and reads the rest as before.
TEST (Lv2TurtleFiles, GuardedHostsLeaveOutRefusedFilesAndReadTheRest)
{
    IsolatedUser user;
    ScopedEnvironment environment;
    environment.set ("HOME", user.home().string());
    environment.set ("XDG_CACHE_HOME", user.cacheHome().string());
    environment.set (QuelvoraHostablePaths::testPluginRootVariable, user.root().string());

    fixtures::installExampleAmp (user.home());
    const auto lv2 = user.home() / ".lv2";

    std::string deep = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n<urn:evil> a lv2:Plugin ; lv2:binary <evil.so> ; <urn:p> ";

    for (int i = 0; i < 20000; ++i)
        deep += "[ <urn:p> ";

    deep += std::string (20000, ']') + " .";
    writeFile (lv2 / "evil.lv2" / "manifest.ttl", deep);

    writeFile (lv2 / "deep-data.lv2" / "manifest.ttl",
               "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
               "<urn:deep-data> a lv2:Plugin ; lv2:binary <deep.so> ; rdfs:seeAlso <deep.ttl> .\n");
    writeFile (lv2 / "deep-data.lv2" / "deep.ttl", "@prefix doap: <http://usefulinc.com/ns/doap#> .\n<urn:deep-data> doap:name \"Deep\" ; <urn:p> " + deep.substr (deep.find ('[')));

    CapturedLog log;
    QuelvoraHostablePaths::prepareLv2Hosts();
    juce::LV2PluginFormat format;
    const auto identifiers = format.searchPathsForPlugins (format.getDefaultLocationsToSearch(), true, false);

    EXPECT_TRUE (identifiers.contains (fixtures::exampleAmpIdentifier)) << identifiers.joinIntoString (" ");
    EXPECT_FALSE (identifiers.contains ("urn:evil"));

    juce::OwnedArray<juce::PluginDescription> amp, deepData;
    format.findAllTypesForFile (amp, fixtures::exampleAmpIdentifier);
    ASSERT_EQ (amp.size(), 1);
    EXPECT_EQ (amp[0]->name, "Simple Amplifier");
    EXPECT_EQ (amp[0]->category, "Amplifier Plugin");

    format.findAllTypesForFile (deepData, "urn:deep-data");
    EXPECT_TRUE (deepData.isEmpty() || deepData[0]->name.isEmpty());

    for (const auto* file : { "evil.lv2/manifest.ttl", "deep-data.lv2/deep.ttl" })
    {
        int lines = 0;

        for (const auto& line : log.lines())
            lines += line.startsWith ("[PLUGIN SCANNER] Refused an LV2 data file: ") && line.contains ((lv2 / file).string()) ? 1 : 0;

        EXPECT_EQ (lines, 1) << file << "\n" << log.lines().joinIntoString ("\n");
    }
}

// A dynamic manifest is written by the bundle's own library, which the host would have to load into
// its own process: no LV2 host of the program makes one, so the library never runs there.
TEST (Lv2TurtleFiles, NoHostLoadsTheLibraryOfADynamicManifest)
{
    IsolatedUser user;
    ScopedEnvironment environment;
    const auto mark = user.root() / "loaded";
    environment.set ("HOME", user.home().string());
    environment.set ("XDG_CACHE_HOME", user.cacheHome().string());
    environment.set (QuelvoraHostablePaths::testPluginRootVariable, user.root().string());
    environment.set ("QUELVORA_TEST_LOADED_MARK", mark.string());

    fixtures::installExampleAmp (user.home());
    fs::copy (fixtures::dynamicManifestBundle(), user.home() / ".lv2" / "quelvora-dynamic-manifest.lv2", fs::copy_options::recursive);

    QuelvoraHostablePaths::prepareLv2Hosts();
    juce::LV2PluginFormat format;
    const auto identifiers = format.searchPathsForPlugins (format.getDefaultLocationsToSearch(), true, false);

    EXPECT_TRUE (identifiers.contains (fixtures::exampleAmpIdentifier));
    EXPECT_FALSE (fs::exists (mark));
}
