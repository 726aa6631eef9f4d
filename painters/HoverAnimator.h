/** Animated hover values for painters that know a control's hover state only while they paint it.

    Each paint touches the animator with the control's current state and reads back a value 0..1: the
    hover shows at once and fades out by 35 % of the remaining distance per 60 Hz tick. The animator's
    timer drives the fade and repaints the control, and drops the hover when the mouse has left the
    control, the control is hidden, or the control has stopped painting (no touch answers its repaint
    requests), so a hover never sticks.

    Message thread only.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <unordered_map>
#include <utility>

namespace quelvora::chrome
{
    /** A control that repaints its hover area itself instead of through Component::repaint. */
    class HoverRepaintTarget
    {
    public:
        virtual ~HoverRepaintTarget() = default;
        virtual void repaintHoverArea (juce::Rectangle<int> area) = 0;
    };

    class HoverAnimator : public juce::Timer
    {
    public:
        //==============================================================================
        struct Entry
        {
            juce::Component::SafePointer<juce::Component> component;
            float value = 0.0f;       ///< the animated hover value that painters read
            float target = 0.0f;      ///< 1 while hovered, else 0
            double changedAtMs = 0;   ///< when the target last changed
            double lastTouchMs = 0;
            double lastPokeMs = 0;    ///< when the animator last asked the hovered control to repaint
            int pokes = 0;            ///< repaint requests not answered by a touch
            juce::Rectangle<int> area; ///< the part to repaint; empty for the whole control
        };

        using Key = std::pair<juce::Component*, int>;

        struct KeyHash
        {
            size_t operator() (const Key& key) const noexcept
            {
                return (size_t) ((std::uint64_t) (juce::pointer_sized_uint) key.first
                                 ^ (std::uint64_t) (std::int64_t) (key.second * 2));
            }
        };

        //==============================================================================
        /** The process-wide animator, made on first use. */
        static HoverAnimator& instance();

        HoverAnimator() = default;
        ~HoverAnimator() override;

        /** Records the control's hover state from its painter and returns its entry, or null when the
            control is not active and has no entry. channel tells animated parts of one control apart;
            area names the part to repaint (empty: the whole control). */
        Entry* touch (juce::Component& control, bool active, int channel = 0, juce::Rectangle<int> area = {});

        void timerCallback() override;

        //==============================================================================
        int rateHz = 0; ///< the rate the timer was last started at
        std::unordered_map<Key, Entry, KeyHash> entries;

    private:
        void runAt (int hz);
        static void repaintHoverArea (Entry& entry);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoverAnimator)
    };
}
