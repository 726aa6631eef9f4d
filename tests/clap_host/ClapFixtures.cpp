#include "tests/clap_host/ClapFixtures.h"

#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace quelvora::test
{
    FixtureCallLog::FixtureCallLog()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quelvora-clap-calls-XXXXXX").string();
        const auto fd = mkstemp (pattern.data());

        if (fd >= 0)
            close (fd);

        file = pattern;
        setenv ("QUELVORA_CLAP_FIXTURE_LOG", file.c_str(), 1);
    }

    FixtureCallLog::~FixtureCallLog()
    {
        unsetenv ("QUELVORA_CLAP_FIXTURE_LOG");
        std::error_code ignored;
        std::filesystem::remove (file, ignored);
    }

    std::vector<std::string> FixtureCallLog::lines() const
    {
        std::vector<std::string> result;
        std::ifstream stream (file);

        for (std::string line; std::getline (stream, line);)
            result.push_back (line);

        return result;
    }

    int FixtureCallLog::count (const std::string& event) const
    {
        int matches = 0;

        for (const auto& line : lines())
            if (line == event || line.rfind (event + " ", 0) == 0)
                ++matches;

        return matches;
    }

    //==============================================================================
    CapturedLog::CapturedLog() : previous (juce::Logger::getCurrentLogger())
    {
        juce::Logger::setCurrentLogger (this);
    }

    CapturedLog::~CapturedLog()
    {
        juce::Logger::setCurrentLogger (previous);
    }

    std::vector<std::string> CapturedLog::lines() const
    {
        const juce::ScopedLock sl (lock);
        return captured;
    }

    void CapturedLog::logMessage (const juce::String& message)
    {
        const juce::ScopedLock sl (lock);
        captured.push_back (message.toStdString());
    }
}
