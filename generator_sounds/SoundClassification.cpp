// Sorting program names into roles, and the trigger notes of drum programs.
#include "generator_sounds/QuelvoraExternalGeneratorSounds.h"

#include <initializer_list>

namespace quelvora
{
    namespace
    {
        /** One keyword rule: the first rule one of whose keywords is a whole token gives the role. */
        struct KeywordRule
        {
            std::initializer_list<const char*> keywords;
            const char* role;   ///< "" for no role
        };

        // The order carries the meaning: exclusions win over everything, drums over tonal words, pads
        // over sub and bass, "sub" means an 808 before bass is looked at. The ensemble rule's role is
        // settled in classify (a choir is a vocal, the rest pads).
        const KeywordRule keywordRules[] = {
            { { "kit", "loop", "seq", "sequence", "demo", "init" }, "" },
            { { "kick", "bd" }, "Kick" },
            { { "snare", "sd" }, "Snare" },
            { { "clap", "claps" }, "Clap" },
            { { "hat", "hihat", "hh", "hats" }, "Hat" },
            { { "perc", "percussion", "rim", "shaker", "tom", "conga", "tumba", "quinto", "bongo", "ride", "cymbal", "crash" }, "Perc" },
            { { "cowbell" }, "Lead" },
            { { "pad", "pads", "drone", "atmosphere" }, "Pad" },
            { { "808", "sub" }, "808" },
            { { "bass", "bs", "contrabass" }, "Bass" },
            { { "strings", "ensemble", "orchestra", "orchestral", "choir", "violas", "cellos", "violins" }, "Pad" },
            { { "arp", "arpeggio" }, "Arp" },
            { { "piano", "keys", "ep", "organ", "rhodes", "chord" }, "Keys" },
            { { "lead", "ld", "pluck", "bell", "violin", "viola", "cello", "brass", "horn", "horns", "trumpet", "trombone",
                "flute", "clarinet", "oboe", "sax", "saxophone", "saz", "baglama", "oud", "ud", "ney", "kanun", "qanun",
                "sitar", "duduk", "kalimba", "marimba", "harp", "celesta", "glockenspiel", "xylophone" }, "Lead" },
            { { "guitar", "strummed", "strum" }, "Keys" },
            { { "vocal", "vox" }, "Vocal" },
            { { "fx", "impact", "riser", "sweep" }, "FX" },
        };

        const KeywordRule& ensembleRule = keywordRules[10];

        /** The drum roles lead the role list. */
        constexpr size_t drumRoleCount = 5;

        /** The note text's semitones above C, by letter. */
        int semitoneOf (juce::juce_wchar letter)
        {
            switch (letter)
            {
                case 'C': return 0;
                case 'D': return 2;
                case 'E': return 4;
                case 'F': return 5;
                case 'G': return 7;
                case 'A': return 9;
                case 'B': return 11;
                default:  return -1;
            }
        }

        /** The note a text such as C3, A#2 or Eb1 names (C3 = 60), or -1 when it names none. */
        int noteOfNoteText (const juce::String& text)
        {
            if (text.length() < 2 || text.length() > 3)
                return -1;

            const auto semitone = semitoneOf (text[0]);

            if (semitone < 0)
                return -1;

            auto accidental = 0;
            auto octaveIndex = 1;

            if (text[1] == '#' || text[1] == 'B')
            {
                accidental = text[1] == '#' ? 1 : -1;
                octaveIndex = 2;
            }

            if (text.length() != octaveIndex + 1)
                return -1;

            const auto octave = text[octaveIndex] - '0';

            if (octave < 0 || octave > 8)
                return -1;

            return juce::jlimit (0, 127, 12 * octave + 24 + semitone + accidental);
        }
    }

    juce::String QuelvoraExternalGeneratorSounds::classify (const juce::String& name)
    {
        auto text = name.toLowerCase();

        for (const auto* separator = "_-./()[]"; *separator != 0; ++separator)
            text = text.replaceCharacter (*separator, ' ');

        const auto tokens = juce::StringArray::fromTokens (text, " \t\r\n", {});

        for (const auto& rule : keywordRules)
        {
            for (const auto* keyword : rule.keywords)
            {
                if (tokens.contains (keyword))
                {
                    if (&rule == &ensembleRule && tokens.contains ("choir"))
                        return "Vocal";

                    return rule.role;
                }
            }
        }

        return {};
    }

    bool QuelvoraExternalGeneratorSounds::isDrum (const juce::String& role)
    {
        for (size_t index = 0; index < drumRoleCount; ++index)
            if (role == roles[index])
                return true;

        return false;
    }

    int QuelvoraExternalGeneratorSounds::programTriggerNote (const Sound& sound)
    {
        // One outside drum instrument names its drum programs after the note that plays them.
        if (! sound.plugin.manufacturerName.containsIgnoreCase ("Waves")
            || ! sound.plugin.name.containsIgnoreCase ("CODEX")
            || ! isDrum (sound.role))
            return sound.note;

        auto text = sound.name.contains ("(") ? sound.name.fromLastOccurrenceOf ("(", false, false) : sound.name;
        text = text.upToFirstOccurrenceOf (")", false, false).trim().toUpperCase();

        const auto note = noteOfNoteText (text);
        return note >= 0 ? note : sound.note;
    }
}
