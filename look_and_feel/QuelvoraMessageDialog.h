/** The system's message box: a framework alert window with its own skin (the main look-and-feel with
    fonts scaled by the text-size factor and a 36-pixel button row), alert colours from the design
    colour roles that follow theme changes, and a one-time placement over its owner's window, inside the
    display.

    Made by the look-and-feels' createAlertWindow and directly by windows that need a custom box; the
    creator adds the buttons. Message thread only.
*/
#pragma once

#include "look_and_feel/QuelvoraLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

class QuelvoraMessageDialog : public juce::AlertWindow,
                              public juce::ChangeListener
{
public:
    //==============================================================================
    /** The dialog's look-and-feel: the main look with fonts scaled by the text-size factor. */
    class Skin : public QuelvoraLookAndFeel
    {
    public:
        Skin() = default;
        ~Skin() override = default;

        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
        int getAlertWindowButtonHeight() override;
        juce::Font getAlertWindowTitleFont() override;
        juce::Font getAlertWindowMessageFont() override;
        juce::Font getAlertWindowFont() override;
        juce::Font getComboBoxFont (juce::ComboBox&) override;
        void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

        /** The text-size factor every font of the skin is multiplied by, clamped to 0.8..3. */
        static float textSizeFactor();

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Skin)
    };

    //==============================================================================
    /** How far the dialog keeps from each edge of the user area. */
    static constexpr int screenInset = 12;

    QuelvoraMessageDialog (const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon,
                           juce::Component* associatedComponent);
    ~QuelvoraMessageDialog() override;

    /** Where a dialog of that size goes over an anchor window: centred on it, shrunk and pulled into the
        user area less the inset on each side; centred only when there is no display. */
    static juce::Rectangle<int> placementOver (juce::Rectangle<int> anchorScreenBounds, juce::Point<int> dialogSize,
                                               std::optional<juce::Rectangle<int>> userArea);

    bool hasBeenPlaced() const noexcept { return placed; }

    void visibilityChanged() override;

    /** Space presses the focused button, as Return does. */
    bool keyPressed (const juce::KeyPress&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    //==============================================================================
    void applyAlertColours();
    void placeOverAnchor();
    juce::Component* findAnchor();

    Skin skin;
    juce::WeakReference<juce::Component> owner;
    bool placed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelvoraMessageDialog)
};
