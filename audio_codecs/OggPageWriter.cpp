/*
 * Builds each Ogg page complete in memory and hands it to the output stream in a single write.
 * Queued packets are held as copies until flush() derives the lacing table from their sizes, lays
 * down header, table and packet bodies in that order and stamps the checksum. Sequence numbers are
 * given out as pages are built, so pages must be flushed in stream order.
 */
#include "audio_codecs/OggPageWriter.h"

#include <array>

namespace quelvora::audio
{
    namespace
    {
        constexpr int pageHeaderBytes = 27;
        constexpr size_t maximumLacingValues = 255;

        constexpr std::array<uint32_t, 256> makeChecksumTable()
        {
            std::array<uint32_t, 256> table {};

            for (uint32_t i = 0; i < 256; ++i)
            {
                // Each entry is one byte, placed in the top eight bits and shifted out through the
                // polynomial, so checksum() can advance a byte per lookup.
                auto value = i << 24;

                for (int bit = 0; bit < 8; ++bit)
                    value = (value & 0x80000000u) != 0 ? (value << 1) ^ 0x04C11DB7u : value << 1;

                table[i] = value;
            }

            return table;
        }

        constexpr auto checksumTable = makeChecksumTable();

        void putLittleEndian (uint8_t* destination, uint64_t value, int bytes)
        {
            for (int i = 0; i < bytes; ++i)
                destination[i] = (uint8_t) (value >> (8 * i));
        }
    }

    OggPageWriter::OggPageWriter (juce::OutputStream& destination)
        : stream (destination), serialNumber ((uint32_t) juce::Random::getSystemRandom().nextInt())
    {
    }

    void OggPageWriter::queuePacket (const void* data, size_t size)
    {
        queue.emplace_back (data, size);
        queuedBytes += size;
    }

    bool OggPageWriter::flush (int64_t granulePosition, uint8_t headerType, bool force)
    {
        if (queue.empty() && ! force)
            return true;

        std::vector<uint8_t> lacing;

        for (const auto& packet : queue)
        {
            // A size is a run of 255s closed by a smaller value: 600 bytes give 255, 255, 90 and
            // 510 give 255, 255, 0. Without that closing 0 the packet would count as continuing on
            // the next page.
            lacing.insert (lacing.end(), packet.getSize() / 255, (uint8_t) 255);
            lacing.push_back ((uint8_t) (packet.getSize() % 255));
        }

        if (lacing.size() > maximumLacingValues)
            return false;

        std::vector<uint8_t> page ((size_t) pageHeaderBytes);
        std::memcpy (page.data(), "OggS", 4);
        page[4] = 0;
        page[5] = headerType;
        putLittleEndian (page.data() + 6, (uint64_t) granulePosition, 8);
        putLittleEndian (page.data() + 14, serialNumber, 4);
        putLittleEndian (page.data() + 18, sequenceNumber++, 4);
        page[26] = (uint8_t) lacing.size();
        page.insert (page.end(), lacing.begin(), lacing.end());

        for (const auto& packet : queue)
        {
            const auto* bytes = static_cast<const uint8_t*> (packet.getData());
            page.insert (page.end(), bytes, bytes + packet.getSize());
        }

        // Comes last because the sum covers the whole page; its own field still holds the 0 from
        // the vector's initial fill.
        putLittleEndian (page.data() + 22, checksum (page.data(), page.size()), 4);

        queue.clear();
        queuedBytes = 0;
        return stream.write (page.data(), page.size());
    }

    uint32_t OggPageWriter::checksum (const uint8_t* data, size_t size)
    {
        uint32_t crc = 0;

        for (size_t i = 0; i < size; ++i)
            crc = (crc << 8) ^ checksumTable[((crc >> 24) ^ data[i]) & 0xFFu];

        return crc;
    }
}
