/** Where the scanning tests find the test plug-ins and the worker stand-in that CMake builds. */
#pragma once

#include <filesystem>
#include <string>

namespace quelvora::test::fixtures
{
    inline std::filesystem::path folder() { return QUELVORA_TEST_FIXTURES_DIR; }

    /** A VST3 bundle of tests/fixtures by its name, without the extension. */
    inline std::string vst3 (const std::string& name) { return (folder() / "vst3" / (name + ".vst3")).string(); }

    /** The worker stand-in; it takes its orders from the plug-in path followed by ".orders". */
    inline std::string fakeWorker() { return (folder() / "quelvora-fake-scan-worker").string(); }

    /** The folder of the LV2 plug-in that only a custom folder holds, and its identifier. */
    inline std::string customLv2Folder() { return (folder() / "lv2-custom").string(); }
    inline const char* customLv2Identifier = "urn:quelvora:test:custom-folder-amp";

    /** Debian's example amplifier. */
    inline const char* exampleAmpIdentifier = "http://lv2plug.in/plugins/eg-amp";
}
