/*
 * Reads the saved appearance and applies it to ThemeManager and the stored font preference.
 * apply() selects the theme first, because a selection discards a palette override, then settles
 * the font, and last looks up a custom theme by name and lays it over the palette in effect.
 * Failed parsing yields a void value, so the code tests for an object before it reads properties.
 */
#include "theme/ThemeSettingsFiles.h"

#include "app/BoundedFileReading.h"
#include "assets/QuelvoraUIFonts.h"
#include "theme/ThemeManager.h"

namespace quelvora::themesettings
{
    namespace
    {
        constexpr const char* settingsFileName = "ui_settings.json";
        constexpr const char* customThemePattern = "*.quelvora-theme.json";
        constexpr const char* refusedFontName = "Galliard Tr";
        constexpr float lightBackgroundBrightness = 0.58f;

        /** Both files are one flat object of short texts, written by the user or the workstation, and
            may be reached through a link. */
        constexpr files::DocumentLimit settingsFileLimit { { 1024 * 1024, files::Links::follow }, 8 };

        /** The file's JSON value; void when it is missing, not JSON, or refused (logged). */
        juce::var readSettingsFile (const juce::File& file)
        {
            auto parsed = files::parseJsonFile (file, settingsFileLimit);

            if (parsed.refusal.isNotEmpty())
                juce::Logger::writeToLog ("[THEME] Refused " + parsed.refusal);

            return parsed.value;
        }

        /** The palette colours a custom theme file may set, in the order they are applied. onAccent is
            always computed and the backdrop tints always kept. */
        struct PaletteMember
        {
            const char* key;
            juce::Colour QuelvoraThemePalette::* colour;
        };

        // Each row pairs a property name in the file with the member it sets; customPalette walks
        // the table and writes through the pointer.
        constexpr PaletteMember paletteMembers[] = {
            { "bg",         &QuelvoraThemePalette::bg },
            { "panel",      &QuelvoraThemePalette::panel },
            { "panelAlt",   &QuelvoraThemePalette::panelAlt },
            { "line",       &QuelvoraThemePalette::line },
            { "accent",     &QuelvoraThemePalette::accent },
            { "accentSoft", &QuelvoraThemePalette::accentSoft },
            { "text",       &QuelvoraThemePalette::text },
            { "dim",        &QuelvoraThemePalette::dim },
            { "hot",        &QuelvoraThemePalette::hot },
            { "glow",       &QuelvoraThemePalette::glow },
            { "chrome",     &QuelvoraThemePalette::chrome },
            { "accent2",    &QuelvoraThemePalette::accent2 },
            { "accent3",    &QuelvoraThemePalette::accent3 },
            { "brand",      &QuelvoraThemePalette::brand },
            { "icon",       &QuelvoraThemePalette::icon },
        };

        // The value must hold an object, since the pointer is used unchecked; callers test that
        // first. Presence is asked for separately because an absent property would convert to 0 or
        // false.
        bool has (const juce::var& object, const char* key)
        {
            return object.getDynamicObject()->hasProperty (key);
        }

        void applyTheme (const juce::var& settings)
        {
            auto& manager = ThemeManager::instance();

            // The index is a fallback for a key that matches nothing: with "arctic-light" and 40
            // in the file, theme 5 is selected and 40 ignored. Without the presence test, a
            // missing "theme" would select theme 0. An index outside the catalogue leaves the
            // theme alone.
            if (! manager.setCurrentThemeByKey (settings["themeKey"].toString(), false) && has (settings, "theme"))
                manager.setCurrentThemeByIndex (static_cast<int> (settings["theme"]), false);
        }
    }

    //==============================================================================
    juce::Colour colourFromText (const juce::var& value)
    {
        return juce::Colour::fromString (value.toString());
    }

    juce::String fontPreference (const juce::String& requested, const juce::StringArray& installedNames)
    {
        const auto name = requested.trim();
        const auto& builtIn = assets::bundledUIFontName();

        // The refused name is rejected even when it is installed. The false argument makes the
        // lookup case-sensitive, so a name differing in letter case gives the built-in font.
        if (name.isEmpty() || name.equalsIgnoreCase (refusedFontName) || name == builtIn
            || ! installedNames.contains (name, false))
            return builtIn;

        return name;
    }

    std::optional<QuelvoraThemePalette> customPalette (const juce::File& themesFolder, const juce::String& name,
                                                       const QuelvoraThemePalette& start)
    {
        for (const auto& file : themesFolder.findChildFiles (juce::File::findFiles, false, customThemePattern,
                                                             juce::File::FollowSymlinks::yes))
        {
            const auto theme = readSettingsFile (file);

            // A file that gives no object or holds another name is skipped and the search goes on,
            // so one bad file does not hide a later match.
            if (theme.getDynamicObject() == nullptr || theme["name"].toString() != name)
                continue;

            auto palette = start;

            for (const auto& member : paletteMembers)
                if (has (theme, member.key))
                    palette.*member.colour = colourFromText (theme[member.key]);

            // Follows the colour loop because bg may just have been replaced. Without "isLight"
            // the flag is recomputed even if the file sets no bg. Brightness is the largest
            // channel: grey 0x80 gives 0.50 and counts as dark, 0xa0 gives 0.63 and counts as
            // light.
            palette.isLight = has (theme, "isLight") ? static_cast<bool> (theme["isLight"])
                                                     : palette.bg.getBrightness() > lightBackgroundBrightness;
            palette.onAccent = QuelvoraThemePalette::pickOnAccent (palette.accent);
            return palette;
        }

        return std::nullopt;
    }

    bool apply (const juce::File& settingsFolder, const juce::File& themesFolder)
    {
        const auto settings = readSettingsFile (settingsFolder.getChildFile (settingsFileName));

        if (settings.getDynamicObject() == nullptr)
            return false;

        applyTheme (settings);

        // A present but unusable name still overwrites the preference, with the built-in font; an
        // absent one leaves it untouched.
        if (has (settings, "uiFontName"))
            assets::uiFontPreferenceStorage() = fontPreference (settings["uiFontName"].toString(),
                                                                assets::allSystemUIFontNames());

        const auto customTheme = settings["customTheme"].toString();

        if (customTheme.isEmpty())
            return true;

        auto& manager = ThemeManager::instance();

        // The start palette is read after applyTheme, so colours the file omits come from the
        // palette that step left in effect. When no file matches, that palette stays and the
        // result is still true.
        if (const auto palette = customPalette (themesFolder, customTheme, manager.effectivePalette))
            manager.setEffectivePalette (*palette, false);

        return true;
    }
}
