/** This process's own executable file, as the kernel knows it.

    The framework's executable location is the name the program was started with, taken from the
    working folder: a program started through PATH by its bare name would look for itself in the wrong
    place, and so would every worker, review or upload process started from it, and every file looked
    up beside the executable.
*/
#pragma once

#include <juce_core/juce_core.h>

namespace quelvora
{
    juce::File runningExecutable();
}
