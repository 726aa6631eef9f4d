/** The MIDI a hosted plug-in reports during one processBlock, collected without allocating and handed
    over in time order.

    The audio thread appends each message with its sample position. CLAP has a plug-in report its
    events in time order, so appending keeps the order and nothing is searched; a plug-in that breaks
    the order is sorted once, in place, when the block is handed over (equal positions keep the order
    they came in). The capacity is set on the message thread while no block runs; a full queue refuses.

    writeTo fills a juce::MidiBuffer by writing its raw data: the framework's addEvent searches the
    buffer from its start for every event, which makes a block of n events cost n^2. The layout written
    is the framework's own (per event, in time order: the int32 sample position, the uint16 byte count,
    the bytes); tests compare the result with a buffer built through addEvent, so a change of that
    layout in the framework fails them.
*/
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace quelvora::clap_host
{
    class MidiOutputQueue
    {
    public:
        //==============================================================================
        /** Room for this many messages; the queue is empty afterwards. Allocates: message thread. */
        void reserve (size_t messages);
        size_t capacity() const { return messages.size(); }

        /** Empties the queue, keeping its room. */
        void clear();

        /** Appends one short message (1 to 3 bytes; longer ones are cut) at a sample position; false when
            the queue is full. */
        bool add (int samplePosition, const juce::uint8* bytes, int size);

        size_t size() const { return count; }

        /** True when a message came with a position before that of the one added before it. */
        bool cameOutOfOrder() const { return outOfOrder; }

        /** Replaces the buffer's content with the queued messages in time order. Allocates only when the
            buffer has less room than the messages need. */
        void writeTo (juce::MidiBuffer& buffer);

        /** The bytes one queued message takes in a juce::MidiBuffer at most. */
        static constexpr int bytesPerMessage = (int) (sizeof (juce::int32) + sizeof (juce::uint16)) + 3;

    private:
        //==============================================================================
        struct Message
        {
            int samplePosition;
            juce::uint32 arrival;
            juce::uint8 size;
            juce::uint8 bytes[3];
        };

        std::vector<Message> messages;
        size_t count = 0;
        bool outOfOrder = false;
    };
}
