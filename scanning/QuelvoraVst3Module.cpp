/*
 * Finds the shared library of a VST3 bundle and loads it to look up the factory entry point. A
 * failure on the way, from an unknown machine name to a missing symbol, ends as false.
 */
#include "scanning/QuelvoraVst3Module.h"

#include <dlfcn.h>
#include <sys/utsname.h>

namespace quelvora::vst3
{
    juce::File moduleBinaryOf (const juce::File& bundleOrModule)
    {
        if (! bundleOrModule.isDirectory())
            return bundleOrModule;

        utsname machine {};

        if (uname (&machine) != 0)
            return {};

        // On a machine named "x86_64", "Foo.vst3" gives "Foo.vst3/Contents/x86_64-linux/Foo.so".
        return bundleOrModule.getChildFile ("Contents").getChildFile (juce::String (machine.machine) + "-linux")
                             .getChildFile (bundleOrModule.getFileNameWithoutExtension() + ".so");
    }

    bool moduleExportsFactory (const juce::File& bundleOrModule)
    {
        const auto binary = moduleBinaryOf (bundleOrModule);

        if (! binary.existsAsFile())
            return false;

        // The framework loads modules the same way, so its own dlopen gets this handle back.
        auto* handle = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_LOCAL | RTLD_LAZY);
        return handle != nullptr && dlsym (handle, "GetPluginFactory") != nullptr;
    }
}
