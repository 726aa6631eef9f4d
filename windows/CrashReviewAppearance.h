/** The language and the look of the crash review window, which runs in a fresh process of its own: its
    texts under the localization keys "crash_report.*", and the user's saved theme, custom theme and
    interface font applied before the window is built. The scanner itself keeps the default theme.
*/
#pragma once

#include <juce_core/juce_core.h>

namespace quelvora
{
    /** The localized text of "crash_report." followed by the key, with the English fallback. */
    juce::String crashText (const char* key, const char* englishFallback);

    /** Applies the user's saved appearance (the theme settings files of the user's folder set) to the
        theme manager and the interface font preference, without change notification. Message thread,
        before the review window exists. */
    void loadCrashReviewAppearance();
}
