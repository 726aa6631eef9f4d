/*
 * Builds a two-colour emblem as paths in grid units and paints it over a shaded, outlined square
 * in the theme's colours. draw works out the square, the colours and one transform from grid to
 * pixels, then takes the paths from emblemOf and fills them through that transform. Size and theme
 * enter only in draw, never in the emblem's geometry. Both sides rely on the 24-unit grid, so
 * changing its extent means changing the coordinates, the scale and the stroke width together.
 */
#include "painters/QuelvoraToolIdentity.h"

#include "painters/GridPaths.h"
#include "theme/QuelvoraDesign.h"
#include "theme/ThemeManager.h"

#include <cmath>

namespace
{
    using namespace quelvora::gridpaths;

    /** The four paths of an emblem, in grid units; drawn ink fill, ink stroke, mark fill, mark stroke. */
    struct Emblem
    {
        // Filled and stroked parts stay apart because draw must first turn the stroked ones into
        // outlines; ink and mark stay apart because each takes its own colour. A path left empty
        // paints nothing, and only the speech bubble uses markStroke.
        juce::Path inkStroke, inkFill, markFill, markStroke;
    };

    Emblem emblemOf (QuelvoraToolIdentity::Kind kind)
    {
        Emblem e;

        switch (kind)
        {
            case QuelvoraToolIdentity::stepGrid:
            {
                // Five of the twelve cells are solid, the rest outlined; rows and columns count
                // from 0. The last column starts at 2.4 + 5.2 * 3 = 18 and ends at 21.6, inside
                // the grid.
                const auto isMark = [] (int r, int c) { return (r == 0 && (c == 0 || c == 2)) || (r == 1 && c == 1) || (r == 2 && (c == 0 || c == 3)); };
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 4; ++c)
                        rrect (isMark (r, c) ? e.markFill : e.inkStroke, 2.4f + 5.2f * (float) c, 3.4f + 6.2f * (float) r, 3.6f, 4.4f, 1.0f);
                break;
            }

            case QuelvoraToolIdentity::panelSteps:
                rrect (e.inkStroke, 2.5f, 3, 19, 18, 2.5f);
                line (e.inkStroke, 6.5f, 3, 6.5f, 21);
                line (e.inkStroke, 2.5f, 9, 6.5f, 9);
                line (e.inkStroke, 2.5f, 15, 6.5f, 15);
                // The three solid steps climb 4.4 units each and stay between the divider at 6.5
                // and the frame's right edge at 21.5.
                rrect (e.markFill, 8.5f, 15.2f, 4.6f, 2.6f, 1.2f);
                rrect (e.markFill, 12.4f, 10.8f, 4.2f, 2.6f, 1.2f);
                rrect (e.markFill, 15.8f, 6.4f, 4.2f, 2.6f, 1.2f);
                break;

            case QuelvoraToolIdentity::clipRows:
                rrect (e.inkStroke, 11.5f, 4.5f, 10, 3.6f, 1.4f);
                rrect (e.inkStroke, 2.5f, 10.2f, 5, 3.6f, 1.4f);
                rrect (e.inkStroke, 5.5f, 15.9f, 11, 3.6f, 1.4f);
                line (e.inkStroke, 18.5f, 10.2f, 18.5f, 21.5f);
                poly (e.inkFill, { { 16.6f, 10.2f }, { 20.4f, 10.2f }, { 18.5f, 12.6f } }, true);
                // Each solid clip leaves a gap of one unit to the outlined clip in its row: in the
                // top row 2.5 to 10.5, then 11.5 to 21.5.
                rrect (e.markFill, 2.5f, 4.5f, 8, 3.6f, 1.4f);
                rrect (e.markFill, 8.5f, 10.2f, 8, 3.6f, 1.4f);
                break;

            case QuelvoraToolIdentity::signalChain:
                line (e.inkStroke, 1.5f, 12, 4.5f, 12);
                line (e.inkStroke, 10.5f, 12, 13.5f, 12);
                line (e.inkStroke, 19.5f, 12, 22.5f, 12);
                line (e.inkStroke, 7.5f, 10, 7.5f, 14);
                rrect (e.inkStroke, 4.5f, 7.5f, 6, 9, 2);
                rrect (e.markFill, 13.5f, 7.5f, 6, 9, 2);
                break;

            case QuelvoraToolIdentity::waveOverClips:
            {
                // Offsets from the wave's centre line at y = 6, four large swings and then six
                // smaller ones. The start point has no entry, hence d[j - 1], and the table must
                // hold one value for each step of the loop.
                const float d[] = { 2.2f, -2.2f, 2.2f, -2.2f, 1.32f, -1.32f, 1.32f, -1.32f, 1.32f, -1.32f };
                e.inkStroke.startNewSubPath (2.5f, 6);
                for (int j = 1; j <= 10; ++j)
                    e.inkStroke.lineTo (2.5f + 1.9f * (float) j, 6 + d[j - 1]);
                rrect (e.inkStroke, 15.5f, 11, 6, 3.4f, 1.5f);
                rrect (e.inkStroke, 2.5f, 17, 7, 3.4f, 1.5f);
                rrect (e.markFill, 2.5f, 11, 12, 3.4f, 1.5f);
                rrect (e.markFill, 10.5f, 17, 11, 3.4f, 1.5f);
                break;
            }

            case QuelvoraToolIdentity::speechBubble:
                poly (e.inkStroke, { { 6, 18 }, { 6, 21.5f }, { 10, 18 } }, false);
                rrect (e.inkStroke, 2, 3, 20, 15, 4.5f);
                line (e.inkStroke, 6, 8, 13, 8);
                e.markStroke.startNewSubPath (6, 13);
                for (int j = 1; j <= 6; ++j)
                    e.markStroke.lineTo (6 + 2.1f * (float) j, j % 2 == 1 ? 10.4f : 15.6f);
                break;

            case QuelvoraToolIdentity::beamedNotes:
                line (e.inkStroke, 9.2f, 17.6f, 9.2f, 5.5f);
                line (e.inkStroke, 19.2f, 15.6f, 19.2f, 3.5f);
                e.inkFill.addEllipse (3.5f, 15.5f, 6, 4.6f);
                e.inkFill.addEllipse (13.5f, 13.5f, 6, 4.6f);
                poly (e.markFill, { { 9.2f, 5.5f }, { 19.2f, 3.5f }, { 19.2f, 6.4f }, { 9.2f, 8.4f } }, true);
                break;

            case QuelvoraToolIdentity::gauge:
            {
                // JUCE measures these angles in radians clockwise from twelve o'clock, so the dial
                // reaches about 120 degrees to either side and stays open at the bottom.
                e.inkStroke.addCentredArc (12, 15, 9, 9, 0, -2.1f, 2.1f, true);
                line (e.inkStroke, 5, 20.5f, 19, 20.5f);
                line (e.inkStroke, 17.5f, 6.8f, 18.6f, 5.6f);
                e.inkFill.addEllipse (10.2f, 13.2f, 3.6f, 3.6f);
                // The needle is built upright in a path of its own, because applyTransform turns
                // everything a path holds. It rotates about (12, 15), the centre of both the dial
                // and the hub.
                juce::Path needle;
                rrect (needle, 11.1f, 6, 1.8f, 9, 0.9f);
                needle.applyTransform (juce::AffineTransform::rotation (0.55f, 12, 15));
                e.markFill.addPath (needle);
                break;
            }

            case QuelvoraToolIdentity::splitter:
                line (e.inkStroke, 2, 12, 7, 12);
                line (e.inkStroke, 7, 12, 11, 5.5f);
                line (e.inkStroke, 7, 12, 11, 12);
                line (e.inkStroke, 7, 12, 11, 18.5f);
                rrect (e.inkStroke, 12, 3.5f, 9.5f, 4, 1.8f);
                rrect (e.inkStroke, 12, 16.5f, 9.5f, 4, 1.8f);
                rrect (e.markFill, 12, 10, 9.5f, 4, 1.8f);
                break;

            case QuelvoraToolIdentity::waveIntoBars:
                // A zigzag that dies away: the swing is 4 units times 1 - 0.12 * j, so the first
                // point lies 3.52 above the centre line and the fifth only 1.6.
                e.inkStroke.startNewSubPath (2, 12);
                for (int j = 1; j <= 5; ++j)
                    e.inkStroke.lineTo (2 + 1.6f * (float) j, 12 + (1 - 0.12f * (float) j) * (j % 2 == 1 ? -4.0f : 4.0f));
                line (e.inkStroke, 11, 12, 14, 12);
                line (e.inkStroke, 12.6f, 10.4f, 14, 12);
                line (e.inkStroke, 12.6f, 13.6f, 14, 12);
                rrect (e.markFill, 15.5f, 6, 6, 3, 1.3f);
                rrect (e.markFill, 15.5f, 11, 4, 3, 1.3f);
                rrect (e.markFill, 17.5f, 16, 4, 3, 1.3f);
                break;

            case QuelvoraToolIdentity::faders:
            // Shares the faders' case so that a number outside the enum, negative ones included,
            // still yields an emblem.
            default:
            {
                // Knob centres, one for each x of the loop below; the first knob spans y 6.2 to
                // 9.8.
                const float knobs[] = { 8, 14, 8 };
                int i = 0;
                for (const auto x : { 6.0f, 12.0f, 18.0f })
                {
                    line (e.inkStroke, x, 3, x, 21);
                    rrect (e.markFill, x - 2.6f, knobs[i++] - 1.8f, 5.2f, 3.6f, 1.4f);
                }
                break;
            }
        }

        return e;
    }
}

void QuelvoraToolIdentity::draw (juce::Graphics& g, juce::Rectangle<float> area, Kind kind)
{
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    // Gives the caller back its own colour and fill on return.
    juce::Graphics::ScopedSaveState saved (g);

    const auto& palette = ThemeManager::instance().effectivePalette;
    const auto light = palette.isLight;
    const auto accent = QuelvoraDesign::colour (QuelvoraDesign::accentPrimary);

    // The badge is inset by half a pixel on every side of the centred square, which makes it one
    // pixel smaller than w. An area of 60 by 41 gives w = 41, left = x + 10 and b = 40.
    const auto w = std::min (area.getWidth(), area.getHeight());
    const auto left = area.getX() + (area.getWidth() - w) / 2.0f + 0.5f;
    const auto top = area.getY() + (area.getHeight() - w) / 2.0f + 0.5f;
    const auto b = std::max (0.0f, w - 1.0f);
    const auto corner = 0.22f * w;

    // The face is the raised surface tinted with the accent, more strongly in dark themes; the
    // gradient below is shaded from this one colour.
    const auto m = QuelvoraDesign::colour (QuelvoraDesign::surfaceRaised).interpolatedWith (accent, light ? 0.10f : 0.17f).darker (light ? 0.0f : 0.1f);
    g.setGradientFill (juce::ColourGradient (m.brighter (light ? 0.02f : 0.06f), left, top, m.darker (light ? 0.03f : 0.12f), left, top + b, false));
    g.fillRoundedRectangle (left, top, b, b, corner);

    g.setColour (accent.withAlpha (light ? 0.38f : 0.42f));
    // The one-pixel line is centred on its path, so moving the path in by half a pixel keeps the
    // outer edge of the border on the edge of the fill.
    g.drawRoundedRectangle (left + 0.5f, top + 0.5f, std::max (0.0f, b - 1.0f), std::max (0.0f, b - 1.0f), corner, 1.0f);

    const auto ink = QuelvoraDesign::colour (QuelvoraDesign::textPrimary).interpolatedWith (accent, 0.18f).withAlpha (0.92f);
    const auto mark = light ? accent.darker (0.22f) : accent.brighter (0.28f);

    // A fifth of the badge is left free on each side. With b = 40 the emblem is 24 pixels wide, so
    // one grid unit is one pixel; with b = 80 it is 48 pixels wide and a unit is two.
    const auto size = b - 2.0f * (0.2f * b);
    const auto transform = juce::AffineTransform::scale (size / 24.0f).translated (left + 0.2f * b, top + 0.2f * b);
    // The line width follows the badge only within limits: w = 41 gives 1.64 pixels, w = 81 would
    // give 3.24 and is held at 2.3. The division below is skipped for tiny emblems, where size may
    // be zero.
    const auto pixels = juce::jlimit (1.4f, 2.3f, 0.04f * w);

    // The strokes are built in grid units and then placed, so they land `pixels` wide.
    const auto stroke = roundStroke (size > 1.0f ? 24.0f * pixels / size : 24.0f * pixels);
    const auto emblem = emblemOf (kind);

    // Widens a path in grid units; the transform then scales the outline, thickness included.
    const auto strokeOf = [&stroke] (const juce::Path& p)
    {
        juce::Path outline;
        stroke.createStrokedPath (outline, p);
        return outline;
    };

    g.setColour (ink);
    g.fillPath (emblem.inkFill, transform);
    g.fillPath (strokeOf (emblem.inkStroke), transform);
    g.setColour (mark);
    g.fillPath (emblem.markFill, transform);
    g.fillPath (strokeOf (emblem.markStroke), transform);
}
