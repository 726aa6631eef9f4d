/*
 * Picks the endpoint base for this build and turns it into the address that reports are posted to.
 * The base travels with its plain-HTTP permission, so uploadAddress can judge the scheme without
 * knowing the build type, and a refused base yields no URL at all.
 */
#include "crash/CrashReportEndpoint.h"

// Both come from the build (crash/CMakeLists.txt).
#ifndef QUELVORA_CRASH_REPORT_ENDPOINT
 #error "The build names the crash-report endpoint (empty for none)"
#endif
#ifndef QUELVORA_CRASH_REPORT_TEST_ENDPOINT
 #error "The build says whether this is a test build of the crash-report endpoint"
#endif

namespace quelvora::crashupload
{
    namespace
    {
        constexpr const char* uploadPath = "/api/crashes";
    }

    Endpoint configuredEndpoint()
    {
       #if QUELVORA_CRASH_REPORT_TEST_ENDPOINT
        // An unset or empty variable falls through to the base compiled in.
        if (const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("QUELVORA_CRASH_REPORT_ENDPOINT", {});
            fromEnvironment.isNotEmpty())
            return { fromEnvironment, true };

        return { QUELVORA_CRASH_REPORT_ENDPOINT, true };
       #else
        return { QUELVORA_CRASH_REPORT_ENDPOINT, false };
       #endif
    }

    std::optional<juce::URL> uploadAddress (const Endpoint& endpoint)
    {
        auto base = endpoint.base.trim();

        while (base.endsWithChar ('/'))
            base = base.dropLastCharacters (1);

        if (base.isEmpty())
        {
            juce::Logger::writeToLog ("[CRASH] No crash-report endpoint is configured in this build");
            return std::nullopt;
        }

        const auto secure = base.startsWithIgnoreCase ("https://");
        const auto plain = endpoint.plainHttpAllowed && base.startsWithIgnoreCase ("http://");

        if (! secure && ! plain)
        {
            juce::Logger::writeToLog ("[CRASH] The crash-report endpoint is refused: it is not an https:// address");
            return std::nullopt;
        }

        return juce::URL (base + uploadPath);
    }
}
