/** Thread contracts that the framework's own JUCE_ASSERT_MESSAGE_THREAD cannot state.

    Code that belongs to the message thread but also runs in processes that never make a message manager
    (the workers, the tools, start-up before the application object) asserts isMessageThreadOrNone:
    on the message thread once there is one, anywhere while there is none. Code that drives components,
    timers or listeners asserts JUCE_ASSERT_MESSAGE_THREAD, as the framework does.
*/
#pragma once

#include <juce_events/juce_events.h>

namespace quelvora::threads
{
    /** True on the message thread, or in a process that has no message manager. */
    inline bool isMessageThreadOrNone()
    {
        const auto* manager = juce::MessageManager::getInstanceWithoutCreating();
        return manager == nullptr || manager->isThisTheMessageThread();
    }
}
