/*
 * Creates the one shared list of job pointers on first use.
 */
#include "generator_sounds/GeneratorSoundIndexJob.h"

namespace quelvora
{
    std::vector<GeneratorSoundIndexJob*>& GeneratorSoundIndexJob::liveJobs()
    {
        static std::vector<GeneratorSoundIndexJob*> jobs;
        return jobs;
    }
}
