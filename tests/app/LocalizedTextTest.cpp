/*
 * Checks the path from a key or an English phrase to the text shown. The key tests need no files,
 * while the others write a language setting through the fixture and then look texts up, so the
 * language, the catalogues and the memo are all filled by the first lookup after a restart. That
 * state is shared by the whole process, which is why a case must restart it before asking in
 * another language. The later tests look into the memo itself: what counts as one request, when
 * answers go stale, how large it grows and whether threads can share it.
 */
#include "app/LocalizedText.h"

#include "tests/app/LocalizationTestFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace quelvora::localization;
using quelvora::test::LocalizationTest;
using quelvora::test::utf8;

//==============================================================================
TEST (UiTextKeys, SlugKeepsLowerCaseLettersAndDigitsJoinedBySingleUnderscores)
{
    // A run of other characters becomes one underscore, and none is left at either end: " -- " in
    // "Top 10 -- Hits!" gives top_10_hits. Letters outside ASCII are not kept, so "Café Öffnen"
    // gives caf_ffnen. The slug therefore loses information: "Clear Project..." and "Clear
    // project?" share one key, and uiText has to tell such phrasings apart by other means.
    const std::pair<const char*, const char*> cases[] = {
        { "Scan Plug-ins", "auto.ui.scan_plug_ins" },
        { "Clear Project...", "auto.ui.clear_project" },
        { "Clear Project", "auto.ui.clear_project" },
        { "Clear project?", "auto.ui.clear_project" },
        { "  Rescan   Verified \t", "auto.ui.rescan_verified" },
        { "Top 10 -- Hits!", "auto.ui.top_10_hits" },
        { "__snake_case__", "auto.ui.snake_case" },
        { "Café Öffnen", "auto.ui.caf_ffnen" },
        { "Scan complete. Found {count} plugins.", "auto.ui.scan_complete_found_count_plugins" },
        { "ÇĞİÖŞÜ", "auto.ui." },
        { "   ", "auto.ui." },
        { "?!...", "auto.ui." },
        { "", "auto.ui." }
    };

    for (const auto& [english, key] : cases)
        EXPECT_EQ (uiTextKey (utf8 (english)), key) << english;
}

//==============================================================================
struct LookupCase
{
    // Raw content of the setting file, not a table code: "tr_TR" has to be normalised to "turkish"
    // on the way.
    const char* languageSetting;
    const char* key;      // for text(); nullptr: uiText of english
    const char* english;  // the fallback, or the English text of uiText
    const char* expected;
};

// Each source is asked only when the one before it gave nothing, and an empty text counts as
// nothing. For "english.only" in German, the German catalogue has no entry, so the English one
// answers; for "empty.entry" the German text is "" and the English catalogue has none either, so
// the caller's fallback comes back.
TEST_F (LocalizationTest, KeyedTextsComeFromCuratedThenLanguageThenEnglishThenFallback)
{
    const LookupCase cases[] = {
        { "de", "plugin_scanner.window_title", "QUELVORA Plugin Scanner", "QUELVORA Plugin-Scanner (Deutsch)" },
        { "de", "object.entry", "Fallback", "Aus einem Objekt" },
        { "de", "english.only", "Fallback", "Text of the English catalogue" },
        { "de", "missing.key", "Fallback", "Fallback" },
        // Empty texts in the language's catalogue fall through.
        { "de", "empty.entry", "Fallback", "Fallback" },
        { "de", "object.without_text", "Fallback", "Fallback" },
        { "de", "number.entry", "Fallback", "Fallback" },
        // Curated texts win over the catalogue, in Turkish only.
        { "tr_TR", "studio.add_drop", "ADD DROP", "DROP EKLE" },
        { "tr_TR", "studio.audio_io_configuration", "AUDIO I/O", "SES GİRİŞ/ÇIKIŞ AYARLARI" },
        { "tr_TR", "plugin_scanner.window_title", "QUELVORA Plugin Scanner", "QUELVORA Eklenti Tarayıcı" },
        { "tr_TR", "turkish.damaged_twice", "Export", "Dışa aktar" },
        { "en", "studio.add_drop", "ADD DROP", "ADD DROP" },
        { "de", "studio.add_drop", "ADD DROP", "ADD DROP" },
        // A language without a catalogue, and an unknown code, read English.
        { "danish", "plugin_scanner.window_title", "Fallback", "QUELVORA Plugin Scanner" },
        { "danish", "missing.key", "Fallback", "Fallback" },
        { "fr", "english.only", "Fallback", "Text of the English catalogue" },
        { "de", "missing.key", "", "" }
    };

    for (const auto& c : cases)
    {
        // The language is read once and then kept, so without a restart every later case would be
        // answered in the language of the first.
        startWithLanguageSetting (c.languageSetting);
        EXPECT_EQ (text (c.key, c.english), utf8 (c.expected)) << c.languageSetting << " " << c.key;
        // The same request with the fallback as a framework string; both forms must give the same
        // answer.
        EXPECT_EQ (localizedText (c.key, utf8 (c.english)), utf8 (c.expected)) << c.languageSetting << " " << c.key;
    }
}

// The lookup takes a normalised language code and answers a miss with an empty string, which lets
// the caller go on to the catalogue.
TEST_F (LocalizationTest, CuratedTextsAreTurkishOnly)
{
    EXPECT_EQ (curatedRuntimeText ("turkish", "auto.ui.clear"), "Temizle");
    EXPECT_EQ (curatedRuntimeText ("turkish", "studio.audio_io"), utf8 ("SES G/Ç"));
    // Turkish does have a text for this key, "Kaydet", but it comes from the catalogue and not
    // from the curated set.
    EXPECT_EQ (curatedRuntimeText ("turkish", "auto.ui.save"), "");
    EXPECT_EQ (curatedRuntimeText ("german", "auto.ui.clear"), "");
    EXPECT_EQ (curatedRuntimeText ("english", "studio.demo_song"), "");
}

// A matching slug is not enough, because it may belong to another phrasing. "Remove Plug In" and
// "Remove Plug-in" both give auto.ui.remove_plug_in, yet only the second is translated; the first
// is returned as written. Case and surrounding blanks are ignored in that comparison, punctuation
// is not.
TEST_F (LocalizationTest, UiTextTranslatesOnlyTheEnglishPhrasingThatTheCatalogueHolds)
{
    const LookupCase cases[] = {
        { "tr", nullptr, "Clear", "Temizle" }, // curated, though the catalogue says "Sil"
        { "tr", nullptr, "Save", "Kaydet" },
        { "de", nullptr, "Save", "Speichern" },
        { "de", nullptr, "  Save  ", "Speichern" },
        { "de", nullptr, "SAVE", "Speichern" },
        { "de", nullptr, "Scan Plug-ins", "Scan Plug-ins" },
        { "de", nullptr, "Café", "Café" },
        // Blanks or punctuation alone make the bare key, which no catalogue here holds.
        { "de", nullptr, "   ", "   " },
        { "de", nullptr, "?!...", "?!..." },
        // Same slug, another English phrasing: the caller's text, not the translation of the other one.
        { "de", nullptr, "Remove Plug-in", "Plug-in entfernen" },
        { "de", nullptr, "remove plug-in", "Plug-in entfernen" },
        { "de", nullptr, "Remove Plug In", "Remove Plug In" },
        { "de", nullptr, "Remove plugin", "Remove plugin" }, // another slug, in no catalogue
        { "de", nullptr, "Open-Folder!", "Open-Folder!" },
        // The curated section's phrasing, replaced in the extracted section, keeps its own translation.
        { "de", nullptr, "Open Folder...", "Ordner öffnen..." },
        { "de", nullptr, " Open Folder... ", "Ordner öffnen..." },
        { "de", nullptr, "Open folder", "Ordner öffnen" },
        { "de", nullptr, "Open Folder", "Ordner öffnen" },
        { "en", nullptr, "Clear Project...", "Clear Project..." },
        { "en", nullptr, "Clear project", "Clear project" },
        { "en", nullptr, "Clear Project?", "Clear Project?" },
        // ... or, when the language has none, is shown as written.
        { "de", nullptr, "Export Report...", "Export Report..." },
        { "de", nullptr, "Export report", "Export report" },
        // A curated text beats both guards.
        { "tr", nullptr, "Clear Project...", "Projeyi Temizle..." },
        { "tr", nullptr, "Clear Project?", "Projeyi Temizle..." },
        { "tr", nullptr, "Clear project", "Projeyi Temizle..." }
    };

    for (const auto& c : cases)
    {
        startWithLanguageSetting (c.languageSetting);
        EXPECT_EQ (uiText (utf8 (c.english)), utf8 (c.expected)) << c.languageSetting << " [" << c.english << "]";
        // The plain literal must be decoded as UTF-8, or "Café" and "Ordner öffnen" would not
        // match.
        EXPECT_EQ (uiText (c.english), utf8 (c.expected)) << "UTF-8 form, " << c.languageSetting << " [" << c.english << "]";
    }
}

//==============================================================================
TEST_F (LocalizationTest, MemoKeepsEachDistinctRequestAndRenewsAfterALanguageChange)
{
    startWithLanguageSetting ("de");

    // Three requests with one answer: the memo goes by what was asked, blanks included, not by the
    // slug or the result.
    EXPECT_EQ (uiText ("  Save  "), "Speichern");
    EXPECT_EQ (uiText ("Save"), "Speichern");
    EXPECT_EQ (text ("auto.ui.save", "Save"), "Speichern");

    auto& memo = localizedTextMemo();
    {
        // The map may be read only under its lock; the block releases it before the lookups below.
        const juce::ScopedLock held (memo.lock);
        EXPECT_EQ (memo.language, "german");
        EXPECT_EQ (memo.entries.size(), 3u);
        EXPECT_EQ (memo.entries.count ("  Save  "), 1u);
        EXPECT_EQ (memo.entries.count ("Save"), 1u);
        // A keyed request is held as key, separator 0x1f and fallback, so it cannot be mistaken
        // for the plain phrase "Save", and the same key with another fallback is a request of its
        // own.
        EXPECT_EQ (memo.entries.count ("auto.ui.save" + juce::String::charToString (0x1f) + "Save"), 1u);
    }

    // Counts how often an answer is really computed; a memo hit leaves it unchanged.
    int produced = 0;
    const auto producer = [&produced] { ++produced; return juce::String ("answer"); };

    EXPECT_EQ (memoisedLocalizedText ("memo key", producer), "answer");
    EXPECT_EQ (memoisedLocalizedText ("memo key", producer), "answer");
    EXPECT_EQ (produced, 1);

    // A new generation (a language change) makes every answer stale.
    startWithLanguageSetting ("tr");
    // The same memo key as before, so only the restart can make the producer run a second time.
    EXPECT_EQ (memoisedLocalizedText ("memo key", producer), "answer");
    EXPECT_EQ (produced, 2);
    EXPECT_EQ (uiText ("Save"), "Kaydet");
}

TEST_F (LocalizationTest, MemoIsEmptiedRatherThanGrowPastItsBound)
{
    startWithLanguageSetting ("en");
    auto& memo = localizedTextMemo();
    // Locks for the length of one call, so no lookup runs while the test holds the lock.
    const auto memoSize = [&memo] { const juce::ScopedLock held (memo.lock); return memo.entries.size(); };

    // Each text is new, so the memo, empty after the restart, ends exactly at its bound.
    for (size_t i = 0; i < LocalizedTextMemo::maximumEntries; ++i)
        uiText ("Text " + juce::String ((int) i));

    EXPECT_EQ (memoSize(), LocalizedTextMemo::maximumEntries);

    // Were a hit treated as an insertion, the full memo would be emptied here and the size would
    // drop to 1.
    uiText ("Text 17"); // already held: nothing changes
    EXPECT_EQ (memoSize(), LocalizedTextMemo::maximumEntries);

    EXPECT_EQ (uiText ("One text more"), "One text more");
    // The new request clears the full memo and is then stored alone; evicting one entry instead
    // would leave the size at the maximum.
    EXPECT_EQ (memoSize(), 1u);

    const juce::ScopedLock held (memo.lock);
    EXPECT_EQ (memo.entries.count ("One text more"), 1u);
}

// Nothing is looked up before the threads start, so they also compete for the first reading of the
// language and the catalogues.
TEST_F (LocalizationTest, LookupsFromManyThreadsAtOnceAgree)
{
    startWithLanguageSetting ("de");

    struct Expected
    {
        const char* key; // nullptr: uiText
        const char* english;
        const char* answer;
    };

    const Expected expectations[] = {
        { "plugin_scanner.window_title", "QUELVORA Plugin Scanner", "QUELVORA Plugin-Scanner (Deutsch)" },
        { "english.only", "Fallback", "Text of the English catalogue" },
        { nullptr, "Open Folder...", "Ordner öffnen..." },
        { nullptr, "Remove plugin", "Remove plugin" },
        { nullptr, "Save", "Speichern" }
    };

    constexpr int threadCount = 8, rounds = 300;
    std::atomic<int> mismatches { 0 };
    std::atomic<bool> go { false };
    std::vector<std::thread> threads;

    for (int t = 0; t < threadCount; ++t)
    {
        // The thread number is captured by value because the loop goes on changing it; the rest is
        // shared by reference and must outlive the threads.
        threads.emplace_back ([&, t]
        {
            // Holds early threads back until all have been created, so that their lookups overlap.
            while (! go)
                std::this_thread::yield();

            for (int round = 0; round < rounds; ++round)
            {
                // The thread number shifts the starting point: in round 0, thread 0 asks for entry
                // 0 and thread 1 for entry 1, while thread 5 wraps round to entry 0 again.
                // Different and equal requests thus meet in the same round.
                const auto& e = expectations[(size_t) (round + t) % std::size (expectations)];

                // A distinct text per round as well, so the memo is written while others read it.
                const auto answer = e.key != nullptr ? text (e.key, e.english) : uiText (e.english);
                // No catalogue holds these phrases, so they come back in English.
                const auto unique = uiText ("Thread " + juce::String (t) + " round " + juce::String (round));

                if (answer != utf8 (e.answer) || ! unique.startsWith ("Thread "))
                    ++mismatches;
            }
        });
    }

    go = true;

    // Joining comes before the check, so that the count is final and no thread still uses the
    // locals above.
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (mismatches.load(), 0);
}
