// Crash capture: the automated-run rule, initialisation and shutdown in this process, and the crash path
// in child processes of a small program that installs the handler and then crashes.
#include "crash/CrashHandler.h"
#include "tests/crash/CrashTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include <sys/stat.h>

using namespace quelvora::test;
using namespace quelvora::test::crash;

namespace
{
    const std::string scannerProcess = "Quelvora Plugin Scanner";
    const std::string appLine = "App: Quelvora 1.2.0.1 | workspace-release | 20261107-workspace";
    const std::string automatedNote = "Crash review: skipped (automated test run)";

    // Joins the arguments the way Linux shows a command line in /proc: one after another, each
    // closed by a NUL byte. The arguments "a" and "bc" give five bytes. The last argument gets its
    // closing byte too, so the case without one is built by hand further down.
    juce::MemoryBlock commandLineBytes (const std::vector<std::string>& arguments)
    {
        juce::MemoryBlock bytes;

        for (const auto& argument : arguments)
        {
            bytes.append (argument.data(), argument.size());
            bytes.append ("", 1);
        }

        return bytes;
    }

    struct AutomatedCase
    {
        const char* description;
        // Leaves out the program path. The test puts one in front, so even an empty list gives a
        // command line with one piece.
        std::vector<std::string> arguments;
        bool automated;
    };

    // GoogleTest prints a parameter through this operator, so a failing case shows its description
    // instead of the raw bytes of the struct.
    std::ostream& operator<< (std::ostream& stream, const AutomatedCase& c) { return stream << c.description; }

    class AutomatedRun : public ::testing::TestWithParam<AutomatedCase> {};
}

//==============================================================================
TEST_P (AutomatedRun, FollowsTheArgumentRule)
{
    const auto& c = GetParam();
    // A real command line begins with the program path. This path does not look like an automated
    // option, so the result comes from the arguments of the case alone.
    std::vector<std::string> arguments { "/usr/bin/quelvora-plugin-scanner" };
    arguments.insert (arguments.end(), c.arguments.begin(), c.arguments.end());

    EXPECT_EQ (CrashHandler::isAutomatedCommandLine (commandLineBytes (arguments)), c.automated);
}

// The cases fix the rule from both sides. An option is cut at its equals sign before its ending is
// compared: "--quelvora-unit-tests=1" becomes "--quelvora-unit-tests" and counts, while
// "--quelvora-unit=x-tests" becomes "--quelvora-unit" and does not. Quotes and white space around
// an option are ignored, but letter case matters. The last case holds options that share the
// prefix or an ending with the automated ones and still must not count.
INSTANTIATE_TEST_SUITE_P (Table, AutomatedRun, ::testing::Values (
    AutomatedCase { "no arguments", {}, false },
    AutomatedCase { "tests option with a value", { "--plugin-scan-worker", "--quelvora-unit-tests=1" }, true },
    AutomatedCase { "test option", { "--quelvora-render-test" }, true },
    AutomatedCase { "probe option", { "--quelvora-audio-probe" }, true },
    AutomatedCase { "capture option", { "--quelvora-capture-sound=/tmp/x" }, true },
    AutomatedCase { "bare capture prefix", { "--quelvora-capture-" }, true },
    AutomatedCase { "capitals do not count", { "--QUELVORA-UNIT-TESTS" }, false },
    AutomatedCase { "capital ending does not count", { "--quelvora-unit-TESTS" }, false },
    AutomatedCase { "quoted", { "\"--quelvora-unit-tests\"" }, true },
    AutomatedCase { "padded", { " --quelvora-unit-tests\t" }, true },
    AutomatedCase { "ending after the equals sign does not count", { "--quelvora-unit=x-tests" }, false },
    AutomatedCase { "inside another option's value", { "--plugin=--quelvora-unit-tests" }, false },
    AutomatedCase { "another ending", { "--quelvora-tests-extra" }, false },
    AutomatedCase { "the system's own options", { "--quelvora-crash-review", "--quelvora-crash-report-worker",
                                                  "--native-instrument-lifecycle-probe" }, false }));

TEST (AutomatedRun, SplitsAtNulBytesAndTestsTheProgramPathToo)
{
    // Takes a std::string built with an explicit length, because a plain literal would end at its
    // first NUL. The lengths are counted by hand: "prog" (4), a NUL (1) and
    // "--quelvora-unit-tests" (21) make 26. A changed literal needs a new count.
    const auto bytes = [] (const std::string& text) { return juce::MemoryBlock (text.data(), text.size()); };

    EXPECT_TRUE (CrashHandler::isAutomatedCommandLine (bytes (std::string ("--quelvora-self-test\0", 21)))) << "the program path";
    EXPECT_TRUE (CrashHandler::isAutomatedCommandLine (bytes (std::string ("prog\0--quelvora-unit-tests", 26)))) << "no closing NUL";
    EXPECT_TRUE (CrashHandler::isAutomatedCommandLine (bytes (std::string ("prog\0\0\0--quelvora-unit-tests\0", 29)))) << "empty pieces";
    // Joined, the two pieces would read "--quelvora-unit-tests", so this fails if NUL bytes are
    // dropped instead of separating the arguments.
    EXPECT_FALSE (CrashHandler::isAutomatedCommandLine (bytes (std::string ("prog\0--quelvora-unit\0-tests\0", 28)))) << "two pieces";
    EXPECT_FALSE (CrashHandler::isAutomatedCommandLine ({}));
}

//==============================================================================
TEST (CrashHandlerSession, InitialisingTwiceReservesOneRecordAndShutdownRemovesIt)
{
    const auto root = makeTemporaryFolder ("quelvora-crash-root");
    const auto store = root / "Data" / "Logs" / "Crashes";

    CrashHandler::initialise (scannerProcess.c_str(), juce::File (root.string()));
    // The second call must keep the first reservation. Another record with its metadata would show
    // as four files in the count below.
    CrashHandler::initialise (scannerProcess.c_str(), juce::File (root.string()));

    const auto files = fileNames (store);
    ASSERT_EQ (files.size(), 2u) << "one record and its metadata";
    // The names are checked by position, which relies on sorted order: ".meta.json" comes before
    // ".txt".
    EXPECT_TRUE (std::regex_match (files[0], std::regex ("crash-[0-9a-f]{32}\\.meta\\.json"))) << files[0];
    // The 38 characters kept are "crash-" (6) and the 32 hexadecimal digits, so both files must
    // carry the same identifier.
    EXPECT_EQ (files[1], files[0].substr (0, 38) + ".txt");

    struct stat record {};
    ASSERT_EQ (stat ((store / files[1]).c_str(), &record), 0);
    // The record is reserved before any crash and stays empty until one happens. Its mode lets no
    // other account read or write it.
    EXPECT_EQ (record.st_size, 0);
    EXPECT_EQ (record.st_mode & 0777, 0600u);

    CrashHandler::shutdown();

    // An orderly end takes the reservation back, so the store does not show a crash that never
    // happened.
    EXPECT_TRUE (fileNames (store).empty());
    EXPECT_TRUE (fs::is_regular_file (root / "Settings" / "crash_installation_id.txt")) << "the identifier stays";

    std::error_code ignored;
    fs::remove_all (root, ignored);
}

//==============================================================================
namespace
{
    std::string crashingProgram() { return QUELVORA_CRASHING_PROGRAM; }

    // What one run of the crashing program left behind. The times before and after are taken
    // around the run, so the time in the record can be checked without knowing the exact moment of
    // the crash. An empty reviewMarker stands for no review.
    struct CrashRun
    {
        std::optional<int> exitCode;
        std::vector<std::string> storeFiles;
        std::string record, metadata, reviewMarker;
        std::vector<int> orphanExitCodes;
        long long before = 0, after = 0;
    };

    // Cut to whole seconds, the unit of the record's epoch line. For a run that starts at 100.9
    // and crashes at 101.2, the lower bound is 100 and the record says 101; a crash within the
    // starting second gives equal values, so the comparisons allow equality.
    long long epochNow()
    {
        return std::chrono::duration_cast<std::chrono::seconds> (std::chrono::system_clock::now().time_since_epoch()).count();
    }

    class CrashPath : public ::testing::Test
    {
    protected:
        // Runs the program to its end, waits for the processes it left behind and reads the files
        // last. A review process can outlive the crashed program, so reading its marker before
        // reapAll could find it missing or half written. Both waits are limited to 20 seconds.
        CrashRun crash (const std::vector<std::string>& arguments, const std::string& programName = {})
        {
            CrashRun run;
            run.before = epochNow();

            {
                // A bare program name runs in another folder than the program's, as when started through PATH.
                ScannerProcess process (user, arguments, {}, crashingProgram(),
                                        programName.empty() ? std::filesystem::path() : user.home(), programName);
                run.exitCode = process.waitForExit (std::chrono::seconds (20));
            }

            run.after = epochNow();
            run.orphanExitCodes = orphans.reapAll (std::chrono::seconds (20));
            run.storeFiles = fileNames (storeFolder (user));

            // Tells the files apart by name. If there were several records, the last one read
            // would win, which is why the test of the crash kinds checks the number of files
            // first.
            for (const auto& name : run.storeFiles)
            {
                if (name.size() > 4 && name.compare (name.size() - 4, 4, ".txt") == 0)
                    run.record = readFile (storeFolder (user) / name);
                else if (name.find (".meta.json") != std::string::npos)
                    run.metadata = readFile (storeFolder (user) / name);
            }

            run.reviewMarker = readFile (user.home() / "review-started.txt");
            return run;
        }

        // Declared ahead of the user, so it is set up before and destroyed after the user whose
        // programs it collects.
        AdoptedOrphans orphans;
        IsolatedUser user;
    };

    /** Checks the record's fixed lines and that the epoch line lies within the run. */
    void expectRecord (const CrashRun& run, const std::string& process, int signalNumber, bool automated)
    {
        // A failed ASSERT leaves this function but not the calling test. The number of lines is
        // asserted first because the indexing below depends on it.
        const auto lines = linesOf (run.record);
        ASSERT_EQ (lines.size(), automated ? 7u : 6u) << run.record;
        EXPECT_EQ (lines[0], "QUELVORA CRASH REPORT");
        EXPECT_EQ (lines[1], appLine);
        EXPECT_EQ (lines[2], "Process: " + process);

        std::smatch epoch;
        // The pattern refuses zero and leading zeros, so a time that was never filled in cannot
        // pass.
        ASSERT_TRUE (std::regex_match (lines[3], epoch, std::regex ("Occurred epoch: ([1-9][0-9]*)"))) << lines[3];
        EXPECT_GE (std::stoll (epoch[1].str()), run.before);
        EXPECT_LE (std::stoll (epoch[1].str()), run.after);

        EXPECT_EQ (lines[4], "Exception Code: Signal-" + std::to_string (signalNumber));
        EXPECT_EQ (lines[5], "Fault Module: Unknown");

        if (automated)
        {
            EXPECT_EQ (lines[6], automatedNote);
        }

        // A record cut off just before its final newline could still split into the right lines,
        // so that byte is checked separately. The record cannot be empty here, because the line
        // count has been asserted.
        EXPECT_EQ (run.record.back(), '\n');
    }

    /** Checks that exactly one review process ran, with the single review option and no signal blocked. */
    void expectOneReview (const CrashRun& run)
    {
        const auto lines = linesOf (run.reviewMarker);
        ASSERT_EQ (lines.size(), 4u) << run.reviewMarker;
        EXPECT_EQ (lines[0], "start");
        EXPECT_EQ (lines[1], "argument: " + crashingProgram());
        EXPECT_EQ (lines[2], "argument: --quelvora-crash-review");
        // A signal mask survives both fork and exec, so a review started from the signal handler
        // would inherit the crash signal as blocked unless the mask is cleared. SigBlk is the mask
        // in hexadecimal, 16 digits for 64 signals, and all zeros means that none is blocked.
        EXPECT_EQ (lines[3], "SigBlk:\t0000000000000000") << "the handled signal stays blocked in the review process";
        // One entry of 0 means a single orphan that ended normally. A second review process would
        // add another entry.
        EXPECT_EQ (run.orphanExitCodes, std::vector<int> { 0 });
    }

    struct CrashCase
    {
        const char* description;
        std::vector<std::string> arguments;
        // The number the record must name: 11 for a segmentation fault, and 6 for an uncaught
        // exception, because std::terminate ends in abort().
        int signalNumber;
        bool automated;
    };

    std::ostream& operator<< (std::ostream& stream, const CrashCase& c) { return stream << c.description; }

    // CrashPath already derives from testing::Test, so the parameter comes in through
    // WithParamInterface. TestWithParam would add a second Test base.
    class CrashKinds : public CrashPath, public ::testing::WithParamInterface<CrashCase> {};
}

TEST_P (CrashKinds, CompleteTheRecordAndEndWithExitCode1)
{
    const auto& c = GetParam();
    const auto run = crash (c.arguments);

    // Exit code 1 shows that the handler ended the process itself. Death by the signal would read
    // as 128 plus its number, as in the test without a report store.
    ASSERT_EQ (run.exitCode, std::optional<int> (1)) << "the crash must end the process, not hang it";
    ASSERT_EQ (run.storeFiles.size(), 2u) << "one record and its metadata";
    expectRecord (run, scannerProcess, c.signalNumber, c.automated);
    EXPECT_NE (run.metadata.find ("\"process\": \"Quelvora Plugin Scanner\""), std::string::npos) << run.metadata;

    // An automated run completes its record like any other but must start no review, so there is
    // neither a marker nor an orphan.
    if (c.automated)
    {
        EXPECT_TRUE (run.reviewMarker.empty()) << run.reviewMarker;
        EXPECT_TRUE (run.orphanExitCodes.empty());
    }
    else
    {
        expectOneReview (run);
    }
}

// The process name is the second argument of the program, so the cases with an option have to give
// it; the others rely on the same name as the default. The option in capitals is not an automated
// one, so that case expects a review and a record without the note.
INSTANTIATE_TEST_SUITE_P (Table, CrashKinds, ::testing::Values (
    CrashCase { "segmentation fault", { "segfault" }, 11, false },
    CrashCase { "uncaught exception", { "uncaught-exception" }, 6, false },
    // glibc's fork() would wait for the allocator lock that the other thread holds.
    CrashCase { "segmentation fault while another thread holds the allocator lock",
                { "segfault-holding-allocator-lock" }, 11, false },
    CrashCase { "automated tests option", { "segfault", scannerProcess, "--quelvora-unit-tests=1" }, 11, true },
    CrashCase { "automated capture option", { "uncaught-exception", scannerProcess, "--quelvora-capture-sound" }, 6, true },
    CrashCase { "automated option in capitals", { "segfault", scannerProcess, "--QUELVORA-UNIT-TESTS" }, 11, false }));

TEST_F (CrashPath, AProgramStartedByItsBareNameStartsItsReviewFromItsOwnFile)
{
    // With the bare name as its first argument and the user's home as its folder, the program
    // cannot find its own file by that name. expectOneReview still asks for the full path, so the
    // handler must get it from somewhere other than that argument.
    const auto run = crash ({ "segfault", scannerProcess }, std::filesystem::path (crashingProgram()).filename().string());

    EXPECT_EQ (run.exitCode, 1);
    expectOneReview (run);
}

TEST_F (CrashPath, HeaderIsCutAt511Bytes)
{
    const std::string longName (600, 'n');
    const auto run = crash ({ "segfault", longName, "--quelvora-unit-tests" });

    ASSERT_EQ (run.exitCode, std::optional<int> (1));
    const auto header = ("QUELVORA CRASH REPORT\n" + appLine + "\nProcess: " + longName + "\n").substr (0, 511);
    EXPECT_EQ (run.record.substr (0, 511), header);
    // The epoch line must follow directly after the cut, on the same line as the name. A long name
    // may shorten the header but must not push out the time of the crash.
    EXPECT_EQ (run.record.substr (511, 16), "Occurred epoch: ");
}

TEST_F (CrashPath, WithoutAReportStoreNothingIsInstalled)
{
    // A file where the store folder belongs: no report can be prepared.
    writeFile (storeFolder (user), "in the way");

    const auto run = crash ({ "segfault" });

    // With no handler in place the signal keeps its default action, and the death by signal 11 is
    // reported as 139.
    EXPECT_EQ (run.exitCode, std::optional<int> (128 + 11)) << "the system's own end of a segmentation fault";
    EXPECT_TRUE (run.reviewMarker.empty());
    EXPECT_TRUE (run.orphanExitCodes.empty());
}
