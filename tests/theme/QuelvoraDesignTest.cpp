/*
 * Checks what QuelvoraDesign derives from the current theme, the appearance state and the scale:
 * colour roles, the effect profile, metrics and font sizes. These inputs are shared by the whole
 * process, so a test sets them first and then asks for the derived value. Roles and fonts are
 * addressed by number, which also lets the tests try values outside the named ones. The tests
 * don't put the inputs back themselves but rely on the guard in the fixture; the outline depth
 * test stands apart and restores its own counter.
 */
#include "tests/theme/ThemeTestSupport.h"

#include "theme/QuelvoraDesign.h"

#include <gtest/gtest.h>

namespace
{
    using Role = QuelvoraDesign::ColourRole;

    juce::Colour role (int value) { return QuelvoraDesign::colour (static_cast<Role> (value)); }

    class DesignTest : public ::testing::Test
    {
    protected:
        // Declared first, so it is built before the other members and destroyed after them. The
        // tests leave themes, palette overrides, effect settings and scales changed, and count on
        // this guard to undo them.
        quelvora::test::ThemeStateGuard guard;
        ThemeManager& manager = ThemeManager::instance();

        // A failed ASSERT leaves only this helper, not the calling test, which would then go on
        // with the theme selected before. The failure is still reported.
        void select (int index) { ASSERT_TRUE (manager.setCurrentThemeByIndex (index, false)); }
    };

    //==============================================================================
    TEST_F (DesignTest, RolesThatHoldInEveryTheme)
    {
        for (int i = 0; i < quelvoraThemeCount; ++i)
        {
            select (i);
            const auto& p = manager.effectivePalette;
            // The extras are read from the theme entry because the effective palette doesn't carry
            // them; the roles from 27 to 35 take their colours from there.
            const auto& extras = manager.themes[(size_t) i].extras;
            SCOPED_TRACE ("theme " + std::to_string (i));

            EXPECT_EQ (role (26).getARGB(), 0xffff1744u);
            EXPECT_EQ (role (34), role (28));
            EXPECT_EQ (role (35), role (29));
            // The extras aren't in role order: roles 27 to 33 read slots 4, 2, 3, 5, 6, 0 and 1.
            // Roles 34 and 35 repeat 28 and 29.
            EXPECT_EQ (role (27), extras[4]);
            EXPECT_EQ (role (28), extras[2]);
            EXPECT_EQ (role (29), extras[3]);
            EXPECT_EQ (role (30), extras[5]);
            EXPECT_EQ (role (31), extras[6]);
            EXPECT_EQ (role (32), extras[0]);
            EXPECT_EQ (role (33), extras[1]);

            // Numbers outside the roles fall back to the raw text colour; 39 is the first one past
            // role 38, which is tested below.
            for (const int outside : { -1, 39, 1000, -100000 })
                EXPECT_EQ (role (outside), p.text) << outside;

            EXPECT_EQ (role (0), p.bg);
            EXPECT_EQ (role (12), p.panel);
            EXPECT_EQ (role (13), p.panelAlt);
            EXPECT_EQ (role (19), p.dim);
            EXPECT_EQ (role (21), p.onAccent);
            EXPECT_EQ (role (22), p.accent);
            EXPECT_EQ (role (23), p.accent2);
            EXPECT_EQ (role (24), p.hot);
            EXPECT_TRUE (role (20).isOpaque());
        }
    }

    TEST_F (DesignTest, LightAndDarkVariants)
    {
        struct Variant { int role; std::function<juce::Colour (const QuelvoraThemePalette&)> rule; };
        const auto blend2 = [] (float first, float second)
        {
            // The inner lambda copies both amounts, since it is called after blend2 has returned.
            // The order of the two blends matters: the accent is mixed into the result of the
            // first blend, and channels may round at each step.
            return [first, second] (const QuelvoraThemePalette& p)
            { return p.bg.interpolatedWith (p.panel, first).interpolatedWith (p.accent, second); };
        };

        // Theme 62 is the light case and theme 0 the dark one. The light rules are gentler: role 2
        // takes 0.008 of the accent instead of 0.022, and the black of role 38 has alpha 0.24
        // instead of 0.54.
        const struct { int theme; std::vector<Variant> variants; } cases[] = {
            { 62, { { 2, blend2 (0.24f, 0.008f) },
                    { 1, [] (const QuelvoraThemePalette& p) { return p.bg.interpolatedWith (p.panelAlt, 0.18f).interpolatedWith (p.accent, 0.01f); } },
                    { 7, [] (const QuelvoraThemePalette& p) { return p.panel.withAlpha (0.88f); } },
                    { 18, [] (const QuelvoraThemePalette& p) { return p.text; } },
                    { 38, [] (const QuelvoraThemePalette&) { return juce::Colours::black.withAlpha (0.24f); } } } },
            { 0, { { 2, blend2 (0.26f, 0.022f) },
                   { 1, [] (const QuelvoraThemePalette& p) { return p.bg.interpolatedWith (p.panelAlt, 0.30f).interpolatedWith (p.accent, 0.03f); } },
                   { 7, [] (const QuelvoraThemePalette& p) { return p.panel.withAlpha (0.82f); } },
                   { 18, [] (const QuelvoraThemePalette& p) { return p.text.interpolatedWith (p.bg, 0.08f); } },
                   { 38, [] (const QuelvoraThemePalette&) { return juce::Colours::black.withAlpha (0.54f); } } } },
        };

        for (const auto& c : cases)
        {
            select (c.theme);
            for (const auto& v : c.variants)
                EXPECT_EQ (role (v.role), v.rule (manager.effectivePalette)) << "theme " << c.theme << " role " << v.role;
        }

        // On a dark theme the primary text role is not the raw text slot.
        select (0);
        EXPECT_NE (role (18), manager.effectivePalette.text);
    }

    TEST_F (DesignTest, OverrideMovesPaletteRolesButNotTheExtras)
    {
        select (127);
        // Taken before the override, so the loop at the end can show that these nine roles still
        // come from theme 127 while the palette is that of theme 62.
        std::vector<juce::Colour> extrasRoles;
        for (int r = 27; r <= 35; ++r)
            extrasRoles.push_back (role (r));

        const auto custom = manager.themes[62].palette;
        manager.setEffectivePalette (custom, false);

        EXPECT_EQ (role (0), custom.bg);
        EXPECT_EQ (role (22), custom.accent);
        EXPECT_EQ (role (18), custom.text); // the custom palette is light
        for (int r = 27; r <= 35; ++r)
            EXPECT_EQ (role (r), extrasRoles[(size_t) (r - 27)]) << r;
    }

    TEST_F (DesignTest, DisabledTextIsOpaqueAndOutlinesCapTheirSaturation)
    {
        select (0);
        // Works on a copy, which takes effect only through setEffectivePalette. Text and alternate
        // panel are made translucent to see that role 20 stays opaque, and line and accent are
        // pure red, with saturation 1, so that both caps bite.
        auto p = manager.effectivePalette;
        p.text = p.text.withAlpha (0.4f);
        p.panelAlt = p.panelAlt.withAlpha (0.5f);
        p.line = juce::Colour (0xffff0000);
        p.accent = juce::Colour (0xffff0000);
        manager.setEffectivePalette (p, false);

        EXPECT_EQ (role (20).getAlpha(), 255);
        // Saturation drops from 1 to 0.55 for roles 15 and 8 and to 0.62 for role 16, each with
        // its own fixed alpha.
        EXPECT_EQ (role (15), juce::Colour (0xffff0000).withSaturation (0.55f).withAlpha (0.36f));
        EXPECT_EQ (role (16), juce::Colour (0xffff0000).withSaturation (0.62f).withAlpha (0.56f));
        EXPECT_EQ (role (8), juce::Colour (0xffff0000).withSaturation (0.55f).withAlpha (0.36f));

        // A line already at the cap is left as it is.
        const auto atCap = juce::Colour::fromHSV (0.3f, 0.55f, 0.8f, 1.0f);
        // Rounding to 8-bit channels can leave the colour slightly above 0.55, so it is capped
        // here too; otherwise role 15 could differ from it by more than the alpha.
        const auto capped = atCap.getSaturation() > 0.55f ? atCap.withSaturation (0.55f) : atCap;
        p.line = p.accent = capped;
        manager.setEffectivePalette (p, false);
        EXPECT_EQ (role (15), capped.withAlpha (0.36f));
    }

    // The tests above work out their expected colours from the palette, so they still pass when a
    // palette slot changes. These fixed values don't.
    TEST_F (DesignTest, GoldenValuesOfTheRolesWindowsUse)
    {
        // Computed once on this build; they catch a change that shifts what every window shows.
        const struct { int theme; int role; std::uint32_t argb; } goldens[] = {
            { 127, 2, 0xff160565 }, { 127, 14, 0xff10045f }, { 127, 18, 0xffe5e2f1 }, { 127, 36, 0xff1e0186 }, { 62, 2, 0xffe3e8ec },
        };

        for (const auto& g : goldens)
        {
            select (g.theme);
            EXPECT_EQ (role (g.role).getARGB(), g.argb) << "theme " << g.theme << " role " << g.role << " " << role (g.role).toString();
        }
    }

    //==============================================================================
    TEST_F (DesignTest, DefaultProfileOnTheDefaultTheme)
    {
        select (127);
        const auto p = QuelvoraDesign::appearanceProfile();

        EXPECT_TRUE (p.materialEffects);
        EXPECT_FALSE (p.outlinedControls);
        EXPECT_NEAR (p.materialIntensity, 0.68f, 1e-6f);
        // The first factor is the full value and the second the reduction at effect level 2, the
        // level in force here. Depth is 0.68 * 0.18 = 0.1224 at full level, and 0.72 of that is
        // about 0.088. Gloss, glow, shadow and grain have their own factors.
        EXPECT_NEAR (p.depth, 0.1224f * 0.72f, 1e-6f);
        EXPECT_NEAR (p.gloss, 0.068f * 0.64f, 1e-6f);
        EXPECT_NEAR (p.glow, 0.200288f * 0.72f, 1e-6f);
        EXPECT_NEAR (p.shadow, 0.7696f * 0.68f, 1e-6f);
        EXPECT_NEAR (p.grain, 0.1224f * 0.78f, 1e-6f);
        EXPECT_NEAR (p.glowRadius, 0.46f, 1e-6f);
        EXPECT_NEAR (p.glowSoftness, 0.5f, 1e-6f);
        EXPECT_NEAR (p.glowStrength, 0.25f, 1e-6f);
        EXPECT_NEAR (p.auxStrength, 0.18f, 1e-6f);
        EXPECT_NEAR (p.outlineWidth, 1.0f, 1e-6f);
        EXPECT_EQ (p.effectLevel, 2);
        EXPECT_NEAR (p.surfaceOpacity, 1.0f, 1e-6f);
    }

    TEST_F (DesignTest, EffectLevelsAreClampedAndApplied)
    {
        select (127);
        auto& s = quelvora::appearanceRuntimeState();
        const auto fullDepth = 0.68f * 0.18f;

        // Levels below 1 act as 1 and levels above 3 as 3. Level 1 keeps the full depth of 0.1224
        // and level 3 removes it; level 2 is covered by the default profile above.
        const struct { int level; int applied; float depth; } cases[] = {
            { 0, 1, fullDepth }, { -5, 1, fullDepth }, { 1, 1, fullDepth }, { 3, 3, 0.0f }, { 7, 3, 0.0f }
        };

        for (const auto& c : cases)
        {
            s.effectLevel = c.level;
            const auto p = QuelvoraDesign::appearanceProfile();
            EXPECT_EQ (p.effectLevel, c.applied) << c.level;
            EXPECT_NEAR (p.depth, c.depth, 1e-6f) << c.level;
            EXPECT_EQ (p.glow == 0.0f, c.applied == 3) << c.level;
        }
    }

    TEST_F (DesignTest, MaterialEffectsOff)
    {
        select (127);
        auto& s = quelvora::appearanceRuntimeState();
        s.materialEffects = false;
        // Level 1 leaves the values unscaled, so the numbers below are those of the switched-off
        // material alone.
        s.effectLevel = 1;
        s.glowAmount = 3.0f; // clamped to 1

        const auto p = QuelvoraDesign::appearanceProfile();
        EXPECT_EQ (p.materialIntensity, 0.0f);
        EXPECT_EQ (p.depth, 0.0f);
        EXPECT_EQ (p.gloss, 0.0f);
        EXPECT_EQ (p.grain, 0.0f);
        // Switching the material off doesn't flatten everything: with the glow amount clamped to
        // 1, glow is still 0.72, and shadow keeps 0.12.
        EXPECT_NEAR (p.glow, 0.72f, 1e-6f);
        EXPECT_NEAR (p.shadow, 0.12f, 1e-6f);
    }

    TEST_F (DesignTest, FlatAndClassicStudioCategoriesFlattenTheProfile)
    {
        auto& s = quelvora::appearanceRuntimeState();
        // Asks for full effects and a wide outline, so the level 3 and the narrower outline seen
        // below must come from the theme's category.
        s.effectLevel = 1;
        s.outlineWidth = 2.5f;

        select (66); // Flat Dark
        auto p = QuelvoraDesign::appearanceProfile();
        EXPECT_EQ (p.effectLevel, 3);
        // A single sum covers five values; it is 0 when each of them is, as none is expected to be
        // negative.
        EXPECT_EQ (p.depth + p.gloss + p.glow + p.shadow + p.grain, 0.0f);
        EXPECT_NEAR (p.glowStrength, 0.25f, 1e-6f);
        EXPECT_NEAR (p.auxStrength, 0.18f, 1e-6f);
        EXPECT_NEAR (p.outlineWidth, 2.5f, 1e-6f);

        // The classic themes go further than the flat one: they also drop both strengths to 0 and
        // limit the outline to 1, where the flat theme keeps 2.5.
        for (const int classic : { 184, 211 })
        {
            select (classic);
            p = QuelvoraDesign::appearanceProfile();
            EXPECT_EQ (p.effectLevel, 3);
            EXPECT_EQ (p.depth + p.gloss + p.glow + p.shadow + p.grain, 0.0f);
            EXPECT_EQ (p.glowStrength, 0.0f);
            EXPECT_EQ (p.auxStrength, 0.0f);
            EXPECT_EQ (p.outlineWidth, 1.0f);
        }

        // A thin outline stays thin on the classic themes.
        s.outlineWidth = 0.01f;
        // Theme 211 is still selected from the loop. The limit of 1 is an upper one, so a thin
        // request passes it and is raised only to the minimum of 0.1.
        EXPECT_NEAR (QuelvoraDesign::appearanceProfile().outlineWidth, 0.1f, 1e-6f);
    }

    //==============================================================================
    TEST_F (DesignTest, MetricsFollowScaleOnlyInTheirScaledFields)
    {
        const struct { float scale; int expected[7]; } cases[] = {
            { 1.0f, { 4, 7, 12, 30, 34, 30, 32 } },
            { 2.0f, { 8, 14, 24, 60, 68, 60, 64 } },
        };

        for (const auto& c : cases)
        {
            manager.setScale (c.scale, false);
            // Read again after setScale, so each row sees its own scale. At 2 the paddings and
            // hitboxes double, while the radii and stroke widths below stay the same.
            const auto m = QuelvoraDesign::metrics();
            const int actual[] = { m.paddingSmall, m.paddingMedium, m.paddingLarge, m.hitboxA, m.hitboxB, m.hitboxC, m.hitboxD };

            for (size_t i = 0; i < 7; ++i)
                EXPECT_EQ (actual[i], c.expected[i]) << "scale " << c.scale << " field " << i;

            EXPECT_EQ (m.cornerRadiusSmall, 2.0f);
            EXPECT_EQ (m.cornerRadiusMedium, 4.0f);
            EXPECT_EQ (m.cornerRadiusLarge, 6.0f);
            EXPECT_EQ (m.strokeWidth, 1.0f);
            EXPECT_EQ (m.focusOutlineWidth, 1.5f);
        }
    }

    TEST_F (DesignTest, FontSizesForKnownAndUnknownRoles)
    {
        // Roles 11 and -1 get 12, the same size as roles 5, 8 and 9. Sizes also grow with the
        // scale, so role 0 is 36 at 1.5.
        const struct { int role; float size; } cases[] = {
            { 0, 24.0f }, { 1, 21.0f }, { 2, 16.0f }, { 3, 14.0f }, { 4, 12.5f }, { 5, 12.0f }, { 6, 11.0f },
            { 7, 10.0f }, { 8, 12.0f }, { 9, 12.0f }, { 10, 19.0f }, { 11, 12.0f }, { -1, 12.0f }
        };

        for (const float scale : { 1.0f, 1.5f })
        {
            manager.setScale (scale, false);
            for (const auto& c : cases)
                EXPECT_FLOAT_EQ (QuelvoraDesign::fontSize (static_cast<QuelvoraDesign::FontRole> (c.role)), c.size * scale) << c.role;
        }
    }

    TEST (DesignOutlineDepth, IsPerThreadAndStartsAtZero)
    {
        auto& depth = QuelvoraDesign::controlOutlineDepth();
        EXPECT_EQ (depth, 0);
        // Raised on this thread first, so that a counter shared between threads would read 1 in
        // the other one.
        ++depth;

        // Starts at -1 so that a 0 afterwards proves the thread wrote it. The join has to come
        // before the read, which would otherwise race with that write.
        int otherThread = -1;
        std::thread ([&otherThread] { otherThread = QuelvoraDesign::controlOutlineDepth(); }).join();
        EXPECT_EQ (otherThread, 0);
        // The counter outlives the test, and later tests on this thread expect it to start at 0.
        --depth;
    }
}
