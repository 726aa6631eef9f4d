/*
 * Lays out self-drawn title bars, paints them and their buttons, and tells whether a window counts
 * as maximised. layoutTitleBar places the buttons, then hands their reserved width to
 * layoutLogoAndTitle. drawTitleBar calls that same helper with the width its caller passes, so the
 * two must agree or the title can run under the buttons. draw paints a single button and keeps no
 * hover or pressed state; both come in as arguments. Only the grain tile is kept between calls,
 * built on first use and laid over the bar's gradient.
 */
#include "dialogs/WindowControls.h"

#include "assets/QuelvoraLogoArt.h"
#include "assets/QuelvoraUIFonts.h"
#include "painters/QuelvoraVectorUI.h"
#include "look_and_feel/StudioBlur.h"
#include "look_and_feel/StudioLook.h"
#include "theme/QuelvoraDesign.h"
#include "theme/ThemeManager.h"

#include <cstdint>
#include <cstdlib>

namespace quelvora::windowcontrols
{
    namespace
    {
        constexpr int minimumButtonSize = 20, maximumButtonSize = 30;
        constexpr int buttonGap = 3, buttonRightMargin = 9, reservedExtra = 18;
        constexpr int logoLeft = 12, minimumLogoSize = 8, maximumLogoSize = 18, logoTitleGap = 8;
        constexpr float minimumTitleFont = 12.0f, maximumTitleFont = 15.0f, titleFontFactor = 0.36f;
        constexpr float titleMinimumHorizontalScale = 0.82f;
        constexpr int maximisedTolerance = 2;
        const juce::Colour closeTint { 0xffe5484d };

        /** The product logo in the square, or the level-bars icon when there is no logo art. */
        void drawLogoOrIcon (juce::Graphics& g, juce::Rectangle<float> square, juce::Colour colour)
        {
            juce::Graphics::ScopedSaveState saved (g);
            g.setColour (juce::Colours::white);

            if (! quelvora::assets::drawQuelvoraLogo (g, square, colour, juce::RectanglePlacement::centred))
                QuelvoraVectorUI::drawIcon (g, square, QuelvoraVectorUI::levelBars, colour);
        }
    }

    int buttonSizeFor (int titleBarHeight)
    {
        // Taking off 10 leaves about five pixels above and below: a 34 pixel bar gets 24 pixel
        // buttons. Bars of 30 or less stay at 20 and bars of 40 or more at 30.
        return juce::jlimit (minimumButtonSize, maximumButtonSize, titleBarHeight - 10);
    }

    int reservedWidthFor (int titleBarHeight, int visibleButtons)
    {
        // Three 24 pixel buttons give 3 * 27 + 18 = 99. The buttons and their right margin take 9
        // + 3 * 24 + 2 * 3 = 87 of that, which leaves 12 pixels clear between the leftmost button
        // and the title.
        return juce::jmax (1, visibleButtons) * (buttonSizeFor (titleBarHeight) + buttonGap) + reservedExtra;
    }

    void layoutLogoAndTitle (TitleBarLayout& layout, int width, int height, int reservedWidth)
    {
        // At least one pixel is assumed even when the buttons take the whole width, so the title
        // width below cannot go negative.
        const auto available = width - reservedWidth - logoLeft > 0 ? width - reservedWidth - logoLeft : 1;
        const auto logoSize = juce::jlimit (minimumLogoSize, maximumLogoSize, height - 12);
        const auto used = juce::jmin (logoSize, available);
        // A logo wider than its space keeps its size and is centred on that space. With one pixel
        // available an 18 pixel logo starts at 12 + (1 - 18) / 2 = 4, since the integer division
        // drops the half.
        layout.logo = { logoLeft + (used - logoSize) / 2, (height - logoSize) / 2, logoSize, logoSize };

        const auto remaining = available - used;
        // What the logo leaves goes to the gap first and then to the title. A 400 by 34 bar with
        // 99 reserved has 289 available: logo 18, gap 8 and title 263, from x = 38 to 301, exactly
        // where the reserved width begins.
        const auto gap = juce::jmin (remaining, logoTitleGap);
        layout.titleX = logoLeft + used + gap;
        layout.titleWidth = remaining - gap;
        layout.titleFontHeight = juce::jlimit (minimumTitleFont, maximumTitleFont, (float) height * titleFontFactor);
    }

    TitleBarLayout layoutTitleBar (int width, int height, bool hasClose, bool hasMaximise, bool hasMinimise)
    {
        TitleBarLayout layout;
        const auto size = buttonSizeFor (height);
        layout.buttonSize = size;

        const auto top = height / 2 - size / 2;
        // Placement starts at the right end and moves left. At 400 by 34 with all three buttons, x
        // is 367, then 340, then 313, and top is 17 - 12 = 5.
        auto x = width - size - buttonRightMargin;

        for (auto [exists, bounds] : { std::pair { hasClose, &layout.close },
                                       std::pair { hasMaximise, &layout.maximise },
                                       std::pair { hasMinimise, &layout.minimise } })
        {
            // A missing button does not move x, so the next one takes its place without leaving a
            // hole.
            if (! exists)
                continue;

            *bounds = { x, top, size, size };
            x -= size + buttonGap;
        }

        layout.reservedWidth = reservedWidthFor (height, (int) hasClose + (int) hasMaximise + (int) hasMinimise);
        layoutLogoAndTitle (layout, width, height, layout.reservedWidth);
        return layout;
    }

    //==============================================================================
    void drawTitleBar (juce::Graphics& g, const juce::String& title, int width, int height, bool active,
                       int reservedWidth, float opacity)
    {
        const auto accent = QuelvoraDesign::colour (QuelvoraDesign::accentPrimary);
        const auto look = quelvora::studio::look();
        const auto& palette = ThemeManager::instance().effectivePalette;
        const auto w = (float) width, h = (float) height;

        // The layer holds only the body gradient and the grain. The lines, logo and title are
        // painted after it ends and so keep their full strength on a translucent bar.
        const auto layered = opacity < 0.999f;

        if (layered)
            g.beginTransparencyLayer (opacity);

        g.setGradientFill ({ look.bodyHighlight.brighter (0.04f), 0.0f, 0.0f, look.body.darker (0.1f), 0.0f, h, false });
        g.fillRect (0.0f, 0.0f, w, h);

        {
            // The block ends before the layer does, so the clip and the tiled fill are undone
            // inside the layer that they were set in.
            juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (0, 0, width, height);
            g.setTiledImageFill (quelvora::studio::grainTile(), -28, -5, look.light ? 0.027f : 0.0405f);
            g.fillRect (0.0f, 0.0f, w, h);
        }

        if (layered)
            g.endTransparencyLayer();

        g.setColour (accent.withAlpha (active ? 0.72f : 0.32f));
        g.fillRect (0.0f, 0.0f, w, 1.0f);
        g.setColour (QuelvoraDesign::colour (QuelvoraDesign::outline));
        g.fillRect (0.0f, h - 1.0f, w, 1.0f);

        TitleBarLayout layout;
        layoutLogoAndTitle (layout, width, height, reservedWidth);
        drawLogoOrIcon (g, layout.logo.toFloat(), QuelvoraDesign::colour (QuelvoraDesign::textPrimary));

        const auto font = quelvora::assets::uiFont (layout.titleFontHeight, true);
        const auto fade = active ? 1.0f : 0.7f;
        g.setFont (font);

        // The title is drawn twice, first in this colour and one pixel lower: a white edge under
        // the letters on a light palette, a black shadow on a dark one. Both passes need the same
        // width and scale, or their letters would not line up.
        const auto shadow = palette.isLight ? juce::Colours::white.withAlpha (0.85f) : juce::Colours::black.withAlpha (0.6f);
        g.setColour (shadow.withMultipliedAlpha (fade));
        g.drawFittedText (title, { layout.titleX, 1, layout.titleWidth, height }, juce::Justification::centredLeft, 1,
                          titleMinimumHorizontalScale);

        // The gradient spans the height of the font around the bar's middle rather than the whole
        // bar, so its full range falls on the letters.
        const auto middle = (float) (height / 2);
        const auto fontHeight = font.getHeight();
        const auto top = palette.isLight ? palette.text.brighter (0.35f) : juce::Colours::white;
        const auto bottom = palette.isLight ? palette.text : palette.text.interpolatedWith (palette.accent, 0.18f).darker (0.08f);
        g.setGradientFill ({ top.withMultipliedAlpha (fade), 0.0f, middle - fontHeight / 2.0f,
                             bottom.withMultipliedAlpha (fade * 0.95f), 0.0f, middle + fontHeight / 2.0f, false });
        g.drawFittedText (title, { layout.titleX, 0, layout.titleWidth, height }, juce::Justification::centredLeft, 1,
                          titleMinimumHorizontalScale);
    }

    void draw (juce::Graphics& g, juce::Rectangle<float> area, int kind, bool enabled, float hover, bool down,
               bool maximised)
    {
        // The plate is smaller than the area: a 24 by 24 button has a 20 by 18 plate with a corner
        // of 18 * 0.36 = 6.48. An area smaller than the insets gives size zero, not a negative
        // one.
        const juce::Rectangle<float> box { area.getX() + 2.0f, area.getY() + 3.0f,
                                           juce::jmax (area.getWidth() - 4.0f, 0.0f), juce::jmax (area.getHeight() - 6.0f, 0.0f) };
        const auto corner = juce::jmin (box.getHeight() * 0.36f, 8.0f);
        const auto isClose = kind == closeKind;
        const auto& palette = ThemeManager::instance().effectivePalette;
        const auto tint = isClose ? closeTint : palette.text;

        // These starting values are those of a disabled button: a faint glyph and no plate,
        // whatever hover and down say.
        auto baseAlpha = 0.28f, amount = 0.0f;
        auto plate = false;

        if (enabled)
        {
            baseAlpha = 0.78f;
            // A press counts as full hover at once, even while the hover value is still low. The
            // amount scales both the plate's alpha and the glyph's change of colour, so the two
            // fade together.
            amount = down ? 1.0f : juce::jlimit (0.0f, 1.0f, hover);
            plate = down || hover > 0.01f;
        }

        if (plate)
        {
            if (isClose)
            {
                juce::Path rounded;
                rounded.addRoundedRectangle (box, corner);
                quelvora::studio::drawBlurred (g, rounded, tint.withAlpha ((down ? 0.55f : 0.4f) * amount), 5.0f, {});
                g.setGradientFill ({ tint.brighter (0.18f).withMultipliedAlpha (amount), 0.0f, box.getY(),
                                     tint.darker (0.12f).withMultipliedAlpha (amount), 0.0f, box.getBottom(), false });
                g.fillRoundedRectangle (box, corner);
            }
            else
            {
                g.setColour (palette.text.withAlpha ((down ? 0.16f : 0.09f) * amount));
                g.fillRoundedRectangle (box, corner);
                g.setColour (palette.text.withAlpha ((quelvora::studio::look().light ? 0.12f : 0.1f) * amount));
                g.drawRoundedRectangle (box, corner, 1.0f);
            }
        }

        const auto glyphBase = palette.text.withAlpha (baseAlpha);
        const auto glyphTarget = isClose ? juce::Colours::white : palette.text.withAlpha (0.95f);
        g.setColour (glyphBase.interpolatedWith (glyphTarget, amount));

        const auto cx = box.getCentreX(), cy = box.getCentreY();
        // This is half the glyph's side; an 18 pixel high plate gives 18 * 0.22 = 3.96.
        const auto s = juce::jlimit (3.5f, 5.5f, juce::jmin (box.getWidth(), box.getHeight()) * 0.22f);
        const juce::PathStrokeType stroke (1.35f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        juce::Path glyph;

        if (isClose)
        {
            glyph.startNewSubPath (cx - s, cy - s);
            glyph.lineTo (cx + s, cy + s);
            glyph.startNewSubPath (cx + s, cy - s);
            glyph.lineTo (cx - s, cy + s);
        }
        else if (kind == minimiseKind)
        {
            glyph.startNewSubPath (cx - s, cy + 0.5f);
            glyph.lineTo (cx + s, cy + 0.5f);
        }
        else if (! maximised)
        {
            // Any kind other than close and minimise takes this branch or the next.
            glyph.addRoundedRectangle (cx - s, cy - s, 2.0f * s, 2.0f * s, 2.0f);
        }
        else
        {
            // The restore glyph is a smaller square at the lower left, with an open line along the
            // top and right as the visible edge of a second window behind it.
            glyph.addRoundedRectangle (cx - s, cy - s + 2.0f, 1.55f * s, 1.55f * s, 1.6f);
            glyph.startNewSubPath (cx - s + 2.5f, cy - s - 0.5f);
            glyph.lineTo (cx + s, cy - s - 0.5f);
            glyph.lineTo (cx + s, cy + s - 2.5f);
        }

        g.strokePath (glyph, stroke);
    }

    bool fillsUserArea (juce::Rectangle<int> window, juce::Rectangle<int> userArea)
    {
        if (userArea.getWidth() <= 0 || userArea.getHeight() <= 0)
            return false;

        const auto near = [] (int a, int b) { return std::abs (a - b) <= maximisedTolerance; };
        // Comparing all four edges rejects a window of the right size in the wrong place. With the
        // user area's right edge at 1920, 1918 passes and 1917 does not.
        return near (window.getX(), userArea.getX()) && near (window.getY(), userArea.getY())
            && near (window.getRight(), userArea.getRight()) && near (window.getBottom(), userArea.getBottom());
    }

    bool isMaximised (const juce::ResizableWindow& window)
    {
        // A window can cover the user area without being flagged full screen, so the bounds are
        // tested as well when this says no.
        if (window.isFullScreen())
            return true;

        if (! window.isOnDesktop())
            return false;

        const auto bounds = window.getScreenBounds();
        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (bounds, false);
        return display != nullptr && fillsUserArea (bounds, display->userArea);
    }
}

namespace quelvora::studio
{
    namespace
    {
        std::uint32_t mix (std::uint32_t v)
        {
            // Unsigned arithmetic wraps modulo 2^32, so the large products here and in the seeds
            // are well defined and give the same grain on every run.
            return (v ^ (v >> 13)) * 1274126177u;
        }

        float unitHash (std::uint32_t v)
        {
            const auto m = mix (v);
            // Folding the upper half into the lower lets both affect the 16 bits kept. The result
            // runs from 0 to 1 with both ends included.
            return (float) ((m ^ (m >> 16)) & 0xffffu) / 65535.0f;
        }

        constexpr int grainSize = 96;
    }

    const juce::Image& grainTile()
    {
        static const juce::Image tile = []
        {
            juce::Image image (juce::Image::ARGB, grainSize, grainSize, true, juce::SoftwareImageType());

            for (std::uint32_t j = 0; j < (std::uint32_t) grainSize; ++j)
            {
                // A streak along each row, fine noise per pixel and coarser noise in runs of seven pixels.
                const auto row = (unitHash (3341326315u + j * 374761393u) - 0.5f) * 0.6f;

                for (std::uint32_t k = 0; k < (std::uint32_t) grainSize; ++k)
                {
                    const auto fine = unitHash (j * 1617355360u - 1524392417u + k * 374761393u) - 0.5f;
                    // k / 7 is at most 13, below the factor 31, so runs in different rows never
                    // share a seed. The last run has only five pixels, 91 to 95.
                    const auto coarse = (unitHash ((j * 31u + k / 7u) * 374761393u - 1809768135u) - 0.5f) * 0.5f;
                    // The parts reach 0.5, 0.3 and 0.25 either way, so e stays within -1.05 and
                    // 1.05. Its sign picks white or black and its size the alpha: 0.5 gives white
                    // at 0.45.
                    const auto e = fine + row + coarse;
                    const auto colour = e >= 0.0f ? juce::Colours::white : juce::Colours::black;
                    image.setPixelAt ((int) k, (int) j, colour.withAlpha (juce::jmin (1.0f, 0.9f * std::abs (e))));
                }
            }

            return juce::NativeImageType().convert (image);
        }();

        return tile;
    }
}
