/*
 * Looks up review texts by prefixing each key, so "title" is read as "crash_report.title", and
 * hands the settings and themes folders to the theme settings loader.
 */
#include "windows/CrashReviewAppearance.h"

#include "app/LocalizedText.h"
#include "app/QuelvoraUserDataPaths.h"
#include "theme/ThemeSettingsFiles.h"

namespace quelvora
{
    juce::String crashText (const char* key, const char* englishFallback)
    {
        return localization::localizedText (juce::String ("crash_report.") + key, juce::String::fromUTF8 (englishFallback));
    }

    void loadCrashReviewAppearance()
    {
        const QuelvoraUserDataPaths folders;
        themesettings::apply (folders.settings, folders.themes);
    }
}
