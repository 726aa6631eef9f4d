/** Sets or clears environment variables for one test and puts the old values back afterwards. */
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quelvora::test
{
    class ScopedEnvironment
    {
    public:
        ScopedEnvironment() = default;
        ScopedEnvironment (const ScopedEnvironment&) = delete;
        ScopedEnvironment& operator= (const ScopedEnvironment&) = delete;

        ~ScopedEnvironment()
        {
            for (auto it = saved.rbegin(); it != saved.rend(); ++it)
            {
                if (it->second.has_value())
                    setenv (it->first.c_str(), it->second->c_str(), 1);
                else
                    unsetenv (it->first.c_str());
            }
        }

        /** Sets a variable, or removes it when the value is nothing. */
        void set (const std::string& name, const std::optional<std::string>& value)
        {
            const auto* old = std::getenv (name.c_str());
            saved.emplace_back (name, old != nullptr ? std::optional<std::string> (old) : std::nullopt);

            if (value.has_value())
                setenv (name.c_str(), value->c_str(), 1);
            else
                unsetenv (name.c_str());
        }

    private:
        std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    };
}
