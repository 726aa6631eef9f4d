/** The one process-wide owner of the theme state: the built-in catalogue of 213 themes, the current
    theme, the effective palette that every window draws with (the current theme's, or an override), and
    the UI density and scale with the sizes derived from them.

    Everything that draws reads it through ThemeManager::instance(). The setters are called only while a
    process applies the user's saved appearance, always without notification; the listeners exist for
    the workstation, which shares this code.

    Threading: the manager belongs to the message thread. Readers take its members directly, without a
    lock; only the first construction is guarded, by the function-local static.
*/
#pragma once

#include "theme/QuelvoraThemePalette.h"

#include <juce_events/juce_events.h>

#include <array>
#include <cstdint>

class ThemeManager : public juce::ChangeBroadcaster
{
public:
    using Catalogue = std::array<QuelvoraThemeDescriptor, quelvoraThemeCount>;

    //==============================================================================
    /** The manager, built with the whole catalogue on first use and destroyed at exit. */
    static ThemeManager& instance();

    ~ThemeManager() override;

    /** The catalogue entry of the current theme. */
    const QuelvoraThemeDescriptor& currentTheme() const;
    juce::String currentThemeKey() const;

    /** Selects a theme; ids outside 0..212 are clamped. */
    void setCurrentTheme (QuelvoraThemeId id, bool notify);
    /** Selects a theme; false, and nothing changes, when the index is outside 0..212. */
    bool setCurrentThemeByIndex (int index, bool notify);
    /** Selects the first theme whose key equals the given one ignoring case ("arctic-light" means
        theme 5); false, and nothing changes, when no theme has it. */
    bool setCurrentThemeByKey (const juce::String& key, bool notify);

    /** Draws with the given palette instead of the current theme's (the theme's extras stay). */
    void setEffectivePalette (const QuelvoraThemePalette& palette, bool notify);
    /** Returns to the current theme's own palette. */
    void resetEffectivePalette (bool notify);

    /** The colour of a clip: fixed per clip on the studio themes 211 and 212, else the accent. */
    juce::Colour clipColour (unsigned long long clipId) const;
    /** The playhead colour of theme 211; transparent black (no override) everywhere else. */
    juce::Colour playheadOverride() const;

    /** A copy of a catalogue palette or display name; the index is clamped to 0..212. */
    static QuelvoraThemePalette paletteForIndex (int index);
    static juce::String displayNameForIndex (int index);

    /** The catalogue itself, built anew on every call. */
    static Catalogue createThemes();
    /** The category of a catalogue index; below 0 is Signature and above 212 Classic Studio. */
    static QuelvoraThemeCategory categoryForIndex (int index);
    /** The user-visible name of a category; "Themes" for unknown values. */
    static juce::String categoryDisplayName (QuelvoraThemeCategory category);

    /** Near-black or white text, whichever reads on the given background. */
    juce::Colour getReadableTextColor (juce::Colour background) const;
    /** The panel colour of a depth level: panel, panelAlt, then panelAlt blended toward line. */
    juce::Colour getPanelColor (int level) const;

    void setDensity (QuelvoraUIDensity newDensity, bool notify);
    /** Sets the UI scale, clamped to 0.75..2; changes under 0.001 are ignored. */
    void setScale (float newScale, bool notify);
    float densityMultiplier() const;

    float scaledFont (float height) const;
    int scaledPadding (int padding) const;
    int scaledHitbox (int size, int minimum) const;
    int scaledIconSize (int size) const;

    //==============================================================================
    // Read directly by painters and layout; written only through the operations above.
    Catalogue themes;
    int current = quelvoraThemeDefault;
    juce::String customThemeName; ///< a custom theme applied on top; nothing in this program sets it
    bool paletteOverridden = false;
    QuelvoraThemePalette effectivePalette;
    QuelvoraUIDensity density = QuelvoraUIDensity::regular;
    float scale = 1.0f;

private:
    //==============================================================================
    ThemeManager();

    void selectIndex (int index, bool notify);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThemeManager)
};
