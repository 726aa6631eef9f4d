#include "app/LanguageSelection.h"

#include "tests/app/LocalizationTestFolder.h"
#include "tests/support/HostileFiles.h"

#include <gtest/gtest.h>

#include <set>

using namespace quelvora::localization;
using quelvora::test::LocalizationTest;
using quelvora::test::utf8;

//==============================================================================
TEST (LanguageTable, HoldsThirtyOneDistinctCodesWithEnglishFirst)
{
    const auto& languages = supportedLanguages();
    ASSERT_EQ (languages.size(), 31);
    EXPECT_EQ (languages.getFirst().code, "english");
    EXPECT_EQ (languages[3].displayName, "Chinese - Simplified");
    EXPECT_EQ (languages[22].code, "portuguese-brazil");
    EXPECT_EQ (languages.getLast().code, "vietnamese");

    std::set<juce::String> codes;

    for (const auto& language : languages)
    {
        EXPECT_TRUE (codes.insert (language.code).second) << language.code;
        EXPECT_EQ (normalizeLanguageCode (language.code), language.code);
    }
}

TEST (LanguageCodes, AliasesBlanksAndCaseNormaliseToTableCodes)
{
    const std::pair<const char*, const char*> cases[] = {
        { "  TR_tr \r\n", "turkish" }, { "tr", "turkish" }, { "tr-CY", "turkish" }, { "Turkish", "turkish" },
        { "en", "english" }, { "EN_us", "english" }, { "en-GB", "english" },
        { "de", "german" }, { "de_AT", "german" }, { "\tGERMAN ", "german" },
        { "zh_CN", "schinese" }, { "zh-Hans", "schinese" }, { "Simplified_Chinese", "schinese" }, { "sCHinese", "schinese" },
        { "zh-TW", "tchinese" }, { "ZH_HANT", "tchinese" }, { "traditional-chinese", "tchinese" },
        { "ko", "koreana" }, { "Korean", "koreana" }, { "koreana", "koreana" },
        { "pt_BR", "portuguese-brazil" }, { "brazilian", "portuguese-brazil" }, { "portuguese_brazil", "portuguese-brazil" },
        { "pt-PT", "portuguese" },
        { "es_419", "latam" }, { "Spanish_Latin_America", "latam" },
        // Only the aliases above are known; other ISO codes, near misses and nothing at all mean English.
        { "fr", "english" }, { "es", "english" }, { "pt", "english" }, { "ja", "english" }, { "zh", "english" },
        { "ko-KR", "english" }, { "trk", "english" }, { "deutsch", "english" }, { "", "english" }, { "   ", "english" },
        { "german\nturkish", "english" }
    };

    for (const auto& [input, expected] : cases)
        EXPECT_EQ (normalizeLanguageCode (input), expected) << "input: [" << input << "]";
}

//==============================================================================
TEST_F (LocalizationTest, SettingFileIsTheOverrideThenTheVariableThenTheDefaultFile)
{
    const auto defaultFile = root.getChildFile ("home/.config/QuelVORA/Settings/language.ini");
    const auto variableFile = root.getChildFile ("from-variable.ini");
    const auto overrideFile = root.getChildFile ("override.ini");

    struct Case
    {
        const char* overrideContent; // nullptr: no override
        const char* variableValue;   // nullptr: unset; "@file": names variableFile; otherwise as written
        const char* variableContent; // nullptr: variableFile missing
        const char* defaultContent;  // nullptr: default file missing
        const char* expected;
    };

    const Case cases[] = {
        { "de", "@file", "tr", "danish", "german" },
        { nullptr, "@file", "\tTR_tr \r\n", "danish", "turkish" },
        { nullptr, "@file", nullptr, "danish", "english" },   // a named file that is missing is not passed over
        { nullptr, "  ", nullptr, "danish", "danish" },      // a blank variable counts as unset
        { nullptr, nullptr, nullptr, " sCHinese\n", "schinese" },
        { nullptr, nullptr, nullptr, "fr", "english" },
        { nullptr, nullptr, nullptr, "", "english" },
        { nullptr, nullptr, nullptr, nullptr, "english" },
        { nullptr, "from-variable.ini", "koreana", nullptr, "english" } // relative to the working folder, not to root
    };

    for (const auto& c : cases)
    {
        resetLocalizationForTests();
        overrideFile.deleteFile();
        variableFile.deleteFile();
        defaultFile.deleteFile();

        if (c.overrideContent != nullptr)
        {
            ASSERT_TRUE (overrideFile.replaceWithText (c.overrideContent));
            languageSettingsFileOverrideForTests() = overrideFile;
        }

        if (c.variableContent != nullptr)
        {
            ASSERT_TRUE (variableFile.replaceWithText (c.variableContent));
        }

        if (c.defaultContent != nullptr)
        {
            ASSERT_TRUE (defaultFile.create().wasOk() && defaultFile.replaceWithText (c.defaultContent));
        }

        const auto variable = c.variableValue == nullptr ? std::optional<std::string>()
                            : juce::String (c.variableValue) == "@file" ? variableFile.getFullPathName().toStdString()
                                                                        : std::string (c.variableValue);
        quelvora::test::ScopedEnvironment scoped;
        scoped.set ("QUELVORA_LANGUAGE_SETTINGS_FILE", variable);

        EXPECT_EQ (readSavedLanguageCode(), c.expected)
            << "override " << (c.overrideContent ? c.overrideContent : "-") << ", variable " << (c.variableValue ? c.variableValue : "-")
            << ", default " << (c.defaultContent ? c.defaultContent : "-");
    }
}

TEST_F (LocalizationTest, RelativeVariableValueIsTakenFromTheWorkingFolder)
{
    ASSERT_TRUE (workFolder.getChildFile ("settings/language.ini").create().wasOk());
    ASSERT_TRUE (workFolder.getChildFile ("settings/language.ini").replaceWithText ("de"));
    environment.set ("QUELVORA_LANGUAGE_SETTINGS_FILE", " settings/language.ini ");

    EXPECT_EQ (readSavedLanguageCode(), "german");
}

TEST_F (LocalizationTest, SettingThatIsAFolderOrNotTextMeansEnglish)
{
    const auto folder = root.getChildFile ("language.ini");
    ASSERT_TRUE (folder.createDirectory());
    languageSettingsFileOverrideForTests() = folder;
    EXPECT_EQ (readSavedLanguageCode(), "english");

    resetLocalizationForTests();
    const auto binary = root.getChildFile ("binary.ini");
    const char bytes[] = { '\x80', 't', 'r', '\x01' };
    ASSERT_TRUE (binary.replaceWithData (bytes, sizeof (bytes)));
    languageSettingsFileOverrideForTests() = binary;
    EXPECT_EQ (readSavedLanguageCode(), "english");
}

TEST_F (LocalizationTest, LanguageIsReadOncePerProcess)
{
    startWithLanguageSetting ("tr");
    EXPECT_EQ (readSavedLanguageCode(), "turkish");

    ASSERT_TRUE (languageSettingsFileOverrideForTests().replaceWithText ("de"));
    EXPECT_EQ (readSavedLanguageCode(), "turkish");
    EXPECT_EQ (languageRuntimeState().languageCode, "turkish");
    EXPECT_TRUE (languageRuntimeState().loaded);
}

//==============================================================================
TEST_F (LocalizationTest, CataloguesAreSearchedInTheFixedFolderOrder)
{
    const auto executableFolder = root.getChildFile ("install/bin");
    const auto working = root.getChildFile ("session/work");

    // Most preferred first; each is removed in turn to reveal the next.
    const juce::File candidates[] = {
        executableFolder.getChildFile ("Assets/Localization/german.json"),
        root.getChildFile ("install/common/Assets/Localization/german.json"),
        root.getChildFile ("install/Assets/Localization/german.json"),
        working.getChildFile ("Assets/Localization/german.json"),
        root.getChildFile ("session/Assets/Localization/german.json")
    };

    for (const auto& file : candidates)
        ASSERT_TRUE (file.create().wasOk());

    // A folder of the right name is not a catalogue.
    ASSERT_TRUE (executableFolder.getChildFile ("Assets/Localization/turkish.json").createDirectory());

    for (const auto& expected : candidates)
    {
        EXPECT_EQ (detail::findLocalizationFileIn ("de_DE", executableFolder, working), expected);
        EXPECT_EQ (detail::findLocalizationFileIn ("turkish", executableFolder, working), juce::File());
        expected.deleteFile();
    }

    EXPECT_EQ (detail::findLocalizationFileIn ("german", executableFolder, working), juce::File());
}

TEST_F (LocalizationTest, RunningProgramFindsCataloguesInItsWorkingFolder)
{
    EXPECT_EQ (findLocalizationFile ("DE"), catalogueFolder().getChildFile ("german.json"));
    EXPECT_EQ (findLocalizationFile ("fr"), catalogueFolder().getChildFile ("english.json"));
    EXPECT_EQ (findLocalizationFile ("danish"), juce::File());
}

//==============================================================================
TEST_F (LocalizationTest, CatalogueMergesBothSectionsAndKeepsReplacedCuratedTexts)
{
    struct Case
    {
        const char* key;
        const char* expected; // nullptr: the merged catalogue has no such key
    };

    const Case cases[] = {
        { "plugin_scanner.window_title", "QUELVORA Plugin-Scanner (Deutsch)" },
        { "extracted.only", "Nur extrahiert" },
        // The extracted text wins; the curated one it replaced stays reachable.
        { "auto.ui.open_folder", "Ordner öffnen" },
        { "entries:auto.ui.open_folder", "Ordner öffnen..." },
        // Equal texts in both sections keep no second copy.
        { "auto.ui.rescan_verified", "Verifizierte erneut scannen" },
        { "entries:auto.ui.rescan_verified", nullptr },
        { "entries:extracted.only", nullptr },
        // Object entries give their "text"; other kinds of entry and other root members are skipped.
        { "object.entry", "Aus einem Objekt" },
        { "object.without_text", "" },
        { "empty.entry", "" },
        { "number.entry", nullptr },
        { "array.entry", nullptr },
        { "null.entry", nullptr },
        { "language", nullptr },
        // Texts are repaired as they are loaded.
        { "german.damaged", "Gerät" },
        // A trailing bullet is dropped for its two keys only, one bullet at a time, with the blanks around it.
        { "auto.ui.channel_mode", "Kanalmodus" },
        { "auto.ui.dynamic_range", "Dynamikbereich \u2022" },
        { "auto.ui.stereo_width", "Stereobreite \u2022" }
    };

    const auto& catalogue = cachedLocalizationEntries ("de");

    for (const auto& c : cases)
    {
        const auto* object = catalogue.getDynamicObject();
        ASSERT_NE (object, nullptr);

        if (c.expected == nullptr)
        {
            EXPECT_FALSE (object->hasProperty (c.key)) << c.key;
        }
        else
        {
            EXPECT_EQ (object->getProperty (c.key).toString(), utf8 (c.expected)) << c.key;
            EXPECT_EQ (readLocalizationEntry ("german", c.key), utf8 (c.expected)) << c.key;
        }
    }

    EXPECT_EQ (&cachedLocalizationEntries ("german"), &catalogue) << "one catalogue per language, loaded once";
}

TEST_F (LocalizationTest, CatalogueIsLoadedOnceAndKeptForTheProcess)
{
    const auto& first = cachedLocalizationEntries ("german");
    ASSERT_TRUE (catalogueFolder().getChildFile ("german.json").replaceWithText (R"({ "entries": { "auto.ui.save": "Sichern" } })"));

    EXPECT_EQ (readLocalizationEntry ("german", "auto.ui.save"), "Speichern");
    EXPECT_EQ (&cachedLocalizationEntries ("de-CH"), &first);

    // A language without a catalogue keeps its empty one, even once a file appears.
    EXPECT_EQ (cachedLocalizationEntries ("danish").getDynamicObject()->getProperties().size(), 0);
    ASSERT_TRUE (catalogueFolder().getChildFile ("danish.json").replaceWithText (R"({ "entries": { "auto.ui.save": "Gem" } })"));
    EXPECT_EQ (readLocalizationEntry ("danish", "auto.ui.save"), "");
}

TEST_F (LocalizationTest, UnusableCataloguesAreEmpty)
{
    const char* contents[] = {
        "",
        "{ \"entries\": { \"auto.ui.save\": \"Speichern\" ",
        "not json at all",
        "[ { \"entries\": { \"auto.ui.save\": \"Speichern\" } } ]",
        "\"entries\"",
        "{ \"entries\": [ \"Speichern\" ], \"sourceExtracted\": \"Speichern\" }"
    };

    for (const auto* content : contents)
    {
        resetLocalizationForTests();
        ASSERT_TRUE (catalogueFolder().getChildFile ("german.json").replaceWithText (content));

        const auto& catalogue = cachedLocalizationEntries ("german");
        ASSERT_NE (catalogue.getDynamicObject(), nullptr) << content;
        EXPECT_EQ (catalogue.getDynamicObject()->getProperties().size(), 0) << content;
        EXPECT_EQ (readLocalizationEntry ("german", "auto.ui.save"), "") << content;
    }
}

TEST_F (LocalizationTest, HostileSettingsAndCataloguesReadAsMissing)
{
    // The language is read under the localization lock: a FIFO there must not hold every caller. In
    // place of a nested setting the test writes one larger than any setting is: the right code
    // followed by two megabytes of blanks.
    using quelvora::test::Hostile;

    for (const auto kind : { Hostile::nested, Hostile::fifo, Hostile::linkToDevZero })
    {
        SCOPED_TRACE (quelvora::test::nameOf (kind));
        resetLocalizationForTests();
        const auto setting = root.getChildFile ("language.ini");
        ASSERT_TRUE (quelvora::test::plant (kind, setting, "de" + juce::String::repeatedString (" ", 2 * 1024 * 1024)));
        languageSettingsFileOverrideForTests() = setting;
        EXPECT_EQ (readSavedLanguageCode(), "english");

        const auto catalogue = catalogueFolder().getChildFile ("german.json");
        ASSERT_TRUE (quelvora::test::plant (kind, catalogue, "{\"entries\":" + quelvora::test::deeplyNestedJson (100000)));
        EXPECT_EQ (cachedLocalizationEntries ("german").getDynamicObject()->getProperties().size(), 0);
    }
}

//==============================================================================
TEST (LegacyEncodingRepair, UndoesOneToThreeRoundsOfDamageAndLeavesCorrectTextAlone)
{
    const std::pair<const char*, const char*> cases[] = {
        // Damaged once: UTF-8 read as Windows-1252.
        { "CafÃ©", "Café" },
        { "Donâ€™t", "Don’t" },
        { "Ã‡Ä±kÄ±ÅŸ", "Çıkış" },
        { "Î•Ï€Î¹Î»Î¿Î³Î®", "Επιλογή" },
        { "ä¸­æ–‡", "中文" },
        { "ðŸ˜€", "😀" },
        { "\xc3\x83\xc2\x81rea", "Área" },           // 0x81 is undefined in the code page and kept as U+0081
        // Damaged twice and three times: one pass each.
        { "ÃƒÂ©", "é" },
        { "DÃ„Â±Ã…Å¸a", "Dışa" },
        { "ÃƒÆ’Ã‚Â©", "é" },
        // Four times is one round more than is repaired.
        { "ÃƒÆ’Ã†â€™Ãƒâ€šÃ‚Â©", "Ã©" },
        // Damage beside correct text: only the damage changes.
        { "GerÃ¤t und Gerät", "Gerät und Gerät" },
        // Correct text, and sequences that only look like damage, stay as they are.
        { "Dışa aktarma işlemi: GİRİŞ/ÇIKIŞ ayarları", "Dışa aktarma işlemi: GİRİŞ/ÇIKIŞ ayarları" },
        { "Σάρωση πρόσθετων", "Σάρωση πρόσθετων" },
        { "扫描插件完成", "扫描插件完成" },
        { "Déjà vu, naïve café", "Déjà vu, naïve café" },
        { "plain ASCII text", "plain ASCII text" },
        { "", "" },
        { "Ã", "Ã" },                                // a lead with nothing after it
        { "Ã(", "Ã(" },                              // a lead followed by a non-continuation
        { "Ã€", "À" },                               // U+20AC stands for 0x80, a continuation byte
        { "Ã€x", "Àx" },
        { "À¯", "À¯" },                              // 0xC0 0xAF: an overlong form
        { "à€€", "à€€" },                             // 0xE0 0x80 0x80: overlong
        { "\xc3\xad\xc2\xa0\xe2\x82\xac", "\xc3\xad\xc2\xa0\xe2\x82\xac" }, // 0xED 0xA0 0x80: a surrogate
        { "\xc3\xb4\xc2\x90\xe2\x82\xac\xe2\x82\xac", "\xc3\xb4\xc2\x90\xe2\x82\xac\xe2\x82\xac" }, // 0xF4 0x90 0x80 0x80: above U+10FFFF
        { "â€", "â€" }                               // a three-byte sequence cut short
    };

    for (const auto& [damaged, expected] : cases)
        EXPECT_EQ (repairLegacyTranslationEncoding (utf8 (damaged)), utf8 (expected)) << damaged;
}
