// The tag table and the worker pool: the worker count, the table's reading and rewrite rules, and
// runParallel's stops.
#include "tests/assets/ProtectedAssetsTestSupport.h"
#include "tests/support/CapturedLog.h"

#include <set>

using namespace quelvora::test;
using namespace quelvora::test::assets;

namespace
{
    /** Three packs in a root, as collectMountEntries states them. */
    struct TaggedLibrary
    {
        // Declared before cache and entries because members are built in declaration order and
        // cache is a path inside this folder.
        ScratchFolder scratch;
        juce::File cache = scratch / "cache";
        std::vector<pa::MountEntry> entries;

        // Builds the packs and lists them, and the tests rely on entries coming back in the order
        // a, b, c. The check is an EXPECT because ASSERT returns from its function and cannot be
        // used in a constructor.
        TaggedLibrary()
        {
            cache.createDirectory();
            writeLibrary (scratch / "root", { { "a.qpak", "Assets/UI/a.png", bytesOf ("a") },
                                              { "b.qpak", "Assets/UI/b.png", bytesOf ("bb") },
                                              { "c.qpak", "Assets/UI/c.png", bytesOf ("ccc"), true } });
            juce::File metadata;
            EXPECT_TRUE (pa::collectMountEntries ({ scratch / "root" }, entries, metadata, {}));
        }

        juce::File table() const { return cache / "payload-auth-v1.tsv"; }
        // Reads the tag straight from the pack on each call, so expected values come from the file
        // itself and not from the table under test.
        juce::String tagOf (size_t i) const { return pa::readPayloadTag (entries[i].pack); }

        // One table row without its line end: pack size, modification time, tag and full path,
        // split by tabs. Callers add "\r\n" where they compare whole files.
        juce::String rowOf (size_t i) const
        {
            const auto& e = entries[i];
            return juce::String (e.packFileSize) + "\t" + juce::String (e.packModTime) + "\t" + tagOf (i) + "\t" + e.pack.getFullPathName();
        }

        // Each call uses the same cache folder, so a second call meets the table that the first
        // one left.
        std::vector<juce::String> tags() const { return pa::payloadAuthentications (entries, cache, {}); }
    };
}

TEST (PayloadAuthentications, WorkerCountFollowsTheHardwareThreads)
{
    struct Case
    {
        unsigned int hardware;
        bool deferred;
        size_t workers;
    };
    // The expected count is half the hardware threads, at least 1 and at most 6: 8 gives 4, 16
    // would give 8 and is held to 6, 3 gives 1. Deferred lowers the top to 2. A hardware count of
    // 0 is what the standard library reports when it does not know, and it still gives one worker.
    const Case cases[] = { { 12, false, 6 }, { 16, false, 6 }, { 8, false, 4 }, { 3, false, 1 }, { 2, false, 1 },
                           { 1, false, 1 }, { 0, false, 1 }, { 12, true, 2 }, { 3, true, 1 }, { 0, true, 1 } };

    for (const auto& c : cases)
        EXPECT_EQ (pa::workerCountFor (c.hardware, c.deferred), c.workers) << c.hardware << (c.deferred ? " deferred" : "");
}

TEST (PayloadAuthentications, FirstPassReadsEveryHeaderAndWritesTheTableThenTheTableServes)
{
    TaggedLibrary library;
    CapturedLog log;

    const auto first = library.tags();
    ASSERT_EQ (first.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        // 64 hex digits are the 32 tag bytes of the header.
        EXPECT_EQ (first[i].length(), 64);
        EXPECT_EQ (first[i], library.tagOf (i));
    }
    EXPECT_EQ (log.lines(), juce::StringArray ("[ASSETS] Authenticating 3 changed payload headers"));

    juce::MemoryBlock raw;
    ASSERT_TRUE (library.table().loadFileAsData (raw));
    // The rows stand in the order of the entries, whichever worker read its header first.
    EXPECT_EQ (raw.toString(), library.rowOf (0) + "\r\n" + library.rowOf (1) + "\r\n" + library.rowOf (2) + "\r\n");

    // Every tag from the table: the file is not rewritten (the ignored row below would go).
    const auto withJunk = raw.toString() + "junk\r\n";
    ASSERT_TRUE (library.table().replaceWithText (withJunk));
    EXPECT_EQ (library.tags(), first);
    EXPECT_EQ (library.table().loadFileAsString(), withJunk);
    // Still the one line from the first pass, so no header was counted as changed the second time.
    EXPECT_EQ (log.lines().size(), 1);
}

TEST (PayloadAuthentications, RowsThatDoNotMatchAreReadAgainAndRewritten)
{
    TaggedLibrary library;
    // Well formed by length, so a row holding it can be accepted. Finding it in a result shows
    // that the table was believed and the header not read.
    const juce::String fakeTag = juce::String::repeatedString ("0", 64);
    const auto& a = library.entries[0];
    const auto& b = library.entries[1];
    const auto& c = library.entries[2];
    const auto path = [] (const pa::MountEntry& e) { return e.pack.getFullPathName(); };

    // The position of c's row matters: it is taken up again as rows[4] in the expected table.
    const juce::StringArray rows {
        // a: a later row for the same path replaces the earlier one, and its size is off by one.
        juce::String (a.packFileSize) + "\t" + juce::String (a.packModTime) + "\t" + fakeTag + "\t" + path (a),
        juce::String (a.packFileSize + 1) + "\t" + juce::String (a.packModTime) + "\t" + fakeTag + "\t" + path (a),
        // b: a row with five fields and one with a 63-digit tag are ignored.
        juce::String (b.packFileSize) + "\t" + juce::String (b.packModTime) + "\t" + fakeTag + "\t" + path (b) + "\textra",
        juce::String (b.packFileSize) + "\t" + juce::String (b.packModTime) + "\t" + fakeTag.substring (1) + "\t" + path (b),
        // c: matches, so its (fake) tag is believed.
        juce::String (c.packFileSize) + "\t" + juce::String (c.packModTime) + "\t" + fakeTag + "\t" + path (c),
        // A pack outside this library is kept after the library's rows.
        "10\t20\t" + fakeTag + "\t/elsewhere/other.qpak",
    };
    ASSERT_TRUE (library.table().replaceWithText (rows.joinIntoString ("\n") + "\n"));

    CapturedLog log;
    const auto tags = library.tags();
    EXPECT_EQ (tags, (std::vector<juce::String> { library.tagOf (0), library.tagOf (1), fakeTag }));
    EXPECT_EQ (log.lines(), juce::StringArray ("[ASSETS] Authenticating 2 changed payload headers"));

    // The rewrite leaves one fresh row each for a and b and drops the malformed rows. c's row must
    // be rows[4] and not rowOf (2), which would hold the real tag.
    const auto expectedTable = library.rowOf (0) + "\r\n" + library.rowOf (1) + "\r\n"
                               + rows[4] + "\r\n" + "10\t20\t" + fakeTag + "\t/elsewhere/other.qpak\r\n";
    EXPECT_EQ (library.table().loadFileAsString(), expectedTable);

    // A touched pack (a later time) is read again.
    auto touched = library.entries;
    // Only the copied entry changes, not the file. The time in the entry is what is compared with
    // the row, and the tag read again is therefore the same as before.
    touched[1].packModTime += 1;
    pa::payloadAuthentications (touched, library.cache, {});
    EXPECT_EQ (log.lines().size(), 2);
    EXPECT_TRUE (library.table().loadFileAsString().contains (juce::String (touched[1].packModTime) + "\t" + library.tagOf (1)));
}

TEST (PayloadAuthentications, SharedPacksGiveOneRowAndNonPacksNoTagAndNoRow)
{
    TaggedLibrary library;
    auto entries = library.entries;
    entries.push_back (entries[0]);
    // The same pack under a second asset path: two entries, one file.
    entries.back().path = "Assets/UI/again.png";

    // The magic is right and the text is 25 bytes long, the number given in the entry below, so
    // reading fails only after the magic.
    ASSERT_TRUE (writeText (library.scratch / "root/broken.qpak", "QPAKF101 but nothing more"));
    pa::MountEntry broken { library.scratch / "root/broken.qpak", "Assets/UI/broken.png", 1, 25, 1 };
    entries.push_back (broken);
    pa::MountEntry unstated = library.entries[1];
    unstated.packFileSize = -1;
    entries.push_back (unstated);

    const auto tags = pa::payloadAuthentications (entries, library.cache, {});
    EXPECT_EQ (tags[3], tags[0]);
    EXPECT_EQ (tags[4], "");
    EXPECT_EQ (tags[5], library.tagOf (1)) << "a pack without a stated size is read";

    // trimEnd removes the last line break, which would otherwise leave an empty line. The entry
    // with size -1 got its tag but adds no row, so b keeps the row with its real size.
    const auto lines = juce::StringArray::fromLines (library.table().loadFileAsString().trimEnd());
    EXPECT_EQ (lines, juce::StringArray (library.rowOf (0), library.rowOf (1), library.rowOf (2)));
}

TEST (PayloadAuthentications, HeaderTagReaderRefusesWhatIsNoPack)
{
    ScratchFolder scratch;
    using quelvora::assetpack::PackOptions;
    const auto content = bytesOf ("content");

    // Each fault lies just outside a rule: path lengths 0 and 4097 surround the range 1 to 4096,
    // and 31 bytes are one short of a tag.
    const std::pair<const char*, std::function<void (PackOptions&)>> faults[] = {
        { "wrong magic", [] (PackOptions& o) { o.magic = "QPAKX101"; } },
        { "path length 0", [] (PackOptions& o) { o.pathLength = 0; } },
        { "path length 4097", [] (PackOptions& o) { o.pathLength = 4097; } },
        { "31 tag bytes", [] (PackOptions& o) { o.tagBytes = 31; } },
    };
    for (const auto& [name, fault] : faults)
    {
        PackOptions o;
        fault (o);
        ASSERT_TRUE (quelvora::assetpack::writePack (scratch / "p.qpak", "Assets/UI/p.png", content, o));
        EXPECT_EQ (pa::readPayloadTag (scratch / "p.qpak"), "") << name;
    }

    // The path and size are not checked here: the decoder does that.
    PackOptions unsafe;
    unsafe.declaredSize = -1;
    ASSERT_TRUE (quelvora::assetpack::writePack (scratch / "p.qpak", "elsewhere/p.png", content, unsafe));
    EXPECT_EQ (pa::readPayloadTag (scratch / "p.qpak").length(), 64);
    EXPECT_EQ (pa::readPayloadTag (scratch / "missing.qpak"), "");
}

//==============================================================================
TEST (RunParallel, CallsEveryIndexOnceOnSeveralThreads)
{
    constexpr size_t count = 2000;
    std::vector<std::atomic<int>> calls (count);
    std::mutex lock;
    std::set<std::thread::id> threads;

    pa::runParallel (count, [&] (size_t i)
    {
        ++calls[i];
        // Workers call this at the same time and std::set has no locking of its own. The counters
        // above need none because they are atomic.
        const std::lock_guard<std::mutex> guard (lock);
        threads.insert (std::this_thread::get_id());
        return true;
    }, {});

    for (size_t i = 0; i < count; ++i)
        ASSERT_EQ (calls[i].load(), 1) << i;

    // Only an upper bound can be checked, since a quick worker may take many items before another
    // starts. The caller's own thread must not appear at all, as it only waits.
    EXPECT_LE (threads.size(), pa::workerCountFor (std::thread::hardware_concurrency(), false));
    EXPECT_EQ (threads.count (std::this_thread::get_id()), 0u);

    bool called = false;
    pa::runParallel (0, [&] (size_t) { called = true; return true; }, {});
    EXPECT_FALSE (called);
}

TEST (RunParallel, AFalseResultOrAStopEndsEveryWorker)
{
    constexpr size_t count = 100000;
    std::atomic<size_t> calls { 0 };
    // With 6 workers the bound below is 11 + 12 + 50 = 73 calls, far below the 100000 a pool that
    // ignored the false result would make.
    pa::runParallel (count, [&] (size_t i) { ++calls; return i != 10; }, {});
    // Each worker finishes at most the item it holds when the failure comes.
    EXPECT_LT (calls.load(), 10 + 1 + 2 * pa::workerCountFor (std::thread::hardware_concurrency(), false) + 50);

    calls = 0;
    // The stop is asked before the first item, so a stop that is already set allows no call.
    pa::runParallel (count, [&] (size_t) { ++calls; return true; }, [] { return true; });
    EXPECT_EQ (calls.load(), 0u);

    calls = 0;
    std::atomic<bool> stop { false };
    // The atomic increment gives each value to one call only, so exactly one call sees 500 and
    // sets the stop. Items already held may still finish, hence the room up to 600.
    pa::runParallel (count, [&] (size_t) { if (++calls == 500) stop = true; return true; }, [&stop] { return stop.load(); });
    EXPECT_GE (calls.load(), 500u);
    EXPECT_LT (calls.load(), 600u);

    // With the deferred flag the pool keeps to two threads.
    pa::deferredFlag() = true;
    std::mutex lock;
    std::set<std::thread::id> threads;
    pa::runParallel (2000, [&] (size_t) { const std::lock_guard<std::mutex> g (lock); threads.insert (std::this_thread::get_id()); return true; }, {});
    // The flag is shared by the whole process, so it is put back before the check and before later
    // tests run.
    pa::deferredFlag() = false;
    EXPECT_LE (threads.size(), 2u);
}
