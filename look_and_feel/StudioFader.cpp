/*
 * Paints a fader from a few rectangles: the slot is derived from the control's area, then the fill
 * and the cap from the slot and the position. Layers go down from back to front: ticks, track,
 * slot overlay, edge highlight, glow, fill, and last the cap or round thumb. Vertical faders use
 * photographs for the slot and cap, with a drawn cap as fallback, while horizontal ones are drawn
 * entirely from shapes. Positions are coordinates in the same space as the area, not values from 0
 * to 1.
 */
#include "look_and_feel/StudioFader.h"

#include "look_and_feel/StudioBlur.h"
#include "look_and_feel/StudioLook.h"
#include "look_and_feel/StudioPhotographs.h"
#include "theme/DesignPainting.h"

namespace quelvora::studio
{
    namespace
    {
        const juce::Colour white (0xffffffff);

        /** The overlay photograph reaches this many of its own pixels beyond the slot on every side, and
            its nine-patch borders are this many photograph pixels wide. */
        constexpr float overlayMargin = 24.0f;
        // Being wider than the margin, the border also takes in 30 photograph pixels inside the
        // slot's end, so the rounded ends are not stretched along its length.
        constexpr float overlayBorder = 54.0f;

        /** The cap photograph's box is this many cap widths wide, and one and a half times as high. */
        constexpr float capPhotoWidths = 2.5858586f;

        // Logical pixels per photograph pixel, chosen so that the margin comes out at half the
        // slot's width: a slot 6 wide gives 3 / 24 = 0.125. The lower bound keeps the scale above
        // zero for the divisions that use it.
        float overlayScaleFor (juce::Rectangle<float> slot) { return std::max (0.05f, (slot.getWidth() / 2.0f) / overlayMargin); }

        juce::ColourGradient diagonal (juce::Colour from, juce::Colour to, juce::Rectangle<float> r)
        {
            return juce::ColourGradient (from, r.getX(), r.getY(), to, r.getRight(), r.getBottom(), false);
        }

        void drawTicks (juce::Graphics& g, juce::Rectangle<float> slot, juce::Colour text)
        {
            // Eleven ticks divide the slot into tenths, with longer and stronger ones at both ends
            // and the middle. On a slot that starts at 10 and is 100 high, tick 5 lies at 60.
            for (int i = 0; i <= 10; ++i)
            {
                const auto major = i == 0 || i == 5 || i == 10;
                const auto n = major ? 6.0f : 3.5f;
                const auto y = slot.getY() + (float) i * slot.getHeight() / 10.0f;

                g.setColour (text.withAlpha (major ? 0.42f : 0.22f));
                g.drawLine (slot.getX() - 4.0f - n, y, slot.getX() - 4.0f, y, 1.0f);
                g.drawLine (slot.getRight() + 4.0f, y, slot.getRight() + 4.0f + n, y, 1.0f);
            }
        }

        void drawSlotOverlay (juce::Graphics& g, juce::Rectangle<float> slot, bool light)
        {
            // The full-size photograph is needed only for its width, which sets the size of the
            // scaled copy and later converts borders to that copy's pixels. Leaving early on an
            // invalid one also keeps a zero width out of that division.
            const auto& photograph = photo ("overlay_slot.png");
            if (! photograph.isValid() || slot.getWidth() <= 0.0f || slot.getHeight() <= 0.0f)
                return;

            const auto k = overlayScaleFor (slot);
            const auto scale = juce::jlimit (1.0f, 4.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
            // Requests about as many pixels as the screen will show: at k = 0.125 and a display
            // scale of 2, a quarter of the photograph's width.
            const auto overlay = scaledPhoto ("overlay_slot.png", std::max (8, juce::roundToInt ((float) photograph.getWidth() * k * scale)));
            if (! overlay.isValid())
                return;

            const auto cells = detail::slotOverlayCells (slot, photograph.getWidth(), overlay.getBounds());
            if (cells.empty())
                return;

            juce::Graphics::ScopedSaveState saved (g);
            g.setOpacity (light ? 0.8f : 1.0f);

            for (const auto& cell : cells)
                g.drawImage (overlay.getClippedImage (cell.source), cell.destination, juce::RectanglePlacement::stretchToFit);
        }

        // Draws the thumb of a horizontal fader: position is the x coordinate of its centre, and
        // the slot supplies the y.
        void drawRoundThumb (juce::Graphics& g, juce::Rectangle<float> area, juce::Rectangle<float> slot, float position,
                             juce::Colour c, float hover, bool focused, const Look& L)
        {
            const auto light = L.light;
            // Four fifths of the area's height within 12 to 20 pixels, so a height of 20 gives a
            // thumb of 16.
            const auto d = juce::jlimit (12.0f, 20.0f, 0.8f * area.getHeight());
            const juce::Rectangle<float> Q (position - d / 2.0f, slot.getCentreY() - d / 2.0f, d, d);

            juce::Path circle;
            circle.addEllipse (Q);
            drawBlurred (g, circle, L.shadow.withAlpha (light ? 0.3f : 0.6f), 2.5f, { 0.6f, 1.8f });

            g.setGradientFill (diagonal (light ? white : juce::Colour (0xffe9edf2), juce::Colour (light ? 0xffcfd7e3 : 0xffa0a9b6), Q));
            g.fillEllipse (Q);

            g.setColour (c);
            // Taking 0.36 of the diameter off each side leaves a centre dot 0.28 wide, about 4.5
            // pixels on a thumb of 16.
            g.fillEllipse (Q.reduced (0.36f * d));

            const auto ring = design::grown (Q, -0.5f);
            // Focus takes precedence: a focused thumb shows the focus ring and no hover tint.
            if (focused)
            {
                g.setColour (QuelvoraDesign::colour (QuelvoraDesign::focusOutline));
                g.drawEllipse (ring, 1.6f);
            }
            else
            {
                g.setColour (L.shadow.withAlpha (0.35f).interpolatedWith (c, 0.6f * hover));
                g.drawEllipse (ring, 0.8f);
            }
        }

        // Draws the cap of a vertical fader from its photograph, or from gradients and lines when
        // that is not available. The hover amount affects only the drawn version.
        void drawCap (juce::Graphics& g, juce::Rectangle<float> C, juce::Colour c, float hover, bool focused, const Look& L)
        {
            const auto light = L.light;
            const auto w = C.getWidth(), h = C.getHeight();
            const auto centre = C.getCentre();
            const auto D = capPhotoWidths * w;
            const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
            // Below a scale of 1 the photograph is still requested at its logical size, and above
            // 4 it gets no more pixels.
            const auto pixelWidth = juce::roundToInt (scale >= 1.0f ? D * std::min (scale, 4.0f) : D);
            const auto cap = scaledPhoto (light ? "fader_light.png" : "fader_dark.png", pixelWidth);
            const auto focusColour = QuelvoraDesign::colour (QuelvoraDesign::focusOutline);

            if (cap.isValid())
            {
                {
                    juce::Graphics::ScopedSaveState saved (g);
                    // Images are drawn with the current opacity. When the fill is empty, the
                    // colour left from drawFader is the faint edge highlight, which would make the
                    // cap almost transparent.
                    g.setOpacity (1.0f);
                    g.drawImage (cap, { centre.x - D / 2.0f, centre.y - 0.75f * D, D, 1.5f * D }, juce::RectanglePlacement::stretchToFit);
                }

                // The coloured marker is centred on the cap's middle, which is the fader's
                // position, and is drawn over the photograph so that it can take any colour.
                g.setColour (c);
                g.fillRoundedRectangle ({ C.getX() + 0.22f * w, centre.y - 1.0f, 0.56f * w, 2.0f }, 1.0f);

                if (focused)
                {
                    g.setColour (focusColour);
                    g.drawRoundedRectangle ({ C.getX() - 1.0f, C.getY() - 1.0f, w + 2.0f, h + 2.0f }, 0.3f * w, 1.4f);
                }

                return;
            }

            drawBlurred (g, design::roundedRectPath (C, 0.3f * w), L.shadow.withAlpha (light ? 0.3f : 0.6f), 3.5f, { 0.8f, 2.5f });

            g.setGradientFill (diagonal (light ? white : juce::Colour (0xffe9edf2), juce::Colour (light ? 0xffcfd7e3 : 0xffa9b2bf), C));
            g.fillRoundedRectangle (C, 0.3f * w);

            // Three grip grooves, each a dark line with a light one directly below so that it
            // looks engraved. On a cap 40 high they lie 5.2 pixels apart before rounding to whole
            // rows.
            for (int j = -1; j <= 1; ++j)
            {
                const auto y = juce::roundToInt (centre.y + (float) j * 0.13f * h);
                g.setColour (L.shadow.withAlpha (0.3f));
                g.drawHorizontalLine (y, C.getX() + 0.22f * w, C.getRight() - 0.22f * w);
                g.setColour (white.withAlpha (0.8f));
                g.drawHorizontalLine (y + 1, C.getX() + 0.22f * w, C.getRight() - 0.22f * w);
            }

            // Drawn after the grooves, so the marker lies over the middle one.
            g.setColour (c);
            g.fillRoundedRectangle ({ C.getX() + 0.18f * w, centre.y - 1.0f, 0.64f * w, 2.0f }, 1.0f);

            g.setColour (focused ? focusColour : L.shadow.withAlpha (0.35f).interpolatedWith (c, 0.5f * hover));
            g.drawRoundedRectangle (design::grown (C, -0.5f), 0.3f * w, focused ? 1.6f : 0.8f);
        }
    }

    //==============================================================================
    juce::Rectangle<float> detail::faderSlot (juce::Rectangle<float> area, bool vertical)
    {
        const auto across = vertical ? area.getWidth() : area.getHeight();
        const auto along = vertical ? area.getHeight() : area.getWidth();
        // The thickness follows the size across the fader: 30 pixels give 4.2, while anything
        // above about 43 stays at 6.
        const auto T = juce::jlimit (3.0f, 6.0f, 0.14f * across);
        // Leaves 5 pixels free at each end; the minimum keeps the length positive in an area
        // shorter than that.
        const auto H = std::max (2.0f, along - 10.0f);
        const auto centre = area.getCentre();

        return vertical ? juce::Rectangle<float> (centre.x - T / 2.0f, centre.y - H / 2.0f, T, H)
                        : juce::Rectangle<float> (centre.x - H / 2.0f, centre.y - T / 2.0f, H, T);
    }

    // Used for vertical faders only; position is the y coordinate of the cap's centre and is used
    // as given.
    juce::Rectangle<float> detail::faderCap (juce::Rectangle<float> area, juce::Rectangle<float> slot, float position)
    {
        const auto w = juce::jlimit (14.0f, 30.0f, area.getWidth() - 6.0f);
        // The height limit matters only for the widest caps: a width of 20 gives 27, while 30
        // would give 40.5 and is held at 40.
        const auto h = std::min (40.0f, 1.35f * w);
        return { slot.getCentreX() - w / 2.0f, position - h / 2.0f, w, h };
    }

    juce::Rectangle<float> detail::faderFill (juce::Rectangle<float> slot, float position, bool vertical, float zeroPosition)
    {
        const auto T = vertical ? slot.getWidth() : slot.getHeight();
        // Insets the fill so that a rim of track stays visible: a slot 5 thick loses 1.1 on each
        // side, leaving 2.8.
        const auto I = design::grown (slot, -0.22f * T);

        // A negative zero position means there is no zero point, and the fill starts at the bottom
        // or left end. A real zero point must therefore have a coordinate of 0 or more.
        if (zeroPosition < 0.0f)
        {
            if (vertical)
            {
                // Limiting the top to the lower edge gives an empty fill, never a negative height,
                // when the position lies below it.
                const auto top = std::min (position, I.getBottom());
                return { I.getX(), top, I.getWidth(), I.getBottom() - top };
            }

            return { I.getX(), I.getY(), std::max (position, I.getX()) - I.getX(), I.getHeight() };
        }

        // Taking the smaller coordinate and the absolute distance lets the fill run either way
        // from zero: position 80 with zero at 100 starts at 80 and is 20 long. Equal positions
        // give an empty fill.
        const auto from = std::min (position, zeroPosition), length = std::abs (position - zeroPosition);
        return vertical ? juce::Rectangle<float> (I.getX(), from, I.getWidth(), length)
                        : juce::Rectangle<float> (from, I.getY(), length, I.getHeight());
    }

    // Splits the overlay into corners, edges and centre, so that only the parts between the
    // borders stretch with the slot. The photograph's width must not be zero, because it is a
    // divisor here.
    std::vector<detail::NinePatchCell> detail::slotOverlayCells (juce::Rectangle<float> slot, int photoWidth, juce::Rectangle<int> overlay)
    {
        const auto k = overlayScaleFor (slot);
        const auto O = design::grown (slot, overlayMargin * k);
        // Borders stop at half the overlay, so opposite ones never overlap. A slot 6 wide gives an
        // overlay 12 wide, so the 6.75 border is cut to 6 and no middle column remains.
        const auto bx = std::min (O.getWidth() / 2.0f, overlayBorder * k);
        const auto by = std::min (O.getHeight() / 2.0f, overlayBorder * k);
        // Converts photograph pixels to pixels of the scaled copy; dividing a border by k first
        // turns it from logical pixels into photograph pixels.
        const auto ratio = (float) overlay.getWidth() / (float) photoWidth;
        const auto sx = std::max (1, juce::roundToInt (bx / k * ratio));
        const auto sy = std::max (1, juce::roundToInt (by / k * ratio));
        const auto ow = overlay.getWidth(), oh = overlay.getHeight();

        // Source borders that meet or overlap would leave no middle part to stretch, so no cells
        // are returned and the caller draws no overlay.
        if (2 * sx >= ow || 2 * sy >= oh)
            return {};

        const float dx[] = { O.getX(), O.getX() + bx, O.getRight() - bx, O.getRight() };
        const float dy[] = { O.getY(), O.getY() + by, O.getBottom() - by, O.getBottom() };
        const int cx[] = { 0, sx, ow - sx, ow };
        const int cy[] = { 0, sy, oh - sy, oh };

        std::vector<NinePatchCell> cells;
        for (int row = 0; row < 3; ++row)
        {
            for (int column = 0; column < 3; ++column)
            {
                const auto dw = dx[column + 1] - dx[column], dh = dy[row + 1] - dy[row];
                const auto sw = cx[column + 1] - cx[column], sh = cy[row + 1] - cy[row];

                if (dw > 0.0f && dh > 0.0f && sw > 0 && sh > 0)
                    cells.push_back ({ { cx[column], cy[row], sw, sh },
                                       { dx[column] - 0.25f, dy[row] - 0.25f, dw + 0.5f, dh + 0.5f } });
            }
        }

        return cells;
    }

    //==============================================================================
    void drawFader (juce::Graphics& g, juce::Rectangle<float> area, float position, bool vertical, juce::Colour colour,
                    bool enabled, float hover, bool focused, float zeroPosition)
    {
        const auto L = look();
        const auto light = L.light;
        const auto c = enabled ? colour : L.dim;
        const auto S = detail::faderSlot (area, vertical);
        const auto T = vertical ? S.getWidth() : S.getHeight();

        // At a width of 26 the slot is 3.64 thick and the long ticks reach 10 pixels beyond each
        // side, 23.64 in all, so they just fit; narrower faders go without.
        if (vertical && area.getWidth() >= 26.0f)
            drawTicks (g, S, L.text);

        g.setColour (L.track.withAlpha (light ? 0.85f : 1.0f));
        g.fillRoundedRectangle (S, T / 2.0f);

        if (vertical)
            drawSlotOverlay (g, S, light);

        g.setColour (white.withAlpha (light ? 0.7f : 0.08f));
        if (vertical)
            g.drawVerticalLine (juce::roundToInt (S.getRight()), S.getY() + 2.0f, S.getBottom() - 2.0f);
        else
            g.drawHorizontalLine (juce::roundToInt (S.getBottom()), S.getX() + 2.0f, S.getRight() - 2.0f);

        const auto fill = detail::faderFill (S, position, vertical, zeroPosition);
        // Tested before the glow is drawn, because the glow is enlarged and would show as a blob
        // even around an empty fill.
        if (fill.getWidth() > 0.0f && fill.getHeight() > 0.0f)
        {
            g.setColour (c.withAlpha (light ? 0.18f : 0.28f));
            g.fillRoundedRectangle (design::grown (fill, 0.8f * T), T);
            g.setColour (c);
            g.fillRoundedRectangle (fill, 0.3f * T);
        }

        if (vertical)
            drawCap (g, detail::faderCap (area, S, position), c, hover, focused, L);
        else
            drawRoundThumb (g, area, S, position, c, hover, focused, L);
    }
}
