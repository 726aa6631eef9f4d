/** The look-and-feel of the system's document-style windows that draw their own title bar: the studio
    title bar, the three window buttons placed at its right end, the design scroll bar, an invisible
    corner resizer, and message boxes as QuelvoraMessageDialogs.

    The scanner window owns one; every dialog window the system prepares shares
    quelvora::sharedDialogWindowLookAndFeel(). It holds no state.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class QuelvoraDialogWindowLookAndFeel : public juce::LookAndFeel_V4
{
public:
    //==============================================================================
    /** One title-bar window button, drawn by quelvora::windowcontrols::draw. */
    class ControlButton : public juce::Button
    {
    public:
        /** The component name of every window button. */
        static constexpr auto componentName = "Dialog window control";

        explicit ControlButton (int buttonKind);
        ~ControlButton() override = default;

        /** The framework's title-bar button code. */
        const int kind;

        /** The tooltip's English text for a kind (any unknown kind takes the maximise text). */
        static juce::String englishTooltip (int kind);

    protected:
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlButton)
    };

    //==============================================================================
    QuelvoraDialogWindowLookAndFeel() = default;
    ~QuelvoraDialogWindowLookAndFeel() override = default;

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool vertical,
                        int thumbStart, int thumbSize, bool mouseOver, bool mouseDown) override;

    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numberOfButtons, juce::Component* associatedComponent) override;

    void drawCornerResizer (juce::Graphics&, int width, int height, bool mouseOver, bool dragging) override;

    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int width, int height,
                                     int titleSpaceX, int titleSpaceWidth, const juce::Image* icon,
                                     bool drawTitleTextOnLeft) override;

    juce::Button* createDocumentWindowButton (int kind) override;

    void positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY, int titleBarWidth,
                                        int titleBarHeight, juce::Button* minimise, juce::Button* maximise,
                                        juce::Button* close, bool positionTitleBarButtonsOnLeft) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelvoraDialogWindowLookAndFeel)
};

namespace quelvora
{
    /** The dialog-window look-and-feel shared by every dialog window the system prepares. */
    QuelvoraDialogWindowLookAndFeel& sharedDialogWindowLookAndFeel();
}
