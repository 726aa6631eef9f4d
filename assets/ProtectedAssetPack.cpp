// The pack format: digests, the path rule, the header reader, the decoder of one pack and the
// scrambling window stream that feeds the gzip variant.
#include "assets/QuelvoraProtectedAssets.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cstring>
#include <memory>
#include <optional>

namespace quelvora::QuelvoraProtectedAssets
{
    namespace
    {
        /** Bytes decoded per step through one working buffer, so a pack of any size needs constant memory. */
        constexpr int decodeChunkBytes = 262144;
        constexpr int outputBufferBytes = 16384;

        void logFailure (const juce::String& expectedPath, const juce::String& message)
        {
            juce::Logger::writeToLog ("[ASSETS] " + expectedPath + ": " + message);
        }

        // Reads magicLength bytes without checking, so the caller must have filled the buffer
        // completely first.
        bool isPackMagic (const char* bytes)
        {
            return std::memcmp (bytes, rawMagic, magicLength) == 0 || std::memcmp (bytes, gzipMagic, magicLength) == 0;
        }

        // Hex digits without spaces. This exact text goes into authenticationTag, so changing its
        // form would make every existing pack fail its check.
        juce::String hexOf (const juce::MemoryBlock& digest)
        {
            return juce::String::toHexString (digest.getData(), (int) digest.getSize(), 0);
        }

        // Hashes from the stream's current position to its end, so the stream must not have been
        // read from before.
        juce::String streamDigest (juce::InputStream& in)
        {
            return hexOf (juce::SHA256 (in).getRawData());
        }

        /** The header's path bytes as text; empty when they hold a NUL. The framework's text ends at a
            NUL, so "Assets/a.png", a NUL and anything after it would otherwise pass for "Assets/a.png". */
        juce::String headerPathText (const char* bytes, int length)
        {
            if (std::memchr (bytes, 0, (size_t) length) != nullptr)
                return {};

            return juce::String::fromUTF8 (bytes, length);
        }

        // Covers the ASCII control characters, DEL and the C1 range 0x80 to 0x9f.
        bool isControlCharacter (juce::juce_wchar c)
        {
            constexpr juce::juce_wchar lastC0 = 0x1f, del = 0x7f, firstC1 = 0x80, lastC1 = 0x9f;
            return c <= lastC0 || c == del || (c >= firstC1 && c <= lastC1);
        }
    }

    //==============================================================================
    juce::MemoryBlock digestFor (const juce::String& text)
    {
        // Hashes the UTF-8 bytes of the text without a terminating NUL. Tags and keystreams both
        // come from here, so packs depend on this encoding.
        return juce::SHA256 (text.toUTF8()).getRawData();
    }

    std::unique_ptr<juce::InputStream> openAssetFile (const juce::File& file, files::Links links)
    {
        juce::String refusal;
        // A refusal is logged here, once for all callers; they still have to test the returned
        // stream for null.
        auto stream = files::openFile (file, links, refusal);

        if (refusal.isNotEmpty())
            juce::Logger::writeToLog ("[ASSETS] Refused " + refusal);

        return stream;
    }

    juce::String fileDigest (const juce::File& file, files::Links links)
    {
        // The framework's file digest hashes nothing, and answers all zeros, for a file it cannot open.
        const auto in = openAssetFile (file, links);
        return in != nullptr ? streamDigest (*in) : juce::String();
    }

    // Unlike fileDigest, which hashes a stream, this loads the file into memory, so the limit also
    // bounds the memory used. An empty string means that the file was not read.
    juce::String boundedFileDigest (const juce::File& file, const files::ReadLimit& limit)
    {
        const auto read = files::readFile (file, limit);

        if (read.refusal.isNotEmpty())
            juce::Logger::writeToLog ("[ASSETS] Refused " + read.refusal);

        return read.wasRead() ? hexOf (juce::SHA256 (read.bytes).getRawData()) : juce::String();
    }

    // Since the path is part of the hashed text, the same content under another path has another
    // tag, and a pack cannot be passed off as a different asset by changing its header path alone.
    juce::MemoryBlock authenticationTag (const juce::String& key, const juce::String& contentHexDigest,
                                         const juce::String& assetPath)
    {
        return digestFor (key + contentHexDigest + assetPath);
    }

    // A 32 byte block that the decoder repeats over the payload. It depends on the path, so two
    // assets with equal content are scrambled differently.
    juce::MemoryBlock keystreamFor (const juce::String& key, const juce::String& assetPath)
    {
        return digestFor (key + assetPath);
    }

    // Decides whether a path taken from a header may be joined to an output folder. It tests a
    // copy with forward slashes, so "Assets\..\x" is refused just like "Assets/../x"; the caller's
    // string stays unchanged.
    bool safeAssetPath (const juce::String& path)
    {
        const auto p = path.replaceCharacter ('\\', '/');
        const auto hasControlCharacter = [&p]
        {
            for (auto c = p.getCharPointer(); ! c.isEmpty(); ++c)
                if (isControlCharacter (*c))
                    return true;
            return false;
        };

        // An empty path fails the first test, which is how a header path holding a NUL is turned
        // away. The test for "/.." also refuses harmless names that begin with two dots, such as
        // "Assets/..a". Colons are refused because they can name a drive or an alternate stream on
        // Windows.
        return p.startsWith ("Assets/") && ! p.contains ("../") && ! p.contains ("/..")
               && ! p.startsWithChar ('/') && ! p.containsChar (':') && ! hasControlCharacter();
    }

    //==============================================================================
    bool readProtectedHeader (const juce::File& pack, MountEntry& entry)
    {
        // Reads the fields in file order: magic, path length, path, decoded size, tag. The entry
        // is filled before the checks are complete, so its fields count only when the result is
        // true.
        const auto opened = openAssetFile (pack, files::Links::follow);
        char magic[magicLength];

        if (opened == nullptr || opened->read (magic, magicLength) != magicLength || ! isPackMagic (magic))
            return false;

        auto& in = *opened;

        const auto pathLength = in.readInt();
        // The length comes from the file, so it is bounded before it decides the size of an
        // allocation.
        if (pathLength < 1 || pathLength > maxPathLength)
            return false;

        juce::HeapBlock<char> pathBytes ((size_t) pathLength + 1, true);
        if (in.read (pathBytes, pathLength) != pathLength)
            return false;

        // The checked text is the one that is empty on a NUL, while the entry takes the plain
        // conversion, which would end at the NUL. Both agree whenever the check below passes.
        const auto headerPath = headerPathText (pathBytes, pathLength);
        entry.path = juce::String::fromUTF8 (pathBytes, pathLength);
        entry.size = in.readInt64();
        entry.pack = pack;

        // As an unsigned number a negative size becomes huge, so this one comparison refuses both
        // negative and oversized values.
        if (! safeAssetPath (headerPath) || (juce::uint64) entry.size > (juce::uint64) maxDecodedSize)
            return false;

        char tag[tagLength];
        // The tag's value is dropped; reading it only proves that the header is complete.
        return in.read (tag, tagLength) == tagLength;
    }

    //==============================================================================
    bool extractProtectedFile (const juce::File& pack, const juce::File& outputFolder, const juce::String& expectedPath,
                               juce::int64 expectedSize, const StopCheck& shouldStop, const juce::String& key)
    {
        // Logs the message under the path the caller asked for, not the one in the header, which
        // may be damaged.
        const auto fail = [&expectedPath] (const juce::String& message)
        {
            logFailure (expectedPath, message);
            return false;
        };
        // A stop returns false without a log line, because it is not an error. The partly written
        // output stays on disk, and a later call replaces it when its size or tag does not match.
        const auto stopRequested = [&shouldStop] { return shouldStop && shouldStop(); };

        const auto opened = openAssetFile (pack, files::Links::follow);
        char magic[magicLength];

        if (opened == nullptr || opened->read (magic, magicLength) != magicLength || ! isPackMagic (magic))
            return fail ("cannot open protected payload or invalid magic");

        auto& in = *opened;

        const bool gzipPayload = std::memcmp (magic, gzipMagic, magicLength) == 0;

        const auto pathLength = in.readInt();
        if (pathLength < 1 || pathLength > maxPathLength)
            return fail ("invalid path length");

        juce::HeapBlock<char> pathBytes ((size_t) pathLength + 1, true);
        if (in.read (pathBytes, pathLength) != pathLength)
            return fail ("truncated path");

        const auto headerPath = headerPathText (pathBytes, pathLength);
        // The size and tag are read before anything is compared because the payload starts right
        // after them, and the stream must stand there when decoding begins.
        const auto declaredSize = in.readInt64();

        juce::MemoryBlock storedTag ((size_t) tagLength, true);
        const bool tagComplete = in.read (storedTag.getData(), tagLength) == tagLength;

        // The header must agree with what the caller expects, and the path must also pass the path
        // rule, so an unsafe path is refused even when both sides name it.
        if (headerPath != expectedPath || ! safeAssetPath (headerPath) || declaredSize != expectedSize
            || (juce::uint64) declaredSize > (juce::uint64) maxDecodedSize || ! tagComplete)
            return fail ("manifest/header mismatch");

        const auto output = outputFolder.getChildFile (headerPath);

        // The output folder is the caller's; the folders below it are the library's own.
        if (! outputFolder.isDirectory())
            outputFolder.createDirectory();

        if (const auto created = createLibraryFolder (outputFolder, output.getParentDirectory()); created.failed())
            return fail ("cannot create cache directory: " + created.getErrorMessage());

        const auto tagOfFile = [&key, &headerPath] (const juce::File& file) -> std::optional<juce::MemoryBlock>
        {
            // A file that cannot be opened has an empty digest. Returning no value keeps that
            // apart from a tag, which could otherwise be computed over the empty text.
            const auto digest = fileDigest (file, files::Links::refuse);
            if (digest.isEmpty())
                return std::nullopt;
            return authenticationTag (key, digest, headerPath);
        };

        // The size is compared first because it is cheap; only a file of the right length is
        // hashed. A match means that an earlier run already decoded this asset, and nothing is
        // written. A symbolic link never counts as a match.
        if (output.existsAsFile() && ! output.isSymbolicLink() && output.getSize() == declaredSize)
            if (const auto existing = tagOfFile (output); existing.has_value() && *existing == storedTag)
                return true;

        // Unlinked, never made writable: a staged file may be a hard link of a published one.
        if (! removeNonFolder (output))
            return fail ("cannot replace partial cache file");

        {
            // The enclosing block closes the stream before the file is opened again for
            // verification.
            juce::FileOutputStream out (output, outputBufferBytes);
            if (! out.openedOk())
                return fail ("cannot open cache output");

            const auto keystream = keystreamFor (key, headerPath);
            const auto* keyBytes = static_cast<const juce::uint8*> (keystream.getData());
            juce::HeapBlock<juce::uint8> buffer ((size_t) decodeChunkBytes);
            auto remaining = declaredSize;

            if (! gzipPayload)
            {
                juce::int64 offset = 0;

                while (remaining > 0)
                {
                    if (stopRequested())
                        return false;

                    // At most one chunk is taken per turn, so the stop check runs at least once
                    // for every 262144 bytes.
                    const auto n = (int) juce::jmin (remaining, (juce::int64) decodeChunkBytes);
                    if (in.read (buffer, n) != n)
                        return fail ("truncated encrypted payload");

                    // The offset carries over from chunk to chunk, so the key position depends on
                    // the place in the payload and not on the chunk size.
                    for (int j = 0; j < n; ++j)
                        buffer[j] ^= keyBytes[(size_t) ((offset + j) % tagLength)];

                    if (! out.write (buffer, (size_t) n))
                        return fail ("cache write failed");

                    offset += n;
                    remaining -= n;
                }
            }
            else
            {
                // The window starts at the first payload byte, so key byte 0 belongs to it, as in
                // the raw variant. The lower bound of 0 covers a stream that reports a total
                // length below the current position.
                const auto base = in.getPosition();
                XorInputStream unscrambled (&in, keystream, base, juce::jmax ((juce::int64) 0, in.getTotalLength() - base));
                // The false leaves ownership of the source with this function. The inflater is
                // declared after the window stream and is therefore destroyed before it.
                juce::GZIPDecompressorInputStream inflated (&unscrambled, false,
                                                            juce::GZIPDecompressorInputStream::gzipFormat, declaredSize);

                while (remaining > 0)
                {
                    if (stopRequested())
                        return false;

                    // The inflater may deliver fewer bytes than asked for, so the loop counts what
                    // arrived; nothing at all before the declared size is reached means the data
                    // ended early.
                    const auto got = inflated.read (buffer, (int) juce::jmin (remaining, (juce::int64) decodeChunkBytes));
                    if (got <= 0)
                        return fail ("truncated compressed payload");

                    if (! out.write (buffer, (size_t) got))
                        return fail ("cache write failed");

                    remaining -= got;
                }

                // Asks for one byte beyond the declared size. Getting it means the content is
                // longer than stated, which the loop above would not notice because it stops at
                // that size.
                juce::uint8 extra = 0;
                if (inflated.read (&extra, 1) > 0)
                    return fail ("compressed payload exceeds manifest size");
            }

            // Bytes still in the stream's buffer reach the disk only now, so a full disk may first
            // show in the status after this call.
            out.flush();
            if (out.getStatus().failed())
                return fail ("cache write failed");
        }

        // The tag is computed from the file as stored, which covers both the decoding and the
        // writing. On a mismatch the file remains, so callers must go by the result and not by its
        // existence.
        const auto written = openAssetFile (output, files::Links::refuse);
        if (written == nullptr)
            return fail ("cannot reopen cache output for verification");

        if (authenticationTag (key, streamDigest (*written), headerPath) != storedTag)
            return fail ("decrypted payload authentication mismatch");

        return true;
    }

    //==============================================================================
    XorInputStream::XorInputStream (juce::InputStream* sourceStream, const juce::MemoryBlock& keyBytes,
                                    juce::int64 windowBase, juce::int64 windowLength)
        : source (sourceStream), key (keyBytes), base (windowBase), total (windowLength)
    {
    }

    XorInputStream::~XorInputStream() = default;

    juce::int64 XorInputStream::getTotalLength() { return total; }
    juce::int64 XorInputStream::getPosition() { return position; }

    bool XorInputStream::isExhausted()
    {
        return position >= total || source->isExhausted();
    }

    int XorInputStream::read (void* destBuffer, int maxBytesToRead)
    {
        // An empty key would make the modulo below divide by zero, so it reads as the end of the
        // stream.
        if (maxBytesToRead <= 0 || position >= total || source->isExhausted() || key.isEmpty())
            return 0;

        // Keeps the read inside the window, even when the source holds more bytes after it.
        const auto wanted = (int) juce::jmin ((juce::int64) maxBytesToRead, total - position);
        const auto got = source->read (destBuffer, wanted);
        if (got <= 0)
            return 0;

        auto* bytes = static_cast<juce::uint8*> (destBuffer);
        const auto* keyBytes = static_cast<const juce::uint8*> (key.getData());
        const auto keySize = (juce::int64) key.getSize();

        // With a 32 byte key, position 40 uses key byte 8. Counting from the window's start gives
        // the same result however the reader splits its requests.
        for (int j = 0; j < got; ++j)
            bytes[j] ^= keyBytes[(size_t) ((position + j) % keySize)];

        position += got;
        return got;
    }

    bool XorInputStream::setPosition (juce::int64 newPosition)
    {
        // Positions are relative to the window: 0 is the base in the source, and values outside
        // the window move to its nearest end.
        const auto clamped = juce::jlimit ((juce::int64) 0, total, newPosition);
        const bool moved = source->setPosition (base + clamped);

        // The position changes only when the source has moved; otherwise the key would be applied
        // out of step with the bytes.
        if (moved)
            position = clamped;

        return moved;
    }
}
