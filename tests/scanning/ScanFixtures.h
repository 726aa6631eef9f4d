/** Where the scanning tests find the test plug-ins and the worker stand-in that CMake builds. */
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quelvora::test::fixtures
{
    inline std::filesystem::path folder() { return QUELVORA_TEST_FIXTURES_DIR; }

    /** A VST3 bundle of tests/fixtures by its name, without the extension. */
    inline std::string vst3 (const std::string& name) { return (folder() / "vst3" / (name + ".vst3")).string(); }

    /** Copies a test VST3 bundle into a folder, under another name when given; the bundle's library
        carries the bundle's name, so it is renamed with it. Returns the copy. */
    inline std::filesystem::path copyVst3Bundle (const std::string& name, const std::filesystem::path& folder,
                                                 const std::string& newName = {})
    {
        namespace fs = std::filesystem;
        const auto finalName = newName.empty() ? name : newName;
        const auto target = folder / (finalName + ".vst3");

        fs::create_directories (folder);
        fs::copy (vst3 (name), target, fs::copy_options::recursive);

        std::vector<fs::path> libraries;

        for (const auto& entry : fs::recursive_directory_iterator (target / "Contents"))
            if (entry.is_regular_file() && entry.path().filename() == name + ".so")
                libraries.push_back (entry.path());

        for (const auto& library : libraries)
            fs::rename (library, library.parent_path() / (finalName + ".so"));

        return target;
    }

    /** The worker stand-in; it takes its orders from the plug-in path followed by ".orders". */
    inline std::string fakeWorker() { return (folder() / "quelvora-fake-scan-worker").string(); }

    /** The folder of the LV2 plug-in that only a custom folder holds, and its identifier. */
    inline std::string customLv2Folder() { return (folder() / "lv2-custom").string(); }
    inline const char* customLv2Identifier = "urn:quelvora:test:custom-folder-amp";

    /** Debian's example amplifier, and a copy of its bundle in a folder of its own, which a test
        installs into its user's ~/.lv2. */
    inline const char* exampleAmpIdentifier = "http://lv2plug.in/plugins/eg-amp";
    inline std::filesystem::path exampleAmpBundle() { return folder() / "lv2" / "eg-amp.lv2"; }

    /** Every example LV2 bundle and the project's own data-only bundles: an instrument, a MIDI effect and
        a bundle that labels the MIDI class its own way. */
    inline std::filesystem::path lv2ClassesFolder() { return folder() / "lv2-classes"; }

    /** A bundle made by a dynamic manifest, whose library creates the file that the environment
        variable QUELVORA_TEST_LOADED_MARK names when it is loaded. */
    inline std::filesystem::path dynamicManifestBundle() { return folder() / "lv2-dynamic" / "quelvora-dynamic-manifest.lv2"; }

    /** Copies the example amplifier's bundle into the user's ~/.lv2. */
    inline void installExampleAmp (const std::filesystem::path& home)
    {
        std::filesystem::create_directories (home / ".lv2");
        std::filesystem::copy (exampleAmpBundle(), home / ".lv2" / "eg-amp.lv2", std::filesystem::copy_options::recursive);
    }
}
