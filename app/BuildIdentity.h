/** The build identity of the system: the version, channel and build tag that the interactive start-up
    logs, crash reports carry and the CLAP host reports to plug-ins.
*/
#pragma once

#include <juce_core/juce_core.h>

namespace quelvora::build
{
    constexpr const char* applicationName = "Quelvora Plugin Scanner";
    constexpr const char* version = "1.2.0.1";
    constexpr const char* channel = "workspace-release";
    constexpr const char* buildTag = "20261107-workspace";

    /** "Quelvora 1.2.0.1 | workspace-release | 20261107-workspace". */
    inline juce::String buildText()
    {
        return juce::String ("Quelvora ") + version + " | " + channel + " | " + buildTag;
    }
}
