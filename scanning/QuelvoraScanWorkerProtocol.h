/** What the isolated scanner and its scan worker agree on: the worker's options, the root of its result
    file, its exit codes, the environment variables that tell an LV2 worker where its plug-in lies, and
    how a plug-in's own texts in a description are cleaned. The parent side (QuelvoraIsolatedScanner)
    and the worker side (QuelvoraIsolatedWorker) both include this; it includes neither.

    The worker is started with the worker option, then "--plugin=", "--format=" and "--output=" each
    followed by its value, as separate arguments. It writes the descriptions it finds under the root
    "QUELVORA_PLUGIN_SCAN" and ends with one of the exit codes below.
*/
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quelvora::scanworker
{
    /** The option that makes the process a scan worker. */
    constexpr auto workerOption = "--plugin-scan-worker";

    /** The worker's options, each given as the option, "=" and its value: the plug-in's file or
        identifier, the format's name ("VST3" when the option is missing) and the result file. */
    constexpr auto pluginOption = "--plugin";
    constexpr auto formatOption = "--format";
    constexpr auto outputOption = "--output";

    /** The root element of the result file. */
    constexpr auto resultRootTag = "QUELVORA_PLUGIN_SCAN";

    /** The worker's exit codes: the result file was written and holds at least one description; the
        plug-in or the output was not given; nothing usable was found or written. Any other ending is
        a crash. */
    constexpr int foundPlugins = 0;
    constexpr int missingArguments = 42;
    constexpr int nothingFound = 43;

    /** The framework's LV2 host reads only the folders it is given, never the environment; the worker
        takes the extra LV2 folders from this variable, whose folders are separated by colons. */
    constexpr auto lv2PathVariable = "LV2_PATH";

    /** The bundle folder of the LV2 plug-in to describe, as the parent's LV2 host found it. A worker
        told it loads that bundle and the bundles that shape the plug-in classes instead of every
        installed one; one that is not told, or whose bundle does not hold the plug-in, loads them all. */
    constexpr auto lv2BundleVariable = "QUELVORA_LV2_BUNDLE";

    /** The bundle folders, separated by colons, whose specifications and classes the parent's LV2 host
        had loaded: a plug-in's class reads the same only with all of them there. */
    constexpr auto lv2ClassBundlesVariable = "QUELVORA_LV2_CLASS_BUNDLES";
    constexpr auto lv2FolderSeparator = ":";

    /** A plug-in's own texts in a description, cleaned as the CLAP host cleans them: the framework's
        VST3 and LV2 hosts pass a plug-in's name and vendor on as they come, and a control character
        there would make every file that holds the description ill-formed XML 1.0. The worker cleans
        what it writes and the parent what it reads, since the result file is the plug-in's to write. */
    void cleanPluginTexts (juce::PluginDescription& description);
}
