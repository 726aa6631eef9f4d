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

    /** CrashReports::sendPending to a given endpoint at a given moment: the seam through which the tests
        reach a loopback server and move the clock. */
    bool sendPendingTo (const juce::File& logsFolder, const Endpoint& endpoint,
                        juce::Time now = juce::Time::getCurrentTime());

    //==============================================================================
    /** After a run the endpoint did not answer, or asked to pause (429, 500 and above), no run sends
        anything for a while: the delay its Retry-After asks for (429 and 503), else a first pause of a
        minute, doubled after each such run; never more than a day, and forgotten at the next
        confirmation. The pause is kept in the store folder, so that it holds for every process of the
        system, whichever starts the next run; while something other than a regular file stands at its
        name, nothing is sent. */
    constexpr juce::int64 firstPauseSeconds = 60;
    constexpr juce::int64 longestPauseSeconds = 86400;

    /** The file in the store folder that keeps the pause. */
    constexpr const char* pauseFileName = "upload-pause.json";

    /** When the pause of the store ends; a time in the past when there is none. A pause never ends
        later than its length (at most a day) after now: a stored end beyond that is damaged, logged
        and cut in the file, so that a clock that was fast when it was written, or a hand-made end,
        cannot stop the uploads for longer. */
    juce::Time pauseEnd (const juce::File& storeFolder, juce::Time now = juce::Time::getCurrentTime());

    /** Whether an answer's body is one JSON object and nothing else but white space around it (the
        framework's parser would take the object and ignore whatever follows). */
    bool isOneJsonObject (const juce::String& body);

    /** The largest approval file an upload takes: far above the largest payload a review can make (a
        log of 48 KiB, two record lines of at most 16 KiB, a note of 1,208 characters and the metadata,
        each at most six times its size once escaped). A larger one is damaged. */
    constexpr juce::int64 maxApprovalBytes = 1024 * 1024;
}
