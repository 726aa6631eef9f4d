/** The short reveal of a popup menu: a child laid over the whole menu window that hides the part of the
    menu below a line moving from 32 % of the height to the bottom in 120 ms (eased, 1 − (1 − t)³), with a
    fading accent line at its edge.

    Made with new by QuelvoraLookAndFeel::preparePopupMenuWindow and owned by nobody: it deletes itself
    when the reveal is over or when its menu window is being deleted. The clock starts at its first
    paint, so a menu that is never shown keeps its overlay until the menu goes. Message thread only.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quelvora::lookandfeel
{
    class PopupRevealOverlay : public juce::Component,
                               private juce::Timer,
                               private juce::ComponentListener
    {
    public:
        /** Adds itself to the target as an always-on-top child that ignores the mouse. */
        explicit PopupRevealOverlay (juce::Component& target);
        ~PopupRevealOverlay() override;

        void paint (juce::Graphics&) override;

        /** Paints the reveal as it stands at nowMs (high-resolution milliseconds). */
        void paintAt (juce::Graphics&, double nowMs);

        /** When the first paint happened, 0 until then. */
        double startedAtMs() const noexcept { return startMs; }

        /** One step of the timer at nowMs: a repaint while revealing, the end once it is over. */
        void tick (double nowMs);

    private:
        //==============================================================================
        void timerCallback() override;
        void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
        void componentBeingDeleted (juce::Component&) override;
        void finish();

        juce::Component* target; ///< the menu window; this overlay is its child
        double startMs = 0.0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupRevealOverlay)
    };
}
