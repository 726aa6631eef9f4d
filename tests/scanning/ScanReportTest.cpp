// The scan report's exact text, and the report file as a scan writes it.
#include "scanning/QuelvoraPluginScan.h"
#include "tests/support/ScannerProcess.h"

#include <gtest/gtest.h>

#include <regex>

using ScanStatus = QuelvoraPluginScanner::ScanStatus;

namespace
{
    // Drives a real scanner without running a scan: tests put outcomes straight into its records,
    // then compare the report built from them. The members depend on their order of declaration,
    // since the folders are made from the isolated user's root and the scanner from the folders;
    // reordering them would use a member before it is constructed.
    class ScanReportTest : public ::testing::Test
    {
    protected:
        void record (ScanStatus status, const juce::String& path, juce::int64 durationMs, const juce::String& detail = {})
        {
            scanner.records.record (path, status, detail, durationMs);
        }

        // Splits the report into lines that tests address by index: 0 is the title, 1 the
        // generation time, 2 to 10 the counters, 11 the elapsed time, 12 an empty line, and
        // records start at 13.
        juce::StringArray reportLines() const
        {
            const auto text = scanner.createRedactedScanReport();
            EXPECT_TRUE (text.endsWith ("\n"));

            // The final line feed is dropped first, as splitting on it would add an empty entry at
            // the end and make the line count one too high.
            juce::StringArray lines;
            lines.addTokens (text.dropLastCharacters (1), "\n", {});
            return lines;
        }

        quelvora::test::IsolatedUser user;
        QuelvoraUserDataPaths folders { juce::File (user.root().string()) };
        QuelvoraPluginScanner scanner { folders };
    };
}

TEST_F (ScanReportTest, EmptyReportIsTheHeaderAndOneEmptyLine)
{
    scanner.records.setStartMsForTesting (juce::Time::currentTimeMillis());
    const auto text = scanner.createRedactedScanReport();

    const std::regex expected ("QuelVORA plug-in scan report\n"
                               "Generated: \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(Z|[+-]\\d\\d:\\d\\d)\n"
                               "Total candidates: 0\nValid: 0\nFailed: 0\nCrashed: 0\nTimed out: 0\n"
                               "Duplicate/skipped verified: 0\nMissing dependency: 0\nCancelled: 0\nRejected path/type: 0\n"
                               "Elapsed ms: \\d+\n\n");
    // The match must cover the whole text, so an extra line or a missing final line feed fails
    // too; only the time stamp and the elapsed digits may vary.
    EXPECT_TRUE (std::regex_match (text.toStdString(), expected)) << text;
}

TEST_F (ScanReportTest, ElapsedTimeIsZeroBeforeAnyScanAndCountsFromTheStartAfterOne)
{
    // A start of 0 means that no scan has begun. It has to be reported as 0 ms, as subtracting it
    // from the current time would give the milliseconds since 1970.
    ASSERT_EQ (scanner.records.startMs(), 0);
    EXPECT_TRUE (reportLines().contains ("Elapsed ms: 0")) << reportLines().joinIntoString ("\n");

    scanner.records.setStartMsForTesting (juce::Time::currentTimeMillis() - 5000);
    const auto elapsedLine = reportLines()[11];
    ASSERT_TRUE (elapsedLine.startsWith ("Elapsed ms: ")) << elapsedLine;
    const auto elapsed = elapsedLine.fromFirstOccurrenceOf (": ", false, false).getLargeIntValue();
    EXPECT_GE (elapsed, 5000);
    // The extra minute leaves room for a slow machine between setting the start and building the
    // report.
    EXPECT_LT (elapsed, 5000 + 60 * 1000);
}

TEST_F (ScanReportTest, CountsEveryStatusAndListsRecordsLongestFirst)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();

    record (ScanStatus::valid, home + "/.vst3/Long One.vst3", 45000, "1 VST3 type(s) returned");
    record (ScanStatus::failed, "/opt/plugins/Short.vst3", 12, "No valid plug-in description");
    record (ScanStatus::timedOut, "/opt/plugins/Long Two.vst3", 45000, "45 second watchdog expired; retry is allowed");
    record (ScanStatus::duplicate, "/opt/plugins/Known.vst3", 0, "Existing verified entry retained");
    record (ScanStatus::notLoadable, "/opt/plugins/Needs.vst3", 30, "Missing library under " + home + "/lib");
    record (ScanStatus::crashed, "/opt/plugins/Crash.vst3", 20, "Worker exited with code 134");
    record (ScanStatus::cancelled, "/opt/plugins/Stopped.vst3", 25);
    record (ScanStatus::rejected, "/opt/plugins/Odd.txt", 0, "Not a hostable VST3 plug-in");
    record (ScanStatus::scanned, "/opt/plugins/Listed.vst3", 1);
    // A value outside the cases named here exercises the fallback label, UNKNOWN.
    record ((ScanStatus) 42, "/opt/plugins/Strange.vst3", 2);

    const auto lines = reportLines();
    ASSERT_EQ (lines.size(), 13 + 10);

    // Ten records give eight counters of 1: the scanned record and the one with status 42 count
    // only towards the total. The notLoadable record is counted as a missing dependency.
    const juce::StringArray counters { "Total candidates: 10", "Valid: 1", "Failed: 1", "Crashed: 1", "Timed out: 1",
                                       "Duplicate/skipped verified: 1", "Missing dependency: 1", "Cancelled: 1",
                                       "Rejected path/type: 1" };
    for (int i = 0; i < counters.size(); ++i)
        EXPECT_EQ (lines[2 + i], counters[i]);

    EXPECT_EQ (lines[12], "");

    // The two 45000 ms records in either order, then the rest by falling duration; a record without a
    // detail ends after its duration.
    const juce::StringArray longest { lines[13], lines[14] };
    EXPECT_TRUE (longest.contains ("VALID | Long One | 45000 ms | 1 VST3 type(s) returned"));
    EXPECT_TRUE (longest.contains ("TIMED OUT/RETRYABLE | Long Two | 45000 ms | 45 second watchdog expired; retry is allowed"));
    // The home folder inside a detail is replaced by a placeholder, while the rest of that path
    // stays readable.
    EXPECT_EQ (lines[15], "NOT LOADABLE/RETRYABLE | Needs | 30 ms | Missing library under <user-home>/lib");
    EXPECT_EQ (lines[16], "CANCELLED | Stopped | 25 ms");
    EXPECT_EQ (lines[17], "CRASHED/QUARANTINED | Crash | 20 ms | Worker exited with code 134");
    EXPECT_EQ (lines[18], "FAILED | Short | 12 ms | No valid plug-in description");
    EXPECT_EQ (lines[19], "UNKNOWN | Strange | 2 ms");
    EXPECT_EQ (lines[20], "SCANNED | Listed | 1 ms");

    // Both records took 0 ms, so their order is left open as well.
    const juce::StringArray zeroLast { lines[21], lines[22] };
    EXPECT_TRUE (zeroLast.contains ("DUPLICATE | Known | 0 ms | Existing verified entry retained"));
    EXPECT_TRUE (zeroLast.contains ("REJECTED | Odd | 0 ms | Not a hostable VST3 plug-in"));

    // Paths must not leak through any part of the report: records are listed by file name without
    // folder or extension.
    EXPECT_FALSE (scanner.createRedactedScanReport().contains (home));
    EXPECT_FALSE (scanner.createRedactedScanReport().contains ("/opt/plugins"));
}

TEST_F (ScanReportTest, ElapsedTimeRunsFromTheScanStartAndNeverGoesNegative)
{
    struct Case { juce::int64 startOffsetMs; juce::int64 atLeast, atMost; };

    // A start 1500 ms ago must give at least 1500. A start an hour ahead, as after the clock is
    // set back, would give about -3600000 and must be reported as exactly 0.
    for (const auto& c : { Case { -1500, 1500, 60000 }, Case { 3600000, 0, 0 } })
    {
        scanner.records.setStartMsForTesting (juce::Time::currentTimeMillis() + c.startOffsetMs);
        const auto elapsed = reportLines()[11].fromFirstOccurrenceOf ("Elapsed ms: ", false, false).getLargeIntValue();
        EXPECT_GE (elapsed, c.atLeast);
        EXPECT_LE (elapsed, c.atMost);
    }
}

TEST_F (ScanReportTest, ReportFileHasLineFeedsOnlyAndNoByteOrderMark)
{
    // A detail cannot hold a line break, but a display name taken from a file name can hold a carriage
    // return; the file still ends every line with one line feed.
    record (ScanStatus::valid, "/opt/plugins/Odd\rName.vst3", 5);

    const auto file = folders.pluginDatabase.getChildFile ("plugin_scan_report.log");
    // The earlier content has carriage returns and the word "older", so the checks below notice if
    // any of it survives the new report.
    ASSERT_TRUE (file.replaceWithText ("an older, longer report\r\n\r\n\r\n\r\n"));
    ASSERT_TRUE (quelvora::scan::writeReport (scanner, file));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto text = bytes.toString();

    EXPECT_TRUE (text.startsWith ("QuelVORA plug-in scan report\n"));
    EXPECT_FALSE (text.containsChar ('\r'));
    EXPECT_TRUE (text.endsWith ("\n"));
    EXPECT_FALSE (text.contains ("older"));
    // Looks at the raw first byte, so a byte order mark fails here however the text was decoded
    // above.
    EXPECT_EQ (static_cast<const char*> (bytes.getData())[0], 'Q');
}
