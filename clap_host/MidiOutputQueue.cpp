/*
 * Collects short MIDI messages in storage sized beforehand and writes them into a JUCE MidiBuffer
 * in time order. reserve sets the capacity, add fills it, writeTo copies the result out and clear
 * starts the next round; writeTo itself leaves the queue filled.
 */
#include "clap_host/MidiOutputQueue.h"

#include <algorithm>
#include <cstring>

namespace quelvora::clap_host
{
    void MidiOutputQueue::reserve (size_t capacityWanted)
    {
        messages.assign (capacityWanted, Message {});
        clear();
    }

    void MidiOutputQueue::clear()
    {
        count = 0;
        outOfOrder = false;
    }

    bool MidiOutputQueue::add (int samplePosition, const juce::uint8* bytes, int size)
    {
        // A full queue refuses the message instead of growing, so adding never allocates.
        if (count >= messages.size() || bytes == nullptr || size < 1)
            return false;

        // Comparing with the previous message is enough to detect disorder, and lets writeTo skip
        // sorting otherwise.
        if (count > 0 && samplePosition < messages[count - 1].samplePosition)
            outOfOrder = true;

        auto& message = messages[count];
        message.samplePosition = samplePosition;
        message.arrival = (juce::uint32) count;
        // At most three bytes are kept.
        message.size = (juce::uint8) juce::jmin (size, 3);
        std::memcpy (message.bytes, bytes, message.size);
        ++count;
        return true;
    }

    void MidiOutputQueue::writeTo (juce::MidiBuffer& buffer)
    {
        const auto first = messages.begin();
        const auto last = first + (std::ptrdiff_t) count;

        // std::sort works in place; the arrival number keeps messages at one position in their order.
        if (outOfOrder)
            std::sort (first, last, [] (const Message& a, const Message& b)
            {
                return a.samplePosition != b.samplePosition ? a.samplePosition < b.samplePosition : a.arrival < b.arrival;
            });

        size_t bytes = 0;

        // Each record is a 4-byte position, a 2-byte size and the bytes, so two 3-byte messages
        // need 18.
        for (auto m = first; m != last; ++m)
            bytes += sizeof (juce::int32) + sizeof (juce::uint16) + m->size;

        auto& data = buffer.data;
        // Replaces the buffer's old content but keeps its allocation for reuse.
        data.clearQuick();
        data.resize ((int) bytes);
        auto* out = data.begin();

        for (auto m = first; m != last; ++m)
        {
            const auto position = (juce::int32) m->samplePosition;
            const auto size = (juce::uint16) m->size;
            // Records are packed without padding, so memcpy avoids unaligned writes.
            std::memcpy (out, &position, sizeof (position));
            out += sizeof (position);
            std::memcpy (out, &size, sizeof (size));
            out += sizeof (size);
            std::memcpy (out, m->bytes, m->size);
            out += m->size;
        }
    }
}
