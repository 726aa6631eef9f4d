/** The crash-report store's process roles: the upload worker and the hand-off of pending reports to
    detached upload and review processes.

    No crash report is kept yet, so there is never pending work: the upload worker finds nothing to send
    and the launches start nothing.
*/
#pragma once

#include <juce_core/juce_core.h>

namespace quelvora
{
    struct CrashReports
    {
        /** True when "--quelvora-crash-report-worker" is one of the options; every upload has finished
            when it returns. */
        static bool runWorkerIfRequested (const juce::String& commandLine);

        /** Starts a detached upload process when approved reports wait to be sent. */
        static void launchPendingSender();

        /** Starts a detached review process when a report waits to be reviewed. */
        static void launchPendingReview();
    };
}
