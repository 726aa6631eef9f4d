// The knob look-and-feel's rotary and linear sliders: the photographic studio knob and fader under the
// studio skin, the designed knob and a flat track otherwise.
#include "look_and_feel/QuelvoraKnobLookAndFeel.h"

#include "assets/QuelvoraUIFonts.h"
#include "look_and_feel/StudioFader.h"
#include "look_and_feel/StudioKnob.h"
#include "theme/DesignPainting.h"

namespace
{
    using Role = QuelvoraDesign::ColourRole;
    using Props = QuelvoraKnobLookAndFeel::Properties;

    juce::Colour role (Role r) { return QuelvoraDesign::colour (r); }

    float sliderHover (const juce::Slider& slider)
    {
        return QuelvoraKnobLookAndFeel::hoverAmount (slider, slider.isMouseOverOrDragging (false));
    }

    void drawCaption (juce::Graphics& g, juce::Slider& slider)
    {
        const auto studio = QuelvoraKnobLookAndFeel::studioSkin (slider);
        const auto enabled = slider.isEnabled();
        const auto alpha = studio ? (enabled ? 0.82f : 0.55f) : (enabled ? 1.0f : 0.65f);
        const auto band = QuelvoraKnobLookAndFeel::captionBand (slider.getWidth(), slider.getHeight());

        g.setColour (role (Role::textPrimary).withMultipliedAlpha (alpha));
        g.setFont (quelvora::assets::interFont (band.fontHeight, 1));
        g.drawFittedText (QuelvoraKnobLookAndFeel::tidyCaption (slider.getName()),
                          juce::Rectangle<int> (3, 0, std::max (1, slider.getWidth() - 6), band.height),
                          juce::Justification::centred, band.maximumLines, 0.95f);
    }

    void drawLinearThumb (juce::Graphics& g, juce::Rectangle<float> track, float sliderPos, bool vertical, float width,
                          bool enabled, bool focused, float hover, juce::Colour trackColour, juce::Colour thumbColour, float sheen)
    {
        const auto& palette = quelvora::design::palette();
        const auto metrics = QuelvoraDesign::metrics();

        if (vertical)
        {
            const auto w = juce::jlimit (18.0f, 32.0f, width - 5.0f);
            const auto t = juce::jlimit (10.0f, 15.0f, 0.46f * w);
            const juce::Rectangle<float> K (track.getCentreX() - w / 2.0f, sliderPos - t / 2.0f, w, t);

            g.setColour (juce::Colours::black.withAlpha (0.48f));
            g.fillRoundedRectangle (K.translated (0.0f, 1.5f), 2.5f);

            const auto u = role (Role::controlFill).interpolatedWith (palette.chrome, 0.35f);
            if (sheen > 0.001f)
            {
                const auto text = role (Role::textPrimary);
                juce::ColourGradient body (u.interpolatedWith (text, 0.42f), K.getX(), K.getY(), u.darker (0.12f), K.getX(), K.getBottom(), false);
                body.addColour (0.38, u.interpolatedWith (text, 0.24f));
                body.addColour (0.55, u);
                body.addColour (0.64, u.darker (0.24f));
                g.setGradientFill (body);
            }
            else
            {
                g.setColour (u);
            }
            g.fillRoundedRectangle (K, 2.5f);

            g.setColour (enabled ? trackColour : role (Role::textDisabled));
            g.fillRect (juce::Rectangle<float> (K.getX() + 3.0f, K.getCentreY() - 1.0f, w - 6.0f, 2.0f));

            g.setColour (focused ? role (Role::focusOutline) : role (Role::outlineStrong).interpolatedWith (thumbColour, 0.65f * hover));
            g.drawRoundedRectangle (quelvora::design::grown (K, -0.5f), 2.5f, focused ? metrics.focusOutlineWidth : 1.0f);
            return;
        }

        const auto T = track.getHeight();
        const auto d = juce::jlimit (9.0f, 15.0f, 2.4f * T);
        const juce::Rectangle<float> Q (sliderPos - d / 2.0f, track.getCentreY() - d / 2.0f, d, d);

        g.setGradientFill (juce::ColourGradient (role (Role::controlFill).interpolatedWith (palette.text, 0.15f * sheen), Q.getX(), Q.getY(),
                                                 role (Role::controlFill), Q.getRight(), Q.getBottom(), false));
        g.fillEllipse (Q);

        g.setColour (focused ? role (Role::focusOutline) : thumbColour);
        g.drawEllipse (quelvora::design::grown (Q, -0.5f), focused ? metrics.focusOutlineWidth : metrics.strokeWidth);
    }
}

//==============================================================================
void QuelvoraKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                                float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    if ((bool) slider.getProperties().getWithDefault (Properties::insideCaption, false))
        drawCaption (g, slider);

    const juce::Rectangle<float> area ((float) x, (float) y, (float) width, (float) height);
    const auto enabled = slider.isEnabled();
    const auto hover = sliderHover (slider);

    if (studioSkin (slider))
        quelvora::studio::drawKnob (g, area, sliderPos, rotaryStartAngle, rotaryEndAngle,
                                    slider.findColour (juce::Slider::rotarySliderFillColourId).withAlpha (1.0f), enabled, hover,
                                    bipolar (slider), slider.hasKeyboardFocus (true));
    else
        QuelvoraDesign::drawSculptedKnob (g, area, sliderPos, rotaryStartAngle, rotaryEndAngle,
                                          slider.findColour (juce::Slider::thumbColourId), enabled, hover, false);
}

void QuelvoraKnobLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                                float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                                juce::Slider& slider)
{
    if (style != juce::Slider::LinearHorizontal && style != juce::Slider::LinearVertical)
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    const auto vertical = style == juce::Slider::LinearVertical;
    const auto enabled = slider.isEnabled();
    const auto focused = slider.hasKeyboardFocus (true);
    const auto hover = sliderHover (slider);
    const auto isBipolar = bipolar (slider);
    const auto zero = isBipolar ? (float) slider.getPositionOfValue (0.0) : -1.0f;
    const auto trackColour = slider.findColour (juce::Slider::trackColourId);

    if (studioSkin (slider))
    {
        quelvora::studio::drawFader (g, { (float) x, (float) y, (float) width, (float) height }, sliderPos, vertical,
                                     trackColour.withAlpha (1.0f), enabled, hover, focused, zero);
        return;
    }

    const auto sheen = QuelvoraDesign::appearanceProfile().depth;
    const auto T = juce::jlimit (3.0f, 6.0f, 0.16f * (float) (vertical ? width : height));
    const auto track = vertical ? juce::Rectangle<float> ((float) x + (float) width / 2.0f - T / 2.0f, (float) y + 4.0f, T, (float) height - 8.0f)
                                : juce::Rectangle<float> ((float) x + 4.0f, (float) y + (float) height / 2.0f - T / 2.0f, (float) width - 8.0f, T);

    // A slider shorter than 8 pixels along its axis has no track to draw.
    if (track.getWidth() > 0.0f && track.getHeight() > 0.0f)
    {
        g.setColour (role (Role::fieldBackground).withMultipliedAlpha (enabled ? 1.0f : 0.52f));
        g.fillRoundedRectangle (track, T / 2.0f);
    }

    juce::Rectangle<float> fill;
    if (isBipolar)
    {
        g.setColour (role (Role::textSecondary));
        if (vertical)
            g.drawLine (track.getCentreX() - 5.0f, zero, track.getCentreX() + 5.0f, zero, 1.0f);
        else
            g.drawLine (zero, track.getCentreY() - 5.0f, zero, track.getCentreY() + 5.0f, 1.0f);

        const auto from = std::min (zero, sliderPos), to = std::max (zero, sliderPos);
        fill = vertical ? juce::Rectangle<float> (track.getX(), from, T, to - from) : juce::Rectangle<float> (from, track.getY(), to - from, T);
    }
    else
    {
        fill = vertical ? juce::Rectangle<float> (track.getX(), sliderPos, T, std::max (0.0f, track.getBottom() - sliderPos))
                        : juce::Rectangle<float> (std::min (sliderPos, track.getX()), track.getY(), std::max (0.0f, sliderPos - track.getX()), T);
    }

    if (fill.getWidth() > 0.0f && fill.getHeight() > 0.0f)
    {
        g.setColour (enabled ? trackColour : role (Role::textDisabled));
        g.fillRoundedRectangle (fill, T / 2.0f);
    }

    drawLinearThumb (g, track, sliderPos, vertical, (float) width, enabled, focused, hover, trackColour,
                     slider.findColour (juce::Slider::thumbColourId), sheen);
}
