// Scroll bars, progress bars (circular and linear), rotary and linear sliders, group frames and the
// file chooser's window border of the main look-and-feel.
#include "look_and_feel/QuelvoraLookAndFeel.h"
#include "look_and_feel/QuelvoraLookAndFeelGeometry.h"
#include "look_and_feel/QuelvoraLookAndFeelShared.h"

#include "assets/QuelvoraUIFonts.h"
#include "theme/AppearanceRuntimeState.h"
#include "theme/QuelvoraDesign.h"
#include "theme/ThemeManager.h"

#include <algorithm>
#include <cmath>

namespace
{
    using Design = QuelvoraDesign;
    using quelvora::lookandfeel::hoverAmount;
    using quelvora::lookandfeel::lightPalette;
    using quelvora::lookandfeel::scaled;

    // Contrast ratio from which labelColourOnFill accepts the theme's own label colour without
    // looking at white.
    constexpr float readableContrast = 4.5f;

    juce::Colour accentColour() { return Design::colour (Design::accentPrimary); }

    /** A rounded rectangle filled with the current fill; nothing for one without a positive size. */
    void fillRounded (juce::Graphics& g, juce::Rectangle<float> r, float corner)
    {
        if (r.getWidth() > 0.0f && r.getHeight() > 0.0f)
            g.fillRoundedRectangle (r, corner);
    }

    // Picks the label colour for the filled part of a linear bar: the theme's on-accent colour if
    // it is readable there, otherwise whichever of that colour and white contrasts more.
    juce::Colour labelColourOnFill (juce::Colour fill)
    {
        // The bar's gradient runs from the fill to the secondary accent, so their midpoint stands
        // for what lies behind a centred label. Laying it over the dialog background accounts for
        // translucent fills.
        const auto behind = Design::colour (Design::dialogBackground)
                               .overlaidWith (fill.interpolatedWith (Design::colour (Design::accentSecondary), 0.5f));
        const auto onAccent = Design::colour (Design::textOnAccent);
        // The on-accent colour may be translucent too, so it is flattened onto the background
        // before its contrast is measured.
        const auto candidate = behind.overlaidWith (onAccent);
        const auto candidateContrast = QuelvoraThemePalette::contrastRatio (candidate, behind);

        if (candidateContrast >= readableContrast)
            return onAccent;

        // With a candidate at 3.0, white at 5.2 wins, while white at 2.4 loses to the candidate. A
        // tie goes to the candidate.
        return QuelvoraThemePalette::contrastRatio (juce::Colours::white, behind) > candidateContrast ? juce::Colours::white : candidate;
    }

    void drawCircularProgress (juce::Graphics& g, int width, int height, double progress, const juce::String& text)
    {
        // Side of the largest square that fits inside a three-pixel margin, or zero if the
        // component is smaller than the margin.
        const auto l = std::min (std::max (0.0f, (float) width - 6.0f), std::max (0.0f, (float) height - 6.0f));
        const auto square = juce::Rectangle<float> (l, l).withCentre (juce::Rectangle<float> (3.0f, 3.0f, (float) width - 6.0f,
                                                                                              (float) height - 6.0f).getCentre());
        // Ring thickness is nine percent of the side within limits: a side of 20 gives 2.5, 50
        // gives 4.5 and 100 gives 6.
        const auto t = std::clamp (0.09f * l, 2.5f, 6.0f);
        const auto centre = square.getCentre();
        // The stroke is centred on this radius, so half a thickness remains free between the ring
        // and the square's edge. Tiny squares give zero or less and skip the ring, though the text
        // is still drawn.
        const auto radius = l / 2.0f - t;
        const auto accent = accentColour();

        if (radius > 0.0f)
        {
            g.setColour (Design::colour (Design::fieldBackground));
            g.drawEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre), t);

            auto start = 0.0f;
            auto sweep = 0.0f;

            // Values from 0 to 1 sweep clockwise from twelve o'clock, so 0.25 ends at three
            // o'clock. Anything else, NaN included, means the progress is unknown and shows a
            // turning arc of fixed length.
            if (progress >= 0.0 && progress <= 1.0)
                sweep = (float) progress * juce::MathConstants<float>::twoPi;
            else
            {
                // The angle comes from the clock and no state is kept, so the arc moves only as
                // often as the bar is repainted.
                start = quelvora::lookandfeel::indeterminateArcStart (juce::Time::getMillisecondCounter());
                sweep = quelvora::lookandfeel::circularProgressSweep;
            }

            // Without this test the rounded caps would leave a dot on the ring at zero progress.
            if (sweep > 0.001f)
            {
                juce::Path arc;
                arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, start, start + sweep, true);
                Design::drawSoftPathGlow (g, arc, accent, 0.18f, 6, -1.0f);
                g.setColour (accent);
                g.strokePath (arc, { t, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
            }
        }

        if (text.isNotEmpty())
        {
            // The label gets a square inset by two ring thicknesses on each side. A side of 60 has
            // a ring of 5.4 and a margin of 11, which leaves 38 pixels.
            const auto margin = juce::roundToInt (2.0f * t);
            const auto side = std::max (0, juce::roundToInt (l) - 2 * margin);
            g.setColour (Design::colour (Design::textPrimary));
            g.setFont (quelvora::assets::uiFont (scaled (10.0f), true));
            g.drawFittedText (text, { juce::roundToInt (square.getX()) + margin, juce::roundToInt (square.getY()) + margin, side, side },
                              juce::Justification::centred, 2);
        }
    }

    void drawLinearProgress (juce::Graphics& g, juce::ProgressBar& bar, int width, int height, double progress, const juce::String& text)
    {
        const auto profile = Design::appearanceProfile();
        const auto w = std::max (0.0f, (float) width - 2.0f);
        const auto h = std::max (0.0f, (float) height - 2.0f);
        // A labelled bar with at least 16 pixels inside its margins uses the full height. Others
        // become a slim track of 42 percent, at least 6 pixels but no higher than the space: 20
        // gives 8.4, 10 gives 6 and 4 gives 4.
        const auto t = (text.isNotEmpty() && h >= 16.0f) ? h : std::min (h, std::max (6.0f, 0.42f * h));
        const juce::Rectangle<float> track (1.0f, 1.0f + (h - t) / 2.0f, w, t);
        const auto corner = std::min (5.0f, t / 2.0f);

        g.setColour (Design::colour (Design::fieldBackground));
        fillRounded (g, track, corner);

        if (quelvora::appearanceRuntimeState().outlinedControls)
        {
            // Inset by half the stroke, with the corner reduced to match, so the outline stays
            // inside the track.
            g.setColour (Design::colour (Design::outline).withAlpha (0.9f));
            g.drawRoundedRectangle (track.reduced (0.5f), std::max (0.0f, corner - 0.5f), 1.0f);
        }

        // A colour set on the bar itself takes precedence; otherwise the theme's accent is used,
        // not the look-and-feel's default for this id.
        const auto fill = bar.isColourSpecified (juce::ProgressBar::foregroundColourId)
                            ? bar.findColour (juce::ProgressBar::foregroundColourId) : accentColour();
        const auto end = Design::colour (Design::accentSecondary);
        // The fill runs two pixels inside the track on every side, and its corner is two less to
        // stay parallel with the track's.
        const juce::Rectangle<float> inner (track.getX() + 2.0f, track.getY() + 2.0f, std::max (0.0f, w - 4.0f), std::max (0.0f, t - 4.0f));
        const auto innerCorner = std::max (1.0f, corner - 2.0f);

        // The same convention as in the circular bar: outside 0 to 1 a segment travels along the
        // track instead of the fill growing.
        const auto part = (progress >= 0.0 && progress <= 1.0)
                            ? inner.withWidth (std::max (0.0f, (float) progress * inner.getWidth()))
                            : quelvora::lookandfeel::indeterminateSegment (inner, juce::Time::getMillisecondCounter());
        // Slivers up to half a pixel count as empty. The label passes below use the same flag, so
        // fill and label colour change together.
        const auto filled = part.getWidth() > 0.5f;

        if (filled)
        {
            const juce::Graphics::ScopedSaveState saved (g);
            juce::Path clip;
            clip.addRoundedRectangle (inner, innerCorner);
            // Clipping to the full inner shape keeps a very short part, and its glow, from poking
            // out of the rounded ends.
            g.reduceClipRegion (clip);

            Design::drawThemeGlow (g, part, fill, 0.2f * profile.glow + 0.06f, innerCorner, 3, -1.0f);

            g.setGradientFill ({ fill, part.getX(), 0.0f, end, part.getRight(), 0.0f, false });
            g.fillRoundedRectangle (part, innerCorner);

            g.setColour (juce::Colours::white.withAlpha (0.06f * profile.depth + 0.1f));
            // A translucent white band over the upper 42 percent gives the fill its gloss, so it
            // has to come after the gradient.
            g.fillRoundedRectangle (part.withHeight (std::max (1.0f, 0.42f * part.getHeight())), innerCorner);
        }

        // Slim tracks carry no label. A track reaches 16 pixels with text only if the full height
        // was chosen above.
        if (text.isEmpty() || t < 16.0f)
            return;

        const juce::Rectangle<int> textArea (juce::roundToInt (1.0f) + 8, juce::roundToInt (track.getY()),
                                             std::max (0, juce::roundToInt (w) - 16), juce::roundToInt (t));
        // Both label passes clip against this one whole-pixel rectangle, so no column of the text
        // is drawn twice or left out at the fill's edge.
        const auto partPixels = part.getSmallestIntegerContainer();

        g.setFont (quelvora::assets::uiFont (scaled (10.0f), true));

        {
            const juce::Graphics::ScopedSaveState saved (g);

            // The label is drawn twice at the same place, first in the normal text colour outside
            // the fill, then in the contrasting colour inside it. A letter crossing the edge
            // therefore changes colour midway.
            if (filled)
                g.excludeClipRegion (partPixels);

            g.setColour (Design::colour (Design::textPrimary));
            g.drawFittedText (text, textArea, juce::Justification::centred, 1);
        }

        if (filled)
        {
            const juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (partPixels);
            g.setColour (labelColourOnFill (fill));
            g.drawFittedText (text, textArea, juce::Justification::centred, 1);
        }
    }
}

//==============================================================================
namespace quelvora::lookandfeel
{
    float indeterminateArcStart (juce::uint32 counterMs)
    {
        // The remainder is taken on integers before the conversion, since a float cannot hold a
        // large millisecond count exactly and the motion would stutter. The result runs from 0 up
        // to, but not including, a full turn.
        return (float) (counterMs % circularProgressPeriodMs) / (float) circularProgressPeriodMs * juce::MathConstants<float>::twoPi;
    }

    juce::Rectangle<float> indeterminateSegment (juce::Rectangle<float> inner, juce::uint32 counterMs)
    {
        const auto segment = linearProgressSegment * inner.getWidth();
        const auto phase = (float) (counterMs % linearProgressPeriodMs) / (float) linearProgressPeriodMs;
        // The segment starts just left of the track and ends just right of it, so it slides in and
        // out rather than jumping. For a track of 100 at 0 and a segment of 30, half the period
        // gives 0.5 * 130 - 30 = 35, exactly centred.
        const auto left = phase * (inner.getWidth() + segment) + inner.getX() - segment;
        // Only the part inside the track is returned. At the start of a period it has no width,
        // and drawLinearProgress then draws no fill.
        return juce::Rectangle<float> (left, inner.getY(), segment, inner.getHeight()).getIntersection (inner);
    }
}

//==============================================================================
void QuelvoraLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height, bool vertical,
                                         int thumbStart, int thumbSize, bool mouseOver, bool mouseDown)
{
    const auto iw = (float) std::max (0, width - 2);
    const auto ih = (float) std::max (0, height - 2);
    // The thumb's size is given only along the scrolling direction; across it, the thumb takes the
    // bar's full breadth.
    const auto thumbWidth = vertical ? width : thumbSize;
    const auto thumbHeight = vertical ? thumbSize : height;

    // A thumb without size suppresses the rail as well, so nothing is painted when there is
    // nothing to drag.
    if (iw <= 0.0f || ih <= 0.0f || thumbWidth <= 0 || thumbHeight <= 0)
        return;

    // The design's slim rail and thumb, inside a one-pixel margin of the bar's box.
    const juce::Rectangle<float> inner ((float) x + 1.0f, (float) y + 1.0f, iw, ih);
    // The thumb's start is already a coordinate along the bar, so x or y is added only across it.
    // Unlike the rail, the thumb is passed without the one-pixel margin.
    const auto thumb = vertical ? juce::Rectangle<float> ((float) x, (float) thumbStart, (float) width, (float) thumbSize)
                                : juce::Rectangle<float> ((float) thumbStart, (float) y, (float) thumbSize, (float) height);
    Design::drawModernScrollbar (g, inner, thumb, vertical, mouseOver, mouseDown, accentColour());
}

void QuelvoraLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height, double progress,
                                           const juce::String& text)
{
    // Declared before either helper runs and alive until the method returns, so it spans all of
    // their drawing.
    const Design::ControlOutlineScope outlineScope;

    // The framework of this program has no progress-bar styles; a square bar is the circular one.
    if (width == height)
        drawCircularProgress (g, width, height, progress, text);
    else
        drawLinearProgress (g, bar, width, height, progress, text);
}

bool QuelvoraLookAndFeel::isProgressBarOpaque (juce::ProgressBar&)
{
    // Rounded tracks and the circular ring leave parts of the component unpainted, so the parent
    // has to be drawn behind them.
    return false;
}

void QuelvoraLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                            float startAngle, float endAngle, juce::Slider& slider)
{
    // Inside the two-pixel margins at least 8 by 8 pixels must remain, so a knob below 12 pixels
    // either way is not drawn.
    if (width - 4 < 8 || height - 4 < 8)
        return;

    const Design::ControlOutlineScope outlineScope;

    const auto colour = slider.isColourSpecified (juce::Slider::rotarySliderFillColourId)
                          ? slider.findColour (juce::Slider::rotarySliderFillColourId) : accentColour();
    const auto minimum = slider.getMinimum();
    const auto maximum = slider.getMaximum();
    // The knob counts as bipolar if its range spans zero and is symmetric to within a
    // ten-thousandth of its length. A range of -50 to 50 qualifies; -12 to 6 does not, as its ends
    // sum to -6.
    const auto bipolar = minimum < 0.0 && maximum > 0.0
                      && std::abs (minimum + maximum) <= std::max (std::abs (maximum - minimum), 1e-9) * 1e-4;
    const auto enabled = slider.isEnabled();
    // A pressed knob gets the full highlight at once, while hovering reaches at most 0.6, so the
    // two states stay distinct.
    const auto hover = slider.isMouseButtonDown() ? 1.0f
                                                  : 0.6f * hoverAmount (slider, enabled && slider.isMouseOverOrDragging());
    const juce::Rectangle<float> area ((float) x + 2.0f, (float) y + 2.0f, (float) width - 4.0f, (float) height - 4.0f);

    Design::drawSculptedKnob (g, area, std::clamp (position, 0.0f, 1.0f), startAngle, endAngle, colour, enabled, hover, bipolar);

    // Focus within a child of the slider, such as its text box, counts too. The ring is drawn
    // after the knob so that it stays visible.
    if (slider.hasKeyboardFocus (true))
    {
        const auto side = 0.93f * std::min (area.getWidth(), area.getHeight());
        g.setColour (Design::colour (Design::focusOutline).withAlpha (0.85f));
        g.drawEllipse (juce::Rectangle<float> (side, side).withCentre (area.getCentre()), 1.5f);
    }
}

void QuelvoraLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                            float minPosition, float maxPosition, juce::Slider::SliderStyle style,
                                            juce::Slider& slider)
{
    const auto vertical = style == juce::Slider::LinearVertical || style == juce::Slider::LinearBarVertical;
    const auto horizontal = style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar;

    // Styles with two or three values, among others, go to the base class. The minimum and maximum
    // positions are used only there.
    if (! vertical && ! horizontal)
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, position, minPosition, maxPosition, style, slider);
        return;
    }

    const Design::ControlOutlineScope outlineScope;

    const auto enabled = slider.isEnabled();
    const auto focused = slider.hasKeyboardFocus (true);
    const auto sheen = Design::appearanceProfile().depth;
    const auto f = enabled ? accentColour() : Design::colour (Design::textDisabled);
    const auto field = Design::colour (Design::fieldBackground);
    const auto w = std::max (0.0f, (float) width - 4.0f);
    const auto h = (float) height - 4.0f;

    // The track is 18 percent of the space across it, held between 4 and 7 pixels: 20 gives 4, 30
    // gives 5.4 and 50 gives 7. The corner is half of that, which makes the ends round.
    auto thickness = 0.18f * (vertical ? w : h);
    auto corner = thickness / 2.0f;

    if (thickness < 4.0f)
    {
        thickness = 4.0f;
        corner = 2.0f;
    }
    else if (thickness > 7.0f)
    {
        thickness = 7.0f;
        corner = 3.5f;
    }

    // The track is centred across the slider and stops four pixels short of the component's edge
    // at both ends.
    const auto track = vertical ? juce::Rectangle<float> ((float) x + 2.0f + (w - thickness) / 2.0f, (float) y + 4.0f, thickness, h - 4.0f)
                                : juce::Rectangle<float> ((float) x + 4.0f, (float) y + 2.0f + (h - thickness) / 2.0f, w - 4.0f, thickness);

    Design::drawSoftShadow (g, track, corner, 0.46f, 5, { 0, 1 });

    // Without depth in the profile the gradient would have nothing to shade, so a flat colour is
    // set. Either way the fill below uses whatever was set here.
    if (sheen > 0.001f)
    {
        juce::ColourGradient trackFill (field.brighter (0.055f * sheen), track.getTopLeft(), field.darker (0.10f * sheen),
                                        track.getBottomRight(), false);
        trackFill.addColour (0.52, field.interpolatedWith (f, 0.025f * sheen));
        g.setGradientFill (trackFill);
    }
    else
    {
        g.setColour (field);
    }

    fillRounded (g, track, corner);
    Design::drawGradientBorder (g, track, corner, Design::colour (Design::outline), 1.0f, 0.72f, false);

    juce::Rectangle<float> part;

    if (vertical)
    {
        // Vertical sliders fill from the thumb down to the bottom. With a track from 4 to 104 and
        // a position of 30, the part starts at 30 and is 74 high.
        const auto top = std::max (track.getY(), std::min (track.getBottom(), position));
        part = { track.getX(), top, track.getWidth(), track.getBottom() - top };
    }
    else if (position >= track.getX())
    {
        part = { track.getX(), track.getY(), std::min (track.getRight(), position) - track.getX(), track.getHeight() };
    }

    const auto length = vertical ? part.getHeight() : part.getWidth();
    const auto across = vertical ? part.getWidth() : part.getHeight();

    // Skips the glow and gradient for parts too thin to see, the default empty one included.
    if (length > 0.5f && across > 0.5f)
    {
        Design::drawThemeGlow (g, part, f, enabled ? 0.24f : 0.08f, corner, 3, -1.0f);

        juce::ColourGradient valueFill (f.brighter (0.3f * sheen).withAlpha (enabled ? 0.96f : 0.5f), part.getTopLeft(),
                                        f.darker (0.38f * sheen).withAlpha (enabled ? 0.76f : 0.38f), part.getBottomRight(), false);
        valueFill.addColour (0.46, f.withAlpha (enabled ? 0.92f : 0.44f));
        g.setGradientFill (valueFill);
        g.fillRoundedRectangle (part, corner);
    }

    // The thumb is 68 percent of the space across the track, between 12 and 20 pixels, so it stays
    // easy to grab on narrow sliders. It is drawn after the fill and hides its end.
    const auto d = std::clamp (0.68f * (vertical ? w : h), 12.0f, 20.0f);
    const auto centre = vertical ? juce::Point<float> (track.getCentreX(), position) : juce::Point<float> (position, track.getCentreY());
    const auto thumb = juce::Rectangle<float> (d, d).withCentre (centre);

    Design::drawSoftShadow (g, thumb, d / 2.0f, 0.82f, 7, { 0, 2 });

    const auto v = hoverAmount (slider, enabled && slider.isMouseOverOrDragging());
    const auto glowSide = std::max (0.0f, d - 2.0f);
    Design::drawThemeGlow (g, juce::Rectangle<float> (glowSide, glowSide).withCentre (centre), f, 0.13f * v + 0.17f,
                           d / 2.0f, v > 0.5f ? 4 : 3, -1.0f);

    // Hovering enlarges the cap by up to 2.4 pixels around the same centre, while the shadow and
    // the glow's size stay based on the resting diameter.
    const auto grownSide = std::max (0.0f, d + 2.4f * v);
    const auto grown = juce::Rectangle<float> (grownSide, grownSide).withCentre (centre);
    const auto cap = Design::colour (Design::controlFill);
    juce::ColourGradient capFill (cap.brighter (0.12f * sheen), grown.getTopLeft(),
                                  cap.interpolatedWith (f, 0.16f * sheen).darker (0.13f * sheen), grown.getBottomRight(), false);
    capFill.addColour (0.44, cap.interpolatedWith (f, 0.055f * sheen));
    g.setGradientFill (capFill);
    g.fillEllipse (grown);

    // Keyboard focus replaces the accent on the rim and thickens it, so focus is shown on the
    // thumb rather than around the whole slider.
    Design::drawGradientBorder (g, grown.reduced (0.5f), d / 2.0f, focused ? Design::colour (Design::focusOutline) : f,
                                focused ? 1.5f : 1.2f, 0.92f, focused);
}

void QuelvoraLookAndFeel::drawGroupComponentOutline (juce::Graphics& g, int width, int height, const juce::String& text,
                                                     const juce::Justification&, juce::GroupComponent& group)
{
    const auto titled = text.isNotEmpty();
    // With a title the frame starts 11 pixels lower so that its top edge passes through the middle
    // of the tag. The height shrinks by the same 11, which leaves the bottom edge half a pixel
    // above the component's.
    const auto top = titled ? 11.5f : 0.5f;
    const auto cut = titled ? 11.0f : 0.0f;

    Design::drawDialogSurface (g, { 0.5f, top, (float) width - 1.0f, (float) height - 1.0f - cut }, 6.0f, false, Design::panelFill);

    if (! titled)
        return;

    const auto font = quelvora::assets::uiFont (scaled (10.0f), true);
    // The tag adds nine pixels on each side of the text, which is why the label below starts at 14
    // + 9 = 23. Its width is capped so that a long title ends 18 pixels before the right edge.
    const juce::Rectangle<float> tag (14.0f, 1.0f, std::min (font.getStringWidthFloat (text) + 18.0f, (float) width - 32.0f), 20.0f);

    g.setColour (Design::colour (Design::controlFill));
    g.fillRoundedRectangle (tag, 10.0f);
    g.setColour (Design::colour (Design::outline));
    g.drawRoundedRectangle (tag.reduced (0.5f), 10.0f, 1.0f);

    g.setColour (Design::colour (group.isEnabled() ? Design::textSecondary : Design::textDisabled));
    g.setFont (font);
    g.drawFittedText (text.toUpperCase(), { 23, 1, std::max (0, juce::roundToInt (tag.getWidth()) - 18), 20 },
                      juce::Justification::centred, 1);
}

void QuelvoraLookAndFeel::drawResizableWindowBorder (juce::Graphics& g, int w, int h, const juce::BorderSize<int>& border,
                                                     juce::ResizableWindow& window)
{
    // Only the file chooser's dialog gets the accent border; other resizable windows keep the
    // framework's standard one.
    if (dynamic_cast<juce::FileChooserDialogBox*> (&window) == nullptr)
    {
        juce::LookAndFeel_V2::drawResizableWindowBorder (g, w, h, border, window);
        return;
    }

    Design::drawGradientBorder (g, { 0.5f, 0.5f, (float) w - 1.0f, (float) h - 1.0f }, 6.0f, accentColour(),
                                Design::appearanceProfile().outlineWidth, 0.64f, true);
}

// Intentionally empty, so resizable windows show no grip in the corner. Removing the override
// would bring back the base class's drawing.
void QuelvoraLookAndFeel::drawCornerResizer (juce::Graphics&, int, int, bool, bool)
{
}
