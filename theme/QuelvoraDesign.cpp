/*
 * Turns the current theme and the appearance record into the values painters ask for: role
 * colours, effect strengths, layout metrics and font sizes. colour() reads the palette and the
 * theme's extra colours from the manager and leaves the choice to roleColour(), which depends on
 * its arguments alone. appearanceProfile() brings the record's numbers into range, softens or
 * clears them by effect level and gives the theme's category the last word, so the order of its
 * blocks matters. The one state kept here is the per-thread outline depth, which
 * ControlOutlineScope raises and outline painters read.
 */
#include "theme/QuelvoraDesign.h"

#include "theme/AppearanceRuntimeState.h"
#include "theme/ThemeManager.h"

namespace
{
    constexpr std::uint32_t fixedRedArgb = 0xffff1744;

    juce::Colour saturationAtMost (juce::Colour c, float limit)
    {
        return c.getSaturation() > limit ? c.withSaturation (limit) : c;
    }

    juce::Colour roleColour (QuelvoraDesign::ColourRole role, const QuelvoraThemePalette& p,
                             const std::array<juce::Colour, 7>& extras)
    {
        const auto light = p.isLight;
        const auto pick = [light] (float lightValue, float darkValue) { return light ? lightValue : darkValue; };

        switch (role)
        {
            case QuelvoraDesign::windowBackground:   return p.bg;
            case QuelvoraDesign::workspaceBackground:
                // The blends run in sequence: in a dark theme a channel of 0 in bg and 100 in
                // panelAlt becomes 30, and 3% of an accent at 200 then lifts it to about 35.
                return p.bg.interpolatedWith (p.panelAlt, pick (0.18f, 0.30f)).interpolatedWith (p.accent, pick (0.01f, 0.03f));
            case QuelvoraDesign::dialogBackground:
                return p.bg.interpolatedWith (p.panel, pick (0.24f, 0.26f)).interpolatedWith (p.accent, pick (0.008f, 0.022f));
            case QuelvoraDesign::surfaceLow:         return p.bg.interpolatedWith (p.panel, 0.32f);
            case QuelvoraDesign::surfaceRaised:      return p.panel.interpolatedWith (p.panelAlt, 0.16f);
            case QuelvoraDesign::surfaceInset:       return p.bg.interpolatedWith (p.panelAlt, 0.28f).darker (0.08f);
            case QuelvoraDesign::surfaceHigh:        return p.panel.interpolatedWith (p.panelAlt, 0.28f);
            case QuelvoraDesign::surfaceTranslucent: return p.panel.withAlpha (pick (0.88f, 0.82f));
            // withAlpha comes last because it replaces whatever alpha the line colour brought; the
            // saturation cap leaves a colour at or below 0.55 untouched.
            case QuelvoraDesign::separator:          return saturationAtMost (p.line, 0.55f).withAlpha (pick (0.52f, 0.36f));
            case QuelvoraDesign::surfaceDeep:        return p.bg.interpolatedWith (p.panelAlt, 0.42f);
            case QuelvoraDesign::surfaceHover:       return p.panelAlt.interpolatedWith (p.text, 0.055f);
            case QuelvoraDesign::surfaceAccentTint:  return p.panelAlt.interpolatedWith (p.accent, 0.13f);
            case QuelvoraDesign::panelFill:          return p.panel;
            case QuelvoraDesign::controlFill:        return p.panelAlt;
            case QuelvoraDesign::fieldBackground:    return p.bg.interpolatedWith (p.panelAlt, 0.38f);
            case QuelvoraDesign::outline:
                return saturationAtMost (p.line.interpolatedWith (p.accent, 0.06f), 0.55f).withAlpha (pick (0.40f, 0.36f));
            case QuelvoraDesign::outlineStrong:
                return saturationAtMost (p.line.interpolatedWith (p.accent, 0.12f), 0.62f).withAlpha (pick (0.58f, 0.56f));
            case QuelvoraDesign::focusOutline:       return p.accent.withAlpha (0.88f);
            case QuelvoraDesign::textPrimary:        return light ? p.text : p.text.interpolatedWith (p.bg, 0.08f);
            case QuelvoraDesign::textSecondary:      return p.dim;
            case QuelvoraDesign::textDisabled:       return p.text.interpolatedWith (p.panelAlt, 0.48f).withAlpha (1.0f);
            case QuelvoraDesign::textOnAccent:       return p.onAccent;
            case QuelvoraDesign::accentPrimary:      return p.accent;
            case QuelvoraDesign::accentSecondary:    return p.accent2;
            case QuelvoraDesign::accentHot:          return p.hot;
            case QuelvoraDesign::accentWash:         return p.accent.withAlpha (0.28f);
            case QuelvoraDesign::fixedRed:           return juce::Colour (fixedRedArgb);
            case QuelvoraDesign::success:            return extras[4];
            // Warning and warningSecondary share slot 2, error and errorSecondary slot 3, so a
            // theme cannot set them apart without a change to this mapping.
            case QuelvoraDesign::warning:            return extras[2];
            case QuelvoraDesign::error:              return extras[3];
            case QuelvoraDesign::themeExtra5:        return extras[5];
            case QuelvoraDesign::themeExtra6:        return extras[6];
            case QuelvoraDesign::themeExtra0:        return extras[0];
            case QuelvoraDesign::themeExtra1:        return extras[1];
            case QuelvoraDesign::warningSecondary:   return extras[2];
            case QuelvoraDesign::errorSecondary:     return extras[3];
            case QuelvoraDesign::popupBackground:    return p.panel.interpolatedWith (p.bg, 0.14f);
            case QuelvoraDesign::selectionHighlight: return p.accent.withAlpha (0.16f);
            case QuelvoraDesign::shadowTint:         return juce::Colours::black.withAlpha (pick (0.24f, 0.54f));
        }

        // Unknown roles read as plain text, so a role added by a newer caller still draws legibly.
        return p.text;
    }
}

juce::Colour QuelvoraDesign::colour (ColourRole role)
{
    const auto& manager = ThemeManager::instance();
    return roleColour (role, manager.effectivePalette, manager.currentTheme().extras);
}

QuelvoraDesign::AppearanceProfile QuelvoraDesign::appearanceProfile()
{
    const auto& s = quelvora::appearanceRuntimeState();
    AppearanceProfile profile;

    profile.materialEffects = s.materialEffects;
    profile.outlinedControls = s.outlinedControls;

    // With material effects off the intensity is 0, which clears depth, grain and gloss; glow
    // keeps 0.72 of its amount and shadow falls to 0.12.
    const auto intensity = s.materialEffects ? juce::jlimit (0.0f, 1.0f, s.materialIntensity) : 0.0f;
    profile.materialIntensity = intensity;
    // The profile reports the level held to 1..3, while the branches below test the raw value: 5
    // is reported as 3 and clears the effects, 0 is reported as 1 and softens nothing.
    profile.effectLevel = juce::jlimit (1, 3, s.effectLevel);

    profile.depth = intensity * juce::jlimit (0.0f, 1.0f, s.depthAmount);
    profile.grain = profile.depth;
    profile.gloss = (s.glossEnabled ? intensity : 0.0f) * juce::jlimit (0.0f, 1.0f, s.glossAmount);
    // Example: amount 0.5 at intensity 0.5 gives 0.5 * 0.86 = 0.43, and the reduced level below
    // brings that to about 0.31.
    profile.glow = juce::jlimit (0.0f, 1.0f, s.glowAmount) * (s.materialEffects ? 0.72f + 0.28f * intensity : 0.72f);
    profile.shadow = s.materialEffects ? 0.28f + 0.72f * intensity : 0.12f;

    // The reduced level softens every effect; the flat level (and anything above it) drops them.
    if (s.effectLevel == 2)
    {
        profile.glow *= 0.72f;
        profile.shadow *= 0.68f;
        profile.depth *= 0.72f;
        profile.gloss *= 0.64f;
        // Grain was copied from depth before the softening and keeps more of it: 0.5 becomes 0.39
        // here, against 0.36 for depth.
        profile.grain *= 0.78f;
    }
    else if (s.effectLevel > 2)
    {
        profile.depth = profile.gloss = profile.glow = profile.shadow = profile.grain = 0.0f;
    }

    profile.outlineWidth = juce::jlimit (0.1f, 3.0f, s.outlineWidth);
    profile.glowRadius = juce::jlimit (0.0f, 1.0f, s.glowRadius);
    profile.glowSoftness = juce::jlimit (0.0f, 1.0f, s.glowSoftness);
    profile.glowStrength = juce::jlimit (0.0f, 2.0f, s.glowStrength);
    profile.auxStrength = juce::jlimit (0.0f, 2.0f, s.auxStrength);
    profile.surfaceOpacity = juce::jlimit (0.0f, 1.0f, s.surfaceOpacity);

    // Flat and classic studio themes are drawn without depth effects whatever the record says.
    const auto category = ThemeManager::categoryForIndex (ThemeManager::instance().current);

    // This comes after the effect level so that it overrides it; the reported level is set to 3 as
    // well, so level and strengths agree.
    if (category == QuelvoraThemeCategory::flatDark || category == QuelvoraThemeCategory::classicStudio)
    {
        profile.effectLevel = 3;
        profile.depth = profile.gloss = profile.glow = profile.shadow = profile.grain = 0.0f;
    }

    // Flat dark themes keep the recorded glow and aux strengths and outline width; classic studio
    // loses the strengths too and has its outline width held to at most 1.
    if (category == QuelvoraThemeCategory::classicStudio)
    {
        profile.glowStrength = 0.0f;
        profile.auxStrength = 0.0f;
        profile.outlineWidth = std::min (profile.outlineWidth, 1.0f);
    }

    return profile;
}

QuelvoraDesign::Metrics QuelvoraDesign::metrics()
{
    const auto& manager = ThemeManager::instance();
    Metrics m;
    m.paddingSmall = manager.scaledPadding (4);
    m.paddingMedium = manager.scaledPadding (7);
    m.paddingLarge = manager.scaledPadding (12);
    m.hitboxA = manager.scaledHitbox (30, 28);
    m.hitboxB = manager.scaledHitbox (34, 30);
    m.hitboxC = manager.scaledHitbox (30, 28);
    m.hitboxD = manager.scaledHitbox (32, 30);
    return m;
}

float QuelvoraDesign::fontSize (FontRole role)
{
    // Indexed by the FontRole number, so the order must match the enum; a role added at its end
    // without an entry here gets 12.
    static constexpr float baseSizes[] = { 24.0f, 21.0f, 16.0f, 14.0f, 12.5f, 12.0f, 11.0f, 10.0f, 12.0f, 12.0f, 19.0f };
    constexpr float unknownRoleSize = 12.0f;

    const auto index = static_cast<std::int32_t> (role);
    // Both ends are tested before the access, since a role can carry any 32-bit value, negative
    // ones included.
    const auto base = (index >= 0 && index < (std::int32_t) std::size (baseSizes)) ? baseSizes[index] : unknownRoleSize;
    return ThemeManager::instance().scaledFont (base);
}

int& QuelvoraDesign::controlOutlineDepth()
{
    // Each thread has its own count, starting at 0, so a scope on one thread does not suppress
    // outlines on another. The reference lets ControlOutlineScope raise and restore the value in
    // place.
    thread_local int depth = 0;
    return depth;
}
