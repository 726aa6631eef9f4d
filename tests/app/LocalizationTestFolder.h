/** The fixture of the localization tests: a temporary home and a working folder of its own holding the
    fixture catalogues under Assets/Localization, and the language state started over before and after
    each test, as in a fresh process.
*/
#pragma once

#include "app/LanguageSelection.h"

#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace quelvora::test
{
    class LocalizationTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            root = juce::File::createTempFile ("localization");
            ASSERT_TRUE (root.getChildFile ("home").createDirectory());
            environment.set ("HOME", root.getChildFile ("home").getFullPathName().toStdString());
            environment.set ("QUELVORA_LANGUAGE_SETTINGS_FILE", std::nullopt);

            workFolder = root.getChildFile ("run").getChildFile ("work");
            ASSERT_TRUE (catalogueFolder().createDirectory());

            const auto fixtures = juce::File (QUELVORA_TEST_SOURCE_DIR).getChildFile ("fixtures").getChildFile ("localization");

            for (const auto* name : { "english.json", "german.json", "turkish.json" })
                ASSERT_TRUE (fixtures.getChildFile (name).copyFileTo (catalogueFolder().getChildFile (name))) << name;

            previousWorkingFolder = juce::File::getCurrentWorkingDirectory();
            ASSERT_TRUE (workFolder.setAsCurrentWorkingDirectory());
            localization::resetLocalizationForTests();
        }

        void TearDown() override
        {
            previousWorkingFolder.setAsCurrentWorkingDirectory();
            localization::resetLocalizationForTests();
            root.deleteRecursively();
        }

        /** Starts over as a new process would whose language setting holds this text. */
        void startWithLanguageSetting (const juce::String& content)
        {
            localization::resetLocalizationForTests();
            const auto file = root.getChildFile ("language.ini");
            ASSERT_TRUE (file.replaceWithText (content));
            localization::languageSettingsFileOverrideForTests() = file;
        }

        juce::File catalogueFolder() const { return workFolder.getChildFile ("Assets").getChildFile ("Localization"); }

        juce::File root, workFolder, previousWorkingFolder;
        ScopedEnvironment environment;
    };

    /** A UTF-8 literal as a framework string. */
    inline juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }
}
