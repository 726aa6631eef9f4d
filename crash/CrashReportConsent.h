/** The crash review role: shows the newest unreviewed crash report and asks the user whether to send
    it.

    No crash report is kept yet, so the review always finds nothing to show and completes at once.
*/
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace quelvora
{
    struct CrashReportConsent
    {
        /** True when "--quelvora-crash-review" is one of the options. The completion callback is then
            called when the review ends (posted to the message loop when nothing awaits review). */
        static bool runIfRequested (const juce::String& commandLine, std::function<void()> onComplete);
    };
}
