// CLAP plug-ins scanned as the scanner scans them: the real executable in its scan worker role, and
// the isolated scanner with its watchdog around a plug-in that crashes or hangs.
#include "clap_host/QuelvoraClapPluginFormat.h"
#include "scanning/QuelvoraIsolatedScanner.h"
#include "scanning/QuelvoraPluginScanner.h"
#include "tests/clap_host/ClapFixtures.h"
#include "tests/support/ScannerProcess.h"

#include <gtest/gtest.h>

#include <regex>

using namespace quelvora::test;

namespace
{
    // Worker exit codes: 0 goes with at least one PLUGIN element in these tests, 43 with none.
    constexpr int foundPlugins = 0, nothingFound = 43;

    // The plugins vector stays empty both when the worker wrote no result and when the result
    // could not be parsed, so tests check the exit code beside it.
    struct WorkerRun
    {
        ProcessResult process;
        std::vector<std::map<std::string, std::string>> plugins; ///< the attributes of each PLUGIN element, in order
    };

    /** Runs the scan worker on one CLAP file and reads back the PLUGIN elements it wrote. */
    WorkerRun scanInWorker (const std::string& plugin, const std::map<std::string, std::string>& environment = {})
    {
        // The result file lies under this user's root, so it has to be parsed before the function
        // returns and the user goes out of scope.
        IsolatedUser user;
        const auto output = user.root() / "result.xml";

        WorkerRun run;
        run.process = runScanner (user, { "--plugin-scan-worker", "--plugin=" + plugin, "--format=CLAP", "--output=" + output.string() },
                                  std::chrono::seconds (30), environment);

        // parseXML gives null for a missing or malformed file. That is no failure here: plugins
        // just stays empty, which the broken-file cases expect.
        if (const auto document = juce::parseXML (juce::File (output.string())))
        {
            // Visits direct children in document order, which the container test relies on when it
            // compares by index.
            for (const auto* element : document->getChildWithTagNameIterator ("PLUGIN"))
            {
                std::map<std::string, std::string> attributes;

                // Names and values are copied into strings of their own, because the elements die
                // with the document at the end of the if block.
                for (int i = 0; i < element->getNumAttributes(); ++i)
                    attributes[element->getAttributeName (i).toStdString()] = element->getAttributeValue (i).toStdString();

                run.plugins.push_back (attributes);
            }
        }

        return run;
    }

    // Rebuilds the expected uniqueId from a CLAP id: JUCE's 32-bit string hash (31 * hash +
    // character) in lower-case hex without leading zeros. The id "ab" gives 31 * 97 + 98 = 3105,
    // so "c21".
    std::string hexHash (const std::string& id)
    {
        return juce::String::toHexString (juce::String (id).hashCode()).toStdString();
    }

    // Splits at newlines and drops them: "a\n\nb" gives "a", "" and "b", while empty text gives no
    // lines at all.
    std::vector<std::string> linesOf (const std::string& text)
    {
        std::vector<std::string> lines;
        std::istringstream stream (text);

        for (std::string line; std::getline (stream, line);)
            lines.push_back (line);

        return lines;
    }

    // Keeps the lines that start with the tag. With a start position of 0, rfind can match only at
    // the beginning, so a line that mentions "[CLAP]" further along is left out.
    std::vector<std::string> clapLinesOf (const std::string& text)
    {
        std::vector<std::string> lines;

        for (const auto& line : linesOf (text))
            if (line.rfind ("[CLAP]", 0) == 0)
                lines.push_back (line);

        return lines;
    }
}

//==============================================================================
TEST (ClapScanWorker, WritesEveryUsablePluginOfAContainerInOrder)
{
    const auto file = clapFixture ("three_plugins.clap");
    const auto run = scanInWorker (file);

    EXPECT_EQ (run.process.exitCode, foundPlugins) << run.process.standardError;
    // Has to stop the test on a mismatch, since the loop below indexes both entries without a
    // check.
    ASSERT_EQ (run.plugins.size(), 2u);

    const std::pair<const char*, const char*> expected[] = { { "Three First", "org.quelvora.test.three.first" },
                                                             { "Three Third", "org.quelvora.test.three.third" } };

    for (size_t i = 0; i < 2; ++i)
    {
        // A copy, because operator[] of a map needs a non-const object. A missing attribute then
        // reads as an empty string and fails its comparison instead of throwing.
        auto plugin = run.plugins[i];
        EXPECT_EQ (plugin["name"], expected[i].first);
        EXPECT_EQ (plugin["format"], "CLAP");
        EXPECT_EQ (plugin["file"], file);
        EXPECT_EQ (plugin["isShell"], "1");
        // Both entries name the same file, so this hash of the CLAP id is what tells them apart,
        // next to the name.
        EXPECT_EQ (plugin["uniqueId"], hexHash (expected[i].second));
        EXPECT_EQ (plugin["uid"], plugin["uniqueId"]);
    }
}

// One plug-in of a fixture and its expected attributes. They are kept as text because they are
// compared with the raw XML values; name picks the plug-in, as one fixture can hold several.
struct WorkerDescriptionCase
{
    const char* fixture;
    const char* name;
    const char* category;
    const char* isInstrument;
    const char* inputs;
    const char* outputs;
};

// GoogleTest prints a parameter through this operator; without it a failing case would show up as
// raw bytes.
std::ostream& operator<< (std::ostream& stream, const WorkerDescriptionCase& c) { return stream << c.fixture << " " << c.name; }

class ClapScanWorkerDescription : public ::testing::TestWithParam<WorkerDescriptionCase> {};

TEST_P (ClapScanWorkerDescription, CarriesCategoryAndMainChannels)
{
    const auto& c = GetParam();
    const auto run = scanInWorker (clapFixture (c.fixture));

    EXPECT_EQ (run.process.exitCode, foundPlugins) << run.process.standardError;

    // Compares contents, as the left side is a std::string. An entry without a name attribute
    // makes at() throw, which fails the test.
    const auto match = std::find_if (run.plugins.begin(), run.plugins.end(), [&] (const auto& p) { return p.at ("name") == c.name; });
    // Stops here when the name is absent, because the checks below dereference the iterator.
    ASSERT_NE (match, run.plugins.end());
    EXPECT_EQ (match->at ("category"), c.category);
    EXPECT_EQ (match->at ("isInstrument"), c.isInstrument);
    EXPECT_EQ (match->at ("numInputs"), c.inputs);
    EXPECT_EQ (match->at ("numOutputs"), c.outputs);
}

INSTANTIATE_TEST_SUITE_P (Worker, ClapScanWorkerDescription, ::testing::Values (
    WorkerDescriptionCase { "instrument.clap", "Test Synth", "Instrument|Synth", "1", "0", "2" },
    WorkerDescriptionCase { "effect.clap", "Test EQ", "Fx|EQ", "0", "2", "2" },
    WorkerDescriptionCase { "no_audio_ports.clap", "Test Arpeggiator", "Fx|Note Effect", "0", "0", "0" },
    WorkerDescriptionCase { "description_cases.clap", "Delay Reverb", "Fx|Reverb", "0", "2", "2" },
    WorkerDescriptionCase { "description_cases.clap", "Drum Sampler", "Instrument|Drum", "1", "0", "1" },
    WorkerDescriptionCase { "description_cases.clap", "Plain Instrument", "Instrument", "1", "0", "64" },
    WorkerDescriptionCase { "description_cases.clap", "Padded Name", "Fx", "0", "1", "1" }));

TEST (ClapScanWorker, LeavesOutAPluginNamedOnlyWithBlanks)
{
    const auto run = scanInWorker (clapFixture ("description_cases.clap"));

    // Counts what is left of the whole fixture, so adding a usable plug-in to
    // description_cases.clap changes this number.
    EXPECT_EQ (run.plugins.size(), 5u);
}

struct BrokenFileCase
{
    const char* fixture;
    const char* clapLine; ///< the one "[CLAP]" line on standard error, or null for none
};

std::ostream& operator<< (std::ostream& stream, const BrokenFileCase& c) { return stream << c.fixture; }

class ClapScanWorkerBrokenFile : public ::testing::TestWithParam<BrokenFileCase> {};

TEST_P (ClapScanWorkerBrokenFile, EndsWith43AndSaysWhyOnce)
{
    const auto& c = GetParam();
    const auto run = scanInWorker (clapFixture (c.fixture));

    EXPECT_EQ (run.process.exitCode, nothingFound);
    EXPECT_TRUE (run.plugins.empty());

    // Comparing whole vectors also catches a message printed twice. A null clapLine becomes an
    // empty vector, so the case then fails on a single "[CLAP]" line.
    const auto expected = c.clapLine != nullptr ? std::vector<std::string> { c.clapLine } : std::vector<std::string>();
    EXPECT_EQ (clapLinesOf (run.process.standardError), expected) << run.process.standardError;
}

INSTANTIATE_TEST_SUITE_P (Worker, ClapScanWorkerBrokenFile, ::testing::Values (
    BrokenFileCase { "broken_version_zero.clap", "[CLAP] broken_version_zero.clap: Unsupported CLAP version 0.9" },
    BrokenFileCase { "broken_init_fails.clap", "[CLAP] broken_init_fails.clap: The CLAP entry failed to initialise" },
    BrokenFileCase { "broken_no_factory.clap", "[CLAP] broken_no_factory.clap: The CLAP has no plug-in factory" },
    BrokenFileCase { "broken_no_entry.clap", "[CLAP] broken_no_entry.clap: The file has no clap_entry" },
    BrokenFileCase { "not_a_library.clap", "[CLAP] not_a_library.clap: Could not load the CLAP library" },
    BrokenFileCase { "x.clap", nullptr }));

TEST (ClapScanWorker, APluginSeesTheScannerAsItsHost)
{
    // The plug-in runs inside the worker process, so it reports through a file whose path it gets
    // from the environment.
    FixtureCallLog calls;
    const auto run = scanInWorker (clapFixture ("host_probe.clap"), { { "QUELVORA_CLAP_FIXTURE_LOG", calls.path() } });

    EXPECT_EQ (run.process.exitCode, foundPlugins) << run.process.standardError;

    // Read after the worker has unloaded the library and ended.
    EXPECT_EQ (calls.count ("host-probe host-identity QuelVORA|QuelVORA|1.2.0.1|1.2.10"), 1);
    EXPECT_EQ (calls.count ("host-probe preset-load-draft same"), 1);
    EXPECT_EQ (calls.count ("host-probe main-thread yes"), 1);
    EXPECT_EQ (calls.count ("host-probe timer-registered 1"), 1);
    // A count of exactly 1 for init, deinit and destroy catches both a skipped teardown and a
    // repeated one.
    EXPECT_EQ (calls.count ("host-probe entry-init"), 1);
    EXPECT_EQ (calls.count ("host-probe entry-deinit"), 1);
    EXPECT_EQ (calls.count ("host-probe plugin-destroy"), 1);

    EXPECT_EQ (clapLinesOf (run.process.standardError), hostProbeLogLines());
}

//==============================================================================
namespace
{
    /** One file scanned through the known-plug-in list and the isolated scanner with the real worker. */
    struct IsolatedClapScan
    {
        explicit IsolatedClapScan (juce::int64 timeoutMs)
        {
            // The list hands its scanning to this custom scanner, so it must be in place before
            // scan() is called. One timeout serves for both settings of the worker.
            scanner.catalogue.list().setCustomScanner (std::make_unique<QuelvoraIsolatedScanner> (
                scanner.isolatedScannerOwner(), QuelvoraIsolatedScanner::WorkerSettings { juce::File (QUELVORA_SCANNER_EXECUTABLE), timeoutMs, timeoutMs }));
        }

        QuelvoraPluginScanner::ScanRecord scan (const std::string& path)
        {
            // Filled by the list but not used: the result under test is the record that the
            // scanner keeps for the path.
            juce::OwnedArray<juce::PluginDescription> found;
            // The false argument makes the list scan the file even if it already holds an
            // up-to-date entry for it.
            scanner.catalogue.list().scanAndAddFile (path, false, found, format);

            if (const auto record = scanner.recordFor (juce::String (path)))
                return *record;

            // ADD_FAILURE marks the test as failed but does not end it, so a default record is
            // returned and the caller's own checks still run.
            ADD_FAILURE() << "no record for " << path;
            return {};
        }

        bool blacklisted (const std::string& path) const
        {
            return scanner.blacklistedFiles().contains (juce::String (path));
        }

        // Members are built in this order, and scanner takes folders in its initialiser, so
        // folders has to stay first.
        QuelvoraUserDataPaths folders;
        QuelvoraPluginScanner scanner { folders };
        QuelvoraClapPluginFormat format;
    };
}

struct WatchdogCase
{
    const char* fixture;
    juce::int64 timeoutMs; ///< shortened here through the scanner's worker settings
    const char* status;
    bool blacklisted;
};

std::ostream& operator<< (std::ostream& stream, const WatchdogCase& c) { return stream << c.fixture; }

class ClapIsolatedScanEnding : public ::testing::TestWithParam<WatchdogCase> {};

TEST_P (ClapIsolatedScanEnding, BecomesItsStatusAndBlacklistAnswer)
{
    const auto& c = GetParam();
    IsolatedClapScan isolated (c.timeoutMs);
    const auto plugin = clapFixture (c.fixture);

    // The scan has to come before the blacklist question below, which asks about its outcome.
    const auto record = isolated.scan (plugin);

    EXPECT_EQ (QuelvoraPluginScanner::statusToString (record.status), c.status);
    EXPECT_EQ (isolated.blacklisted (plugin), c.blacklisted);
}

// The crash case gets a generous 30 seconds so that the crash ends the scan and not the timeout.
// The hang can end only by timeout, so 1.5 seconds keeps the test short. Only the crash may
// blacklist its file; a file that timed out stays open to another try.
INSTANTIATE_TEST_SUITE_P (Watchdog, ClapIsolatedScanEnding, ::testing::Values (
    WatchdogCase { "broken_crash.clap", 30000, "CRASHED/QUARANTINED", true },
    WatchdogCase { "broken_hang.clap", 1500, "TIMED OUT/RETRYABLE", false }));

TEST (ClapIsolatedScan, AContainerLandsInTheCatalogueAsValid)
{
    IsolatedClapScan isolated (30000);
    const auto plugin = clapFixture ("three_plugins.clap");

    const auto record = isolated.scan (plugin);

    EXPECT_EQ (QuelvoraPluginScanner::statusToString (record.status), "VALID");
    EXPECT_EQ (record.detail, "2 CLAP type(s) returned");
    // One file scanned, yet two entries: the catalogue counts plug-ins, not files.
    EXPECT_EQ (isolated.scanner.numPlugins(), 2);
}
