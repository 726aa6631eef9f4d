/** The CLAP events a hosted plug-in receives: one storage slot per input event, the callbacks of the
    input list, and the pure translations behind processBlock (MIDI in, the transport, the value
    mapping of parameters) so that each can be checked without a plug-in.
*/
#pragma once

#include "clap_host/ClapAbi.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <optional>
#include <vector>

namespace quelvora::clap_host::detail
{
    /** One input event slot, large enough for every event the host sends. */
    union EventStorage
    {
        clap_event_header_t header;
        clap_event_note_t note;
        clap_event_param_value_t paramValue;
        clap_event_midi_t midi;
        clap_event_midi_sysex_t sysex;
    };

    /** The slots and how many of them are in use, as the plug-in sees them through clap_input_events. */
    struct InputEventList
    {
        const std::vector<EventStorage>* slots = nullptr;
        const std::atomic<uint32_t>* count = nullptr;

        static uint32_t sizeCallback (const clap_input_events_t* list);
        static const clap_event_header_t* getCallback (const clap_input_events_t* list, uint32_t index);
    };

    /** Where incoming notes go: the note input port (-1 for none), its dialects, and whether notes are
        sent as CLAP note events rather than MIDI. */
    struct NoteInput
    {
        int32_t port = -1;
        uint32_t dialects = 0;
        bool clapNoteEvents = false;
    };

    /** Writes the CLAP event for one incoming MIDI message at the given time into the slot; false when
        the plug-in's note input cannot take it (the message is dropped). A SysEx event points at the
        message's own bytes, which must outlive the process call. */
    bool translateMidi (const juce::uint8* data, int size, uint32_t time, const NoteInput& input, EventStorage& slot);

    /** The transport event of a block for a play head's position, or nothing without a position. */
    std::optional<clap_event_transport_t> transportFor (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position);

    /** Moves the song positions of a playing transport to a later sub-block, from their values at the
        start of the block: offset samples later at the given rate (44100 when it is not above 0). */
    void advanceTransport (clap_event_transport_t& transport, clap_beattime blockStartBeats,
                           clap_sectime blockStartSeconds, int offset, double sampleRate);

    /** The fixed factor of CLAP's beat and second positions. */
    constexpr double timeFactor = 2147483648.0;

    /** A plain value as 0..1 of the range; 0 for an unusable range or a value that is not finite. */
    double normalisedValue (const clap_param_info_t& info, double plainValue);

    /** A normalised value (clamped to 0..1) in the parameter's range, rounded for a stepped one. */
    double plainValue (const clap_param_info_t& info, double normalised);
}
