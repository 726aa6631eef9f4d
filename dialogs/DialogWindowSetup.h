/** One call that turns a framework dialog window into a themed dialog of the system: the dialog keys,
    size limits from the display, the shared dialog-window title bar with all three buttons, a tooltip
    window when the window has none, title-bar dragging with the place remembered for the process, the
    remembered place restored, and the glass request.

    Message thread only, once per window while it is built; calling it again reuses what it installed.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace quelvora
{
    //==============================================================================
    /** The size limits of a dialog window, and the user area they were taken from. */
    struct DialogLimits
    {
        juce::Rectangle<int> userArea;
        int minimumWidth = 0, minimumHeight = 0, maximumWidth = 0, maximumHeight = 0;
    };

    /** The limits for a window of the given size on a display with that user area (none: a fixed
        1440 x 900 area at the origin stands in). */
    DialogLimits dialogLimitsFor (int width, int height, std::optional<juce::Rectangle<int>> userArea);

    /** Where a window of the given size (already inside the limits) goes when it does not fit: resized
        into the limits and centred in the user area. Nothing when it fits. */
    std::optional<juce::Rectangle<int>> oversizeBoundsFor (int width, int height, const DialogLimits& limits);

    /** Prepares the dialog window; call it after it has its content and initial size, before showing it. */
    void configureDialogWindow (juce::DialogWindow& window, bool resizable, int titleBarHeight);

    /** The title-bar step alone: no native title bar, the shared dialog-window look-and-feel (the
        content keeps the look it had), a title bar of at least 32 pixels with the required buttons, and a
        tooltip window when the window's tree has none. */
    void applyThemedTitleBar (juce::DocumentWindow& window, int titleBarHeight, int requiredButtons);

    //==============================================================================
    /** The tooltip window of a dialog window that had none; it listens to the window and deletes itself
        with it. The tooltip window is a child of the window's content (a window of its own when there is
        none), never of the window itself: the framework's window requires, when it is deleted, that it
        holds no children but its own, and this owner goes only after it. */
    class DialogTooltipOwner : public juce::ComponentListener
    {
    public:
        /** How long the mouse rests before a tip shows. */
        static constexpr int tipDelayMs = 600;

        explicit DialogTooltipOwner (juce::Component* content);
        ~DialogTooltipOwner() override = default;

        void componentBeingDeleted (juce::Component& window) override;

        juce::TooltipWindow tooltipWindow;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DialogTooltipOwner)
    };
}
