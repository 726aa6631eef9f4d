// The plug-in's MIDI output queue against the framework's own buffer: the raw bytes it writes must be
// what MidiBuffer::addEvent makes of the same messages, in order or not.
#include "clap_host/MidiOutputQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using quelvora::clap_host::MidiOutputQueue;

namespace
{
    struct Message
    {
        int position;
        std::vector<juce::uint8> bytes;
    };

    // The buffer's own storage, with each event's position and length in front of its bytes, so a
    // comparison catches a wrong header as well as wrong MIDI bytes.
    std::vector<juce::uint8> rawBytes (const juce::MidiBuffer& buffer)
    {
        return { buffer.data.begin(), buffer.data.end() };
    }

    // The reference result: addEvent sorts by position and puts a new event behind those already
    // at the same position, so equal positions keep the order of the messages.
    juce::MidiBuffer throughTheFramework (const std::vector<Message>& messages)
    {
        juce::MidiBuffer buffer;

        for (const auto& m : messages)
            buffer.addEvent (m.bytes.data(), (int) m.bytes.size(), m.position);

        return buffer;
    }

    // The queue comes in by reference so that the caller can still ask it about the order after
    // the write.
    juce::MidiBuffer throughTheQueue (const std::vector<Message>& messages, MidiOutputQueue& queue)
    {
        for (const auto& m : messages)
            EXPECT_TRUE (queue.add (m.position, m.bytes.data(), (int) m.bytes.size()));

        juce::MidiBuffer buffer;
        buffer.addEvent (juce::MidiMessage::noteOn (1, 1, (juce::uint8) 1), 0);   // replaced, not kept
        queue.writeTo (buffer);
        return buffer;
    }

    /** Short messages of every length at random positions, many of them at one position. */
    std::vector<Message> randomMessages (juce::Random& random, int count, bool inOrder)
    {
        std::vector<Message> messages;
        int position = 0;

        for (int i = 0; i < count; ++i)
        {
            // In order, the position grows by 0 to 2, so neighbours can share one; otherwise it is
            // drawn from 0 to 39, so 50 messages must repeat some.
            position = inOrder ? position + random.nextInt (3) : random.nextInt (40);
            const auto kind = random.nextInt (3);
            const juce::uint8 status = kind == 0 ? 0xc3 : kind == 1 ? 0x92 : 0xf8;
            // Three bytes are filled in first and then cut to the length the status calls for:
            // 0xc3 keeps 2, 0x92 keeps 3 and 0xf8 keeps 1.
            std::vector<juce::uint8> bytes { status, (juce::uint8) random.nextInt (128), (juce::uint8) random.nextInt (128) };
            bytes.resize ((size_t) juce::MidiMessage::getMessageLengthFromFirstByte (status));
            messages.push_back ({ position, bytes });
        }

        return messages;
    }
}

TEST (MidiOutputQueue, WritesWhatTheFrameworksAddEventMakesOfTheSameMessages)
{
    juce::Random random (17);

    for (const auto inOrder : { true, false })
    {
        for (const auto count : { 0, 1, 2, 50, 500 })
        {
            SCOPED_TRACE ((inOrder ? "in order, " : "out of order, ") + std::to_string (count));
            const auto messages = randomMessages (random, count, inOrder);
            MidiOutputQueue queue;
            // More than the largest count of 500, since throughTheQueue expects every add to
            // succeed.
            queue.reserve (1000);

            const auto expected = throughTheFramework (messages);
            const auto written = throughTheQueue (messages, queue);

            EXPECT_EQ (rawBytes (written), rawBytes (expected));
            EXPECT_EQ (written.getNumEvents(), count);
            // The comparison is strict, so messages at equal positions still count as in order, as
            // do lists of none or one.
            const auto backwards = std::adjacent_find (messages.begin(), messages.end(),
                                                       [] (const auto& a, const auto& b) { return b.position < a.position; });
            EXPECT_EQ (queue.cameOutOfOrder(), backwards != messages.end());
        }
    }
}

TEST (MidiOutputQueue, RefusesBeyondItsRoomAndStartsEmptyAgainAfterClear)
{
    MidiOutputQueue queue;
    queue.reserve (2);
    const juce::uint8 noteOn[] { 0x90, 60, 100 };

    EXPECT_TRUE (queue.add (5, noteOn, 3));
    EXPECT_TRUE (queue.add (1, noteOn, 3));
    EXPECT_FALSE (queue.add (9, noteOn, 3));
    EXPECT_EQ (queue.size(), 2u);
    EXPECT_TRUE (queue.cameOutOfOrder());

    juce::MidiBuffer buffer;
    queue.writeTo (buffer);
    // The refused message at 9 would show up as the last event if it had been stored.
    EXPECT_EQ (buffer.getFirstEventTime(), 1);
    EXPECT_EQ (buffer.getLastEventTime(), 5);

    queue.clear();
    EXPECT_EQ (queue.size(), 0u);
    EXPECT_FALSE (queue.cameOutOfOrder());
    EXPECT_TRUE (queue.add (0, noteOn, 3));

    // The room stays what was reserved; the room a buffer needs for it is bounded by bytesPerMessage.
    queue.writeTo (buffer);
    // 4 bytes of position, 2 of length and 3 of message make 9; the two events written before took
    // 18, so the old content is gone.
    EXPECT_EQ (buffer.data.size(), 9);
    EXPECT_LE (buffer.data.size(), MidiOutputQueue::bytesPerMessage);
}
