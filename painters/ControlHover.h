/** The hover registry of the panel controls drawn by the knob look-and-feel: a control is registered
    once, the registry listens to its mouse events (its children's included), records when the mouse
    really left it, and repaints it during a 130 ms fade; painters ask for a hover amount 0..1.

    Message thread only.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <unordered_map>

namespace quelvora::ui
{
    class ControlHover : public juce::MouseListener,
                         public juce::Timer
    {
    public:
        //==============================================================================
        struct State
        {
            juce::Component::SafePointer<juce::Component> component;
            bool hovering = false;
            bool fading = false;   ///< the fade after the mouse left is running
            double exitMs = 0;     ///< when the mouse left; -1000 at registration
        };

        static constexpr double fadeMs = 130;

        //==============================================================================
        /** The process-wide registry, made on first use. */
        static ControlHover& instance();

        /** Registers the control with the process-wide registry. */
        static void attach (juce::Component& control);

        ControlHover() = default;
        ~ControlHover() override;

        /** Listens to the control and its children; a control already registered is left alone. Every
            128th registration also forgets the controls that no longer exist. */
        void registerControl (juce::Component& control);

        /** 1 while hovered, then (1 - t / 130 ms) squared after the mouse left; 0 for an unknown control. */
        float hoverAmount (const juce::Component& control) const;

        void mouseEnter (const juce::MouseEvent& event) override;
        void mouseExit (const juce::MouseEvent& event) override;
        void timerCallback() override;

        /** The fade timer's rate for a display that reports the given refresh rate (none when it reports
            nothing) and the appearance state's animation frame-rate setting. */
        static int fadeRateHz (std::optional<double> displayRefreshHz, int frameRateSetting);

        //==============================================================================
        std::unordered_map<juce::Component*, State> states;
        int registrations = 0;

    private:
        State* registeredAncestorOf (juce::Component* component);
        int fadeRateFor (juce::Component& control) const;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlHover)
    };
}
