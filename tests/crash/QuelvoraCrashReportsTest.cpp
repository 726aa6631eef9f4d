// The crash report store: preparing a report, the installation identifier, pruning, the report to
// review, refusal, report names and the JSON text form.
#include "app/QuelvoraUserDataPaths.h"
#include "crash/CrashStoreLock.h"
#include "crash/QuelvoraCrashReports.h"
#include "tests/crash/ReportStoreFixture.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quelvora::test;
using namespace quelvora::test::crash;
using quelvora::CrashReports;

namespace
{
    // Used with regex_match, which has to cover the whole text, so even a trailing line end makes
    // an identifier fail.
    const std::regex identifierPattern ("[0-9a-f]{32}");
    const std::regex timePattern ("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(Z|[+-]\\d\\d:\\d\\d)");

    unsigned modeOf (const fs::path& file)
    {
        // A file that cannot be examined gives 0, so a comparison with 0600 fails for a missing
        // file as well as for a wrong mode.
        struct stat status {};
        return stat (file.c_str(), &status) == 0 ? (status.st_mode & 0777u) : 0u;
    }

    /** The store tests work in an isolated user's default folders, as the scanner's processes do; their
        reports are bare records with chosen names and siblings. */
    class CrashStore : public ReportStore
    {
    protected:
        /** Adds a record (with content when non-empty) and the given siblings, last modified that many
            days ago. */
        fs::path addReport (const std::string& name, double ageDays, bool nonEmpty,
                            const std::vector<std::string>& siblings = {})
        {
            const auto record = store() / name;
            // Emptiness carries meaning here: an empty record stands for a process that has not
            // crashed, a non-empty one for a crash to report.
            writeFile (record, nonEmpty ? "QUELVORA CRASH REPORT\n" : "");

            for (const auto& extension : siblings)
                writeFile (asFile (record).withFileExtension (extension).getFullPathName().toStdString(), "{}");

            // The age is set after the content is written, because writing would move the time
            // back to now. Only the record is aged; its siblings keep the current time.
            asFile (record).setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::days (ageDays));
            return record;
        }

        static std::string newReportName() { return "crash-" + juce::Uuid().toString().toStdString() + ".txt"; }
    };
}

//==============================================================================
TEST_F (CrashStore, PrepareSessionWritesTheIdentifierAndTheMetadataInTheirFixedForm)
{
    // The empty root selects the user's default folders, which the fixture has redirected;
    // AGivenRootHoldsTheWholeStore covers a root that is given.
    const auto record = CrashReports::prepareSession ("Quelvora Plugin Scanner", {});

    ASSERT_NE (record, juce::File());
    EXPECT_EQ (record.getParentDirectory().getFullPathName().toStdString(), store().string());
    EXPECT_FALSE (record.exists()) << "the crash handler creates the record";

    const auto name = record.getFileName().toStdString();
    // An ASSERT, because the next step cuts the identifier out by position: 6 characters of
    // "crash-", then 32 digits.
    ASSERT_TRUE (std::regex_match (name, std::regex ("crash-[0-9a-f]{32}\\.txt"))) << name;
    const auto reportId = name.substr (6, 32);

    const auto installationId = readFile (installationIdFile (user));
    EXPECT_TRUE (std::regex_match (installationId, identifierPattern)) << "32 digits, no line end: [" << installationId << "]";
    EXPECT_NE (installationId, reportId);

    const auto metadata = store() / ("crash-" + reportId + ".meta.json");
    // The text is compared byte for byte, so key order, the two-blank indent, CR LF and the
    // absence of a final line end are all part of the form.
    EXPECT_EQ (readFile (metadata),
               "{\r\n"
               "  \"schema\": 1,\r\n"
               "  \"report_id\": \"" + reportId + "\",\r\n"
               "  \"installation_id\": \"" + installationId + "\",\r\n"
               "  \"app_version\": \"1.2.0.1\",\r\n"
               "  \"build_id\": \"20261107-workspace\",\r\n"
               "  \"platform\": \"Linux\",\r\n"
               "  \"architecture\": \"x64\",\r\n"
               "  \"process\": \"Quelvora Plugin Scanner\",\r\n"
               "  \"channel\": \"workspace-release\"\r\n"
               "}");
    EXPECT_EQ (modeOf (metadata), 0600u);

    // A second session of the same user separates the two identifiers: the report's changes each
    // time, the installation's is read back from its file.
    EXPECT_NE (CrashReports::prepareSession ("Quelvora Plugin Scanner", {}), record) << "every session its own report";
    EXPECT_EQ (readFile (installationIdFile (user)), installationId) << "the identifier is kept";
}

namespace
{
    struct IdentifierCase
    {
        const char* description;
        std::string content;
        bool kept;
    };

    // GoogleTest prints a parameter through this operator, so a failing case is named by its
    // description.
    std::ostream& operator<< (std::ostream& stream, const IdentifierCase& c) { return stream << c.description; }

    class InstallationIdentifier : public CrashStore, public ::testing::WithParamInterface<IdentifierCase> {};

    const std::string validIdentifier = "0123456789abcdef0123456789abcdef";
}

TEST_P (InstallationIdentifier, IsKeptOnlyWhenItsTrimmedTextIsAnIdentifier)
{
    const auto& c = GetParam();
    // The file is planted before the session is prepared, so prepareSession has to judge existing
    // content instead of creating the first identifier.
    writeFile (installationIdFile (user), c.content);

    const auto record = CrashReports::prepareSession ("Quelvora Plugin Scanner", {});
    ASSERT_NE (record, juce::File());

    const auto stored = readFile (installationIdFile (user));
    const auto metadata = juce::JSON::parse (record.withFileExtension ("meta.json"));

    if (c.kept)
    {
        // Trimming applies to what is used, not to what is stored: the case with blanks and CR LF
        // keeps them in the file while the metadata carries the 32 digits alone.
        EXPECT_EQ (stored, c.content) << "left byte for byte";
        EXPECT_EQ (metadata["installation_id"].toString(), juce::String (c.content).trim());
    }
    else
    {
        EXPECT_TRUE (std::regex_match (stored, identifierPattern)) << "[" << stored << "]";
        // Lower-casing the old text catches a repair in place of a replacement: the upper-case
        // case would turn into a valid identifier if it were merely folded, and the pattern check
        // above would accept it.
        EXPECT_NE (stored, juce::String (c.content).trim().toLowerCase().toStdString());
        EXPECT_EQ (metadata["installation_id"].toString().toStdString(), stored);
    }
}

// The rejected texts each break one rule: no text, the wrong case, 31 digits, 33 digits, 32
// characters that are not hexadecimal, and the right digits with hyphens between them.
INSTANTIATE_TEST_SUITE_P (Table, InstallationIdentifier, ::testing::Values (
    IdentifierCase { "exact", validIdentifier, true },
    IdentifierCase { "with a line end", validIdentifier + "\n", true },
    IdentifierCase { "with blanks and CR LF", "  " + validIdentifier + "\r\n", true },
    IdentifierCase { "empty", "", false },
    IdentifierCase { "upper-case digits", "0123456789ABCDEF0123456789ABCDEF", false },
    IdentifierCase { "one digit short", validIdentifier.substr (1), false },
    IdentifierCase { "one digit long", validIdentifier + "0", false },
    IdentifierCase { "not hexadecimal", std::string (32, 'g'), false },
    IdentifierCase { "with separators", "01234567-89ab-cdef-0123-456789abcdef", false }));

TEST_F (CrashStore, NoReportWhenTheStoreOrTheIdentifierCannotBeWritten)
{
    {
        SCOPED_TRACE ("a file where the store folder belongs");
        fs::remove_all (store());
        writeFile (store(), "in the way");

        EXPECT_EQ (CrashReports::prepareSession ("Quelvora Plugin Scanner", {}), juce::File());
        // The obstacle has to go before the second block, or that block would fail for the first
        // block's reason and say nothing about the identifier file.
        fs::remove (store());
    }
    {
        SCOPED_TRACE ("a folder where the identifier file belongs");
        // Writing a file below the identifier's path turns that path into a folder with content,
        // which can be neither read as an identifier nor replaced by one.
        writeFile (installationIdFile (user) / "inside", "x");

        EXPECT_EQ (CrashReports::prepareSession ("Quelvora Plugin Scanner", {}), juce::File());
        EXPECT_TRUE (fileNames (store()).empty()) << "no metadata without an identifier";
    }
}

TEST (CrashStoreRoot, AGivenRootHoldsTheWholeStore)
{
    // No fixture is needed, since settings and data both land below the given root; the test
    // therefore removes that folder itself at the end.
    const auto root = makeTemporaryFolder ("quelvora-crash-root");
    const auto record = CrashReports::prepareSession ("Worker", juce::File (root.string()));

    EXPECT_EQ (record.getParentDirectory().getFullPathName().toStdString(), (root / "Data" / "Logs" / "Crashes").string());
    EXPECT_TRUE (record.withFileExtension ("meta.json").existsAsFile());
    EXPECT_TRUE (fs::is_regular_file (root / "Settings" / "crash_installation_id.txt"));

    // With an error code the removal does not throw, so a failed clean-up cannot fail the test.
    std::error_code ignored;
    fs::remove_all (root, ignored);
}

//==============================================================================
namespace
{
    struct ReportSpec
    {
        std::string name;   ///< empty for a fresh report name
        double ageDays;
        bool nonEmpty;
        bool stays;
        bool held = false;   ///< an empty record that a running process holds open
    };

    struct PruneCase
    {
        const char* description;
        std::vector<ReportSpec> reports;
    };

    std::ostream& operator<< (std::ostream& stream, const PruneCase& c) { return stream << c.description; }

    /** Non-empty reports aged first to last days, of which only those up to keptUpTo days stay. */
    std::vector<ReportSpec> nonEmptyReports (int first, int last, int keptUpTo)
    {
        std::vector<ReportSpec> reports;

        // nonEmptyReports (1, 52, 50) gives 52 reports one day apart and marks those of 51 and 52
        // days as the ones to go.
        for (int age = first; age <= last; ++age)
            reports.push_back ({ {}, static_cast<double> (age), true, age <= keptUpTo });

        return reports;
    }

    std::vector<ReportSpec> operator+ (std::vector<ReportSpec> a, const std::vector<ReportSpec>& b)
    {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    }

    const std::string upperCaseName = "crash-0123456789ABCDEF0123456789ABCDEF.txt";

    class Pruning : public CrashStore, public ::testing::WithParamInterface<PruneCase> {};
}

TEST_P (Pruning, KeepsTheFiftyNewestReportsOfNinetyDaysAndEmptyRecordsByAge)
{
    // Every record gets all of these, so the test can check that a record and its siblings stay or
    // go together.
    const std::vector<std::string> allSiblings { "meta.json", "approved.json", "reviewed.json", "sent.json" };
    // Fresh names are random, so each path is kept beside its expected fate instead of being
    // looked up again afterwards.
    std::vector<std::pair<fs::path, bool>> expected;

    std::vector<int> holders;

    for (const auto& spec : GetParam().reports)
    {
        expected.emplace_back (addReport (spec.name.empty() ? newReportName() : spec.name, spec.ageDays, spec.nonEmpty, allSiblings),
                               spec.stays);

        if (spec.held)
        {
            // Opening without truncation leaves the modification time alone, so the age set by
            // addReport still counts. The descriptors stay open until the prune is over; closed
            // earlier, the records would no longer be held.
            holders.push_back (::open (expected.back().first.c_str(), O_WRONLY | O_CLOEXEC));
            ASSERT_TRUE (quelvora::crashfiles::holdRecord (holders.back()));
        }
    }

    CrashReports::pruneLocalReports (asFile (store()));

    for (const auto holder : holders)
        ::close (holder);

    for (const auto& [record, stays] : expected)
    {
        EXPECT_EQ (fs::exists (record), stays) << record.filename();

        for (const auto& extension : allSiblings)
            EXPECT_EQ (asFile (record).withFileExtension (extension).existsAsFile(), stays) << record.filename() << " " << extension;
    }
}

// In the first case all ages are under 90 days, so only the limit of fifty decides; in the second
// only age does. The third has fifty full reports beside a held empty one: if that counted, the
// 50-day report would go. It also shows that being held does not save a record of 91 days. The
// fourth has two empty records of equal age that differ only in being held. In the last, the
// upper-case name is the newest file and would push out the 50-day report if it counted.
INSTANTIATE_TEST_SUITE_P (Table, Pruning, ::testing::Values (
    PruneCase { "52 reports of 1 to 52 days: the two oldest go", nonEmptyReports (1, 52, 50) },
    PruneCase { "10 reports, one of 91 days", nonEmptyReports (1, 9, 9) + std::vector<ReportSpec> { { {}, 91, true, false } } },
    PruneCase { "empty records of running processes go by age and do not count",
                std::vector<ReportSpec> { { {}, 0.5, false, true, true }, { {}, 91, false, false, true } } + nonEmptyReports (1, 50, 50) },
    PruneCase { "an empty record that nobody holds any more goes",
                std::vector<ReportSpec> { { {}, 0.5, false, false }, { {}, 0.5, false, true, true } } + nonEmptyReports (1, 3, 3) },
    PruneCase { "files that are not report names are never deleted or counted",
                std::vector<ReportSpec> { { "crash-short.txt", 100, true, true }, { upperCaseName, 0.1, true, true },
                                          { "crash-0123456789abcdef0123456789abcde.txt", 100, false, true } }
                    + nonEmptyReports (1, 50, 50) }));

// However many crashes follow, the report a review window shows stays until the window lets go of it.
TEST_F (CrashStore, TheReportUnderReviewIsNeitherPrunedNorCounted)
{
    std::vector<fs::path> newestFirst;

    // Ages rise with the index, so entry i is i + 1 days old and the fifty newest are entries 0 to
    // 49.
    for (int age = 1; age <= 55; ++age)
        newestFirst.push_back (addReport (newReportName(), age, true, { "meta.json" }));

    // The oldest report, of 55 days, is the one under review: by the limit of fifty alone it would
    // go, so only the review lock can save it.
    const auto shown = newestFirst.back();

    {
        quelvora::CrashStoreLock review (asFile (store()), quelvora::CrashStoreLock::reviewLockName);
        ASSERT_TRUE (review.setReport (asFile (shown)));
        CrashReports::pruneLocalReports (asFile (store()));

        // Fifty-one reports are left: entries 0 to 49 and the one shown. Had the shown one taken a
        // place, entry 49 would be missing.
        for (size_t i = 0; i < newestFirst.size(); ++i)
            EXPECT_EQ (fs::exists (newestFirst[i]), i < 50 || newestFirst[i] == shown) << i;

        EXPECT_TRUE (fs::exists (asFile (shown).withFileExtension ("meta.json").getFullPathName().toStdString()));
    }

    // The lock ended with the block above, so this prune treats all reports alike; entry 49 is the
    // oldest that may stay.
    CrashReports::pruneLocalReports (asFile (store()));
    EXPECT_FALSE (fs::exists (shown)) << "once no window shows it, it goes like any other";
    EXPECT_TRUE (fs::exists (newestFirst[49]));
}

// What is left of a report whose record is gone can never be sent nor shown: it goes, once it is old
// enough that no process is about to create the record beside its metadata.
TEST_F (CrashStore, SiblingsWithoutTheirRecordGoOnceSettled)
{
    // Neither of these two names ever gets a .txt record. They differ in age only: the siblings of
    // the first are set back two minutes, that of the second keeps the current time.
    const auto gone = "crash-" + juce::Uuid().toString().toStdString();
    const auto fresh = "crash-" + juce::Uuid().toString().toStdString();
    const std::vector<std::string> extensions { "meta.json", "approved.json", "reviewed.json", "sent.json", "refusals.json" };
    const auto twoMinutesAgo = juce::Time::getCurrentTime() - juce::RelativeTime::minutes (2);

    for (const auto& extension : extensions)
    {
        writeFile (store() / (gone + "." + extension), "{}");
        asFile (store() / (gone + "." + extension)).setLastModificationTime (twoMinutesAgo);
    }

    writeFile (store() / (fresh + ".meta.json"), "{}");
    writeFile (store() / (gone + ".notes.json"), "{}");
    writeFile (store() / "crash-other.meta.json", "{}");
    // These two are made as old as the leftovers that go, so it is their names that save them and
    // not their age.
    asFile (store() / (gone + ".notes.json")).setLastModificationTime (twoMinutesAgo);
    asFile (store() / "crash-other.meta.json").setLastModificationTime (twoMinutesAgo);
    const auto kept = addReport (newReportName(), 1, true, extensions);

    CrashReports::pruneLocalReports (asFile (store()));

    for (const auto& extension : extensions)
    {
        EXPECT_FALSE (fs::exists (store() / (gone + "." + extension))) << extension;
        EXPECT_TRUE (asFile (kept).withFileExtension (extension).existsAsFile()) << extension;
    }

    EXPECT_TRUE (fs::exists (store() / (fresh + ".meta.json"))) << "a process may be about to create its record";
    EXPECT_TRUE (fs::exists (store() / (gone + ".notes.json"))) << "not a sibling of a report";
    EXPECT_TRUE (fs::exists (store() / "crash-other.meta.json")) << "not a report name";
}

//==============================================================================
TEST_F (CrashStore, NextUnreviewedReportIsTheNewestNonEmptyOneNobodyDecidedAbout)
{
    EXPECT_EQ (CrashReports::nextUnreviewedReport(), juce::File()) << "an empty store";

    // The expected answer is not the newest file: every newer one is ruled out for a single
    // reason, being sent, reviewed, approved, empty or wrongly named. The 7-day report is eligible
    // too and shows that the newer of two candidates is chosen.
    const auto waiting = addReport (newReportName(), 6, true, { "meta.json" });
    addReport (newReportName(), 7, true, { "meta.json" }); // older, also waiting
    addReport (newReportName(), 5, true, { "meta.json", "sent.json" });
    addReport (newReportName(), 4, true, { "meta.json", "reviewed.json" });
    addReport (newReportName(), 3, true, { "meta.json", "approved.json" }); // approved, never sent
    addReport (newReportName(), 2, false, { "meta.json" });                 // a running process's record
    addReport ("crash-short.txt", 1, true);
    addReport (upperCaseName, 1, true);

    EXPECT_EQ (CrashReports::nextUnreviewedReport().getFullPathName().toStdString(), waiting.string());
}

TEST_F (CrashStore, DecliningWritesAPrivateReviewFileAndTheReportIsNoLongerOffered)
{
    const auto record = addReport (newReportName(), 1, true, { "meta.json" });
    // Showing first that the report is offered gives the last check its meaning: the empty answer
    // there is then due to the decline.
    ASSERT_EQ (CrashReports::nextUnreviewedReport().getFullPathName().toStdString(), record.string());

    CrashReports::decline (asFile (record));

    const auto review = asFile (record).withFileExtension ("reviewed.json");
    const auto content = review.loadFileAsString().toStdString();
    std::smatch declinedAt;
    // The layout and the time are matched in two steps: this pattern accepts anything between the
    // quotes, and the captured text is then held against the time pattern.
    ASSERT_TRUE (std::regex_match (content, declinedAt, std::regex ("\\{\r\n  \"declined_at\": \"([^\"]*)\"\r\n\\}"))) << content;
    EXPECT_TRUE (std::regex_match (declinedAt[1].str(), timePattern)) << declinedAt[1];
    EXPECT_EQ (modeOf (review.getFullPathName().toStdString()), 0600u);
    EXPECT_EQ (CrashReports::nextUnreviewedReport(), juce::File());
}

TEST (CrashReportTimes, AreLocalIso8601WithMillisecondsAndTheOffset)
{
    ScopedEnvironment environment;
    // JUCE counts months from 0, so 10 is November, and the final false makes the fields UTC. The
    // moment is thus fixed before any zone is set.
    const auto moment = juce::Time (2026, 10, 7, 12, 34, 56, 789, false);

    // POSIX zone texts count westwards, so "CET-1" lies an hour east of UTC and "<-0330>3:30" lies
    // west: 12:34 less 3:30 is 09:04. The angle brackets allow a sign and digits in the zone's
    // name.
    for (const auto& [zone, expected] : { std::pair<const char*, const char*> { "UTC", "2026-11-07T12:34:56.789Z" },
                                          { "CET-1", "2026-11-07T13:34:56.789+01:00" },
                                          { "<-0330>3:30", "2026-11-07T09:04:56.789-03:30" } })
    {
        environment.set ("TZ", std::string (zone));
        // The C library keeps its own copy of the zone, so tzset has to follow each change of TZ,
        // including the removal at the end.
        tzset();
        EXPECT_EQ (CrashReports::timeText (moment), expected) << zone;
    }

    environment.set ("TZ", std::nullopt);
    tzset();
}

//==============================================================================
TEST (ReportNames, AreCrashAnd32LowerCaseHexadecimalDigits)
{
    // The name counts with .txt or with no extension at all, but not with .meta.json, so a sibling
    // is never taken for a report. The near misses have 31 digits, 33 digits, a final "g" and a
    // capital C.
    const std::pair<const char*, bool> cases[] = {
        { "crash-0123456789abcdef0123456789abcdef.txt", true },
        { "crash-0123456789abcdef0123456789abcdef", true },
        { "crash-0123456789ABCDEF0123456789ABCDEF.txt", false },
        { "crash-0123456789abcdef0123456789abcde.txt", false },
        { "crash-0123456789abcdef0123456789abcdef0.txt", false },
        { "crash-0123456789abcdef0123456789abcdeg.txt", false },
        { "crash-0123456789abcdef0123456789abcdef.meta.json", false },
        { "Crash-0123456789abcdef0123456789abcdef.txt", false },
        { "crash-short.txt", false },
    };

    // The test creates none of these files; the answer has to come from the name alone.
    for (const auto& [name, expected] : cases)
        EXPECT_EQ (quelvora::isReportName (juce::File ("/tmp").getChildFile (name)), expected) << name;
}

//==============================================================================
TEST (WriteJson, WritesTheMultiLineFormWithCrlfAndNoFinalLineEnd)
{
    const auto folder = makeTemporaryFolder ("quelvora-json");
    const auto target = folder / "value.json";

    // JUCE counts references to these objects: the var each is put into takes over ownership, so
    // nothing is deleted by hand. The outer object lives in a temporary var during the write and
    // must not be used after it.
    auto* nested = new juce::DynamicObject();
    nested->setProperty ("x", "y");
    auto* object = new juce::DynamicObject();
    object->setProperty ("schema", 1);
    // The quote and the line feed have to come out escaped, as \" and \n, while the line ends of
    // the layout are real CR LF.
    object->setProperty ("text", "a \"quoted\"\nline");
    // An eighth is exact in binary, so its text does not depend on rounding.
    object->setProperty ("ratio", 0.125);
    object->setProperty ("flag", true);
    object->setProperty ("list", juce::Array<juce::var> { 1, 2 });
    object->setProperty ("nested", juce::var (nested));

    writeFile (target, "old content");
    fs::permissions (target, fs::perms (0644));

    ASSERT_TRUE (quelvora::writeJson (asFile (target), juce::var (object)));
    EXPECT_EQ (readFile (target),
               "{\r\n"
               "  \"schema\": 1,\r\n"
               "  \"text\": \"a \\\"quoted\\\"\\nline\",\r\n"
               "  \"ratio\": 0.125,\r\n"
               "  \"flag\": true,\r\n"
               "  \"list\": [\r\n"
               "    1,\r\n"
               "    2\r\n"
               "  ],\r\n"
               "  \"nested\": {\r\n"
               "    \"x\": \"y\"\r\n"
               "  }\r\n"
               "}");
    EXPECT_EQ (modeOf (target), 0600u) << "the replacement is private even where the old file was not";
    EXPECT_EQ (fileNames (folder), std::vector<std::string> { "value.json" }) << "no temporary file left";

    std::error_code ignored;
    fs::remove_all (folder, ignored);
}

TEST (WriteJson, AFailedWriteLeavesTheTargetAsItWas)
{
    const auto folder = makeTemporaryFolder ("quelvora-json");
    auto* object = new juce::DynamicObject();
    object->setProperty ("sent_at", "now");
    // Held in a variable, the object outlives the first attempt and can be written a second time
    // below.
    const juce::var value (object);

    // A folder with content cannot be replaced by a file.
    writeFile (folder / "blocked.json" / "inside", "kept");
    EXPECT_FALSE (quelvora::writeJson (asFile (folder / "blocked.json"), value));
    EXPECT_EQ (readFile (folder / "blocked.json" / "inside"), "kept");

    // The parent folder does not exist and is not created either: the listing below would show
    // "missing" beside "blocked.json".
    EXPECT_FALSE (quelvora::writeJson (asFile (folder / "missing" / "value.json"), value));

    EXPECT_EQ (fileNames (folder), std::vector<std::string> { "blocked.json" }) << "no temporary file left";

    std::error_code ignored;
    fs::remove_all (folder, ignored);
}

// Links planted at either lock file's name are never followed: nothing outside the store is made or
// opened, and the store folder is its owner's alone.
TEST_F (ReportStore, LockFilesAreNeverReachedThroughALinkAndTheStoreIsPrivate)
{
    const auto outside = user.root() / "outside";
    fs::create_directories (outside);
    writeFile (outside / "existing.txt", "not a lock");

    // Two lock names and two targets make four rounds. The link to "created.txt" dangles, so
    // following it would create a file; the one to "existing.txt" would open a file that is
    // already there.
    for (const auto* name : { quelvora::CrashStoreLock::reviewLockName, quelvora::CrashStoreLock::uploadLockName })
    {
        for (const auto& target : { outside / "created.txt", outside / "existing.txt" })
        {
            SCOPED_TRACE (std::string (name) + " -> " + target.filename().string());
            fs::remove_all (store());
            fs::create_directories (store());
            // The store is opened to everyone first, so the owner-only mode checked at the end
            // must come from taking the lock.
            fs::permissions (store(), fs::perms::all);
            fs::create_symlink (target, store() / name);

            {
                const quelvora::CrashStoreLock lock (asFile (store()), name);
                // A planted link does not keep the lock from being taken, so it cannot be used to
                // block reviews or uploads.
                EXPECT_TRUE (lock.isHeld());
            }

            EXPECT_FALSE (fs::exists (outside / "created.txt"));
            EXPECT_EQ (readFile (outside / "existing.txt"), "not a lock");
            // symlink_status looks at the name itself, so a link still in place would fail here;
            // plain status would follow it and could report a regular file.
            EXPECT_TRUE (fs::is_regular_file (fs::symlink_status (store() / name)));
            EXPECT_EQ (fs::status (store()).permissions() & fs::perms::all, fs::perms::owner_all);
        }
    }
}
