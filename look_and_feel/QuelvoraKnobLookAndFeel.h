/** The look-and-feel of the panel controls: text buttons, toggle buttons, combo boxes, labels, text
    editors, popup menus, scroll bars, progress bars and sliders, in the theme's colour roles, with a
    photographic studio variant for controls under the quelvoraStudioSkin property.

    Controls ask for their styling through component properties (see the identifiers below); a missing
    property reads as false, 0 or empty. The class has no data of its own: colours live in the inherited
    colour table (refreshColours), everything else comes from the theme, the fonts and the hover registry
    on every paint.

    There is one instance, QuelvoraPluginUITheme::knobLookAndFeel(), a function-local static destroyed
    at exit: every component that uses it must be deleted before then. Message thread only.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class QuelvoraKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    //==============================================================================
    /** Component property identifiers read by this look-and-feel. */
    struct Properties
    {
        static const juce::Identifier studioSkin;           ///< bool, looked up on the component and then its ancestors
        static const juce::Identifier primary;              ///< bool: accent gradient button
        static const juce::Identifier accent;               ///< juce::Colour::toString text; empty means colour role 22
        static const juce::Identifier browserRow;           ///< bool: text button drawn as a list row
        static const juce::Identifier minimumButtonFont;    ///< number, clamped to 10.5..14
        static const juce::Identifier wrapButtonText;       ///< bool
        static const juce::Identifier toggleFontHeight;     ///< number; above 0 it is clamped to 10..18
        static const juce::Identifier wrapToggleText;       ///< bool
        static const juce::Identifier field;                ///< bool: text editor drawn as a console field
        static const juce::Identifier search;               ///< bool: text editor shows the search icon
        static const juce::Identifier knobValue;            ///< bool: the label is a slider's value box
        static const juce::Identifier textInset;            ///< int pixels: left inset of a combo box's text
        static const juce::Identifier insideCaption;        ///< bool: rotary slider keeps a caption band
        static const juce::Identifier bipolar;              ///< bool: value fill from the centre of the range
    };

    //==============================================================================
    QuelvoraKnobLookAndFeel();
    ~QuelvoraKnobLookAndFeel() override;

    /** Writes the eleven theme colours (slider value boxes, popup menus, scroll bars) into the colour
        table; the styling helpers call it again whenever they style a widget. */
    void refreshColours();

    /** True when the nearest component, from c up its parent chain, that has quelvoraStudioSkin has it true. */
    static bool studioSkin (const juce::Component& c);

    /** A caption cleaned for display: trimmed, trailing colons dropped, first lower-case letter raised. */
    static juce::String tidyCaption (juce::String text);

    /** The hover amount 0..1 of a control: 0 when disabled, 1 when highlighted, else the hover registry's fade. */
    static float hoverAmount (const juce::Component& control, bool highlighted);

    /** The height of the text-button font before the text-size factor. */
    static float textButtonFontHeight (const juce::Component& button, int buttonHeight);

    //==============================================================================
    /** Where the parts of a toggle button go, for a button of the given size. */
    struct ToggleLayout
    {
        juce::Rectangle<float> switchArea;
        juce::Rectangle<int> textArea;
    };

    static ToggleLayout toggleLayout (int width, int height);

    /** The caption band of a rotary slider with quelvoraInsideCaption, at its top. */
    struct CaptionBand
    {
        int height = 0;
        float fontHeight = 0;  ///< Inter SemiBold
        int maximumLines = 1;
    };

    static CaptionBand captionBand (int sliderWidth, int sliderHeight);

    /** True when the slider asks for a bipolar display and its range runs from below 0 to above 0. */
    static bool bipolar (const juce::Slider& slider);

    /** The centre of a combo box's chevron; studio boxes place it differently. */
    static juce::Point<float> comboChevronCentre (int width, int height, bool studio);

    /** Where the parts of a popup-menu item row go. */
    struct MenuItemLayout
    {
        juce::Rectangle<float> highlight;       ///< the row's highlight fill
        juce::Point<float> tickCentre;          ///< centre of the check mark when ticked
        float tickSize = 0;
        juce::Rectangle<int> text;
        juce::Rectangle<int> shortcut;          ///< empty without a shortcut text
        juce::Point<float> arrowCentre;         ///< centre of the sub-menu arrow when there is one
    };

    static MenuItemLayout menuItemLayout (juce::Rectangle<int> area, const juce::Font& font, bool ticked,
                                          bool hasSubMenu, const juce::String& shortcutText);

    //==============================================================================
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress,
                          const juce::String& textToShow) override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelvoraKnobLookAndFeel)
};
