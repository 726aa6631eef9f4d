/*
 * Draws the small shared pieces of the interface straight into a juce::Graphics: line glyphs,
 * sunken wells, power toggles, engraved titles and badges. Glyphs are described in a unit square;
 * drawGlyph fits that square into the target area, buildGlyph fills the solid parts and collects
 * the outline, and drawGlyph strokes the outline unless buildGlyph has dealt with it. The other
 * functions paint in layers from back to front, so the order of their calls decides what stays
 * visible. Colours come from the theme manager's current palette at each call, and no drawing
 * state is kept between calls.
 */
#include "painters/ChromePrimitives.h"

#include "painters/GridPaths.h"

#include "theme/QuelvoraDesign.h"
#include "theme/QuelvoraThemePalette.h"
#include "theme/ThemeManager.h"

#include <cmath>
#include <initializer_list>
#include <vector>

namespace quelvora::chrome
{
    namespace
    {
        bool lightTheme() { return ThemeManager::instance().effectivePalette.isLight; }

        using quelvora::gridpaths::roundStroke;

        /** Builds glyph shapes in the unit square of the glyph: (a, b) is (ox + a u, oy + b u). */
        struct GlyphPen
        {
            // ox and oy are where the unit square's top left corner lands, u is the length of its
            // side. One scale serves both axes, so circles stay round in an oblong area.
            float ox, oy, u;

            juce::Point<float> at (float a, float b) const { return { ox + a * u, oy + b * u }; }

            // The loop glyph carries on from the end of such a line with quadraticTo, so the
            // path's current position has to be left at (c, d).
            void line (juce::Path& p, float a, float b, float c, float d) const
            {
                const auto from = at (a, b), to = at (c, d);
                quelvora::gridpaths::line (p, from.x, from.y, to.x, to.y);
            }

            void poly (juce::Path& p, std::initializer_list<juce::Point<float>> points, bool closed) const
            {
                std::vector<juce::Point<float>> placed;
                for (const auto& q : points)
                    placed.push_back (at (q.x, q.y));
                quelvora::gridpaths::poly (p, placed, closed);
            }

            // Only the corner goes through at(); sizes and the corner radius are scaled by u
            // alone, since adding the origin to a length would distort it.
            void rrect (juce::Path& p, float x, float y, float w, float h, float r) const
            {
                const auto o = at (x, y);
                p.addRoundedRectangle (o.x, o.y, w * u, h * u, r * u);
            }

            void ellipse (juce::Path& p, float x, float y, float w, float h) const
            {
                const auto o = at (x, y);
                p.addEllipse (o.x, o.y, w * u, h * u);
            }

            // w and h are full widths, not radii, unlike the rx and ry of arc().
            void centredEllipse (juce::Path& p, float cx, float cy, float w, float h) const
            {
                ellipse (p, cx - w / 2.0f, cy - h / 2.0f, w, h);
            }

            // The diameter comes before the centre: dot (p, 0.1, 0.3, 0.2) is 0.1 wide and centred
            // on (0.3, 0.2).
            void dot (juce::Path& p, float d, float a, float b) const { centredEllipse (p, a, b, d, d); }

            // Angles are in radians, clockwise from twelve o'clock, as JUCE counts them. The final
            // true starts a new sub-path, so no line joins the arc to what the path already holds.
            void arc (juce::Path& p, float cx, float cy, float rx, float ry, float from, float to) const
            {
                const auto c = at (cx, cy);
                p.addCentredArc (c.x, c.y, rx * u, ry * u, 0.0f, from, to, true);
            }

            void star (juce::Path& p, float cx, float cy, float inner, float outer) const
            {
                p.addStar (at (cx, cy), 5, inner * u, outer * u, 0.0f);
            }

            // Four tips lie r from the centre, and each side uses the centre as its control point,
            // which bends it inwards. Halfway along the first side the curve is only 0.25 r right
            // of and 0.25 r above the centre.
            void sparkle (juce::Path& p, float cx, float cy, float r) const
            {
                const auto c = at (cx, cy);
                const auto rr = r * u;
                p.startNewSubPath (c.x, c.y - rr);
                p.quadraticTo (c, { c.x + rr, c.y });
                p.quadraticTo (c, { c.x, c.y + rr });
                p.quadraticTo (c, { c.x - rr, c.y });
                p.quadraticTo (c, { c.x, c.y - rr });
                p.closeSubPath();
            }

            void triangle (juce::Path& p, juce::Point<float> a, juce::Point<float> b, juce::Point<float> c) const
            {
                poly (p, { a, b, c }, true);
            }

            // The left part of the top edge sits at 0.16 and slopes down to 0.28 between x 0.38
            // and 0.48, which forms the tab. Three glyphs share this outline and place their
            // contents below the slope.
            void folder (juce::Path& p) const
            {
                poly (p, { { 0.02f, 0.86f }, { 0.02f, 0.16f }, { 0.38f, 0.16f }, { 0.48f, 0.28f }, { 0.98f, 0.28f }, { 0.98f, 0.86f } }, true);
            }

            // Left open, so that no stroke crosses the top where the arrows of the two tray glyphs
            // pass.
            void tray (juce::Path& p) const
            {
                poly (p, { { 0.08f, 0.58f }, { 0.08f, 0.90f }, { 0.92f, 0.90f }, { 0.92f, 0.58f } }, false);
            }
        };

        /** Builds one glyph: filled parts are filled at once; returns false when the glyph has stroked its
            own main path (or has none to stroke). */
        bool buildGlyph (juce::Graphics& g, Glyph glyph, const GlyphPen& q, juce::Path& main, const juce::PathStrokeType& stroke,
                         juce::Colour colour, float strokeWidth)
        {
            // Fills with whatever colour the context holds. A case that changes the colour must
            // set it back before it returns, as drawGlyph strokes with the same context.
            const auto fill = [&g] (const juce::Path& p) { g.fillPath (p); };

            switch (glyph)
            {
                case glyphMonitor:
                    q.rrect (main, 0, 0.10f, 1, 0.58f, 0.08f);
                    q.line (main, 0.38f, 0.68f, 0.32f, 0.88f);
                    q.line (main, 0.62f, 0.68f, 0.68f, 0.88f);
                    q.line (main, 0.24f, 0.90f, 0.76f, 0.90f);
                    return true;

                case glyphCompass:
                {
                    // The two triangles share the base from x 0.4 to 0.6 at half height and
                    // together make a diamond-shaped needle.
                    juce::Path a, b;
                    q.triangle (a, { 0.5f, 0.18f }, { 0.6f, 0.5f }, { 0.4f, 0.5f });
                    fill (a);
                    q.triangle (b, { 0.5f, 0.82f }, { 0.6f, 0.5f }, { 0.4f, 0.5f });
                    fill (b);
                    q.ellipse (main, 0, 0, 1, 1);
                    return true;
                }

                case glyphPerson:
                    q.ellipse (main, 0.32f, 0.08f, 0.36f, 0.36f);
                    main.startNewSubPath (q.at (0.12f, 0.92f));
                    main.cubicTo (q.at (0.14f, 0.55f), q.at (0.86f, 0.55f), q.at (0.88f, 0.92f));
                    return true;

                case glyphSparkles:
                {
                    // Both shapes are solid and main stays empty, hence the false.
                    juce::Path a, b;
                    q.sparkle (a, 0.4f, 0.56f, 0.4f);
                    fill (a);
                    q.sparkle (b, 0.8f, 0.2f, 0.18f);
                    fill (b);
                    return false;
                }

                case glyphBox:
                    q.rrect (main, 0.06f, 0.26f, 0.88f, 0.66f, 0.06f);
                    q.line (main, 0.06f, 0.26f, 0.22f, 0.08f);
                    q.line (main, 0.22f, 0.08f, 0.78f, 0.08f);
                    q.line (main, 0.78f, 0.08f, 0.94f, 0.26f);
                    q.line (main, 0.40f, 0.26f, 0.40f, 0.48f);
                    q.line (main, 0.60f, 0.26f, 0.60f, 0.48f);
                    q.line (main, 0.40f, 0.48f, 0.60f, 0.48f);
                    return true;

                case glyphStarOutline:
                    q.star (main, 0.5f, 0.5f, 0.21f, 0.5f);
                    // Already stroked here, so the result must be false: a second stroke would
                    // make a translucent colour denser.
                    g.strokePath (main, stroke);
                    return false;

                case glyphFolderStar:
                {
                    q.folder (main);
                    // The outline goes down before the star, so the star lies on top wherever the
                    // two touch.
                    g.strokePath (main, stroke);
                    juce::Path s;
                    q.star (s, 0.5f, 0.58f, 0.09f, 0.21f);
                    fill (s);
                    return false;
                }

                case glyphDrum:
                    q.ellipse (main, 0.04f, 0.22f, 0.92f, 0.26f);
                    q.line (main, 0.04f, 0.35f, 0.04f, 0.76f);
                    q.line (main, 0.96f, 0.35f, 0.96f, 0.76f);
                    main.startNewSubPath (q.at (0.04f, 0.76f));
                    main.quadraticTo (q.at (0.5f, 0.98f), q.at (0.96f, 0.76f));
                    q.line (main, 0.22f, 0.04f, 0.42f, 0.30f);
                    q.line (main, 0.80f, 0.04f, 0.60f, 0.30f);
                    return true;

                case glyphKeyboard:
                    // Each solid key is centred on a divider and ends at 0.12 + 0.43 = 0.55,
                    // exactly where the divider lines below begin.
                    for (const auto c : { 0.25f, 0.5f, 0.75f })
                    {
                        juce::Path key;
                        const auto o = q.at (c - 0.06f, 0.12f);
                        key.addRectangle (o.x, o.y, 0.12f * q.u, 0.43f * q.u);
                        fill (key);
                    }
                    q.rrect (main, 0, 0.12f, 1, 0.76f, 0.06f);
                    for (const auto c : { 0.25f, 0.5f, 0.75f })
                        q.line (main, c, 0.55f, c, 0.88f);
                    return true;

                case glyphMicrophone:
                    q.rrect (main, 0.34f, 0, 0.32f, 0.58f, 0.16f);
                    main.startNewSubPath (q.at (0.18f, 0.42f));
                    main.cubicTo (q.at (0.18f, 0.84f), q.at (0.82f, 0.84f), q.at (0.82f, 0.42f));
                    q.line (main, 0.5f, 0.76f, 0.5f, 0.96f);
                    q.line (main, 0.32f, 0.96f, 0.68f, 0.96f);
                    return true;

                case glyphCircularArrow:
                {
                    // Runs clockwise from 36 to 315 degrees, leaving the gap at the top.
                    q.arc (main, 0.5f, 0.5f, 0.4f, 0.312f, 0.6283185f, 5.4977875f);
                    g.strokePath (main, stroke);
                    // The head's anchor is a fixed point, not derived from the arc. The arc ends
                    // at x = 0.5 + 0.4 sin 315° = 0.217 and y = 0.5 - 0.312 cos 315° = 0.279,
                    // within 0.002 of it, so a change to the arc's radii or end angle needs a new
                    // anchor too.
                    const juce::Point<float> a (0.2171574f, 0.28079683f);
                    juce::Path head;
                    q.triangle (head, a + juce::Point<float> (-0.02f, -0.2f), a + juce::Point<float> (0.2f, -0.02f), a + juce::Point<float> (-0.04f, 0.1f));
                    fill (head);
                    return false;
                }

                case glyphLightning:
                {
                    juce::Path bolt;
                    q.poly (bolt, { { 0.6f, 0 }, { 0.16f, 0.58f }, { 0.48f, 0.58f }, { 0.38f, 1 }, { 0.84f, 0.4f }, { 0.52f, 0.4f } }, true);
                    fill (bolt);
                    return false;
                }

                case glyphMagicWand:
                {
                    juce::Path s, d1, d2;
                    q.star (s, 0.74f, 0.26f, 0.1f, 0.24f);
                    fill (s);
                    q.dot (d1, 0.1f, 0.3f, 0.2f);
                    fill (d1);
                    q.dot (d2, 0.08f, 0.88f, 0.66f);
                    fill (d2);
                    q.line (main, 0.1f, 0.92f, 0.62f, 0.4f);
                    return true;
                }

                case glyphRingDots:
                    for (const auto degrees : { 135.0f, 180.0f, 225.0f, 270.0f, 315.0f })
                    {
                        // These angles go through plain cosine and sine with y pointing down, so
                        // zero is at the right and 270 degrees at the top, unlike in arc(). The
                        // dots run from the lower left (0.31, 0.71) over the top (0.5, 0.25) to
                        // the upper right (0.69, 0.33).
                        const auto t = juce::degreesToRadians (degrees);
                        juce::Path d;
                        q.dot (d, 0.11f, 0.5f + 0.27f * std::cos (t), 0.52f + 0.27f * std::sin (t));
                        fill (d);
                    }
                    q.ellipse (main, 0.04f, 0.04f, 0.92f, 0.92f);
                    q.line (main, 0.42f, 0.10f, 0.58f, 0.10f);
                    return true;

                case glyphBarDot:
                {
                    juce::Path d;
                    q.dot (d, 0.12f, 0.8f, 0.5f);
                    fill (d);
                    q.rrect (main, 0, 0.24f, 1, 0.52f, 0.10f);
                    q.line (main, 0.12f, 0.5f, 0.52f, 0.5f);
                    return true;
                }

                case glyphFolderFilled:
                {
                    q.folder (main);
                    juce::Path inside;
                    const auto a = q.at (0.04f, 0.32f), b = q.at (0.96f, 0.84f);
                    inside.addRectangle (juce::Rectangle<float> (a, b));
                    // The wash is painted while the outline is still waiting in main, so the
                    // outline ends up over its edges.
                    g.setColour (colour.withAlpha (0.22f));
                    fill (inside);
                    // Back to the full colour, or drawGlyph would stroke the outline at 0.22
                    // alpha.
                    g.setColour (colour);
                    return true;
                }

                case glyphFolderUp:
                    q.folder (main);
                    // The shaft and both barbs meet at the tip (0.5, 0.44).
                    q.line (main, 0.5f, 0.78f, 0.5f, 0.44f);
                    q.line (main, 0.36f, 0.58f, 0.5f, 0.44f);
                    q.line (main, 0.5f, 0.44f, 0.64f, 0.58f);
                    return true;

                case glyphDocument:
                    // The slanted edge from (0.62, 0.02) to (0.86, 0.26) cuts off the corner; the
                    // next two lines join the same two points at a right angle and so draw the
                    // folded flap.
                    q.poly (main, { { 0.16f, 0.02f }, { 0.62f, 0.02f }, { 0.86f, 0.26f }, { 0.86f, 0.98f }, { 0.16f, 0.98f } }, true);
                    q.line (main, 0.62f, 0.02f, 0.62f, 0.26f);
                    q.line (main, 0.62f, 0.26f, 0.86f, 0.26f);
                    q.line (main, 0.30f, 0.52f, 0.72f, 0.52f);
                    q.line (main, 0.30f, 0.70f, 0.72f, 0.70f);
                    return true;

                case glyphFilm:
                {
                    juce::Path play;
                    q.triangle (play, { 0.4f, 0.36f }, { 0.4f, 0.64f }, { 0.62f, 0.5f });
                    fill (play);
                    q.rrect (main, 0, 0.14f, 1, 0.72f, 0.08f);
                    q.line (main, 0.22f, 0.14f, 0.22f, 0.86f);
                    q.line (main, 0.78f, 0.14f, 0.78f, 0.86f);
                    return true;
                }

                case glyphPicture:
                {
                    juce::Path sun;
                    q.dot (sun, 0.16f, 0.7f, 0.32f);
                    fill (sun);
                    q.rrect (main, 0, 0.12f, 1, 0.76f, 0.08f);
                    // Open, so the ridge gets no base line along the bottom of the frame.
                    q.poly (main, { { 0.06f, 0.80f }, { 0.38f, 0.48f }, { 0.58f, 0.66f }, { 0.72f, 0.54f }, { 0.94f, 0.78f } }, false);
                    return true;
                }

                case glyphNote:
                {
                    juce::Path head;
                    // The head spans x 0.17 to 0.51, which puts the stem at 0.5 on its right edge.
                    q.centredEllipse (head, 0.34f, 0.8f, 0.34f, 0.26f);
                    fill (head);
                    q.line (main, 0.5f, 0.78f, 0.5f, 0.06f);
                    main.startNewSubPath (q.at (0.5f, 0.06f));
                    main.quadraticTo (q.at (0.62f, 0.30f), q.at (0.86f, 0.34f));
                    return true;
                }

                case glyphHeart:
                    // Two cubics mirrored about x = 0.5: up the left side from the bottom tip to
                    // the notch at (0.5, 0.26), then back down the right. Control points such as
                    // -0.1 and 1.1 lie outside the unit square, but the curve itself stays inside,
                    // reaching about 0.15 at the left.
                    main.startNewSubPath (q.at (0.5f, 0.92f));
                    main.cubicTo (q.at (-0.1f, 0.5f), q.at (0.18f, -0.06f), q.at (0.5f, 0.26f));
                    main.cubicTo (q.at (0.82f, -0.06f), q.at (1.1f, 0.5f), q.at (0.5f, 0.92f));
                    return true;

                case glyphMagnifier:
                    q.ellipse (main, 0, 0, 0.68f, 0.68f);
                    // The handle starts 0.37 from the lens centre (0.34, 0.34), just beyond the
                    // radius of 0.34, so it doesn't run into the lens.
                    q.line (main, 0.6f, 0.6f, 0.96f, 0.96f);
                    return true;

                case glyphPlus:
                    q.line (main, 0.5f, 0.12f, 0.5f, 0.88f);
                    q.line (main, 0.12f, 0.5f, 0.88f, 0.5f);
                    return true;

                case glyphMinus:
                    q.line (main, 0.12f, 0.5f, 0.88f, 0.5f);
                    return true;

                case glyphEraser:
                    q.poly (main, { { 0.30f, 0.86f }, { 0.08f, 0.64f }, { 0.52f, 0.20f }, { 0.86f, 0.54f }, { 0.54f, 0.86f } }, true);
                    q.line (main, 0.30f, 0.42f, 0.64f, 0.76f);
                    q.line (main, 0.30f, 0.92f, 0.94f, 0.92f);
                    return true;

                case glyphArcArrow:
                {
                    // Runs clockwise from -99 to 225 degrees, a sweep of 324 degrees. The head
                    // sits at the start of this arc, while the circular arrow has its head at the
                    // end.
                    q.arc (main, 0.5f, 0.5f, 0.38f, 0.38f, -1.7278761f, 3.926991f);
                    g.strokePath (main, stroke);
                    // The pair is (sin, -cos) of the arc's start angle of -99 degrees, so scaled
                    // by the radius 0.38 it gives the start point, about (0.125, 0.559). Angle,
                    // radius and this vector have to change together.
                    const auto a = juce::Point<float> (0.5f, 0.5f) + juce::Point<float> (-0.987688303f, 0.156434566f) * 0.38f;
                    juce::Path head;
                    q.triangle (head, a + juce::Point<float> (-0.04f, -0.2f), a + juce::Point<float> (0.2f, 0), a + juce::Point<float> (-0.06f, 0.12f));
                    fill (head);
                    return false;
                }

                case glyphTrayIn:
                    q.tray (main);
                    // The tip is the lower end (0.5, 0.66), inside the tray. The tray-out glyph
                    // uses the same shaft but puts its barbs at the upper end (0.5, 0.06).
                    q.line (main, 0.5f, 0.06f, 0.5f, 0.66f);
                    q.line (main, 0.3f, 0.46f, 0.5f, 0.66f);
                    q.line (main, 0.5f, 0.66f, 0.7f, 0.46f);
                    return true;

                case glyphTrayOut:
                    q.tray (main);
                    q.line (main, 0.5f, 0.66f, 0.5f, 0.06f);
                    q.line (main, 0.3f, 0.26f, 0.5f, 0.06f);
                    q.line (main, 0.5f, 0.06f, 0.7f, 0.26f);
                    return true;

                case glyphStaff:
                {
                    for (const auto y : { 0.22f, 0.38f, 0.54f, 0.70f, 0.86f })
                        q.line (main, 0.04f, y, 0.96f, y);
                    // The five lines are thinner than the note: a stroke width of 2 gives 1.1
                    // here. They need their own stroke because drawGlyph applies a single width to
                    // all of main.
                    g.strokePath (main, juce::PathStrokeType (0.55f * strokeWidth));
                    // Without this the five lines would be stroked again at full width together
                    // with the stem.
                    main.clear();
                    juce::Path head;
                    q.centredEllipse (head, 0.4f, 0.7f, 0.26f, 0.18f);
                    fill (head);
                    q.line (main, 0.52f, 0.68f, 0.52f, 0.12f);
                    return true;
                }

                case glyphScissors:
                    q.ellipse (main, 0, 0.62f, 0.3f, 0.3f);
                    q.ellipse (main, 0.7f, 0.62f, 0.3f, 0.3f);
                    q.line (main, 0.24f, 0.66f, 0.80f, 0.06f);
                    q.line (main, 0.76f, 0.66f, 0.20f, 0.06f);
                    return true;

                case glyphTiles:
                    // Tiles of 0.4 starting at 0.06 and 0.54 leave a gap of 0.08 between them.
                    for (const auto& o : { juce::Point<float> (0.06f, 0.06f), { 0.54f, 0.06f }, { 0.06f, 0.54f }, { 0.54f, 0.54f } })
                        q.rrect (main, o.x, o.y, 0.4f, 0.4f, 0.08f);
                    return true;

                case glyphFaders:
                    // Each point holds a fader's column and the centre of its knob. The track
                    // breaks off 0.1 either side of the centre while the knob reaches only 0.08,
                    // because the knob is just an outline and a continuous track would show
                    // through. For 0.62 the track runs 0.04 to 0.52 and 0.72 to 0.96, around a
                    // knob from 0.54 to 0.70.
                    for (const auto& f : { juce::Point<float> (0.18f, 0.62f), { 0.50f, 0.30f }, { 0.82f, 0.50f } })
                    {
                        q.line (main, f.x, 0.04f, f.x, f.y - 0.1f);
                        q.line (main, f.x, f.y + 0.1f, f.x, 0.96f);
                        q.rrect (main, f.x - 0.11f, f.y - 0.08f, 0.22f, 0.16f, 0.05f);
                    }
                    return true;

                case glyphGauge:
                    // Sweeps 111.6 degrees to either side of the top. The needle below is about
                    // 0.41 long and so ends inside the radius of 0.46.
                    q.arc (main, 0.5f, 0.62f, 0.46f, 0.46f, -1.9477875f, 1.9477875f);
                    q.line (main, 0.5f, 0.62f, 0.76f, 0.30f);
                    q.ellipse (main, 0.44f, 0.56f, 0.12f, 0.12f);
                    return true;

                case glyphWave:
                    for (int k = 0; k <= 24; ++k)
                    {
                        const auto t = (float) k / 24.0f;
                        // Two full sine cycles under a half-sine envelope, which brings both ends
                        // to the middle line at 0.5. At k = 3, t is 0.125 and y is 0.5 - 0.42 *
                        // 0.383 * 1 = 0.34.
                        const auto point = q.at (t, 0.5f - 0.42f * std::sin (juce::MathConstants<float>::pi * t)
                                                             * std::sin (4.0f * juce::MathConstants<float>::pi * t));
                        if (k == 0)
                            main.startNewSubPath (point);
                        else
                            main.lineTo (point);
                    }
                    return true;

                case glyphLayers:
                    // Each diamond is 0.28 high but the next starts 0.26 lower, so neighbours
                    // overlap by 0.02 and the last one ends at 0.96.
                    for (const auto top : { 0.16f, 0.42f, 0.68f })
                    {
                        q.line (main, 0.06f, top + 0.14f, 0.5f, top);
                        q.line (main, 0.5f, top, 0.94f, top + 0.14f);
                        q.line (main, 0.94f, top + 0.14f, 0.5f, top + 0.28f);
                        q.line (main, 0.5f, top + 0.28f, 0.06f, top + 0.14f);
                    }
                    return true;

                case glyphLoop:
                {
                    // The loop is two separate open halves. Each begins with a short upright line,
                    // which quadraticTo and lineTo then continue round one corner and along the
                    // top or bottom.
                    q.line (main, 0.12f, 0.60f, 0.12f, 0.44f);
                    main.quadraticTo (q.at (0.12f, 0.28f), q.at (0.28f, 0.28f));
                    main.lineTo (q.at (0.74f, 0.28f));
                    q.line (main, 0.88f, 0.40f, 0.88f, 0.56f);
                    main.quadraticTo (q.at (0.88f, 0.72f), q.at (0.72f, 0.72f));
                    main.lineTo (q.at (0.26f, 0.72f));
                    g.strokePath (main, stroke);
                    juce::Path a, b;
                    // The heads' bases at x 0.70 and 0.30 lie a little before the line ends at
                    // 0.74 and 0.26, so no gap shows between line and head.
                    q.triangle (a, { 0.70f, 0.12f }, { 0.96f, 0.28f }, { 0.70f, 0.44f });
                    fill (a);
                    q.triangle (b, { 0.30f, 0.56f }, { 0.04f, 0.72f }, { 0.30f, 0.88f });
                    fill (b);
                    return false;
                }
            }

            // Reached only by a value that has no case; false spares drawGlyph the stroke of an
            // empty path.
            return false;
        }
    }

    //==============================================================================
    void drawGlyph (juce::Graphics& g, Glyph glyph, juce::Rectangle<float> area, juce::Colour colour, float strokeWidth)
    {
        // Glyph values can come from a cast, so anything outside the range, glyphCount itself
        // included, draws nothing.
        if (glyph < 0 || glyph >= glyphCount)
            return;

        // The glyph gets the largest centred square less a margin of 8% on each side, which leaves
        // room for the part of the stroke that falls outside the unit square. An area of 100 x 60
        // at the origin gives s = 60, ox = 20 + 4.8 = 24.8, oy = 4.8 and u = 50.4.
        const auto s = std::min (area.getWidth(), area.getHeight());
        const GlyphPen pen { area.getX() + (area.getWidth() - s) / 2.0f + 0.08f * s,
                             area.getY() + (area.getHeight() - s) / 2.0f + 0.08f * s,
                             std::max (0.0f, s - 0.16f * s) };

        // The width is in the units of the area and doesn't scale with u, so a glyph drawn larger
        // looks finer unless the caller raises the width.
        const auto stroke = roundStroke (strokeWidth);
        g.setColour (colour);

        juce::Path main;
        // Solid parts were painted during the build, so this outline covers their edges.
        if (buildGlyph (g, glyph, pen, main, stroke, colour, strokeWidth))
            g.strokePath (main, stroke);
    }

    void drawEmbeddedWell (juce::Graphics& g, juce::Rectangle<float> area)
    {
        const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

        if (w < 2.0f || h < 2.0f)
            return;

        const auto light = lightTheme();
        // Grows with the height up to a limit: a height of 20 gives 8, a height of 40 would give
        // 16 and is held at 11.
        const auto r = std::min (0.4f * h, 11.0f);
        const auto black = juce::Colours::black;

        // Darker at the top than at the bottom, as if the upper rim threw a shadow into the well.
        g.setGradientFill (juce::ColourGradient (black.withAlpha (light ? 0.10f : 0.34f), x, y, black.withAlpha (light ? 0.04f : 0.18f), x, y + h, false));
        g.fillRoundedRectangle (area, r);

        {
            // Limits the clip to this block, so the highlight drawn after it isn't cut by the
            // rounded shape.
            juce::Graphics::ScopedSaveState saved (g);
            juce::Path clip;
            clip.addRoundedRectangle (area, r);
            g.reduceClipRegion (clip);

            // Strength of the first ring; the following ones take 75, 50 and 25% of it, in the
            // dark theme 0.17, 0.1275, 0.085 and 0.0425.
            const auto a0 = light ? 0.07f : 0.17f;

            // Rings of growing spread, each a little lower: only their inner edges fall inside the clip.
            for (int j = 0; j < 4; ++j)
            {
                // The downward shift nearly cancels the spread at the top, so the shade gathers
                // there. For the first ring the top stroke is centred at y - 0.3 and, being 2.4
                // wide, reaches y + 0.9, while its straight sides stop 0.3 outside the well.
                const auto spread = 1.5f + 0.8f * (float) j;
                g.setColour (black.withAlpha ((1.0f - 0.25f * (float) j) * a0));
                g.drawRoundedRectangle ({ x - spread, y - spread + 1.2f + 0.7f * (float) j, std::max (0.0f, w + 2 * spread), std::max (0.0f, h + 2 * spread) },
                                        1.5f + r + (float) j, 2.4f);
            }
        }

        g.setColour (juce::Colours::white.withAlpha (light ? 0.75f : 0.08f));
        // A strip one unit high along the bottom, shortened by r at both ends so that it doesn't
        // stick out past the rounded corners.
        g.fillRect (juce::Rectangle<float> (x + r, y + h - 1.0f, std::max (0.0f, w - 2 * r), 1.0f));
    }

    void drawPowerToggle (juce::Graphics& g, juce::Rectangle<float> area, bool on, juce::Colour colour, float hover,
                          bool pressed, bool symbolOnly)
    {
        // Takes 1.5 off every side, so with the limit of 3 below, an area smaller than 6 in either
        // direction draws nothing.
        const auto box = area.reduced (1.5f);

        // The negated comparison also catches NaN, which would slip through the plain "less than"
        // tests because every comparison with it is false.
        if (! (box.getWidth() > 0.0f && box.getHeight() > 0.0f) || box.getWidth() < 3.0f || box.getHeight() < 3.0f)
            return;

        const auto light = lightTheme();
        const auto x = box.getX(), y = box.getY(), w = box.getWidth(), h = box.getHeight();
        const auto c = std::min (0.38f * h, 10.0f);
        const auto& p = ThemeManager::instance().effectivePalette;

        // With symbolOnly the plate, its state wash and its edge are all left out; hover then
        // shows only in the symbol's own colour when the toggle is off.
        if (! symbolOnly)
        {
            g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (light ? 0.42f : 0.07f), x, y,
                                                     juce::Colours::black.withAlpha (light ? 0.05f : 0.20f), x, y + h, false));
            g.fillRoundedRectangle (box, c);

            if (on)
            {
                // Alpha goes from 0.1 at rest to 0.16 at hover 1.
                g.setColour (colour.withAlpha (0.06f * hover + 0.1f));
                g.fillRoundedRectangle (box, c);
            }
            else if (hover > 0.0f || pressed)
            {
                // Pressing gives a fixed 0.1 whatever the hover value, twice the most that
                // hovering alone reaches.
                g.setColour (p.text.withAlpha (pressed ? 0.1f : 0.05f * hover));
                g.fillRoundedRectangle (box, c);
            }

            juce::Path edge;
            // Inset by half a unit, so the stroke of width 1 stays within the box.
            edge.addRoundedRectangle (x + 0.5f, y + 0.5f, std::max (0.0f, w - 1.0f), std::max (0.0f, h - 1.0f), c);
            g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (light ? 0.85f : 0.16f), x, y,
                                                     juce::Colours::black.withAlpha (light ? 0.12f : 0.30f), x, y + h, false));
            g.strokePath (edge, juce::PathStrokeType (1.0f));
        }

        const auto centre = box.getCentre();
        const auto radius = 0.26f * std::min (w, h);
        juce::Path symbol;
        // The end angle is a full turn less 0.62, which leaves a gap of 1.24 radians, about 71
        // degrees, centred at the top for the upright bar.
        symbol.addCentredArc (centre.x, centre.y + 0.1f * radius, radius, radius, 0.0f, 0.62f, 5.6631856f, true);
        // A new sub-path, otherwise a line would join the end of the arc to the bar.
        symbol.startNewSubPath (centre.x, centre.y - 1.15f * radius);
        symbol.lineTo (centre.x, centre.y - 0.1f * radius);

        if (on)
        {
            const auto glow = light ? colour.darker (0.15f) : colour.brighter (0.25f);

            // The halo goes from wide and faint to narrow and stronger: widths 6.6, 5.0 and 3.4
            // with alphas 0.0935, 0.187 and 0.2805. The layers add up towards the middle, which
            // makes the glow fall off outwards.
            for (int n = 3; n >= 1; --n)
            {
                g.setColour (glow.withAlpha ((float) (4 - n) * 0.0935f));
                g.strokePath (symbol, roundStroke (1.6f * (float) n + 1.8f));
            }

            g.setColour (glow.brighter (0.15f));
        }
        else
        {
            // Off, the symbol is never fully opaque: alpha 0.55 at rest, 0.8 at hover 1.
            g.setColour (QuelvoraDesign::colour (QuelvoraDesign::textSecondary).withAlpha (0.25f * hover + 0.55f));
        }

        // Uses the colour set by whichever branch ran, and comes last so that the crisp symbol
        // lies over its halo.
        g.strokePath (symbol, roundStroke (1.8f));
    }

    void drawEngravedTitle (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
                            bool enabled, juce::Justification justification, float minimumHorizontalScale)
    {
        const auto light = lightTheme();
        const auto& p = ThemeManager::instance().effectivePalette;
        // Scales the alpha of the relief and of both gradient ends alike, so a disabled title
        // fades as a whole.
        const auto m = enabled ? 1.0f : 0.55f;

        g.setFont (font);
        g.setColour ((light ? juce::Colours::white.withAlpha (0.85f) : juce::Colours::black.withAlpha (0.6f)).withMultipliedAlpha (m));
        // The relief copy, one pixel lower and drawn first. Justification and minimum scale must
        // match the second call, or the two copies would be fitted differently and drift apart.
        g.drawFittedText (text, area.translated (0, 1), justification, 1, minimumHorizontalScale);

        // The gradient spans one font height around the middle of the area, not the whole area, so
        // the glyphs show its full range. An area from y = 10 with height 30 and a font height of
        // 16 gives 17 to 33. It stays there for any justification, so text set to the top or
        // bottom sees only part of it.
        const auto cy = (float) (area.getY() + area.getHeight() / 2);
        const auto height = font.getHeight();
        const auto top = light ? p.text.brighter (0.35f) : juce::Colours::white;
        const auto bottom = light ? p.text : p.text.interpolatedWith (p.accent, 0.18f).darker (0.08f);

        g.setGradientFill (juce::ColourGradient (top.withMultipliedAlpha (m), 0.0f, cy - 0.5f * height,
                                                 bottom.withMultipliedAlpha (0.95f * m), 0.0f, cy + 0.5f * height, false));
        g.drawFittedText (text, area, justification, 1, minimumHorizontalScale);
    }

    void drawBadge (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, juce::Colour colour, juce::Font font)
    {
        // Text width plus 18 for both ends together, cut to the area: a text 40.4 wide gives 40 +
        // 18 = 58. The font height is truncated, not rounded, so 12.7 gives 12 + 8 = 20.
        const auto width = std::min (area.getWidth(), juce::roundToInt (font.getStringWidthFloat (text)) + 18);
        const auto height = std::min (area.getHeight(), (int) font.getHeight() + 8);
        // Starts at the area's left edge and is centred vertically: a badge 20 high in an area 30
        // high begins 5 below its top.
        const juce::Rectangle<int> badge (area.getX(), area.getY() + (area.getHeight() - height) / 2, width, height);
        const auto b = badge.toFloat();
        // Half the height turns both ends into semicircles.
        const auto corner = 0.5f * (float) height;

        g.setColour (colour.withAlpha (0.14f));
        g.fillRoundedRectangle (b, corner);
        g.setColour (colour.withAlpha (0.55f));
        g.drawRoundedRectangle ({ b.getX() + 0.5f, b.getY() + 0.5f, std::max (0.0f, b.getWidth() - 1.0f), std::max (0.0f, b.getHeight() - 1.0f) }, corner, 1.0f);

        // Badge texts are small: they keep small text's contrast on the badge's wash over the window.
        const auto& palette = ThemeManager::instance().effectivePalette;
        // The contrast has to be measured against what really lies behind the text, so the fill is
        // composited over an opaque window background. Its 0.14 must stay equal to the alpha of
        // the fill above.
        const auto ground = palette.bg.withAlpha (1.0f).overlaidWith (colour.withAlpha (0.14f));
        g.setColour (QuelvoraThemePalette::legibleOn (palette.isLight ? colour : colour.brighter (0.35f), ground));
        g.setFont (font);
        // A text too wide for the cut-down badge is squeezed to 80% of its width at most before it
        // is shortened.
        g.drawFittedText (text, badge, juce::Justification::centred, 1, 0.8f);
    }
}
