/** Writes the pages of one logical Ogg stream: packets are queued and then written together as one page,
    with the lacing values, the page sequence number and the Ogg checksum filled in. A packet is never
    split across pages.
*/
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace quelvora::audio
{
    class OggPageWriter
    {
    public:
        /** Header types of the pages written here. */
        static constexpr uint8_t middlePage = 0;
        static constexpr uint8_t firstPage = 2;
        static constexpr uint8_t lastPage = 4;

        /** Writes to the stream, which must outlive the writer, under a fresh random serial number. */
        explicit OggPageWriter (juce::OutputStream& destination);

        /** Adds a packet to the next page. */
        void queuePacket (const void* data, size_t size);

        /** Writes the queued packets as one page and empties the queue. With nothing queued it writes only
            when forced. Fails, writing nothing and keeping the queue, when the packets need more than 255
            lacing values; otherwise returns whether the stream took the page. */
        bool flush (int64_t granulePosition, uint8_t headerType, bool force);

        size_t getQueuedPacketCount() const { return queue.size(); }
        size_t getQueuedBytes() const { return queuedBytes; }
        uint32_t getSerialNumber() const { return serialNumber; }

        /** The Ogg page checksum: CRC-32 with polynomial 0x04C11DB7, initial value 0, no reflection and no
            final inversion, over a page whose checksum field holds 0. */
        static uint32_t checksum (const uint8_t* data, size_t size);

    private:
        juce::OutputStream& stream;
        uint32_t serialNumber;
        uint32_t sequenceNumber = 0;
        std::vector<juce::MemoryBlock> queue;
        size_t queuedBytes = 0;

        JUCE_DECLARE_NON_COPYABLE (OggPageWriter)
    };
}
