/*
 * Drives the one shared ThemeManager through selection, palette overrides, colour lookups, scale
 * and density, and checks the state it leaves. The tests mostly pass false for notification and
 * pass true where the announcement itself is under test, counting messages with CountingListener.
 * Because the manager and the appearance record outlive each test, the fixture holds a state
 * guard, and the final test relies on finding the start values again. Within a test the order
 * matters too, since many table rows begin from the state the row before left.
 */
#include "tests/theme/ThemeTestSupport.h"

#include <gtest/gtest.h>

namespace
{
    /** Counts the change messages that reach it once pending ones are delivered. */
    struct CountingListener : juce::ChangeListener
    {
        // Registers itself, so messages count from construction on. Theme changes made to prepare
        // a test belong before the listener or must pass false.
        explicit CountingListener (ThemeManager& m) : manager (m) { manager.addChangeListener (this); }
        // The manager outlives this local object and would otherwise keep a dangling pointer to
        // it.
        ~CountingListener() override { manager.removeChangeListener (this); }

        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }

        // Change messages are normally delivered later by the message loop, which does not run
        // here, so pending ones are pushed through by hand. The result is a running total: a
        // second call that still returns 1 means nothing new arrived. Several changes before one
        // call would be merged into a single callback.
        int deliver()
        {
            manager.dispatchPendingMessages();
            return calls;
        }

        ThemeManager& manager;
        int calls = 0;
    };

    class ThemeManagerTest : public ::testing::Test
    {
    protected:
        // GoogleTest builds a fresh fixture for each test, so the guard spans exactly one test. It
        // is declared before the manager reference and so is set up ahead of it.
        quelvora::test::ThemeStateGuard guard;
        ThemeManager& manager = ThemeManager::instance();

        // Reads the flag from the global appearance record, not from the manager, so the tests see
        // the side effect that selecting a theme has there.
        bool classicStudio() const { return quelvora::appearanceRuntimeState().classicStudioTheme; }

        // The state after a plain selection: the index is current, no override is active and the
        // palette in use equals the catalogue's.
        void expectCatalogueState (int index)
        {
            EXPECT_EQ (manager.current, index);
            EXPECT_FALSE (manager.paletteOverridden);
            EXPECT_EQ (manager.effectivePalette, manager.themes[(size_t) index].palette);
        }
    };

    //==============================================================================
    TEST_F (ThemeManagerTest, SelectionByIdClampsAndTracksTheClassicStudioFlag)
    {
        // Ids beyond either end are clamped, 500 to 212 and -3 to 0. The others sit on both sides
        // of each point where the flag flips, at 183/184, 188/189 and 210/211, and mixing true and
        // false rows shows that the flag is cleared as well as set.
        const struct { int id; int selected; bool classic; } cases[] = {
            { 500, 212, true }, { -3, 0, false }, { 183, 183, false }, { 184, 184, true }, { 188, 188, true },
            { 189, 189, false }, { 210, 210, false }, { 211, 211, true }, { 212, 212, true }, { 127, 127, false }
        };

        for (const auto& c : cases)
        {
            manager.setCurrentTheme (static_cast<QuelvoraThemeId> (c.id), false);
            expectCatalogueState (c.selected);
            EXPECT_EQ (classicStudio(), c.classic) << c.id;
        }
    }

    TEST_F (ThemeManagerTest, SelectionByIndexRefusesOutOfRange)
    {
        // Asserted, not just expected, because every check in the loop compares against theme 40.
        ASSERT_TRUE (manager.setCurrentThemeByIndex (40, false));
        // A copy, so a refused selection that altered the live palette would show up as a
        // difference.
        const auto before = manager.effectivePalette;

        // Unlike selection by id, an index outside the range is rejected and not clamped. 213 is
        // one past the last theme.
        for (const int index : { 213, -1, 100000 })
        {
            EXPECT_FALSE (manager.setCurrentThemeByIndex (index, true)) << index;
            EXPECT_EQ (manager.current, 40);
            EXPECT_EQ (manager.effectivePalette, before);
        }

        EXPECT_TRUE (manager.setCurrentThemeByIndex (212, false));
        expectCatalogueState (212);
        EXPECT_TRUE (classicStudio());
    }

    TEST_F (ThemeManagerTest, SelectionByKey)
    {
        // Matching ignores case, and two different keys can lead to one theme, as the first two
        // rows both give 5. The rows depend on their order: the unknown and the empty key expect
        // 125 because the row before selected it and a failed lookup must leave it alone.
        const struct { const char* key; bool found; int selected; } cases[] = {
            { "ARCTIC-LIGHT", true, 5 }, { "Legacy-Deep-Navy", true, 5 }, { "default", true, 127 },
            { "NOIR-cyan", true, 125 }, { "no-such-theme", false, 125 }, { "", false, 125 }
        };

        for (const auto& c : cases)
        {
            EXPECT_EQ (manager.setCurrentThemeByKey (c.key, false), c.found) << c.key;
            expectCatalogueState (c.selected);
        }

        // The catalogue's own spelling comes back, not the mixed case that was passed in.
        EXPECT_EQ (manager.currentThemeKey(), "noir-cyan");
    }

    TEST_F (ThemeManagerTest, ReselectingTheCurrentThemeAnnouncesNothing)
    {
        manager.setCurrentTheme (quelvoraThemeDefault, false);
        CountingListener listener (manager);

        // True means the index was valid, not that something changed.
        EXPECT_TRUE (manager.setCurrentThemeByIndex (127, true));
        EXPECT_EQ (listener.deliver(), 0);

        // A real change with notification is announced; the same change without it is not.
        EXPECT_TRUE (manager.setCurrentThemeByIndex (3, true));
        EXPECT_EQ (listener.deliver(), 1);
        EXPECT_TRUE (manager.setCurrentThemeByIndex (4, false));
        EXPECT_EQ (listener.deliver(), 1);
    }

    TEST_F (ThemeManagerTest, PaletteOverrideAndItsReset)
    {
        manager.setCurrentTheme (quelvoraThemeDefault, false);
        // Taken as a copy from another theme, so it differs from the default palette and stays put
        // while the manager's state changes.
        const auto custom = manager.themes[62].palette;

        manager.setEffectivePalette (custom, false);
        EXPECT_TRUE (manager.paletteOverridden);
        EXPECT_EQ (manager.effectivePalette, custom);
        // An override replaces only the palette in use; the selected theme and its id stay at 127.
        EXPECT_EQ (manager.current, 127);
        EXPECT_EQ (manager.currentTheme().id, 127);

        // The clip colour follows the override's accent.
        EXPECT_EQ (manager.clipColour (5), custom.accent);

        manager.resetEffectivePalette (false);
        expectCatalogueState (127);

        // Reselecting the current theme while overridden is never skipped: it drops the override.
        manager.setEffectivePalette (custom, false);
        EXPECT_TRUE (manager.setCurrentThemeByIndex (127, false));
        expectCatalogueState (127);

        // Resetting without an override changes nothing and announces nothing.
        CountingListener listener (manager);
        // Notification is asked for, so a count of 0 proves that the reset returned early.
        manager.resetEffectivePalette (true);
        EXPECT_EQ (listener.deliver(), 0);
    }

    TEST_F (ThemeManagerTest, ClipColoursAndPlayheadOfTheStudioThemes)
    {
        manager.setCurrentTheme (static_cast<QuelvoraThemeId> (211), false);
        // The low two bits of the clip number pick the colour, so the four repeat: clip 6 gives 6
        // & 3 = 2, the third entry, and the largest 64-bit value gives 3, the last.
        const std::uint32_t studioMatte[] = { 0xff5a9a5e, 0xff4f7fc0, 0xffb89a3e, 0xff8a68b8 };

        for (unsigned long long clip : { 0ull, 1ull, 2ull, 3ull, 6ull, 0xffffffffffffffffull })
            EXPECT_EQ (manager.clipColour (clip).getARGB(), studioMatte[clip & 3]) << clip;

        EXPECT_EQ (manager.playheadOverride().getARGB(), 0xffe6e6e6u);

        // This theme gives one fixed colour whatever the clip number, and its playhead value is
        // fully transparent, unlike the opaque grey of theme 211.
        manager.setCurrentTheme (static_cast<QuelvoraThemeId> (212), false);
        for (unsigned long long clip : { 0ull, 6ull, 12345ull })
            EXPECT_EQ (manager.clipColour (clip).getARGB(), 0xff4f9682u);
        EXPECT_EQ (manager.playheadOverride().getARGB(), 0u);

        manager.setCurrentTheme (quelvoraThemeDefault, false);
        EXPECT_EQ (manager.clipColour (2), manager.effectivePalette.accent);
        EXPECT_EQ (manager.playheadOverride().getARGB(), 0u);
    }

    TEST_F (ThemeManagerTest, ReadableTextAndPanelLevels)
    {
        const auto grey = [] (std::uint8_t v) { return juce::Colour (v, v, v); };
        // The switch from white to dark text lies between grey 140 and 141, so these two values
        // pin it exactly.
        EXPECT_EQ (manager.getReadableTextColor (grey (140)), juce::Colours::white);
        EXPECT_EQ (manager.getReadableTextColor (grey (141)).getARGB(), 0xff101820u);
        EXPECT_EQ (manager.getReadableTextColor (juce::Colour (0x00ffffff)).getARGB(), 0xff101820u); // alpha ignored

        manager.setCurrentTheme (static_cast<QuelvoraThemeId> (0), false);
        const auto& p = manager.effectivePalette;
        // The blend towards the line colour grows by 0.08 a level and stops at 0.42: level 5 gives
        // 5 * 0.08 = 0.40, while level 6 would give 0.48 and is capped. Levels below 2 skip
        // blending and return a palette colour directly.
        const struct { int level; float blend; } blended[] = { { 2, 0.16f }, { 3, 0.24f }, { 5, 0.40f }, { 6, 0.42f }, { 100, 0.42f } };

        EXPECT_EQ (manager.getPanelColor (-5), p.panel);
        EXPECT_EQ (manager.getPanelColor (0), p.panel);
        EXPECT_EQ (manager.getPanelColor (1), p.panelAlt);
        for (const auto& b : blended)
            EXPECT_EQ (manager.getPanelColor (b.level), p.panelAlt.interpolatedWith (p.line, b.blend)) << b.level;
    }

    TEST_F (ThemeManagerTest, ScaleIsClampedAndSmallChangesIgnored)
    {
        CountingListener listener (manager);

        // The accepted range runs from 0.75 to 2.0, and values outside it are pulled to the nearer
        // end.
        manager.setScale (0.5f, false);
        EXPECT_EQ (manager.scale, 0.75f);
        manager.setScale (9.0f, false);
        EXPECT_EQ (manager.scale, 2.0f);

        manager.setScale (1.0f, false);
        // The step of 0.0005 is too small to count, so the stored scale stays exactly 1.0 and no
        // message goes out even though one was requested.
        manager.setScale (1.0005f, true);
        EXPECT_EQ (manager.scale, 1.0f);
        EXPECT_EQ (listener.deliver(), 0);

        manager.setScale (1.25f, true);
        EXPECT_EQ (manager.scale, 1.25f);
        EXPECT_EQ (listener.deliver(), 1);
        // Font sizes keep their fraction, 10 * 1.25 = 12.5, unlike the paddings, hitboxes and icon
        // sizes, which are whole numbers.
        EXPECT_FLOAT_EQ (manager.scaledFont (10.0f), 12.5f);
    }

    TEST_F (ThemeManagerTest, DensityChangesOnlyWhenItDiffers)
    {
        CountingListener listener (manager);
        // Regular is the density at the start, so this request changes nothing.
        manager.setDensity (QuelvoraUIDensity::regular, true);
        EXPECT_EQ (listener.deliver(), 0);

        // 7 is outside the densities used elsewhere here and falls back to the factor 1.0, the
        // same as regular.
        const struct { int density; float factor; } cases[] = { { 0, 0.88f }, { 2, 1.16f }, { 1, 1.0f }, { 7, 1.0f } };
        for (const auto& c : cases)
        {
            manager.setDensity (static_cast<QuelvoraUIDensity> (c.density), false);
            EXPECT_EQ (manager.densityMultiplier(), c.factor) << c.density;
        }
    }

    TEST_F (ThemeManagerTest, ScaledSizesRoundHalvesToEven)
    {
        // The padding is multiplied by scale and density factor, rounded, and kept at 1 or more.
        // With density 0, 5 * 0.88 = 4.4 gives 4; with density 2, 12 * 1.16 = 13.92 gives 14. At
        // scale 1.25 the halves show the rule: 12.5 goes down to 12 and 17.5 up to 18, both even.
        const struct { float scale; int density; int padding, expectedPadding; } paddings[] = {
            { 1.0f, 1, 0, 1 }, { 1.0f, 0, 4, 4 }, { 1.0f, 0, 5, 4 }, { 1.0f, 2, 12, 14 }, { 1.0f, 1, 7, 7 },
            { 2.0f, 1, 12, 24 }, { 1.25f, 1, 10, 12 }, { 1.25f, 1, 14, 18 }, { 1.0f, 9, 5, 5 }
        };

        for (const auto& c : paddings)
        {
            manager.setScale (c.scale, false);
            manager.setDensity (static_cast<QuelvoraUIDensity> (c.density), false);
            EXPECT_EQ (manager.scaledPadding (c.padding), c.expectedPadding) << c.scale << " " << c.density << " " << c.padding;
        }

        // The loop above ends on density 9, so regular is set again and only the scale varies from
        // here on.
        manager.setDensity (QuelvoraUIDensity::regular, false);
        // The minimum applies after scaling: 30 * 0.75 = 22.5 is lifted to 28. A minimum of 0
        // leaves the rounding visible.
        const struct { float scale; int size, minimum, expected; } hitboxes[] = {
            { 1.0f, 30, 28, 30 }, { 0.75f, 30, 28, 28 }, { 1.25f, 10, 0, 12 }, { 1.25f, 14, 0, 18 }, { 2.0f, 34, 30, 68 }
        };

        for (const auto& c : hitboxes)
        {
            manager.setScale (c.scale, false);
            EXPECT_EQ (manager.scaledHitbox (c.size, c.minimum), c.expected) << c.scale << " " << c.size;
        }

        manager.setScale (1.0f, false);
        // Icons have a lower bound of their own, which lifts 8 to 12 even at scale 1.0.
        EXPECT_EQ (manager.scaledIconSize (8), 12);
        EXPECT_EQ (manager.scaledIconSize (16), 16);
        manager.setScale (1.25f, false);
        EXPECT_EQ (manager.scaledIconSize (18), 22); // 22.5 goes to the even neighbour
    }

    TEST_F (ThemeManagerTest, StaticLookupsClampTheIndex)
    {
        // A negative index gives the first theme's name and one that is too large gives the
        // last's, so these lookups return a usable name where selection by index would refuse.
        EXPECT_EQ (ThemeManager::displayNameForIndex (-4), "QuelVORA Cold Steel");
        EXPECT_EQ (ThemeManager::displayNameForIndex (999), "Pattern Orange");
        EXPECT_EQ (ThemeManager::paletteForIndex (62), manager.themes[62].palette);

        // An override is not reflected in the catalogue copies.
        manager.setEffectivePalette (manager.themes[3].palette, false);
        EXPECT_EQ (ThemeManager::paletteForIndex (manager.current), manager.themes[(size_t) manager.current].palette);
    }

    // A plain TEST without the fixture, as it only reads. It fails if an earlier test leaks a
    // change, so a new test that alters the manager or the appearance record must restore it.
    TEST (ThemeManagerStart, TheDefaultThemeIsCurrentAndTheAppearanceRecordStartsAsGiven)
    {
        // No test leaves a change behind, so the start state is visible whatever ran first.
        const auto& manager = ThemeManager::instance();
        EXPECT_EQ (manager.current, 127);
        EXPECT_FALSE (manager.paletteOverridden);
        EXPECT_TRUE (manager.customThemeName.isEmpty());
        EXPECT_EQ (manager.effectivePalette, manager.themes[127].palette);
        EXPECT_EQ (manager.density, QuelvoraUIDensity::regular);
        EXPECT_EQ (manager.scale, 1.0f);

        // This record is shared beyond the manager: selecting a theme writes the classic flag,
        // which is false for theme 127, so the two must agree at the start.
        const auto& s = quelvora::appearanceRuntimeState();
        EXPECT_FALSE (s.classicStudioTheme);
        EXPECT_EQ (s.effectLevel, 2);
        EXPECT_EQ (s.glassBlur, 0.0f);
        EXPECT_EQ (s.auroraStrength, 0.6f);
        EXPECT_EQ (s.animationFrameRate, 0);
    }
}
