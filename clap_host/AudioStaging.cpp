/*
 * Keeps the plug-in's port memory apart from processBlock's buffer and translates between the two.
 * Rebuilding lays out scratch samples, channel pointers and a channel map for each direction. For
 * a block, copyIn fills the input scratch through its map, fill hands the plug-in pointers to the
 * same memory, and copyOut brings the output scratch back. Input events travel separately, through
 * slots and a counter that the input list reads by pointer. Pointers given out by fill go stale at
 * the next rebuild, so fill has to run again after it.
 */
#include "clap_host/AudioStaging.h"

#include <algorithm>
#include <bitset>

namespace quelvora::clap_host
{
    namespace
    {
        /** Channels copyOut keeps a note of; wider buffers are not cleared beyond them. */
        constexpr int trackedOutputChannels = 64;
    }

    //==============================================================================
    AudioStaging::AudioStaging (void* outputReceiver, bool (*tryPush) (const clap_output_events_t*, const clap_event_header_t*))
    {
        // The list holds the addresses of the vector and the counter, not of the slots, so
        // resizing the storage needs no new wiring, but this object must stay where it is.
        inputEventList.slots = &eventStorage;
        inputEventList.count = &eventCount;
        inputList.ctx = &inputEventList;
        inputList.size = detail::InputEventList::sizeCallback;
        inputList.get = detail::InputEventList::getCallback;

        outputList.ctx = outputReceiver;
        outputList.try_push = tryPush;
    }

    void AudioStaging::Direction::rebuild (const std::vector<Port>& ports, juce::uint32 maxFrames)
    {
        const auto busCount = ports.size();
        // Value-initialised records leave data64 null, latency 0 and constant_mask 0, so no
        // channel is declared constant.
        buffers.assign (busCount, clap_audio_buffer_t {});
        channelPointers.assign (busCount, {});
        channelMap.assign (busCount, {});
        scratch.assign (busCount, {});

        // A running count of the channels before each bus keeps this linear.
        int firstChannelOfBus = 0;

        for (size_t j = 0; j < busCount; ++j)
        {
            const auto channels = ports[j].channels;
            // Channels lie one after another: with 2 channels and 512 frames, channel 1 starts at
            // float 512 of 1024.
            scratch[j].assign ((size_t) channels * maxFrames, 0.0f);
            channelMap[j].assign (channels, -1);

            for (juce::uint32 k = 0; k < channels; ++k)
                channelPointers[j].push_back (scratch[j].data() + (size_t) k * maxFrames);

            // Ports of 2, 1 and 2 channels on buses of 2, 0 and 1 map to {0, 1}, {-1} and {2, -1}.
            for (int k = 0; k < juce::jmin ((int) channels, ports[j].busChannels); ++k)
                channelMap[j][(size_t) k] = firstChannelOfBus + k;

            firstChannelOfBus += ports[j].busChannels;

            // Taken after the last push_back, which could have moved the pointer array.
            buffers[j].data32 = channelPointers[j].data();
            buffers[j].channel_count = channels;
        }
    }

    void AudioStaging::rebuild (const std::vector<Port>& inputs, const std::vector<Port>& outputs, juce::uint32 maxFrames)
    {
        input.rebuild (inputs, maxFrames);
        output.rebuild (outputs, maxFrames);
    }

    void AudioStaging::copyIn (const juce::AudioBuffer<float>& buffer, int offset, int length)
    {
        for (size_t j = 0; j < input.channelPointers.size(); ++j)
        {
            for (size_t k = 0; k < input.channelPointers[j].size(); ++k)
            {
                const auto source = input.channelMap[j][k];
                auto* destination = input.channelPointers[j][k];

                // The scratch is written from its start whatever the offset, so length must not
                // exceed the maxFrames of the rebuild.
                if (source >= 0 && source < buffer.getNumChannels())
                    std::copy_n (buffer.getReadPointer (source, offset), length, destination);
                else
                    std::fill_n (destination, length, 0.0f);
            }
        }
    }

    void AudioStaging::copyOut (juce::AudioBuffer<float>& buffer, int offset, int length, int outputChannels, int inputChannels) const
    {
        std::bitset<trackedOutputChannels> written;
        const auto bufferChannels = buffer.getNumChannels();

        for (size_t j = 0; j < output.channelPointers.size(); ++j)
        {
            for (size_t k = 0; k < output.channelPointers[j].size(); ++k)
            {
                const auto target = output.channelMap[j][k];

                if (target < 0 || target >= bufferChannels)
                    continue;

                buffer.copyFrom (target, offset, output.channelPointers[j][k], length);

                // bitset::set throws for an index outside its size, hence the guard.
                if (target < trackedOutputChannels)
                    written.set ((size_t) target);
            }
        }

        // The lower of both counts keeps the clearing inside the buffer.
        const auto outputs = juce::jmin (bufferChannels, outputChannels);

        for (int c = 0; c < juce::jmin (outputs, trackedOutputChannels); ++c)
            if (! written.test ((size_t) c))
                buffer.clear (c, offset, length);

        // Channels that only carry input never pass it through.
        for (int c = outputs; c < juce::jmin (inputChannels, bufferChannels); ++c)
            buffer.clear (c, offset, length);
    }

    void AudioStaging::fill (clap_process_t& process)
    {
        // Timing, frame count and transport stay as the caller set them.
        process.audio_inputs = input.buffers.data();
        process.audio_outputs = output.buffers.data();
        process.audio_inputs_count = (uint32_t) input.buffers.size();
        process.audio_outputs_count = (uint32_t) output.buffers.size();
        process.in_events = &inputList;
        process.out_events = &outputList;
    }

    //==============================================================================
    void AudioStaging::resizeEvents (size_t slots)
    {
        eventStorage.resize (slots);
        eventCount = 0;
    }

    detail::EventStorage* AudioStaging::freeEventSlot()
    {
        // Asking twice without keepEvent returns the same slot.
        const auto used = eventCount.load();
        return used < eventStorage.size() ? &eventStorage[used] : nullptr;
    }
}
