/** Where approved crash reports go: the crash-report endpoint, an HTTPS service that takes a report as
    JSON on its path "/api/crashes".

    Its base address (scheme, host and port) is a setting of the build, the CMake cache variable
    QUELVORA_CRASH_REPORT_ENDPOINT, empty by default: without it nothing is ever sent. A base that does
    not begin with "https://" is refused. Builds made with the test-only option
    QUELVORA_CRASH_REPORT_TEST_ENDPOINT also take the base from the environment variable of the same
    name and accept "http://" there, so the tests can run a loopback server; a release build never has
    either.

    Certificates are verified by the HTTP library's defaults, which nothing in this system changes, and
    redirects are never followed.
*/
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace quelvora::crashupload
{
    struct Endpoint
    {
        juce::String base;              ///< scheme, host and port; empty when none is configured
        bool plainHttpAllowed = false;  ///< "http://" accepted too (test builds only)
    };

    /** The endpoint of this build. */
    Endpoint configuredEndpoint();

    /** The upload address: the base (without trailing slashes) followed by "/api/crashes"; nothing when
        the base is empty or its scheme is refused (which is logged). */
    std::optional<juce::URL> uploadAddress (const Endpoint& endpoint);

    /** CrashReports::sendPending to a given endpoint: the seam through which the tests reach a loopback
        server. */
    bool sendPendingTo (const juce::File& logsFolder, const Endpoint& endpoint);
}
