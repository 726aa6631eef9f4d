/** The main look-and-feel: the themed skin of the crash review window and of every message dialog.

    It maps the framework's colour identifiers to the design colour roles of the current theme, follows
    theme changes (re-skinning every top-level window), gives the alert and popup-menu fonts, and paints
    buttons, toggles, combo boxes, text fields, popup menus with their reveal, alert boxes, tooltips,
    call-out boxes, scroll bars, progress bars, sliders and frames with the design primitives.

    Component properties read here: quelvoraPrimary and quelvoraQuiet (button styles),
    quelvoraWrapButtonText (a label over up to three lines), quelvoraField and quelvoraSearch (console
    fields with the search icon); a missing property reads as false.

    The class keeps no state of its own beyond the inherited colour table; it is never made the
    framework's default look-and-feel. Message thread only.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class QuelvoraLookAndFeel : public juce::LookAndFeel_V4,
                            public juce::ChangeListener
{
public:
    //==============================================================================
    /** Registers with the theme manager and writes the theme's colours. */
    QuelvoraLookAndFeel();
    ~QuelvoraLookAndFeel() override;

    /** Writes the colour table of the current theme. */
    void refreshColours();

    /** A theme change: new colours, then every top-level window is re-skinned and repainted. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** The built-in interface typeface for every font while the user prefers the built-in font. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    //==============================================================================
    // Fonts
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;
    juce::Font getPopupMenuFont() override;

    //==============================================================================
    // Buttons, toggles, combo boxes and text fields
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                      bool ticked, bool isEnabled, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    //==============================================================================
    // Popup menus
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& sectionName) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    int getMenuWindowFlags() override;
    /** Registers the menu window with the popup glass and gives it its reveal overlay. */
    void preparePopupMenuWindow (juce::Component& menuWindow) override;
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override;

    //==============================================================================
    // Alert windows, tooltips and call-out boxes

    /** Adds the buttons of a message box to an alert window as the framework's standard alerts do: one
        button answers 0 to Escape and Return; with two, the first answers 1 to Return, the second 0 to
        Escape; with three, the answers are 1, 2 and 0 (Escape); the first two also answer to their
        first letter, lower-cased, unless both start with it. Any other count adds no buttons. */
    static void addAlertButtons (juce::AlertWindow&, const juce::String& button1, const juce::String& button2,
                                 const juce::String& button3, int numButtons);

    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;

    /** The face of an alert box of the given bounds and icon type, without a window: the tinted card,
        the tone's top line and outline, the badge for an icon, and the text layout beside it.
        glassWindow is the window whose glass backdrop shows through, or null. */
    static void drawAlertCard (juce::Graphics&, juce::Rectangle<int> bounds, juce::MessageBoxIconType type,
                               juce::Component* glassWindow, juce::Rectangle<int> textArea, juce::TextLayout&);
    int getAlertWindowButtonHeight() override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image& cachedImage) override;
    int getCallOutBoxBorderSize (const juce::CallOutBox&) override;
    float getCallOutBoxCornerSize (const juce::CallOutBox&) override;

    //==============================================================================
    // Scroll bars, progress bars, sliders and frames
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress,
                          const juce::String& textToShow) override;
    bool isProgressBarOpaque (juce::ProgressBar&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawGroupComponentOutline (juce::Graphics&, int width, int height, const juce::String& text,
                                    const juce::Justification&, juce::GroupComponent&) override;
    void drawResizableWindowBorder (juce::Graphics&, int w, int h, const juce::BorderSize<int>& border,
                                    juce::ResizableWindow&) override;
    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

    /** A window's background: the popup glass where the window asks for it, the dialog fill, the aurora
        and a grain; a file-chooser dialog gets the workspace backdrop instead. */
    void fillResizableWindowBackground (juce::Graphics&, int w, int h, const juce::BorderSize<int>&,
                                        juce::ResizableWindow&) override;

    //==============================================================================
    // The file browser and its dialog
    juce::AttributedString createFileChooserHeaderText (const juce::String& title, const juce::String& instructions) override;
    juce::Button* createFileBrowserGoUpButton() override;
    void layoutFileBrowserComponent (juce::FileBrowserComponent&, juce::DirectoryContentsDisplayComponent*,
                                     juce::FilePreviewComponent*, juce::ComboBox* currentPathBox,
                                     juce::TextEditor* filenameBox, juce::Button* goUpButton) override;
    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File&, const juce::String& filename,
                             juce::Image* icon, const juce::String& fileSizeDescription,
                             const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected,
                             int itemIndex, juce::DirectoryContentsDisplayComponent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelvoraLookAndFeel)
};
