/*
 * Turns a language code into translated texts. A code is first normalised to a supported one, then
 * its JSON file is looked up in a fixed order of folders, and the file's two sections are merged
 * into one flat object of strings, with wrongly decoded text repaired on the way. Merged
 * catalogues stay in a cache with its own lock, while the saved language choice sits in a separate
 * runtime state with another lock; the code here never holds both at once. Both are filled on
 * first use and kept, so a changed file on disk goes unnoticed until they are reset.
 */
#include "app/LanguageSelection.h"

#include "app/BoundedFileReading.h"
#include "app/RunningExecutable.h"
#include "app/UntilShutdown.h"

#include <map>
#include <memory>
#include <iterator>
#include <optional>
#include <vector>

namespace quelvora::localization
{
    namespace
    {
        const juce::String defaultLanguageCode { "english" };
        constexpr const char* languageSettingsVariable = "QUELVORA_LANGUAGE_SETTINGS_FILE";

        //==============================================================================
        /** Loaded catalogues by language code. Entries are added on first use and never changed; a test
            reset moves them to retired, so references handed out earlier never dangle. */
        struct CatalogueCache
        {
            juce::CriticalSection lock; // held for a whole load, so one language is parsed once
            // The keys are normalised codes. Holding each catalogue by pointer lets a reset move
            // its ownership elsewhere while the var keeps its address.
            std::map<juce::String, std::unique_ptr<juce::var>> catalogues;
            std::vector<std::unique_ptr<juce::var>> retired;
        };

        CatalogueCache& catalogueCache() { return UntilShutdown<CatalogueCache>::get(); }

        //==============================================================================
        juce::File languageSettingsFile()
        {
            // A default-constructed File means that no override is set.
            if (const auto& override = languageSettingsFileOverrideForTests(); override != juce::File())
                return override;

            // Trimming makes a value of blanks count as unset. An absolute path passes through
            // getChildFile unchanged.
            const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable (languageSettingsVariable, {}).trim();

            // A relative value is taken from the working folder, like any path typed in a shell.
            if (fromEnvironment.isNotEmpty())
                return juce::File::getCurrentWorkingDirectory().getChildFile (fromEnvironment);

            return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                       .getChildFile ("QuelVORA").getChildFile ("Settings").getChildFile ("language.ini");
        }

        //==============================================================================
        // Two keys whose texts the workstation's catalogue tool saved with a trailing list bullet.
        bool hasTrailingBulletKey (const juce::String& key)
        {
            return key == "auto.ui.channel_mode" || key == "auto.ui.dynamic_range";
        }

        // Removes one bullet at most, with the white space on both sides of it; text without a
        // bullet still loses its trailing white space.
        juce::String withoutTrailingBullet (const juce::String& text)
        {
            constexpr juce::juce_wchar bullet = 0x2022;
            auto trimmed = text.trimEnd();

            if (trimmed.getLastCharacter() == bullet)
                trimmed = trimmed.dropLastCharacters (1).trimEnd();

            return trimmed;
        }

        /** The text of one catalogue entry: a string, or an object's "text"; nothing for any other kind. */
        std::optional<juce::String> entryText (const juce::var& entry)
        {
            if (entry.isString())
                return entry.toString();

            // An object without a "text" member yields an empty string, not nothing, so its key
            // still enters the catalogue.
            if (entry.getDynamicObject() != nullptr)
                return entry.getProperty ("text", {}).toString();

            return std::nullopt;
        }

        // Copies the section's texts into the merged object, replacing those already there under
        // the same key. With keepReplacedEntries, a differing earlier text survives under a
        // prefixed key: if "ok" was "Fine" and the section says "OK", then "ok" becomes "OK" and
        // "entries:ok" becomes "Fine".
        void mergeSection (juce::DynamicObject& merged, const juce::var& section, bool keepReplacedEntries)
        {
            auto* members = section.getDynamicObject();

            // A section that is absent or not an object adds nothing.
            if (members == nullptr)
                return;

            for (const auto& member : members->getProperties())
            {
                auto text = entryText (member.value);

                if (! text.has_value())
                    continue;

                const auto key = member.name.toString();
                auto repaired = repairLegacyTranslationEncoding (*text);

                // This has to follow the repair: a wrongly decoded bullet is three characters
                // until then, and the comparison with a single bullet would miss it.
                if (hasTrailingBulletKey (key))
                    repaired = withoutTrailingBullet (repaired);

                if (keepReplacedEntries && merged.hasProperty (member.name))
                {
                    // Read before setProperty below overwrites it. Both texts have been repaired
                    // by now, so a mere difference in encoding damage does not create a second
                    // entry.
                    const auto earlier = merged.getProperty (member.name).toString();

                    if (earlier != repaired)
                        merged.setProperty ("entries:" + key, earlier);
                }

                merged.setProperty (member.name, repaired);
            }
        }

        juce::var loadMergedCatalogue (const juce::File& file)
        {
            // A catalogue holds every text of the program in one language, in two sections of one
            // object; it ships with the program or is the user's own, and may be reached through a link.
            constexpr files::DocumentLimit catalogueFileLimit { { 8 * 1024 * 1024, files::Links::follow }, 16 };

            // The var on the next line takes shared ownership at once, so the object is released
            // on every way out; the raw pointer is valid only while result lives.
            auto* merged = new juce::DynamicObject();
            juce::var result (merged);
            const auto parsed = files::parseJsonFile (file, catalogueFileLimit);
            const auto& root = parsed.value;

            if (parsed.refusal.isNotEmpty())
                juce::Logger::writeToLog ("[LOCALIZATION] Refused " + parsed.refusal);

            // The result is an empty object rather than a void value, so callers can look up keys
            // in it without a special case.
            if (root.getDynamicObject() == nullptr)
                return result;

            // The order decides which text wins: a key in both sections ends with the text from
            // "sourceExtracted".
            mergeSection (*merged, root.getProperty ("entries", {}), false);
            mergeSection (*merged, root.getProperty ("sourceExtracted", {}), true);
            return result;
        }

        //==============================================================================
        // The characters that Windows-1252 puts at the bytes 0x80 to 0x9F; zero where the code page leaves
        // a byte undefined (a decoder then keeps the byte's own code point).
        constexpr juce::juce_wchar windows1252Controls[32] = {
            0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
            0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178
        };

        /** The Windows-1252 byte a character stands for, or -1. */
        int windows1252Byte (juce::juce_wchar c)
        {
            // In these two ranges the code page and Unicode agree, so the character is its own
            // byte.
            if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
                return (int) c;

            // Only bytes the code page leaves undefined decode to these code points: U+0081 gives
            // 0x81, but U+0080 gives -1, since byte 0x80 would have become U+20AC.
            if (c <= 0x9F)
                return windows1252Controls[c - 0x80] == 0 ? (int) c : -1;

            // Only characters above U+00FF get here, so the zero entries of the table cannot
            // match. U+20AC is found at index 0 and gives 0x80.
            for (int i = 0; i < 32; ++i)
                if (windows1252Controls[i] == c)
                    return 0x80 + i;

            return -1;
        }

        /** The length of the UTF-8 sequence that a lead byte opens, or 0 when it opens none. */
        int sequenceLength (int lead)
        {
            // 0xC0 and 0xC1 could only open overlong forms, and leads from 0xF5 up would pass
            // U+10FFFF. ASCII and continuation bytes open nothing either, so repairPass copies
            // them as they are.
            if (lead >= 0xC2 && lead <= 0xDF) return 2;
            if (lead >= 0xE0 && lead <= 0xEF) return 3;
            if (lead >= 0xF0 && lead <= 0xF4) return 4;
            return 0;
        }

        /** The allowed range of the byte after a lead byte; narrower than 0x80-0xBF where a wider one would
            allow overlong forms, surrogates or code points above U+10FFFF. */
        std::pair<int, int> secondByteRange (int lead)
        {
            // For example, 0xE0 0x9F 0xBF would give U+07FF, which two bytes already encode, and
            // 0xED 0xA0 0x80 would give the surrogate U+D800.
            switch (lead)
            {
                case 0xE0: return { 0xA0, 0xBF };
                case 0xED: return { 0x80, 0x9F };
                case 0xF0: return { 0x90, 0xBF };
                case 0xF4: return { 0x80, 0x8F };
                default:   return { 0x80, 0xBF };
            }
        }

        /** One repair pass over the code points; true when something was replaced. */
        bool repairPass (std::u32string& text)
        {
            // Built apart from the input, which must stay intact because a sequence that fails
            // halfway is read again from its second character.
            std::u32string result;
            result.reserve (text.size());
            bool replaced = false;

            for (size_t i = 0; i < text.size();)
            {
                const auto lead = windows1252Byte ((juce::juce_wchar) text[i]);
                const auto length = lead < 0 ? 0 : sequenceLength (lead);
                // The length is checked against the remaining text here, so the loop below can
                // index without a test of its own.
                bool wellFormed = length > 0 && i + (size_t) length <= text.size();
                // Keeps the lead byte's payload bits: the mask is 0x1F for two bytes, 0x0F for
                // three and 0x07 for four. With length 0 the value is never used.
                auto codePoint = (char32_t) (lead & (0xFF >> (length + 1)));

                for (int k = 1; wellFormed && k < length; ++k)
                {
                    const auto byte = windows1252Byte ((juce::juce_wchar) text[i + (size_t) k]);
                    const auto [low, high] = k == 1 ? secondByteRange (lead) : std::pair<int, int> { 0x80, 0xBF };
                    // A character with no Windows-1252 byte gives -1, which lies below every range
                    // and ends the sequence.
                    wellFormed = byte >= low && byte <= high;
                    // U+00C3 U+00A9 stand for the bytes 0xC3 0xA9: the lead leaves 3, and 3
                    // shifted by six bits plus 0x29 gives U+00E9, an e with an acute accent.
                    codePoint = (codePoint << 6) | (char32_t) (byte & 0x3F);
                }

                if (wellFormed)
                {
                    result.push_back (codePoint);
                    i += (size_t) length;
                    replaced = true;
                }
                else
                {
                    // Only one character is passed over, so the next may still open a sequence.
                    // Correct accents normally end up here: U+00E9 reads as a three-byte lead, but
                    // the plain letter after it is no continuation byte.
                    result.push_back (text[i]);
                    ++i;
                }
            }

            if (replaced)
                text = std::move (result);

            return replaced;
        }
    }

    //==============================================================================
    const juce::Array<LanguageInfo>& supportedLanguages()
    {
        // Each code is also the stem of a catalogue's file name. It must be in lower case with
        // hyphens, since normalizeLanguageCode compares it with text already brought to that form;
        // a code with an underscore or a capital would never match.
        static const LanguageInfo rows[] = {
            { "english", "English" },
            { "arabic", "Arabic" },
            { "bulgarian", "Bulgarian" },
            { "schinese", "Chinese - Simplified" },
            { "tchinese", "Chinese - Traditional" },
            { "czech", "Czech" },
            { "danish", "Danish" },
            { "dutch", "Dutch" },
            { "finnish", "Finnish" },
            { "french", "French" },
            { "german", "German" },
            { "greek", "Greek" },
            { "hungarian", "Hungarian" },
            { "indonesian", "Indonesian" },
            { "italian", "Italian" },
            { "japanese", "Japanese" },
            { "koreana", "Korean" },
            { "latam", "Spanish - Latin America" },
            { "malay", "Malay" },
            { "norwegian", "Norwegian" },
            { "polish", "Polish" },
            { "portuguese", "Portuguese - Portugal" },
            { "portuguese-brazil", "Portuguese - Brazil" },
            { "romanian", "Romanian" },
            { "russian", "Russian" },
            { "spanish", "Spanish - Spain" },
            { "swedish", "Swedish" },
            { "thai", "Thai" },
            { "turkish", "Turkish" },
            { "ukrainian", "Ukrainian" },
            { "vietnamese", "Vietnamese" }
        };

        static const juce::Array<LanguageInfo> languages (rows, (int) std::size (rows));
        return languages;
    }

    // Maps locale tags, aliases and supported codes to a supported code, and anything else, empty
    // text included, to the default. Its results map to themselves, so normalising twice does no
    // harm. " EN_us " becomes "en-us" and then "english".
    juce::String normalizeLanguageCode (const juce::String& code)
    {
        const auto normalised = code.trim().toLowerCase().replaceCharacter ('_', '-');

        const auto isOrBegins = [&normalised] (const char* prefix)
        {
            // The hyphen keeps a short prefix from catching unrelated names: "traditional-chinese"
            // begins with "tr" and would otherwise turn into Turkish before its own alias is
            // tested.
            return normalised == prefix || normalised.startsWith (juce::String (prefix) + "-");
        };

        // These aliases must match whole, because the regional forms of Chinese, Portuguese and
        // Spanish lead to different catalogues.
        const auto isOneOf = [&normalised] (std::initializer_list<const char*> aliases)
        {
            for (const auto* alias : aliases)
                if (normalised == alias)
                    return true;

            return false;
        };

        if (isOrBegins ("en"))                                              return "english";
        if (isOrBegins ("tr"))                                              return "turkish";
        if (isOrBegins ("de"))                                              return "german";
        if (isOneOf ({ "zh-cn", "zh-hans", "simplified-chinese" }))         return "schinese";
        if (isOneOf ({ "zh-tw", "zh-hant", "traditional-chinese" }))        return "tchinese";
        if (isOneOf ({ "ko", "korean" }))                                   return "koreana";
        if (isOneOf ({ "pt-br", "brazilian" }))                             return "portuguese-brazil";
        if (isOneOf ({ "pt-pt" }))                                          return "portuguese";
        if (isOneOf ({ "es-419", "spanish-latin-america" }))                return "latam";

        // Full codes such as "english" or "french" match no alias above and are accepted here.
        for (const auto& language : supportedLanguages())
            if (language.code == normalised)
                return normalised;

        return defaultLanguageCode;
    }

    juce::String readSavedLanguageCode()
    {
        auto& state = languageRuntimeState();
        // Held through the file read, so threads that ask at the same time wait for one result
        // instead of each reading the file.
        const juce::ScopedLock held (state.lock);

        if (! state.loaded)
        {
            // A language code and little else; the lock is held meanwhile, so nothing may block here.
            constexpr files::ReadLimit languageSettingsLimit { 1024 * 1024, files::Links::follow };
            const auto read = files::readTextFile (languageSettingsFile(), languageSettingsLimit);

            if (read.refusal.isNotEmpty())
                juce::Logger::writeToLog ("[LOCALIZATION] Refused " + read.refusal);

            // A failed read settles on the default and counts as loaded too, so the file is not
            // tried again on each call.
            state.languageCode = read.wasRead() ? normalizeLanguageCode (read.text) : defaultLanguageCode;
            state.loaded = true;
        }

        return state.languageCode;
    }

    // The folders are worked out anew on each call, so a change of the working folder can change
    // the result for a language not yet cached.
    juce::File findLocalizationFile (const juce::String& code)
    {
        return detail::findLocalizationFileIn (code,
                                               quelvora::runningExecutable().getParentDirectory(),
                                               juce::File::getCurrentWorkingDirectory());
    }

    const juce::var& cachedLocalizationEntries (const juce::String& code)
    {
        // Normalising before the lookup makes "en", "en-GB" and "english" share one catalogue
        // instead of loading the file three times.
        const auto language = normalizeLanguageCode (code);
        auto& cache = catalogueCache();
        const juce::ScopedLock held (cache.lock);

        // A new language gets a null slot here, which is what marks it as not yet loaded.
        auto& slot = cache.catalogues[language];

        // An empty catalogue, from a file that could not be used, is cached like any other, so
        // later calls do not search the disk again.
        if (slot == nullptr)
            slot = std::make_unique<juce::var> (loadMergedCatalogue (findLocalizationFile (language)));

        // The caller reads through this reference after the lock is released, so a cached
        // catalogue must never be modified in place.
        return *slot;
    }

    juce::String readLocalizationEntry (const juce::String& code, const juce::String& key)
    {
        // An Identifier must not be made from an empty string.
        if (key.isEmpty())
            return {};

        // getProperty returns a var by value; binding it to a const reference keeps it alive to
        // the end of the function.
        const auto& entry = cachedLocalizationEntries (code).getProperty (juce::Identifier (key), {});

        if (entry.getDynamicObject() != nullptr)
            return entry.getProperty ("text", {}).toString();

        // A missing key gives an empty string, which callers cannot tell from an entry whose text
        // is empty.
        return entry.isString() ? entry.toString() : juce::String();
    }

    // Undoes text whose UTF-8 bytes were once decoded as Windows-1252, possibly more than once.
    // Sequences that do not form valid UTF-8 stay as they are.
    juce::String repairLegacyTranslationEncoding (const juce::String& text)
    {
        constexpr int maximumRepairPasses = 3;

        // Read through the string's own UTF-8 storage: a conversion buffer would be written into the
        // string, which another thread may be reading.
        std::u32string codePoints;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            codePoints.push_back ((char32_t) p.getAndAdvance());

        bool changed = false;

        // Each pass removes one layer of damage and the loop ends at the first that finds none.
        // U+00C3 U+0192 U+00C2 U+00A9 becomes U+00C3 U+00A9, then U+00E9, and the third pass
        // changes nothing.
        for (int pass = 0; pass < maximumRepairPasses && repairPass (codePoints); ++pass)
            changed = true;

        if (! changed)
            return text;

        // The String constructor reads up to the terminating zero that c_str() supplies, and
        // copies the characters before codePoints goes away.
        return juce::String (juce::CharPointer_UTF32 (reinterpret_cast<const juce::CharPointer_UTF32::CharType*> (codePoints.c_str())));
    }

    //==============================================================================
    LanguageRuntimeState& languageRuntimeState()
    {
        static LanguageRuntimeState state;
        return state;
    }

    juce::File& languageSettingsFileOverrideForTests()
    {
        // It has no lock of its own: the reset below changes it under the runtime state's lock,
        // which readSavedLanguageCode also holds while it reads it.
        static juce::File override;
        return override;
    }

    juce::ChangeBroadcaster& languageChangeBroadcaster()
    {
        static juce::ChangeBroadcaster broadcaster;
        return broadcaster;
    }

    void resetLocalizationForTests()
    {
        {
            // The inner block releases the state's lock before the cache's lock is taken, so the
            // two are never nested and no lock order can arise between them.
            auto& state = languageRuntimeState();
            const juce::ScopedLock held (state.lock);
            languageSettingsFileOverrideForTests() = juce::File();
            state.languageCode.clear();
            state.loaded = false;
            // Raised rather than set back to zero, so a number remembered from before the reset no
            // longer matches.
            ++state.generation;
        }

        auto& cache = catalogueCache();
        const juce::ScopedLock held (cache.lock);

        // Only the pointers move; the catalogues keep their addresses. The map is left with null
        // pointers until it is cleared below.
        for (auto& [code, catalogue] : cache.catalogues)
            cache.retired.push_back (std::move (catalogue));

        cache.catalogues.clear();
    }

    //==============================================================================
    namespace detail
    {
        // The order is the priority. For an executable in /opt/app/bin it gives the
        // Assets/Localization folders below /opt/app/bin, /opt/app/common and /opt/app, then those
        // below the working folder and its parent.
        juce::Array<juce::File> localizationSearchFolders (const juce::File& executableFolder, const juce::File& workingFolder)
        {
            const auto assetsBelow = [] (const juce::File& folder) { return folder.getChildFile ("Assets").getChildFile ("Localization"); };
            const auto executableParent = executableFolder.getParentDirectory();

            return { assetsBelow (executableFolder),
                     assetsBelow (executableParent.getChildFile ("common")),
                     assetsBelow (executableParent),
                     assetsBelow (workingFolder),
                     assetsBelow (workingFolder.getParentDirectory()) };
        }

        juce::File findLocalizationFileIn (const juce::String& code, const juce::File& executableFolder, const juce::File& workingFolder)
        {
            // The name is built from a supported code only, so separators or dots in the given
            // text never reach the path; such text leads to the default language's file.
            const auto fileName = normalizeLanguageCode (code) + ".json";

            for (const auto& folder : localizationSearchFolders (executableFolder, workingFolder))
                if (const auto candidate = folder.getChildFile (fileName); candidate.existsAsFile())
                    return candidate;

            // An empty File tells the caller that no folder holds the catalogue; another
            // language's file is not tried in its place.
            return {};
        }
    }
}
