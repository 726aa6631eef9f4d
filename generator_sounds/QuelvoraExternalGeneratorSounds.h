/** The generator-sound worker role: reads an instrument's presets in a process of its own.

    Until the generator-sound library is in place, the worker has nothing it can read and always ends
    with its failure code.
*/
#pragma once

#include <juce_core/juce_core.h>

namespace quelvora
{
    struct QuelvoraExternalGeneratorSounds
    {
        /** The worker's exit code when no result was written. */
        static constexpr int workerFailureExitCode = 44;

        /** True when "--generator-sound-worker" is one of the options; the application's return value is
            set when it returns. */
        static bool runWorker (const juce::String& commandLine);
    };
}
