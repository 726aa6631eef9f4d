/*
 * Runs outside codec programs, loads whole files and readers into memory, and takes Ogg data apart
 * and puts it back together. Failures are recorded in the running test and the functions still
 * return, so a caller may get empty or partial data after one. Ogg data goes through
 * parseOggPages, may be edited in each page's raw bytes, gets its checksum renewed by
 * setPageChecksum, and is then stored again by joinPages.
 */
#include "CodecTestSupport.h"

#include "tests/support/ScannerProcess.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <cmath>

namespace quelvora::test
{
    // Made atomically under a name of its own: test programs run side by side, and a name that was only
    // free when looked at can be taken by another run, whose end then deletes this one's files.
    TemporaryFolder::TemporaryFolder() : folder (makeTemporaryFolder ("quelvora-codec-test").string()) {}

    TemporaryFolder::~TemporaryFolder() { folder.deleteRecursively(); }

    ToolResult runTool (const juce::StringArray& arguments)
    {
        ToolResult result;
        juce::ChildProcess process;

        if (! process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        {
            // The exit code keeps its initial -1, so a program that never started does not look
            // like a success.
            result.output = "could not start " + arguments[0];
            return result;
        }

        // Reading comes before waiting: a child that fills its output pipe blocks until someone
        // reads it. The 60 second limit therefore counts only from the end of the output.
        result.output = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);
        result.exitCode = (int) process.getExitCode();
        return result;
    }

    juce::String runToolOrFail (const juce::StringArray& arguments)
    {
        const auto result = runTool (arguments);
        EXPECT_EQ (result.exitCode, 0) << arguments.joinIntoString (" ") << "\n" << result.output;
        return result.output;
    }

    juce::AudioBuffer<float> readAll (juce::AudioFormatReader& reader)
    {
        juce::AudioBuffer<float> buffer ((int) reader.numChannels, (int) reader.lengthInSamples);
        EXPECT_TRUE (reader.read (&buffer, 0, buffer.getNumSamples(), 0, true, true));
        return buffer;
    }

    juce::MemoryBlock loadFile (const juce::File& file)
    {
        juce::MemoryBlock data;
        EXPECT_TRUE (file.loadFileAsData (data)) << file.getFullPathName();
        return data;
    }

    juce::AudioBuffer<float> readWav (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        // The format takes over the released stream, and true makes it delete the stream if no
        // reader can be made.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

        if (reader == nullptr)
        {
            ADD_FAILURE() << "not a readable WAV file: " << file.getFullPathName();
            return {};
        }

        return readAll (*reader);
    }

    // Pairs a[i] with b[i + lag], so a positive lag finds b running late. Both energies cover only
    // the overlap: with length 5 and lag 2, only i = 0 to 2 count. Silence on either side gives 0
    // instead of a division by zero.
    double correlation (const float* a, const float* b, int length, int lag)
    {
        double sum = 0, energyA = 0, energyB = 0;

        for (int i = 0; i < length; ++i)
        {
            const auto j = i + lag;
            if (j < 0 || j >= length)
                continue;

            sum += (double) a[i] * b[j];
            energyA += (double) a[i] * a[i];
            energyB += (double) b[j] * b[j];
        }

        return energyA > 0 && energyB > 0 ? sum / std::sqrt (energyA * energyB) : 0.0;
    }

    //==============================================================================
    std::vector<OggPage> parseOggPages (const juce::MemoryBlock& data)
    {
        std::vector<OggPage> pages;
        const auto* bytes = static_cast<const uint8_t*> (data.getData());
        const auto size = data.getSize();
        size_t position = 0;
        // Lives outside the page loop because a packet can continue on the next page.
        std::vector<uint8_t> pending;

        while (position < size)
        {
            if (size - position < 27 || std::memcmp (bytes + position, "OggS", 4) != 0)
            {
                ADD_FAILURE() << "no Ogg page at byte " << position;
                break;
            }

            const auto* header = bytes + position;
            OggPage page;
            page.headerType = header[5];

            // The position is little-endian, so the loop starts at its highest byte: 0x80, 0x04
            // and six zeros give (4 << 8) | 0x80 = 1152.
            for (int i = 7; i >= 0; --i)
                page.granulePosition = (int64_t) (((uint64_t) page.granulePosition << 8) | header[6 + i]);

            page.serialNumber = juce::ByteOrder::littleEndianInt (header + 14);
            page.sequenceNumber = juce::ByteOrder::littleEndianInt (header + 18);
            page.storedChecksum = juce::ByteOrder::littleEndianInt (header + 22);
            const auto segments = (size_t) header[26];
            page.lacingValues.assign (header + 27, header + 27 + segments);

            size_t bodySize = 0;
            for (auto value : page.lacingValues)
                bodySize += value;

            const auto pageSize = 27 + segments + bodySize;

            if (position + pageSize > size)
            {
                ADD_FAILURE() << "page at byte " << position << " runs past the end";
                break;
            }

            const auto* body = header + 27 + segments;
            size_t offset = 0;

            for (auto value : page.lacingValues)
            {
                pending.insert (pending.end(), body + offset, body + offset + value);
                offset += value;

                // A value of 255 means the packet goes on. 600 bytes are stored as 255, 255, 90,
                // and 510 bytes need a closing 0: 255, 255, 0.
                if (value < 255)
                {
                    page.packets.push_back (pending);
                    pending.clear();
                }
            }

            page.bytes.assign (header, header + pageSize);
            pages.push_back (std::move (page));
            position += pageSize;
        }

        return pages;
    }

    // Only the raw bytes are written; changes to the parsed fields have no effect here.
    juce::MemoryBlock joinPages (const std::vector<OggPage>& pages)
    {
        juce::MemoryBlock data;
        for (const auto& page : pages)
            data.append (page.bytes.data(), page.bytes.size());
        return data;
    }

    // Call it after editing page.bytes, which must hold a complete header. The view points into
    // those bytes, so libogg writes the new checksum straight into them. Of the parsed fields,
    // only storedChecksum is refreshed.
    void setPageChecksum (OggPage& page)
    {
        const auto headerSize = 27 + (size_t) page.bytes[26];
        ogg_page view { page.bytes.data(), (long) headerSize, page.bytes.data() + headerSize,
                        (long) (page.bytes.size() - headerSize) };
        ogg_page_checksum_set (&view);
        page.storedChecksum = juce::ByteOrder::littleEndianInt (page.bytes.data() + 22);
    }
}
