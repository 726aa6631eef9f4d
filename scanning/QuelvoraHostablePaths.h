/** The path tests that decide much of how a plug-in file is treated, apart from any catalogue: whether
    its format can host it at all, whether it looks like a VST3 bundle holding many plug-ins, and which
    default folders of the formats are searched.
*/
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

struct QuelvoraHostablePaths
{
    /** Whether the named format ("VST3", "CLAP" or "LV2", exactly) can host this file or identifier. */
    static bool isHostablePath (const juce::String& formatName, const juce::String& fileOrIdentifier);

    /** Whether a path looks like a VST3 bundle holding many plug-ins (a shell, suite or collection). */
    static bool isLikelyMultiPluginVST3ContainerPath (const juce::String& path);

    /** The module information file that isLikelyMultiPluginVST3ContainerPath reads for a path, whether
        or not it exists; none for a path that is not a ".vst3" folder. */
    static juce::File moduleInformationFile (const juce::String& path);

    /** Tests only: when this environment variable names a folder, the default folders of every
        format that lie outside it are not searched, by the scanner or its workers, so that a test sees
        the plug-ins it installed there and nothing the machine has. */
    static constexpr auto testPluginRootVariable = "QUELVORA_TEST_PLUGIN_ROOT";

    /** Whether a default folder of a format is searched: always, unless the test variable limits it. */
    static bool isSearchedDefaultFolder (const juce::File& folder);

    /** Makes the LV2 formats made from now on in this process (which load their default folders when
        made) keep to the folders that isSearchedDefaultFolder accepts, and read every Turtle file
        through the bounded check of QuelvoraLv2TurtleFiles. Every role that makes an LV2 format calls
        it first. */
    static void prepareLv2Hosts();
};
