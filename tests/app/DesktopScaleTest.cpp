// The desktop scale read from the usual Linux settings, in their order, and what is not a scale.
#include "app/DesktopScale.h"

#include <gtest/gtest.h>

// Runs a table of setting triples through fromSettings, one row per rule. A DPI of 96 counts as
// 1.0, so 144 gives 1.5, and a setting that yields no scale hands over to the next, ending at 1.0.
TEST (DesktopScale, TheFirstSettingThatGivesAScaleWins)
{
    namespace scale = quelvora::desktopscale;

    const struct
    {
        const char* name;
        const char* resources;
        const char* gdk;
        const char* qt;
        // Clamping comes after the conversion: 960 / 96 would be 10 and ends at 4.0.
        double expected;
    } cases[] = {
        { "nothing set", "", "", "", 1.0 },
        { "Xft.dpi 192", "Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", "", "", 2.0 },
        { "Xft.dpi wins over GDK_SCALE", "Xft.dpi: 144", "2", "3", 1.5 },
        { "GDK_SCALE without Xft.dpi", "Xcursor.size:\t24\n", "2", "1.25", 2.0 },
        { "QT_SCALE_FACTOR as the last resort", "", "", "1.25", 1.25 },
        { "a GDK_SCALE that is not a whole number is not one", "", "1.5", "", 1.0 },
        { "rubbish is no scale", "Xft.dpi:\tlarge", "two", "1.2.5", 1.0 },
        { "another resource ending in dpi is not Xft.dpi", "Xft.dpiExtra: 192\nmy.Xft.dpi: 288", "", "", 1.0 },
        { "zero is no scale", "Xft.dpi: 0", "0", "0", 1.0 },
        { "kept within 0.5 to 4", "Xft.dpi: 960", "", "", 4.0 },
        { "kept within 0.5 to 4, below", "", "", "0.1", 0.5 },
    };

    // EXPECT keeps going after a mismatch, so one run reports each failing row by name.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (scale::fromSettings (c.resources, c.gdk, c.qt), c.expected) << c.name;
}
