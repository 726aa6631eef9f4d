/** The generator-sound indexing job: a thread with a progress window that indexes the installed
    instruments. Only its registry of running jobs exists yet; it stays empty.
*/
#pragma once

#include <juce_events/juce_events.h>

#include <vector>

namespace quelvora
{
    class GeneratorSoundIndexJob
    {
    public:
        virtual ~GeneratorSoundIndexJob() = default;

        /** Asks the job's thread to stop. */
        virtual void signalJobShouldExit() = 0;

        /** The running jobs, in the order they were started; message thread only. */
        static std::vector<GeneratorSoundIndexJob*>& liveJobs();
    };
}
