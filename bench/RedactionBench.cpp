// How fast the process log's writer redacts its lines, on one core, beside a baseline that does the same
// redaction with the standard library's regular expressions compiled anew for every line: a typical
// 120-byte line holding the home folder, a line with nothing to redact, and one line of 1 MiB. The
// baseline's 1 MiB line runs in a child process, since the standard engine may overflow its stack there.
#include "app/PrivacyRedaction.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <regex>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
    constexpr double minimumSecondsPerFigure = 1.0;
    constexpr double targetSpeedUp = 10.0;
    constexpr double targetTypicalLinesPerSecond = 50000.0;
    constexpr double targetMebibyteLineMs = 100.0;

    using Clock = std::chrono::steady_clock;

    juce::String homeFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();
    }

    /** The redaction of one log line as the standard library would do it: the home folder through the
        framework's case-insensitive replace, then every pattern compiled for this line. */
    juce::String baselineRedactLogLine (const juce::String& line)
    {
        using Kind = quelvora::privacy::detail::RedactionRule::Kind;
        constexpr auto flags = std::regex_constants::ECMAScript | std::regex_constants::icase;

        const auto home = homeFolder();
        auto text = line;

        if (home.isNotEmpty())
            text = text.replace (home, "<USER_HOME>", true).replace (home.replaceCharacter ('\\', '/'), "<USER_HOME>", true);

        auto bytes = text.toStdString();
        const auto& rules = quelvora::privacy::detail::redactionRules();

        for (auto rule = rules.begin() + 1; rule != rules.end(); ++rule)
            if (rule->kind == Kind::pattern)
                bytes = std::regex_replace (bytes, std::regex (rule->pattern, flags), rule->replacement);

        return juce::String::fromUTF8 (bytes.c_str());
    }

    /** Lines per second of `redact` on `line`, repeated for at least a second. */
    double linesPerSecond (const std::function<juce::String (const juce::String&)>& redact, const juce::String& line)
    {
        size_t count = 0, sink = 0;
        const auto start = Clock::now();
        std::chrono::duration<double> elapsed {};

        do
        {
            for (int i = 0; i < 100; ++i)
                sink += (size_t) redact (line).length();

            count += 100;
            elapsed = Clock::now() - start;
        }
        while (elapsed.count() < minimumSecondsPerFigure);

        if (sink == 0)
            std::printf ("(nothing redacted)\n");

        return (double) count / elapsed.count();
    }

    double millisecondsFor (const std::function<juce::String (const juce::String&)>& redact, const juce::String& line)
    {
        const auto start = Clock::now();
        const auto length = redact (line).length();
        const std::chrono::duration<double, std::milli> elapsed = Clock::now() - start;
        return length >= 0 ? elapsed.count() : 0.0;
    }

    /** The baseline's time for one line, measured in a child process; a crash there is reported. */
    juce::String baselineMillisecondsInChild (const juce::String& line)
    {
        int channel[2];

        if (pipe (channel) != 0)
            return "could not measure";

        const auto child = fork();

        if (child == 0)
        {
            close (channel[0]);
            const auto ms = millisecondsFor (baselineRedactLogLine, line);
            [[maybe_unused]] const auto written = write (channel[1], &ms, sizeof (ms));
            _exit (0);
        }

        close (channel[1]);
        double ms = 0;
        const auto got = read (channel[0], &ms, sizeof (ms));
        close (channel[0]);

        int status = 0;
        waitpid (child, &status, 0);

        if (WIFSIGNALED (status))
            return "crashed (signal " + juce::String (WTERMSIG (status)) + ")";

        return got == (ssize_t) sizeof (ms) ? juce::String (ms, 1) + " ms" : juce::String ("could not measure");
    }

    juce::String padded (juce::String line, int length, const juce::String& filler)
    {
        while (line.length() < length)
            line << filler;

        return line.substring (0, length);
    }

    const char* verdict (bool met) { return met ? "met" : "MISSED"; }
}

int main()
{
    const auto home = homeFolder();

    const auto typical = padded ("[PLUGIN SCANNER] Scanning " + home + "/.vst3/Vendor Synth.vst3/Contents/x86_64-linux/Synth.so",
                                 120, " (VST3)");
    const auto clean = padded ("[PLUGIN SCANNER] Scan complete: 128 plug-ins verified, 3 skipped, 0 crashed, 12.4 seconds", 120, " ok");

    // A plug-in state dumped into one line: a long unbroken blob between two paths.
    const auto blob = std::string ((size_t) (1 << 20) - 200, 'A');
    const auto mebibyte = "[CLAP] state of " + home + "/.clap/Synth.clap: " + juce::String (blob) + " saved to /home/other/x";

    std::printf ("Redaction of one process-log line (rules 2 to 8), one core; home folder %s\n\n", home.toRawUTF8());
    std::printf ("  %-40s %16s %16s %10s\n", "", "log writer", "std::regex", "speed-up");

    const auto report = [] (const char* label, double ours, double baseline)
    {
        std::printf ("  %-40s %10.0f l/s %12.0f l/s %9.1fx\n", label, ours, baseline, ours / baseline);
    };

    const auto typicalOurs = linesPerSecond (quelvora::privacy::redactLogLine, typical);
    const auto typicalBaseline = linesPerSecond (baselineRedactLogLine, typical);
    report ("typical 120-byte line with a home path", typicalOurs, typicalBaseline);

    const auto cleanOurs = linesPerSecond (quelvora::privacy::redactLogLine, clean);
    const auto cleanBaseline = linesPerSecond (baselineRedactLogLine, clean);
    report ("120-byte line with nothing to redact", cleanOurs, cleanBaseline);

    const auto mebibyteMs = millisecondsFor (quelvora::privacy::redactLogLine, mebibyte);
    std::printf ("  %-40s %13.1f ms %16s\n", "one line of 1 MiB", mebibyteMs, baselineMillisecondsInChild (mebibyte).toRawUTF8());

    std::printf ("\nTargets\n");
    std::printf ("  at least %.0fx the baseline's throughput:  typical %.1fx, clean %.1fx  %s\n", targetSpeedUp,
                 typicalOurs / typicalBaseline, cleanOurs / cleanBaseline,
                 verdict (typicalOurs >= targetSpeedUp * typicalBaseline && cleanOurs >= targetSpeedUp * cleanBaseline));
    std::printf ("  at least %.0f typical lines per second:  %.0f  %s\n", targetTypicalLinesPerSecond, typicalOurs,
                 verdict (typicalOurs >= targetTypicalLinesPerSecond));
    std::printf ("  a 1 MiB line in under %.0f ms:  %.1f ms  %s\n", targetMebibyteLineMs, mebibyteMs,
                 verdict (mebibyteMs < targetMebibyteLineMs));
    return 0;
}
