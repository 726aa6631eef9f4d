/*
 * Reads MP3 through libmpg123 as 32-bit float, with random access built from forward decoding
 * alone. A successful openStream starts the decoder three times from the beginning: to learn the
 * format and whether to trim, to count the samples by decoding the whole stream, and to stand
 * ready for reading. readSamples then carries on from decodePosition, or reopens the decoder when
 * asked for something earlier. The decoder pulls its bytes through readCallback and seekCallback,
 * and the cancel predicate is polled along the way. The decode buffer is charged to a byte budget
 * that can be shared.
 */
#include "audio_codecs/QuelvoraGaplessMp3Reader.h"

#include <mpg123.h>

#include <climits>
#include <cstring>
#include <limits>

namespace
{
    constexpr int maximumChannels = 2;
    // Room for chunkFrames stereo frames. decodeChunk relies on this size, and startDecoder
    // refuses more than two channels, so a full chunk fits.
    constexpr size_t decodeBufferBytes = (size_t) QuelvoraGaplessMp3Reader::chunkFrames * maximumChannels * sizeof (float);
    // The stream's read takes its count as an int, so larger requests are cut to this and answered
    // with fewer bytes.
    constexpr size_t largestStreamRead = (size_t) INT_MAX;

    // The frame index serves seeking inside libmpg123, which this reader never does; a fixed size keeps
    // it from growing with the file.
    constexpr long decoderIndexEntries = 1000;

    bool libraryReady()
    {
        // A static local is initialised once even when several threads arrive together, and a
        // failed start is remembered as well.
        static const bool ready = mpg123_init() == MPG123_OK;
        return ready;
    }

    // Sits directly in front of each block handed out and remembers its size, so that release can
    // give back exactly what allocate charged. The second field fills the header to 16 bytes,
    // which keeps a 16-byte alignment from malloc intact for the caller's data.
    struct BlockHeader
    {
        uint64_t size;
        uint64_t unused;
    };

    static_assert (sizeof (BlockHeader) == QuelvoraMp3AllocationBudget::headerBytes);
}

//==============================================================================
bool QuelvoraMp3AllocationBudget::hasRoomFor (size_t size, size_t& blockBytes)
{
    // Tested before the sum is formed, so that adding the header can neither wrap around nor
    // exceed what the signed counters hold.
    if (size > std::numeric_limits<size_t>::max() - (size_t) headerBytes
        || size + (size_t) headerBytes > (size_t) std::numeric_limits<int64_t>::max())
    {
        ++refusals;
        return false;
    }

    blockBytes = size + (size_t) headerBytes;

    // The header counts against the limit too: with a limit of 1000 and 900 used, a request for 90
    // needs 106 and is refused. Testing used > limit first keeps the subtraction from going
    // negative.
    if (used > limit || limit - used < (int64_t) blockBytes)
    {
        ++refusals;
        return false;
    }

    return true;
}

void* QuelvoraMp3AllocationBudget::allocate (size_t size)
{
    size_t blockBytes = 0;

    if (! hasRoomFor (size, blockBytes))
        return nullptr;

    auto* header = static_cast<BlockHeader*> (std::malloc (blockBytes));

    // Nothing has been charged yet, so a failed malloc leaves used as it was; it does not count as
    // a refusal either.
    if (header == nullptr)
        return nullptr;

    header->size = size;
    used += (int64_t) blockBytes;
    peak = std::max (peak, used);
    return header + 1;
}

void* QuelvoraMp3AllocationBudget::resize (void* block, size_t size)
{
    if (block == nullptr)
        return allocate (size);

    if (size == 0)
    {
        release (block);
        return nullptr;
    }

    auto* oldHeader = static_cast<BlockHeader*> (block) - 1;
    const auto oldSize = (size_t) oldHeader->size;
    // Old and new block are both charged until the copy is done, so resizing from 100 to 200 bytes
    // needs 216 free on top of the 116 already held, and even shrinking needs room for the new
    // block. If there is none, the old block stays valid and still belongs to the caller, as with
    // realloc.
    auto* newBlock = allocate (size);

    if (newBlock == nullptr)
        return nullptr;

    std::memcpy (newBlock, block, std::min (oldSize, size));
    release (block);
    return newBlock;
}

void QuelvoraMp3AllocationBudget::release (void* block)
{
    if (block == nullptr)
        return;

    auto* header = static_cast<BlockHeader*> (block) - 1;
    used -= (int64_t) header->size + headerBytes;
    std::free (header);
}

//==============================================================================
QuelvoraGaplessMp3Format::QuelvoraGaplessMp3Format() : juce::AudioFormat ("Quelvora MP3", juce::StringArray { ".mp3" }) {}

juce::Array<int> QuelvoraGaplessMp3Format::getPossibleSampleRates()
{
    return { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 };
}

juce::Array<int> QuelvoraGaplessMp3Format::getPossibleBitDepths() { return { 32 }; }
bool QuelvoraGaplessMp3Format::canDoStereo() { return true; }
bool QuelvoraGaplessMp3Format::canDoMono() { return true; }
bool QuelvoraGaplessMp3Format::isCompressed() { return true; }

bool QuelvoraGaplessMp3Format::looksLikeMp3 (const uint8_t* firstBytes, int numBytes)
{
    if (numBytes >= 3 && std::memcmp (firstBytes, "ID3", 3) == 0)
        return true;

    // An MPEG audio frame starts with eleven set bits: all of the first byte and the top three of
    // the second. FF FB passes, FF 1B does not.
    return numBytes >= 2 && firstBytes[0] == 0xFF && (firstBytes[1] & 0xE0) == 0xE0;
}

juce::AudioFormatReader* QuelvoraGaplessMp3Format::createReaderFor (juce::InputStream* sourceStream,
                                                                    bool deleteStreamIfOpeningFails)
{
    if (sourceStream == nullptr)
        return nullptr;

    std::unique_ptr<juce::InputStream> stream (sourceStream);
    const auto start = stream->getPosition();
    uint8_t firstBytes[3] = {};
    const auto got = stream->read (firstBytes, 3);

    // The position is put back before the bytes are judged, so a stream refused for its first
    // bytes is left where it was found. A short or failed read is covered by the length tests in
    // looksLikeMp3.
    if (stream->setPosition (start) && looksLikeMp3 (firstBytes, got))
        if (auto reader = QuelvoraGaplessMp3Reader::openStream (stream, {}, {}))
            return reader.release();

    // openStream hands the stream back when it fails, so it is owned here again: it is deleted on
    // return unless the caller wanted to keep it.
    if (! deleteStreamIfOpeningFails)
        stream.release();

    return nullptr;
}

juce::AudioFormatWriter* QuelvoraGaplessMp3Format::createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                                                    const juce::StringPairArray&, int)
{
    return nullptr;
}

//==============================================================================
QuelvoraGaplessMp3Reader::QuelvoraGaplessMp3Reader() : juce::AudioFormatReader (nullptr, "Quelvora MP3")
{
    bitsPerSample = 32;
    usesFloatingPointData = true;
}

QuelvoraGaplessMp3Reader::~QuelvoraGaplessMp3Reader()
{
    // The decoder goes before the buffer it decodes into. Each step copes with a reader whose
    // opening stopped halfway, where the decoder or the buffer is still null.
    closeDecoder();

    if (decoder != nullptr)
        mpg123_delete (decoder);

    if (budget != nullptr)
        budget->release (decodeBuffer);
}

std::unique_ptr<QuelvoraGaplessMp3Reader> QuelvoraGaplessMp3Reader::openStream (
    std::unique_ptr<juce::InputStream>& stream, std::function<bool()> shouldCancel,
    std::shared_ptr<QuelvoraMp3AllocationBudget> sharedBudget)
{
    if (stream == nullptr || ! libraryReady())
        return {};

    std::unique_ptr<QuelvoraGaplessMp3Reader> reader (new QuelvoraGaplessMp3Reader());
    reader->cancel = std::move (shouldCancel);
    reader->budget = sharedBudget != nullptr ? std::move (sharedBudget)
                                             : std::make_shared<QuelvoraMp3AllocationBudget>();
    // The reader owns the stream from here on, since the base class deletes input. The callbacks
    // need input set before the decoder is opened.
    reader->input = stream.release();

    juce::String formatChange;

    const auto opened = [&reader, &formatChange]
    {
        auto& r = *reader;
        r.decodeBuffer = static_cast<float*> (r.budget->allocate (decodeBufferBytes));

        if (r.decodeBuffer == nullptr)
            return false;

        std::memset (r.decodeBuffer, 0, decodeBufferBytes);

        int error = MPG123_OK;
        r.decoder = mpg123_new (nullptr, &error);

        if (r.decoder == nullptr || error != MPG123_OK
            || mpg123_replace_reader_handle (r.decoder, readCallback, seekCallback, nullptr) != MPG123_OK
            || ! r.openDecoder (true))
            return false;

        const auto channels = r.numChannels;
        const auto rate = r.sampleRate;
        // The counting pass has to start from the first byte again, and closing also lets the
        // trimming choice made by openDecoder take effect at the next start.
        r.closeDecoder();

        // The length is what decoding the file delivers, not what a header frame announces: a file cut
        // short delivers less, and two files joined deliver both.
        const auto delivered = r.countDeliveredFrames (formatChange);

        // Cancellation, a change of format and a stream without any audio all end here.
        if (delivered <= 0)
            return false;

        r.lengthInSamples = delivered;
        // The last opening leaves the decoder at sample 0, ready for the first read, and confirms
        // that the format is still the one found at first.
        return r.openDecoder (false) && r.numChannels == channels && r.sampleRate == rate;
    };

    bool ok = false;

    try
    {
        // The stream and the cancel predicate are foreign code and may throw; catching here makes
        // sure that the stream is still handed back below.
        ok = opened();
    }
    catch (...)
    {
        ok = false;
    }

    if (ok)
        return reader;

    if (formatChange.isNotEmpty())
        juce::Logger::writeToLog ("[IMPORT] MP3: " + formatChange);

    // Ownership returns to the caller. input must be cleared before the reader is destroyed, or
    // the base class would delete the stream that was just given back.
    stream.reset (reader->input);
    reader->input = nullptr;
    return {};
}

void QuelvoraGaplessMp3Reader::setCancellation (std::function<bool()> shouldCancel)
{
    // No lock guards the predicate, so it must not be replaced while a read is under way.
    cancel = std::move (shouldCancel);
}

bool QuelvoraGaplessMp3Reader::isCancelled() const
{
    return cancel != nullptr && cancel();
}

bool QuelvoraGaplessMp3Reader::startDecoder (long& rate, int& channels)
{
    if (isCancelled() || ! input->setPosition (0))
        return false;

    // Joined files are one stream: a header frame in the middle starts the gapless trimming of the next
    // part instead of ending the stream.
    mpg123_param (decoder, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_SKIP_ID3V2, 0);
    mpg123_param (decoder, MPG123_REMOVE_FLAGS, MPG123_NO_FRANKENSTEIN, 0);
    // Set or cleared explicitly at each start, because the handle is reused and keeps its flags
    // from the opening before.
    mpg123_param (decoder, trimEncoderGaps ? MPG123_ADD_FLAGS : MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
    mpg123_param (decoder, MPG123_REMOVE_FLAGS, MPG123_AUTO_RESAMPLE | MPG123_PICTURE, 0);
    mpg123_param (decoder, MPG123_INDEX_SIZE, decoderIndexEntries, 0);

    // Every rate, mono or stereo, always 32-bit float.
    mpg123_format_none (decoder);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates (&rates, &rateCount);

    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format (decoder, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);

    // The reader itself is the handle that libmpg123 passes back to readCallback and seekCallback.
    if (mpg123_open_handle (decoder, this) != MPG123_OK)
        return false;

    // Set before the format is checked, so that closeDecoder still closes the handle if that check
    // fails.
    initialised = true;
    decodePosition = 0;

    int encoding = 0;

    // Asking for the format makes libmpg123 read up to the first frame, so a stream without usable
    // MPEG audio fails here.
    if (mpg123_getformat (decoder, &rate, &channels, &encoding) != MPG123_OK
        || rate <= 0 || channels < 1 || channels > maximumChannels || encoding != MPG123_ENC_FLOAT_32)
        return false;

    // Hold the format for the whole stream; a file whose format changes is refused when it is opened
    // (countDeliveredFrames), so reading never meets a change.
    mpg123_format_none (decoder);
    mpg123_format (decoder, rate, channels, MPG123_ENC_FLOAT_32);
    return true;
}

bool QuelvoraGaplessMp3Reader::openDecoder (bool firstOpening)
{
    long rate = 0;
    int channels = 0;

    if (! startDecoder (rate, channels))
        return false;

    // Later openings must find the format already published in numChannels and sampleRate, as
    // callers have sized their buffers by it.
    if (! firstOpening)
        return numChannels == (unsigned int) channels && sampleRate == (double) rate;

    numChannels = (unsigned int) channels;
    sampleRate = (double) rate;

    // Without the LAME header nothing says how much of the decoded audio is the encoder's delay and
    // padding, so nothing is trimmed: libmpg123 would still cut its own decoder delay from a stream
    // whose Xing frame gives a frame count, so it decodes without gapless trimming from here on.
    long encoderDelay = -1;
    mpg123_getstate (decoder, MPG123_ENC_DELAY, &encoderDelay, nullptr);
    // A delay of 0 is a real value from the header and still turns trimming on; the -1 set above
    // means that none was found.
    trimEncoderGaps = encoderDelay >= 0;
    return ! isCancelled();
}

int64_t QuelvoraGaplessMp3Reader::countDeliveredFrames (juce::String& formatChange)
{
    long rate = 0;
    int channels = 0;

    if (! startDecoder (rate, channels))
        return -1;

    // Every format is let through while counting, so that a frame of another rate or channel count
    // announces itself instead of being converted or ending the count.
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates (&rates, &rateCount);

    // Undoes the single format that startDecoder has just fixed.
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format (decoder, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);

    const auto bytesPerFrame = (size_t) channels * sizeof (float);
    int64_t delivered = 0;

    for (;;)
    {
        if (isCancelled())
            return -1;

        off_t frameNumber = 0;
        unsigned char* audio = nullptr;
        size_t bytes = 0;
        const auto result = mpg123_decode_frame (decoder, &frameNumber, &audio, &bytes);
        // Added before the result is looked at, so audio that comes with a final or failing result
        // still counts. A stereo frame of 9216 bytes is 9216 / 8 = 1152 samples per channel.
        delivered += (int64_t) (bytes / bytesPerFrame);

        if (result == MPG123_NEW_FORMAT)
        {
            long newRate = 0;
            int newChannels = 0, encoding = 0;
            mpg123_getformat (decoder, &newRate, &newChannels, &encoding);

            if (newRate != rate || newChannels != channels)
            {
                const auto format = [] (long formatRate, int formatChannels)
                {
                    return juce::String (formatRate) + " Hz " + (formatChannels == 1 ? "mono" : "stereo");
                };

                formatChange = "the format changes from " + format (rate, channels) + " to " + format (newRate, newChannels)
                             + " after " + juce::String (delivered) + " samples; the file is refused.";
                closeDecoder();
                return -1;
            }

            // The same format announced again, as can happen at the start, is no change, and
            // counting goes on.
            continue;
        }

        // The end of the stream and a decoding error both stop the count and keep what was
        // delivered so far, so the length covers only audio that a later pass can deliver again.
        if (result != MPG123_OK)
            break;
    }

    closeDecoder();
    return delivered;
}

void QuelvoraGaplessMp3Reader::closeDecoder()
{
    // Closes the stream but keeps the handle, which the next startDecoder reuses; the destructor
    // deletes it. Calling this twice does no harm, as initialised is cleared.
    if (decoder != nullptr && initialised)
        mpg123_close (decoder);

    initialised = false;
    decodePosition = 0;
}

// Decodes the next frames samples per channel into decodeBuffer, interleaved; frames must not
// exceed chunkFrames, the size of the buffer. False means cancelled, not open or fewer samples
// than asked for.
bool QuelvoraGaplessMp3Reader::decodeChunk (int frames)
{
    if (isCancelled() || ! initialised)
        return false;

    const auto wanted = (size_t) frames * numChannels * sizeof (float);
    auto* bytes = reinterpret_cast<unsigned char*> (decodeBuffer);
    size_t filled = 0;

    while (filled < wanted)
    {
        size_t done = 0;
        const auto result = mpg123_read (decoder, bytes + filled, wanted - filled, &done);
        filled += done;

        // A format announcement is no end of the audio, so the rest is still read. Bytes that came
        // with it were added above.
        if (result == MPG123_NEW_FORMAT)
            continue;

        if (result != MPG123_OK)
            break;
    }

    // Moves on by what was really decoded, even when the chunk falls short, so that decodePosition
    // keeps matching the decoder.
    decodePosition += (int64_t) (filled / (numChannels * sizeof (float)));
    return filled == wanted;
}

bool QuelvoraGaplessMp3Reader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                            juce::int64 startSampleInFile, int numSamples)
{
    if (numDestChannels < 0 || numDestChannels > (int) numChannels || startOffsetInDestBuffer < 0
        || numSamples < 0 || startSampleInFile < 0)
        return false;

    // Silence goes in first, so samples past the end of the file, and those not reached when a
    // read fails, are zero rather than old buffer content. The int pointers hold floats, as
    // usesFloatingPointData tells the caller.
    for (int c = 0; c < numDestChannels; ++c)
        if (destChannels[c] != nullptr)
            std::fill_n (reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer, numSamples, 0.0f);

    if (isCancelled())
        return false;

    if (numSamples == 0 || startSampleInFile >= lengthInSamples)
        return true;

    try
    {
        // The decoder runs forwards only. With decodePosition at 10000 and a request for sample
        // 4000, it is reopened at 0 and 4000 samples are decoded and dropped. The same path
        // recovers after a cancelled read that had already moved past its samples.
        if (startSampleInFile < decodePosition)
        {
            closeDecoder();

            if (! openDecoder (false))
                return false;
        }

        // The last skip is cut to the exact distance, so decoding stops right on the requested
        // sample.
        while (decodePosition < startSampleInFile)
            if (! decodeChunk ((int) std::min ((juce::int64) chunkFrames, startSampleInFile - (juce::int64) decodePosition)))
                return false;

        // With a length of 1000, a request for 300 samples from 900 copies 100 and leaves the
        // other 200 silent.
        const auto total = (int) std::min ((juce::int64) numSamples, lengthInSamples - startSampleInFile);
        const auto channels = (int) numChannels;

        for (int done = 0; done < total;)
        {
            const auto frames = std::min (chunkFrames, total - done);

            // Cancellation is asked again after decoding, so a chunk finished in the meantime is
            // not copied and the read reports failure.
            if (! decodeChunk (frames) || isCancelled())
                return false;

            for (int c = 0; c < numDestChannels; ++c)
            {
                // A null entry means that the caller does not want this channel; the decoder still
                // delivers it, and it is skipped.
                if (destChannels[c] == nullptr)
                    continue;

                auto* destination = reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer + done;

                for (int i = 0; i < frames; ++i)
                    destination[i] = decodeBuffer[i * channels + c];
            }

            done += frames;
        }
    }
    catch (...)
    {
        return false;
    }

    return true;
}

ssize_t QuelvoraGaplessMp3Reader::readCallback (void* handle, void* buffer, size_t bytes)
{
    auto& reader = *static_cast<QuelvoraGaplessMp3Reader*> (handle);

    // An exception must not travel through libmpg123's C code, so it becomes an error result here
    // and in seekCallback. Cancelling works the same way and stops a long decoding call at its
    // next read.
    try
    {
        if (reader.isCancelled())
            return -1;

        const auto got = reader.input->read (buffer, (int) std::min (bytes, largestStreamRead));
        // Zero is passed on as the end of the stream; a negative count becomes the error value.
        return got < 0 ? -1 : (ssize_t) got;
    }
    catch (...)
    {
        return -1;
    }
}

off_t QuelvoraGaplessMp3Reader::seekCallback (void* handle, off_t offset, int origin)
{
    auto& reader = *static_cast<QuelvoraGaplessMp3Reader*> (handle);

    try
    {
        if (reader.isCancelled())
            return -1;

        int64_t base = 0;

        if (origin == SEEK_CUR)
            base = reader.input->getPosition();
        else if (origin == SEEK_END)
            base = reader.input->getTotalLength();
        else if (origin != SEEK_SET)
            return -1;

        int64_t target = 0;

        // A negative base, such as an unknown total length, is refused, as are sums that overflow
        // or fall before the start. SEEK_END with a length of 1000 and an offset of -128 gives
        // 872.
        if (base < 0 || __builtin_add_overflow (base, (int64_t) offset, &target) || target < 0
            || ! reader.input->setPosition (target))
            return -1;

        // Like lseek, the answer is the new absolute position, whichever origin was given.
        return (off_t) target;
    }
    catch (...)
    {
        return -1;
    }
}
