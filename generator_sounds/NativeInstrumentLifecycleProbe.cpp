#include "generator_sounds/NativeInstrumentLifecycleProbe.h"

#include <juce_events/juce_events.h>

namespace quelvora::dev
{
    NativeInstrumentLifecycleProbe::NativeInstrumentLifecycleProbe (juce::File report, std::function<void (bool)> onComplete)
        : reportFile (std::move (report)), completion (std::move (onComplete))
    {
        std::weak_ptr<bool> weakAlive = alive;

        juce::MessageManager::callAsync ([this, weakAlive]
                                         {
                                             if (weakAlive.lock() != nullptr && completion)
                                                 completion (false);
                                         });
    }

    NativeInstrumentLifecycleProbe::~NativeInstrumentLifecycleProbe() = default;
}
