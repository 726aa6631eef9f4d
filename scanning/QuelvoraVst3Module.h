/** Whether a VST3 bundle or module file holds a module that exports a plug-in factory, asked before the
    framework is: the framework's VST3 format treats a module it cannot load, or one without the factory
    entry point, as a programming error of the host (it asserts) rather than as a file that holds no
    plug-in. A worker that finds no factory reports nothing found, as the framework would in the end. */
#pragma once

#include <juce_core/juce_core.h>

namespace quelvora::vst3
{
    /** The module's shared library: for a bundle folder, "Contents/<machine>-linux/<bundle name>.so"
        as the VST3 bundle layout has it; a plain file is its own module. */
    juce::File moduleBinaryOf (const juce::File& bundleOrModule);

    /** True when the module loads and exports GetPluginFactory. The module stays loaded, so the
        framework's own load afterwards finds it loaded and its start-up code runs once. */
    bool moduleExportsFactory (const juce::File& bundleOrModule);
}
