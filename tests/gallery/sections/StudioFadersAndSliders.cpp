// The studio faders, with their photographs and painted, and the knob look-and-feel's sliders in the
// designed and the studio look.
#include "tests/gallery/DesignGallery.h"

#include "look_and_feel/QuelvoraKnobLookAndFeel.h"
#include "look_and_feel/StudioFader.h"
#include "tests/look_and_feel/StudioPhotographsHidden.h"
#include "look_and_feel/QuelvoraPluginUITheme.h"

namespace
{
    using quelvora::gallery::cell;
    using Props = QuelvoraKnobLookAndFeel::Properties;

    constexpr float startAngle = -2.35619449f;
    constexpr float endAngle = 2.35619449f;

    // One fader to draw. The value runs from 0 to 1 along the travel, hover is an amount rather
    // than a flag, and the name is also the caption.
    struct FaderState
    {
        float value;
        bool enabled, focused, bipolar;
        float hover;
        const char* name;
    };

    // drawFaderRow picks entries 1, 4 and 5 by index for its horizontal faders, so a new state
    // belongs at the end.
    const FaderState faderStates[] = {
        { 0.0f, true, false, false, 0.0f, "0" },         { 0.3f, true, false, false, 0.0f, "0.3" },
        { 0.75f, true, false, false, 1.0f, "0.75 hovered" }, { 1.0f, true, false, false, 0.0f, "1" },
        { 0.3f, true, false, true, 0.0f, "bipolar 0.3" }, { 0.6f, true, true, false, 0.0f, "focused" },
        { 0.6f, false, false, false, 0.0f, "disabled" },
    };

    // Puts the seven states side by side as vertical faders, then stacks three horizontal ones in
    // what is left of the row.
    void drawFaderRow (juce::Graphics& g, juce::Rectangle<int> row)
    {
        const auto accent = QuelvoraDesign::colour (QuelvoraDesign::accentPrimary);

        for (const auto& f : faderStates)
        {
            const auto area = cell (g, row, 70, f.name).reduced (8, 2).toFloat();
            // The thumb travels as a slider's would, its cap staying inside the area.
            const auto slot = quelvora::studio::detail::faderSlot (area, true);
            // Measured with the same last argument for every state, so a hovered fader has the
            // same travel as the others.
            const auto cap = quelvora::studio::detail::faderCap (area, slot, 0.0f).getHeight();
            const auto travel = area.reduced (0.0f, cap / 2.0f);
            // Y grows downwards, so the value is taken off the bottom: with a travel from 15 to
            // 165, a value of 0.3 puts the thumb at 120.
            const auto position = travel.getBottom() - f.value * travel.getHeight();
            // A bipolar fader gets the middle of its travel, and -1 stands for no such point.
            quelvora::studio::drawFader (g, area, position, true, accent, f.enabled, f.hover, f.focused,
                                         f.bipolar ? travel.getCentreY() : -1.0f);
        }

        auto column = row.reduced (10, 0);
        // Each fader takes 40 pixels and its caption 16, so the three need 168 of the row's 200.
        for (const auto& f : { faderStates[1], faderStates[4], faderStates[5] })
        {
            const auto area = column.removeFromTop (40).reduced (0, 6).toFloat();
            // The ends are inset by a fixed 14 pixels here, not by half a measured cap.
            const auto travel = area.reduced (14.0f, 0.0f);
            quelvora::studio::drawFader (g, area, travel.getX() + f.value * travel.getWidth(), false, accent, f.enabled, f.hover,
                                         f.focused, f.bipolar ? travel.getCentreX() : -1.0f);
            quelvora::gallery::caption (g, juce::String ("horizontal ") + f.name, column.removeFromTop (16));
        }
    }

    void drawStudioFaders (juce::Graphics& g, juce::Rectangle<int> area)
    {
        drawFaderRow (g, area.removeFromTop (200));

        // Has to be made after the first row and live through the second, which is the one drawn
        // without photographs.
        const quelvora::test::HiddenPhotographs hidden (quelvora::gallery::studioPhotographNames());
        drawFaderRow (g, area.removeFromTop (200));
    }

    //==============================================================================
    void drawSlider (juce::Graphics& g, juce::Slider& slider, juce::Rectangle<int> box)
    {
        // Only the size is set; the position comes from the graphics origin, as
        // paintEntireComponent draws from the slider's own top left.
        slider.setSize (box.getWidth(), box.getHeight());
        juce::Graphics::ScopedSaveState saved (g);
        g.setOrigin (box.getPosition());
        slider.paintEntireComponent (g, false);
    }

    // Draws the same seven sliders twice, the two passes differing only in the caption and in the
    // property on the sliders' parent.
    void drawSliders (juce::Graphics& g, juce::Rectangle<int> area)
    {
        auto& lookAndFeel = QuelvoraPluginUITheme::knobLookAndFeel();
        lookAndFeel.refreshColours();

        for (const auto studio : { false, true })
        {
            auto row = area.removeFromTop (170);
            // Never painted itself. It carries the skin property, so each slider must be its child
            // by the time it is drawn.
            juce::Component panel;
            panel.getProperties().set (Props::studioSkin, studio);

            const struct { juce::Slider::SliderStyle style; double value; bool bipolar; const char* name; int width; } sliders[] = {
                { juce::Slider::LinearVertical, 0.3, false, "vertical 0.3", 60 },
                { juce::Slider::LinearVertical, 0.8, false, "vertical 0.8", 60 },
                { juce::Slider::LinearVertical, 0.25, true, "bipolar", 60 },
                { juce::Slider::RotaryHorizontalVerticalDrag, 0.6, false, "rotary", 110 },
                { juce::Slider::RotaryHorizontalVerticalDrag, 0.3, true, "rotary bipolar", 110 },
                { juce::Slider::LinearHorizontal, 0.45, false, "horizontal", 200 },
                { juce::Slider::LinearHorizontal, 0.7, true, "horizontal bipolar", 200 },
            };

            quelvora::gallery::caption (g, studio ? "studio" : "designed", row.removeFromLeft (60), juce::Justification::centredLeft);

            for (const auto& s : sliders)
            {
                juce::Slider slider (s.style, juce::Slider::NoTextBox);
                panel.addAndMakeVisible (slider);
                slider.setLookAndFeel (&lookAndFeel);
                slider.setName ("gain:");
                slider.setColour (juce::Slider::trackColourId, QuelvoraDesign::colour (QuelvoraDesign::accentPrimary));
                slider.setColour (juce::Slider::rotarySliderFillColourId, QuelvoraDesign::colour (QuelvoraDesign::accentPrimary));
                slider.setColour (juce::Slider::thumbColourId, QuelvoraDesign::colour (QuelvoraDesign::accentSecondary));
                // The range comes first, because setValue clips to the range in force. A bipolar
                // 0.25 becomes -0.5, which the default range from 0 would lift to 0.
                slider.setRange (s.bipolar ? -1.0 : 0.0, 1.0);
                slider.setValue (s.bipolar ? s.value * 2.0 - 1.0 : s.value, juce::dontSendNotification);
                slider.getProperties().set (Props::bipolar, s.bipolar);
                slider.getProperties().set (Props::insideCaption, slider.isRotary());

                auto box = cell (g, row, s.width, s.name).reduced (4);
                if (s.style == juce::Slider::LinearHorizontal)
                    box = box.withSizeKeepingCentre (box.getWidth(), 36);

                drawSlider (g, slider, box);
                // The slider ends with this pass while the panel and the look-and-feel go on, so
                // both ties are undone first.
                slider.setLookAndFeel (nullptr);
                panel.removeChildComponent (&slider);
            }
        }
    }

    // Two rows of 200; the sliders below need two of 170.
    const quelvora::gallery::Section studioFaders { 2350, "Studio faders, with photographs and painted", 400, drawStudioFaders };
    const quelvora::gallery::Section sliders { 2360, "Knob look-and-feel: sliders, designed and studio", 340, drawSliders };
}
