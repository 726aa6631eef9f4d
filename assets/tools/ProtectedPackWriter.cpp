/*
 * Builds a protected pack in memory and saves it: magic, path length, path, decoded size, tag,
 * then the payload, gzipped on request and XORed with a keystream made from key and path. The
 * faults in the options are applied at the step they concern, so the rest of the pack stays well
 * formed. Cutting the end comes last, on the finished bytes.
 */
#include "assets/tools/ProtectedPackWriter.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cstring>

namespace quelvora::assetpack
{
    namespace pa = QuelvoraProtectedAssets;

    juce::MemoryBlock makePack (const juce::String& assetPath, const juce::MemoryBlock& content, const PackOptions& options)
    {
        juce::MemoryBlock stored;

        if (options.gzip)
        {
            // Both streams must be closed before stored is read: the gzip stream writes its last
            // bytes when destroyed, and then the memory stream trims the block to its real size.
            // Window bits 31 ask zlib for a gzip wrapper.
            juce::MemoryOutputStream compressed (stored, false);
            juce::GZIPCompressorOutputStream gzip (compressed, 9, 31);
            gzip.write (content.getData(), content.getSize());
        }
        else
        {
            stored = content;
        }

        const auto keystream = pa::keystreamFor (options.key, assetPath);
        auto* bytes = static_cast<juce::uint8*> (stored.getData());
        // The keystream repeats every tagLength bytes: with 32, byte 33 of the payload uses
        // keystream byte 1.
        for (size_t o = 0; o < stored.getSize(); ++o)
            bytes[o] ^= static_cast<const juce::uint8*> (keystream.getData())[o % (size_t) pa::tagLength];

        // Flipped after the XOR, and the tag below comes from the untouched content, so the two no
        // longer agree.
        if (options.flipPayloadByte >= 0 && (size_t) options.flipPayloadByte < stored.getSize())
            bytes[options.flipPayloadByte] ^= 0xff;

        const auto contentDigest = juce::SHA256 (content.getData(), content.getSize()).toHexString();
        const auto tag = pa::authenticationTag (options.key, contentDigest, assetPath);
        const auto pathUtf8 = assetPath.toUTF8();
        const auto headerPath = options.headerPathBytes.value_or (juce::MemoryBlock (pathUtf8.getAddress(), pathUtf8.sizeInBytes() - 1));
        const auto pathBytes = (int) headerPath.getSize();

        juce::MemoryBlock pack;
        {
            juce::MemoryOutputStream out (pack, false);
            char magic[pa::magicLength] = {};
            const auto magicText = options.magic.value_or (options.gzip ? pa::gzipMagic : pa::rawMagic);
            const auto magicUtf8 = magicText.toUTF8();
            // A shorter magic is padded with zeros, a longer one cut; the -1 leaves out the
            // terminator.
            std::memcpy (magic, magicUtf8.getAddress(), juce::jmin (sizeof (magic), magicUtf8.sizeInBytes() - 1));
            out.write (magic, sizeof (magic));
            out.writeInt (options.pathLength.value_or (pathBytes));
            out.write (headerPath.getData(), headerPath.getSize());
            out.writeInt64 (options.declaredSize.value_or ((juce::int64) content.getSize()));
            out.write (tag.getData(), (size_t) juce::jlimit (0, pa::tagLength, options.tagBytes));

            // A shortened tag ends the file there, without payload or trailing bytes. With a full
            // tag and a 3-byte path, the payload starts at 8 + 4 + 3 + 8 + 32 = 55.
            if (options.tagBytes >= pa::tagLength)
            {
                out.write (stored.getData(), stored.getSize());
                for (juce::int64 i = 0; i < options.trailingBytes; ++i)
                    out.writeByte ((char) 0xa5);
            }
        }

        if (options.truncateBy > 0)
            pack.setSize ((size_t) juce::jmax ((juce::int64) 0, (juce::int64) pack.getSize() - options.truncateBy));

        return pack;
    }

    bool writePack (const juce::File& pack, const juce::String& assetPath, const juce::MemoryBlock& content,
                    const PackOptions& options)
    {
        const auto bytes = makePack (assetPath, content, options);
        return pack.getParentDirectory().createDirectory().wasOk() && pack.replaceWithData (bytes.getData(), bytes.getSize());
    }
}
