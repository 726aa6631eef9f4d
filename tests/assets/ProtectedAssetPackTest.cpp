// The pack format: the known answer, round trips through both writers, the decoder's error table,
// the keep-or-replace rule, stops, the header reader and the scrambling window stream.
#include "tests/assets/ProtectedAssetsTestSupport.h"
#include "tests/support/CapturedLog.h"

#include <juce_cryptography/juce_cryptography.h>

#include <unistd.h>

using namespace quelvora::test;
using namespace quelvora::test::assets;
using quelvora::assetpack::PackOptions;

namespace
{
    const juce::String knobPath ("Assets/UI/knob.png");

    // Sets the key that extract() decodes with. A test that wants a fault changes the returned
    // options afterwards.
    PackOptions options (bool gzip = false)
    {
        PackOptions o;
        o.key = testKey;
        o.gzip = gzip;
        return o;
    }

    // A file that cannot be read gives an empty block, so a comparison with real content fails
    // instead of stopping the test.
    juce::MemoryBlock contentOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block;
    }

    /** Header path bytes that hold the path, a NUL and more: a reader that stops at the NUL sees the path. */
    juce::MemoryBlock pathWithNul (const juce::String& path)
    {
        auto bytes = bytesOf (path);
        // The length is given because the literal begins with a NUL and would count as empty by
        // strlen: one NUL and the five characters of ".tail" make 6.
        bytes.append ("\0.tail", 6);
        return bytes;
    }

    // Passes testKey for every pack, so a pack written with another key must fail its
    // authentication. Without a stop argument the check is empty and the decoding runs to its end.
    bool extract (const juce::File& pack, const juce::File& out, const juce::String& path, juce::int64 size,
                  const pa::StopCheck& stop = {})
    {
        return pa::extractProtectedFile (pack, out, path, size, stop, testKey);
    }
}

TEST (ProtectedAssetPack, KnownAnswerRawPackMatchesThePythonWriterAndDecodes)
{
    ScratchFolder scratch;
    const auto pack = quelvora::assetpack::makePack (knobPath, bytesOf ("hello"), options());

    // The layout adds up as 8 bytes of magic, 4 of path length, 18 of path, 8 of size, 32 of tag
    // and 5 of payload.
    ASSERT_EQ (pack.getSize(), 75u);
    const auto* bytes = static_cast<const char*> (pack.getData());
    EXPECT_EQ (juce::String (bytes, 8), "QPAKF101");
    // The tag follows magic, path length, path and size: 8 + 4 + 18 + 8 = 38. The group size 0
    // gives hex digits without spaces.
    EXPECT_EQ (juce::String::toHexString (bytes + 38, 32, 0), "e0ffe932057d1704e9571a465def0461414917644fec44119b36d107cf673439");

    ASSERT_TRUE ((scratch / "content").replaceWithText ("hello"));
    const auto python = runPythonPack ({ "write", testKey, knobPath, (scratch / "content").getFullPathName(),
                                         (scratch / "python.qpak").getFullPathName() });
    ASSERT_EQ (python.exitCode, 0) << python.output;
    // Equal as whole files, so both writers agree on the header's byte order and on the keystream
    // as well as on the tag.
    EXPECT_EQ (contentOf (scratch / "python.qpak"), pack);

    ASSERT_TRUE ((scratch / "knob.qpak").replaceWithData (pack.getData(), pack.getSize()));
    CapturedLog log;
    ASSERT_TRUE (extract (scratch / "knob.qpak", scratch / "out", knobPath, 5));
    EXPECT_EQ ((scratch / "out/Assets/UI/knob.png").loadFileAsString(), "hello");
    EXPECT_TRUE (log.lines().isEmpty());
}

// 600000 bytes take three decoding chunks, so the keystream offset carries across chunk edges.
class PackRoundTrip : public ::testing::TestWithParam<bool> {};

TEST_P (PackRoundTrip, LargeContentCrossesBothWritersAndReaders)
{
    const bool gzip = GetParam();
    ScratchFolder scratch;
    // With chunks of 262144 bytes this makes two full ones and a last one of 75712, so both a full
    // and a short read are covered.
    const auto content = sampleContent (600000);
    const auto path = juce::String ("Assets/FactorySamples/Drums/kick ") + (gzip ? "gz" : "raw") + ".wav";
    ASSERT_TRUE ((scratch / "content").replaceWithData (content.getData(), content.getSize()));

    // The C++ writer's pack, decoded by this system and by the Python reader.
    ASSERT_TRUE (quelvora::assetpack::writePack (scratch / "cpp.qpak", path, content, options (gzip)));
    // The size passed is that of the decoded content, also for gzip, where the payload in the pack
    // has another length.
    ASSERT_TRUE (extract (scratch / "cpp.qpak", scratch / "cpp", path, 600000));
    EXPECT_EQ (contentOf ((scratch / "cpp").getChildFile (path)), content);

    const auto read = runPythonPack ({ "read", testKey, (scratch / "cpp.qpak").getFullPathName(), (scratch / "python-read").getFullPathName() });
    ASSERT_EQ (read.exitCode, 0) << read.output;
    EXPECT_EQ (contentOf (scratch / "python-read"), content);

    // The Python writer's pack, decoded by this system.
    juce::StringArray write { "write", testKey, path, (scratch / "content").getFullPathName(), (scratch / "python.qpak").getFullPathName() };
    // Raw is the Python writer's default, so only the gzip case needs a flag.
    if (gzip)
        write.add ("--gzip");
    const auto written = runPythonPack (write);
    ASSERT_EQ (written.exitCode, 0) << written.output;
    ASSERT_TRUE (extract (scratch / "python.qpak", scratch / "python", path, 600000));
    EXPECT_EQ (contentOf ((scratch / "python").getChildFile (path)), content);

    // Two gzip writers may compress the same bytes differently and both be right, so only raw
    // packs can be compared byte for byte.
    if (! gzip)
    {
        EXPECT_EQ (contentOf (scratch / "python.qpak"), contentOf (scratch / "cpp.qpak"));
    }
}

// Bool() runs the test with false and true, and the lambda turns these into the names Raw and
// Gzip.
INSTANTIATE_TEST_SUITE_P (RawAndGzip, PackRoundTrip, ::testing::Bool(),
                          [] (const auto& info) { return info.param ? "Gzip" : "Raw"; });

//==============================================================================
namespace
{
    // Objects at this level are set up in the order they are written, so content must come before
    // contentSize, and both before failureCases, which copies the size into its rows.
    const auto content = sampleContent (5000, 7);
    const juce::int64 contentSize = (juce::int64) content.getSize();

    struct FailureCase
    {
        const char* name;
        std::function<void (PackOptions&)> fault;
        const char* expectedPath;   ///< the caller's path; the pack always holds Assets/UI/a.png
        // In most rows this is contentSize, 5000. The two GzipInflates rows put 4999 or 5001 both
        // here and in the header, so the header check passes and the difference shows only while
        // inflating.
        juce::int64 expectedSize;
        const char* message;
        // Last and with a default, so that only the rows whose pack must hold another path need to
        // name one.
        const char* headerPath = "Assets/UI/a.png";
    };

    // Lets GoogleTest print a failing case by its name instead of as raw bytes.
    std::ostream& operator<< (std::ostream& stream, const FailureCase& c) { return stream << c.name; }

    // The rows follow the decoder's path through a pack: magic, path length, path, the header
    // rules, then the payload. Where a rule and not the comparison must refuse, caller and header
    // state the same bad value, as in UnsafeHeaderPath, SizeAboveTheLimit and NegativeSize.
    // PathBeyondTheFile claims 4096 path bytes and cuts payload, tag and size, 5000 + 32 + 8, so
    // the file ends after its 15 real path bytes.
    const FailureCase failureCases[] = {
        { "WrongMagic", [] (PackOptions& o) { o.magic = "QPAKF301"; }, "Assets/UI/a.png", contentSize,
          "cannot open protected payload or invalid magic" },
        { "ShortFile", [] (PackOptions& o) { o.truncateBy = 1000000; }, "Assets/UI/a.png", contentSize,
          "cannot open protected payload or invalid magic" },
        { "PathLengthZero", [] (PackOptions& o) { o.pathLength = 0; }, "Assets/UI/a.png", contentSize, "invalid path length" },
        { "PathLength4097", [] (PackOptions& o) { o.pathLength = 4097; }, "Assets/UI/a.png", contentSize, "invalid path length" },
        { "PathLengthNegative", [] (PackOptions& o) { o.pathLength = -1; }, "Assets/UI/a.png", contentSize, "invalid path length" },
        { "PathBeyondTheFile", [] (PackOptions& o) { o.pathLength = 4096; o.truncateBy = 5000 + 32 + 8; },
          "Assets/UI/a.png", contentSize, "truncated path" },
        { "PathDiffersInCase", [] (PackOptions&) {}, "Assets/UI/A.png", contentSize, "manifest/header mismatch" },
        { "UnsafeHeaderPath", [] (PackOptions&) {}, "Assets/../a.png", contentSize, "manifest/header mismatch", "Assets/../a.png" },
        { "SizeDiffers", [] (PackOptions&) {}, "Assets/UI/a.png", contentSize + 1, "manifest/header mismatch" },
        { "SizeAboveTheLimit", [] (PackOptions& o) { o.declaredSize = ((juce::int64) 1 << 42) + 1; },
          "Assets/UI/a.png", ((juce::int64) 1 << 42) + 1, "manifest/header mismatch" },
        { "NegativeSize", [] (PackOptions& o) { o.declaredSize = -1; }, "Assets/UI/a.png", -1, "manifest/header mismatch" },
        { "ShortTag", [] (PackOptions& o) { o.tagBytes = 31; }, "Assets/UI/a.png", contentSize, "manifest/header mismatch" },
        // Both decode with a valid tag when the reader takes the path as the caller expects it.
        { "HeaderPathCutAtANul", [] (PackOptions& o) { o.headerPathBytes = pathWithNul ("Assets/UI/a.png"); },
          "Assets/UI/a.png", contentSize, "manifest/header mismatch" },
        { "HeaderPathWithANewline", [] (PackOptions&) {}, "Assets/UI/a\nb.png", contentSize, "manifest/header mismatch",
          "Assets/UI/a\nb.png" },
        { "RawPayloadCut", [] (PackOptions& o) { o.truncateBy = 1; }, "Assets/UI/a.png", contentSize, "truncated encrypted payload" },
        { "RawByteFlipped", [] (PackOptions& o) { o.flipPayloadByte = 4000; }, "Assets/UI/a.png", contentSize,
          "decrypted payload authentication mismatch" },
        { "RawAnotherKey", [] (PackOptions& o) { o.key = "another-asset-key-0123456789abcdef"; }, "Assets/UI/a.png", contentSize,
          "decrypted payload authentication mismatch" },
        { "GzipInflatesToMore", [] (PackOptions& o) { o.gzip = true; o.declaredSize = 4999; }, "Assets/UI/a.png", 4999,
          "compressed payload exceeds manifest size" },
        { "GzipInflatesToLess", [] (PackOptions& o) { o.gzip = true; o.declaredSize = 5001; }, "Assets/UI/a.png", 5001,
          "truncated compressed payload" },
        { "GzipStreamCut", [] (PackOptions& o) { o.gzip = true; o.truncateBy = 100; }, "Assets/UI/a.png", contentSize,
          "truncated compressed payload" },
    };

    class PackFailure : public ::testing::TestWithParam<FailureCase> {};
}

TEST_P (PackFailure, IsLoggedInItsOwnWordsAndReturnsFalse)
{
    const auto& c = GetParam();
    ScratchFolder scratch;
    auto o = options();
    // Applied after options() has set the key, so that RawAnotherKey can replace it.
    c.fault (o);
    ASSERT_TRUE (quelvora::assetpack::writePack (scratch / "a.qpak", c.headerPath, content, o));

    CapturedLog log;
    EXPECT_FALSE (extract (scratch / "a.qpak", scratch / "out", c.expectedPath, c.expectedSize));
    // Exactly one line is allowed, and it names the caller's path, not the one in the header:
    // PathDiffersInCase is logged as Assets/UI/A.png.
    EXPECT_EQ (log.lines(), juce::StringArray (juce::String ("[ASSETS] ") + c.expectedPath + ": " + c.message));
}

// The names become part of the test names, so they have to be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P (Table, PackFailure, ::testing::ValuesIn (failureCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (ProtectedAssetPack, MissingPackAndUnwritableOutputsAreReported)
{
    ScratchFolder scratch;
    ASSERT_TRUE (quelvora::assetpack::writePack (scratch / "a.qpak", "Assets/UI/a.png", content, options()));

    CapturedLog log;
    // A missing file gets the same message as a wrong magic, because opening and reading the magic
    // are reported as one step.
    EXPECT_FALSE (extract (scratch / "missing.qpak", scratch / "out", "Assets/UI/a.png", contentSize));

    // A file where the output's folder belongs, and a folder where the output file belongs.
    ASSERT_TRUE ((scratch / "blocked").createDirectory().wasOk());
    // A plain file named Assets stands where a folder is needed, so the folders for the output
    // cannot be created.
    ASSERT_TRUE ((scratch / "blocked/Assets").replaceWithText ("not a folder"));
    EXPECT_FALSE (extract (scratch / "a.qpak", scratch / "blocked", "Assets/UI/a.png", contentSize));
    // Here the folders exist, but a.png is itself a folder, so the failure comes one step later,
    // when the output is opened.
    ASSERT_TRUE ((scratch / "taken/Assets/UI/a.png").createDirectory().wasOk());
    EXPECT_FALSE (extract (scratch / "a.qpak", scratch / "taken", "Assets/UI/a.png", contentSize));

    const auto lines = log.lines();
    // ASSERT and not EXPECT, since the lines are indexed next.
    ASSERT_EQ (lines.size(), 3);
    EXPECT_EQ (lines[0], "[ASSETS] Assets/UI/a.png: cannot open protected payload or invalid magic");
    EXPECT_TRUE (lines[1].startsWith ("[ASSETS] Assets/UI/a.png: cannot create cache directory: ")) << lines[1];
    // The reason after the prefix comes from the system and differs between machines, so the test
    // asks only that there is one.
    EXPECT_GT (lines[1].length(), juce::String ("[ASSETS] Assets/UI/a.png: cannot create cache directory: ").length());
    EXPECT_EQ (lines[2], "[ASSETS] Assets/UI/a.png: cannot open cache output");
}

TEST (ProtectedAssetPack, EmptyContentAndBytesAfterTheRawPayloadDecode)
{
    ScratchFolder scratch;
    ASSERT_TRUE (quelvora::assetpack::writePack (scratch / "empty.qpak", "Assets/UI/empty.png", {}, options()));
    auto trailing = options();
    // The raw payload ends where the declared size says. These 1000 bytes lie behind it and must
    // neither reach the output nor cause an error.
    trailing.trailingBytes = 1000;
    ASSERT_TRUE (quelvora::assetpack::writePack (scratch / "trailing.qpak", "Assets/UI/t.png", content, trailing));

    CapturedLog log;
    ASSERT_TRUE (extract (scratch / "empty.qpak", scratch / "out", "Assets/UI/empty.png", 0));
    // With no bytes to write the output must still be created, or an empty asset would look like a
    // missing one.
    EXPECT_TRUE ((scratch / "out/Assets/UI/empty.png").existsAsFile());
    EXPECT_EQ ((scratch / "out/Assets/UI/empty.png").getSize(), 0);

    ASSERT_TRUE (extract (scratch / "trailing.qpak", scratch / "out", "Assets/UI/t.png", contentSize));
    EXPECT_EQ (contentOf (scratch / "out/Assets/UI/t.png"), content);
    EXPECT_TRUE (log.lines().isEmpty()) << log.lines().joinIntoString ("\n");
}

TEST (ProtectedAssetPack, VerifiedOutputIsKeptAndAnyOtherOutputReplaced)
{
    ScratchFolder scratch;
    const auto output = scratch / "out/Assets/UI/a.png";
    ASSERT_TRUE (quelvora::assetpack::writePack (scratch / "a.qpak", "Assets/UI/a.png", content, options()));
    ASSERT_TRUE (extract (scratch / "a.qpak", scratch / "out", "Assets/UI/a.png", contentSize));
    // The inode names the file itself and not its path, so an unchanged number later shows that
    // the output was neither deleted nor created again.
    const auto firstInode = statOf (output).st_ino;

    // Kept: a pack whose payload is gone still answers true, so the payload was not read again.
    auto cut = options();
    // 5000 bytes are the whole payload. What remains is the header, whose size and tag are enough
    // to verify an output that already exists.
    cut.truncateBy = 5000;
    ASSERT_TRUE (quelvora::assetpack::writePack (scratch / "cut.qpak", "Assets/UI/a.png", content, cut));
    ASSERT_TRUE (extract (scratch / "cut.qpak", scratch / "out", "Assets/UI/a.png", contentSize));
    EXPECT_EQ (statOf (output).st_ino, firstInode);

    // Replaced: the right size but other bytes, read-only, is deleted and decoded again.
    auto other = content;
    // Flips a single bit and keeps the length, so a check of the size alone would wrongly keep
    // this file.
    static_cast<char*> (other.getData())[10] ^= 1;
    ASSERT_TRUE (output.replaceWithData (other.getData(), other.getSize()));
    // A read-only file cannot be opened for writing, but it can be deleted, since that needs write
    // permission on the folder.
    ASSERT_TRUE (output.setReadOnly (true));
    CapturedLog log;
    ASSERT_TRUE (extract (scratch / "a.qpak", scratch / "out", "Assets/UI/a.png", contentSize));
    EXPECT_EQ (contentOf (output), content);
    EXPECT_TRUE (log.lines().isEmpty());

    // A partial file from an earlier attempt is replaced too.
    ASSERT_TRUE (output.replaceWithText ("partial"));
    ASSERT_TRUE (extract (scratch / "a.qpak", scratch / "out", "Assets/UI/a.png", contentSize));
    EXPECT_EQ (contentOf (output), content);
}

TEST (ProtectedAssetPack, AnOutputIsReplacedByUnlinkingSoItsOtherNamesAndLinkTargetsStayAsTheyAre)
{
    struct Case
    {
        const char* name;
        // Puts a link to the other file, or to a missing neighbour of it, where the output will
        // go. Returns false if the link could not be made, which ends the test early.
        std::function<bool (const juce::File& output, const juce::File& other)> plant;
    };

    // A staged file can be a hard link of the published one, which others must never be able to
    // write; and a link in the cache must not lead the decoder to a file of the user's elsewhere.
    const Case cases[] = {
        { "hard link of a read-only file", [] (const juce::File& output, const juce::File& other)
          { return ::link (other.getFullPathName().toRawUTF8(), output.getFullPathName().toRawUTF8()) == 0; } },
        { "link to a private file", [] (const juce::File& output, const juce::File& other)
          { return other.createSymbolicLink (output, false); } },
        { "dangling link", [] (const juce::File& output, const juce::File& other)
          { return other.getSiblingFile ("nowhere").createSymbolicLink (output, false); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new folder for each case, so that no link or output of the case before is left in the
        // way.
        ScratchFolder scratch;
        const auto other = scratch / "elsewhere/kept.png";
        const auto output = scratch / "out/Assets/UI/a.png";
        ASSERT_TRUE (writeText (other, "the other file, not the pack's content"));
        // Readable by the owner only. The mode is compared at the end, so a change of permissions
        // through the link would show as well as a change of content.
        ASSERT_EQ (::chmod (other.getFullPathName().toRawUTF8(), 0400), 0);
        ASSERT_TRUE (output.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (c.plant (output, other));
        ASSERT_TRUE (quelvora::assetpack::writePack (scratch / "a.qpak", "Assets/UI/a.png", content, options()));

        ASSERT_TRUE (extract (scratch / "a.qpak", scratch / "out", "Assets/UI/a.png", contentSize));
        EXPECT_EQ (contentOf (output), content);
        EXPECT_FALSE (output.isSymbolicLink());
        // A hard link shares its inode and would count 2 here. A count of 1 means the output is a
        // new file of its own.
        EXPECT_EQ (statOf (output).st_nlink, 1u);
        EXPECT_EQ (other.loadFileAsString(), "the other file, not the pack's content");
        // The mask removes the file type bits from st_mode and leaves the permissions.
        EXPECT_EQ (statOf (other).st_mode & 07777, 0400u);
        // For the dangling link, writing through it would have created this file.
        EXPECT_FALSE (other.getSiblingFile ("nowhere").exists());
    }
}

TEST (ProtectedAssetPack, StopBetweenChunksReturnsFalseSilentlyAndKeepsThePartialFile)
{
    ScratchFolder scratch;
    const auto big = sampleContent (600000);

    for (const bool gzip : { false, true })
    {
        ASSERT_TRUE (quelvora::assetpack::writePack (scratch / "big.qpak", "Assets/UI/big.png", big, options (gzip)));
        int checks = 0;
        CapturedLog log;
        // The check lets the first chunk pass and stops before the second. Each kind of pack has
        // its own output folder, so the second run does not meet the first one's partial file.
        EXPECT_FALSE (extract (scratch / "big.qpak", scratch / (gzip ? "gz" : "raw"), "Assets/UI/big.png", 600000,
                               [&checks] { return ++checks > 1; }));
        EXPECT_EQ (checks, 2);
        EXPECT_TRUE (log.lines().isEmpty());
        // One chunk of 262144 bytes was written. For gzip this counts decoded bytes too, so both
        // decoders ask for a stop at the same steps of output.
        EXPECT_EQ ((scratch / (gzip ? "gz" : "raw")).getChildFile ("Assets/UI/big.png").getSize(), 262144) << gzip;
    }
}

//==============================================================================
TEST (ProtectedAssetPack, HeaderReaderAppliesTheLayoutRules)
{
    struct Case
    {
        const char* name;
        std::function<void (PackOptions&)> fault;
        juce::String path;
        bool valid;
        // Whether the entry holds the path after the call, which can be so even when the header is
        // refused.
        bool pathKept;
    };

    // "Assets/" takes 7 bytes, so the whole path is exactly 4096 bytes, the longest one allowed.
    const auto longPath = "Assets/" + juce::String::repeatedString ("x", 4096 - 7);
    // The last column shows how far the reader came. A bad size, path or tag is found after the
    // path was read, so the path stays in the entry. A wrong magic or path length 0 is found
    // before, and the entry's path stays empty.
    const Case cases[] = {
        { "plain", [] (PackOptions&) {}, "Assets/UI/a.png", true, true },
        { "gzip", [] (PackOptions& o) { o.gzip = true; }, "Assets/UI/a.png", true, true },
        { "path of 4096 bytes", [] (PackOptions&) {}, longPath, true, true },
        { "size 2^42", [] (PackOptions& o) { o.declaredSize = (juce::int64) 1 << 42; }, "Assets/UI/a.png", true, true },
        { "size 2^42 + 1", [] (PackOptions& o) { o.declaredSize = ((juce::int64) 1 << 42) + 1; }, "Assets/UI/a.png", false, true },
        { "negative size", [] (PackOptions& o) { o.declaredSize = -5; }, "Assets/UI/a.png", false, true },
        { "unsafe path", [] (PackOptions&) {}, "assets/UI/a.png", false, true },
        { "path with a NUL byte", [] (PackOptions& o) { o.headerPathBytes = pathWithNul ("Assets/UI/a.png"); }, "Assets/UI/a.png", false, true },
        { "path with a newline", [] (PackOptions&) {}, "Assets/UI/a\r\nb.png", false, true },
        { "tag of 31 bytes", [] (PackOptions& o) { o.tagBytes = 31; }, "Assets/UI/a.png", false, true },
        { "path length 0", [] (PackOptions& o) { o.pathLength = 0; }, "Assets/UI/a.png", false, false },
        { "wrong magic", [] (PackOptions& o) { o.magic = "QPAKF102"; }, "Assets/UI/a.png", false, false },
    };

    ScratchFolder scratch;
    for (const auto& c : cases)
    {
        auto o = options();
        c.fault (o);
        ASSERT_TRUE (quelvora::assetpack::writePack (scratch / "h.qpak", c.path, content, o));

        pa::MountEntry entry;
        // Any number that no pack here would give. It must be unchanged afterwards, because the
        // reader fills in what the header states and leaves the file's own size to its caller.
        entry.packFileSize = 77;
        EXPECT_EQ (pa::readProtectedHeader (scratch / "h.qpak", entry), c.valid) << c.name;
        // In the NUL case the header holds more bytes than c.path, yet the path read compares
        // equal to it, so only the returned false tells them apart.
        EXPECT_EQ (entry.path, c.pathKept ? c.path : juce::String()) << c.name;
        EXPECT_EQ (entry.packFileSize, 77) << c.name;
        if (c.valid)
        {
            // Without a declared size the writer states the real one, so the gzip case also
            // expects the 5000 decoded bytes.
            EXPECT_EQ (entry.size, o.declaredSize.value_or (contentSize)) << c.name;
        }
    }
}

TEST (ProtectedAssetPack, PathRuleAndDigests)
{
    // Paths must begin with Assets/ in this case of letters, and backslashes count as separators.
    // ".." is refused as a whole part of the path but allowed inside a name, as in a..b.png. The
    // UTF-8 pairs mark the edge of the second control range: U+0085 and U+009F are refused, U+00A0
    // just behind it is allowed.
    const std::pair<const char*, bool> paths[] = {
        { "Assets/UI/knob.png", true },   { "Assets\\UI\\knob.png", true }, { "assets/UI/knob.png", false },
        { "Assets/../x.png", false },     { "Assets/a:b.png", false },      { "/Assets/x.png", false },
        { "Assets/UI/..", false },        { "Assets/UI/a..b.png", true },     { "", false },
        // A control character would split or bend the path's row in the index and the tag table.
        { "Assets/UI/a\nb.png", false },  { "Assets/UI/a\rb.png", false },    { "Assets/UI/a\tb.png", false },
        { "Assets/UI/\x01.png", false },  { "Assets/UI/\x1f.png", false },    { "Assets/UI/\x7f.png", false },
        { "Assets/UI/\xc2\x85.png", false }, { "Assets/UI/\xc2\x9f.png", false },
        { "Assets/UI/\xc2\xa0.png", true }, { "Assets/UI/caf\xc3\xa9 ~!.png", true }, { "Assets/UI/ .png", true },
    };
    for (const auto& [path, safe] : paths)
        EXPECT_EQ (pa::safeAssetPath (juce::String::fromUTF8 (path)), safe) << juce::String::fromUTF8 (path).quoted();

    ScratchFolder scratch;
    ASSERT_TRUE ((scratch / "f").replaceWithText ("abc"));
    // The published SHA-256 test value for "abc".
    EXPECT_EQ (pa::fileDigest (scratch / "f"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ (pa::fileDigest (scratch / "missing"), "");
    // A folder has no bytes to digest and gives the same empty string as a missing file.
    EXPECT_EQ (pa::fileDigest (scratch.file()), "");

    const auto digest = pa::digestFor ("abc");
    // digestFor returns raw bytes and fileDigest hex text, so one is converted before the two are
    // compared.
    EXPECT_EQ (juce::String::toHexString (digest.getData(), (int) digest.getSize(), 0), pa::fileDigest (scratch / "f"));
}

//==============================================================================
namespace
{
    /** A source of 256 bytes 0..255, read through a window at base 10 of 100 bytes and a 3-byte key. */
    struct XorWindow
    {
        // Declared before source, which reads this block in place without a copy and so needs it
        // filled first and alive for longer.
        juce::MemoryBlock data = []
        {
            juce::MemoryBlock block (256);
            for (int i = 0; i < 256; ++i)
                static_cast<juce::uint8*> (block.getData())[i] = (juce::uint8) i;
            return block;
        }();
        juce::MemoryInputStream source { data, false };
        // Three bytes do not divide the window of 100 evenly, so a key position lost between two
        // reads would show in the result.
        juce::MemoryBlock key { "\x11\x22\x33", 3 };
        std::unique_ptr<pa::XorInputStream> stream;

        XorWindow()
        {
            source.setPosition (10);
            // The window covers source bytes 10 to 109. The source stays a member here and
            // outlives the stream, which is declared after it and so destroyed first.
            stream = std::make_unique<pa::XorInputStream> (&source, key, 10, 100);
        }

        // The key counts from the start of the window, not of the source. Offset 4 is source byte
        // 14, combined with key byte 4 % 3 = 1: 0x0e ^ 0x22 = 0x2c.
        static juce::uint8 expected (int windowOffset)
        {
            const juce::uint8 keyBytes[] = { 0x11, 0x22, 0x33 };
            return (juce::uint8) ((10 + windowOffset) ^ keyBytes[windowOffset % 3]);
        }
    };
}

TEST (XorInputStream, ReadsOfOddSizesUnscrambleTheWindowAndStopAtItsEnd)
{
    XorWindow w;
    EXPECT_EQ (w.stream->getTotalLength(), 100);

    std::vector<juce::uint8> got;
    // The first four reads take 71 bytes, and the last asks for 64 and gets the 29 that are left.
    // The reads begin at key positions 0, 1, 2, 0 and 2, so each must carry on where the one
    // before ended.
    for (const int size : { 7, 13, 1, 50, 64 })
    {
        juce::uint8 buffer[64];
        const auto n = w.stream->read (buffer, size);
        got.insert (got.end(), buffer, buffer + n);
    }

    ASSERT_EQ (got.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ (got[(size_t) i], XorWindow::expected (i)) << i;

    juce::uint8 byte = 0;
    EXPECT_EQ (w.stream->read (&byte, 1), 0);
    EXPECT_EQ (w.stream->read (&byte, 0), 0);
    EXPECT_EQ (w.stream->read (&byte, -3), 0);
    EXPECT_TRUE (w.stream->isExhausted());
    // Base 10 plus length 100: nothing behind the window was taken from the source.
    EXPECT_EQ (w.source.getPosition(), 110);
}

TEST (XorInputStream, SetPositionClampsIntoTheWindow)
{
    XorWindow w;
    juce::uint8 byte = 0;

    // Positions are counted from the start of the window. -5 becomes 0, which is source byte 10,
    // and the call still returns true.
    EXPECT_TRUE (w.stream->setPosition (-5));
    EXPECT_EQ (w.stream->getPosition(), 0);
    EXPECT_EQ (w.source.getPosition(), 10);
    ASSERT_EQ (w.stream->read (&byte, 1), 1);
    EXPECT_EQ (byte, XorWindow::expected (0));

    // A jump must move the key as well: offset 41 is source byte 51 with key byte 41 % 3 = 2.
    EXPECT_TRUE (w.stream->setPosition (41));
    ASSERT_EQ (w.stream->read (&byte, 1), 1);
    EXPECT_EQ (byte, XorWindow::expected (41));

    // Behind the end, so it becomes 100, the window's length. The source then stands at 10 + 100 =
    // 110.
    EXPECT_TRUE (w.stream->setPosition (110));
    EXPECT_EQ (w.stream->getPosition(), 100);
    EXPECT_EQ (w.source.getPosition(), 110);
    EXPECT_TRUE (w.stream->isExhausted());
    EXPECT_EQ (w.stream->read (&byte, 1), 0);
}

TEST (XorInputStream, EmptyKeyOrExhaustedSourceReadsNothing)
{
    // The bytes are all zero, since only the number of bytes read matters in this test.
    juce::MemoryBlock data (20, true);
    juce::MemoryInputStream source (data, false);
    pa::XorInputStream noKey (&source, {}, 0, 20);
    juce::uint8 buffer[4];
    // With no key bytes there is nothing to unscramble with, so the stream gives nothing rather
    // than the scrambled bytes.
    EXPECT_EQ (noKey.read (buffer, 4), 0);

    // A window longer than the source ends where the source does.
    pa::XorInputStream longWindow (&source, juce::MemoryBlock ("k", 1), 0, 50);
    juce::uint8 big[64];
    // The window claims 50 bytes and the call asks for 64, but the source holds only 20. The short
    // count must then also make the stream report its end, although position 50 was not reached.
    EXPECT_EQ (longWindow.read (big, 64), 20);
    EXPECT_TRUE (longWindow.isExhausted());
    EXPECT_EQ (longWindow.read (big, 64), 0);
}
