/** Helpers shared by the theme tests: a guard that puts the theme manager and the appearance record
    back as they were, so that no test leaks its theme into another, and readers of the test data made
    from the catalogue's design tables. */
#pragma once

#include "theme/AppearanceRuntimeState.h"
#include "theme/ThemeManager.h"

#include <map>
#include <string>
#include <vector>

namespace quelvora::test
{
    /** Saves the manager's state and the appearance record on construction, restores both on destruction. */
    class ThemeStateGuard
    {
    public:
        ThemeStateGuard()
            : manager (ThemeManager::instance()),
              current (manager.current),
              customThemeName (manager.customThemeName),
              paletteOverridden (manager.paletteOverridden),
              effectivePalette (manager.effectivePalette),
              density (manager.density),
              scale (manager.scale),
              appearance (quelvora::appearanceRuntimeState())
        {
        }

        ~ThemeStateGuard()
        {
            manager.current = current;
            manager.customThemeName = customThemeName;
            manager.paletteOverridden = paletteOverridden;
            manager.effectivePalette = effectivePalette;
            manager.density = density;
            manager.scale = scale;
            quelvora::appearanceRuntimeState() = appearance;
        }

        ThemeStateGuard (const ThemeStateGuard&) = delete;
        ThemeStateGuard& operator= (const ThemeStateGuard&) = delete;

    private:
        ThemeManager& manager;
        int current;
        juce::String customThemeName;
        bool paletteOverridden;
        QuelvoraThemePalette effectivePalette;
        QuelvoraUIDensity density;
        float scale;
        quelvora::AppearanceRuntimeState appearance;
    };

    /** The tab-separated cells of a file under tests/theme/data, without blank and comment lines. */
    std::vector<std::vector<std::string>> readThemeTestData (const std::string& name);

    /** One row of the catalogue's entry table. */
    struct ExpectedEntry
    {
        int index = 0;
        std::string key, displayName;
        int category = 0;
        std::string builder;
        bool isLight = false;
    };

    /** The entry table, in index order. */
    std::vector<ExpectedEntry> expectedCatalogueEntries();

    /** The entries given colour by colour: per entry index, the cells of each slot as written
        ("0xff070a0f", "bg darkened by 0.1", "true"...), keyed by slot name ("bg", "extras 5", "isLight"). */
    std::map<int, std::map<std::string, std::string>> expectedFullColours();
}
