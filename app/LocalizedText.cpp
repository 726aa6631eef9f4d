/*
 * Looks up translated texts: text and uiText answer from a shared memo and work a translation out
 * only when the memo lacks it. They differ in their memo key and in the producer they hand to
 * memoisedLocalizedText; both producers end in localizedText unless uiText's phrasing checks
 * settle the answer first. The memo is stamped with a language and a generation from the runtime
 * state, and a stamp that no longer matches discards its entries. The runtime state's lock is
 * released before the memo's is taken, so the two are not nested here.
 */
#include "app/LocalizedText.h"

#include "app/UntilShutdown.h"

namespace quelvora::localization
{
    namespace
    {
        const juce::String englishCode { "english" };
        // Put before a catalogue key to reach a curated phrasing that an extracted text has
        // replaced, as in "entries:auto.ui.clear".
        const juce::String replacedEntryPrefix { "entries:" };

        // Joins a key and its fallback into one memo key; English texts never hold this character, so
        // these keys cannot meet the English texts that uiText uses as memo keys.
        constexpr juce::juce_wchar memoKeySeparator = 0x1f;

        /** Texts that must read this way whatever the catalogue says. Most of the keys belong to the
            workstation's own windows, which share this code. */
        const std::map<juce::String, juce::String>& curatedTurkishTexts()
        {
            // Built on the first call and only read afterwards, so lookups from several threads
            // need no lock.
            static const std::map<juce::String, juce::String> texts {
                { "auto.ui.clear", juce::String::fromUTF8 ("Temizle") },
                { "auto.ui.clear_project", juce::String::fromUTF8 ("Projeyi Temizle...") },
                { "auto.ui.clear_arrangement", juce::String::fromUTF8 ("Aranje temizlensin mi?") },
                { "auto.ui.save_and_clear", juce::String::fromUTF8 ("Kaydet ve Temizle") },
                { "auto.ui.clear_without_saving", juce::String::fromUTF8 ("Kaydetmeden Temizle") },
                { "auto.ui.remove_all_arrangement_clips_and_automation_tracks_instruments_and_patterns_are_kept_you_can_undo_this_action",
                  juce::String::fromUTF8 ("Aranjedeki tüm klipler ve otomasyon silinsin mi? Kanallar, enstrümanlar ve patternler korunur. Bu işlem geri alınabilir.") },
                { "auto.ui.remove_all_tracks_clips_patterns_and_project_artwork_from_this_project_this_cannot_be_undone_existing_files_on_disk_are_kept",
                  juce::String::fromUTF8 ("Bu projedeki tüm kanallar, klipler, patternler ve görsel çalışmalar silinsin mi? Bu işlem geri alınamaz. Diskteki mevcut dosyalar korunur.") },
                { "auto.ui.arrangement_cleared_undo_restores_the_clips_and_automation",
                  juce::String::fromUTF8 ("Aranje temizlendi. Geri Al ile klipleri ve otomasyonu geri getirebilirsiniz.") },
                { "auto.ui.project_cleared_the_saved_project_file_has_not_been_changed",
                  juce::String::fromUTF8 ("Proje temizlendi. Diskte kayıtlı proje dosyası değiştirilmedi.") },
                { "auto.ui.stop_recording_or_exporting_before_clearing",
                  juce::String::fromUTF8 ("Temizlemeden önce kayıt veya dışa aktarma işleminin bitmesini bekleyin.") },
                { "studio.demo_song", juce::String::fromUTF8 ("Song Starter") },
                { "studio.add_drop", juce::String::fromUTF8 ("DROP EKLE") },
                { "studio.preparing_drop", juce::String::fromUTF8 ("HAZIRLANIYOR...") },
                { "studio.drop_added", juce::String::fromUTF8 ("Drop oynatma konumuna eklendi") },
                { "studio.drop_failed", juce::String::fromUTF8 ("Drop eklenemedi") },
                { "studio.audio_io", juce::String::fromUTF8 ("SES G/Ç") },
                { "studio.audio_io_configuration", juce::String::fromUTF8 ("SES GİRİŞ/ÇIKIŞ AYARLARI") }
            };

            return texts;
        }

        // Reads both values under one lock, so a language change cannot pair the old language with
        // the new generation.
        std::pair<juce::String, int> languageAndGeneration()
        {
            auto& state = languageRuntimeState();
            const juce::ScopedLock held (state.lock); // re-entered by readSavedLanguageCode
            // Braces evaluate left to right: the language is loaded, if need be, before the
            // generation is read.
            return { readSavedLanguageCode(), state.generation };
        }

        /** The answer behind uiText, before memoising. */
        juce::String produceUiText (const juce::String& english)
        {
            const auto key = uiTextKey (english);
            const auto trimmed = english.trim();
            const auto language = readSavedLanguageCode();
            const auto curated = curatedRuntimeText (language, key);

            // The caller used the phrasing of the English catalogue's curated section, which its extracted
            // section has replaced: that phrasing's own translation is the right one.
            if (readLocalizationEntry (englishCode, replacedEntryPrefix + key).trim() == trimmed)
            {
                if (curated.isNotEmpty())
                    return curated;

                // An empty answer means this language has no translation of the replaced phrasing,
                // and the checks below decide.
                if (const auto replaced = readLocalizationEntry (language, replacedEntryPrefix + key); replaced.isNotEmpty())
                    return replaced;
            }

            // The catalogue's translation under this key belongs to another English phrasing with the same
            // slug; showing the caller's own English is better than a translation of something else.
            const auto catalogueEnglish = readLocalizationEntry (englishCode, key);

            // "Clear" and "Clear..." share the key auto.ui.clear. If the English catalogue holds
            // "Clear", a caller's "Clear..." comes back as it is, while "CLEAR" passes because
            // case is ignored. In Turkish the curated text exists, so the lookup goes on and gives
            // "Temizle".
            if (catalogueEnglish.isNotEmpty() && ! catalogueEnglish.trim().equalsIgnoreCase (trimmed) && curated.isEmpty())
                return english;

            return localizedText (key, english);
        }
    }

    //==============================================================================
    LocalizedTextMemo& localizedTextMemo() { return UntilShutdown<LocalizedTextMemo>::get(); }

    juce::String curatedRuntimeText (const juce::String& languageCode, const juce::String& key)
    {
        // The comparison is exact: an alias such as "tr_TR" is not normalised here and gets an
        // empty text.
        if (languageCode != "turkish")
            return {};

        const auto& texts = curatedTurkishTexts();
        const auto found = texts.find (key);
        return found != texts.end() ? found->second : juce::String();
    }

    // An empty text counts as missing at every step, so a blank translation falls through to the
    // next source.
    juce::String localizedText (const juce::String& key, const juce::String& fallback)
    {
        const auto language = readSavedLanguageCode();

        if (const auto curated = curatedRuntimeText (language, key); curated.isNotEmpty())
            return curated;

        if (const auto translated = readLocalizationEntry (language, key); translated.isNotEmpty())
            return translated;

        // With English in force the lookup above has already failed in this same catalogue.
        if (language != englishCode)
            if (const auto english = readLocalizationEntry (englishCode, key); english.isNotEmpty())
                return english;

        return fallback;
    }

    juce::String text (const char* key, const char* fallback)
    {
        const auto keyText = juce::String::fromUTF8 (key);
        const auto fallbackText = juce::String::fromUTF8 (fallback);

        // The fallback is part of the memo key because two callers may pass one key with different
        // fallbacks, and each must get its own back when no catalogue has the key.
        return memoisedLocalizedText (keyText + juce::String::charToString (memoKeySeparator) + fallbackText,
                                      [&] { return localizedText (keyText, fallbackText); });
    }

    juce::String uiText (const juce::String& english)
    {
        // The memo key is the untrimmed English, since the answer may be that very text, spacing
        // included.
        return memoisedLocalizedText (english, [&] { return produceUiText (english); });
    }

    juce::String uiText (const char* englishUtf8)
    {
        return uiText (juce::String::fromUTF8 (englishUtf8));
    }

    // For example, "Save & Clear..." becomes "auto.ui.save_clear". Text without a single ASCII
    // letter or digit gives the bare "auto.ui.".
    juce::String uiTextKey (const juce::String& english)
    {
        juce::String slug;
        bool pendingSeparator = false;

        const auto lowerCase = english.trim().toLowerCase();

        for (auto p = lowerCase.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();

            // Letters outside ASCII count as separators, so "Café 2" gives "caf_2".
            if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            {
                // The "_" is written only once another letter or digit follows, which keeps it off
                // both ends and turns a run such as " & " into one.
                if (pendingSeparator && slug.isNotEmpty())
                    slug << '_';

                slug << juce::String::charToString (c);
                pendingSeparator = false;
            }
            else
            {
                pendingSeparator = true;
            }
        }

        return "auto.ui." + slug;
    }

    juce::String memoisedLocalizedText (const juce::String& memoKey, const std::function<juce::String()>& produce)
    {
        // Taken before producing, so the check before storing can tell whether the memo has moved
        // on meanwhile.
        const auto [language, generation] = languageAndGeneration();
        auto& memo = localizedTextMemo();

        {
            const juce::ScopedLock held (memo.lock);

            // The memo starts at generation -1 and the runtime state at 1, so the first lookup
            // also comes through here and sets the stamp.
            if (memo.language != language || memo.generation != generation)
            {
                memo.entries.clear();
                memo.language = language;
                memo.generation = generation;
            }
            else if (const auto found = memo.entries.find (memoKey); found != memo.entries.end())
            {
                return found->second;
            }
        }

        const auto produced = produce();

        const juce::ScopedLock held (memo.lock);

        // Another thread may have restamped the memo during produce; storing then would file this
        // text under the wrong language. If nobody has restamped it yet, the next lookup after a
        // change clears the entry anyway.
        if (memo.language == language && memo.generation == generation)
        {
            // With 8192 entries held, the next text to be stored empties the table and starts it
            // again with one.
            if (memo.entries.size() >= LocalizedTextMemo::maximumEntries)
                memo.entries.clear();

            memo.entries.emplace (memoKey, produced);
        }

        return produced;
    }
}
