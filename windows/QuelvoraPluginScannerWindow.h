/** The scanner's document window: its own dialog-window look-and-feel, a 38-pixel title bar of its own
    with the three window buttons, and the scanner content. Closing it calls the owner's close callback
    (the application quits).
*/
#pragma once

#include "dialogs/QuelvoraDialogWindowLookAndFeel.h"
#include "scanning/QuelvoraPluginScanner.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class QuelvoraPluginScannerContent;

class QuelvoraPluginScannerWindow : public juce::DocumentWindow,
                                    private juce::ChangeListener
{
public:
    //==============================================================================
    static constexpr int titleBarHeight = 38;
    static constexpr int minimumWidth = 700, minimumHeight = 500;
    static constexpr int maximumWidth = 1500, maximumHeight = 1000;
    static constexpr int initialWidth = 920, initialHeight = 650;
    static constexpr int tooltipDelayMs = 600;

    /** An on-screen amount larger than any window: all of it stays on screen. */
    static constexpr int wholeWindow = 65536;

    /** Builds the window over the scanner and shows it. */
    QuelvoraPluginScannerWindow (QuelvoraPluginScanner& scanner, std::function<void()> onCloseCallback);
    ~QuelvoraPluginScannerWindow() override;

    void closeButtonPressed() override;

    /** The window itself takes the focus when the window manager activates it (or when nothing inside
        had it): the search field gets it, so the window is usable from the keyboard at once. */
    void focusGained (FocusChangeType) override;

    /** The window's title. */
    static juce::String windowTitle();

private:
    //==============================================================================
    /** A language change: the title is looked up again. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    std::function<void()> onClose;

    /** The window's own look; cleared from the window before it goes. */
    QuelvoraDialogWindowLookAndFeel lookAndFeel;

    /** Shows the tips of the window buttons and of the content's controls. */
    juce::TooltipWindow tooltips { nullptr, tooltipDelayMs };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelvoraPluginScannerWindow)
};
