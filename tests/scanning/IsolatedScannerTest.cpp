// The parent side of the isolated scan, driven through the known-plug-in list as a scan drives it:
// every worker ending becomes a record with its status, detail and duration, and the list's blacklist
// follows the scanner's answer.
#include "scanning/QuelvoraIsolatedScanner.h"
#include "scanning/QuelvoraPluginScanner.h"
#include "tests/scanning/ScanFixtures.h"
#include "tests/support/ScannerProcess.h"
#include "tests/support/StrictXmlText.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
namespace fixtures = quelvora::test::fixtures;

using ScanStatus = QuelvoraPluginScanner::ScanStatus;
using WorkerSettings = QuelvoraIsolatedScanner::WorkerSettings;

using quelvora::test::strictXmlProblem;

namespace
{
    /** The process ids of this process's children that still exist, zombies included. */
    std::vector<pid_t> remainingChildren()
    {
        // A zombie keeps its /proc entry until its parent waits for it, so an empty list shows
        // that a worker was reaped and not merely killed. The list covers the whole test process,
        // so a child left by one test would also show up in a later one.
        std::vector<pid_t> children;

        for (const auto& entry : fs::directory_iterator ("/proc"))
        {
            std::ifstream stat (entry.path() / "stat");
            std::string text;

            // Entries that are no process have no readable stat line, and a process can end
            // between the listing and the read; both are passed over.
            if (! std::getline (stat, text))
                continue;

            // The fields after the command name, which is in parentheses and may hold blanks.
            std::istringstream fields (text.substr (text.rfind (')') + 2));
            // For the line "123 (my prog) S 77 ..." the text starts at "S 77", so the state is S
            // and the parent 77. Searching for the last closing parenthesis keeps one inside the
            // command name from shifting the fields.
            char state = 0;
            pid_t parent = 0;
            fields >> state >> parent;

            // /proc/self and /proc/thread-self have a stat line too, but it shows this process's
            // own parent, so only entries with a numeric name reach the conversion.
            if (parent == getpid())
                children.push_back (std::stoi (entry.path().filename().string()));
        }

        return children;
    }

    // A file that cannot be opened gives an empty string without a failure, so callers that depend
    // on the content have to check for that. Reading to the end of the stream also suits /proc
    // files, which report no size.
    std::string readText (const fs::path& file)
    {
        std::ifstream stream (file, std::ios::binary);
        return { std::istreambuf_iterator<char> (stream), std::istreambuf_iterator<char>() };
    }

    /** The arguments the worker stand-in was started with. */
    std::vector<std::string> workerArguments (const std::string& plugin)
    {
        std::vector<std::string> arguments;
        std::istringstream stream (readText (plugin + ".arguments"));

        // The arguments are separated by zero bytes, so blanks, tabs and line breaks inside one
        // argument stay part of it.
        for (std::string argument; std::getline (stream, argument, '\0');)
            arguments.push_back (argument);

        return arguments;
    }

    std::string workerOutput (const std::string& plugin)
    {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test; the prefix has 9 characters. Without a recorded argument list the result is empty.
        for (const auto& argument : workerArguments (plugin))
            if (argument.rfind ("--output=", 0) == 0)
                return argument.substr (9);

        return {};
    }

    // The values are inserted without XML escaping, which lets a test pass character references
    // through the name. The uid is derived from the name, so One, Two and Three of the same file
    // count as different types in the list, although file and uniqueId agree.
    std::string pluginElement (const std::string& name, const std::string& format, const std::string& file)
    {
        return "<PLUGIN name=\"" + name + "\" format=\"" + format + "\" category=\"Effect\" manufacturer=\"Tests\""
               " version=\"1\" file=\"" + file + "\" uniqueId=\"1\" isInstrument=\"0\" numInputs=\"2\""
               " numOutputs=\"2\" isShell=\"0\" hasARAExtension=\"0\" uid=\"" + std::to_string (std::hash<std::string>() (name) % 100000) + "\"/>";
    }

    // With no children this is a well-formed result that lists nothing, which the scanner tells
    // apart from a missing or malformed one.
    std::string scanDocument (const std::string& children)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<QUELVORA_PLUGIN_SCAN>" + children + "</QUELVORA_PLUGIN_SCAN>\r\n";
    }

    //==============================================================================
    class IsolatedScannerTest : public ::testing::Test
    {
    protected:
        IsolatedScannerTest()
        {
            work = quelvora::test::makeTemporaryFolder ("quelvora-isolated");
        }

        ~IsolatedScannerTest() override
        {
            // The overload with an error code does not throw for file system errors; an exception
            // leaving a destructor would end the test program.
            std::error_code ignored;
            fs::remove_all (work, ignored);
        }

        // The list owns the custom scanner and drops the previous one here, so the worker or its
        // limits may be changed between scans but not during one.
        void useWorker (WorkerSettings settings)
        {
            scanner->catalogue.list().setCustomScanner (std::make_unique<QuelvoraIsolatedScanner> (scanner->isolatedScannerOwner(), settings));
        }

        // The first limit is for ordinary plug-ins, the second for paths that look like
        // containers. A minute each keeps the watchdog out of tests about other endings.
        void useFakeWorker (juce::int64 timeoutMs = 60000, juce::int64 containerTimeoutMs = 60000)
        {
            useWorker ({ juce::File (fixtures::fakeWorker()), timeoutMs, containerTimeoutMs });
        }

        // Only the executable is given, so the time limits stay at the defaults of WorkerSettings.
        void useRealWorker()
        {
            useWorker ({ juce::File (QUELVORA_SCANNER_EXECUTABLE) });
        }

        /** A plug-in bundle folder for the worker stand-in, with its orders. */
        std::string fakePlugin (const std::string& name, const std::string& orders)
        {
            const auto bundle = work / (name + ".vst3");
            fs::create_directories (bundle);
            // The orders lie beside the bundle, as in Plain.vst3.orders. Their first line says how
            // the worker ends, such as "exit 0" or "hang", and the rest is the result it writes.
            std::ofstream (bundle.string() + ".orders", std::ios::binary) << orders;
            return bundle.string();
        }

        /** Scans one file as the scan thread does; the answer is the list's. */
        bool scan (const std::string& path, juce::AudioPluginFormat& format)
        {
            juce::OwnedArray<juce::PluginDescription> found;
            // The false asks for a new examination even if the file is already listed. A
            // blacklisted file is refused by the list without asking the scanner, so scanning a
            // path twice makes sense only while it is not blacklisted.
            return scanner->catalogue.list().scanAndAddFile (path, false, found, format);
        }

        QuelvoraPluginScanner::ScanRecord recordOf (const std::string& path) const
        {
            if (const auto record = scanner->recordFor (juce::String (path)))
                return *record;

            // A missing record fails the test, and the default record lets the caller's checks go
            // on without reading an empty optional.
            ADD_FAILURE() << "no record for " << path;
            return {};
        }

        bool blacklisted (const std::string& path) const
        {
            return scanner->blacklistedFiles().contains (juce::String (path));
        }

        int typesInCatalogueFor (const std::string& path) const
        {
            int count = 0;

            // Matches the stored path exactly, so a bundle that returned three descriptions of
            // itself counts 3.
            for (const auto& type : scanner->plugins())
                count += type.fileOrIdentifier == juce::String (path) ? 1 : 0;

            return count;
        }

        fs::path work;
        QuelvoraUserDataPaths folders;
        // Built from the folders, so it must be declared after them; members are destroyed in
        // reverse order, which ends the scanner first. It exists before the constructor's body
        // makes the work folder.
        std::unique_ptr<QuelvoraPluginScanner> scanner = std::make_unique<QuelvoraPluginScanner> (folders);
        juce::VST3PluginFormat vst3;
        juce::LV2PluginFormat lv2;
    };

    //==============================================================================
    struct EndingCase
    {
        const char* description;
        // Decides whether the path looks like a container: DrumShell holds the keyword "shell",
        // Plain holds none.
        const char* bundleName;
        std::string orders;     ///< "{file}" stands for the plug-in's own path
        ScanStatus status;
        const char* detail;
        bool blacklisted;
        int typesAdded;
    };

    // GoogleTest prints a parameter through this operator; without it a case would show as raw
    // bytes.
    std::ostream& operator<< (std::ostream& stream, const EndingCase& c) { return stream << c.description; }

    class WorkerEndings : public IsolatedScannerTest, public ::testing::WithParamInterface<EndingCase> {};

    // The placeholder is needed because the bundle's path is known only once the fixture has made
    // its temporary folder.
    const auto threeValid = scanDocument (pluginElement ("One", "VST3", "{file}") + pluginElement ("Two", "VST3", "{file}")
                                          + pluginElement ("Three", "VST3", "{file}"));
}

TEST_P (WorkerEndings, BecomeRecordsAndBlacklistAnswers)
{
    const auto& c = GetParam();
    useFakeWorker();
    // The bundle is made with empty orders first, because the real orders contain the path this
    // call returns.
    const auto plugin = fakePlugin (c.bundleName, "");
    // Braces are repeat counts in a regular expression and need the escapes. The path serves as
    // the replacement text, where a dollar sign has a special meaning, so it must not contain one.
    std::ofstream (plugin + ".orders", std::ios::binary) << std::regex_replace (c.orders, std::regex ("\\{file\\}"), plugin);

    // The answer is left unused because it differs from case to case; the record, the blacklist
    // and the catalogue are checked instead.
    scan (plugin, vst3);

    const auto record = recordOf (plugin);
    // Compared as text so that a failure names the two states.
    EXPECT_EQ (QuelvoraPluginScanner::statusToString (record.status), QuelvoraPluginScanner::statusToString (c.status));
    EXPECT_EQ (record.detail, juce::String (c.detail));
    EXPECT_GE (record.durationMs, 0);
    EXPECT_EQ (blacklisted (plugin), c.blacklisted);
    EXPECT_EQ (typesInCatalogueFor (plugin), c.typesAdded);

    const auto output = workerOutput (plugin);
    // An empty path does not exist either, so without this check the next one would pass even if
    // no worker had run.
    EXPECT_FALSE (output.empty());
    EXPECT_FALSE (fs::exists (output)) << "the result file is removed";
    EXPECT_TRUE (remainingChildren().empty());
}

// The exit code is judged before the content: 0 with a result leads to valid or failed, 43 to
// notLoadable, and the rest to crashed, even when three valid descriptions were written. Exit code
// 0 with no result is a crash too. A crash or a failed result blacklists Plain, but not DrumShell,
// since one bad plug-in in a container must not shut out its others. The 200,000 levels have to be
// refused without exhausting the stack of the scanning process, which here is the test program.
INSTANTIATE_TEST_SUITE_P (FakeWorker, WorkerEndings, ::testing::Values (
    EndingCase { "three valid descriptions", "Plain", "exit 0\n" + threeValid,
                 ScanStatus::valid, "3 VST3 type(s) returned", false, 3 },
    EndingCase { "descriptions of another format", "Plain",
                 "exit 0\n" + scanDocument (pluginElement ("Amp", "LV2", "urn:quelvora:amp")),
                 ScanStatus::failed, "No valid VST3 metadata was returned", true, 0 },
    EndingCase { "a nameless and an unhostable description", "Plain",
                 "exit 0\n" + scanDocument (pluginElement ("", "VST3", "{file}") + pluginElement ("Gone", "VST3", "/nowhere/gone.vst3")),
                 ScanStatus::failed, "No valid VST3 metadata was returned", true, 0 },
    EndingCase { "a root of another name", "Plain", "exit 0\n<?xml version=\"1.0\"?><PLUGINS/>",
                 ScanStatus::failed, "Worker returned malformed metadata", true, 0 },
    EndingCase { "a truncated result", "Plain", "exit 0\n<?xml version=\"1.0\"?><QUELVORA_PLUGIN_SCAN><PLUGIN name=",
                 ScanStatus::failed, "Worker returned malformed metadata", true, 0 },
    EndingCase { "a result nested 200,000 levels deep", "Plain",
                 "exit 0\n<QUELVORA_PLUGIN_SCAN>" + juce::String::repeatedString ("<PLUGIN>", 200000).toStdString() + "</QUELVORA_PLUGIN_SCAN>",
                 ScanStatus::failed, "Worker returned malformed metadata", true, 0 },
    EndingCase { "nothing loadable", "Plain", "exit 43\n" + scanDocument (""),
                 ScanStatus::notLoadable, "No loadable plug-in type was returned", false, 0 },
    EndingCase { "exit code 1", "Plain", "exit 1\n",
                 ScanStatus::crashed, "Isolated worker exited abnormally", true, 0 },
    EndingCase { "killed by a signal after writing", "Plain", "kill\n" + threeValid,
                 ScanStatus::crashed, "Isolated worker exited abnormally", true, 0 },
    EndingCase { "exit code 0 without a result", "Plain", "exit 0\n",
                 ScanStatus::crashed, "Isolated worker exited abnormally", true, 0 },
    EndingCase { "another exit code with a valid result", "Plain", "exit 7\n" + threeValid,
                 ScanStatus::crashed, "Isolated worker exited abnormally", true, 0 },
    EndingCase { "a container that crashes", "DrumShell", "exit 1\n",
                 ScanStatus::crashed, "Isolated worker exited abnormally", false, 0 },
    EndingCase { "a container with a malformed result", "DrumShell", "exit 0\n<?xml version=\"1.0\"?><PLUGINS/>",
                 ScanStatus::failed, "Worker returned malformed metadata", false, 0 },
    EndingCase { "a container without valid descriptions", "DrumShell",
                 "exit 0\n" + scanDocument (pluginElement ("Amp", "LV2", "urn:quelvora:amp")),
                 ScanStatus::failed, "No valid VST3 metadata was returned", false, 0 }));

TEST_F (IsolatedScannerTest, APluginsControlCharactersStayOutOfItsDescription)
{
    // The framework's VST3 host passes a plug-in's name and vendor on as they come; written back they
    // would be character references XML 1.0 does not admit.
    useFakeWorker();
    const auto plugin = fakePlugin ("Plain", "");
    // The name arrives as "Bad", U+0001, "Na", U+007F, "me" and must come out as "BadName": the
    // characters are dropped, not replaced by blanks. U+007F goes as well, although XML 1.0 admits
    // it.
    std::ofstream (plugin + ".orders", std::ios::binary)
        << "exit 0\n" + scanDocument (std::regex_replace (pluginElement ("Bad&#1;Na&#x7f;me", "VST3", plugin),
                                                          std::regex ("manufacturer=\"Tests\""), "manufacturer=\"Te&#27;sts\""));

    scan (plugin, vst3);

    // Stops here on failure, because the first element of an empty array would be a default
    // description and the later messages would mislead.
    ASSERT_EQ (typesInCatalogueFor (plugin), 1);
    auto& catalogue = scanner->catalogue.list();
    const auto type = catalogue.getTypes().getFirst();
    EXPECT_EQ (type.name, "BadName");
    EXPECT_EQ (type.manufacturerName, "Tests");
    // The fallback text stands for "no problem", so a failure prints the problem that was found.
    EXPECT_EQ (strictXmlProblem (catalogue.createXml()->toString().toStdString()).value_or ("strict XML"), "strict XML");
}

TEST_F (IsolatedScannerTest, WorkerGetsTheFiveArgumentsInOrder)
{
    useFakeWorker();
    // Exit code 43 ends the scan without blacklisting; this test needs only the arguments the
    // worker recorded.
    const auto plugin = fakePlugin ("Plain", "exit 43\n");

    scan (plugin, vst3);

    const auto arguments = workerArguments (plugin);
    // Must stop the test on failure, since the checks below index the five entries directly.
    ASSERT_EQ (arguments.size(), 5u);
    EXPECT_EQ (arguments[0], fixtures::fakeWorker());
    EXPECT_EQ (arguments[1], "--plugin-scan-worker");
    EXPECT_EQ (arguments[2], "--plugin=" + plugin);
    EXPECT_EQ (arguments[3], "--format=VST3");

    const auto tempFolder = juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName().toStdString();
    // The file name carries the scanner's process id, then its start time, then 32 hexadecimal
    // digits. The first two let a later start recognise files whose scanner has ended.
    EXPECT_TRUE (std::regex_match (arguments[4], std::regex ("--output=" + tempFolder + "/quelvora-plugin-scan-" + std::to_string (getpid())
                                                             + "-[0-9]+-[0-9a-f]{32}\\.xml")))
        << arguments[4];
}

TEST_F (IsolatedScannerTest, PathsThatCannotBeHostedAreRejectedWithoutAWorker)
{
    // No worker could start here: a rejected path never tries.
    useWorker ({ juce::File (work.string()).getChildFile ("no-such-worker") });
    // The folder is created, so the refusal comes from its parent being named clap and not from a
    // missing bundle.
    const auto inClapFolder = (work / "clap" / "Effect.vst3").string();
    fs::create_directories (inClapFolder);

    struct Case { std::string path; juce::AudioPluginFormat& format; const char* detail; };

    for (const auto& c : std::vector<Case> { { inClapFolder, vst3, "Not a hostable VST3 plug-in" },
                                             { "/usr/lib/lv2/eg-amp.lv2", lv2, "Not a hostable LV2 plug-in" } })
    {
        EXPECT_FALSE (scan (c.path, c.format));

        const auto record = recordOf (c.path);
        // An attempt to start the absent worker would give failed instead, so rejected shows that
        // the path was judged first. The duration is 0 because nothing ran.
        EXPECT_EQ (record.status, ScanStatus::rejected) << c.path;
        EXPECT_EQ (record.detail, juce::String (c.detail));
        EXPECT_EQ (record.durationMs, 0);
        EXPECT_FALSE (blacklisted (c.path)) << c.path;
    }
}

TEST_F (IsolatedScannerTest, WorkerThatCannotStartFailsWithoutBlacklisting)
{
    // Nothing creates this file in the fresh work folder, so starting the worker has to fail. The
    // plug-in itself is hostable, which takes the scan past the path check.
    useWorker ({ juce::File (work.string()).getChildFile ("no-such-worker") });
    const auto plugin = fakePlugin ("Plain", "exit 0\n");

    EXPECT_FALSE (scan (plugin, vst3));

    const auto record = recordOf (plugin);
    EXPECT_EQ (record.status, ScanStatus::failed);
    EXPECT_EQ (record.detail, "Could not start isolated scan worker");
    EXPECT_EQ (record.durationMs, 0);
    EXPECT_FALSE (blacklisted (plugin)) << "the scanner's own failure does not quarantine the plug-in";
}

//==============================================================================
TEST_F (IsolatedScannerTest, CancelKillsAndReapsTheWorkerAtOnce)
{
    struct Case { const char* description; bool byFlag; };

    for (const auto& c : { Case { "cancel flag", true }, Case { "scan thread asked to stop", false } })
    {
        useFakeWorker();
        // Each round needs its own bundle name. With a shared one, the process id file of the
        // first round would satisfy the wait of the second before its worker runs.
        const auto plugin = fakePlugin (std::string ("Hanging ") + c.description, "hang\n" + scanDocument (""));

        // Written on the scan thread and read by the test, hence atomic.
        std::atomic<juce::int64> returnedAtMs { 0 };

        // The second case asks the scanning thread itself to stop, so the scan has to run on a
        // juce::Thread and not on a std::thread.
        struct ScanThread : juce::Thread
        {
            explicit ScanThread (std::function<void()> f) : Thread ("PluginScanThread"), work (std::move (f)) {}
            void run() override { work(); }
            std::function<void()> work;
        } thread ([&]
        {
            scan (plugin, vst3);
            returnedAtMs = juce::Time::currentTimeMillis();
        });

        // The first round leaves the flag set; without the reset the second scan would be
        // cancelled by it and say nothing about the thread's own stop request.
        scanner->cancelRequested = false;
        thread.startThread();

        // The worker runs (it has written its process id) before the cancel.
        ASSERT_TRUE (quelvora::test::waitUntil ([&] { return fs::exists (plugin + ".pid"); })) << c.description;
        // Taken before the request is made, so the measured time includes the kill, the reaping
        // and the clean-up up to the return of the scan.
        const auto cancelledAtMs = juce::Time::currentTimeMillis();

        if (c.byFlag)
            scanner->cancelRequested = true;
        else
            thread.signalThreadShouldExit();

        // The record and the blacklist are read after the thread has ended, so these reads do not
        // race with the scan.
        ASSERT_TRUE (thread.waitForThreadToExit (10000)) << c.description;

        const auto reactionMs = returnedAtMs.load() - cancelledAtMs;
        std::cout << c.description << ": returned " << reactionMs << " ms after the cancel" << std::endl;
        // The worker hangs and its watchdog is set to 60 seconds, so a return within one second
        // can only come from the cancel.
        EXPECT_LT (reactionMs, 1000) << "the cancel is noticed within a polling period, not at the watchdog";

        const auto record = recordOf (plugin);
        EXPECT_EQ (record.status, ScanStatus::cancelled) << c.description;
        EXPECT_EQ (record.detail, "Cancelled safely");
        EXPECT_FALSE (blacklisted (plugin));
        EXPECT_FALSE (fs::exists (workerOutput (plugin))) << "the result file is removed";
        EXPECT_TRUE (remainingChildren().empty()) << "the killed worker is reaped";
    }
}

TEST_F (IsolatedScannerTest, ShortenedWatchdogKillsAndReapsAHangingWorker)
{
    struct Case { const char* bundleName; const char* detail; juce::int64 durationMs; };

    // The two limits differ so that the result shows which one was applied: "Hanging" gets the
    // ordinary one, "HangingSuite" the container one because of the keyword "suite".
    useFakeWorker (1200, 2200);

    for (const auto& c : { Case { "Hanging", "1 second watchdog expired; retry is allowed", 1200 },
                           Case { "HangingSuite", "2 second watchdog expired; retry is allowed", 2200 } })
    {
        const auto plugin = fakePlugin (c.bundleName, "hang\n" + scanDocument (""));

        EXPECT_FALSE (scan (plugin, vst3));

        const auto record = recordOf (plugin);
        EXPECT_EQ (record.status, ScanStatus::timedOut) << c.bundleName;
        // The text gives whole seconds rounded down: 1200 ms reads as 1 second, 2200 ms as 2.
        EXPECT_EQ (record.detail, juce::String (c.detail));
        // An exact comparison works because a timed-out record holds the limit itself and not the
        // measured time.
        EXPECT_EQ (record.durationMs, c.durationMs);
        EXPECT_FALSE (blacklisted (plugin));
        EXPECT_FALSE (fs::exists (workerOutput (plugin)));
        EXPECT_TRUE (remainingChildren().empty());
    }
}

//==============================================================================
namespace
{
    struct FixtureCase
    {
        const char* description;
        std::string plugin;
        // Chooses which format object examines the plug-in; the record's detail text names that
        // format.
        bool lv2;
        ScanStatus status;
        const char* detail;
        bool blacklisted;
        int typesAdded;
    };

    std::ostream& operator<< (std::ostream& stream, const FixtureCase& c) { return stream << c.description; }

    class FixturePlugins : public IsolatedScannerTest, public ::testing::WithParamInterface<FixtureCase> {};
}

TEST_P (FixturePlugins, ScanInTheRealWorker)
{
    const auto& c = GetParam();
    useRealWorker();

    // The two format objects have different types, so one is cast to the common base to give the
    // conditional expression a single type; the other then converts by itself.
    scan (c.plugin, c.lv2 ? static_cast<juce::AudioPluginFormat&> (lv2) : vst3);

    const auto record = recordOf (c.plugin);
    EXPECT_EQ (QuelvoraPluginScanner::statusToString (record.status), QuelvoraPluginScanner::statusToString (c.status));
    EXPECT_EQ (record.detail, juce::String (c.detail));
    EXPECT_EQ (blacklisted (c.plugin), c.blacklisted);
    EXPECT_EQ (typesInCatalogueFor (c.plugin), c.typesAdded);
    EXPECT_TRUE (remainingChildren().empty());
}

// Both aborting plug-ins end as crashed, but only the first is blacklisted. The name
// QuelvoraTwoModuleClasses holds no container keyword, so its exemption has to come from the two
// classes in its module information.
INSTANTIATE_TEST_SUITE_P (Fixtures, FixturePlugins, ::testing::Values (
    FixtureCase { "instrument", fixtures::vst3 ("QuelvoraTestInstrument"), false,
                  ScanStatus::valid, "1 VST3 type(s) returned", false, 1 },
    FixtureCase { "effect", fixtures::vst3 ("QuelvoraTestEffect"), false,
                  ScanStatus::valid, "1 VST3 type(s) returned", false, 1 },
    FixtureCase { "example LV2 amplifier", fixtures::exampleAmpIdentifier, true,
                  ScanStatus::valid, "1 LV2 type(s) returned", false, 1 },
    FixtureCase { "library without factory", fixtures::vst3 ("QuelvoraNoFactoryPlugin"), false,
                  ScanStatus::notLoadable, "No loadable plug-in type was returned", false, 0 },
    FixtureCase { "library that aborts on load", fixtures::vst3 ("QuelvoraAbortingPlugin"), false,
                  ScanStatus::crashed, "Isolated worker exited abnormally", true, 0 },
    FixtureCase { "aborting container of two module classes", fixtures::vst3 ("QuelvoraTwoModuleClasses"), false,
                  ScanStatus::crashed, "Isolated worker exited abnormally", false, 0 }));

// Follows a description through the whole way: read from the plug-in in the worker, written to the
// result file, read back by the scanner and added to the list.
TEST_F (IsolatedScannerTest, ScannedInstrumentKeepsItsDescription)
{
    useRealWorker();
    const auto plugin = fixtures::vst3 ("QuelvoraTestInstrument");

    ASSERT_TRUE (scan (plugin, vst3));

    const auto types = scanner->plugins();
    ASSERT_EQ (types.size(), 1);
    EXPECT_EQ (types[0].name, "QuelvoraTestInstrument");
    EXPECT_EQ (types[0].pluginFormatName, "VST3");
    EXPECT_EQ (types[0].manufacturerName, "Quelvora Tests");
    EXPECT_TRUE (types[0].isInstrument);
    EXPECT_EQ (types[0].numOutputChannels, 2);
}

TEST_F (IsolatedScannerTest, LV2PluginsOfCustomFoldersLoadInTheWorker)
{
    useRealWorker();
    const std::string identifier = fixtures::customLv2Identifier;

    // Before the folder is one of the user's custom folders, the worker cannot find the plug-in.
    EXPECT_FALSE (scan (identifier, lv2));
    // This ending must not blacklist the identifier, or the list would refuse the second scan
    // below without starting a worker.
    EXPECT_EQ (recordOf (identifier).status, ScanStatus::notLoadable);

    // The wanted folder stands between a blank line and a folder that does not exist, with CRLF
    // line ends, so the reader has to skip, trim and tolerate. The same scanner object is used
    // again, so the changed file must take effect without a new one.
    folders.pluginDatabase.getChildFile ("custom_folders.txt")
        .replaceWithText ("  \r\n" + juce::String (fixtures::customLv2Folder()) + "\r\n/no/such/folder");

    EXPECT_TRUE (scan (identifier, lv2));
    EXPECT_EQ (recordOf (identifier).status, ScanStatus::valid);
    EXPECT_EQ (recordOf (identifier).detail, "1 LV2 type(s) returned");
}

TEST_F (IsolatedScannerTest, PathWithTabsAndOptionTextReachesTheWorkerWhole)
{
    useRealWorker();
    const auto victim = work / "victim.xml";
    // If the path were split at its tabs, the worker would see a second output option and write
    // victim.xml. The slashes inside the text just become further nested folders.
    const auto plugin = work.string() + "/evil\t--output=" + victim.string() + "\t\"x\"\n/Effect.vst3";
    fs::create_directories (plugin);

    scan (plugin, vst3);

    EXPECT_EQ (recordOf (plugin).status, ScanStatus::notLoadable) << "one folder without a library, nothing found";
    EXPECT_FALSE (fs::exists (victim));

    // The test put only folders below the work folder, so a regular file found there can only have
    // come from the scan.
    for (const auto& entry : fs::recursive_directory_iterator (work))
        EXPECT_FALSE (entry.is_regular_file()) << "written along the path: " << entry.path();
}

//==============================================================================
// The one test that waits for the real watchdog: a plug-in that hangs while it loads.
TEST_F (IsolatedScannerTest, HangingPluginRunsIntoTheRealWatchdog)
{
    // No limits are passed, so the expected 45000 ms is the default for an ordinary plug-in, and
    // the test takes at least that long.
    useRealWorker();
    const auto plugin = fixtures::vst3 ("QuelvoraHangingPlugin");

    EXPECT_FALSE (scan (plugin, vst3));

    const auto record = recordOf (plugin);
    EXPECT_EQ (record.status, ScanStatus::timedOut);
    EXPECT_EQ (record.detail, "45 second watchdog expired; retry is allowed");
    EXPECT_EQ (record.durationMs, 45000);
    EXPECT_FALSE (blacklisted (plugin));
    EXPECT_TRUE (remainingChildren().empty());
}

TEST_F (IsolatedScannerTest, ScannersOwnListExaminesFilesThroughTheIsolatedScanner)
{
    // No custom scanner is replaced here: the record can only come from the one the scanner installs.
    const auto inLv2Folder = (work / "lv2" / "Effect.vst3").string();
    fs::create_directories (inLv2Folder);

    scan (inLv2Folder, vst3);

    // A path refused for its lv2 folder is enough to produce a record, so this test needs no
    // worker.
    EXPECT_EQ (recordOf (inLv2Folder).status, ScanStatus::rejected);
    EXPECT_TRUE (remainingChildren().empty());
}

//==============================================================================
namespace
{
    /** What each of this process's descriptors refers to, as the kernel names it. */
    std::set<std::string> descriptorTargets()
    {
        // Sockets and pipes appear with their inode number, as in "socket:[12345]", so an equal
        // text in another process means the same object and not just the same kind.
        std::set<std::string> targets;

        for (const auto& entry : fs::directory_iterator ("/proc/self/fd"))
        {
            std::error_code error;
            const auto target = fs::read_symlink (entry.path(), error);

            // A link that cannot be read, for instance because its descriptor has been closed, is
            // left out.
            if (! error)
                targets.insert (target.string());
        }

        return targets;
    }
}

// The scanning process holds descriptors a child could inherit (made without close-on-exec, as a
// library might): the plug-in in the worker sees none of them, and its standard streams are the null
// device.
TEST_F (IsolatedScannerTest, WorkerHoldsNoDescriptorOfTheScanner)
{
    useRealWorker();
    const auto marker = work / "inheritable.txt";
    std::ofstream (marker) << "x";
    // Opened without O_CLOEXEC, like the socket pair and the pipe below, so the descriptor would
    // survive an exec unless the scanner prevents it.
    const auto file = ::open (marker.c_str(), O_RDONLY);
    int pair[2], pipeEnds[2];
    ASSERT_GE (file, 0);
    ASSERT_EQ (socketpair (AF_UNIX, SOCK_STREAM, 0, pair), 0);
    ASSERT_EQ (pipe (pipeEnds), 0);

    auto scannersOwn = descriptorTargets();
    // The worker's standard streams refer to the null device as well; left in the set, it would be
    // reported as an inherited descriptor.
    scannersOwn.erase ("/dev/null");
    // Shows that the comparison can find something: if the marker were missing from the set, the
    // check for leaks would prove nothing about it.
    ASSERT_TRUE (scannersOwn.count (marker.string()) == 1);

    const auto list = work / "descriptors.txt";
    // The worker inherits the environment, which tells the plug-in where to write its list. The
    // variable is removed right after the scan so that later workers do not write there.
    setenv ("QUELVORA_TEST_DESCRIPTOR_LIST", list.c_str(), 1);
    scan (fixtures::vst3 ("QuelvoraDescriptorListingPlugin"), vst3);
    unsetenv ("QUELVORA_TEST_DESCRIPTOR_LIST");

    // These stay open until the scan has returned, since a descriptor closed earlier could not
    // have been inherited.
    for (const auto descriptor : { file, pair[0], pair[1], pipeEnds[0], pipeEnds[1] })
        ::close (descriptor);

    std::map<int, std::string> seen;
    std::istringstream lines (readText (list));

    for (std::string line; std::getline (lines, line);)
        seen[std::stoi (line)] = line.substr (line.find (' ') + 1);

    ASSERT_FALSE (seen.empty()) << "the plug-in wrote no list";

    // A build with the framework's assertions gives the worker the scanner's standard error, where its
    // assertions show; every other stream is the null device.
   #if JUCE_DEBUG
    const auto errorStream = fs::read_symlink ("/proc/self/fd/2").string();
    EXPECT_EQ (seen[2], errorStream) << "descriptor 2";
    // This stream is shared on purpose and is therefore also in the scanner's own set; it has to
    // go before the comparison below.
    seen.erase (2);
   #else
    EXPECT_EQ (seen[2], "/dev/null") << "descriptor 2";
   #endif

    for (const auto standard : { 0, 1 })
        EXPECT_EQ (seen[standard], "/dev/null") << "descriptor " << standard;

    for (const auto& [descriptor, target] : seen)
        EXPECT_EQ (scannersOwn.count (target), 0u) << "the worker holds the scanner's descriptor " << descriptor << ": " << target;

    EXPECT_EQ (recordOf (fixtures::vst3 ("QuelvoraDescriptorListingPlugin")).status, ScanStatus::notLoadable);
}

namespace
{
    struct RefusingCase
    {
        const char* description;
        bool cancel;    ///< cancelled while its helpers run; otherwise the watchdog ends it
    };

    std::ostream& operator<< (std::ostream& stream, const RefusingCase& c) { return stream << c.description; }

    class PluginsThatRefuseSignals : public IsolatedScannerTest, public ::testing::WithParamInterface<RefusingCase> {};
}

// A plug-in that ignores and blocks every signal, with a helper in a session of its own (and its
// child) and a helper that left its parent: the cancel and the watchdog end all of them before the
// scan of the file returns.
TEST_P (PluginsThatRefuseSignals, EndWithEverythingTheyStartedWhenTheWorkerIsKilled)
{
    const auto& c = GetParam();
    // The cancelled case gets a minute so that the watchdog cannot end it first. The other gets 4
    // seconds, which must be enough for the helpers to start before the kill.
    useWorker ({ juce::File (QUELVORA_SCANNER_EXECUTABLE), c.cancel ? 60000 : 4000, 60000 });
    // A copy with its own path for each case lets the search for processes mentioning that path
    // find those of this case alone.
    const auto plugin = fixtures::copyVst3Bundle ("QuelvoraOutlivingPlugin", work, c.cancel ? "OutlivingCancelled" : "OutlivingTimedOut").string();

    // The worker, the helper in its own session and its child, and the one whose parent has gone.
    constexpr size_t processesOfThePlugin = 4;
    // Ends the wait below early if the scan returns before the expected number of processes was
    // seen.
    std::atomic<bool> returned { false };
    std::atomic<size_t> mostSeen { 0 };
    std::thread scanThread ([&] { scan (plugin, vst3); returned = true; });

    EXPECT_TRUE (quelvora::test::waitUntil ([&]
    {
        // Keeps the highest count, because the processes may be gone again by the time the number
        // is checked.
        mostSeen = std::max (mostSeen.load(), quelvora::test::processesMentioning (plugin).size());
        return mostSeen.load() >= processesOfThePlugin || returned.load();
    }, std::chrono::seconds (20)));

    if (c.cancel)
        scanner->cancelRequested = true;

    // In the watchdog case nothing was requested, so this waits until the limit has ended the
    // scan.
    scanThread.join();
    scanner->cancelRequested = false;

    // Without this the next check would also pass if the helpers had never started.
    EXPECT_GE (mostSeen.load(), processesOfThePlugin) << "the plug-in's helpers did not all start";
    // Checked directly after the scan has returned and without waiting, so the helpers must have
    // ended before that return.
    EXPECT_TRUE (quelvora::test::processesMentioning (plugin).empty()) << "left running: " << quelvora::test::processesMentioning (plugin).size();
    EXPECT_EQ (recordOf (plugin).status, c.cancel ? ScanStatus::cancelled : ScanStatus::timedOut);
    EXPECT_TRUE (remainingChildren().empty());
}

INSTANTIATE_TEST_SUITE_P (RealWorker, PluginsThatRefuseSignals, ::testing::Values (
    RefusingCase { "cancelled", true },
    RefusingCase { "watchdog", false }));

//==============================================================================
namespace
{
    /** The 22nd field of a process's stat line: its start time. */
    std::string startTimeOf (pid_t pid)
    {
        const auto text = readText ("/proc/" + std::to_string (pid) + "/stat");
        std::istringstream fields (text.substr (text.rfind (')') + 2));
        std::string field;

        // The remaining text starts with the state, which is field 3, so counting from 3 to 22
        // reads twenty fields and leaves the last one in place. The process must exist, because
        // there is no stat line to cut otherwise.
        for (int i = 3; i <= 22; ++i)
            fields >> field;

        return field;
    }

    /** The id of a process that has ended and been reaped. */
    pid_t endedProcess()
    {
        // The child leaves through _exit, so it runs no exit handlers and does not flush buffers
        // copied from the test program. Waiting for it removes its /proc entry, which a zombie
        // would keep.
        const auto pid = fork();

        if (pid == 0)
            _exit (0);

        waitpid (pid, nullptr, 0);
        return pid;
    }
}

// Result files whose scanner has ended go at the next start; those of a scanner that runs stay, and
// so does everything else in the temporary folder.
TEST_F (IsolatedScannerTest, StaleResultFilesOfEndedScannersAreRemoved)
{
    const auto self = std::to_string (getpid()) + "-" + startTimeOf (getpid());
    // Only the process id matters here: no process has it any more, so the start time beside it
    // cannot match one.
    const auto ended = std::to_string (endedProcess()) + "-" + startTimeOf (getpid());
    // Imitates a process id given to a new process: the id is alive, but a start time of 5000
    // becomes 50001 and no longer fits.
    const auto reused = std::to_string (getpid()) + "-" + startTimeOf (getpid()) + "1";
    const std::string identifier = "0123456789abcdef0123456789abcdef";
    const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours (1);

    struct Case { std::string name; bool old; bool removed; };

    // With a tag in the name, the scanner's life decides and age does not: the running scanner's
    // file stays though an hour old, while an ended scanner's file goes at once. A name without a
    // tag is judged by age, so the fresh one stays and the old one goes. The unfinished .part file
    // follows the same rule as its result file, and the other prefix is left alone at any age.
    for (const auto& c : std::vector<Case> {
             { "quelvora-plugin-scan-" + ended + "-" + identifier + ".xml", false, true },
             { "quelvora-plugin-scan-" + ended + "-" + identifier + ".xml." + identifier + ".part", false, true },
             { "quelvora-plugin-scan-" + reused + "-" + identifier + ".xml", false, true },
             { "quelvora-plugin-scan-" + self + "-" + identifier + ".xml", true, false },
             { "quelvora-plugin-scan-" + identifier + ".xml", false, false },
             { "quelvora-plugin-scan-" + identifier + ".xml", true, true },
             { "quelvora-other-" + ended + "-" + identifier + ".xml", true, false } })
    {
        // Each case gets a folder with a single file, so the returned count can only be 0 or 1.
        const auto folder = work / "tmp";
        fs::create_directories (folder);
        std::ofstream (folder / c.name) << "<QUELVORA_PLUGIN_SCAN/>";

        if (c.old)
            fs::last_write_time (folder / c.name, hourAgo);

        EXPECT_EQ (QuelvoraIsolatedScanner::removeStaleResultFiles (juce::File (folder.string())), c.removed ? 1 : 0) << c.name;
        EXPECT_EQ (fs::exists (folder / c.name), ! c.removed) << c.name;
        fs::remove_all (folder);
    }

    // This process's own result files carry its tag.
    EXPECT_EQ (QuelvoraIsolatedScanner::newResultFile().getFileName().toStdString().rfind ("quelvora-plugin-scan-" + self + "-", 0), 0u);
}
