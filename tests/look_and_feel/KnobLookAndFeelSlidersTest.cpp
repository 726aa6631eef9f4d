/*
 * Drives the knob look-and-feel's rotary and linear slider painting with explicit rectangles and
 * positions, then checks what reached the fixture's recording context. Glyphs prove captions,
 * images prove the studio skin, and the ordered list of draws proves the designed geometry. The
 * recording accumulates across paints, so a test that paints again clears the context first
 * wherever old calls could satisfy or spoil the next check. Component properties choose the look,
 * so most cases differ only in a property, a size or a range.
 */
#include "tests/look_and_feel/KnobLookAndFeelTestSupport.h"

#include "assets/QuelvoraUIFonts.h"

namespace
{
    using namespace quelvora::test;
    using Role = QuelvoraDesign::ColourRole;

    // Symmetrical about zero, so the 0.5 proportion used in the caption test puts the knob at
    // angle 0.
    constexpr float start = -2.4f, end = 2.4f;

    //==============================================================================
    TEST_F (KnobLookAndFeelTest, RotaryCaptionIsTidiedIntoItsBand)
    {
        // The glyph count is that of the tidied caption, not of the raw name; band is a height in
        // pixels.
        struct Case
        {
            const char* name;
            int width, height;
            int glyphCount;
            int band, lines;
            float fontHeight;
        };

        // Width and height both shape the band: 100 x 90 gets 30 pixels and two lines, while 100 x
        // 70 and 120 x 60 get 22 and one. The name ":" tidies to nothing, so it draws no glyph
        // although its band keeps its size.
        const Case cases[] = {
            { "gain:: ", 120, 60, 4, 22, 1, 13.0f },
            { ":", 100, 90, 0, 30, 2, 12.0f },
            { "drive", 100, 90, 5, 30, 2, 12.0f },
            { "tone", 100, 70, 4, 22, 1, 12.0f },
        };

        for (const auto& c : cases)
        {
            const auto band = QuelvoraKnobLookAndFeel::captionBand (c.width, c.height);
            EXPECT_EQ (band.height, c.band) << c.width << " x " << c.height;
            EXPECT_EQ (band.maximumLines, c.lines);
            EXPECT_EQ (band.fontHeight, c.fontHeight);

            // Without this the ":" case would still see the four glyphs of "Gain" from the case
            // before.
            context.clear();
            juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
            slider.setName (c.name);
            slider.setSize (c.width, c.height);
            slider.getProperties().set (Props::insideCaption, true);

            // The knob area starts below the band, as a slider layout would pass it: for 120 x 60
            // that is y 22 and height 38.
            lookAndFeel.drawRotarySlider (g, 0, band.height, c.width, c.height - band.height, 0.5f, start, end, slider);
            // Fatal on a mismatch, because the checks below read the front of the list and need it
            // not to be empty.
            ASSERT_EQ ((int) glyphs().size(), c.glyphCount) << c.name;
            if (c.glyphCount > 0)
            {
                EXPECT_NEAR (glyphs().front().font.getHeight(), quelvora::assets::interFont (c.fontHeight, 1).getHeight(), 0.001f);
                EXPECT_EQ (argb (glyphs().front().colour()), argb (role (Role::textPrimary)));
                EXPECT_LT (glyphs().front().transform.getTranslationY(), (float) band.height);
            }
        }

        // The name is set here, so the missing property is the only reason for no caption.
        juce::Slider none (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        none.setName ("gain");
        none.setSize (100, 100);
        context.clear();
        lookAndFeel.drawRotarySlider (g, 0, 0, 100, 100, 0.5f, start, end, none);
        EXPECT_TRUE (glyphs().empty()) << "no caption without the property";
    }

    TEST_F (KnobLookAndFeelTest, BipolarNeedsARangeAcrossZero)
    {
        juce::Slider slider;
        slider.getProperties().set (Props::bipolar, true);

        // The property is set for every row, so the range alone decides. Zero must lie strictly
        // inside: 0..10 and -10..0 only touch it and fail, while the lopsided -1..0.5 passes.
        const std::tuple<double, double, bool> ranges[] = { { 0, 10, false }, { -10, 10, true }, { -10, 0, false }, { -1, 0.5, true } };
        for (const auto& [minimum, maximum, expected] : ranges)
        {
            slider.setRange (minimum, maximum);
            EXPECT_EQ (QuelvoraKnobLookAndFeel::bipolar (slider), expected) << minimum << ".." << maximum;
        }

        // The last range, -1..0.5, is still in place, so only the removal of the property turns
        // the answer to false.
        slider.getProperties().remove (Props::bipolar);
        EXPECT_FALSE (QuelvoraKnobLookAndFeel::bipolar (slider));
    }

    TEST_F (KnobLookAndFeelTest, StudioSlidersUseThePhotographicPainters)
    {
        juce::Component grandparent, parent;
        juce::Slider rotary (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        juce::Slider fader (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
        // Set two levels above the sliders, which have no such property themselves, so the
        // painters must search up through the parents.
        grandparent.getProperties().set (Props::studioSkin, true);
        grandparent.addAndMakeVisible (parent);
        for (auto* s : { &rotary, &fader })
        {
            parent.addAndMakeVisible (*s);
            s->setSize (80, 200);
        }

        lookAndFeel.drawRotarySlider (g, 0, 0, 80, 80, 0.4f, start, end, rotary);
        EXPECT_FALSE (images().empty()) << "the photographed cap";
        // Needed so that the rotary's images cannot satisfy the fader's check.
        context.clear();
        lookAndFeel.drawLinearSlider (g, 0, 0, 80, 200, 100, 5, 195, juce::Slider::LinearVertical, fader);
        EXPECT_FALSE (images().empty()) << "the slot overlay and the cap";

        // A parent whose property is false, below the grandparent's true: the designed look.
        parent.getProperties().set (Props::studioSkin, false);
        context.clear();
        lookAndFeel.drawRotarySlider (g, 0, 0, 80, 80, 0.4f, start, end, rotary);
        lookAndFeel.drawLinearSlider (g, 0, 0, 80, 200, 100, 5, 195, juce::Slider::LinearVertical, fader);
        EXPECT_TRUE (images().empty()) << context.describe();
    }

    TEST_F (KnobLookAndFeelTest, BarSlidersAreTheFrameworksOwn)
    {
        juce::Slider slider (juce::Slider::LinearBar, juce::Slider::NoTextBox);
        slider.setSize (200, 24);
        // Asks for the studio skin on the bar itself, to show that the bar style outranks it.
        slider.getProperties().set (Props::studioSkin, true);

        lookAndFeel.drawLinearSlider (g, 0, 0, 200, 24, 80, 0, 200, juce::Slider::LinearBar, slider);

        RecordingGraphicsContext reference;
        juce::Graphics referenceGraphics (reference);
        // The qualified call skips virtual dispatch, so the framework's own painter runs on the
        // same object and with the same colours instead of the override.
        static_cast<juce::LookAndFeel_V4&> (lookAndFeel).LookAndFeel_V4::drawLinearSlider (referenceGraphics, 0, 0, 200, 24, 80, 0, 200,
                                                                                          juce::Slider::LinearBar, slider);
        // Two empty recordings would compare equal and prove nothing.
        ASSERT_FALSE (reference.calls().empty());
        EXPECT_EQ (context.describe(), reference.describe());
    }

    //==============================================================================
    TEST_F (KnobLookAndFeelTest, DesignedLinearSliderGeometry)
    {
        // An explicit colour, so the fill and the centre line can be told from parts painted in
        // role colours.
        const auto trackColour = juce::Colour (0xff40c080);
        juce::Slider vertical (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
        vertical.setColour (juce::Slider::trackColourId, trackColour);
        vertical.setSize (40, 200);

        lookAndFeel.drawLinearSlider (g, 0, 0, 40, 200, 80, 4, 196, juce::Slider::LinearVertical, vertical);
        // The indices below are paint order: track, fill, shadow, thumb, centre line. A new draw
        // in between shifts them all.
        auto all = draws();
        ASSERT_GE (all.size(), 5u) << context.describe();
        expectRectNear (all[0].area, { 17, 4, 6, 192 });                     // T = 0.16 x 40, capped at 6
        EXPECT_EQ (argb (all[0].colour()), argb (role (Role::fieldBackground)));
        expectRectNear (all[1].area, { 17, 80, 6, 116 });                    // the fill from the thumb down
        EXPECT_EQ (argb (all[1].colour()), argb (trackColour));
        expectRectNear (all[2].area, { 4, 80 - 7.36f + 1.5f, 32, 14.72f }); // the thumb's shadow, w 32, t 14.72
        // The thumb is centred on x 20 and on the position 80, so it starts at 20 - 16 = 4 and at
        // 80 - 14.72 / 2.
        expectRectNear (all[3].area, { 4, 80 - 7.36f, 32, 14.72f });
        expectRectNear (all[4].area, { 7, 79, 26, 2 });                      // the centre line
        EXPECT_EQ (argb (all[4].colour()), argb (trackColour));

        juce::Slider horizontal (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        horizontal.setSize (200, 20);
        context.clear();
        lookAndFeel.drawLinearSlider (g, 0, 0, 200, 20, 60, 4, 196, juce::Slider::LinearHorizontal, horizontal);
        all = draws();
        ASSERT_GE (all.size(), 4u);
        // T is 0.16 x 20 = 3.2, centred on y 10, hence 8.4. The fill runs from 4 to the thumb at
        // 60, which is 56. No shadow is recorded here, so the thumb comes third.
        expectRectNear (all[0].area, { 4, 8.4f, 192, 3.2f });
        expectRectNear (all[1].area, { 4, 8.4f, 56, 3.2f });
        expectRectNear (all[2].area, { 60 - 4.5f, 10 - 4.5f, 9, 9 }); // 2.4 T = 7.68, at least 9

        // Disabled: the fill in colour role 20.
        horizontal.setEnabled (false);
        context.clear();
        lookAndFeel.drawLinearSlider (g, 0, 0, 200, 20, 60, 4, 196, juce::Slider::LinearHorizontal, horizontal);
        EXPECT_EQ (argb (draws()[1].colour()), argb (role (Role::textDisabled)));

        // Shorter than 8 pixels along its axis: no track.
        context.clear();
        // The slider is still disabled, hence the track colour looked for has its alpha multiplied
        // by 0.52.
        lookAndFeel.drawLinearSlider (g, 0, 0, 6, 20, 3, 0, 6, juce::Slider::LinearHorizontal, horizontal);
        for (const auto& call : draws())
            EXPECT_NE (argb (call.colour()), argb (role (Role::fieldBackground).withMultipliedAlpha (0.52f)));
    }

    TEST_F (KnobLookAndFeelTest, BipolarLinearSliderFillsFromZero)
    {
        juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
        slider.setRange (-10, 10);
        slider.setSize (40, 200);
        slider.getProperties().set (Props::bipolar, true);
        // Taken from the slider's own mapping, since the painter is given only the thumb's
        // position and the two ends.
        const auto zero = (float) slider.getPositionOfValue (0.0);

        // A thumb at 150 lies below zero on a vertical slider, so the fill hangs from zero down to
        // 150. The tick is painted before the fill, which moves the fill to index 2.
        lookAndFeel.drawLinearSlider (g, 0, 0, 40, 200, 150, 4, 196, juce::Slider::LinearVertical, slider);
        const auto all = draws();
        ASSERT_GE (all.size(), 3u);
        EXPECT_EQ (argb (all[1].colour()), argb (role (Role::textSecondary))) << "the zero tick";
        expectRectNear (all[1].area, { 15, zero - 0.5f, 10, 1 });
        expectRectNear (all[2].area, { 17, zero, 6, 150 - zero });
    }
}
