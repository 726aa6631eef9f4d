/** The user's saved appearance as the workstation writes it, and how a reader applies it: the theme
    settings file "ui_settings.json" (Settings folder) names a catalogue theme, an interface font and a
    custom theme; each custom theme file "*.quelvora-theme.json" (Themes folder) holds one named palette.

    Nothing in this system writes these files. The only reader is the crash review process, which applies
    them once before its window exists, always without change notification. Every problem is silent and
    leaves that step's state as it was.
*/
#pragma once

#include "theme/QuelvoraThemePalette.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace quelvora::themesettings
{
    /** Applies "ui_settings.json" of the settings folder and, when it names one, the custom theme found
        in the themes folder: the theme, then the font preference, then the palette override. Nothing at
        all changes when the settings file is missing or its top level is not a JSON object; returns
        whether it was applied. */
    bool apply (const juce::File& settingsFolder, const juce::File& themesFolder);

    /** The colour of a colour text: its hexadecimal digits shifted into 0xAARRGGBB, anything else skipped,
        so six digits give alpha 0 (the framework's Colour::fromString of the value's text). */
    juce::Colour colourFromText (const juce::var& value);

    /** The interface font preference a settings value of "uiFontName" gives: the trimmed name when it is
        one of the installed names exactly, else the built-in font's name (also for an empty name, for
        "Galliard Tr" in any letter case and for the built-in name itself). */
    juce::String fontPreference (const juce::String& requested, const juce::StringArray& installedNames);

    /** The palette of the first custom theme file of the folder (in listing order) whose "name" equals the
        given name exactly, laid over the start palette: the colours the file names, its "isLight" (or the
        brightness of bg above 0.58), onAccent picked for its accent. Nothing when no file matches. */
    std::optional<QuelvoraThemePalette> customPalette (const juce::File& themesFolder, const juce::String& name,
                                                       const QuelvoraThemePalette& start);
}
