/** A user of the benchmark's own: HOME and the XDG folders in a new temporary folder, and none of the
    variables that would add the machine's plug-in folders. */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include <stdlib.h>

namespace quelvora::benchmarks
{
    inline std::filesystem::path makeTemporaryUser (const std::string& name)
    {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / (name + "-XXXXXX")).string();

        if (mkdtemp (pattern.data()) == nullptr)
            std::exit (1);

        const fs::path root (pattern);

        for (const auto& [variable, folder] : { std::pair { "HOME", "home" }, { "XDG_CONFIG_HOME", "xdg-config" },
                                                { "XDG_DATA_HOME", "xdg-data" }, { "XDG_CACHE_HOME", "xdg-cache" } })
        {
            fs::create_directories (root / folder);
            setenv (variable, (root / folder).c_str(), 1);
        }

        for (const auto* variable : { "XDG_DOCUMENTS_DIR", "CLAP_PATH", "LV2_PATH" })
            unsetenv (variable);

        return root;
    }
}
