// PluginInstance's audio callback and the events the plug-in reports: the audio thread's side.
#include "clap_host/PluginInstance.h"

#include <algorithm>
#include <cmath>

namespace quelvora::clap_host
{
    namespace
    {
        /** A CLAP note channel as a MIDI channel (1 to 16). */
        int midiChannelFor (int16_t clapChannel)
        {
            // Negative is CLAP's wildcard, which a MIDI channel message cannot express, so channel
            // 1 stands in for it. Otherwise CLAP channel 9 becomes MIDI channel 10, and 16 or more
            // ends at 16.
            if (clapChannel < 0)
                return 1;

            return clapChannel < 16 ? clapChannel + 1 : 16;
        }

        // Scales a velocity of 0 to 1 to a MIDI byte: 0.5 gives 63.5 and rounds to 64. A value
        // that is not finite counts as 0. A note-on is never given 0, which MIDI reads as a
        // note-off: 0.003 scales to 0.381, rounds to 0 and is sent as 1.
        juce::uint8 midiVelocityFor (double velocity, bool isNoteOn)
        {
            const auto scaled = std::isfinite (velocity) ? juce::jlimit (0.0, 127.0, velocity * 127.0) : 0.0;
            const auto byte = (int) std::lround (scaled);
            return (juce::uint8) (isNoteOn && byte <= 0 ? 1 : byte);
        }
    }

    //==============================================================================
    void PluginInstance::silence (juce::AudioBuffer<float>& buffer, int start, int length) const
    {
        // Takes the larger of the input and output counts, capped at what the buffer has, so that
        // input audio is not left on channels beyond the outputs. With 2 in, 1 out and a 2-channel
        // buffer, both channels are cleared.
        const auto channels = juce::jmin (buffer.getNumChannels(),
                                          juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels()));

        for (int c = 0; c < channels; ++c)
            buffer.clear (c, start, length);
    }

    void PluginInstance::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        const juce::ScopedNoDenormals noDenormals;
        const auto numSamples = buffer.getNumSamples();
        // Only tries the lock, since waiting for the message thread here could stall the audio
        // callback.
        const juce::SpinLock::ScopedTryLockType lock (processLock);

        // The message thread is changing what processing depends on: this block stays silent.
        if (! lock.isLocked())
        {
            silence (buffer, 0, numSamples);
            return;
        }

        // The order of the tests matters: startProcessing is called only for an active plug-in and
        // a block that has samples.
        if (! calls.isActive() || numSamples < 1 || ! calls.startProcessing())
        {
            silence (buffer, 0, numSamples);
            return;
        }

        // Everything this block does with the plug-in, its output events included, is the audio thread's.
        const detail::ScopedAudioThreadRole role;

        // flushParametersWhileIdle compares this time with its clock to tell whether blocks have
        // stopped coming.
        lastProcessMs = juce::Time::getMillisecondCounter();
        processSubBlocks (buffer, midi, numSamples);
    }

    // Splits the host's block into pieces of at most maxFrames, the block size given to
    // activatePlugin, and takes each through MIDI translation, copy in, process and copy out. With
    // a maxFrames of 512, a block of 1200 samples becomes pieces at 0, 512 and 1024 of 512, 512
    // and 176 frames.
    void PluginInstance::processSubBlocks (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int numSamples)
    {
        auto transport = [this]() -> std::optional<clap_event_transport_t>
        {
            if (auto* head = getPlayHead())
                return detail::transportFor (head->getPosition());

            return {};
        }();

        // Copied out because advanceTransport changes the transport in place and is given the
        // block's own start, plus the offset, for every piece.
        const auto blockStartBeats = transport.has_value() ? transport->song_pos_beats : 0;
        const auto blockStartSeconds = transport.has_value() ? transport->song_pos_seconds : 0;

        midiOut.clear();
        outputEventsTaken = 0;
        collectMidiOut = producesMidiEvents;
        auto nextMidi = midi.cbegin();
        const auto midiEnd = midi.cend();
        staging.clearEvents();

        auto offset = 0;
        auto length = juce::jmin ((int) maxFrames, numSamples);

        // Host changes to parameters go with the first sub-block only.
        if (paramsPendingToPlugin.exchange (false))
            appendPendingParameterEvents();

        const detail::NoteInput noteInput { noteInputPort, noteDialects, useClapNoteEvents };

        for (;;)
        {
            // nextMidi lives outside the piece loop, so each message is consumed once and in
            // order. The first one at or past this piece's end waits for a later piece.
            for (; nextMidi != midiEnd; ++nextMidi)
            {
                const auto message = *nextMidi;

                if (message.samplePosition >= offset + length)
                    break;

                auto* slot = staging.freeEventSlot();

                // With no slot left the message is dropped but still consumed, so it cannot turn
                // up late in the next piece.
                if (slot == nullptr)
                    continue;

                // Event times count from the start of the piece: with an offset of 512, a message
                // at 600 gets time 88. The clamp also brings a negative position to 0.
                const auto time = (uint32_t) juce::jlimit (0, length - 1, message.samplePosition - offset);

                if (detail::translateMidi (message.data, message.numBytes, time, noteInput, *slot))
                    staging.keepEvent();
            }

            staging.copyIn (buffer, offset, length);

            if (transport.has_value())
                detail::advanceTransport (*transport, blockStartBeats, blockStartSeconds, offset, activeSampleRate);

            // takeOutputEvent runs inside the process call and needs both values: the offset to
            // place MIDI within the whole block, the length to refuse times outside the piece.
            blockOffset = offset;
            subBlockFrames = (juce::uint32) length;

            clap_process_t process {};
            process.steady_time = steadyTime;
            process.frames_count = (uint32_t) length;
            process.transport = transport.has_value() ? &*transport : nullptr;
            staging.fill (process);

            const auto status = calls.process (process);
            // Advances after a failed call too, so the steady time keeps counting the frames that
            // have gone by.
            steadyTime += length;

            // Only the failed piece is silenced; the pieces before it keep their audio and the
            // loop goes on with the next.
            if (status == CLAP_PROCESS_ERROR)
                silence (buffer, offset, length);
            else
                staging.copyOut (buffer, offset, length, getTotalNumOutputChannels(), getTotalNumInputChannels());

            offset += length;

            if (offset >= numSamples)
                break;

            // The plug-in has had these events; left in place they would be sent again with the
            // next piece.
            staging.clearEvents();
            length = juce::jmin ((int) maxFrames, numSamples - offset);
        }

        staging.clearEvents();
        collectMidiOut = false;
        subBlockFrames = 0;

        // A plug-in that plays notes hands back its own MIDI; the notes it was given are used up.
        if (producesMidiEvents)
        {
            if (midiOut.cameOutOfOrder())
                calls.misbehaved ("pushed output events out of time order");

            midiOut.writeTo (midi);
        }
    }

    // Turns host-side parameter changes into events at time 0. Both callers, processSubBlocks and
    // the idle flush, hold processLock and have already taken the shared pending flag, so this
    // only looks at the marks on the parameters.
    void PluginInstance::appendPendingParameterEvents()
    {
        for (auto* parameter : parameters)
        {
            // The exchange comes first, so a parameter that is not present loses its mark as well.
            if (! parameter->pendingToPlugin.exchange (false) || ! parameter->present)
                continue;

            auto* free = staging.freeEventSlot();

            if (free == nullptr)
                break;

            auto& slot = *free;
            // Reset first so that the header flags, which are not set below, are zero.
            slot = {};
            slot.paramValue.header.size = sizeof (clap_event_param_value_t);
            slot.paramValue.header.time = 0;
            slot.paramValue.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
            slot.paramValue.header.type = CLAP_EVENT_PARAM_VALUE;
            slot.paramValue.param_id = parameter->info.id;
            slot.paramValue.cookie = parameter->info.cookie;
            // In these four fields -1 is CLAP's wildcard: the value applies to the parameter as a
            // whole, not to one note, port, channel or key.
            slot.paramValue.note_id = -1;
            slot.paramValue.port_index = -1;
            slot.paramValue.channel = -1;
            slot.paramValue.key = -1;
            // Values are stored normalised on the host side but sent in the plug-in's plain range;
            // takeOutputEvent converts the other way.
            slot.paramValue.value = parameter->plainFor (parameter->value.load());
            staging.keepEvent();
        }
    }

    //==============================================================================
    bool PluginInstance::tryPushOutputEvent (const clap_output_events_t* list, const clap_event_header_t* event)
    {
        if (list == nullptr)
            return false;

        // CLAP calls this as a plain C function, so the instance has to be found through the
        // list's ctx.
        auto& instance = *static_cast<PluginInstance*> (list->ctx);

        if (event == nullptr)
        {
            instance.calls.misbehaved ("pushed a null output event");
            return false;
        }

        return instance.takeOutputEvent (*event);
    }

    // A binary search, so parameterIndex must stay sorted by id. For an unknown id the search
    // stops at the end or at a larger id, and the result is null: looking for 5 among 2, 4 and 9
    // stops at 9.
    ClapParameter* PluginInstance::parameterWithId (clap_id id) const
    {
        const auto found = std::lower_bound (parameterIndex.begin(), parameterIndex.end(), id,
                                             [] (const auto& entry, clap_id wanted) { return entry.first < wanted; });

        return found != parameterIndex.end() && found->first == id ? found->second : nullptr;
    }

    // Handles one event pushed during process or a flush. Notes and MIDI are queued in midiOut,
    // while parameter values and gestures only leave marks that passParameterReports picks up on
    // the message thread. False tells the plug-in that the event was refused; an event that is
    // merely ignored, such as one from a foreign event space, returns true.
    bool PluginInstance::takeOutputEvent (const clap_event_header_t& event)
    {
        // An event shorter than its type's record would be read past its end.
        const auto fits = [this, &event] (size_t recordSize)
        {
            if (event.size >= recordSize)
                return true;

            calls.misbehaved ("pushed an event shorter than its type");
            return false;
        };

        if (++outputEventsTaken > maximumOutputEventsPerBlock)
        {
            // Held at one past the limit, so a plug-in that pushes without end cannot overflow the
            // counter. The count covers the whole host block, not a single piece.
            outputEventsTaken = maximumOutputEventsPerBlock + 1;
            calls.misbehaved ("pushed more output events in one block than the host takes");
            return false;
        }

        // Times count from the start of the current piece, so 512 frames allow 0 to 511.
        if (subBlockFrames > 0 && event.time >= subBlockFrames)
        {
            calls.misbehaved ("pushed an output event timed outside its block");
            return false;
        }

        if (event.space_id != CLAP_CORE_EVENT_SPACE_ID)
            return true;

        const auto queueMidi = [this, &event] (const juce::uint8* bytes, int size)
        {
            // Adding blockOffset turns a time within the piece into one within the host's block:
            // time 10 in the piece at 1024 lands on sample 1034.
            if (midiOut.add ((int) event.time + blockOffset, bytes, size))
                return true;

            calls.misbehaved ("pushed more output events in one block than the host takes");
            return false;
        };

        switch (event.type)
        {
            case CLAP_EVENT_NOTE_ON:
            case CLAP_EVENT_NOTE_OFF:
            {
                if (! collectMidiOut || ! fits (sizeof (clap_event_note_t)))
                    return true;

                const auto& note = reinterpret_cast<const clap_event_note_t&> (event);

                // Key -1 is CLAP's wildcard and has no MIDI note number, so such a note is left
                // out.
                if (note.key < 0 || note.key >= 128)
                    return true;

                const auto isNoteOn = event.type == CLAP_EVENT_NOTE_ON;
                // midiChannelFor counts from 1, while the status byte holds the channel as 0 to
                // 15. A note-on for CLAP channel 2 gives 0x90 | 2, which is 0x92.
                const auto status = (juce::uint8) ((isNoteOn ? 0x90 : 0x80) | (midiChannelFor (note.channel) - 1));
                const juce::uint8 bytes[] { status, (juce::uint8) note.key, midiVelocityFor (note.velocity, isNoteOn) };
                return queueMidi (bytes, 3);
            }

            case CLAP_EVENT_MIDI:
            {
                if (! collectMidiOut || ! fits (sizeof (clap_event_midi_t)))
                    return true;

                const auto& midiEvent = reinterpret_cast<const clap_event_midi_t&> (event);
                const auto status = midiEvent.data[0];

                // Data bytes and the bounds of a system-exclusive message are no message of their own.
                if (status < 0x80 || status == 0xf0 || status == 0xf7)
                    return true;

                // The event record has room for three bytes, but the message may be shorter: a
                // program change, status 0xC0, uses only two.
                return queueMidi (midiEvent.data, juce::MidiMessage::getMessageLengthFromFirstByte (status));
            }

            case CLAP_EVENT_PARAM_VALUE:
            {
                if (! fits (sizeof (clap_event_param_value_t)))
                    return true;

                const auto& change = reinterpret_cast<const clap_event_param_value_t&> (event);

                if (auto* parameter = parameterWithId (change.param_id))
                {
                    // The value is stored before the two flags are set, so a thread that sees a
                    // flag finds the new value in place.
                    parameter->value = (float) detail::normalisedValue (parameter->info, change.value);
                    parameter->changedByPlugin = true;
                    paramsChangedByPlugin = true;
                }

                return true;
            }

            case CLAP_EVENT_PARAM_GESTURE_BEGIN:
            case CLAP_EVENT_PARAM_GESTURE_END:
            {
                if (! fits (sizeof (clap_event_param_gesture_t)))
                    return true;

                const auto& gesture = reinterpret_cast<const clap_event_param_gesture_t&> (event);

                if (auto* parameter = parameterWithId (gesture.param_id))
                {
                    ++(event.type == CLAP_EVENT_PARAM_GESTURE_BEGIN ? parameter->gestureBeginCount : parameter->gestureEndCount);
                    paramsChangedByPlugin = true;
                }

                return true;
            }

            default:
                return true;
        }
    }
}
