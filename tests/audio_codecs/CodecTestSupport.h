/** Shared by the codec tests: a temporary folder per test, the Debian command-line codecs run without a
    shell, whole-file reads through a reader, and an Ogg page parser written from the Ogg format itself. */
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <vector>

namespace quelvora::test
{
    /** A fresh folder, deleted with everything in it when the object goes. */
    class TemporaryFolder
    {
    public:
        TemporaryFolder();
        ~TemporaryFolder();

        juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    private:
        juce::File folder;
    };

    struct ToolResult
    {
        int exitCode = -1;
        juce::String output;
    };

    /** Runs a program with its arguments (no shell) and collects its standard output and error. */
    ToolResult runTool (const juce::StringArray& arguments);

    /** Runs a program and fails the current test unless it exits with 0. */
    juce::String runToolOrFail (const juce::StringArray& arguments);

    /** Every sample of a reader, read through the framework's read call. */
    juce::AudioBuffer<float> readAll (juce::AudioFormatReader& reader);

    /** A file's whole contents. */
    juce::MemoryBlock loadFile (const juce::File& file);

    /** The samples of a WAV file written by the framework's own reader (16/24/32-bit files). */
    juce::AudioBuffer<float> readWav (const juce::File& file);

    /** Normalised cross-correlation of a and b, with b shifted by lag samples. */
    double correlation (const float* a, const float* b, int length, int lag);

    //==============================================================================
    struct OggPage
    {
        uint8_t headerType = 0;
        int64_t granulePosition = 0;
        uint32_t serialNumber = 0;
        uint32_t sequenceNumber = 0;
        uint32_t storedChecksum = 0;
        std::vector<uint8_t> lacingValues;
        std::vector<std::vector<uint8_t>> packets; // only packets that end on this page
        std::vector<uint8_t> bytes;                // the whole page as stored
    };

    /** Splits a file into its pages; fails the test on a page that does not parse. */
    std::vector<OggPage> parseOggPages (const juce::MemoryBlock& data);

    /** Joins pages back into a file. */
    juce::MemoryBlock joinPages (const std::vector<OggPage>& pages);

    /** Rewrites a page's serial or header bytes and its checksum in place, through libogg. */
    void setPageChecksum (OggPage& page);
}
