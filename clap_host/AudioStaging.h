/** What one process call of a hosted CLAP plug-in works on, apart from the plug-in: the audio buffers of
    its ports (scratch memory that processBlock's buffer is copied into and out of, so a port always gets
    all the channels it declared), the slots of the input events and the two event lists.

    The message thread rebuilds it at activation, and resizes the event slots, while no block is
    processed (the instance's processLock); the thread that processes then only copies and counts, and
    never allocates.
*/
#pragma once

#include "clap_host/EventLists.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

namespace quelvora::clap_host
{
    class AudioStaging
    {
    public:
        //==============================================================================
        /** One CLAP port: the channels the plug-in declared for it, and how many channels its bus takes
            in processBlock's buffer (0 while the bus is disabled). */
        struct Port
        {
            juce::uint32 channels = 0;
            int busChannels = 0;
        };

        /** Points the input list at the event slots; the output list is the receiver's. */
        AudioStaging (void* outputReceiver, bool (*tryPush) (const clap_output_events_t*, const clap_event_header_t*));

        //==============================================================================
        /** Lays out the ports of both directions, in bus order, for blocks of at most maxFrames. The
            buffer holds the buses' channels one bus after another, a disabled bus taking none. */
        void rebuild (const std::vector<Port>& inputs, const std::vector<Port>& outputs, juce::uint32 maxFrames);

        /** Copies length samples from offset of the buffer into the input ports; a port channel that
            has no channel in the buffer gets silence. */
        void copyIn (const juce::AudioBuffer<float>& buffer, int offset, int length);

        /** Copies the output ports into the buffer at offset. Of the buffer's first outputChannels, those
            no port wrote are cleared, and so are the channels above them that only carry input. */
        void copyOut (juce::AudioBuffer<float>& buffer, int offset, int length, int outputChannels, int inputChannels) const;

        /** Points a process record at the port buffers and the event lists. */
        void fill (clap_process_t& process);

        //==============================================================================
        /** Sets how many input events fit (the slots are empty afterwards). */
        void resizeEvents (size_t slots);
        size_t eventCapacity() const { return eventStorage.size(); }

        /** The slot the next input event goes into, or null when every slot is taken; keepEvent makes
            the event written there part of the list. */
        detail::EventStorage* freeEventSlot();
        void keepEvent() { ++eventCount; }

        /** Empties the input list. */
        void clearEvents() { eventCount = 0; }

        const clap_input_events_t& inputEvents() const { return inputList; }
        const clap_output_events_t& outputEvents() const { return outputList; }

    private:
        //==============================================================================
        struct Direction
        {
            std::vector<clap_audio_buffer_t> buffers;
            std::vector<std::vector<float*>> channelPointers;
            std::vector<std::vector<int>> channelMap;   ///< the buffer channel of each port channel, -1 for none
            std::vector<std::vector<float>> scratch;

            void rebuild (const std::vector<Port>& ports, juce::uint32 maxFrames);
        };

        Direction input, output;

        std::vector<detail::EventStorage> eventStorage;
        std::atomic<juce::uint32> eventCount { 0 };
        detail::InputEventList inputEventList;
        clap_input_events_t inputList {};
        clap_output_events_t outputList {};

        JUCE_DECLARE_NON_COPYABLE (AudioStaging)
    };
}
