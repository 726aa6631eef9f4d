// The interface typeface with texts in the scripts its embedded face lacks, drawn through a recording
// graphics context as every window draws them: glyphs from an installed face that has them (the setup
// installs Noto's faces for Arabic, Thai and CJK), Arabic joined and read from the right, and Latin
// text laid out by the embedded face exactly as before.
#include "assets/QuelvoraUIFonts.h"
#include "assets/ShapedTypeface.h"
#include "tests/support/RecordingGraphicsContext.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace
{
    using quelvora::assets::ShapedTypeface;
    using quelvora::test::RecordedCall;
    using quelvora::test::RecordingGraphicsContext;

    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    ShapedTypeface& shapedOf (const juce::Font& font)
    {
        auto* shaped = dynamic_cast<ShapedTypeface*> (font.getTypefacePtr().get());

        if (shaped == nullptr)
            throw std::runtime_error ("the interface font is not shaped");

        return *shaped;
    }

    /** A glyph as it was drawn: where, and what it is made of. */
    struct DrawnGlyph
    {
        float x = 0.0f;
        int number = 0;
        ShapedTypeface::GlyphSource source;
    };

    /** Draws the text as a window does and returns the glyphs drawn, left to right, without the empty
        glyphs that stand for the later characters of a cluster (they draw nothing). */
    std::vector<DrawnGlyph> drawn (const juce::String& text, const juce::Font& font)
    {
        RecordingGraphicsContext context;
        {
            juce::Graphics g (context);
            g.setFont (font);
            g.drawText (text, 0, 0, 900, 40, juce::Justification::centredLeft, false);
        }

        std::vector<DrawnGlyph> glyphs;

        for (const auto& call : context.callsOf (RecordedCall::Kind::drawGlyph))
            if (call.glyph != ShapedTypeface::emptyGlyph)
                glyphs.push_back ({ call.transform.getTranslationX(), call.glyph, shapedOf (call.font).describeGlyph (call.glyph) });

        std::sort (glyphs.begin(), glyphs.end(), [] (const DrawnGlyph& a, const DrawnGlyph& b) { return a.x < b.x; });
        return glyphs;
    }

    /** The face glyph indices of a text laid out alone. */
    std::vector<unsigned int> faceGlyphsOf (const juce::String& text, const juce::Font& font)
    {
        std::vector<unsigned int> all;

        for (const auto& glyph : drawn (text, font))
            all.insert (all.end(), glyph.source.glyphs.begin(), glyph.source.glyphs.end());

        return all;
    }

    class ShapedTypefaceTest : public ::testing::Test
    {
    protected:
        const juce::ScopedJuceInitialiser_GUI gui;
        const juce::Font font = quelvora::assets::uiFont (13.0f, false);
    };
}

TEST_F (ShapedTypefaceTest, ScriptsTheEmbeddedFaceLacksAreDrawnFromAnInstalledFaceThatHasThem)
{
    const struct
    {
        const char* language;
        const char* text;
    } cases[] = {
        { "Japanese", "\xe3\x83\x97\xe3\x83\xa9\xe3\x82\xb0\xe3\x82\xa4\xe3\x83\xb3\xe3\x82\x92\xe6\xa4\x9c\xe7\xb4\xa2" },     // プラグインを検索
        { "Chinese", "\xe6\x89\xab\xe6\x8f\x8f\xe6\x8f\x92\xe4\xbb\xb6" },                                                     // 扫描插件
        { "Korean", "\xed\x94\x8c\xeb\x9f\xac\xea\xb7\xb8\xec\x9d\xb8 \xea\xb2\x80\xec\x83\x89" },                             // 플러그인 검색
        { "Thai", "\xe0\xb8\x84\xe0\xb9\x89\xe0\xb8\x99\xe0\xb8\xab\xe0\xb8\xb2\xe0\xb8\x9b\xe0\xb8\xa5\xe0\xb8\xb1\xe0\xb9\x8a\xe0\xb8\x81\xe0\xb8\xad\xe0\xb8\xb4\xe0\xb8\x99" }, // ค้นหาปลั๊กอิน
        { "Arabic", "\xd8\xa7\xd9\x84\xd8\xa8\xd8\xad\xd8\xab \xd8\xb9\xd9\x86 \xd8\xa7\xd9\x84\xd8\xa5\xd8\xb6\xd8\xa7\xd9\x81\xd8\xa7\xd8\xaa" }, // البحث عن الإضافات
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.language);
        const auto glyphs = drawn (utf8 (c.text), font);
        ASSERT_FALSE (glyphs.empty());

        for (const auto& glyph : glyphs)
        {
            EXPECT_FALSE (glyph.source.embedded) << "the embedded face has no such glyph";
            EXPECT_TRUE (glyph.source.file.isNotEmpty());
            ASSERT_FALSE (glyph.source.glyphs.empty());

            for (const auto index : glyph.source.glyphs)
                EXPECT_NE (index, 0u) << "the missing-glyph box of " << glyph.source.family;
        }

        // Scaled to the interface font's em: as tall as its letters, not the installed face's size.
        juce::Path outline;
        ASSERT_TRUE (shapedOf (font).getOutlineForGlyph (glyphs.front().number, outline));
        EXPECT_LT (outline.getBounds().getHeight(), 1.0f);
        EXPECT_GT (outline.getBounds().getHeight(), 0.2f);
    }
}

TEST_F (ShapedTypefaceTest, ArabicLettersJoinAndTheWordReadsFromTheRight)
{
    const auto alef = utf8 ("\xd8\xa7"), beh = utf8 ("\xd8\xa8");

    // Beh alone is its isolated form; in a word of two behs, the first takes its initial form and the
    // second its final form: neither is the isolated one.
    const auto isolatedBeh = faceGlyphsOf (beh, font);
    ASSERT_EQ (isolatedBeh.size(), 1u);
    const auto joined = faceGlyphsOf (beh + beh, font);
    ASSERT_EQ (joined.size(), 2u);
    EXPECT_NE (joined[0], isolatedBeh[0]);
    EXPECT_NE (joined[1], isolatedBeh[0]);
    EXPECT_NE (joined[0], joined[1]) << "initial and final forms";

    // Alef does not join the letter after it, so in alef-beh it keeps its isolated form: that glyph
    // stands to the right of the beh, where the word begins.
    const auto isolatedAlef = faceGlyphsOf (alef, font);
    ASSERT_EQ (isolatedAlef.size(), 1u);
    const auto word = drawn (alef + beh, font);
    ASSERT_EQ (word.size(), 2u);
    ASSERT_EQ (word[1].source.glyphs.size(), 1u);
    EXPECT_EQ (word[1].source.glyphs[0], isolatedAlef[0]) << "the first letter is the rightmost glyph";
    EXPECT_GT (word[1].x, word[0].x);
}

TEST_F (ShapedTypefaceTest, ALatinNameWithAnArabicOneReadsLeftToRightWithTheArabicPartFromTheRight)
{
    // "Reverb صدى": Latin from the embedded face on the left, then the Arabic word, whose first letter
    // (sad) is its rightmost glyph.
    const auto name = utf8 ("Reverb \xd8\xb5\xd8\xaf\xd9\x89");
    const auto glyphs = drawn (name, font);
    ASSERT_EQ (glyphs.size(), 9u) << "six Latin letters and three Arabic ones";

    for (size_t i = 0; i < 6; ++i)
        EXPECT_TRUE (glyphs[i].source.embedded) << i;

    for (size_t i = 6; i < 9; ++i)
        EXPECT_FALSE (glyphs[i].source.embedded) << i;

    const auto sadAlone = faceGlyphsOf (utf8 ("\xd8\xb5"), font);
    const auto sadInitial = faceGlyphsOf (utf8 ("\xd8\xb5\xd8\xaf"), font);
    ASSERT_FALSE (sadAlone.empty());
    ASSERT_EQ (sadInitial.size(), 2u);
    EXPECT_EQ (glyphs.back().source.glyphs.front(), sadInitial[1]) << "the joined first letter stands rightmost";
    EXPECT_TRUE (quelvora::assets::readsRightToLeft (utf8 ("\xd8\xb5\xd8\xaf\xd9\x89 Reverb")));
    EXPECT_FALSE (quelvora::assets::readsRightToLeft (name));
}

TEST_F (ShapedTypefaceTest, TextTheEmbeddedFaceHasIsLaidOutByItUnchanged)
{
    auto& shaped = shapedOf (font);
    auto embedded = shaped.embeddedTypeface();

    for (const auto* text : { "Scan Plug-ins", "Ausgew\xc3\xa4hlte erneut pr\xc3\xbc" "fen", "\xce\x9a\xce\xb1\xcf\x84\xce\xac\xce\xbb\xce\xbf\xce\xb3\xce\xbf\xcf\x82", "" })
    {
        juce::Array<int> glyphs, expectedGlyphs;
        juce::Array<float> offsets, expectedOffsets;
        shaped.getGlyphPositions (utf8 (text), glyphs, offsets);
        embedded->getGlyphPositions (utf8 (text), expectedGlyphs, expectedOffsets);

        EXPECT_EQ (glyphs, expectedGlyphs) << text;
        EXPECT_EQ (offsets, expectedOffsets) << text;
        EXPECT_EQ (shaped.getStringWidth (utf8 (text)), embedded->getStringWidth (utf8 (text))) << text;
    }
}

TEST_F (ShapedTypefaceTest, EveryCharacterGetsOneGlyphAndBlanksDrawNothing)
{
    // The framework pairs glyph i with character i and skips the blanks: a letter put on a blank's slot
    // would vanish, one glyph too many or too few would shift every later one.
    auto& shaped = shapedOf (font);

    for (const auto* text : { "\xd8\xa7\xd9\x84\xd8\xa8\xd8\xad\xd8\xab \xd8\xb9\xd9\x86  \xd8\xa7\xd9\x84\xd8\xa5\xd8\xb6\xd8\xa7\xd9\x81\xd8\xa7\xd8\xaa",
                              "Plug-in \xd8\xb5\xd8\xaf\xd9\x89 (2) \xe6\xa4\x9c\xe7\xb4\xa2",
                              "\xe0\xb8\x9b\xe0\xb8\xa5\xe0\xb8\xb1\xe0\xb9\x8a\xe0\xb8\x81 \xe0\xb8\xad\xe0\xb8\xb4\xe0\xb8\x99",
                              "tab\t\xe6\xa4\x9c" })
    {
        const auto string = utf8 (text);
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        shaped.getGlyphPositions (string, glyphs, offsets);

        ASSERT_EQ (glyphs.size(), string.length()) << text;
        ASSERT_EQ (offsets.size(), string.length() + 1) << text;

        for (int i = 0; i < string.length(); ++i)
        {
            EXPECT_LE (offsets[i], offsets[i + 1]) << text << " at " << i;

            if (juce::CharacterFunctions::isWhitespace (string[i]))
                EXPECT_EQ (glyphs[i], ShapedTypeface::emptyGlyph) << text << " at " << i;
        }

        // Every letter is drawn: the glyphs with ink cover every character that is not a blank.
        int covered = 0;
        for (const auto glyph : glyphs)
            covered += glyph != ShapedTypeface::emptyGlyph ? 1 : 0;

        EXPECT_GT (covered, 0) << text;
        EXPECT_NEAR (offsets.getLast(), shaped.getStringWidth (string), 1.0e-6f) << text;
    }
}

TEST_F (ShapedTypefaceTest, ThreadsLayingOutAndDrawingAtOnceGetWhatOneThreadGets)
{
    // Fonts are measured on other threads too (the scan's status texts, tooltips being sized); the
    // faces, the clusters and the layouts share one lock.
    auto& shaped = shapedOf (font);
    const juce::String texts[] = {
        utf8 ("\xd8\xa7\xd9\x84\xd8\xa8\xd8\xad\xd8\xab \xd8\xb9\xd9\x86"), utf8 ("\xe6\x89\xab\xe6\x8f\x8f\xe6\x8f\x92\xe4\xbb\xb6"),
        utf8 ("\xe0\xb8\x84\xe0\xb9\x89\xe0\xb8\x99\xe0\xb8\xab\xe0\xb8\xb2"), utf8 ("Reverb \xd8\xb5\xd8\xaf\xd9\x89"),
    };

    const auto layOut = [&shaped] (const juce::String& text)
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        shaped.getGlyphPositions (text, glyphs, offsets);

        auto bounds = juce::Rectangle<float>();
        for (const auto glyph : glyphs)
        {
            juce::Path outline;
            shaped.getOutlineForGlyph (glyph, outline);
            bounds = bounds.getUnion (outline.getBounds());
        }

        return std::make_pair (glyphs, bounds);
    };

    std::vector<std::pair<juce::Array<int>, juce::Rectangle<float>>> expected;
    for (const auto& text : texts)
        expected.push_back (layOut (text));

    std::atomic<int> mismatches { 0 };
    std::vector<std::thread> threads;

    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&, t]
        {
            for (int round = 0; round < 200; ++round)
            {
                const auto index = (size_t) ((t + round) % 4);
                const auto got = layOut (texts[index] + juce::String (round % 7 == 0 ? " " : ""));

                if (round % 7 != 0 && got != expected[index])
                    ++mismatches;
            }
        });

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (mismatches.load(), 0);
}
