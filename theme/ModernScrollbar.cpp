// QuelvoraDesign::drawModernScrollbar: a slim rounded rail narrower than the scroll bar's box and a
// slim thumb with a diagonal gradient, a border and a highlight line; lit while hovered or dragged.
#include "theme/DesignPainting.h"

namespace
{
    /** The thumb's look in one of its three states. */
    struct ThumbState
    {
        // Alpha at the thumb's top-left corner; the later gradient stops are fractions of it, down
        // to 0.72.
        float alpha;
        float shadowOpacity;   ///< 0: no shadow and no glow
        float glowIntensity;
        // drawThemeGlow holds this to 1..5; the idle 0 is never passed on, as the glow is skipped
        // in that state.
        int glowSize;
        float borderThickness;
        float borderAlpha;
        bool borderGlow;
        float highlightAlpha;
    };

    constexpr ThumbState dragging { 0.58f, 0.46f, 0.12f, 3, 1.0f, 0.34f, true, 0.13f };
    constexpr ThumbState hovered { 0.46f, 0.3f, 0.075f, 2, 0.8f, 0.27f, false, 0.095f };
    constexpr ThumbState idle { 0.32f, 0.0f, 0.0f, 0, 0.8f, 0.19f, false, 0.055f };

    constexpr float smallestBar = 3.0f;
    constexpr float largestBar = 6.0f;
    constexpr float shortestHighlightedThumb = 10.0f;

    /** r narrowed across the bar to the given thickness and centred on its own extent. */
    juce::Rectangle<float> narrowedAcross (juce::Rectangle<float> r, float thickness, bool vertical)
    {
        // Example: a vertical track at x = 100 and 12 wide, narrowed to 6, starts at x = 103.
        return vertical ? r.withX (r.getX() + (r.getWidth() - thickness) / 2.0f).withWidth (thickness)
                        : r.withY (r.getY() + (r.getHeight() - thickness) / 2.0f).withHeight (thickness);
    }
}

void QuelvoraDesign::drawModernScrollbar (juce::Graphics& g, juce::Rectangle<float> track, juce::Rectangle<float> thumb,
                                          bool vertical, bool hover, bool drag, juce::Colour colour)
{
    using namespace quelvora::design;

    // The bar draws its own outline: surfaces painted inside it add none unless the profile asks.
    const ControlOutlineScope controlPainting;

    if (track.getWidth() <= 0.0f || track.getHeight() <= 0.0f || thumb.getWidth() <= 0.0f || thumb.getHeight() <= 0.0f)
        return;

    if (colour.isTransparent())
        colour = QuelvoraDesign::colour (accentPrimary);

    // k runs from 0.34 at zero depth to 1 at full depth, so rail and thumb keep some shading even
    // when the profile is flat.
    const auto k = 0.66f * appearanceProfile().depth + 0.34f;
    const auto light = palette().isLight;
    const auto across = vertical ? track.getWidth() : track.getHeight();

    // A track 10 wide gets a rail of 5.8; at 12 the 6.96 is held to 6, and at 4 the 2.32 is raised
    // to 3.
    const auto rail = narrowedAcross (track, juce::jlimit (smallestBar, largestBar, 0.58f * across), vertical);
    const auto railRadius = std::min (rail.getWidth(), rail.getHeight()) / 2.0f;
    const auto base = QuelvoraDesign::colour (fieldBackground).interpolatedWith (colour, 0.07f);
    // The shading runs across the rail's thickness: left to right when vertical, top to bottom
    // when horizontal.
    const auto railEnd = vertical ? rail.getTopRight() : rail.getBottomLeft();

    juce::ColourGradient railFill (base.brighter (0.08f * k).withAlpha (light ? 0.18f : 0.16f), rail.getTopLeft(),
                                   base.darker (0.16f * k).withAlpha (light ? 0.1f : 0.12f), railEnd, false);
    railFill.addColour (0.52, colour.withAlpha (light ? 0.075f : 0.055f));
    g.setGradientFill (railFill);
    g.fillRoundedRectangle (rail, railRadius);

    // The scope held above makes outlinesAllowed false unless the profile sets outlinedControls,
    // so this border and the thumb's, with its halo, appear only in that case.
    drawGradientBorder (g, rail, railRadius, QuelvoraDesign::colour (outline).interpolatedWith (colour, 0.16f), 0.75f, 0.2f, false);

    // The thumb's thickness comes from the track too, not from the thumb's own box. Clipping to
    // the track trims a thumb pushed past an end, and one wholly outside leaves just the rail.
    const auto visible = narrowedAcross (thumb, juce::jlimit (smallestBar, largestBar, 0.5f * across), vertical).getIntersection (track);

    if (visible.getWidth() <= 0.0f || visible.getHeight() <= 0.0f)
        return;

    const auto r = std::min (visible.getWidth(), visible.getHeight()) / 2.0f;
    const auto& state = drag ? dragging : (hover ? hovered : idle);

    // Shadow and glow come before the fill, so the thumb's translucent body is laid over them.
    if (drag || hover)
    {
        drawSoftShadow (g, visible, r, state.shadowOpacity, 5, { 0, 1 });
        drawThemeGlow (g, visible, colour, state.glowIntensity, r, state.glowSize, -1.0f);
    }

    const auto a = state.alpha;
    juce::ColourGradient fill (colour.brighter (0.34f * k).withAlpha (a), visible.getTopLeft(),
                               colour.darker (0.42f * k).withAlpha (0.72f * a), visible.getBottomRight(), false);
    fill.addColour (0.44, colour.brighter (0.08f * k).withAlpha (0.96f * a));
    fill.addColour (0.78, colour.darker (0.18f * k).withAlpha (0.82f * a));
    g.setGradientFill (fill);
    g.fillRoundedRectangle (visible, r);

    drawGradientBorder (g, visible, r, colour.brighter (0.14f), state.borderThickness, state.borderAlpha, state.borderGlow);

    const auto length = vertical ? visible.getHeight() : visible.getWidth();

    // The line stops r short of both ends to stay clear of the rounding. With r at most 3, a thumb
    // longer than 10 leaves more than 4 for it.
    if (length > shortestHighlightedThumb)
    {
        g.setColour (juce::Colours::white.withAlpha (state.highlightAlpha));

        if (vertical)
            g.drawLine (visible.getX() + 1.0f, visible.getY() + r, visible.getX() + 1.0f, visible.getBottom() - r, 0.7f);
        else
            g.drawLine (visible.getX() + r, visible.getY() + 1.0f, visible.getRight() - r, visible.getY() + 1.0f, 0.7f);
    }
}
