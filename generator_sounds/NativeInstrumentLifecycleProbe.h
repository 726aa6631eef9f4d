/** The developer test mode for instrument plug-ins: loads one instrument, renders through it and writes
    a report with a pass or fail verdict.

    Until the test itself is in place there is no instrument it can load, so every run fails.
*/
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace quelvora::dev
{
    class NativeInstrumentLifecycleProbe
    {
    public:
        /** Starts the test; the callback receives the verdict on the message thread. */
        NativeInstrumentLifecycleProbe (juce::File report, std::function<void (bool)> onComplete);
        ~NativeInstrumentLifecycleProbe();

    private:
        juce::File reportFile;
        std::function<void (bool)> completion;
        std::shared_ptr<bool> alive = std::make_shared<bool> (true);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NativeInstrumentLifecycleProbe)
    };
}
