// The Turkish rules of the dialog kit. The language is read once per process, so this program sets a
// language file of its own before anything reads it.
#include "tests/theme/PainterTestSupport.h"

#include "app/LanguageSelection.h"
#include "painters/DialogKit.h"

namespace
{
    using namespace quelvora::test;
    namespace kit = quelvora::dialogkit;

    class TurkishDialogKitTest : public PainterTest
    {
    protected:
        static void SetUpTestSuite()
        {
            const auto file = juce::File::createTempFile (".ini");
            ASSERT_TRUE (file.replaceWithText ("tr"));
            quelvora::localization::resetLocalizationForTests();
            quelvora::localization::languageSettingsFileOverrideForTests() = file;
            ASSERT_EQ (quelvora::localization::readSavedLanguageCode(), "turkish");
        }
    };

    TEST_F (TurkishDialogKitTest, CapitalsAreCalmedWithTurkishCasing)
    {
        const struct { const char* in; const char* out; } cases[] = {
            { "I\xc5\x9eIK VE SES", "I\xc5\x9f\xc4\xb1k ve Ses" },
            { "AYARLAR \xc4\xb0\xc3\x87\xc4\xb0N D\xc4\xb0ZIN", "Ayarlar i\xc3\xa7in Dizın" },
            { "QUELVORA EKLENT\xc4\xb0 TARAYICI", "QuelVORA Eklenti Tarayıcı" },
        };

        for (const auto& c : cases)
            EXPECT_EQ (kit::calmTitle (juce::String::fromUTF8 (c.in)), juce::String::fromUTF8 (c.out)) << c.in;
    }

    TEST_F (TurkishDialogKitTest, TheEyebrowIsUpperCasedWithDottedCapitals)
    {
        kit::drawHero (g, { 0, 0, 600, 76 }, QuelvoraToolIdentity::signalChain, "ileri", juce::String::fromUTF8 ("BA\xc5\x9eLIK"), {}, true, {}, nullptr);

        // The eyebrow's glyphs are the first text drawn; "İLERİ" has five letters, the dotted capital twice.
        const auto glyphs = context.callsOf (Kind::drawGlyph);
        ASSERT_GE (glyphs.size(), 5u);
        RecordingGraphicsContext reference;
        juce::Graphics rg (reference);
        rg.setFont (kit::fonts().eyebrow);
        rg.drawSingleLineText (juce::String::fromUTF8 ("\xc4\xb0LER\xc4\xb0"), 0, 0);
        const auto expected = reference.callsOf (Kind::drawGlyph);
        ASSERT_EQ (expected.size(), 5u);
        EXPECT_EQ (expected[0].glyph, expected[4].glyph);
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ (glyphs[i].glyph, expected[i].glyph) << i;
    }
}
