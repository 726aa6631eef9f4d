// The process log: the file's head and trim, redaction on the way to the file, no line lost under many
// threads or at teardown, and no log at all outside the interactive role.
#include "app/QuelvoraUserDataPaths.h"
#include "app/RollingLogManager.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/ScannerProcess.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace quelvora::test;

namespace
{
    constexpr const char* bannerStars = "**********************************************************";

    /** A log file in a folder of its own, removed afterwards. */
    class LogFile : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Under this test program's own temporary home, never shared with another program running at once.
            folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("log-test", {});
            ASSERT_TRUE (folder.createDirectory());
            file = folder.getChildFile ("log.txt");
        }

        void TearDown() override
        {
            juce::Logger::setCurrentLogger (nullptr);
            folder.deleteRecursively();
        }

        std::string content() const { return file.loadFileAsString().toStdString(); }

        juce::File folder, file;
    };

    /** Logs through the framework as the system does, then tears down as the application does. */
    void logThroughFramework (const juce::File& file, const std::function<void()>& logging)
    {
        auto logger = std::make_unique<RollingLogManager::RedactingFileLogger> (file);
        juce::Logger::setCurrentLogger (logger.get());
        logging();
        juce::Logger::setCurrentLogger (nullptr);
        logger.reset();
    }

    std::vector<std::string> linesOf (const std::string& text)
    {
        std::vector<std::string> lines;
        size_t start = 0;

        for (auto end = text.find ("\r\n"); end != std::string::npos; end = text.find ("\r\n", start))
        {
            lines.push_back (text.substr (start, end - start));
            start = end + 2;
        }

        return lines;
    }
}

//==============================================================================
TEST_F (LogFile, NewLogStartsWithTheBanner)
{
    const auto before = juce::Time::getCurrentTime();
    logThroughFramework (file, [] {});
    const auto after = juce::Time::getCurrentTime();

    const auto lines = linesOf (content());
    ASSERT_EQ (lines.size(), 5u) << content();
    EXPECT_EQ (lines[0], "");
    EXPECT_EQ (lines[1], bannerStars);
    EXPECT_EQ (lines[2], "Quelvora Session / Crash Log");
    EXPECT_EQ (lines[4], "");

    // The date, the time with seconds on the 12-hour clock, as the framework writes it.
    bool startedInTheTest = false;

    for (auto t = before - juce::RelativeTime::seconds (1); t <= after + juce::RelativeTime::seconds (1); t += juce::RelativeTime::seconds (1))
        startedInTheTest = startedInTheTest || lines[3] == "Log started: " + t.toString (true, true).toStdString();

    EXPECT_TRUE (startedInTheTest) << lines[3];
    EXPECT_EQ (content().rfind ("\r\n"), content().size() - 2);
}

struct TrimCase
{
    const char* description;
    std::string previous;
    std::string expectedKept;
};

std::ostream& operator<< (std::ostream& stream, const TrimCase& c) { return stream << c.description; }

class LogTrim : public LogFile, public ::testing::WithParamInterface<TrimCase> {};

TEST_P (LogTrim, KeepsTheLastHalfMebibyteFromALineBreak)
{
    juce::File (file).replaceWithData (GetParam().previous.data(), GetParam().previous.size());

    logThroughFramework (file, [] { juce::Logger::writeToLog ("after the banner"); });

    const auto text = content();
    const auto& kept = GetParam().expectedKept;
    ASSERT_GE (text.size(), kept.size());
    EXPECT_TRUE (text.compare (0, kept.size(), kept) == 0) << GetParam().description;
    EXPECT_EQ (text.substr (kept.size(), 2 + 58), std::string ("\r\n") + bannerStars);
    EXPECT_NE (text.find ("\r\nafter the banner\r\n"), std::string::npos);
}

namespace
{
    std::string numberedLines (size_t totalSize)
    {
        std::string text;

        for (int n = 0; text.size() < totalSize; ++n)
            text += "previous run line " + std::to_string (n) + " with some padding text\r\n";

        return text.substr (0, totalSize);
    }

    TrimCase overTheLimit()
    {
        const auto previous = numberedLines (600000);
        const auto cut = previous.size() - (size_t) RollingLogManager::maximumInitialFileSize;
        return { "over the limit", previous, previous.substr (previous.find_first_of ("\r\n", cut)) };
    }

    TrimCase atTheLimit()
    {
        const auto previous = numberedLines ((size_t) RollingLogManager::maximumInitialFileSize);
        return { "exactly at the limit", previous, previous };
    }

    TrimCase noLineBreakInTheTail()
    {
        const auto previous = "first\r\n" + std::string (600000, 'x');
        return { "no line break after the cut point", previous, previous };
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, LogTrim, ::testing::Values (overTheLimit(), atTheLimit(), noLineBreakInTheTail()),
                          [] (const auto& info) { return std::to_string (info.index); });

TEST_F (LogFile, TrimmedFileIsNoLargerThanTheLimitBeforeTheBanner)
{
    const auto previous = numberedLines (600000);
    file.replaceWithData (previous.data(), previous.size());

    logThroughFramework (file, [] {});

    const auto text = content();
    const auto banner = text.rfind (std::string ("\r\n") + bannerStars);
    ASSERT_NE (banner, std::string::npos);
    EXPECT_LE (banner, (size_t) RollingLogManager::maximumInitialFileSize);
    EXPECT_TRUE (text[0] == '\r' || text[0] == '\n');
}

//==============================================================================
TEST_F (LogFile, LinesAreRedactedOnTheirWayToTheFile)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();

    logThroughFramework (file, [&home]
    {
        juce::Logger::writeToLog ("[SCAN] " + home.toUpperCase() + "/.vst3/Synth.vst3 for bob@example.org");
        juce::Logger::writeToLog ("[CLAP] api_key=abc123; retry later");
        // A file name's bytes as the framework keeps them, whatever they are.
        juce::Logger::writeToLog (juce::String (juce::CharPointer_UTF8 ("[SCAN] Retrying: Bad\xff\xc3.clap in " "\xc3\xa9t\xc3\xa9")));
    });

    const auto text = content();
    EXPECT_NE (text.find ("\r\n[SCAN] Retrying: Bad\xef\xbf\xbd\xef\xbf\xbd.clap in \xc3\xa9t\xc3\xa9\r\n"), std::string::npos) << text;
    EXPECT_NE (text.find ("\r\n[SCAN] <USER_HOME>/.vst3/Synth.vst3 for <EMAIL>\r\n"), std::string::npos) << text;
    EXPECT_NE (text.find ("\r\n[CLAP] api_key=<REDACTED>; retry later\r\n"), std::string::npos) << text;
}

TEST_F (LogFile, LinesFromManyThreadsAreAllWrittenInEachThreadsOrder)
{
    constexpr int threadCount = 8;
    constexpr int linesPerThread = 2000;

    logThroughFramework (file, []
    {
        std::vector<std::thread> threads;

        for (int t = 0; t < threadCount; ++t)
            threads.emplace_back ([t]
            {
                for (int n = 0; n < linesPerThread; ++n)
                    juce::Logger::writeToLog ("[T" + juce::String (t) + "] " + juce::String (n));
            });

        for (auto& thread : threads)
            thread.join();
    });

    std::vector<int> next (threadCount, 0);

    for (const auto& line : linesOf (content()))
    {
        int t = -1, n = -1;

        if (std::sscanf (line.c_str(), "[T%d] %d", &t, &n) != 2)
            continue;

        ASSERT_TRUE (t >= 0 && t < threadCount) << line;
        ASSERT_EQ (n, next[(size_t) t]) << "thread " << t << " out of order";
        ++next[(size_t) t];
    }

    for (int t = 0; t < threadCount; ++t)
        EXPECT_EQ (next[(size_t) t], linesPerThread) << "thread " << t;
}

TEST_F (LogFile, LastLinesBeforeTeardownReachTheFile)
{
    // A burst from a worker thread just before teardown: most of it is still queued when the logger is
    // destroyed, so the destructor's own pass must write it.
    logThroughFramework (file, []
    {
        std::thread worker ([]
        {
            for (int n = 0; n < 20000; ++n)
                juce::Logger::writeToLog ("[WORKER] burst " + juce::String (n));

            juce::Logger::writeToLog ("[WORKER] last line");
        });

        worker.join();
    });

    const auto text = content();
    EXPECT_NE (text.find ("[WORKER] burst 19999\r\n[WORKER] last line\r\n"), std::string::npos);
    EXPECT_EQ (text.size() - text.rfind ("[WORKER] last line\r\n"), std::string ("[WORKER] last line\r\n").size());
}

TEST_F (LogFile, MebibyteLineIsWrittenRedacted)
{
    const juce::String blob (std::string (1 << 20, 'A'));

    logThroughFramework (file, [&blob]
    {
        juce::Logger::writeToLog ("[CLAP] state C:\\Users\\" + blob + "\\x " + blob + " ghp_0123456789abcdef");
    });

    const auto text = content();
    EXPECT_NE (text.find ("[CLAP] state <USER_HOME>\\x " + blob.toStdString() + " <TOKEN>\r\n"), std::string::npos);
}

//==============================================================================
TEST_F (LogFile, InitialiseInstallsTheLogInTheLogsFolderAndShutdownDetachesIt)
{
    const auto logs = QuelvoraUserDataPaths().logs.getChildFile ("log.txt");
    logs.deleteFile();

    RollingLogManager::initialise();
    ASSERT_NE (RollingLogManager::logger, nullptr);
    EXPECT_EQ (juce::Logger::getCurrentLogger(), RollingLogManager::logger.get());
    EXPECT_EQ (RollingLogManager::logger->getThreadName(), "Quelvora log writer");

    // A second initialise replaces the log; the first one's lines are written before it goes.
    juce::Logger::writeToLog ("[TEST] first log");
    RollingLogManager::initialise();
    juce::Logger::writeToLog ("[TEST] second log");
    RollingLogManager::shutdown();

    EXPECT_EQ (juce::Logger::getCurrentLogger(), nullptr);
    EXPECT_EQ (RollingLogManager::logger, nullptr);

    const auto lines = linesOf (logs.loadFileAsString().toStdString());
    ASSERT_FALSE (lines.empty());
    EXPECT_EQ (std::count (lines.begin(), lines.end(), "=== Quelvora App Started ==="), 2);
    EXPECT_EQ (std::count_if (lines.begin(), lines.end(), [] (const auto& line) { return line.rfind ("Time: ", 0) == 0; }), 2);
    EXPECT_EQ (std::count (lines.begin(), lines.end(), "[TEST] first log"), 1);
    EXPECT_EQ (lines.back(), "[TEST] second log");
}

TEST (ProcessLog, WorkerRoleWritesNoLogFile)
{
    IsolatedUser user;

    const auto result = runScanner (user, { "--plugin-scan-worker" }, std::chrono::seconds (20));

    EXPECT_EQ (result.exitCode, 42);
    EXPECT_FALSE (std::filesystem::exists (user.quelvoraData() / "Logs" / "log.txt"));
    EXPECT_TRUE (withoutCrashCaptureFiles (result.files).empty());
}

// A write lock that never comes free (as after a writer the framework had to kill while it wrote): the
// writer thread still stops when asked, and the final flush gives up after a bounded wait instead of
// hanging the exit.
TEST_F (LogFile, TeardownDoesNotWaitForEverOnAWriterHoldingTheWriteLock)
{
    auto logger = std::make_unique<RollingLogManager::RedactingFileLogger> (file);
    static std::atomic<bool> holding { false };

    // Stands in for a writer killed while writing: takes the lock and never gives it back. It sleeps
    // until this test program ends, so the lock's owner never goes away either.
    auto& writeLock = logger->writeLockForTesting();
    std::thread ([&writeLock]
    {
        writeLock.enter();
        holding = true;

        for (;;)
            std::this_thread::sleep_for (std::chrono::hours (1));
    }).detach();

    ASSERT_TRUE (quelvora::test::waitUntil ([&] { return holding.load(); }));

    logger->logMessage ("a line the writer cannot write");

    quelvora::test::CapturedLog frameworkLog;
    std::atomic<bool> tornDown { false };
    std::thread teardown ([&] { logger.reset(); tornDown = true; });

    // The writer thread, which cannot take the lock, stops when asked, and the final flush waits at
    // most its own limit. The margin is generous for a busy machine: a teardown that waits for the
    // lock never ends.
    const auto limit = std::chrono::milliseconds (5000 + RollingLogManager::RedactingFileLogger::finalFlushLockWaitMs + 25000);

    const auto ended = quelvora::test::waitUntil ([&] { return tornDown.load(); }, limit);

    if (ended)
        teardown.join();
    else
        teardown.detach();

    EXPECT_TRUE (ended) << "the teardown still waited for the write lock";
    EXPECT_EQ (frameworkLog.count ("!! killing thread by force !!"), 0) << "the writer had to be killed";
}
