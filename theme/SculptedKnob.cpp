// The sculpted knob of rotary sliders: a thin arc track, a glowing value arc with a bright end dot,
// and a machined cap with its drop shadow, lit dome, rim and pointer.
#include "theme/DesignPainting.h"

namespace
{
    // A knob narrower or lower than this draws nothing at all, not even its track.
    constexpr float smallestKnob = 6.0f;
    // Width below which drawKnobCapFace draws nothing. A 6 px knob gives a cap of 1.46 * 0.42 * 6
    // = 3.68 px, so the smallest knobs show their arcs without a cap.
    constexpr float smallestCap = 4.0f;
    constexpr float glowStep = 2.6f;

    /** The arc around (cx, cy) from one angle to another, as a new sub-path. */
    juce::Path arcPath (juce::Point<float> centre, float radius, float from, float to)
    {
        juce::Path p;
        // Angles are in radians, clockwise from twelve o'clock, the same convention as
        // getPointOnCircumference, so the end dot and the pointer line up with the arc.
        p.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
        return p;
    }

    /** What changes between an enabled and a disabled knob. */
    struct KnobState
    {
        // Scales the dark theme's track, the glow, the value arc and the end dot. The cap dims by
        // its own factor in drawKnobCapFace.
        float strength;          ///< m
        float lightTrackAlpha;   ///< aL: the track and its shadow in light themes
        float darkShadowAlpha;   ///< aD: the track's shadow in dark themes
    };

    constexpr KnobState enabledKnob { 1.0f, 0.1f, 0.45f };
    // Each value is half of its enabled counterpart; keep the pairs in step when tuning one.
    constexpr KnobState disabledKnob { 0.5f, 0.05f, 0.225f };
}

void QuelvoraDesign::drawSculptedKnob (juce::Graphics& g, juce::Rectangle<float> bounds, float proportion, float startAngle,
                                       float endAngle, juce::Colour valueColour, bool enabled, float emphasis, bool bipolar)
{
    using namespace quelvora::design;

    if (bounds.getWidth() < smallestKnob || bounds.getHeight() < smallestKnob)
        return;

    // Colours and gradients set here and in drawKnobCapFace are undone on return, so the caller's
    // graphics state survives.
    juce::Graphics::ScopedSaveState saved (g);

    const auto centre = bounds.getCentre();
    // The shorter side decides. For 100 x 120 the radius is 42, the arc runs at 40.32, w is 3.57
    // and the cap is 61.32 wide.
    const auto knobRadius = 0.42f * std::min (bounds.getWidth(), bounds.getHeight());
    // The clamp keeps the value arc and the pointer within the track when the proportion is
    // outside 0..1.
    const auto valueAngle = startAngle + juce::jlimit (0.0f, 1.0f, proportion) * (endAngle - startAngle);
    const auto& state = enabled ? enabledKnob : disabledKnob;
    const auto m = state.strength;
    const auto& p = palette();

    // A disabled knob ignores the caller's colour; the glow and the value gradient below both
    // derive from this replacement.
    if (! enabled)
        valueColour = colour (textDisabled);

    const auto arcRadius = 0.96f * knobRadius;
    const auto w = juce::jlimit (1.8f, 4.5f, 0.085f * knobRadius);
    const auto track = arcPath (centre, arcRadius, startAngle, endAngle);

    // The shadow stroke is 1.2 wider than the track, so 0.6 px of it shows on either side. In
    // light themes both strokes share one alpha.
    g.setColour (juce::Colours::black.withAlpha (p.isLight ? state.lightTrackAlpha : state.darkShadowAlpha));
    g.strokePath (track, roundStroke (w + 1.2f));
    g.setColour (p.text.withAlpha (p.isLight ? state.lightTrackAlpha : 0.07f * m));
    g.strokePath (track, roundStroke (w));

    // A bipolar arc grows from the middle of the range: with angles -2.4 to 2.4, a proportion of
    // 0.25 gives -1.2, and the arc spans -1.2 to 0.
    const auto originAngle = bipolar ? (startAngle + endAngle) / 2.0f : startAngle;

    // At the origin there is no arc to stroke and the gradient's two points would coincide, so
    // glow, arc and dot are all skipped and the bare track remains.
    if (std::abs (valueAngle - originAngle) > 0.0001f)
    {
        // Sorted because the value can lie on either side of a bipolar origin. The gradient below
        // uses the unsorted angles, so its bright end stays at the value.
        const auto value = arcPath (centre, arcRadius, std::min (valueAngle, originAngle), std::max (valueAngle, originAngle));
        // The floor of 0.25 keeps a faint glow even when the profile's glow is 0: 0.07 * 0.25 =
        // 0.0175 for an enabled knob without emphasis.
        const auto glowAlpha = (0.07f + 0.03f * emphasis) * std::max (appearanceProfile().glow, 0.25f) * m;

        // Three widening strokes at one alpha: where they overlap the glow is densest, near the arc.
        g.setColour (valueColour.withAlpha (glowAlpha));
        // Widest first; with w at 3.57 the widths are 11.37, 8.77 and 6.17.
        for (const auto steps : { 3.0f, 2.0f, 1.0f })
            g.strokePath (value, roundStroke (w + steps * glowStep));

        const auto originPoint = centre.getPointOnCircumference (arcRadius, originAngle);
        const auto valuePoint = centre.getPointOnCircumference (arcRadius, valueAngle);
        // The gradient is linear, running straight from origin point to value point and not along
        // the curve.
        g.setGradientFill (juce::ColourGradient (valueColour.darker (0.15f).withMultipliedAlpha (m), originPoint,
                                                 valueColour.brighter (0.35f).withMultipliedAlpha (m), valuePoint, false));
        g.strokePath (value, roundStroke (w));

        const auto dot = 0.9f * w;
        g.setColour (juce::Colours::white.withAlpha (0.85f * m));
        g.fillEllipse (juce::Rectangle<float> (dot, dot).withCentre (valuePoint));
    }

    const auto capSide = 1.46f * knobRadius;
    // The cap gets the clamped angle, so its pointer aims at the end dot.
    drawKnobCapFace (g, juce::Rectangle<float> (capSide, capSide).withCentre (centre), valueAngle, enabled, emphasis);
}

void QuelvoraDesign::drawKnobCapFace (juce::Graphics& g, juce::Rectangle<float> box, float pointerAngle, bool enabled, float emphasis)
{
    using namespace quelvora::design;

    // Only the width is tested, and r comes from it too, so the pointer's length and all offsets
    // assume a roughly square box.
    if (box.getWidth() < smallestCap)
        return;

    const auto& p = palette();
    const auto light = p.isLight;
    const auto r = box.getWidth() / 2.0f;
    const juce::Point<float> centre (box.getX() + r, box.getY() + box.getHeight() / 2.0f);
    const auto a = enabled ? 1.0f : 0.55f;

    // Three growing ellipses at one alpha, each a little lower: the shadow is densest under the cap.
    g.setColour (juce::Colours::black.withAlpha (a * (light ? 0.05f : 0.12f)));
    // The growth amounts are 0.21 r, 0.14 r and 0.07 r, but the downward shift is the same 0.1 r
    // for all three.
    for (const auto n : { 3.0f, 2.0f, 1.0f })
        g.fillEllipse (grown (box, 0.07f * n * r).translated (0.0f, 0.1f * r));

    // Emphasis brightens the cap only in dark themes, moving the share of text colour from 0.16 to
    // 0.21 as it goes from 0 to 1; light themes use fixed colours.
    const auto top = light ? juce::Colour (0xfffbfcfe) : p.panelAlt.interpolatedWith (p.text, 0.16f + 0.05f * emphasis);
    const auto middle = light ? juce::Colour (0xffe9edf3) : p.panel.interpolatedWith (p.text, 0.05f);
    const auto bottom = light ? juce::Colour (0xffcdd4de) : p.bg.interpolatedWith (p.panel, 0.35f);

    // Radial, centred up and to the left as if lit from there. The bottom colour is reached about
    // 1.64 r away, close to the cap's far edge at about 1.71 r.
    juce::ColourGradient face (top.withMultipliedAlpha (a), centre.x - 0.45f * r, centre.y - 0.55f * r,
                               bottom.withMultipliedAlpha (a), centre.x + 0.55f * r, centre.y + 0.75f * r, true);
    face.addColour (0.45, middle.withMultipliedAlpha (a));
    g.setGradientFill (face);
    g.fillEllipse (box);

    juce::Path rim;
    // Inset by half a pixel because the stroke is centred on its path; at a width of 1 it then
    // ends at the edge of the box.
    rim.addEllipse (box.getX() + 0.5f, box.getY() + 0.5f, std::max (box.getWidth() - 1.0f, 0.0f), std::max (box.getHeight() - 1.0f, 0.0f));
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((light ? 0.95f : 0.22f) * a), centre.x, box.getY(),
                                             juce::Colours::black.withAlpha ((light ? 0.18f : 0.55f) * a), centre.x, box.getBottom(), false));
    g.strokePath (rim, roundStroke (juce::jlimit (0.8f, 1.4f, 0.05f * r)));

    juce::Path pointer;
    // The pointer spans 0.38 r to 0.8 r, leaving the hub and the rim free; its round ends add half
    // its width.
    pointer.startNewSubPath (centre.getPointOnCircumference (0.38f * r, pointerAngle));
    pointer.lineTo (centre.getPointOnCircumference (0.8f * r, pointerAngle));
    g.setColour ((light ? juce::Colour (0xff2a2f3a) : juce::Colours::white).withAlpha (0.92f * a));
    g.strokePath (pointer, roundStroke (juce::jlimit (1.4f, 3.0f, 0.1f * r)));
}
