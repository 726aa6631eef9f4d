/** The language in force and the localization catalogues behind every translated text.

    The language is a saved code (written by the workstation, only read here) taken once per process; a
    language's catalogue is a JSON file shared with the workstation, merged from its curated "entries" and
    its "sourceExtracted" texts, repaired where an old tool broke its encoding, and cached for the rest of
    the process. Everything here may be called from any thread.
*/
#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

namespace quelvora::localization
{
    //==============================================================================
    /** One supported language: its code (also its catalogue's file name without ".json") and its English
        name. */
    struct LanguageInfo
    {
        juce::String code;
        juce::String displayName;
    };

    /** The language in force, shared by every lookup of the process. */
    struct LanguageRuntimeState
    {
        juce::CriticalSection lock;

        // All three are guarded by lock; whichever thread asks first loads them.
        juce::String languageCode; ///< the code in force, empty until loaded
        int generation = 1;        ///< raised by every language change; memoised texts compare it
        bool loaded = false;       ///< true once the saved language has been read
    };

    //==============================================================================
    /** The 31 supported languages, "english" first. */
    const juce::Array<LanguageInfo>& supportedLanguages();

    /** The table code for a language code or one of its common aliases ("tr_TR", "zh-Hans", "brazilian"...);
        "english" for anything unrecognised. */
    juce::String normalizeLanguageCode (const juce::String& code);

    /** The language in force: the saved setting, read on the first call and kept for the process. */
    juce::String readSavedLanguageCode();

    /** The catalogue file of a language, or an empty file value when there is none. */
    juce::File findLocalizationFile (const juce::String& code);

    /** The merged catalogue of a language (an object from key to text), loaded on the first request; empty
        when the language has no readable catalogue. The reference stays valid for the life of the process. */
    const juce::var& cachedLocalizationEntries (const juce::String& code);

    /** The text of a key in a language's merged catalogue, or an empty text. */
    juce::String readLocalizationEntry (const juce::String& code, const juce::String& key);

    /** Undoes UTF-8 text that was decoded as Windows-1252 and saved again, up to three times over; text
        without such damage comes back unchanged. */
    juce::String repairLegacyTranslationEncoding (const juce::String& text);

    //==============================================================================
    LanguageRuntimeState& languageRuntimeState();

    /** When set to a file before the language is first read, that file is read instead of the saved
        setting. Only tests set it. */
    juce::File& languageSettingsFileOverrideForTests();

    /** Windows register here to hear of language changes. Nothing in the scanner changes the language; the
        workstation's copy of this code does. */
    juce::ChangeBroadcaster& languageChangeBroadcaster();

    /** Test-only: forgets the language, the override and every loaded catalogue and raises the generation,
        so the next lookup starts over as in a new process. Catalogue references handed out earlier stay
        valid. */
    void resetLocalizationForTests();

    namespace detail
    {
        /** The folders searched for catalogues, in order, for a given executable folder and working
            folder. */
        juce::Array<juce::File> localizationSearchFolders (const juce::File& executableFolder, const juce::File& workingFolder);

        /** The first catalogue of the language in those folders, or an empty file value. */
        juce::File findLocalizationFileIn (const juce::String& code, const juce::File& executableFolder, const juce::File& workingFolder);
    }
}
