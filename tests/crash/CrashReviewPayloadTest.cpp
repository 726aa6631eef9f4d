// The review payload (record limits, times, the log tail, decoding, the cut of the log) and the approval.
#include "crash/CrashReviewPayload.h"
#include "tests/crash/ReportStoreFixture.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/HostileFiles.h"

#include <gtest/gtest.h>

#include <regex>

using namespace quelvora::test;
using namespace quelvora::test::crash;
using quelvora::CrashReports;
namespace payload = quelvora::crashpayload;

namespace
{
    // The names come in the order the members were set, since JUCE keeps an object's properties in
    // insertion order. The argument must hold an object: for a void value getDynamicObject() is
    // null and the loop would dereference it, so callers that build a payload assert isObject()
    // first or use one known to be good.
    juce::StringArray memberNames (const juce::var& object)
    {
        juce::StringArray names;

        for (const auto& property : object.getDynamicObject()->getProperties())
            names.add (property.name.toString());

        return names;
    }

    // Listed in the order the payload has to carry them: the tests compare whole arrays, so a
    // member that is added, dropped or moved fails them. Members that follow the metadata are
    // appended to a copy.
    const juce::StringArray metadataMembers { "schema", "report_id", "installation_id", "app_version", "build_id",
                                              "platform", "architecture", "process", "channel" };

    // Takes int values so that bytes above 0x7f can be written as plain hex, with no narrowing
    // error and no cast at the call.
    std::string bytesOf (std::initializer_list<int> values)
    {
        std::string bytes;

        for (auto value : values)
            bytes.push_back ((char) value);

        return bytes;
    }
}

//==============================================================================
TEST_F (ReportStore, PayloadIsTheMetadataFollowedByTheRecordFieldsAndTheRedactedLog)
{
    writeFile (logs() / "log.txt", "[STARTUP] mail me at someone@example.com\n");
    const auto record = addReport();

    const auto result = CrashReports::makePayload (record);
    ASSERT_TRUE (result.isObject());

    auto expected = metadataMembers;
    expected.addArray ({ "occurred_at", "exception_code", "fault_module", "log" });
    EXPECT_EQ (memberNames (result), expected);

    EXPECT_EQ (result["report_id"].toString(), reportId (record));
    EXPECT_EQ (result["occurred_at"].toString(), "2023-11-14T22:13:20.000Z");
    EXPECT_EQ (result["exception_code"].toString(), "Signal-11");
    EXPECT_EQ (result["fault_module"].toString(), "Unknown");
    // The separator begins with its own line feed, so a record that already ends in one is
    // followed by an empty line.
    EXPECT_EQ (result["log"].toString(), juce::String (segfaultRecord()) + "\n--- Recent session log ---\n"
                                          + "[STARTUP] mail me at <EMAIL>\n");
}

struct RecordCase
{
    const char* name;
    size_t recordBytes;
    bool valid;
};

// GoogleTest prints a parameter through this operator when a case fails; without it the struct
// would be shown as raw bytes.
std::ostream& operator<< (std::ostream& stream, const RecordCase& c) { return stream << c.name; }

class RecordSize : public ReportStore, public ::testing::WithParamInterface<RecordCase> {};

// The record is a run of "x" with no labelled field in it, so its size alone decides, and missing
// fields do not cost the payload.
TEST_P (RecordSize, LimitsWhichRecordsGiveAPayload)
{
    const auto record = addReport (std::string (GetParam().recordBytes, 'x'));
    EXPECT_EQ (CrashReports::makePayload (record).isObject(), GetParam().valid);
}

// The limit is inclusive: 16,384 bytes still give a payload and 16,385 do not, while an empty
// record gives none. The lambda turns each name into part of the test's name, so names must be
// unique and hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (Table, RecordSize, ::testing::Values (
    RecordCase { "empty", 0, false },
    RecordCase { "one_byte", 1, true },
    RecordCase { "largest", 16384, true },
    RecordCase { "one_byte_too_many", 16385, false }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (ReportStore, NoPayloadWithoutMatchingMetadataOrAReportName)
{
    const auto missingMeta = addReport();
    CrashReports::sibling (missingMeta, "meta.json").deleteFile();
    EXPECT_TRUE (CrashReports::makePayload (missingMeta).isVoid());

    const auto notAnObject = addReport();
    // Valid JSON, but an array: parsing succeeds, and the payload must still be refused because
    // there are no members to take over.
    CrashReports::sibling (notAnObject, "meta.json").replaceWithText ("[1, 2]");
    EXPECT_TRUE (CrashReports::makePayload (notAnObject).isVoid());

    const auto otherReport = addReport();
    const auto stranger = addReport();
    // The copied metadata is well formed and differs in the report it names, so this case fails on
    // the identifier and not on the parsing.
    CrashReports::sibling (stranger, "meta.json").copyFileTo (CrashReports::sibling (otherReport, "meta.json"));
    EXPECT_TRUE (CrashReports::makePayload (otherReport).isVoid()) << "the metadata names another report";

    const auto record = addReport();
    // Just the record is renamed; its metadata file stays where it was.
    const auto upper = record.getSiblingFile ("crash-" + reportId (record).toUpperCase() + ".txt");
    ASSERT_TRUE (record.moveFileTo (upper));
    EXPECT_TRUE (CrashReports::makePayload (upper).isVoid());
}

struct TimeCase
{
    const char* name;
    const char* record;
    const char* occurredAt;
};

std::ostream& operator<< (std::ostream& stream, const TimeCase& c) { return stream << c.name; }

class OccurredAt : public ReportStore, public ::testing::WithParamInterface<TimeCase> {};

TEST_P (OccurredAt, ComesFromTheStatedTimeOrTheEpochInLocalTime)
{
    const auto record = addReport (GetParam().record);
    EXPECT_EQ (CrashReports::makePayload (record)["occurred_at"].toString(), GetParam().occurredAt);
}

// A stated time wins even when the epoch stands before it, and is taken as text with the blanks
// around it trimmed, not parsed as a date. An epoch is read up to its first non-digit: "60s" gives
// one minute past midnight, and 86401 is one day and one second. With neither, the time falls back
// to epoch 0.
INSTANTIATE_TEST_SUITE_P (Table, OccurredAt, ::testing::Values (
    TimeCase { "stated_time_wins", "Occurred epoch: 5\r\nOccurred at:  yesterday noon \r\n", "yesterday noon" },
    TimeCase { "epoch_only", "QUELVORA CRASH REPORT\nOccurred epoch: 86401\n", "1970-01-02T00:00:01.000Z" },
    TimeCase { "epoch_with_trailing_text", "Occurred epoch: 60s\n", "1970-01-01T00:01:00.000Z" },
    TimeCase { "neither", "QUELVORA CRASH REPORT\n", "1970-01-01T00:00:00.000Z" }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
struct TailCase
{
    const char* name;
    std::string log;
    std::string tail;
};

std::ostream& operator<< (std::ostream& stream, const TailCase& c) { return stream << c.name; }

class LogTail : public ReportStore, public ::testing::WithParamInterface<TailCase> {};

// When the log is longer than the limit, its last bytes usually begin inside a line, so everything
// up to and including the first line feed goes, and then any UTF-8 continuation bytes left at the
// front.
TEST_P (LogTail, KeepsTheLastBytesFromTheFirstWholeLine)
{
    const auto log = logs() / "log.txt";
    writeFile (log, GetParam().log);
    EXPECT_EQ (payload::logTail (asFile (log)).toStdString(), GetParam().tail);
}

// Holds 24,569 bytes: with "first\n" before it that makes 24,575, and the closing line feed brings
// the log to exactly 24,576, the limit.
const auto body24575 = std::string (24575 - 6, 'b');

// Each case past the limit is 24,577 bytes long, so its first byte falls outside the tail.
// "xfirst\n" leaves "first\n", which counts as a broken line and is dropped, though here it looks
// whole. In the case of "e", the sole line feed is the last byte, so dropping through it empties
// the tail.
INSTANTIATE_TEST_SUITE_P (Table, LogTail, ::testing::Values (
    TailCase { "exactly_the_limit_is_taken_whole", "first\n" + body24575 + "\n", "first\n" + body24575 + "\n" },
    TailCase { "one_byte_more_drops_the_first_line", "xfirst\n" + body24575 + "\n", body24575 + "\n" },
    TailCase { "continuation_bytes_after_the_line_are_skipped",
               "xab\n" + bytesOf ({ 0x80, 0xbf }) + std::string (24570, 'c') + "\n", std::string (24570, 'c') + "\n" },
    TailCase { "without_a_line_feed_only_continuation_bytes_go",
               "z" + bytesOf ({ 0x82, 0xac }) + std::string (24574, 'd'), std::string (24574, 'd') },
    TailCase { "a_line_feed_as_last_byte_leaves_nothing", std::string (24576, 'e') + "\n", "" },
    TailCase { "empty_log", "", "" }),
    [] (const auto& info) { return std::string (info.param.name); });

// No log is an ordinary state and not a failure: the payload is still made, with the separator and
// nothing after it.
TEST_F (ReportStore, AMissingLogGivesAnEmptyTail)
{
    EXPECT_TRUE (payload::logTail (asFile (logs() / "log.txt")).isEmpty());

    const auto record = addReport ("QUELVORA CRASH REPORT\n");
    EXPECT_EQ (CrashReports::makePayload (record)["log"].toString(), "QUELVORA CRASH REPORT\n\n--- Recent session log ---\n");
}

TEST_F (ReportStore, HostileRecordsMetadataAndLogsAreReadWithoutBlocking)
{
    // The last member tells whether a payload is still expected: a bad record or bad metadata
    // prevents it, while a bad log merely counts as empty.
    struct Case { const char* planted; Hostile kind; bool payload; };

    // A FIFO nobody writes to would hold a blocking open for ever, with the review waiting on it.
    const Case cases[] = {
        { "record", Hostile::fifo, false },
        { "record", Hostile::linkToDevZero, false },
        { "meta.json", Hostile::nested, false },
        { "meta.json", Hostile::fifo, false },
        { "meta.json", Hostile::linkToDevZero, false },
        { "log.txt", Hostile::fifo, true },
        { "log.txt", Hostile::linkToDevZero, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.planted) + ", " + nameOf (c.kind));
        const auto record = addReport ("QUELVORA CRASH REPORT\n");
        const juce::String planted (c.planted);
        const auto target = planted == "record" ? record
                          : planted == "log.txt" ? asFile (logs() / "log.txt")
                                                 : CrashReports::sibling (record, c.planted);
        ASSERT_TRUE (plant (c.kind, target, "{\"report_id\":" + deeplyNestedJson (100000)));

        // Starts capturing after the file is planted, so that the lines counted below come from
        // makePayload alone.
        CapturedLog log;
        const auto result = CrashReports::makePayload (record);
        EXPECT_EQ (result.isObject(), c.payload);

        if (c.payload)
        {
            // The same text as for a missing log: nothing of the planted file gets in.
            EXPECT_EQ (result["log"].toString(), "QUELVORA CRASH REPORT\n\n--- Recent session log ---\n");
        }

        if (planted != "record") // a record that is no regular file has no size, and is never opened
        {
            ASSERT_EQ (log.lines().size(), 1);
            EXPECT_TRUE (log.lines()[0].startsWith ("[CRASH] Refused " + target.getFullPathName() + " ")) << log.lines()[0];
        }

        // The next report is reviewed as ever.
        target.deleteFile();
        EXPECT_TRUE (CrashReports::makePayload (addReport()).isObject());
    }
}

// Every text of the payload leaves redacted, not only the log: the crash time as the record states it
// and the metadata's members are files anyone could have written.
TEST_F (ReportStore, TheCrashTimeAndTheMetadataAreRedactedLikeTheLog)
{
    // A label counts only at the start of a line, so this relies on segfaultRecord() ending its
    // last line and stating no "Occurred at:" of its own, as the first one would win.
    const auto record = addReport (segfaultRecord() + "Occurred at: 2026-12-01 by bob@example.org in /home/bob/x token=abc123\n");
    auto metadata = juce::JSON::parse (CrashReports::sibling (record, "meta.json"));
    // The var refers to a shared object, so setting a member here changes what writeJson stores
    // below. The member exists already and keeps its place.
    metadata.getDynamicObject()->setProperty ("process", "Scanner of /home/alice for alice@example.org");
    metadata.getDynamicObject()->setProperty ("channel", "password: hunter2");
    ASSERT_TRUE (quelvora::writeJson (CrashReports::sibling (record, "meta.json"), metadata));

    const auto payload = CrashReports::makePayload (record);
    EXPECT_EQ (payload["occurred_at"].toString(), "2026-12-01 by <EMAIL> in <USER_HOME>/x token=<REDACTED>");
    EXPECT_EQ (payload["process"].toString(), "Scanner of <USER_HOME> for <EMAIL>");
    EXPECT_EQ (payload["channel"].toString(), "password: <REDACTED>");
    EXPECT_EQ (payload["report_id"].toString(), reportId (record)) << "identifiers go as they are";
    EXPECT_EQ ((int) payload["schema"], 1);
}

TEST_F (ReportStore, TheLogIsCutBeforeACharacterThatCrossesTheLimit)
{
    // A record of 16,384 bytes, the separator's 28, and a tail of 24,576 bytes that are not UTF-8, each
    // of which grows to the three bytes of U+FFFD: byte 49152 falls inside one of them.
    const auto euro = std::string ("\xe2\x82\xac");
    // One byte and 5,461 euro signs of three bytes each make 1 + 16,383 = 16,384, the largest
    // record accepted.
    std::string record = "x";

    for (int i = 0; i < 5461; ++i)
        record += euro;

    // Exactly the tail's limit, so logTail takes it whole and no first line is dropped. 0xe9 is a
    // lead byte with no continuation after it, hence bad each time.
    writeFile (logs() / "log.txt", std::string ((size_t) payload::maxLogTailBytes, '\xe9'));

    const auto log = CrashReports::makePayload (addReport (record))["log"].toString();
    // Record and separator take 16,412 bytes, which leaves 32,740 up to the limit. That fits
    // 10,913 replacement characters, or 32,739 bytes; the next one would cross, so the log ends
    // one byte short at 49,151.
    EXPECT_EQ (log.getNumBytesAsUTF8(), 49151u);
    EXPECT_TRUE (log.endsWith (juce::String::charToString (0xfffd)));
    EXPECT_TRUE (log.startsWith ("x" + juce::String::fromUTF8 (euro.c_str())));
}

// One byte that is not UTF-8 leaves the rest of the text as it was, so the redaction still finds a
// home folder whose name is not ASCII, wherever it lies.
TEST_F (ReportStore, ABadByteInTheLogLeavesANonAsciiHomeRedacted)
{
    const auto home = user.root() / "srv" / "zo\xc3\xab";
    fs::create_directories (home);
    // Has to be set before makePayload runs, because the redaction must find this very folder name
    // in the text.
    environment.set ("HOME", home.string());

    writeFile (logs() / "log.txt", "[SCAN] opened " + home.string() + "/Music/a.clap\n"
                                   "[SCAN] a name that is not UTF-8: \xff\xfe.clap\n"
                                   "[SCAN] saved " + home.string() + "/Music/b.qvp\n");
    // The record gets a bad byte of its own, so both parts of the log text are tested with one
    // beside the home folder.
    const auto record = addReport (segfaultRecord() + "Note: \xe9 in the record beside " + home.string() + "\n");

    const auto log = CrashReports::makePayload (record)["log"].toString();
    EXPECT_TRUE (log.contains ("[SCAN] opened <USER_HOME>/Music/a.clap")) << log;
    EXPECT_TRUE (log.contains ("[SCAN] saved <USER_HOME>/Music/b.qvp")) << log;
    EXPECT_TRUE (log.contains ("Note: " + juce::String::charToString (0xfffd) + " in the record beside <USER_HOME>")) << log;
    EXPECT_FALSE (log.contains ("zo" + juce::String::charToString (0xeb))) << log;
    // Read as Latin-1, the two bytes of the "ë" would become two characters, the first of them
    // U+00C3, and the home folder would no longer match.
    EXPECT_FALSE (log.contains ("zo" + juce::String::charToString (0xc3))) << "no Latin-1 reading of the whole text";
}

//==============================================================================
struct DecodeCase
{
    const char* name;
    std::string bytes;
    juce::String text;
};

std::ostream& operator<< (std::ostream& stream, const DecodeCase& c) { return stream << c.name; }

class DecodeText : public ::testing::TestWithParam<DecodeCase> {};

// A malformed sequence gives one U+FFFD for each of its bytes, not one for the whole, and decoding
// resumes at the very next byte.
TEST_P (DecodeText, KeepsEachStrictCharacterAndReplacesEachBadByte)
{
    const auto& bytes = GetParam().bytes;
    EXPECT_EQ (payload::decodeText (bytes.data(), bytes.size()), GetParam().text);
}

// Built from code points because juce::String takes a plain char literal as ASCII.
const juce::String eAcute = juce::String::charToString (0xe9);
const juce::String bad = juce::String::charToString (0xfffd);

// The surrogate bytes would spell U+D800, the overlong pair a slash, and f4 90 80 80 is U+110000,
// one past the last code point. After the lone e2, "x" and the "é" behind it survive. The case
// with NUL bytes passes its length of 8, as the string would otherwise end at the first NUL; those
// bytes vanish without a replacement.
INSTANTIATE_TEST_SUITE_P (Table, DecodeText, ::testing::Values (
    DecodeCase { "nothing", "", "" },
    DecodeCase { "ascii", "plain", "plain" },
    DecodeCase { "byte_order_mark_dropped", "\xef\xbb\xbfok", "ok" },
    DecodeCase { "only_a_byte_order_mark", "\xef\xbb\xbf", "" },
    DecodeCase { "utf8_e_acute", "caf\xc3\xa9", "caf" + eAcute },
    DecodeCase { "four_byte_character", "\xf0\x9f\x98\x80", juce::String::charToString (0x1f600) },
    DecodeCase { "a_latin1_byte_among_utf8", "caf\xe9 zo\xc3\xabl", "caf" + bad + " zo" + juce::String::charToString (0xeb) + "l" },
    DecodeCase { "surrogate", "\xed\xa0\x80", bad + bad + bad },
    DecodeCase { "overlong_slash", "\xc0\xaf/", bad + bad + "/" },
    DecodeCase { "overlong_three_bytes", "\xe0\x80\xaf", bad + bad + bad },
    DecodeCase { "above_u10ffff", "\xf4\x90\x80\x80", bad + bad + bad + bad },
    DecodeCase { "cut_off_sequence", "a\xe2\x82", "a" + bad + bad },
    DecodeCase { "a_lead_byte_before_ascii", "\xe2x\xc3\xa9", bad + "x" + eAcute },
    DecodeCase { "nul_bytes_left_out", std::string ("ab\0cd\xe9\0x", 8), "abcd" + bad + "x" }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (RecordField, IsTheTrimmedRestOfTheFirstLineWithTheLabel)
{
    // The tab and the trailing blank around "libfoo.so" test the trimming. The lone CR after it
    // must end the line, or the second "Fault Module:" would become part of the value.
    const juce::String text ("Exception Code: Signal-11\r\nFault Module:\tlibfoo.so \rFault Module: second\nexception code: lower");

    EXPECT_EQ (payload::field (text, "Exception Code:"), "Signal-11");
    EXPECT_EQ (payload::field (text, "Fault Module:"), "libfoo.so") << "lines end at CR too, and the first wins";
    // A label that is not there gives an empty text, which callers cannot tell from a field left
    // blank.
    EXPECT_EQ (payload::field (text, "Occurred at:"), "");
    EXPECT_EQ (payload::field ("  Exception Code: indented", "Exception Code:"), "") << "the line must begin with the label";
}

//==============================================================================
TEST_F (ReportStore, ApprovalAddsConsentTimeAndTheRedactedNoteAfterThePayload)
{
    const auto record = addReport();
    const auto given = CrashReports::makePayload (record);
    const auto note = juce::String ("When: During playback\n\nmy key is password=hunter2 and I am at a@b.cd");

    ASSERT_TRUE (CrashReports::approve (record, note, given));
    // A juce::var shares its object when copied, so approve has to add its members to a separate
    // object or they would show up here.
    EXPECT_FALSE (given.getDynamicObject()->hasProperty ("user_consent")) << "the caller's payload is left alone";

    const auto approval = juce::JSON::parse (CrashReports::sibling (record, "approved.json"));
    auto expected = memberNames (given);
    expected.addArray ({ "user_consent", "consented_at", "description" });
    EXPECT_EQ (memberNames (approval), expected);
    // The type is checked before the value, since a number 1 or the text "true" would convert to
    // true as well.
    EXPECT_TRUE (approval["user_consent"].isBool());
    EXPECT_TRUE (static_cast<bool> (approval["user_consent"]));
    // The time of consent differs with each run, so its form is checked: UTC with milliseconds.
    EXPECT_TRUE (std::regex_match (approval["consented_at"].toString().toStdString(),
                                   std::regex ("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z")));
    // The redaction of a password runs to the end of its line, so the address behind it disappears
    // too instead of turning into <EMAIL>.
    EXPECT_EQ (approval["description"].toString(), "When: During playback\n\nmy key is password=<REDACTED>");
    EXPECT_EQ (approval["log"], given["log"]);
}

TEST_F (ReportStore, ApprovalKeepsTheWholeNoteOfTheReviewWindow)
{
    const auto record = addReport();
    const auto when = juce::String::repeatedString ("w", 200);
    const auto details = juce::String::repeatedString ("d", 1000);
    const auto note = "When: " + when + "\n\n" + details;
    // 6 for "When: ", 200, 2 line feeds and 1,000 make 1,208 characters. The assertion ties the
    // limit to these lengths, so a change to either side shows up here.
    ASSERT_EQ (note.length(), CrashReports::maxNoteCharacters);

    // The six characters of "beyond" are past the limit and are cut off; the note is shortened,
    // not refused.
    ASSERT_TRUE (CrashReports::approve (record, note + "beyond", {}));
    EXPECT_EQ (juce::JSON::parse (CrashReports::sibling (record, "approved.json"))["description"].toString(), note);
}

TEST_F (ReportStore, ApprovalRefusesAPayloadOfAnotherReportOrNone)
{
    const auto record = addReport();
    const auto other = addReport();

    // The payload is valid in itself but carries the other report's identifier, so consent given
    // for one report cannot be stored with another.
    EXPECT_FALSE (CrashReports::approve (record, "When: now", CrashReports::makePayload (other)));
    EXPECT_FALSE (CrashReports::sibling (record, "approved.json").exists());

    const auto invalid = addReport ("");
    EXPECT_FALSE (CrashReports::approve (invalid, "When: now", {})) << "an empty record gives no payload";
    EXPECT_FALSE (CrashReports::sibling (invalid, "approved.json").exists());

    // A report pruned while the window showed it has nothing left to approve.
    const auto pruned = addReport();
    // Made while the record still exists, so the refusal below comes from the missing record and
    // not from a void payload.
    const auto shown = CrashReports::makePayload (pruned);
    ASSERT_TRUE (pruned.deleteFile());
    EXPECT_FALSE (CrashReports::approve (pruned, "When: now", shown));
    EXPECT_FALSE (CrashReports::sibling (pruned, "approved.json").exists());

    // The refusal at the top left nothing behind that would stop a later approval of the same
    // report.
    EXPECT_TRUE (CrashReports::approve (record, "When: now", {})) << "a void payload is made afresh";
    EXPECT_EQ (juce::JSON::parse (CrashReports::sibling (record, "approved.json"))["report_id"].toString(), reportId (record));
}
