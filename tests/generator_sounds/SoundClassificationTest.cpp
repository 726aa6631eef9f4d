// Sorting program names into roles, drum roles, and the trigger notes carried by program names.
#include "generator_sounds/QuelvoraExternalGeneratorSounds.h"

#include <gtest/gtest.h>

using Sounds = quelvora::QuelvoraExternalGeneratorSounds;

// Checks three lookups on a sound's text and nothing else, so no instrument or file is needed.
// classify() turns a program name into a role, isDrum() tells whether a role is a drum, and
// programTriggerNote() uses that kind of role, together with maker and plug-in, to decide whether
// a note written in the name replaces the stored one. The tables list inputs beside exact results,
// and the names that fit several rules pin down the order in which the rules are tried.
TEST (SoundClassification, NamesSortIntoRolesByTheFirstRuleThatHits)
{
    // An empty result means no role. Names with two candidate words are the ones to watch when
    // rules move: "Guitar Pad" is a pad although a guitar can give keys, and "Lead Vox" is a lead
    // although a vocal word is present.
    const std::pair<const char*, const char*> cases[] = {
        // No role: exclusions win, and tokens must match whole.
        { "Init", "" }, { "Drum Kit 1", "" }, { "Kick Loop 120", "" }, { "Demo Song", "" }, { "Seq-Bass", "" },
        { "", "" }, { "Kicks", "" }, { "Sequence Lead", "" }, { "Nothing Here", "" },
        // Separators split tokens; case does not matter.
        { "Hi-Hat Closed", "Hat" }, { "E.Piano", "Keys" }, { "BD_01", "Kick" }, { "SD Rim", "Snare" },
        { "Hihat Open", "Hat" }, { "(Clap)", "Clap" }, { "[PERC] Shaker", "Perc" }, { "Crash\tCymbal", "Perc" },
        { "808 Kick", "Kick" }, { "Cowbell", "Lead" }, { "Cowbell 808", "Lead" },
        // Pads before 808 and bass, sub before bass.
        { "Sub Pad", "Pad" }, { "Sub Bass", "808" }, { "808 Sub", "808" }, { "Deep Bass", "Bass" }, { "Contrabass", "Bass" },
        // Ensembles: a choir is a vocal, the rest pads; solo strings are leads.
        { "Choir Strings", "Vocal" }, { "Ensemble Strings", "Pad" }, { "Solo Cello", "Lead" }, { "Cellos Section", "Pad" },
        { "Arpeggio Bright", "Arp" }, { "Organ Chord", "Keys" }, { "Brass Stab", "Lead" }, { "Oud Taksim", "Lead" },
        { "Guitar Pad", "Pad" }, { "Strummed Guitar", "Keys" }, { "Lead Vox", "Lead" }, { "Vox Pad", "Pad" },
        { "Vocal Chop", "Vocal" }, { "Riser FX", "FX" }, { "Impact", "FX" },
    };

    for (const auto& [name, role] : cases)
        EXPECT_EQ (Sounds::classify (name), role) << name;
}

TEST (SoundClassification, OnlyTheFiveDrumRolesAreDrums)
{
    // Walking the real role list means that a newly added drum role fails here until it is added
    // to the comparison.
    for (const auto* role : Sounds::roles)
    {
        const juce::String text (role);
        const auto expected = text == "Kick" || text == "Snare" || text == "Clap" || text == "Hat" || text == "Perc";
        EXPECT_EQ (Sounds::isDrum (text), expected) << role;
    }

    // The match is exact: another letter case or a trailing blank is enough to miss.
    for (const auto* other : { "kick", "", "Drums", "Kick " })
        EXPECT_FALSE (Sounds::isDrum (other)) << other;
}

TEST (SoundClassification, OneInstrumentsDrumProgramsCarryTheirNote)
{
    struct Case
    {
        const char* manufacturer;
        const char* plugin;
        const char* role;
        const char* name;
        int expected;
    };

    // The fallback differs from the notes expected in the other rows, so a result of 50 shows that
    // the name was not used.
    constexpr int stored = 50;

    // A note is 12 * (octave + 2) plus its step above C: D#1 gives 36 + 3 = 39 and C3 gives 60. B8
    // would be 131 and is held at 127, while octave 9 is not accepted and falls back. The last
    // opening bracket counts, its closing one may be missing, and a name that is nothing but a
    // note needs no brackets.
    const Case cases[] = {
        { "Waves Audio", "CODEX", "Snare", "Snare (D#1)", 39 },
        { "Waves Audio", "CODEX", "Snare", "Snare (Eb1)", 39 },
        { "Waves Audio", "CODEX", "Snare", "Snare (C3)", 60 },
        { "Waves Audio", "CODEX", "Snare", "Snare (A#2)", 58 },
        { "Waves Audio", "CODEX", "Snare", "Snare (bb2)", 58 },
        { "Waves Audio", "CODEX", "Snare", "Snare (B8)", 127 },
        { "Waves Audio", "CODEX", "Snare", "Snare ( C1 )", 36 },
        { "Waves Audio", "CODEX", "Snare", "x (y) Snare (C1", 36 },
        { "Waves Audio", "CODEX", "Kick", "C1", 36 },
        { "waves", "My codex kit", "Hat", "Hat (G2)", 55 },
        { "Waves Audio", "CODEX", "Snare", "Snare D1", stored },
        { "Waves Audio", "CODEX", "Snare", "Snare (C9)", stored },
        { "Waves Audio", "CODEX", "Snare", "Snare (H2)", stored },
        { "Waves Audio", "CODEX", "Snare", "Snare (C-1)", stored },
        { "Waves Audio", "CODEX", "Snare", "Snare (C#)", stored },
        { "Waves Audio", "CODEX", "Snare", "Snare (C#12)", stored },
        { "Waves Audio", "CODEX", "Snare", "Snare ()", stored },
        { "Waves Audio", "CODEX", "Lead", "Snare (D#1)", stored },
        { "Other Maker", "CODEX", "Snare", "Snare (D#1)", stored },
        { "Waves Audio", "Other Synth", "Snare", "Snare (D#1)", stored },
    };

    for (const auto& c : cases)
    {
        Sounds::Sound sound;
        sound.plugin.manufacturerName = c.manufacturer;
        sound.plugin.name = c.plugin;
        sound.role = c.role;
        sound.name = c.name;
        sound.note = stored;

        EXPECT_EQ (Sounds::programTriggerNote (sound), c.expected) << c.manufacturer << " / " << c.plugin << " / " << c.role << " / " << c.name;
    }
}
