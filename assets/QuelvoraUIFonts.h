/** The user-interface fonts of every window: Inter from the embedded resources (Regular for plain
    text, SemiBold for bold), made the face behind the framework's default sans-serif name; Noto Sans
    Medium, then Carlito, when Inter cannot be loaded; the framework's default sans-serif when none of
    them can. A user may prefer an installed font instead (uiFontPreferenceStorage).

    Fonts missing from the embedded resources are looked for as files in an "Assets/Font" folder near
    the executable or the working folder (findFontAsset). Each typeface is loaded at most once per
    process; a failed load is not retried.

    The font caches are bounded and may be used from any thread. The preference and the typeface hook
    are the message thread's.
*/
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

namespace quelvora::assets
{
    //==============================================================================
    /** The user-interface font: the built-in one (bundledUIFont) while the trimmed preference is empty
        or bundledUIFontName(), else the installed font the preference names (systemUIFont). */
    juce::Font uiFont (float height, bool bold);

    /** The built-in interface font, whatever the preference: Inter Regular, or Inter SemiBold when bold,
        at point height height / 1.33; then Noto Sans Medium or Carlito at that height (not bold); then
        the framework's default sans-serif. Makes Inter the default sans-serif on the way. */
    juce::Font bundledUIFont (float height, bool bold);

    /** An installed font by name (as given), height and boldness; cached. */
    juce::Font systemUIFont (const juce::String& name, float height, bool bold);

    /** Inter of a weight index (clamped to 0 regular, 1 semibold, 2 bold) at point height
        height / 1.33; cached. The framework's default font of that height when Inter is missing. */
    juce::Font interFont (float height, int weight);

    /** The Inter typeface of a weight index (clamped to 0..2), or null when it cannot be loaded. */
    juce::Typeface::Ptr interTypeface (int weight);

    /** The fallback interface typeface, Noto Sans Medium or else Carlito, or null. */
    juce::Typeface::Ptr uiTypeface();

    /** The file "Assets/Font/<fileName>" in the executable's folder or the working folder or one of
        their seven nearest ancestors (the executable's side first at each level), or an empty File. */
    juce::File findFontAsset (const juce::String& fileName);

    /** Makes the framework's default sans-serif name resolve to Inter, keeping the hook it replaces
        in previousTypefaceHook(). Does nothing when the Inter hook is already installed or Inter Regular
        cannot be loaded.

        Every framework look-and-feel constructor puts its own typeface hook back, so a look-and-feel of
        this system calls this at the end of its constructor to reinstall Inter. */
    void installInterAsDefaultSans();

    /** The framework's typeface-for-font hook type. */
    using TypefaceHook = juce::Typeface::Ptr (*) (const juce::Font&);

    /** The hook the Inter hook replaced (null until it is installed); fonts that are not the default
        sans-serif, and that one when Inter is missing, go to it. */
    TypefaceHook& previousTypefaceHook();

    /** The preferred interface font name, writable; starts as bundledUIFontName(). */
    juce::String& uiFontPreferenceStorage();

    /** "QuelVORA Default (Noto Sans)": the preference value that selects the built-in font. */
    const juce::String& bundledUIFontName();

    /** The installed typeface names, sorted naturally, computed once per process. */
    const juce::StringArray& allSystemUIFontNames();

    //==============================================================================
    /** Point-height sizing with this framework's Font API: the factor between a font's height and its
        point height comes from its typeface. */
    float heightToPointsFactor (const juce::Font& font);

    /** The font with its point height set (its pixel height follows from heightToPointsFactor). */
    juce::Font withPointHeight (const juce::Font& font, float pointHeight);

    namespace detail
    {
        /** Each font cache is emptied wholesale when it holds this many entries and another is added. */
        constexpr std::size_t fontCacheLimit = 512;

        /** Inter's em height relative to the requested interface height. */
        constexpr float interPointHeightDivisor = 1.33f;

        std::size_t interFontCacheEntries();
        std::size_t systemUIFontCacheEntries();

        /** The hook installed by installInterAsDefaultSans. */
        juce::Typeface::Ptr interTypefaceHook (const juce::Font& font);
    }
}
