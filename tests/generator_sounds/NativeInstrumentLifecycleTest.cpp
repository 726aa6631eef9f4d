// Black-box tests of the instrument life-cycle test mode: the real executable with the scripted test
// instrument, its report read back line by line.
#include "tests/generator_sounds/LifecycleProbeRun.h"

#include <gtest/gtest.h>

using namespace quelvora::test;

namespace
{
    // Runs the real executable once for each exercise and compares the report it leaves behind
    // with an expected one. The expected reports are put together from small shared pieces: an
    // opening, the loading lines, one block for each render pass, optional setup or editor blocks,
    // and a passing or failing end, which join() flattens into one list. Values that vary from run
    // to run stand as placeholders, so the peaks are checked as numbers apart from the text. The
    // last two tests leave the table and cover runs that get no usable instrument.
    const juce::StringArray start { "RUNNING native instrument lifecycle" };
    const juce::StringArray loaded { "Creating QuelvoraTestInstrument", "Preparing default supported buses" };
    const juce::StringArray failed { "Destroying native instance", "RESULT: FAIL" };
    const juce::StringArray passedEnd { "Destroying native instance", "RESULT: PASS" };

    // The index counts from 0, so pass (0) expects "Pass 0 direct peak=<peak>". The peak is a
    // literal placeholder here; its real value is checked through run.peaks().
    juce::StringArray pass (int index)
    {
        return { "Rendering MIDI through the native processor directly", "Pass " + juce::String (index) + " direct peak=<peak>",
                 "Capturing state", "State bytes=<bytes>" };
    }

    // The parts keep their order, and a one-line part can be written in place as a braced list.
    juce::StringArray join (std::initializer_list<juce::StringArray> parts)
    {
        juce::StringArray all;

        for (const auto& part : parts)
            all.addArray (part);

        return all;
    }

    /** The lines with the state's size, which the plug-in format decides, read as "<bytes>" when it is
        above 0. */
    juce::StringArray withStateSizes (juce::StringArray lines)
    {
        // A size of 0 is left as it stands, so "State bytes=0" still differs from the expected
        // placeholder and fails the comparison. The list is a by-value parameter, so the rewriting
        // stays in this copy.
        for (auto& line : lines)
            if (line.startsWith ("State bytes=") && line.fromFirstOccurrenceOf ("=", false, false).getLargeIntValue() > 0)
                line = "State bytes=<bytes>";

        return lines;
    }

    // One row of the table. The exercise is handed over exactly as written, blanks and letter case
    // included, because some rows check how the executable reads it: " offline " is reported as
    // "offline" and an empty one as "initial".
    struct LifecycleCase
    {
        const char* label;
        std::string exercise;
        std::string script;
        std::optional<std::string> programName;
        juce::StringArray expected;
        int exitCode;
    };

    // GoogleTest prints a failing parameter with this operator; without it the message would show
    // the raw bytes of the struct in place of the label.
    std::ostream& operator<< (std::ostream& stream, const LifecycleCase& c) { return stream << c.label; }

    class LifecycleExercises : public ::testing::TestWithParam<LifecycleCase> {};

    // The second name ends in two blanks on purpose: the request "Bright Lead" must still find it,
    // and the report shows the name without them.
    const std::string twoPrograms = R"({ "programs": [ { "name": "Warm Pad" }, { "name": "Bright Lead  " } ] })";
    // The parameterised test compares a case's script with this string to know whether peaks must
    // be silent, so a silent case has to use this very constant.
    const std::string silent = R"({ "programs": [ { "name": "Quiet", "silent": true } ] })";
    const std::string withEditor = R"({ "editor": true })";

    juce::StringArray prepared (int rate, int offline)
    {
        return { "Releasing for native processing setup change",
                 "Preparing rate=" + juce::String (rate) + " offline=" + juce::String (offline) };
    }

    // Cycles count from 1, while render passes count from 0.
    juce::StringArray editorCycle (int cycle)
    {
        return { "Constructing native editor " + juce::String (cycle), "Native editor create ms=<ms>", "Native editor bounds=320x200",
                 "Destroying native editor", "Native editor destroy ms=<ms>" };
    }
}

TEST_P (LifecycleExercises, WriteTheirReportAndExitWithTheVerdict)
{
    const auto& c = GetParam();
    const auto run = runLifecycleTest (c.exercise, c.script, true, c.programName);

    EXPECT_FALSE (run.process.timedOut);
    EXPECT_EQ (run.process.exitCode, c.exitCode) << run.process.standardError;
    // Comparing the joined text catches missing, extra and reordered lines at once, and a failure
    // shows both reports in full.
    EXPECT_EQ (withStateSizes (run.lines()).joinIntoString ("\n"), c.expected.joinIntoString ("\n"));

    // The loop checks nothing when there are no peaks, as in the rows that fail before rendering;
    // for the others the text comparison above has already required the pass lines.
    for (auto peak : run.peaks())
        EXPECT_EQ (peak > 0.0001, c.script != silent) << "peak " << peak;
}

// The failing rows differ in how far they get. A missing program stops the run before the first
// pass, a missing editor in the editor exercise stops it after pass 0, and the desktop exercise
// asks for its editor before any pass. The rate and offline exercises both finish at 44100 with
// offline=0, after a detour through 48000 or offline=1.
INSTANTIATE_TEST_SUITE_P (LifecycleTest, LifecycleExercises, ::testing::Values (
    LifecycleCase { "initial, selecting a program whose own name has blanks", "", twoPrograms, "Bright Lead",
                    join ({ start, { "Exercise=initial" }, loaded, { "Selecting Bright Lead" }, pass (0), passedEnd }), 0 },
    LifecycleCase { "rate", "rate", "{}", std::nullopt,
                    join ({ start, { "Exercise=rate" }, loaded, pass (0), prepared (48000, 0), pass (1), prepared (44100, 0), pass (2), passedEnd }), 0 },
    LifecycleCase { "offline", " offline ", "{}", std::nullopt,
                    join ({ start, { "Exercise=offline" }, loaded, pass (0), prepared (44100, 1), pass (1), prepared (44100, 0), pass (2), passedEnd }), 0 },
    LifecycleCase { "reset", "reset", "{}", std::nullopt,
                    join ({ start, { "Exercise=reset" }, loaded, pass (0), { "Resetting the prepared native processor" }, pass (1),
                            { "Resetting the prepared native processor" }, pass (2), passedEnd }), 0 },
    LifecycleCase { "editor, opened and closed three times", "editor", withEditor, std::nullopt,
                    join ({ start, { "Exercise=editor" }, loaded, pass (0), editorCycle (1), editorCycle (2), editorCycle (3), passedEnd }), 0 },
    LifecycleCase { "an exercise in the wrong letter case is the initial one", "Editor", "{}", std::nullopt,
                    join ({ start, { "Exercise=Editor" }, loaded, pass (0), passedEnd }), 0 },
    LifecycleCase { "a silent instrument", "", silent, std::nullopt,
                    join ({ start, { "Exercise=initial" }, loaded, pass (0), failed }), 1 },
    LifecycleCase { "a requested program with blanks around it", "", twoPrograms, " Warm Pad",
                    join ({ start, { "Exercise=initial" }, loaded, { "Requested program missing" }, failed }), 1 },
    LifecycleCase { "an editor the instrument does not have", "editor", "{}", std::nullopt,
                    join ({ start, { "Exercise=editor" }, loaded, pass (0), { "Constructing native editor 1", "Native editor create ms=<ms>",
                            "No native editor returned" }, failed }), 1 },
    LifecycleCase { "a desktop editor the instrument does not have", "desktop", "{}", std::nullopt,
                    join ({ start, { "Exercise=desktop" }, loaded, { "No native editor returned" }, failed }), 1 }));

TEST (LifecycleTest, WithoutAnInstrumentTheReportIsFourLinesEndingInFail)
{
    const auto run = runLifecycleTest ("", "{}", false);

    EXPECT_EQ (run.process.exitCode, 1);
    // The raw report is compared here, not the split lines, so the carriage return and line feed
    // pairs and the final line end are checked too.
    EXPECT_EQ (run.report, "RUNNING native instrument lifecycle\r\nExercise=initial\r\nDestroying native instance\r\nRESULT: FAIL\r\n");
}

// The four descriptions are a relative path, a file that is not XML, XML of another kind, and a
// well-formed description of a plug-in that does not exist. The first three stop before an
// instrument is created; the last gets as far as trying.
TEST (LifecycleTest, ADescriptionThatIsRelativeOrUnreadableFailsAtOnce)
{
    IsolatedUser user;
    const auto notXml = user.root() / "broken.xml";
    const auto notPlugin = user.root() / "other.xml";
    const auto missingPlugin = user.root() / "missing.xml";
    writeFile (notXml, "not xml");
    writeFile (notPlugin, "<SETTINGS/>");
    // Starting from the working description and changing just the plug-in's path keeps the XML
    // readable, so the failure comes from loading and not from parsing.
    auto missing = testInstrument();
    missing.fileOrIdentifier = "/nonexistent/QuelvoraMissing.vst3";
    missing.createXml()->writeTo (juce::File (missingPlugin.string()));

    for (const auto& description : { std::string ("instrument.xml"), notXml.string(), notPlugin.string(), missingPlugin.string() })
    {
        SCOPED_TRACE (description);
        const auto report = user.root() / "lifecycle.txt";
        // The description's path reaches the process through an environment variable, while the
        // report's path is an argument.
        const auto result = runScanner (user, { "--native-instrument-lifecycle-probe", "--report=" + report.string() },
                                        std::chrono::seconds (30), { { "QUELVORA_EXPORT_TEST_DESCRIPTION", description } });
        const auto text = readFile (report);

        EXPECT_EQ (result.exitCode, 1);
        EXPECT_TRUE (juce::String (text).startsWith ("RUNNING native instrument lifecycle\r\nExercise=initial\r\n"));
        EXPECT_TRUE (juce::String (text).endsWith ("Destroying native instance\r\nRESULT: FAIL\r\n"));
        // Both sides are booleans: the creating line must be there for the missing plug-in and
        // absent for the other three.
        EXPECT_EQ (juce::String (text).contains ("Creating QuelvoraTestInstrument\r\n"), description == missingPlugin.string());
    }
}
