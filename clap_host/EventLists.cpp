/*
 * Converts between JUCE's and CLAP's forms of events, transport and parameter values.
 * translateMidi turns one MIDI message into one event slot, and InputEventList's callbacks hand
 * such slots to the plug-in through CLAP's C interface. transportFor builds a transport event from
 * the playhead, and advanceTransport moves it to a later sample of the same block. The two value
 * functions at the end map plain parameter values to 0 to 1 and back.
 */
#include "clap_host/EventLists.h"

#include <cmath>
#include <cstring>

namespace quelvora::clap_host::detail
{
    namespace
    {
        const InputEventList& listOf (const clap_input_events_t* list)
        {
            // ctx must point to the InputEventList itself. The list is dereferenced here, so both
            // callbacks check it for null first.
            return *static_cast<const InputEventList*> (list->ctx);
        }

        void setHeader (EventStorage& slot, uint32_t size, uint32_t time, uint16_t type)
        {
            // Clears the whole slot, not just the header, so nothing of an earlier event is left
            // in fields the caller does not set.
            std::memset (&slot, 0, sizeof (slot));
            // The size of the concrete event struct, not of the slot, as the receiver uses it to
            // tell how much is valid.
            slot.header.size = size;
            slot.header.time = time;
            slot.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
            slot.header.type = type;
            slot.header.flags = 0;
        }

        clap_beattime toFixedPoint (double value)
        {
            // Rounds to the nearest step rather than cutting off, for negative positions before
            // the start as well.
            return (clap_beattime) std::llround (value * timeFactor);
        }
    }

    //==============================================================================
    uint32_t InputEventList::sizeCallback (const clap_input_events_t* list)
    {
        return list != nullptr ? listOf (list).count->load() : 0;
    }

    const clap_event_header_t* InputEventList::getCallback (const clap_input_events_t* list, uint32_t index)
    {
        // The count is loaded again for each request, so an index at or past the current end gives
        // null instead of a stale slot.
        if (list == nullptr || index >= listOf (list).count->load())
            return nullptr;

        return &(*listOf (list).slots)[index].header;
    }

    //==============================================================================
    bool translateMidi (const juce::uint8* data, int size, uint32_t time, const NoteInput& input, EventStorage& slot)
    {
        // Each refusal in this function comes before setHeader, so a false result means the slot
        // was left untouched.
        if (input.port < 0 || data == nullptr || size < 1)
            return false;

        const auto speaksMidi = (input.dialects & CLAP_NOTE_DIALECT_MIDI) != 0;

        if (data[0] == 0xf0)
        {
            // SysEx needs the plain MIDI dialect; MPE alone is not enough here, unlike for the
            // short messages below.
            if (! speaksMidi)
                return false;

            setHeader (slot, sizeof (clap_event_midi_sysex_t), time, CLAP_EVENT_MIDI_SYSEX);
            slot.sysex.port_index = (uint16_t) input.port;
            // Only the pointer is stored, so the message bytes must stay alive and unchanged until
            // the plug-in has read the event.
            slot.sysex.buffer = data;
            slot.sysex.size = (uint32_t) size;
            return true;
        }

        const auto status = data[0] & 0xf0;
        const auto isNoteOn = status == 0x90 && size >= 3 && data[2] != 0;
        // By MIDI convention, a note on with velocity 0 is a note off: 0x93, 60, 0 ends key 60 on
        // channel 3, counted from 0. A 0x90 message shorter than three bytes is neither and can
        // only pass as raw MIDI.
        const auto isNoteOff = status == 0x80 || (status == 0x90 && size >= 3 && data[2] == 0);

        if (input.clapNoteEvents && (isNoteOn || isNoteOff))
        {
            setHeader (slot, sizeof (clap_event_note_t), time, (uint16_t) (isNoteOn ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF));
            // In CLAP, -1 means no note id, so the note is identified by port, channel and key.
            slot.note.note_id = -1;
            slot.note.port_index = (int16_t) input.port;
            slot.note.channel = (int16_t) (data[0] & 0x0f);
            slot.note.key = (int16_t) (size >= 2 ? (data[1] & 0x7f) : 0);
            slot.note.velocity = size >= 3 ? (data[2] & 0x7f) / 127.0 : 0.0;

            // A note on always sounds: a velocity that reads as 0 becomes the softest one.
            if (isNoteOn && slot.note.velocity <= 0.0)
                slot.note.velocity = 1.0 / 127.0;

            return true;
        }

        // A raw MIDI event holds three bytes and must begin with a status byte, so longer messages
        // and those starting with a data byte are refused.
        if ((input.dialects & (CLAP_NOTE_DIALECT_MIDI | CLAP_NOTE_DIALECT_MIDI_MPE)) == 0 || size > 3 || data[0] < 0x80)
            return false;

        setHeader (slot, sizeof (clap_event_midi_t), time, CLAP_EVENT_MIDI);
        slot.midi.port_index = (uint16_t) input.port;
        slot.midi.data[0] = data[0];
        // Missing bytes become 0: a program change 0xc0, 5 is sent as 0xc0, 5, 0.
        slot.midi.data[1] = size >= 2 ? data[1] : 0;
        slot.midi.data[2] = size >= 3 ? data[2] : 0;
        return true;
    }

    //==============================================================================
    std::optional<clap_event_transport_t> transportFor (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position)
    {
        // No position gives no transport at all, which differs from a stopped transport at time
        // zero.
        if (! position.hasValue())
            return {};

        // Everything starts at zero, and a group of fields means something only once its flag is
        // set below.
        clap_event_transport_t transport {};
        transport.header.size = sizeof (transport);
        transport.header.time = 0;
        transport.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
        transport.header.type = CLAP_EVENT_TRANSPORT;

        if (const auto bpm = position->getBpm())
        {
            transport.flags |= CLAP_TRANSPORT_HAS_TEMPO;
            transport.tempo = *bpm;
        }

        if (const auto ppq = position->getPpqPosition())
        {
            transport.flags |= CLAP_TRANSPORT_HAS_BEATS_TIMELINE;
            transport.song_pos_beats = toFixedPoint (*ppq);

            // The bar fields are filled only along with the beat position, as they belong to the
            // beats timeline.
            if (const auto barStart = position->getPpqPositionOfLastBarStart())
                transport.bar_start = toFixedPoint (*barStart);

            if (const auto bars = position->getBarCount())
                transport.bar_number = (int32_t) *bars;
        }

        if (const auto seconds = position->getTimeInSeconds())
        {
            transport.flags |= CLAP_TRANSPORT_HAS_SECONDS_TIMELINE;
            transport.song_pos_seconds = toFixedPoint (*seconds);
        }

        if (const auto signature = position->getTimeSignature())
        {
            transport.flags |= CLAP_TRANSPORT_HAS_TIME_SIGNATURE;
            // At least 1 on both sides, so that a plug-in dividing by the signature does not meet
            // a zero.
            transport.tsig_num = (uint16_t) juce::jmax (1, signature->numerator);
            transport.tsig_denom = (uint16_t) juce::jmax (1, signature->denominator);
        }

        if (position->getIsPlaying())
            transport.flags |= CLAP_TRANSPORT_IS_PLAYING;

        if (position->getIsRecording())
            transport.flags |= CLAP_TRANSPORT_IS_RECORDING;

        if (position->getIsLooping())
        {
            transport.flags |= CLAP_TRANSPORT_IS_LOOP_ACTIVE;

            if (const auto loop = position->getLoopPoints())
            {
                transport.loop_start_beats = toFixedPoint (loop->ppqStart);
                transport.loop_end_beats = toFixedPoint (loop->ppqEnd);
            }
        }

        return transport;
    }

    void advanceTransport (clap_event_transport_t& transport, clap_beattime blockStartBeats,
                           clap_sectime blockStartSeconds, int offset, double sampleRate)
    {
        // A stopped transport keeps its position through the block, and offset 0 is the block
        // start itself.
        if (offset <= 0 || (transport.flags & CLAP_TRANSPORT_IS_PLAYING) == 0)
            return;

        // An unset sample rate falls back to 44100 to avoid dividing by zero.
        const auto seconds = offset / (sampleRate > 0.0 ? sampleRate : 44100.0);

        // Counts from the block's start rather than from the last position, so repeated calls do
        // not add up rounding errors.
        if ((transport.flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE) != 0)
            transport.song_pos_seconds = blockStartSeconds + toFixedPoint (seconds);

        // Beats can only be derived with a tempo: 22050 samples at 44100 Hz are 0.5 s, which at
        // 120 beats per minute is 1 beat.
        if ((transport.flags & CLAP_TRANSPORT_HAS_TEMPO) != 0 && (transport.flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) != 0)
            transport.song_pos_beats = blockStartBeats + toFixedPoint (seconds * transport.tempo / 60.0);
    }

    //==============================================================================
    double normalisedValue (const clap_param_info_t& info, double plainValue)
    {
        const auto range = info.max_value - info.min_value;

        // Written as a negation so that a NaN range is caught too, along with empty and reversed
        // ones.
        if (! (range > 0.0) || ! std::isfinite (plainValue))
            return 0.0;

        return juce::jlimit (0.0, 1.0, (plainValue - info.min_value) / range);
    }

    double plainValue (const clap_param_info_t& info, double normalised)
    {
        const auto value = info.min_value + juce::jlimit (0.0, 1.0, normalised) * (info.max_value - info.min_value);
        // Rounding also undoes float loss: step 1 of 0 to 3 is stored as about 0.3333 and comes
        // back as exactly 1.
        return (info.flags & CLAP_PARAM_IS_STEPPED) != 0 ? std::round (value) : value;
    }
}
