// The editor's scale arithmetic: plug-in (physical) pixels to logical ones and back.
#include "clap_host/ClapEditor.h"

#include <gtest/gtest.h>

namespace scale = quelvora::clap_host::editor_scale;

TEST (ClapEditorScale, TheScaleIsDesktopTimesDisplayWithAFloor)
{
    struct Case { float desktop, display, expected; };

    for (const auto& c : { Case { 1.0f, 2.0f, 2.0f }, Case { 1.5f, 2.0f, 3.0f }, Case { 1.0f, 0.05f, 0.1f }, Case { 0.0f, 1.0f, 0.1f } })
        EXPECT_FLOAT_EQ (scale::effectiveScale (c.desktop, c.display), c.expected) << c.desktop << " x " << c.display;
}

TEST (ClapEditorScale, SizesAreDividedOrMultipliedAndRoundedToTheNearest)
{
    struct Case { juce::uint32 plugin; float scale; int logical; };

    const Case cases[] = {
        { 800, 2.0f, 400 }, { 600, 2.0f, 300 },
        { 15, 2.0f, 8 },            // 7.5 rounds to 8
        { 100, 0.1f, 1000 },        // the floor: a display scale of 0.05 still gives 0.1
        { 1001, 1.5f, 667 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (scale::toLogical (c.plugin, c.scale), c.logical) << c.plugin << " at " << c.scale;

    EXPECT_EQ (scale::toPlugin (400, 2.0f), 800);
    EXPECT_EQ (scale::toPlugin (205, 1.5f), 308);   // 307.5
    EXPECT_EQ (scale::toPlugin (3, 0.1f), 0);       // the caller keeps at least 1
}
