// The sculpted knob and the modern scroll bar in their states.
#include "tests/gallery/DesignGallery.h"

#include "theme/QuelvoraDesign.h"

namespace
{
    using quelvora::gallery::cell;

    // Angles are in radians, clockwise from the top, as JUCE counts them: minus and plus three
    // quarters of pi, a sweep of 270 degrees with its middle straight up.
    constexpr float startAngle = -2.35619449f;  // 7:30
    constexpr float endAngle = 2.35619449f;     // 4:30

    void drawKnobs (juce::Graphics& g, juce::Rectangle<int> area)
    {
        // The two bipolar values lie on either side of 0.5, so both directions from the centre are
        // drawn.
        const struct { float proportion; bool enabled; float emphasis; bool bipolar; const char* label; } knobs[] = {
            { 0.0f, true, 0.0f, false, "0" },          { 0.25f, true, 0.0f, false, "0.25" },
            { 0.5f, true, 0.0f, false, "0.5" },        { 1.0f, true, 0.0f, false, "1" },
            { 0.75f, true, 1.0f, false, "0.75, hovered" }, { 0.25f, true, 0.0f, true, "bipolar 0.25" },
            { 0.8f, true, 0.0f, true, "bipolar 0.8" }, { 0.6f, false, 0.0f, false, "disabled 0.6" },
        };

        auto row = area;
        const auto accent = QuelvoraDesign::colour (QuelvoraDesign::accentPrimary);

        for (const auto& k : knobs)
            QuelvoraDesign::drawSculptedKnob (g, cell (g, row, 110, k.label).reduced (8, 4).toFloat(), k.proportion, startAngle, endAngle,
                                              accent, k.enabled, k.emphasis, k.bipolar);
    }

    void drawScrollbars (juce::Graphics& g, juce::Rectangle<int> area)
    {
        const struct { bool hover, drag; const char* label; } states[] = {
            { false, false, "idle" }, { true, false, "hover" }, { true, true, "drag" },
        };

        auto row = area;

        // A vertical bar as a list's scroll bar: 12 wide, its thumb at a third.
        for (const auto& s : states)
        {
            // Taking 26 from both sides of a 70 wide cell leaves 18, enough for the 12 wide bar,
            // which keeps to the left edge.
            auto box = cell (g, row, 70, s.label).reduced (26, 4);
            const auto bar = box.withWidth (12).toFloat();
            // The thumb is cut from the whole bar, not from the track, which is inset by 1. With a
            // height of 100 it runs from 30 to 60: trimming moves its top, then withHeight
            // replaces the 70 that remain.
            QuelvoraDesign::drawModernScrollbar (g, bar.reduced (1.0f), bar.withTrimmedTop (bar.getHeight() * 0.3f).withHeight (bar.getHeight() * 0.3f),
                                                 true, s.hover, s.drag, {});
        }

        row.removeFromLeft (20);

        for (const auto& s : states)
        {
            auto box = cell (g, row, 200, juce::String ("horizontal, ") + s.label).reduced (10, 0);
            const auto bar = box.withSizeKeepingCentre (box.getWidth(), 12).toFloat();
            // The same steps along the width: a bar 180 wide has a thumb that starts at 72 and is
            // 63 long. The false after the thumb marks the bar as horizontal.
            QuelvoraDesign::drawModernScrollbar (g, bar.reduced (1.0f), bar.withTrimmedLeft (bar.getWidth() * 0.4f).withWidth (bar.getWidth() * 0.35f),
                                                 false, s.hover, s.drag, {});
        }
    }

    const quelvora::gallery::Section knobs { 400, "Sculpted knobs", 120, drawKnobs };
    const quelvora::gallery::Section scrollbars { 500, "Scroll bars: idle, hover, drag", 130, drawScrollbars };
}
