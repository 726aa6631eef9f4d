/** The translated texts of every window, by catalogue key with an English fallback (text) or by the
    English text itself (uiText).

    A lookup tries a small set of built-in curated texts, the catalogue of the language in force, the
    English catalogue and finally the caller's English text, so a window always has something to show.
    Answers are memoised in one bounded, process-wide table that renews itself when the language changes.
    Every function may be called from any thread.
*/
#pragma once

#include "app/LanguageSelection.h"

#include <functional>
#include <map>

namespace quelvora::localization
{
    //==============================================================================
    /** The memo of answered lookups, one per process. */
    struct LocalizedTextMemo
    {
        /** The memo is emptied whole rather than grow past this many entries. */
        static constexpr size_t maximumEntries = 8192;

        juce::CriticalSection lock;

        // All three are guarded by lock, held only for the memo's own reads and writes.
        juce::String language;                       ///< the language the entries belong to
        int generation = -1;                         ///< the language generation they belong to
        std::map<juce::String, juce::String> entries; ///< memo key to answer
    };

    LocalizedTextMemo& localizedTextMemo();

    //==============================================================================
    /** The built-in text of a key, which wins over any catalogue; defined for "turkish" only, otherwise
        empty. */
    juce::String curatedRuntimeText (const juce::String& languageCode, const juce::String& key);

    /** The text of a key in the language in force, then in English, then the fallback. */
    juce::String localizedText (const juce::String& key, const juce::String& fallback);

    /** The memoised localizedText of a key and an English fallback, both UTF-8. */
    juce::String text (const char* key, const char* fallback);

    /** The translation of an English text, looked up under its uiTextKey and memoised. A catalogue
        translation made for a different English phrasing with the same key is not used. */
    juce::String uiText (const juce::String& english);
    juce::String uiText (const char* englishUtf8);

    /** "auto.ui." followed by the slug of an English text: lower-case letters a to z and digits, every run
        of other characters one "_", none at either end. */
    juce::String uiTextKey (const juce::String& english);

    /** The memo's answer for a key, or the producer's, which is then remembered. The producer runs without
        the memo lock, so two threads may both produce a new text; the first one stored stays. */
    juce::String memoisedLocalizedText (const juce::String& memoKey, const std::function<juce::String()>& produce);
}
