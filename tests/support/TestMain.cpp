// The main of every test program. Before anything runs, HOME and the XDG folders point into a temporary
// folder of the run, so no test can touch the user's own files; the framework's message manager exists
// for the whole run, so tests may build components, timers and threads of the framework.
//
// A test that crashes under the crash handler starts its own program again as the crash review process;
// that start ends at once instead of running the whole suite a second time.
#include "app/QuelvoraUserDataPaths.h"
#include "windows/CrashReportConsent.h"
#include "tests/support/ScannerProcess.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{
    std::filesystem::path isolateUserFolders()
    {
        const auto root = quelvora::test::makeTemporaryFolder ("quelvora-unit");

        const std::pair<const char*, const char*> folders[] = {
            { "HOME", "home" }, { "XDG_CONFIG_HOME", "xdg-config" }, { "XDG_DATA_HOME", "xdg-data" }, { "XDG_CACHE_HOME", "xdg-cache" }
        };

        for (const auto& [variable, name] : folders)
        {
            std::filesystem::create_directories (root / name);
            setenv (variable, (root / name).c_str(), 1);
        }

        for (const auto* variable : { "XDG_DOCUMENTS_DIR", "QUELVORA_LANGUAGE_SETTINGS_FILE", "CLAP_PATH", "LV2_PATH" })
            unsetenv (variable);

        // A worker of the real program that a test plug-in crashes starts a review process; in a test
        // run it must not open its window on the shared display. The review window tests clear it.
        setenv (quelvora::CrashReportConsent::skipWindowVariable, "1", 1);

        // The user-content root is fixed once per process; fix it here, so a test that points HOME
        // elsewhere for a while never leaves it pointing into that test's removed folder.
        quelvora::resolveUserContentRoot();
        return root;
    }
}

int main (int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp (argv[i], "--quelvora-crash-review") == 0)
            return 0;

    const auto userRoot = isolateUserFolders();
    ::testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI framework;
        result = RUN_ALL_TESTS();
    }

    std::error_code ignored;
    std::filesystem::remove_all (userRoot, ignored);
    return result;
}
