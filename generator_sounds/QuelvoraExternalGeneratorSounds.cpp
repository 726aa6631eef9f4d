#include "generator_sounds/QuelvoraExternalGeneratorSounds.h"

#include "app/CommandLineOptions.h"

#include <juce_events/juce_events.h>

namespace quelvora
{
    bool QuelvoraExternalGeneratorSounds::runWorker (const juce::String& commandLine)
    {
        if (! commandline::hasOption (commandLine, "--generator-sound-worker"))
            return false;

        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->setApplicationReturnValue (workerFailureExitCode);

        return true;
    }
}
