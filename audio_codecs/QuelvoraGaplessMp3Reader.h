/** The gapless MP3 reader: yields exactly the encoded programme, without the encoder's leading delay and
    trailing padding, as 32-bit floats. Decoding is done by libmpg123, reading from the reader's own input
    stream through custom stream callbacks, with gapless trimming on when the LAME header gives the
    encoder's delay and padding; a file without that header (with or without a Xing/Info frame) keeps
    every decoded frame and is measured by a full counting pass when it is opened. The audio ends where
    the stream changes its rate or channel count, or where a second stream's header frame starts (as in
    joined files): the length ends there too, and opening logs that the file holds more. Reading forward
    decodes in chunks of at most 4096 frames; a read that starts before the decode position restarts the
    decoder from the beginning. A cancel predicate, polled between chunks and inside the stream
    callbacks, stops a long decode from another thread.

    The allocation budget bounds the memory that readers allocate themselves (their decode buffers);
    libmpg123 takes no allocator, so its own working memory stays outside the budget.
*/
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <functional>
#include <memory>

#include <sys/types.h>

struct mpg123_handle_struct;

//==============================================================================
/** A byte budget for readers' allocations. Every block carries a 16-byte header (holding the requested
    size) in front of the caller's bytes, and the header counts against the limit. The counters are plain
    values: readers that share one budget must not decode at the same time. */
class QuelvoraMp3AllocationBudget
{
public:
    static constexpr int64_t defaultLimitBytes = 8 * 1024 * 1024;
    static constexpr int64_t headerBytes = 16;

    explicit QuelvoraMp3AllocationBudget (int64_t limitBytes = defaultLimitBytes) : limit (limitBytes) {}

    /** A block of the given size, or null when the budget has no room (counted as a refusal) or the
        system has no memory (not counted). */
    void* allocate (size_t size);

    /** Moves the block into one of the new size, keeping min(old, new) bytes. A null block allocates;
        size 0 releases and returns null. The new block must fit while the old one is still counted;
        when it does not, the refusal is counted and the old block stays valid. */
    void* resize (void* block, size_t size);

    /** Gives a block back; null is ignored. */
    void release (void* block);

    int64_t getLimit() const { return limit; }
    int64_t getUsed() const { return used; }
    int64_t getPeak() const { return peak; }
    int64_t getRefusals() const { return refusals; }

private:
    bool hasRoomFor (size_t size, size_t& blockBytes);

    int64_t limit;
    int64_t used = 0;
    int64_t peak = 0;
    int64_t refusals = 0;
};

//==============================================================================
/** The MP3 format ("Quelvora MP3", ".mp3") that makes gapless readers for streams that look like MP3. */
class QuelvoraGaplessMp3Format : public juce::AudioFormat
{
public:
    QuelvoraGaplessMp3Format();

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override;
    bool canDoMono() override;
    bool isCompressed() override;

    /** Opens a reader, with its own budget and no cancel predicate, when the stream starts with an ID3 tag
        or a frame sync. */
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;

    /** No writer: this format is for reading only. */
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override;
    using juce::AudioFormat::createWriterFor;

    /** Whether the first bytes of a stream are "ID3" or an MPEG frame sync. */
    static bool looksLikeMp3 (const uint8_t* firstBytes, int numBytes);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelvoraGaplessMp3Format)
};

//==============================================================================
class QuelvoraGaplessMp3Reader : public juce::AudioFormatReader
{
public:
    /** Opens the stream; on success the reader owns it (the pointer is emptied), on failure it stays in the
        pointer. An empty budget makes the reader use one of its own with the default limit. */
    static std::unique_ptr<QuelvoraGaplessMp3Reader> openStream (std::unique_ptr<juce::InputStream>& stream,
                                                                 std::function<bool()> shouldCancel,
                                                                 std::shared_ptr<QuelvoraMp3AllocationBudget> budget);

    ~QuelvoraGaplessMp3Reader() override;

    /** Refuses, with the destination zeroed, when cancelled or when decoding falls short. */
    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    /** Replaces the cancel predicate; an empty function means never cancelled. */
    void setCancellation (std::function<bool()> shouldCancel);

    const QuelvoraMp3AllocationBudget& getBudget() const { return *budget; }

    /** The largest number of frames decoded in one go. */
    static constexpr int chunkFrames = 4096;

private:
    QuelvoraGaplessMp3Reader();

    bool isCancelled() const;
    bool startDecoder (long& rate, int& channels);
    bool openDecoder (bool firstOpening);
    void closeDecoder();

    /** Decodes the whole file once, as reading will, and answers the frames it delivers; -1 when it
        cannot, or when the rate or channel count changes in the file (formatChange then says how). */
    int64_t countDeliveredFrames (juce::String& formatChange);
    bool decodeChunk (int frames);

    static ssize_t readCallback (void* handle, void* buffer, size_t bytes);
    static off_t seekCallback (void* handle, off_t offset, int origin);

    mpg123_handle_struct* decoder = nullptr;
    std::function<bool()> cancel;
    bool initialised = false;
    bool trimEncoderGaps = true; // off once the first opening finds no LAME header
    int64_t decodePosition = 0;
    std::shared_ptr<QuelvoraMp3AllocationBudget> budget;
    float* decodeBuffer = nullptr; // chunkFrames frames of two channels, from the budget

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelvoraGaplessMp3Reader)
};
