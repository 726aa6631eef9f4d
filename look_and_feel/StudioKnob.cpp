/*
 * Paints the studio knob and the raised key in layers from back to front, so the order of the
 * drawing calls is part of the result. Each paint call takes a fresh Look and derives its
 * measurements from the area it is given. A knob shows a photographed cap when one loads;
 * otherwise it uses a hand-painted body, rendered once into an image and cached by diameter and
 * theme colours. A key is drawn from paths and gradients alone.
 */
#include "look_and_feel/StudioKnob.h"

#include "app/ThreadContracts.h"
#include "app/UntilShutdown.h"
#include "look_and_feel/StudioBlur.h"
#include "look_and_feel/StudioPhotographs.h"
#include "theme/DesignPainting.h"

#include <cmath>

namespace quelvora::studio
{
    namespace
    {
        using design::roundStroke;

        const juce::Colour white (0xffffffff);

        // Every disc, ring and image of the knob goes through here; side is a full diameter, so
        // callers double their radii.
        juce::Rectangle<float> squareAround (juce::Point<float> centre, float side)
        {
            return { centre.x - side / 2.0f, centre.y - side / 2.0f, side, side };
        }

        // Angle 0 is straight up and grows clockwise, the convention of addCentredArc, so the dot
        // lands exactly on the end of the value arc.
        juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle)
        {
            return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
        }

        juce::ColourGradient vertical (juce::Colour top, float topY, juce::Colour bottom, float bottomY, float x)
        {
            return juce::ColourGradient (top, x, topY, bottom, x, bottomY, false);
        }

        // The limits bound the size of the cached bitmaps: a context reporting a scale of 6 still
        // gets images made for 4, which are then stretched.
        float devicePixelScale (juce::Graphics& g)
        {
            return juce::jlimit (1.0f, 4.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
        }
    }

    //==============================================================================
    detail::KnobGeometry detail::knobGeometry (juce::Rectangle<float> area, bool socket)
    {
        // Works inwards from the area: the arc's outer edge lies at 0.94 of the radius, then come
        // the track and a gap, and the body takes what is left. For a 100 x 100 area the radius is
        // 50, the track 5 and the arc radius 44.5; the body radius is 38.5 without a socket and
        // about 34.6 with one.
        KnobGeometry k;
        k.centre = area.getCentre();
        k.radius = std::min (area.getWidth(), area.getHeight()) / 2.0f;
        k.track = juce::jlimit (2.4f, 6.0f, 0.1f * k.radius);
        k.arcRadius = 0.94f * k.radius - k.track / 2.0f;
        k.bodyRadius = socket ? (k.arcRadius - k.track / 2.0f - std::max (1.5f, 0.03f * k.radius)) / 1.17f
                              : k.arcRadius - k.track / 2.0f - std::max (2.0f, 0.07f * k.radius);
        return k;
    }

    void drawKnob (juce::Graphics& g, juce::Rectangle<float> area, float proportion, float startAngle, float endAngle,
                   juce::Colour colour, bool enabled, float hover, bool bipolar, bool focused)
    {
        if (area.getWidth() < 8.0f || area.getHeight() < 8.0f)
            return;

        const auto L = look();
        // The dark cap decides for both themes. If the light cap then fails to load, the painted
        // body is drawn at the smaller socket radius.
        const auto socket = photo ("overlay_socket.png").isValid() && photo ("knob2_dark.png").isValid();
        const auto k = detail::knobGeometry (area, socket);
        const auto [cx, cy] = std::pair { k.centre.x, k.centre.y };
        const auto R = k.radius, T = k.track, A = k.arcRadius, B = k.bodyRadius;

        // Out-of-range values stop at the ends of the track. With angles from -2.4 to 2.4, a
        // proportion of 0.75 gives an angle of 1.2.
        const auto p = juce::jlimit (0.0f, 1.0f, proportion);
        const auto angle = startAngle + p * (endAngle - startAngle);
        const auto c = enabled ? colour : L.dim;

        juce::Path track;
        track.addCentredArc (cx, cy, A, A, 0.0f, startAngle, endAngle, true);
        g.setColour (L.track.withAlpha (L.light ? 0.92f : 1.0f));
        g.strokePath (track, roundStroke (T));

        if (! L.light)
        {
            // A thin light line along the lower side of the track: shifted by 0.35 T and 0.3 T
            // wide, it reaches 0.5 T at most and so stays inside the track's own width.
            g.setColour (white.withAlpha (0.04f));
            g.strokePath (track, roundStroke (0.3f * T), juce::AffineTransform::translation (0.0f, 0.35f * T));
        }

        // A bipolar arc grows from the middle of the sweep, so 0.75 on a sweep from -2.4 to 2.4
        // fills 0 to 1.2 rather than -2.4 to 1.2.
        const auto origin = bipolar ? (startAngle + endAngle) / 2.0f : startAngle;

        // At the origin there is nothing to show: the halo, the arc and its end dot are all
        // skipped, since round caps would turn even a tiny arc into a blob.
        if (std::abs (angle - origin) > 0.002f)
        {
            juce::Path value;
            // Below the middle of a bipolar knob the angle is smaller than the origin, so the two
            // are sorted to run the arc clockwise.
            value.addCentredArc (cx, cy, A, A, 0.0f, std::min (angle, origin), std::max (angle, origin), true);

            if (! L.light)
            {
                // The free margin outside the arc, 0.06 of the radius. It limits the blur so that
                // the glow fades near the area's edge: a radius of 50 leaves 3 and a blur of about
                // 1.6, and a radius under about 17 gets no halo.
                const auto M = R - (T / 2.0f + A);
                if (M > 1.0f)
                {
                    juce::Path halo;
                    roundStroke (1.1f * T).createStrokedPath (halo, value);
                    drawBlurred (g, halo, c.withAlpha ((0.5f * hover + 1.0f) * 0.45f), std::min (M / 1.9f, 1.2f * T), {});
                }
            }

            const auto lift = L.light ? 0.1f : 0.3f;
            g.setGradientFill (juce::ColourGradient (c.interpolatedWith (white, lift), cx - A, cy - A, c, cx + A, cy + A, false));
            g.strokePath (value, roundStroke (0.92f * T));

            // Drawn after the arc so that the bright dot marks the current value on top of the
            // arc's rounded end.
            g.setColour (c.interpolatedWith (white, 0.45f));
            g.fillEllipse (squareAround (onCircle (k.centre, A, angle), 0.64f * T));
        }

        const auto scale = devicePixelScale (g);
        const auto* capName = socket ? (L.light ? "knob2_light.png" : "knob2_dark.png")
                                     : (L.light ? "knob_light.png" : "knob_dark.png");
        // The photographs are drawn on a square 3.2 body radii wide, so they extend beyond the
        // cap's diameter of 2 B. Asking for the width in device pixels avoids a second resampling:
        // a body radius of 34.6 at scale 2 needs 222 pixels.
        const auto D = 3.2f * B;
        const auto pixelWidth = juce::roundToInt (scale * D);
        const auto cap = scaledPhoto (capName, pixelWidth);

        if (socket)
        {
            // The opacity belongs to the saved state, so it ends with this block and does not fade
            // the cap.
            juce::Graphics::ScopedSaveState saved (g);
            g.setOpacity (L.light ? 0.45f : 0.65f);
            g.drawImage (scaledPhoto ("overlay_socket.png", pixelWidth), squareAround (k.centre, D),
                         juce::RectanglePlacement::stretchToFit);
        }

        {
            juce::Graphics::ScopedSaveState saved (g);
            g.setOpacity (enabled ? 1.0f : 0.55f);

            // The two images have different margins: the painted one is 1.5 disc diameters wide,
            // hence 3 B, while the photograph uses D. Swapping the squares would change the cap's
            // size.
            if (cap.isValid())
                g.drawImage (cap, squareAround (k.centre, D), juce::RectanglePlacement::stretchToFit);
            else
                g.drawImage (detail::knobBody (scale * 2.0f * B, L), squareAround (k.centre, 3.0f * B),
                             juce::RectanglePlacement::stretchToFit);
        }

        // Built upright around the origin, from 0.78 B to 0.48 B above it, then rotated and only
        // afterwards moved to the centre; the other order would swing it around the component's
        // origin.
        const auto w = juce::jlimit (1.4f, 3.4f, 0.09f * B);
        juce::Path pointer;
        pointer.addRoundedRectangle (-w / 2.0f, -0.78f * B, w, 0.3f * B, w / 2.0f);
        pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (cx, cy));

        if (! L.light)
        {
            // Stroked before the fill so that only the outer part of this soft edge remains
            // visible around the pointer.
            g.setColour (c.withAlpha (0.3f));
            g.strokePath (pointer, juce::PathStrokeType (1.3f * w));
        }

        // The pointer moves away from the brightness of the cap: darker on light themes, paler on
        // dark ones.
        g.setColour (L.light ? c.interpolatedWith (juce::Colour (0xff1f2433), 0.35f) : c.interpolatedWith (white, 0.55f));
        g.fillPath (pointer);

        // Just outside the body, whose diameter is 2 B. Focus takes precedence, so a focused knob
        // shows no hover ring.
        const auto ring = squareAround (k.centre, 2.1f * B);
        if (focused)
        {
            g.setColour (QuelvoraDesign::colour (QuelvoraDesign::focusOutline).withAlpha (0.85f));
            g.drawEllipse (ring, 1.4f);
        }
        else if (hover > 0.0f)
        {
            g.setColour (c.withAlpha (0.25f * hover));
            g.drawEllipse (ring, 1.0f);
        }
    }

    //==============================================================================
    std::map<juce::String, juce::Image>& detail::knobBodyCache()
    {
        // Checked in debug builds only. The tag type below makes this a separate instantiation
        // from the photograph caches, which use the same map type.
        jassert (quelvora::threads::isMessageThreadOrNone());
        return UntilShutdown<std::map<juce::String, juce::Image>, struct KnobBodies>::get();
    }

    juce::String detail::knobBodyKey (int diameter)
    {
        // panelAlt shapes the dark body's highlight, so it is part of the key: two themes that differ only
        // there must not share a body.
        const auto& palette = design::palette();
        const auto hex = [] (juce::Colour c) { return juce::String::toHexString ((int) c.getARGB()); };

        // The hex text has no leading zeros and so varies in length; the separators stop
        // neighbouring values from running together into the same key.
        return juce::String (diameter) + ":" + hex (palette.panel) + ":" + hex (palette.panelAlt) + ":"
             + hex (palette.accent) + ":" + hex (palette.bg) + ":" + (palette.isLight ? "L" : "D");
    }

    // The key is built from the current palette and not from look, so look must belong to the
    // current theme; otherwise its colours would be cached under the wrong key.
    juce::Image detail::knobBody (float size, const Look& look)
    {
        // Rounding lets nearly equal sizes share one body, and the minimum of 8 keeps the image
        // from being empty.
        const auto d = std::max (8, juce::roundToInt (size));
        const auto key = knobBodyKey (d);
        auto& cache = knobBodyCache();

        if (const auto found = cache.find (key); found != cache.end())
            return found->second;

        // Checked before inserting, so the map can reach 97 entries and the next miss empties it.
        // Images already returned survive, because juce::Image is reference-counted.
        if (cache.size() > maximumKnobBodies)
            cache.clear();

        const auto e = d + d / 2;
        juce::Image body (juce::Image::ARGB, e, e, true);

        {
            // The disc sits in the middle with a quarter diameter free on each side for its
            // shadow: a diameter of 40 gives a 60 pixel image with the disc at 10. The block ends
            // the graphics context before the image is stored.
            juce::Graphics g (body);
            paintKnobBody (g, { 0.25f * (float) d, 0.25f * (float) d, (float) d, (float) d }, look);
        }

        cache[key] = body;
        return body;
    }

    void detail::paintKnobBody (juce::Graphics& g, juce::Rectangle<float> area, const Look& look)
    {
        const auto centre = area.getCentre();
        const auto cx = centre.x, cy = centre.y;
        const auto R = area.getWidth() / 2.0f;
        const auto light = look.light;

        // Six stacked discs imitate a soft shadow, the widest and faintest first. The largest
        // reaches 1.22 R + 0.18 R = 1.4 R downwards, inside the 1.5 R that knobBody leaves.
        for (int n = 6; n >= 1; --n)
        {
            const auto r = (0.22f * (float) n / 6.0f + 1.0f) * R;
            g.setColour (look.shadow.withAlpha ((1.15f - (float) n / 6.0f) * (light ? 0.07f : 0.16f)));
            g.fillEllipse (squareAround ({ cx + 0.1f * R, cy + 0.18f * R }, 2.0f * r));
        }

        if (light)
        {
            // Slightly larger than the body and shifted up and left, so after the body is painted
            // only a bright crescent remains on that side.
            g.setColour (white.withAlpha (0.85f));
            g.fillEllipse (squareAround ({ cx - 0.05f * R, cy - 0.06f * R }, 2.08f * R));
        }

        g.setGradientFill (juce::ColourGradient (look.knobHighlight, cx - R, cy - R,
                                                 look.knobFace.darker (light ? 0.06f : 0.25f), cx + R, cy + R, false));
        g.fillEllipse (squareAround (centre, 2.0f * R));

        // The face covers 0.84 of the radius; the ring of the previous gradient left around it
        // reads as the bevel.
        const auto t = 0.84f * R;
        const auto face = squareAround (centre, 2.0f * t);

        g.setGradientFill (juce::ColourGradient (look.knobHighlight, cx - 0.45f * t, cy - 0.55f * t,
                                                 look.knobFace, cx + 0.9f * t, cy + 0.9f * t, true));
        g.fillEllipse (face);

        // A radial highlight that fades to nothing at 0.75 t from its centre, leaving the face
        // colour beneath unchanged beyond that.
        g.setGradientFill (juce::ColourGradient (white.withAlpha (light ? 0.9f : 0.16f), cx - 0.35f * t, cy - 0.45f * t,
                                                 white.withAlpha (0.0f), cx + 0.4f * t, cy - 0.45f * t, true));
        g.fillEllipse (face);

        g.setGradientFill (juce::ColourGradient (white.withAlpha (light ? 0.95f : 0.18f), cx - t, cy - t,
                                                 look.shadow.withAlpha (light ? 0.25f : 0.6f), cx + t, cy + t, false));
        g.drawEllipse (face, std::max (0.8f, 0.025f * R));

        g.setColour (look.shadow.withAlpha (light ? 0.18f : 0.7f));
        g.drawEllipse (squareAround (centre, 2.0f * R), 0.8f);
    }

    //==============================================================================
    void drawKey (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour c, bool lit, bool pressed,
                  float hover, bool enabled, bool focused, float cornerRadius, bool rounded)
    {
        const auto L = look();
        const auto light = L.light;
        // Room for the shadow, taken from the sides and the bottom but not the top. A key 24 high
        // gives 2.4, so the face is 21.6 high and starts 1.2 from the left.
        const auto o = juce::jlimit (0.0f, 3.0f, 0.1f * area.getHeight());
        const juce::Rectangle<float> K (area.getX() + o / 2.0f, area.getY(),
                                        std::max (0.0f, area.getWidth() - o), std::max (0.0f, area.getHeight() - o));
        const auto hw = K.getWidth() / 2.0f, hh = K.getHeight() / 2.0f;
        // Half the height is the upper limit, which gives a pill shape. With a face height of 21.6
        // and a cornerRadius of 4, a rounded key gets about 7.8 and a plain one 4.
        const auto corner = std::min (rounded ? std::max (0.36f * K.getHeight(), cornerRadius) : std::min (hw, cornerRadius), hh);
        const auto key = design::roundedRectPath (K, corner);
        const auto midX = K.getX() + hw;

        if (enabled && o > 0.5f)
        {
            // Half the shadow makes a lit or pressed key look lower. Disabled keys and those up to
            // 5 high have none.
            auto a = light ? 0.14f : 0.45f;
            if (lit || pressed)
                a /= 2.0f;

            drawBlurred (g, key, juce::Colours::black.withAlpha (a), 0.9f * o, { 0.0f, 0.55f * o });

            if (lit)
                drawBlurred (g, key, c.withAlpha (light ? 0.35f : 0.55f), o, {});
        }

        // Used by unlit keys only. A lit key looks the same whatever hover and pressed say.
        const auto v = light ? white.interpolatedWith (c, 0.06f * hover + 0.1f)
                             : L.body.brighter (0.35f).interpolatedWith (c, 0.1f * hover + 0.22f);

        if (lit)
            g.setGradientFill (vertical (c.interpolatedWith (white, 0.25f).withAlpha (0.92f), K.getY(),
                                         c.interpolatedWith (L.accent2, 0.35f).darker (0.15f).withAlpha (0.92f), K.getBottom(), midX));
        else
            g.setGradientFill (vertical (v.withAlpha (light ? (pressed ? 0.5f : 0.66f) : (pressed ? 0.2f : 0.27f)), K.getY(),
                                         v.withAlpha (light ? 0.4f : 0.13f), K.getBottom(), midX));
        g.fillPath (key);

        {
            juce::Graphics::ScopedSaveState saved (g);
            // The glow and the gloss are filled as rectangles; without the clip they would spill
            // over the key's corners. The saved state lifts it again for the rim.
            g.reduceClipRegion (key);

            const auto glowAlpha = lit ? 0.35f : 0.08f * hover + (light ? 0.1f : 0.18f);
            // Centred a quarter height below the key and ending at 0.4 of its height from the top,
            // so the light seems to rise from beneath.
            g.setGradientFill (juce::ColourGradient (c.interpolatedWith (white, 0.45f).withAlpha (glowAlpha),
                                                     midX, K.getBottom() + 0.25f * K.getHeight(),
                                                     c.withAlpha (0.0f), midX, K.getY() + hh - 0.1f * K.getHeight(), true));
            g.fillRect (K);

            const juce::Rectangle<float> gloss (K.getX() + 1.2f, K.getY() + 1.0f,
                                                std::max (0.0f, K.getWidth() - 2.4f), std::max (0.0f, 0.52f * K.getHeight()));
            // The gradient is fully transparent at half height plus 1, just before the gloss
            // rectangle ends, so no lower edge shows.
            g.setGradientFill (vertical (white.withAlpha (lit ? 0.26f : (light ? 0.45f : 0.09f)), K.getY(),
                                         white.withAlpha (0.0f), K.getY() + hh + 1.0f, midX));
            g.fillRoundedRectangle (gloss, 0.85f * corner);
        }

        const auto rimBottom = lit ? c.brighter (0.3f) : c;
        g.setGradientFill (vertical (white.withAlpha (light ? 0.95f : (lit ? 0.55f : 0.24f)), K.getY(),
                                     rimBottom.withAlpha (light ? 0.3f : 0.35f), K.getBottom(), midX));
        g.strokePath (key, juce::PathStrokeType (1.0f));

        if (! light)
        {
            // Inset by 1 with a corner smaller by 1, so the dark line runs parallel to the rim.
            const juce::Rectangle<float> inner (K.getX() + 1.0f, K.getY() + 1.0f,
                                                std::max (0.0f, K.getWidth() - 2.0f), std::max (0.0f, K.getHeight() - 2.0f));
            g.setColour (juce::Colours::black.withAlpha (0.22f));
            g.strokePath (design::roundedRectPath (inner, std::max (0.5f, corner - 1.0f)), juce::PathStrokeType (0.7f),
                          juce::AffineTransform::translation (0.0f, 0.4f));
        }

        if (! enabled)
        {
            // Veils everything painted so far, and comes before the focus outline so that the
            // outline keeps its full strength.
            g.setColour (L.body.withAlpha (0.45f));
            g.fillPath (key);
        }

        if (focused)
        {
            g.setColour (QuelvoraDesign::colour (QuelvoraDesign::focusOutline));
            g.strokePath (key, juce::PathStrokeType (1.4f));
        }
    }
}
