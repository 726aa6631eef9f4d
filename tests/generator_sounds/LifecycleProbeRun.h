/** Runs the real executable in the instrument life-cycle test mode and reads back its report. */
#pragma once

#include "tests/generator_sounds/GeneratorSoundsTestSupport.h"

#include <juce_core/juce_core.h>

namespace quelvora::test
{
    struct LifecycleRun
    {
        ProcessResult process;
        std::string report;     ///< the report's bytes as written

        /** The report's lines without their CR LF ends; the peak values read "peak=<peak>". */
        juce::StringArray lines() const
        {
            juce::StringArray result;
            result.addTokens (juce::String (report).trimCharactersAtEnd ("\r\n"), "\n", "");

            for (auto& line : result)
            {
                line = line.trimCharactersAtEnd ("\r");

                if (line.contains (" direct peak="))
                    line = line.upToFirstOccurrenceOf ("peak=", true, false) + "<peak>";
                else if (line.startsWith ("Native editor create ms=") || line.startsWith ("Native editor destroy ms="))
                    line = line.upToFirstOccurrenceOf ("=", true, false) + "<ms>";
            }

            return result;
        }

        /** The peak of every pass, in order. */
        std::vector<double> peaks() const
        {
            std::vector<double> result;
            juce::StringArray raw;
            raw.addTokens (juce::String (report), "\n", "");

            for (const auto& line : raw)
                if (line.contains (" direct peak="))
                    result.push_back (line.fromFirstOccurrenceOf ("peak=", false, false).trim().getDoubleValue());

            return result;
        }
    };

    /** One life-cycle test of the test instrument, scripted as given; no description when describe is false. */
    inline LifecycleRun runLifecycleTest (const std::string& exercise, const std::string& script, bool describe = true,
                                          const std::optional<std::string>& programName = std::nullopt,
                                          std::chrono::milliseconds timeout = std::chrono::seconds (120))
    {
        IsolatedUser user;
        const auto description = user.root() / "instrument.xml";
        const auto scriptFile = user.root() / "instrument.json";
        const auto report = user.root() / "reports" / "lifecycle.txt";
        writeFile (scriptFile, script);

        std::map<std::string, std::string> environment { { "QUELVORA_NATIVE_LIFECYCLE_EXERCISE", exercise },
                                                         { "QUELVORA_TEST_INSTRUMENT_SCRIPT", scriptFile.string() } };

        if (describe)
        {
            testInstrument().createXml()->writeTo (juce::File (description.string()));
            environment["QUELVORA_EXPORT_TEST_DESCRIPTION"] = description.string();
        }

        if (programName.has_value())
            environment["QUELVORA_EXPORT_TEST_PROGRAM_NAME"] = *programName;

        LifecycleRun run;
        run.process = runScanner (user, { "--native-instrument-lifecycle-probe", "--report=" + report.string() }, timeout, environment);
        run.report = readFile (report);
        return run;
    }
}
