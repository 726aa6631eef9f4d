/** Collects every line written to the framework's logger while it lives (from any thread), and puts
    the previous logger back afterwards. */
#pragma once

#include <juce_core/juce_core.h>

namespace quelvora::test
{
    class CapturedLog : public juce::Logger
    {
    public:
        CapturedLog() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
        ~CapturedLog() override { juce::Logger::setCurrentLogger (previous); }

        juce::StringArray lines() const
        {
            const juce::ScopedLock sl (lock);
            return captured;
        }

        /** How many lines equal this text exactly. */
        int count (const juce::String& line) const
        {
            const auto all = lines();
            return (int) std::count (all.begin(), all.end(), line);
        }

    private:
        void logMessage (const juce::String& message) override
        {
            const juce::ScopedLock sl (lock);
            captured.add (message);
        }

        juce::Logger* previous;
        juce::CriticalSection lock;
        juce::StringArray captured;
    };
}
