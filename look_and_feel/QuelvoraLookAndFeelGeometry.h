/** The layout arithmetic of the main look-and-feel's painters, as plain functions a test can reach
    without a window: button text areas and line counts, the capitals shift, popup-menu sizes, the
    tooltip placement and the popup reveal's progress. */
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quelvora::lookandfeel
{
    /** The horizontal inset of a text button's label for a button of this height. */
    int buttonTextInset (int buttonHeight);

    /** The area a text button's label is fitted into, in the button's local coordinates. */
    juce::Rectangle<int> buttonTextArea (juce::Rectangle<int> localBounds);

    /** How many lines a label may use: 1, or with wrapping as many font heights as fit (1..3). */
    int buttonTextLines (int areaHeight, float fontHeight, bool wrap);

    /** How far a label in capitals (at least one letter A to Z, nothing lower-case) sits higher. */
    int capitalsShift (const juce::String& text, const juce::Font& font);

    /** The width of a popup-menu row for a text of this measured width. */
    int idealPopupMenuItemWidth (float textWidth);

    /** Where a tooltip of the given size goes for a mouse at position inside the parent area: left of
        the mouse in the right half, below it in the upper half, kept inside the parent. */
    juce::Rectangle<int> tooltipPlacement (juce::Point<int> size, juce::Point<int> mouse, juce::Rectangle<int> parent);

    /** The popup reveal at a moment: the uncovered fraction of the menu, the alpha of the accent line at
        its edge, and whether the reveal is over. */
    struct RevealState
    {
        float reveal = 0.32f;
        float lineAlpha = 0.45f;
        bool finished = false;
    };

    /** elapsedMs since the first paint; startedAtMs is the first paint's time (0 or less: not painted). */
    RevealState revealState (double startedAtMs, double nowMs);

    /** How long the reveal runs, in milliseconds. */
    constexpr double revealDurationMs = 120.0;

    /** The turn of an indeterminate circular progress bar and the sweep of its arc. */
    constexpr juce::uint32 circularProgressPeriodMs = 1400;
    constexpr float circularProgressSweep = 1.9477875f;

    /** The run of an indeterminate linear progress bar's segment across the bar. */
    constexpr juce::uint32 linearProgressPeriodMs = 1600;
    constexpr float linearProgressSegment = 0.32f;

    /** Where an indeterminate circular bar's arc starts at a millisecond counter value, in radians. */
    float indeterminateArcStart (juce::uint32 counterMs);

    /** An indeterminate linear bar's moving segment inside the inner area at a millisecond counter value. */
    juce::Rectangle<float> indeterminateSegment (juce::Rectangle<float> inner, juce::uint32 counterMs);
}

namespace quelvora::lookandfeel::detail
{
    /** The one-entry size cache of tooltips, shared by every instance for the process lifetime. */
    struct TooltipSizeCache
    {
        juce::String text;
        float fontHeight = 0.0f;
        juce::Point<int> size;
    };

    TooltipSizeCache& tooltipSizeCache();
}
