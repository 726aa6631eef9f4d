// The theme settings files as the crash review process applies them: the theme by key or index, the
// interface font preference, and custom theme files laid over the chosen theme.
#include "assets/QuelvoraUIFonts.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/ScannerProcess.h"
#include "tests/theme/ThemeTestSupport.h"
#include "theme/ThemeSettingsFiles.h"

#include <gtest/gtest.h>

using namespace quelvora::test;
namespace settings = quelvora::themesettings;

namespace
{
    // Each test starts from the default theme and a marker font name, with its own temporary
    // folder, so whatever apply() changes can be told from what was there before.
    class ThemeSettings : public ::testing::Test
    {
    protected:
        // The members are initialised before this body runs, so guard and fontBefore already hold
        // the earlier state when the lines below overwrite it.
        ThemeSettings()
        {
            folder.createDirectory();
            themes.createDirectory();
            manager.setCurrentThemeByIndex (quelvoraThemeDefault, false);
            // None of the settings in these tests name this font, so finding it again after
            // apply() proves that the preference was left alone.
            quelvora::assets::uiFontPreferenceStorage() = "Earlier Font";
        }

        // The font is put back by hand because ThemeStateGuard doesn't save it. The guard restores
        // the theme manager afterwards, when the members are destroyed.
        ~ThemeSettings() override
        {
            quelvora::assets::uiFontPreferenceStorage() = fontBefore;
            root.deleteRecursively();
        }

        void writeSettings (const juce::String& json) { folder.getChildFile ("ui_settings.json").replaceWithText (json); }

        void writeTheme (const juce::String& fileName, const juce::String& json) { themes.getChildFile (fileName).replaceWithText (json); }

        bool apply() { return settings::apply (folder, themes); }

        // Declared first so that it is built before anything touches the manager and destroyed
        // after all the other members.
        ThemeStateGuard guard;
        ThemeManager& manager = ThemeManager::instance();
        // A copy of the text, not a reference to the storage, since the constructor then writes to
        // that same storage.
        juce::String fontBefore = quelvora::assets::uiFontPreferenceStorage();
        // It must stay above folder and themes, which are initialised from it in order of
        // declaration.
        juce::File root { juce::File (makeTemporaryFolder ("quelvora-theme-settings").string()) };
        juce::File folder { root.getChildFile ("Settings") };
        juce::File themes { root.getChildFile ("Themes") };
    };

    // Reads the key from the live catalogue, so a table row can refer to an entry by index without
    // repeating its key.
    juce::String keyOf (int index) { return ThemeManager::instance().themes[(size_t) index].key; }
}

//==============================================================================
struct ThemeCase
{
    const char* name;
    // A juce::String rather than a plain literal, because one row builds its text at run time from
    // keyOf().
    juce::String settings;
    int theme;
};

// GoogleTest prints a parameter through this operator, so a failure shows the row's name instead
// of the raw bytes of the struct.
std::ostream& operator<< (std::ostream& stream, const ThemeCase& c) { return stream << c.name; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from ThemeSettings.
class ThemeChoice : public ThemeSettings, public ::testing::WithParamInterface<ThemeCase> {};

TEST_P (ThemeChoice, ComesFromTheKeyThenTheIndex)
{
    writeSettings (GetParam().settings);
    // Success means that the settings could be read as an object, not that they named a theme: the
    // "neither" row expects true as well.
    EXPECT_TRUE (apply());
    EXPECT_EQ (manager.current, GetParam().theme);
    // None of the rows has a customTheme, so the palette must be exactly the catalogue's for the
    // chosen index.
    EXPECT_FALSE (manager.paletteOverridden);
    EXPECT_EQ (manager.effectivePalette, ThemeManager::paletteForIndex (GetParam().theme));
}

INSTANTIATE_TEST_SUITE_P (Table, ThemeChoice, ::testing::Values (
    ThemeCase { "key_in_other_case_wins_over_index", R"({"themeKey":")" + keyOf (40).toUpperCase() + R"(","theme":12})", 40 },
    ThemeCase { "legacy_arctic_light_in_capitals", R"({"themeKey":"ARCTIC-LIGHT"})", 5 },
    ThemeCase { "unknown_key_falls_to_the_index", R"({"themeKey":"no-such-theme","theme":12})", 12 },
    ThemeCase { "index_out_of_range", R"({"themeKey":"no-such-theme","theme":300})", quelvoraThemeDefault },
    ThemeCase { "index_as_text", R"({"theme":"12"})", 12 },
    ThemeCase { "fractional_index_is_truncated", R"({"theme":5.9})", 5 },
    ThemeCase { "neither", R"({"other":1})", quelvoraThemeDefault }),
    [] (const auto& info) { return std::string (info.param.name); });

struct MalformedCase
{
    const char* name;
    // Kept apart from the empty string, which writes a file with nothing in it.
    const char* settings;   // nullptr: no file
};

std::ostream& operator<< (std::ostream& stream, const MalformedCase& c) { return stream << c.name; }

class MalformedSettings : public ThemeSettings, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P (MalformedSettings, ApplyNothingAtAll)
{
    if (GetParam().settings != nullptr)
        writeSettings (GetParam().settings);

    // A valid theme that the broken settings below appear to ask for. If apply() used any part of
    // them, paletteOverridden would turn true.
    writeTheme ("mine.quelvora-theme.json", R"({"name":"Mine","accent":"ffff0000"})");

    // A refusal must leave theme, palette and font all as the fixture set them, so each is checked
    // by itself.
    EXPECT_FALSE (apply());
    EXPECT_EQ (manager.current, quelvoraThemeDefault);
    EXPECT_FALSE (manager.paletteOverridden);
    EXPECT_EQ (quelvora::assets::uiFontPreferenceStorage(), "Earlier Font");
}

// The "not_json" row names a theme, a font and a custom theme and lacks only its closing brace, so
// a reader that kept what it had parsed so far would be caught. The "an_array" row is valid JSON,
// but its top level isn't an object.
INSTANTIATE_TEST_SUITE_P (Table, MalformedSettings, ::testing::Values (
    MalformedCase { "missing", nullptr },
    MalformedCase { "empty", "" },
    MalformedCase { "not_json", R"({"theme":12,"uiFontName":"x","customTheme":"Mine")" },
    MalformedCase { "an_array", R"([{"theme":12,"customTheme":"Mine"}])" }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
struct FontCase
{
    const char* name;
    const char* requested;
    const char* preference;   // nullptr: the built-in font's name
};

std::ostream& operator<< (std::ostream& stream, const FontCase& c) { return stream << c.name; }

// Needs neither files nor the theme manager: the installed fonts are passed in as a list, so the
// result doesn't depend on the machine's fonts.
class FontPreference : public ::testing::TestWithParam<FontCase> {};

TEST_P (FontPreference, IsAnInstalledNameExactlyOrTheBuiltInFont)
{
    const juce::StringArray installed { "Carlito", "Galliard Tr", "Inter" };
    // The built-in name is asked for here rather than written into the table, so the rows stay
    // right if that name changes.
    const auto expected = GetParam().preference != nullptr ? juce::String (GetParam().preference)
                                                           : quelvora::assets::bundledUIFontName();
    EXPECT_EQ (settings::fontPreference (GetParam().requested, installed), expected);
}

// Blanks are trimmed before the comparison, which then minds capitals: "  Inter\t" becomes "Inter"
// and is found, while "carlito" doesn't match "Carlito" and gives the built-in font.
INSTANTIATE_TEST_SUITE_P (Table, FontPreference, ::testing::Values (
    FontCase { "installed", "Carlito", "Carlito" },
    FontCase { "installed_with_blanks", "  Inter\t", "Inter" },
    FontCase { "other_capitals", "carlito", nullptr },
    FontCase { "blanks_only", "   ", nullptr },
    FontCase { "galliard_even_when_installed", " galliard tr ", nullptr },
    FontCase { "not_installed", "Comic Something", nullptr },
    FontCase { "the_built_in_name", "QuelVORA Default (Noto Sans)", nullptr }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (ThemeSettings, TheFontPreferenceChangesOnlyWhenTheFileNamesOne)
{
    // Without a uiFontName the stored preference is not touched, even though the theme is applied.
    writeSettings (R"({"theme":12})");
    apply();
    EXPECT_EQ (quelvora::assets::uiFontPreferenceStorage(), "Earlier Font");

    // Here the name is compared with the fonts really installed, hence one that no machine is
    // likely to have. A name that isn't found replaces the preference with the built-in font
    // instead of keeping the earlier one.
    writeSettings (R"({"uiFontName":"No Such Font Installed Anywhere"})");
    apply();
    EXPECT_EQ (quelvora::assets::uiFontPreferenceStorage(), quelvora::assets::bundledUIFontName());
}

//==============================================================================
TEST_F (ThemeSettings, ACustomThemeLaysItsColoursOverTheChosenTheme)
{
    writeSettings (R"({"theme":12,"customTheme":"Mine"})");
    // The three colours use different notations. The '#' and the 'x' are skipped as non-digits,
    // and the leading 0 of "0x" adds nothing to the value, so "0xff102030" reads as ff102030.
    writeTheme ("mine.quelvora-theme.json", R"({"name":"Mine","accent":"#FF1E90FF","panel":"0xff102030","text":"1e90ff",
                                              "backdropAccent1":"ffffffff","onAccent":"ff00ff00"})");
    ASSERT_TRUE (apply());

    // Starting from the catalogue palette makes the final comparison cover the fields that the
    // file leaves out: they must keep the values of theme 12.
    auto expected = ThemeManager::paletteForIndex (12);
    expected.accent = juce::Colour (0xff1e90ffu);
    expected.panel = juce::Colour (0xff102030u);
    expected.text = juce::Colour (0x001e90ffu);   // six digits give alpha 0
    // The file has no isLight flag, so lightness is worked out from bg, which here is still the
    // catalogue's.
    expected.isLight = expected.bg.getBrightness() > 0.58f;
    // Derived from the new accent, so it has to follow the accent assignment above. The ff00ff00
    // in the file must not show up.
    expected.onAccent = QuelvoraThemePalette::pickOnAccent (expected.accent);

    EXPECT_EQ (manager.current, 12);
    EXPECT_TRUE (manager.paletteOverridden);
    EXPECT_EQ (manager.effectivePalette, expected) << "the backdrop tints and onAccent are never read";
}

struct LightCase
{
    const char* name;
    const char* theme;
    bool light;
};

std::ostream& operator<< (std::ostream& stream, const LightCase& c) { return stream << c.name; }

class CustomThemeLightness : public ThemeSettings, public ::testing::WithParamInterface<LightCase> {};

TEST_P (CustomThemeLightness, IsTheFilesFlagOrTheBrightnessOfBg)
{
    // No theme is named, so the custom colours are laid over the default theme.
    writeSettings (R"({"customTheme":"Mine"})");
    writeTheme ("mine.quelvora-theme.json", GetParam().theme);
    ASSERT_TRUE (apply());
    EXPECT_EQ (manager.effectivePalette.isLight, GetParam().light);
}

// Brightness is the largest channel divided by 255, and the limit is 0.58. Grey 0x94 is 148 / 255
// = 0.5804, just above it, and 0x93 is 147 / 255 = 0.5765, just below. In the last two rows the
// flag contradicts bg and wins.
INSTANTIATE_TEST_SUITE_P (Table, CustomThemeLightness, ::testing::Values (
    LightCase { "bg_148_is_light", R"({"name":"Mine","bg":"ff949494"})", true },
    LightCase { "bg_147_is_dark", R"({"name":"Mine","bg":"ff939393"})", false },
    LightCase { "flag_wins_over_a_light_bg", R"({"name":"Mine","bg":"ffffffff","isLight":false})", false },
    LightCase { "flag_wins_over_a_dark_bg", R"({"name":"Mine","bg":"ff000000","isLight":true})", true }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (ThemeSettings, OnlyTheFirstMatchingFileInListingOrderIsApplied)
{
    writeSettings (R"({"customTheme":"Mine"})");
    writeTheme ("a.quelvora-theme.json", R"({"name":"Mine","accent":"ffff0000"})");
    writeTheme ("b.quelvora-theme.json", R"({"name":"Mine","accent":"ff00ff00"})");
    // The name differs only in its capital, so this file must not count as a match.
    writeTheme ("c.quelvora-theme.json", R"({"name":"mine","accent":"ff0000ff"})");
    // Two files that can't serve as a theme object. Wherever they come in the listing, the search
    // has to go on past them.
    writeTheme ("broken.quelvora-theme.json", R"({"name":"Mine",)");
    writeTheme ("array.quelvora-theme.json", R"([{"name":"Mine","accent":"ff0000ff"}])");
    // A theme with the right name one folder down, which must stay unused because subfolders
    // aren't searched.
    themes.getChildFile ("sub").createDirectory();
    themes.getChildFile ("sub").getChildFile ("d.quelvora-theme.json").replaceWithText (R"({"name":"Mine","accent":"ff123456"})");

    juce::Colour first;

    // The order of a directory listing depends on the file system, so the test finds the first
    // match itself with the same pattern instead of assuming that a comes before b.
    for (const auto& file : themes.findChildFiles (juce::File::findFiles, false, "*.quelvora-theme.json"))
    {
        const auto theme = juce::JSON::parse (file);

        // Parsing the broken file gives a void value, which fails isObject() before its name is
        // looked up.
        if (theme.isObject() && theme["name"].toString() == "Mine")
        {
            first = juce::Colour::fromString (theme["accent"].toString());
            break;
        }
    }

    ASSERT_TRUE (apply());
    // Also catches a loop that found nothing, since first would then still be transparent black.
    EXPECT_TRUE (first == juce::Colour (0xffff0000u) || first == juce::Colour (0xff00ff00u));
    EXPECT_EQ (manager.effectivePalette.accent, first);
}

TEST_F (ThemeSettings, HostileFilesAreSkippedLikeMalformedOnes)
{
    // A custom theme file and the settings file that names it, each nested 100,000 levels deep, a FIFO
    // or a link to /dev/zero: the theme file is skipped like a malformed one, and settings that cannot
    // be read apply nothing.
    for (const auto kind : { Hostile::nested, Hostile::fifo, Hostile::linkToDevZero })
    {
        SCOPED_TRACE (nameOf (kind));
        // All kinds share one fixture, so the theme goes back to the default each round. Otherwise
        // a 12 left by the round before could pass for this one's result.
        manager.setCurrentThemeByIndex (quelvoraThemeDefault, false);
        writeSettings (R"({"theme":12,"customTheme":"Mine"})");
        // Clears out the hostile file planted by the round before, so that exactly one is there to
        // be refused.
        themes.deleteRecursively();
        themes.createDirectory();
        // A readable theme under another name: it must be neither applied nor logged.
        writeTheme ("other.quelvora-theme.json", R"({"name":"Other","accent":"ff00ff00"})");
        const auto hostileTheme = themes.getChildFile ("hostile.quelvora-theme.json");
        ASSERT_TRUE (plant (kind, hostileTheme, deeplyNestedJson (100000)));

        // Created anew in each round, so the counts below are always 1 after the first apply() and
        // 2 after the second.
        CapturedLog log;
        ASSERT_TRUE (apply());
        EXPECT_EQ (manager.current, 12);
        EXPECT_FALSE (manager.paletteOverridden);
        // An assertion, because the next line reads the first entry and must not do so on an empty
        // list.
        ASSERT_EQ (log.lines().size(), 1) << log.lines().joinIntoString ("\n");
        EXPECT_TRUE (log.lines()[0].startsWith ("[THEME] Refused " + hostileTheme.getFullPathName() + " ")) << log.lines()[0];

        const auto settingsFile = folder.getChildFile ("ui_settings.json");
        ASSERT_TRUE (plant (kind, settingsFile, "{\"theme\":" + deeplyNestedJson (100000)));
        // The first apply() left theme 12 in place. Only after this reset does the default below
        // show that the refused settings changed nothing.
        manager.setCurrentThemeByIndex (quelvoraThemeDefault, false);
        EXPECT_FALSE (apply());
        EXPECT_EQ (manager.current, quelvoraThemeDefault);
        // Just one more line: once the settings are refused, the hostile theme file, which is
        // still there, isn't reported again.
        ASSERT_EQ (log.lines().size(), 2);
        EXPECT_TRUE (log.lines()[1].startsWith ("[THEME] Refused " + settingsFile.getFullPathName() + " ")) << log.lines()[1];
    }
}

TEST_F (ThemeSettings, NoMatchingCustomThemeKeepsTheCataloguePalette)
{
    writeSettings (R"({"theme":12,"customTheme":"Nobody"})");
    writeTheme ("mine.quelvora-theme.json", R"({"name":"Mine","accent":"ffff0000"})");
    // The name matches but the file name lacks the .quelvora-theme.json ending, so it is never
    // considered. A custom theme that can't be found is no failure: apply() still returns true and
    // theme 12 stands.
    writeTheme ("not-a-theme.json", R"({"name":"Nobody","accent":"ffff0000"})");
    ASSERT_TRUE (apply());
    EXPECT_FALSE (manager.paletteOverridden);
    EXPECT_EQ (manager.effectivePalette, ThemeManager::paletteForIndex (12));
}

// Characters that aren't hexadecimal digits are skipped and the rest is read as one ARGB number.
// Fewer than eight digits leave the high bytes at zero, so "#1e90ff" is fully transparent.
TEST (ColourText, TakesTheHexadecimalDigitsOfTheValuesText)
{
    EXPECT_EQ (settings::colourFromText ("ff1e90ff"), juce::Colour (0xff1e90ffu));
    EXPECT_EQ (settings::colourFromText ("#1e90ff"), juce::Colour (0x001e90ffu));
    // The d comes from "digits" and both e's from "here", which makes 0xdee.
    EXPECT_EQ (settings::colourFromText ("no digits here"), juce::Colour (0x00000deeu)) << "its d and e letters are hexadecimal digits";
    EXPECT_EQ (settings::colourFromText ("xyz"), juce::Colour (0x00000000u));
    // The number becomes the text "12", which reads as 0x12, that is 18 in the blue channel.
    EXPECT_EQ (settings::colourFromText (12), juce::Colour (0x00000012u)) << "a number's decimal digits read as hexadecimal";
}
