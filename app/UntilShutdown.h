/** One object for the whole process that lives until the framework shuts down.

    A cache of fonts, images or parsed documents that a function keeps for the process's life must not be
    a function-local static: such a static is destroyed after the framework's leak detector has counted
    what is still alive, and after the framework's own caches it refers to. Made through UntilShutdown,
    it is a DeletedAtShutdown object instead, deleted with the framework's other shutdown objects.
    A use after the shutdown makes a new one.

        auto& images = UntilShutdown<std::map<juce::String, juce::Image>, struct KnobBodies>::get();

    The tag tells apart two holders of the same type. get() may be called from any thread; whatever the
    object holds is guarded as the object itself says.
*/
#pragma once

#include <juce_events/juce_events.h>

namespace quelvora
{
    template <typename Value, typename Tag = Value>
    class UntilShutdown : private juce::DeletedAtShutdown
    {
    public:
        static Value& get() { return holder.get()->value; }

        ~UntilShutdown() override { holder.clear (this); }

    private:
        friend juce::SingletonHolder<UntilShutdown, juce::CriticalSection, false>;
        UntilShutdown() = default;

        Value value {};
        inline static juce::SingletonHolder<UntilShutdown, juce::CriticalSection, false> holder;

        JUCE_DECLARE_NON_COPYABLE (UntilShutdown)
    };
}
