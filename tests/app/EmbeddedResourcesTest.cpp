// The embedded resource table: names, order, lookup by name (including hash collisions), and that
// every file is of the kind its name promises.
#include <BinaryData.h>

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace
{
    // Selects the branch of checks in EveryResourceIsOfItsKind. The two picture kinds differ only
    // in the colour type expected in the PNG header, the two font kinds only in the four signature
    // bytes.
    enum class Kind { pngRgba, pngRgb, trueType, openTypeCff, wav, gzipTsv };

    // Rows are filled by position, and the defaults let a row stop after the last value its kind
    // needs. A sound cue therefore writes 0, 0 for the picture size before its duration.
    struct Expected
    {
        const char* resourceName;
        const char* fileName;
        Kind kind;
        int width = 0, height = 0; // pictures: pixel size
        double seconds = 0;        // sound cues: duration
        int rows = 0, columns = 0; // word lists
    };

    // The order is part of the expectation: rows are compared by index with namedResourceList, so
    // a new resource needs its row at the same position.
    const Expected table[] = {
        { "QuelvoraDAWsplashpng_png", "QuelvoraDAW-splash-png.png", Kind::pngRgb, 1672, 941 },
        { "BEYAZa2_png", "BEYAZa2.png", Kind::pngRgba, 1226, 1048 },
        { "BEYAZz_png", "BEYAZz.png", Kind::pngRgba, 1091, 454 },
        { "DigitTech7Regular_ttf", "DigitTech7-Regular.ttf", Kind::trueType },
        { "NotoSansMedium_ttf", "NotoSans-Medium.ttf", Kind::trueType },
        { "CarlitoRegular_ttf", "Carlito-Regular.ttf", Kind::trueType },
        // Debian's Inter is OpenType with CFF outlines, kept under the table's ".ttf" names.
        { "InterRegular_ttf", "Inter-Regular.ttf", Kind::openTypeCff },
        { "InterSemiBold_ttf", "Inter-SemiBold.ttf", Kind::openTypeCff },
        { "InterBold_ttf", "Inter-Bold.ttf", Kind::openTypeCff },
        { "Bravura_otf", "Bravura.otf", Kind::openTypeCff },
        { "knob_light_png", "knob_light.png", Kind::pngRgba, 512, 512 },
        { "knob_dark_png", "knob_dark.png", Kind::pngRgba, 512, 512 },
        { "knob_metal_png", "knob_metal.png", Kind::pngRgba, 512, 512 },
        { "fader_light_png", "fader_light.png", Kind::pngRgba, 256, 384 },
        { "fader_dark_png", "fader_dark.png", Kind::pngRgba, 256, 384 },
        { "surface_matte_png", "surface_matte.png", Kind::pngRgba, 512, 512 },
        { "surface_brushed_png", "surface_brushed.png", Kind::pngRgba, 512, 512 },
        { "emblem_soft_png", "emblem_soft.png", Kind::pngRgba, 384, 384 },
        { "knob2_dark_png", "knob2_dark.png", Kind::pngRgba, 512, 512 },
        { "knob2_light_png", "knob2_light.png", Kind::pngRgba, 512, 512 },
        { "overlay_module_png", "overlay_module.png", Kind::pngRgba, 512, 512 },
        { "overlay_screen_png", "overlay_screen.png", Kind::pngRgba, 512, 512 },
        { "overlay_key_png", "overlay_key.png", Kind::pngRgba, 512, 256 },
        { "overlay_socket_png", "overlay_socket.png", Kind::pngRgba, 512, 512 },
        { "overlay_slot_png", "overlay_slot.png", Kind::pngRgba, 120, 464 },
        { "overlay_tray_png", "overlay_tray.png", Kind::pngRgba, 512, 512 },
        { "quelvora_project_open_wav", "quelvora_project_open.wav", Kind::wav, 0, 0, 1.15 },
        { "quelvora_render_complete_wav", "quelvora_render_complete.wav", Kind::wav, 0, 0, 0.85 },
        { "rhyme_en_tsv_gz", "rhyme_en.tsv.gz", Kind::gzipTsv, 0, 0, 0, 45904, 4 },
        { "rhyme_tr_tsv_gz", "rhyme_tr.tsv.gz", Kind::gzipTsv, 0, 0, 0, 26316, 2 },
    };

    // PNG header numbers have their high byte first: 00 00 06 88 is 1672. Each byte is widened
    // before the shift, since a promoted int could not hold a top byte above 0x7f shifted by 24.
    std::uint32_t bigEndian32 (const unsigned char* p)
    {
        return (std::uint32_t (p[0]) << 24) | (std::uint32_t (p[1]) << 16) | (std::uint32_t (p[2]) << 8) | p[3];
    }

    // WAV numbers have their low byte first: 80 BB 00 00 is 48000.
    std::uint32_t littleEndian32 (const unsigned char* p)
    {
        return (std::uint32_t (p[3]) << 24) | (std::uint32_t (p[2]) << 16) | (std::uint32_t (p[1]) << 8) | p[0];
    }

    std::uint16_t littleEndian16 (const unsigned char* p) { return std::uint16_t (p[0] | (p[1] << 8)); }

    /** The lookup hash, written out independently: bytes read as signed 8-bit numbers, wrapping at 32 bits. */
    std::uint32_t nameHash (const std::string& name)
    {
        std::uint32_t hash = 0;
        // The cast to int8_t gives the same hash whether plain char is signed or not. Byte 0xeb
        // adds -21, which becomes 0xffffffeb, and the unsigned sum wraps without undefined
        // behaviour.
        for (char c : name)
            hash = 31u * hash + std::uint32_t (std::int32_t (static_cast<std::int8_t> (c)));
        return hash;
    }

    // Example: "QuelvoraDAW-splash-png.png" becomes "QuelvoraDAWsplashpng_png". Every dot is
    // replaced, so "rhyme_en.tsv.gz" becomes "rhyme_en_tsv_gz".
    juce::String fileNameToResourceName (const juce::String& fileName)
    {
        return fileName.replaceCharacter ('.', '_').removeCharacters ("-");
    }

    juce::StringArray tsvRows (const char* data, int size)
    {
        // The false means the bytes are not copied, so data must stay valid until the text has
        // been read.
        juce::MemoryInputStream compressed (data, (size_t) size, false);
        // The false leaves ownership with the local stream above, which must not be deleted by the
        // decompressor. The format has to be named because the default expects a zlib header, not
        // a gzip one.
        juce::GZIPDecompressorInputStream text (&compressed, false, juce::GZIPDecompressorInputStream::gzipFormat);
        const auto all = text.readEntireStreamAsString();
        // EXPECT is used here because the fatal ASSERT forms return without a value and do not
        // compile in a function that returns one.
        EXPECT_TRUE (all.endsWith ("\n"));
        EXPECT_FALSE (all.containsChar ('\r'));
        // The final newline is cut off first; otherwise fromLines would add an empty last row and
        // the row count would be one too high.
        return juce::StringArray::fromLines (all.upToLastOccurrenceOf ("\n", false, false));
    }

    // Samples every second pixel in both directions and skips any that is not fully opaque, so
    // soft edges and the transparent ground do not shift the mean. The result lies between 0 and
    // 1.
    float meanBrightnessOfOpaquePixels (const juce::Image& image)
    {
        double sum = 0;
        int count = 0;
        for (int y = 0; y < image.getHeight(); y += 2)
            for (int x = 0; x < image.getWidth(); x += 2)
                if (const auto pixel = image.getPixelAt (x, y); pixel.getAlpha() == 255)
                {
                    sum += pixel.getBrightness();
                    ++count;
                }
        // An image without opaque samples, including a null image of size 0, gives 0 instead of a
        // division by zero.
        return count > 0 ? float (sum / count) : 0.0f;
    }

    // An unknown name and data that cannot be decoded both end in a null image, which callers can
    // detect with isValid.
    juce::Image resourceImage (const char* name)
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (name, size);
        return data != nullptr ? juce::ImageFileFormat::loadFrom (data, (size_t) size) : juce::Image();
    }
}

TEST (EmbeddedResources, ListsEveryResourceInOrderWithItsFileName)
{
    // Must be fatal: the loop below runs to the size of the embedded list and would index past the
    // end of table if that list were longer.
    ASSERT_EQ (BinaryData::namedResourceListSize, (int) std::size (table));

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        SCOPED_TRACE (table[i].resourceName);
        EXPECT_STREQ (BinaryData::namedResourceList[i], table[i].resourceName);
        EXPECT_STREQ (BinaryData::originalFilenames[i], table[i].fileName);
        // The build names each resource by its file: "." turned into "_" and "-" dropped.
        EXPECT_EQ (fileNameToResourceName (BinaryData::originalFilenames[i]), BinaryData::namedResourceList[i]);
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (table[i].resourceName), table[i].fileName);
    }
}

TEST (EmbeddedResources, EveryResourceIsOfItsKind)
{
    for (const auto& expected : table)
    {
        SCOPED_TRACE (expected.resourceName);
        // Starts at an impossible size, so a lookup that left it untouched would fail the size
        // check below.
        int size = -1;
        const auto* data = BinaryData::getNamedResource (expected.resourceName, size);
        ASSERT_NE (data, nullptr);
        // The furthest fixed header read below is the WAV data length in bytes 40 to 43, so more
        // than 44 bytes keeps all of them in range.
        ASSERT_GT (size, 44);
        const auto* bytes = reinterpret_cast<const unsigned char*> (data);

        switch (expected.kind)
        {
            case Kind::pngRgba:
            case Kind::pngRgb:
            {
                ASSERT_EQ (std::memcmp (bytes, "\x89PNG\r\n\x1a\n", 8), 0);
                // The 8-byte signature is followed by a 4-byte chunk length, which puts the first
                // chunk's type at 12, its width at 16 and its height at 20.
                ASSERT_EQ (std::memcmp (bytes + 12, "IHDR", 4), 0);
                EXPECT_EQ ((int) bigEndian32 (bytes + 16), expected.width);
                EXPECT_EQ ((int) bigEndian32 (bytes + 20), expected.height);
                EXPECT_EQ (bytes[24], 8); // bits per channel
                // In PNG, colour type 6 is RGB with alpha and 2 is RGB without.
                EXPECT_EQ (bytes[25], expected.kind == Kind::pngRgba ? 6 : 2);
                // Decoding goes beyond the header: if the picture data could not be read, the
                // image would be null and its width 0.
                const auto image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
                EXPECT_EQ (image.getWidth(), expected.width);
                EXPECT_EQ (image.getHeight(), expected.height);
                break;
            }
            case Kind::trueType:
            case Kind::openTypeCff:
            {
                // The TrueType signature begins with a zero byte, so it has to be compared with
                // memcmp and a length; a string comparison would stop at once.
                const char* signature = expected.kind == Kind::trueType ? "\x00\x01\x00\x00" : "OTTO";
                EXPECT_EQ (std::memcmp (bytes, signature, 4), 0);
                // A real font of its kind, not just a header.
                const auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
                ASSERT_NE (typeface, nullptr);
                EXPECT_TRUE (typeface->getName().isNotEmpty());
                break;
            }
            case Kind::wav:
            {
                ASSERT_EQ (std::memcmp (bytes, "RIFF", 4), 0);
                ASSERT_EQ (std::memcmp (bytes + 8, "WAVEfmt ", 8), 0);
                EXPECT_EQ (littleEndian16 (bytes + 20), 1);      // PCM
                EXPECT_EQ (littleEndian16 (bytes + 22), 2);      // stereo
                EXPECT_EQ (littleEndian32 (bytes + 24), 48000u); // sample rate
                EXPECT_EQ (littleEndian16 (bytes + 34), 16);     // bits per sample
                // Data at offset 36 means it directly follows a 16-byte format block, with no
                // other chunk in between. The length read at 40 relies on that.
                ASSERT_EQ (std::memcmp (bytes + 36, "data", 4), 0);
                // A frame is two channels of two bytes. The 1.15 second cue thus has 55200 frames,
                // or 220800 bytes; the tolerance below allows 48 frames either way.
                const auto frames = littleEndian32 (bytes + 40) / 4;
                EXPECT_NEAR (frames / 48000.0, expected.seconds, 0.001);
                break;
            }
            case Kind::gzipTsv:
            {
                // 1f 8b are the two bytes that open every gzip stream.
                EXPECT_EQ (bytes[0], 0x1f);
                EXPECT_EQ (bytes[1], 0x8b);
                const auto rows = tsvRows (data, size);
                EXPECT_EQ (rows.size(), expected.rows);
                // Empty fields between tabs still count as columns. FAIL leaves the test at the
                // first bad row, so a broken list does not print thousands of messages.
                for (const auto& row : rows)
                    if (juce::StringArray::fromTokens (row, "\t", "").size() != expected.columns)
                        FAIL() << "row with the wrong number of columns: " << row;
                break;
            }
        }
    }
}

TEST (EmbeddedResources, EnglishRhymesCarryPronunciations)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource ("rhyme_en_tsv_gz", size);
    const auto rows = tsvRows (data, size);
    // One known row pins the column layout that the loop below relies on.
    EXPECT_TRUE (rows.contains ("aback\t2\t3\tAE K"));

    // The vowels carry no stress digits, so a phoneme written "AE1" would not match.
    const juce::StringArray arpabetVowels { "AA", "AE", "AH", "AO", "AW", "AY", "EH", "ER", "EY", "IH", "IY", "OW", "OY", "UH", "UW" };
    for (const auto& row : rows)
    {
        const auto columns = juce::StringArray::fromTokens (row, "\t", "");
        ASSERT_EQ (columns.size(), 4) << row;
        // getIntValue gives 0 for text that is not a number, so this rejects such text as well as
        // zero.
        EXPECT_GE (columns[1].getIntValue(), 1) << row;
        const auto phonemes = juce::StringArray::fromTokens (columns[3], " ", "");
        ASSERT_FALSE (phonemes.isEmpty()) << row;
        // The last column has to start with a vowel, as "AE K" does for "aback".
        ASSERT_TRUE (arpabetVowels.contains (phonemes[0])) << row;
    }
}

TEST (EmbeddedResources, StudioArtLooksLikeLitObjectsInDarkAndLightVariants)
{
    // Knob bodies, fader caps and the socket ring are objects on a transparent ground.
    for (const auto* name : { "knob_light_png", "knob_dark_png", "knob2_light_png", "knob2_dark_png", "fader_light_png",
                              "fader_dark_png", "overlay_socket_png", "overlay_slot_png", "BEYAZa2_png" })
    {
        SCOPED_TRACE (name);
        const auto image = resourceImage (name);
        ASSERT_TRUE (image.isValid());
        // The corner shows the ground and the centre the object, so a picture flattened onto a
        // background fails here.
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2).getAlpha(), 255);
    }

    const std::pair<const char*, const char*> variants[] = {
        { "knob_light_png", "knob_dark_png" }, { "knob2_light_png", "knob2_dark_png" }, { "fader_light_png", "fader_dark_png" }
    };
    // The margin is 0.3 on a scale of 0 to 1: a dark variant averaging 0.25 needs a light one
    // above 0.55.
    for (const auto& [light, dark] : variants)
        EXPECT_GT (meanBrightnessOfOpaquePixels (resourceImage (light)), meanBrightnessOfOpaquePixels (resourceImage (dark)) + 0.3f)
            << light;

    // The logo mark is white on alpha.
    const auto logo = resourceImage ("BEYAZa2_png");
    EXPECT_GT (meanBrightnessOfOpaquePixels (logo), 0.95f);
}

TEST (EmbeddedResources, LooksUpByResourceNameOnly)
{
    int size = -1;
    const auto* data = BinaryData::getNamedResource ("knob_light_png", size);
    // Compares addresses: the lookup hands out the embedded array itself, not a copy.
    ASSERT_EQ (data, BinaryData::knob_light_png);
    EXPECT_EQ (size, BinaryData::knob_light_pngSize);
    EXPECT_EQ (std::memcmp (data, "\x89PNG\r\n\x1a\n", 8), 0);

    // In turn: the file name instead of the resource name, an empty name, a null pointer and a
    // name in the wrong case.
    for (const char* missing : { "knob_light.png", "", static_cast<const char*> (nullptr), "knob_light_PNG" })
    {
        SCOPED_TRACE (missing == nullptr ? "(no name)" : missing);
        // A nonzero start value shows that a failed lookup resets the size itself.
        size = 1234;
        EXPECT_EQ (BinaryData::getNamedResource (missing, size), nullptr);
        EXPECT_EQ (size, 0);
    }
}

TEST (EmbeddedResources, ANameWithTheSameHashAnswersThatResource)
{
    // Raising one character by 1 and lowering the next by 31 keeps 31 * h + c unchanged. The second
    // name ends in a byte above 0x7f, which collides only when bytes count as signed.
    const std::string original = "knob_light_png";
    // The original ends in "ng", 110 and 103. "oH" is 111 and 72, so +1 and -31. "r" is 114, or
    // +4, which needs 103 - 124 = -21, and that is 0xeb as a signed byte.
    const std::string collisions[] = { "knob_light_poH", "knob_light_pr\xeb" };

    for (const auto& other : collisions)
    {
        ASSERT_NE (other, original);
        // Confirms the pair really collides before the lookup is judged by it.
        ASSERT_EQ (nameHash (other), nameHash (original));
        int size = 0;
        EXPECT_EQ (BinaryData::getNamedResource (other.c_str(), size), BinaryData::knob_light_png);
        EXPECT_EQ (size, BinaryData::knob_light_pngSize);
    }

    // The same byte read as unsigned would collide instead with this name, which must not be found.
    const std::string unsignedOnly = "knob_light_pm\x86";
    // Rules out a chance collision with any other resource, which would make the lookup below
    // succeed for an unrelated reason.
    for (const auto& expected : table)
        ASSERT_NE (nameHash (unsignedOnly), nameHash (expected.resourceName));
    int size = 1;
    EXPECT_EQ (BinaryData::getNamedResource (unsignedOnly.c_str(), size), nullptr);
    EXPECT_EQ (size, 0);
}

TEST (EmbeddedResources, OriginalFileNameNeedsTheExactResourceName)
{
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("InterBold_ttf"), "Inter-Bold.ttf");

    // The last name collides with "knob_light_png" and is accepted by getNamedResource, but this
    // lookup compares the text and turns it down. The others differ by suffix, case, file name
    // form or a trailing space.
    for (const auto* name : { "InterBold", "interbold_ttf", "Inter-Bold.ttf", "InterBold_ttf ", "knob_light_poH" })
        EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename (name), nullptr) << name;
}
