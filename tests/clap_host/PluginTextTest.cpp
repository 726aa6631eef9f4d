// Text taken from a plug-in: decoded as UTF-8 with each ill-formed subpart replaced by U+FFFD and the
// control characters but tab removed, whatever bytes come in, and applied wherever a plug-in's text
// becomes a string: its description (and so the database), its parameter, its port and its presets.
#include "clap_host/PluginInstance.h"
#include "clap_host/PluginText.h"
#include "clap_host/PresetDiscovery.h"
#include "clap_host/QuelvoraClapPluginFormat.h"
#include "tests/clap_host/ClapFixtures.h"
#include "tests/support/ScannerProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/StrictXmlText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

using quelvora::clap_host::pluginText;
using namespace quelvora::test;

namespace
{
    /** UTF-8 of code points, the way the expectations below are written. */
    std::string utf8 (const std::u32string& text)
    {
        // The framework's own encoder writes the expectations, so they don't depend on the decoder
        // under test. Reading stops at the first zero, so a text can't hold U+0000.
        return juce::String (juce::CharPointer_UTF32 (reinterpret_cast<const juce::juce_wchar*> (text.c_str()))).toStdString();
    }

    /** A character a name may show: tab, or no control character at all. */
    bool isShowable (uint32_t c)
    {
        // Refuses C0 controls below 0x20 except tab, DEL at 0x7f, and the C1 controls from 0x80 to
        // 0x9f. The no-break space at 0xa0 is the first character allowed after them.
        return c == '\t' || (c >= 0x20 && c != 0x7f && ! (c >= 0x80 && c <= 0x9f));
    }

    /** The problem with a text that should be clean for a name: ill-formed UTF-8, a character XML does
        not admit, or a control character. */
    std::string problemOf (const juce::String& text)
    {
        // Filled in by the decoder when it finds ill-formed UTF-8. The characters are looked at
        // only after decoding succeeded, and the first one refused is reported by its number.
        std::string problem;
        const auto decoded = decodeStrictUtf8 (text.toStdString(), problem);

        if (! decoded.has_value())
            return problem;

        for (const auto c : *decoded)
            if (! isXmlCharacter (c) || ! isShowable (c))
                return "the character " + std::to_string (c);

        return "clean";
    }

    const std::string hostileTexts = clapFixture ("hostile_texts.clap");
}

// One U+FFFD stands for the longest start of a valid sequence, or for a single byte that can't
// start or go on with one. E2 82 at the end is a good start cut short and gives one, while E0 80
// AF gives three, because E0 can't be followed by 80.
TEST (PluginText, ReplacesEachIllFormedSubpartAndRemovesControlsButTab)
{
    struct Case
    {
        const char* what;
        const char* bytes;
        std::u32string expected;
    };

    // Some literals are split, as in "\xbf" "b", because a hex escape takes in every hex digit
    // that follows and would swallow the letter.
    const Case cases[] = {
        { "plain text", "Plain Synth 2", U"Plain Synth 2" },
        { "well-formed characters of two, three and four bytes", "Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9", U"Caf\u00e9 \u20ac \U0001F3B9" },
        { "the last code points before the surrogates and of Unicode", "\xed\x9f\xbf\xf4\x8f\xbf\xbf", U"\uD7FF\U0010FFFF" },
        { "bytes that never lead, and C0 controls", "Bad \xff\xfe name \x01\x02", U"Bad \uFFFD\uFFFD name " },
        { "stray continuation bytes", "a\x80\xbf" "b", U"a\uFFFD\uFFFDb" },
        { "lead bytes of overlong forms", "\xc0\xaf\xc1\xbf", U"\uFFFD\uFFFD\uFFFD\uFFFD" },
        { "an overlong three-byte form", "\xe0\x80\xaf", U"\uFFFD\uFFFD\uFFFD" },
        { "an overlong four-byte form", "\xf0\x80\x80\xaf", U"\uFFFD\uFFFD\uFFFD\uFFFD" },
        { "an encoded surrogate", "\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD" },
        { "a code point above U+10FFFF", "\xf4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD" },
        { "lead bytes of code points above U+10FFFF", "\xf5\x80\xf8\xfc", U"\uFFFD\uFFFD\uFFFD\uFFFD" },
        { "sequences cut short by the end", "x\xe2\x82", U"x\uFFFD" },
        { "a sequence cut short by a letter", "\xf0\x9f\x8e!", U"\uFFFD!" },
        { "a sequence cut short by another that is whole", "\xe2\xc3\xa9", U"\uFFFD\u00e9" },
        { "C0, DEL and C1 controls; tab and no-break space stay", "\x01" "a\x1f\tb\x7f\xc2\x80\xc2\x85\xc2\x9f\xc2\xa0\r\n",
          U"a\tb\u00a0" },
        { "the noncharacters XML refuses; the replacement character stays", "\xef\xbf\xbe\xef\xbf\xbf\xef\xbf\xbd",
          U"\uFFFD\uFFFD\uFFFD" },
        { "only controls", "\x1b\x07\x7f", U"" },
        { "nothing", "", U"" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (pluginText (c.bytes).toStdString(), utf8 (c.expected)) << c.what;

    // A null pointer is treated as an empty text.
    EXPECT_EQ (pluginText (nullptr), "");
}

TEST (PluginText, ABufferIsReadToItsFirstNulOrItsEnd)
{
    char buffer[12];
    std::memset (buffer, 'a', sizeof (buffer));
    // The buffer holds no NUL at this point, so only the given length keeps the read inside it.
    EXPECT_EQ (pluginText (buffer, 8), "aaaaaaaa");

    // Now the NUL comes before the length does and ends the text after three characters.
    buffer[3] = '\0';
    EXPECT_EQ (pluginText (buffer, sizeof (buffer)), "aaa");

    // A character the buffer's end cuts through is ill-formed there.
    const char euro[] = { 'a', 'b', '\xe2', '\x82', '\xac' };
    // Four bytes take in "ab" and the first two of the euro sign's three. Those two are one
    // unfinished sequence and give a single U+FFFD; with the fifth byte the character is whole.
    EXPECT_EQ (pluginText (euro, 4).toStdString(), utf8 (U"ab\uFFFD"));
    EXPECT_EQ (pluginText (euro, sizeof (euro)).toStdString(), utf8 (U"ab\u20ac"));
    EXPECT_EQ (pluginText (nullptr, 8), "");
}

TEST (PluginText, AnyBytesBecomeTextThatStrictXmlAdmitsWithoutControls)
{
    // Bytes near every boundary of UTF-8's table, mixed with any byte at all.
    const unsigned char edges[] = { 0x01, 0x09, 0x0a, 0x1f, 0x20, 0x41, 0x7f, 0x80, 0x85, 0x8f, 0x90, 0x9f, 0xa0,
                                    0xbe, 0xbf, 0xc0, 0xc1, 0xc2, 0xdf, 0xe0, 0xed, 0xee, 0xef, 0xf0, 0xf4, 0xf5, 0xff };
    // A fixed seed repeats the same inputs on each run, so a failure can be reproduced.
    std::mt19937 random (20261107);
    // Bytes start at 1, because the text is passed as a C string and a NUL would end it early.
    // About half of the bytes come from the edges table, where mistakes are likeliest.
    std::uniform_int_distribution<int> length (0, 24), pick (0, (int) sizeof (edges) - 1), anyByte (1, 255), coin (0, 1);
    int unclean = 0;

    for (int run = 0; run < 20000; ++run)
    {
        std::string bytes;

        for (int k = length (random); k > 0; --k)
            bytes.push_back ((char) (coin (random) != 0 ? edges[pick (random)] : anyByte (random)));

        // The counter goes up only for a text with a problem, and counts all of them, while no
        // more than the first five are printed.
        if (const auto problem = problemOf (pluginText (bytes.c_str())); problem != "clean" && ++unclean <= 5)
            ADD_FAILURE() << problem << " from " << juce::String::toHexString (bytes.data(), (int) bytes.size());
    }

    EXPECT_EQ (unclean, 0);
}

TEST (PluginText, WellFormedTextWithoutControlsPassesUnchanged)
{
    // Code points of every length of UTF-8 that a name may show, encoded by the framework.
    const std::pair<uint32_t, uint32_t> ranges[] = { { 0x20, 0x7e }, { 0xa0, 0x7ff }, { 0x800, 0xd7ff },
                                                     { 0xe000, 0xfffd }, { 0x10000, 0x10ffff } };
    std::mt19937 random (7);
    std::uniform_int_distribution<int> length (1, 16), whichRange (0, (int) std::size (ranges) - 1);
    int changed = 0;

    for (int run = 0; run < 5000; ++run)
    {
        std::u32string text;

        for (int k = length (random); k > 0; --k)
        {
            // Picking the range first gives each length of UTF-8 a fair share. Drawn evenly over
            // all code points, the 95 printable ASCII characters would hardly turn up beside about
            // a million of four bytes. The ranges leave out controls, surrogates, U+FFFE and
            // U+FFFF, which would not pass unchanged.
            const auto& range = ranges[(size_t) whichRange (random)];
            text.push_back ((char32_t) std::uniform_int_distribution<uint32_t> (range.first, range.second) (random));
        }

        const auto bytes = utf8 (text);

        if (pluginText (bytes.c_str()).toStdString() != bytes && ++changed <= 5)
            ADD_FAILURE() << "changed: " << bytes;
    }

    EXPECT_EQ (changed, 0);
}

//==============================================================================
TEST (PluginText, AHostilePluginsDescriptionIsCleanAndItsDatabaseEntryStrictXml)
{
    juce::OwnedArray<juce::PluginDescription> found;
    QuelvoraClapPluginFormat().findAllTypesForFile (found, hostileTexts);
    ASSERT_EQ (found.size(), 1);
    // The array owns the description, so this reference holds as long as the array does.
    const auto& description = *found[0];

    struct Field
    {
        const char* what;
        juce::String value;
        std::u32string expected;
    };

    for (const auto& field : { Field { "name", description.name, U"Bad \uFFFD\uFFFD name" },
                               Field { "vendor", description.manufacturerName, U"Vendor Co\uFFFD" },
                               Field { "description", description.descriptiveName, U"Tab\tkept\uFFFD" },
                               Field { "version", description.version, U"1.0[0m" } })
        EXPECT_EQ (field.value.toStdString(), utf8 (field.expected)) << field.what;

    EXPECT_EQ (description.category, "Instrument|Synth");
    // The hash must be that of the plain id, since it is what later finds the plug-in in its file
    // again.
    EXPECT_EQ (description.uniqueId, juce::String ("org.quelvora.test.hostile").hashCode());

    juce::KnownPluginList database;
    database.addType (description);
    // The fallback text stands for no problem, so a failure prints the actual problem beside it.
    EXPECT_EQ (strictXmlProblem (database.createXml()->toString().toStdString()).value_or ("strict XML"), "strict XML");
}

TEST (PluginText, AHostedPluginsParameterAndPortNamesAreClean)
{
    juce::OwnedArray<juce::PluginDescription> found;
    QuelvoraClapPluginFormat().findAllTypesForFile (found, hostileTexts);
    ASSERT_EQ (found.size(), 1);

    juce::String error;
    // Uses the scanned description as it is, so this also shows that the cleaned name doesn't keep
    // the plug-in from being found.
    const auto instance = quelvora::clap_host::PluginInstance::create (*found[0], 48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;

    ASSERT_EQ (instance->getClapParameters().size(), 1u);
    // 100 characters is well beyond this name's length, so the parameter has no reason to shorten
    // it.
    EXPECT_EQ (instance->getClapParameters().front()->getName (100).toStdString(), utf8 (U"Gain \uFFFD\uFFFD\uFFFD \uFFFD\uFFFD"));
    ASSERT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getBus (false, 0)->getName().toStdString(), utf8 (U"Out \uFFFD\uFFFD\uFFFD\uFFFD\tL\uFFFD"));
}

TEST (PluginText, DiscoveredPresetNamesAndLoadKeysAreClean)
{
    const auto folder = makeTemporaryFolder ("quelvora-hostile-presets");
    const auto scenario = folder / "scenario.txt";
    const auto presetFolder = folder / "bank";
    std::filesystem::create_directories (presetFolder);

    // An empty preset file is named by its file's name, here one with a control character in it that
    // XML admits (a path XML cannot hold is never discovered).
    const auto presetFile = presetFolder / "Fall\x7f" "back.fxp";
    // Creates the file with nothing in it, which leaves the file's name as the only source for the
    // preset's name.
    std::ofstream (presetFile).close();
    // Binary mode writes the bytes as they are. The stream is a temporary that closes at the end
    // of the statement, so the scenario is complete on disk before discovery reads it.
    std::ofstream (scenario, std::ios::binary) << "location plugin\n"
                                               << "location file " << presetFolder.string() << "\n"
                                               << "preset Pad \xf0\x9f\x8e\xb9\x01 \xe0\x80\xaf|key\x02\xff|\n";

    ScopedEnvironment environment;
    environment.set ("QUELVORA_CLAP_FIXTURE_PRESET_SCENARIO", scenario.string());

    juce::String error;
    const auto module = quelvora::clap_host::Module::open (hostileTexts, error);
    ASSERT_NE (module, nullptr) << error;
    const auto found = quelvora::clap_host::presets::discover (*module, "org.quelvora.test.hostile");

    ASSERT_EQ (found.size(), 2u);
    // The DEL between "Fall" and "back" is gone from the shown name, but the location below must
    // keep it, or the file couldn't be opened.
    EXPECT_EQ (found[0].name, "Fallback");
    EXPECT_EQ (found[0].location, juce::String::fromUTF8 (presetFile.c_str()));   // the real path, to load it by
    // The four-byte character stays, the control after it goes, and E0 80 AF turns into three
    // replacements. The load key is cleaned by the same rule.
    EXPECT_EQ (found[1].name.toStdString(), utf8 (U"Pad \U0001F3B9 \uFFFD\uFFFD\uFFFD"));
    EXPECT_EQ (found[1].loadKey.toStdString(), utf8 (U"key\uFFFD"));

    std::filesystem::remove_all (folder);
}
