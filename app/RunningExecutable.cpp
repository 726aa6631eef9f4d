/*
 * Follows the /proc/self/exe link, falling back to the framework's location if its target is not
 * an existing file.
 */
#include "app/RunningExecutable.h"

juce::File quelvora::runningExecutable()
{
    const auto linked = juce::File ("/proc/self/exe").getLinkedTarget();

    if (linked.existsAsFile())
        return linked;

    return juce::File::getSpecialLocation (juce::File::currentExecutableFile);
}
