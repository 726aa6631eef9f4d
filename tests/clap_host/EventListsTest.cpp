// The translations behind a hosted plug-in's processing: incoming MIDI per note dialect, the transport
// event and its advance for a later sub-block and the value mapping of parameters.
#include "clap_host/EventLists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace detail = quelvora::clap_host::detail;

namespace
{
    /** One event in the same words the fixtures use in their call logs. */
    std::string describe (const detail::EventStorage& slot)
    {
        // The zeroed buffer holds one formatted line, and snprintf cuts anything longer than 159
        // characters rather than writing past the end.
        char text[160] {};

        switch (slot.header.type)
        {
            // On and off share the clap_event_note_t record, so one format serves both and only
            // the leading word depends on the type. Six decimals are enough to tell neighbouring
            // MIDI velocities apart, which lie 1/127 or about 0.007874 from each other.
            case CLAP_EVENT_NOTE_ON:
            case CLAP_EVENT_NOTE_OFF:
                std::snprintf (text, sizeof (text), "%s time=%u port=%d channel=%d key=%d velocity=%.6f",
                               slot.header.type == CLAP_EVENT_NOTE_ON ? "note-on" : "note-off", slot.header.time,
                               slot.note.port_index, slot.note.channel, slot.note.key, slot.note.velocity);
                break;

            case CLAP_EVENT_MIDI:
                std::snprintf (text, sizeof (text), "midi time=%u port=%u data=%02x %02x %02x", slot.header.time,
                               slot.midi.port_index, slot.midi.data[0], slot.midi.data[1], slot.midi.data[2]);
                break;

            case CLAP_EVENT_MIDI_SYSEX:
                std::snprintf (text, sizeof (text), "sysex time=%u port=%u size=%u", slot.header.time,
                               slot.sysex.port_index, slot.sysex.size);
                break;

            default:
                std::snprintf (text, sizeof (text), "type %u", slot.header.type);
        }

        return text;
    }

    // The size a translated event must announce in its header, taken from the CLAP record that
    // belongs to the type. A type outside these four gives 0, so an event of an unexpected kind
    // also fails the size comparison.
    uint32_t recordSizeOf (uint16_t type)
    {
        switch (type)
        {
            case CLAP_EVENT_NOTE_ON:
            case CLAP_EVENT_NOTE_OFF:    return sizeof (clap_event_note_t);
            case CLAP_EVENT_MIDI:        return sizeof (clap_event_midi_t);
            case CLAP_EVENT_MIDI_SYSEX:  return sizeof (clap_event_midi_sysex_t);
            default:                     return 0;
        }
    }

    constexpr auto clapAndMidi = (uint32_t) (CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI);
    // The first number comes back as the port of the translated event, the second is the set of
    // dialects the input accepts. With the CLAP dialect and true, notes become CLAP note events;
    // midiNotes lacks both and gets the same bytes as plain MIDI on port 1.
    const detail::NoteInput clapNotes { 0, clapAndMidi, true };
    const detail::NoteInput midiNotes { 1, CLAP_NOTE_DIALECT_MIDI, false };
    const detail::NoteInput onlyClap { 0, CLAP_NOTE_DIALECT_CLAP, true };
    const detail::NoteInput onlyMpe { 0, CLAP_NOTE_DIALECT_MIDI_MPE, false };
    // Index -1 stands for a plug-in without a note input. The dialects are deliberately generous
    // here, so only the index can be the reason for the message being dropped.
    const detail::NoteInput noInput { -1, clapAndMidi, true };

    // One row of the table: the raw message, the input it goes to and the line describe() must
    // produce. The row owns its bytes in the vector, which lets the SysEx check compare the
    // event's pointer with them.
    struct MidiCase
    {
        const char* what;
        std::vector<juce::uint8> bytes;
        detail::NoteInput input;
        const char* expected;   ///< null: dropped
    };

    // GoogleTest prints a failing parameter with this operator; without it the report would show
    // the raw bytes of the struct instead of the row's name.
    std::ostream& operator<< (std::ostream& stream, const MidiCase& c) { return stream << c.what; }

    class MidiTranslation : public ::testing::TestWithParam<MidiCase> {};
}

TEST_P (MidiTranslation, FollowsTheNoteDialect)
{
    const auto& c = GetParam();
    detail::EventStorage slot;
    // The slot starts full of 0x5a so that a field the translation forgets to write shows up as
    // rubbish. The two-byte message c3 05, for example, must come out with a written 00 as its
    // third byte, not 5a.
    std::memset (&slot, 0x5a, sizeof (slot));

    const auto sent = detail::translateMidi (c.bytes.data(), (int) c.bytes.size(), 7, c.input, slot);

    // For a dropped message only the answer counts; what the slot holds afterwards is not looked
    // at.
    if (c.expected == nullptr)
    {
        EXPECT_FALSE (sent);
        return;
    }

    // Stops the test here on a false answer, because the checks below read a slot that is only
    // meaningful once a message has been translated.
    ASSERT_TRUE (sent);
    EXPECT_EQ (describe (slot), c.expected);
    EXPECT_EQ (slot.header.size, recordSizeOf (slot.header.type));
    EXPECT_EQ (slot.header.space_id, CLAP_CORE_EVENT_SPACE_ID);
    EXPECT_EQ (slot.header.flags, 0u);

    if (slot.header.type == CLAP_EVENT_NOTE_ON || slot.header.type == CLAP_EVENT_NOTE_OFF)
    {
        // MIDI carries no note id, and -1 is CLAP's way of saying that none is given.
        EXPECT_EQ (slot.note.note_id, -1);
    }

    if (slot.header.type == CLAP_EVENT_MIDI_SYSEX)
    {
        // The event points at the caller's bytes and makes no copy, so the message has to stay
        // alive and in place until the plug-in has processed the event.
        EXPECT_EQ (slot.sysex.buffer, c.bytes.data());
    }
}

// A note's channel is the low half of the status byte (0x92 gives 2) and its velocity is divided
// by 127, so 100 gives 0.787402. Key and velocity keep their lower seven bits: 0xbc is 188 and
// becomes 60. Whether a note on is really a note off is decided by the unmasked byte, so velocity
// 0x80, which masks to 0, still plays, at the smallest step 1/127 = 0.007874. Missing bytes count
// as 0.
INSTANTIATE_TEST_SUITE_P (EventLists, MidiTranslation, ::testing::Values (
    MidiCase { "note on as a CLAP note", { 0x92, 60, 100 }, clapNotes, "note-on time=7 port=0 channel=2 key=60 velocity=0.787402" },
    MidiCase { "note on with velocity 0 is a note off", { 0x90, 60, 0 }, clapNotes, "note-off time=7 port=0 channel=0 key=60 velocity=0.000000" },
    MidiCase { "note off keeps its velocity", { 0x8f, 61, 64 }, clapNotes, "note-off time=7 port=0 channel=15 key=61 velocity=0.503937" },
    MidiCase { "a velocity that reads as 0 plays softly", { 0x90, 60, 0x80 }, clapNotes, "note-on time=7 port=0 channel=0 key=60 velocity=0.007874" },
    MidiCase { "a key byte above 127 is masked", { 0x90, 0xbc, 100 }, clapNotes, "note-on time=7 port=0 channel=0 key=60 velocity=0.787402" },
    MidiCase { "a one-byte note off", { 0x80 }, clapNotes, "note-off time=7 port=0 channel=0 key=0 velocity=0.000000" },
    MidiCase { "a controller stays MIDI", { 0xb0, 7, 100 }, clapNotes, "midi time=7 port=0 data=b0 07 64" },
    MidiCase { "a two-byte message", { 0xc3, 5 }, clapNotes, "midi time=7 port=0 data=c3 05 00" },
    MidiCase { "SysEx with the MIDI dialect", { 0xf0, 0x7e, 0x7f, 0xf7 }, clapNotes, "sysex time=7 port=0 size=4" },
    MidiCase { "a data byte first", { 0x45, 1, 2 }, clapNotes, nullptr },
    MidiCase { "more than three bytes that are not SysEx", { 0xb0, 1, 2, 3 }, clapNotes, nullptr },
    MidiCase { "note on as MIDI", { 0x90, 60, 100 }, midiNotes, "midi time=7 port=1 data=90 3c 64" },
    MidiCase { "note on with velocity 0 as MIDI", { 0x90, 60, 0 }, midiNotes, "midi time=7 port=1 data=90 3c 00" },
    MidiCase { "only CLAP: no controller", { 0xb0, 7, 100 }, onlyClap, nullptr },
    MidiCase { "only CLAP: no SysEx", { 0xf0, 0x7e, 0xf7 }, onlyClap, nullptr },
    MidiCase { "only CLAP: notes still arrive", { 0x91, 64, 127 }, onlyClap, "note-on time=7 port=0 channel=1 key=64 velocity=1.000000" },
    MidiCase { "MPE takes MIDI messages", { 0xe0, 0, 64 }, onlyMpe, "midi time=7 port=0 data=e0 00 40" },
    MidiCase { "MPE takes no SysEx", { 0xf0, 0x7e, 0xf7 }, onlyMpe, nullptr },
    MidiCase { "no note input", { 0x90, 60, 100 }, noInput, nullptr },
    MidiCase { "an empty message", {}, clapNotes, nullptr }));

//==============================================================================
TEST (EventLists, NoPositionGivesNoTransport)
{
    // An empty position has to be told apart from one at beat 0, hence an optional result instead
    // of a zeroed event.
    EXPECT_FALSE (detail::transportFor ({}).has_value());
}

TEST (EventLists, TransportCarriesWhatThePositionKnows)
{
    juce::AudioPlayHead::PositionInfo position;
    position.setBpm (120.0);
    position.setPpqPosition (1.5);
    position.setPpqPositionOfLastBarStart (0.75);
    position.setBarCount (3);
    position.setTimeInSeconds (0.25);
    // A numerator of 0 makes no valid time signature; the event is expected to carry 1 in its
    // place while the denominator 8 passes unchanged.
    position.setTimeSignature (juce::AudioPlayHead::TimeSignature { 0, 8 });
    position.setIsPlaying (true);
    position.setIsLooping (true);
    position.setLoopPoints (juce::AudioPlayHead::LoopPoints { 1.0, 5.0 });

    const auto transport = detail::transportFor (position);
    ASSERT_TRUE (transport.has_value());

    EXPECT_EQ (transport->header.type, CLAP_EVENT_TRANSPORT);
    EXPECT_EQ (transport->header.size, sizeof (clap_event_transport_t));
    EXPECT_EQ (transport->header.time, 0u);
    // Compared for equality, so a flag nobody asked for fails as surely as a missing one. The
    // position was never set to recording, and that flag must therefore stay off.
    EXPECT_EQ (transport->flags, (uint32_t) (CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE
                                             | CLAP_TRANSPORT_HAS_SECONDS_TIMELINE | CLAP_TRANSPORT_HAS_TIME_SIGNATURE
                                             | CLAP_TRANSPORT_IS_PLAYING | CLAP_TRANSPORT_IS_LOOP_ACTIVE));
    EXPECT_EQ (transport->tempo, 120.0);
    // CLAP stores beats and seconds as fixed-point integers with 2^31 to the unit: 1.5 beats are
    // 1.5 * 2147483648 = 3221225472. The positions used here are exact binary fractions, so no
    // rounding blurs the comparison.
    EXPECT_EQ (transport->song_pos_beats, 3221225472LL);
    EXPECT_EQ (transport->bar_start, 1610612736LL);
    EXPECT_EQ (transport->bar_number, 3);
    EXPECT_EQ (transport->song_pos_seconds, 536870912LL);
    EXPECT_EQ (transport->tsig_num, 1);
    EXPECT_EQ (transport->tsig_denom, 8);
    EXPECT_EQ (transport->loop_start_beats, 2147483648LL);
    // The LL suffix keeps the product in 64 bits; five beats are 10737418240, more than 32 bits
    // can hold.
    EXPECT_EQ (transport->loop_end_beats, 5LL * 2147483648LL);
    EXPECT_EQ (transport->tempo_inc, 0.0);
}

TEST (EventLists, ALaterSubBlockMovesOnlyAPlayingTransport)
{
    clap_event_transport_t transport {};
    transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_SECONDS_TIMELINE
                    | CLAP_TRANSPORT_IS_PLAYING;
    transport.tempo = 120.0;

    // The arguments are the beats and seconds at the start of the block, the sample offset into it
    // and the rate. 512 samples at 48000 Hz last about 0.010667 s, or 22906492 units; at 120 BPM
    // two beats pass per second, which gives 45812984 units of beats.
    detail::advanceTransport (transport, 100, 200, 512, 48000.0);
    EXPECT_EQ (transport.song_pos_seconds, 200 + std::llround (512.0 / 48000.0 * 2147483648.0));
    EXPECT_EQ (transport.song_pos_beats, 100 + std::llround (512.0 / 48000.0 * 2.0 * 2147483648.0));

    // No rate known yet: 44100 stands in.
    detail::advanceTransport (transport, 0, 0, 441, 0.0);
    // 441 samples at 44100 Hz are exactly 0.01 s. The start passed in is 0 and nothing of the
    // previous call remains in the sum, so the position is computed from the arguments and not
    // added to what the event held.
    EXPECT_EQ (transport.song_pos_seconds, std::llround (0.01 * 2147483648.0));

    // Beats move only with a tempo; a stopped transport stays where the block began.
    transport.flags &= ~(uint32_t) CLAP_TRANSPORT_HAS_TEMPO;
    // 5 is a marker: a moved position would be at least the 100 passed in, so finding 5 again
    // proves the field was not written.
    transport.song_pos_beats = 5;
    detail::advanceTransport (transport, 100, 200, 512, 48000.0);
    EXPECT_EQ (transport.song_pos_beats, 5);

    transport.flags &= ~(uint32_t) CLAP_TRANSPORT_IS_PLAYING;
    // The same trick for seconds, with 7 against the 200 passed in. The seconds flag is still set,
    // so it is the cleared playing flag alone that holds the position.
    transport.song_pos_seconds = 7;
    detail::advanceTransport (transport, 100, 200, 512, 48000.0);
    EXPECT_EQ (transport.song_pos_seconds, 7);
}

//==============================================================================
TEST (EventLists, ValueMappingClampsAndRoundsSteppedValuesAwayFromZero)
{
    struct Case { double min, max; bool stepped; double normalised, plain; };
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto infinity = std::numeric_limits<double>::infinity();

    // For stepped parameters the value is scaled first and rounded after: 0.6 of 0..4 is 2.4 and
    // gives 2, 0.625 is 2.5 and gives 3. In -4..0 the position 0.375 lands on -2.5 and must give
    // -3, where rounding halves upwards would give -2. Positions 1.5 and -1 are held to the ends
    // of the range.
    for (const auto& c : { Case { 0, 10, false, 0.25, 2.5 },
                           Case { 0, 4, true, 0.6, 2 },
                           Case { 0, 4, true, 0.625, 3 },
                           Case { -4, 0, true, 0.375, -3 },
                           Case { 0, 4, true, 1.5, 4 },
                           Case { 0, 4, true, -1, 0 } })
    {
        clap_param_info_t info {};
        info.min_value = c.min;
        info.max_value = c.max;
        info.flags = c.stepped ? CLAP_PARAM_IS_STEPPED : 0;
        EXPECT_EQ (detail::plainValue (info, c.normalised), c.plain) << c.min << ".." << c.max << " at " << c.normalised;
    }

    struct NormaliseCase { double min, max, plain, normalised; };

    // Finite values outside the range are clamped, so 11 of 0..10 gives 1. An empty range (3..3)
    // or a reversed one (5..1) gives 0 instead of a division by zero or a negative span. Values
    // that are not finite also give 0, even positive infinity, which plain clamping would have
    // turned into 1.
    for (const auto& c : { NormaliseCase { 0, 10, 2.5, 0.25 },
                           NormaliseCase { 0, 10, 11, 1 },
                           NormaliseCase { 0, 10, -1, 0 },
                           NormaliseCase { 3, 3, 3, 0 },
                           NormaliseCase { 5, 1, 3, 0 },
                           NormaliseCase { 0, 10, nan, 0 },
                           NormaliseCase { 0, 10, infinity, 0 } })
    {
        clap_param_info_t info {};
        info.min_value = c.min;
        info.max_value = c.max;
        EXPECT_EQ (detail::normalisedValue (info, c.plain), c.normalised) << c.min << ".." << c.max << " of " << c.plain;
    }
}
