/*
 * Keeps the theme, palette, density and scale in force and derives colours and sizes from them on
 * request. Choices by key or index end in setCurrentTheme, which clamps and skips a choice that
 * changes nothing, then in selectIndex, which replaces the theme state as a whole.
 * setEffectivePalette lays a palette over the theme without changing current, until the next
 * selection or a reset removes it. Density and scale are applied when a size is asked for, so no
 * scaled value is stored.
 */
#include "theme/ThemeManager.h"

#include "app/ThreadContracts.h"
#include "theme/AppearanceRuntimeState.h"

namespace
{
    constexpr int firstIndex = 0;
    constexpr int lastIndex = quelvoraThemeCount - 1;

    constexpr int arcticLightTheme = 5;       // the old key "arctic-light" names today's theme 5
    constexpr int studioMatteTheme = 211;
    constexpr int patternOrangeTheme = 212;

    constexpr float minimumScale = 0.75f;
    constexpr float maximumScale = 2.0f;
    constexpr float scaleTolerance = 0.001f;

    constexpr float compactFactor = 0.88f;
    constexpr float comfortableFactor = 1.16f;

    constexpr int minimumIconSize = 12;

    int clampedIndex (int index) { return juce::jlimit (firstIndex, lastIndex, index); }

    bool isClassicStudioIndex (int index) { return index > 210 || (index >= 184 && index <= 188); }

    // The framework's rounding of a float product to int: double precision, halves to the even neighbour.
    int roundedSize (float value) { return juce::roundToInt (static_cast<double> (value)); }
}

ThemeManager& ThemeManager::instance()
{
    static ThemeManager manager;
    return manager;
}

// Members are initialised in declaration order, so themes must stay declared before
// effectivePalette, which copies its first value out of the catalogue.
ThemeManager::ThemeManager()
    : themes (createThemes()),
      effectivePalette (themes[(size_t) quelvoraThemeDefault].palette)
{
}

ThemeManager::~ThemeManager() = default;

const QuelvoraThemeDescriptor& ThemeManager::currentTheme() const
{
    return themes[(size_t) clampedIndex (current)];
}

juce::String ThemeManager::currentThemeKey() const
{
    return currentTheme().key;
}

// Expects an index inside the catalogue: themes is indexed unchecked, and both callers clamp
// first. The custom name and override flag are cleared along with the palette they describe, and
// the message goes last, so listeners find the state in agreement.
void ThemeManager::selectIndex (int index, bool notify)
{
    jassert (quelvora::threads::isMessageThreadOrNone());
    customThemeName.clear();
    paletteOverridden = false;
    current = index;
    effectivePalette = themes[(size_t) index].palette;
    quelvora::appearanceRuntimeState().classicStudioTheme = isClassicStudioIndex (index);

    if (notify)
        sendChangeMessage();
}

void ThemeManager::setCurrentTheme (QuelvoraThemeId id, bool notify)
{
    const auto index = clampedIndex (static_cast<int> (id));

    // Choosing the current theme again does nothing unless an override or custom name lies over
    // it; then it goes through and restores the theme's own palette.
    if (index == current && ! paletteOverridden && customThemeName.isEmpty())
        return;

    selectIndex (index, notify);
}

bool ThemeManager::setCurrentThemeByIndex (int index, bool notify)
{
    // Checked here because setCurrentTheme would clamp 300 to 212, and the caller would be told it
    // succeeded.
    if (index < firstIndex || index > lastIndex)
        return false;

    setCurrentTheme (static_cast<QuelvoraThemeId> (index), notify);
    return true;
}

bool ThemeManager::setCurrentThemeByKey (const juce::String& key, bool notify)
{
    if (key.equalsIgnoreCase ("arctic-light"))
    {
        setCurrentTheme (static_cast<QuelvoraThemeId> (arcticLightTheme), notify);
        return true;
    }

    for (const auto& theme : themes)
    {
        if (theme.key.equalsIgnoreCase (key))
        {
            setCurrentTheme (theme.id, notify);
            return true;
        }
    }

    return false;
}

void ThemeManager::setEffectivePalette (const QuelvoraThemePalette& palette, bool notify)
{
    jassert (quelvora::threads::isMessageThreadOrNone());
    // current stays as it is, so currentTheme() still reports the theme underneath. The old
    // palette is not compared, so an equal one also notifies.
    effectivePalette = palette;
    paletteOverridden = true;

    if (notify)
        sendChangeMessage();
}

void ThemeManager::resetEffectivePalette (bool notify)
{
    jassert (quelvora::threads::isMessageThreadOrNone());
    // A current outside the range does not count as already reset; it falls through and is
    // replaced by its clamped value.
    if (current >= firstIndex && current <= lastIndex && ! paletteOverridden && customThemeName.isEmpty())
        return;

    selectIndex (clampedIndex (current), notify);
}

juce::Colour ThemeManager::clipColour (unsigned long long clipId) const
{
    static constexpr std::uint32_t studioMatteClips[] = { 0xff5a9a5e, 0xff4f7fc0, 0xffb89a3e, 0xff8a68b8 };
    constexpr std::uint32_t patternOrangeClip = 0xff4f9682;

    // paletteOverridden is not consulted, so the fixed colours survive an override. The low two
    // bits of the id pick the entry: clip 6 gives 6 & 3 = 2, the third colour, as does clip 10.
    if (customThemeName.isEmpty() && current == studioMatteTheme)
        return juce::Colour (studioMatteClips[clipId & 3u]);

    if (customThemeName.isEmpty() && current == patternOrangeTheme)
        return juce::Colour (patternOrangeClip);

    return effectivePalette.accent;
}

juce::Colour ThemeManager::playheadOverride() const
{
    constexpr std::uint32_t studioMattePlayhead = 0xffe6e6e6;

    if (customThemeName.isEmpty() && current == studioMatteTheme)
        return juce::Colour (studioMattePlayhead);

    return juce::Colour();
}

QuelvoraThemePalette ThemeManager::paletteForIndex (int index)
{
    return instance().themes[(size_t) clampedIndex (index)].palette;
}

juce::String ThemeManager::displayNameForIndex (int index)
{
    return instance().themes[(size_t) clampedIndex (index)].displayName;
}

juce::Colour ThemeManager::getReadableTextColor (juce::Colour background) const
{
    constexpr float lightBackgroundLimit = 0.55f;
    constexpr std::uint32_t darkText = 0xff101820;

    // A quick perceptual weighting of the stored channel values, without linearising them.
    const auto redAndGreen = background.getFloatRed() * 0.2126f + background.getFloatGreen() * 0.7152f;
    const auto y = redAndGreen + background.getFloatBlue() * 0.0722f;
    // Pure green weighs 0.7152 and gets dark text; pure red weighs 0.2126 and gets white. Alpha
    // plays no part.
    return y > lightBackgroundLimit ? juce::Colour (darkText) : juce::Colours::white;
}

juce::Colour ThemeManager::getPanelColor (int level) const
{
    constexpr float blendPerLevel = 0.08f;
    constexpr float maximumBlend = 0.42f;

    if (level <= 0)
        return effectivePalette.panel;

    if (level == 1)
        return effectivePalette.panelAlt;

    // Level 2 blends 0.16 and level 5 blends 0.40; level 6 would reach 0.48 but is held at 0.42,
    // so deeper levels look alike.
    const auto t = juce::jlimit (0.0f, maximumBlend, static_cast<float> (level) * blendPerLevel);
    return effectivePalette.panelAlt.interpolatedWith (effectivePalette.line, t);
}

void ThemeManager::setDensity (QuelvoraUIDensity newDensity, bool notify)
{
    jassert (quelvora::threads::isMessageThreadOrNone());
    if (newDensity == density)
        return;

    density = newDensity;

    if (notify)
        sendChangeMessage();
}

void ThemeManager::setScale (float newScale, bool notify)
{
    jassert (quelvora::threads::isMessageThreadOrNone());
    const auto clamped = juce::jlimit (minimumScale, maximumScale, newScale);

    // Compared after clamping: at scale 2, a request for 3 becomes 2 and is ignored without a
    // message.
    if (std::abs (clamped - scale) < scaleTolerance)
        return;

    scale = clamped;

    if (notify)
        sendChangeMessage();
}

float ThemeManager::densityMultiplier() const
{
    switch (density)
    {
        case QuelvoraUIDensity::compact:     return compactFactor;
        case QuelvoraUIDensity::comfortable: return comfortableFactor;
        case QuelvoraUIDensity::regular:     break;
    }

    return 1.0f;
}

float ThemeManager::scaledFont (float height) const
{
    return height * scale;
}

int ThemeManager::scaledPadding (int padding) const
{
    // Rounding happens once, after both factors: padding 10 at scale 1 gives 8.8, so 9, when
    // compact and 11.6, so 12, when comfortable. A padding of 0 still yields 1.
    auto x = static_cast<float> (padding) * scale;

    if (density == QuelvoraUIDensity::compact)
        x *= compactFactor;
    else if (density == QuelvoraUIDensity::comfortable)
        x *= comfortableFactor;

    return std::max (1, roundedSize (x));
}

int ThemeManager::scaledHitbox (int size, int minimum) const
{
    return std::max (minimum, roundedSize (static_cast<float> (size) * scale));
}

int ThemeManager::scaledIconSize (int size) const
{
    // Density has no effect here. Size 14 at scale 0.75 is 10.5, which rounds to the even 10 and
    // is then raised to 12.
    return std::max (minimumIconSize, roundedSize (static_cast<float> (size) * scale));
}
