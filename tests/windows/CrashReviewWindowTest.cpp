// The review role of the real program under Xvfb: the window over a waiting report, declining with
// Escape, sending with a when text (then an upload process sends it to a loopback endpoint), nothing
// for an empty store, and one window however many starts follow a crash.
#include "windows/CrashReportConsent.h"
#include "crash/CrashStoreLock.h"
#include "tests/crash/LoopbackEndpoint.h"
#include "tests/crash/ReportStoreFixture.h"
#include "tests/scanning/ScanFixtures.h"
#include "tests/scanning/ScannerContentGeometry.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/X11Window.h"

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace quelvora::test;
using namespace quelvora::test::crash;
using quelvora::CrashReports;

namespace
{
    // Drives the crash review process from outside through its X11 window and judges it by what it
    // leaves behind. A test fills the store first, then starts the review itself or lets a
    // crashing scan worker bring it up. Clicks on controls use positions from the same content
    // component laid out in the test process. The outcome is read from the exit code and the JSON
    // files beside the record: reviewed.json for a refusal, approved.json for consent, sent.json
    // after an upload. Processes the test did not start itself are collected by an AdoptedOrphans
    // object, made before them.
    constexpr auto windowTimeout = std::chrono::seconds (20);
    constexpr auto exitTimeout = std::chrono::seconds (20);
    // The two escapes are the UTF-8 bytes of the middle dot. The space after them matters: a hex
    // escape takes in every hex digit that follows, so the C of Crash would join the second one.
    const std::string windowTitle = "QuelVORA \xc2\xb7 Crash report";

    class ReviewWindow : public ReportStore
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (x11::displayAvailable()) << "window tests need an X display (the test command starts Xvfb)";
        }

        /** The review role with its window allowed, plus any further variables. */
        std::map<std::string, std::string> windowEnvironment (std::map<std::string, std::string> extra = {}) const
        {
            extra[quelvora::CrashReportConsent::skipWindowVariable] = "";
            return extra;
        }

        /** Where a point of the content lies in the window: inside the frame and below the 38-pixel
            title bar. */
        static juce::Point<int> inWindow (const std::string& window, juce::Point<int> contentPoint)
        {
            // The window is wider than its content by a frame on the left and right, so half the
            // difference is one frame, taken to be the same at the top. With content 820 wide in a
            // window of 828, the frame is 4 and the content point (400, 70) lies at (404, 112).
            const auto frame = (x11::geometry (window).width - quelvora::CrashConsentContent::initialWidth) / 2;
            return contentPoint + juce::Point<int> (frame, frame + 38);
        }

        static void click (const std::string& window, juce::Point<int> contentPoint)
        {
            const auto at = inWindow (window, contentPoint);
            x11::clickAt (window, at.x, at.y);
        }

        // Searches the whole display by title, because the reviews that follow a crash are not
        // started by the test and their process ids are unknown to it. No output gives an empty
        // list.
        static std::vector<std::string> visibleReviewWindows()
        {
            std::istringstream ids (x11::runCommand ("xdotool search --onlyvisible --name 'Crash report'"));
            std::vector<std::string> windows;

            for (std::string id; ids >> id;)
                windows.push_back (id);

            return windows;
        }
    };
}

//==============================================================================
TEST_F (ReviewWindow, EscapeDeclinesTheReportAndEndsWithZero)
{
    const auto record = addReport();
    ScannerProcess review (user, { "--quelvora-crash-review" }, windowEnvironment());
    ASSERT_TRUE (review.started());

    const auto window = x11::waitForWindowOf (review.pid(), windowTimeout);
    ASSERT_TRUE (window.has_value()) << review.standardError();
    EXPECT_EQ (x11::windowName (*window), windowTitle);

    click (*window, { 400, 70 });   // the heading: focus without touching a control
    ASSERT_TRUE (x11::pressKey (*window, "Escape"));

    // An optional without a value is unequal to one holding 0, so a review that gives no exit code
    // within the timeout fails here too.
    EXPECT_EQ (review.waitForExit (exitTimeout), std::optional<int> (0)) << review.standardError();
    const auto refusal = juce::JSON::parse (CrashReports::sibling (record, "reviewed.json"));
    EXPECT_TRUE (refusal["declined_at"].toString().isNotEmpty());
    EXPECT_FALSE (CrashReports::sibling (record, "approved.json").exists());
}

TEST_F (ReviewWindow, SendWritesTheApprovalAndAnUploadProcessSendsIt)
{
   #if ! QUELVORA_CRASH_REPORT_TEST_ENDPOINT_BUILD
    GTEST_SKIP() << "needs a build with -DQUELVORA_CRASH_REPORT_TEST_ENDPOINT=ON (dev.sh test makes one)";
   #endif

    // Made before the review starts: the upload process is a child of the review and not of the
    // test, so the test has to be ready to take it over and read its exit code.
    AdoptedOrphans orphans;
    writeFile (logs() / "log.txt", "[STARTUP] opened " + user.home().string() + "/Music/song.qvp\n");
    const auto record = addReport();
    LoopbackEndpoint server ({ confirmation() });

    ScannerProcess review (user, { "--quelvora-crash-review" },
                           windowEnvironment ({ { "QUELVORA_CRASH_REPORT_ENDPOINT", server.base() } }));
    const auto window = x11::waitForWindowOf (review.pid(), windowTimeout);
    ASSERT_TRUE (window.has_value()) << review.standardError();

    // The same content laid out here tells where its controls are in the window.
    quelvora::CrashConsentContent layout (CrashReports::makePayload (record), false);
    // Setting the size is what lays out the children; before it, the bounds of the button and the
    // editor would be empty and the clicks would miss them.
    layout.setSize (quelvora::CrashConsentContent::initialWidth, quelvora::CrashConsentContent::initialHeight);
    // Height less width takes the frame out of the sum: with a frame of 4 the window is 828 by
    // 846, and 846 - 828 = 18 = 800 + 38 - 820. If this fails, positions taken from the layout do
    // not fit the window.
    ASSERT_EQ (x11::geometry (*window).height - x11::geometry (*window).width, 800 + 38 - 820) << "the window opens at its content's size: " << x11::geometry (*window).width << " x " << x11::geometry (*window).height;

    click (*window, layout.sendButton.getBounds().getCentre());
    EXPECT_TRUE (review.isRunning()) << "Send does nothing without a when text";

    // The editor's bounds count from the body inside the viewport, so the viewport's position is
    // added to get a content point. This holds while the viewport is not scrolled. The send button
    // is used without such an offset.
    click (*window, layout.body.whenEditor.getBounds().getCentre() + layout.viewport.getPosition());
    ASSERT_TRUE (x11::typeText (*window, "At startup"));
    click (*window, layout.sendButton.getBounds().getCentre());

    EXPECT_EQ (review.waitForExit (exitTimeout), std::optional<int> (0)) << review.standardError();

    const auto approval = juce::JSON::parse (CrashReports::sibling (record, "approved.json"));
    EXPECT_EQ (approval["description"].toString(), "When: At startup");
    EXPECT_TRUE (static_cast<bool> (approval["user_consent"]));
    EXPECT_TRUE (approval["log"].toString().contains ("[STARTUP] opened <USER_HOME>/Music/song.qvp"));
    EXPECT_FALSE (approval["log"].toString().contains (user.home().string()));

    // Comparing the whole list asks for exactly one process that ended with 0. This wait has to
    // come before the two checks below, since the upload process is what contacts the server and
    // leaves sent.json.
    EXPECT_EQ (orphans.reapAll (exitTimeout), std::vector<int> { 0 })
        << "one upload process; reaped: " << orphans.reapedNames() << "; the store: " << ::testing::PrintToString (fileNames (store()));
    EXPECT_EQ (server.reportIds(), std::vector<std::string> { reportId (record).toStdString() });
    EXPECT_TRUE (CrashReports::sibling (record, "sent.json").existsAsFile());
}

// A directory under the name approved.json makes the write fail even for root, which file
// permissions would not do. The failure must leave the report undecided.
TEST_F (ReviewWindow, AFailedApprovalIsShownBeforeTheProcessEnds)
{
    const auto record = addReport();
    CrashReports::sibling (record, "approved.json").createDirectory();   // the approval cannot replace it

    ScannerProcess review (user, { "--quelvora-crash-review" }, windowEnvironment());
    const auto window = x11::waitForWindowOf (review.pid(), windowTimeout);
    ASSERT_TRUE (window.has_value()) << review.standardError();

    quelvora::CrashConsentContent layout (CrashReports::makePayload (record), false);
    layout.setSize (quelvora::CrashConsentContent::initialWidth, quelvora::CrashConsentContent::initialHeight);
    click (*window, layout.body.whenEditor.getBounds().getCentre() + layout.viewport.getPosition());
    ASSERT_TRUE (x11::typeText (*window, "At startup"));
    click (*window, layout.sendButton.getBounds().getCentre());

    const auto warning = x11::waitForWindowNamed (review.pid(), "QuelVORA", windowTimeout);
    ASSERT_TRUE (warning.has_value()) << review.standardError();
    EXPECT_TRUE (review.isRunning()) << "the warning waits for the user";

    ASSERT_TRUE (x11::pressKey (*warning, "Return"));
    EXPECT_EQ (review.waitForExit (exitTimeout), std::optional<int> (0));
    EXPECT_FALSE (CrashReports::sibling (record, "reviewed.json").exists()) << "offered again at a later start";
    // Asked from the test process on the same store: the directory named approved.json does not
    // count as a decision, so this record is still the next one to offer.
    EXPECT_EQ (CrashReports::nextUnreviewedReport(), record);
}

TEST_F (ReviewWindow, AnEmptyStoreEndsAtOnceWithoutWindowOrFile)
{
    ScannerProcess review (user, { "--quelvora-crash-review" }, windowEnvironment());
    EXPECT_EQ (review.waitForExit (exitTimeout), std::optional<int> (0));
    EXPECT_TRUE (fileNames (store()).empty());
    EXPECT_TRUE (user.filesWritten().empty());
}

TEST_F (ReviewWindow, OneWindowWhileAScanStartsManyWorkersAfterACrash)
{
    AdoptedOrphans orphans;
    const auto environment = windowEnvironment();

    const auto crashed = runScanner (user, { "--plugin-scan-worker", "--plugin=" + fixtures::vst3 ("QuelvoraAbortingPlugin"),
                                             "--format=VST3", "--output=" + (user.root() / "result.xml").string() },
                                     std::chrono::seconds (30), environment);
    ASSERT_EQ (crashed.exitCode, 1);

    // The crash report is still undecided at each of these starts, so each is a further occasion
    // to open a review. They run one after another, as runScanner returns with an exit code.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (runScanner (user, { "--plugin-scan-worker" }, std::chrono::seconds (30), environment).exitCode, 42);

    // Every review process but the one holding the lock ends at once.
    std::vector<std::string> windows;
    waitUntil ([&] { windows = visibleReviewWindows(); return ! windows.empty(); }, std::chrono::seconds (10));
    ASSERT_FALSE (windows.empty());
    ASSERT_TRUE (x11::waitUntilReady (windows[0], windowTimeout));

    // Three seconds let the reviews without the lock end, while the one with the window keeps
    // running and is not in this list. The window list dates from before this wait, so the windows
    // are searched again below to catch a second one that opened later.
    const auto endedAtOnce = orphans.reapAll (std::chrono::seconds (3));
    ASSERT_EQ (windows.size(), 1u);
    EXPECT_TRUE (std::all_of (endedAtOnce.begin(), endedAtOnce.end(), [] (int code) { return code == 0; }))
        << "exit codes: " << ::testing::PrintToString (endedAtOnce);
    EXPECT_EQ (visibleReviewWindows().size(), 1u);

    click (windows[0], { 400, 70 });
    ASSERT_TRUE (x11::pressKey (windows[0], "Escape"));
    EXPECT_EQ (orphans.reapAll (exitTimeout), std::vector<int> { 0 });
    EXPECT_TRUE (visibleReviewWindows().empty());
}

// A newest report that cannot be read or fails its checks does not hide the older ones: it is
// declined, and the window offers the next one.
TEST_F (ReviewWindow, ADamagedNewestReportIsDeclinedAndTheOlderOneOffered)
{
    // The record is well formed, so that the link case turns on the link itself and not on broken
    // content.
    const auto outside = user.root() / "outside.txt";
    writeFile (outside, segfaultRecord() + "Secret: the text of a file outside the store\n");

    struct Case
    {
        const char* name;
        std::function<void (const juce::File& record)> damage;
        bool declined;   // a decision is written for the damaged report
    };

    // The first two cases spoil meta.json, one with JSON cut off in the middle and one with valid
    // JSON of the wrong kind. truncate lengthens the record to 100 << 20 = 104857600 bytes without
    // writing them, so the case is quick. An assertion that fails inside a lambda leaves the
    // lambda, not the test.
    const Case cases[] = {
        { "metadata that is not JSON", [] (const juce::File& r) { CrashReports::sibling (r, "meta.json").replaceWithText ("{\"schema\": 1,"); }, true },
        { "metadata that is an array", [] (const juce::File& r) { CrashReports::sibling (r, "meta.json").replaceWithText ("[1, 2]"); }, true },
        { "a record of 100 MB", [] (const juce::File& r) { ASSERT_EQ (::truncate (r.getFullPathName().toRawUTF8(), 100 << 20), 0); }, true },
        { "a record that is a link", [&] (const juce::File& r)
          {
              r.deleteFile();
              fs::create_symlink (outside, r.getFullPathName().toStdString());
          }, true },
        { "a record that is a FIFO", [] (const juce::File& r)
          {
              // The record has to go first, because mkfifo fails on an existing name. Opening a
              // FIFO for reading normally blocks until a writer comes, so a review that did so
              // would hang and the wait for its window would run out.
              r.deleteFile();
              ASSERT_EQ (::mkfifo (r.getFullPathName().toRawUTF8(), 0600), 0);
          }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        for (const auto& entry : fs::directory_iterator (store()))
            fs::remove_all (entry.path());

        const auto older = addReport (segfaultRecord(), 1);
        const auto damaged = addReport();
        c.damage (damaged);

        ScannerProcess review (user, { "--quelvora-crash-review" }, windowEnvironment());
        const auto window = x11::waitForWindowOf (review.pid(), windowTimeout);
        ASSERT_TRUE (window.has_value()) << review.standardError();

        click (*window, { 400, 70 });
        ASSERT_TRUE (x11::pressKey (*window, "Escape"));
        EXPECT_EQ (review.waitForExit (exitTimeout), std::optional<int> (0)) << review.standardError();

        EXPECT_TRUE (CrashReports::sibling (older, "reviewed.json").existsAsFile()) << "the older report was the one offered";
        EXPECT_EQ (CrashReports::sibling (damaged, "reviewed.json").existsAsFile(), c.declined);
    }
}

// A store whose lock cannot be made cannot keep the user's decision: the review says why and offers
// nothing, instead of quitting as though another review showed the report.
TEST_F (ReviewWindow, AStoreThatCannotBeLockedOffersNothingAndSaysWhy)
{
    const auto record = addReport();
    // A directory under the lock's name cannot be opened as a file for writing, and the entry
    // inside keeps a plain delete from clearing it away.
    fs::create_directories (store() / quelvora::CrashStoreLock::reviewLockName / "inside");

    const auto result = runScanner (user, { "--quelvora-crash-review" }, exitTimeout, windowEnvironment());
    EXPECT_EQ (result.exitCode, 0);
    EXPECT_NE (result.standardError.find ("cannot be opened"), std::string::npos) << result.standardError;
    EXPECT_NE (result.standardError.find ("The crash report folder cannot be written"), std::string::npos) << result.standardError;
    EXPECT_FALSE (CrashReports::sibling (record, "reviewed.json").exists());
}

// A crash opens the review window, and then a scan in which sixty plug-ins crash their workers: every
// worker starting on a store over its bound prunes it, and the report the window shows stays through the storm, so
// that Send, pressed once the scan is over, sends exactly that report.
TEST_F (ReviewWindow, AStormOfSixtyCrashesKeepsTheShownReportAndSendSendsIt)
{
   #if ! QUELVORA_CRASH_REPORT_TEST_ENDPOINT_BUILD
    GTEST_SKIP() << "needs a build with -DQUELVORA_CRASH_REPORT_TEST_ENDPOINT=ON (dev.sh test makes one)";
   #endif

    // Has to stay above the number of reports the store keeps, or nothing would be pruned and the
    // test would show nothing.
    constexpr int plugins = 60;
    fs::create_directories (user.home() / ".clap");

    for (int i = 0; i < plugins; ++i)
        fs::copy_file (fs::path (QUELVORA_TEST_FIXTURES_DIR) / "clap" / "broken_crash.clap",
                       user.home() / ".clap" / ("Crash" + std::to_string (i) + ".clap"));

    AdoptedOrphans orphans;
    LoopbackEndpoint server ({ confirmation() });
    // The endpoint is needed from the first run on: the review and the upload descend from the
    // crashing worker and not from the test, so they get the variable through its environment.
    const auto environment = windowEnvironment ({ { "QUELVORA_CRASH_REPORT_ENDPOINT", server.base() } });

    // The first crash opens the review window, which stays open through the scan.
    const auto crashed = runScanner (user, { "--plugin-scan-worker", "--plugin=" + fixtures::vst3 ("QuelvoraAbortingPlugin"),
                                             "--format=VST3", "--output=" + (user.root() / "result.xml").string() },
                                     std::chrono::seconds (30), environment);
    ASSERT_EQ (crashed.exitCode, 1);

    std::vector<std::string> reviews;
    waitUntil ([&] { reviews = visibleReviewWindows(); return ! reviews.empty(); }, windowTimeout);
    ASSERT_EQ (reviews.size(), 1u);
    ASSERT_TRUE (x11::waitUntilReady (reviews[0], windowTimeout));

    // The window named its report in the review lock before it read it.
    const auto shown = store() / readFile (store() / quelvora::CrashStoreLock::reviewLockName);
    ASSERT_TRUE (quelvora::isReportName (asFile (shown))) << shown;

    {
        ScannerProcess scanner (user, {}, environment);
        const auto window = x11::waitForWindowOf (scanner.pid(), windowTimeout);
        ASSERT_TRUE (window.has_value()) << scanner.standardError();

        const auto size = x11::geometry (*window);
        // The scan button is laid out for the size the window really has, and the point is used as
        // it stands, without the frame and title bar offset that click adds.
        const auto at = scannercontent::layoutIn (size.width, size.height).scan.getCentre();
        x11::clickAt (*window, at.x, at.y);
        ASSERT_TRUE (waitForLogLine (user, "Scan complete.", std::chrono::seconds (240))) << readFile (user.logFile());

        x11::clickScannerCloseButton (*window);
        ASSERT_EQ (scanner.waitForExit (std::chrono::seconds (15)).value_or (-1), 0);
    }

    // More crashes than the store keeps: the bound held, and the shown report was spared.
    const auto names = fileNames (store());
    // The length is tested first, because size() - 4 is unsigned and would wrap for shorter names.
    // A file "a.txt" with content counts; an empty one does not.
    const auto crashes = std::count_if (names.begin(), names.end(), [this] (const std::string& name)
                                        { return name.size() > 4 && name.substr (name.size() - 4) == ".txt" && fs::file_size (store() / name) > 0; });
    // At least 61 crashes took place, sixty in the scan and the one before it, so a count from 51
    // to 59 shows both that reports were removed and that pruning did not take too many.
    EXPECT_GE (crashes, 51) << ::testing::PrintToString (names);
    EXPECT_LT (crashes, plugins) << "every plug-in crashed at least once, and pruning took the oldest";
    EXPECT_EQ (readFile (store() / quelvora::CrashStoreLock::reviewLockName), shown.filename().string());
    ASSERT_TRUE (fs::exists (shown)) << "the report under review was pruned";
    EXPECT_EQ (visibleReviewWindows(), reviews);

    quelvora::CrashConsentContent layout (CrashReports::makePayload (asFile (shown)), false);
    layout.setSize (quelvora::CrashConsentContent::initialWidth, quelvora::CrashConsentContent::initialHeight);
    // The window has waited behind the scanner's: a first click brings it to the front.
    click (reviews[0], { 400, 70 });
    click (reviews[0], layout.body.whenEditor.getBounds().getCentre() + layout.viewport.getPosition());
    ASSERT_TRUE (x11::typeText (reviews[0], "While loading a plug-in"));
    click (reviews[0], layout.sendButton.getBounds().getCentre());

    waitUntil ([] { return visibleReviewWindows().empty(); }, exitTimeout);
    ASSERT_TRUE (server.waitForRequests (1, 30000)) << "the upload process sends the approved report: "
        << ::testing::PrintToString (fileNames (store()));
    EXPECT_EQ (server.reportIds(), std::vector<std::string> { reportId (asFile (shown)).toStdString() });

    // Workers of the scan may have started reviews that found the lock taken, so the number of
    // processes is left open and their codes alone are checked. The check of sent.json comes after
    // this wait, when the upload process has had time to end.
    const auto exitCodes = orphans.reapAll (std::chrono::seconds (30));
    EXPECT_TRUE (std::all_of (exitCodes.begin(), exitCodes.end(), [] (int code) { return code == 0; }))
        << ::testing::PrintToString (exitCodes) << "; reaped: " << orphans.reapedNames();
    EXPECT_TRUE (CrashReports::sibling (asFile (shown), "sent.json").existsAsFile());
}
