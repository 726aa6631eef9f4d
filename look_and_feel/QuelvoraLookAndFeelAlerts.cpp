// Alert windows, tooltips and call-out boxes of the main look-and-feel.
#include "look_and_feel/QuelvoraLookAndFeel.h"

#include "painters/DraggablePopup.h"
#include "look_and_feel/QuelvoraMessageDialog.h"
#include "look_and_feel/QuelvoraLookAndFeelGeometry.h"
#include "look_and_feel/QuelvoraLookAndFeelShared.h"
#include "look_and_feel/QuelvoraLookAndFeelGlass.h"

#include "assets/QuelvoraUIFonts.h"
#include "theme/QuelvoraDesign.h"
#include "theme/ThemeManager.h"
#include "app/UntilShutdown.h"

#include <algorithm>
#include <cmath>

namespace
{
    using Design = QuelvoraDesign;
    using quelvora::lookandfeel::lightPalette;
    using quelvora::lookandfeel::scaled;

    // Longest line in pixels that getTooltipBounds allows before it wraps the tip at a word
    // boundary.
    constexpr float tooltipWrapWidth = 400.0f;
    // Padding for both sides together, not for each side. drawTooltip uses 19 of these 20 pixels
    // and 11 of the 12 vertical ones, so the measured text keeps one spare pixel each way. Change
    // the insets there together with these two values.
    constexpr int tooltipPaddingX = 20;
    constexpr int tooltipPaddingY = 12;
    // drawBadge also holds literals that depend on this size (the highlight's end at 34, the
    // border's 39), and drawAlertCard starts the text 58 pixels from the badge's left edge, 18
    // past its right edge.
    constexpr float badgeSize = 40.0f;
    constexpr float cardCorner = 10.0f;

    /** The tone of an alert: warning, information, or the accent for questions and plain messages. */
    juce::Colour toneOf (juce::MessageBoxIconType type)
    {
        // Questions and plain messages leave the switch and share the accent below it, as would a
        // value without a case.
        switch (type)
        {
            case juce::MessageBoxIconType::WarningIcon: return Design::colour (Design::warning);
            case juce::MessageBoxIconType::InfoIcon:    return Design::colour (Design::accentSecondary);
            case juce::MessageBoxIconType::QuestionIcon:
            case juce::MessageBoxIconType::NoIcon:      break;
        }

        return Design::colour (Design::accentPrimary);
    }

    /** The 40-pixel badge with its halo and glyph, its top-left corner at (bx, by). */
    void drawBadge (juce::Graphics& g, float bx, float by, juce::MessageBoxIconType type, juce::Colour tone)
    {
        const auto light = lightPalette();
        const auto cx = bx + badgeSize / 2.0f;
        const auto cy = by + badgeSize / 2.0f;

        struct Ring { float grow, corner, alpha; };
        // The rings go from largest to smallest and overlap, so their alphas build up towards the
        // badge: 0.06 at the outer rim, about 0.32 where all three lie on top of each other. Each
        // corner radius is the badge's 11 plus the ring's growth, which keeps the curves
        // concentric.
        for (const auto ring : { Ring { 6.0f, 17.0f, 0.06f }, Ring { 4.0f, 15.0f, 0.12f }, Ring { 2.0f, 13.0f, 0.18f } })
        {
            g.setColour (tone.withAlpha (ring.alpha));
            g.fillRoundedRectangle (bx - ring.grow, by - ring.grow, badgeSize + 2.0f * ring.grow, badgeSize + 2.0f * ring.grow, ring.corner);
        }

        g.setGradientFill ({ tone.withAlpha (0.42f), bx, by, tone.withAlpha (0.1f), bx + badgeSize, by + badgeSize, false });
        g.fillRoundedRectangle (bx, by, badgeSize, badgeSize, 11.0f);

        g.setColour (juce::Colours::white.withAlpha (light ? 0.4f : 0.12f));
        g.drawLine (bx + 6.0f, by + 1.0f, bx + 34.0f, by + 1.0f, 1.0f);

        g.setColour (tone.withAlpha (0.7f));
        // The half-pixel inset puts the one-pixel stroke on whole pixels inside the badge, hence
        // 39 rather than 40.
        g.drawRoundedRectangle (bx + 0.5f, by + 0.5f, 39.0f, 39.0f, 11.0f, 1.0f);

        // Brightening by zero leaves the tone as it is, so only dark palettes get a lighter glyph.
        g.setColour (tone.brighter (light ? 0.0f : 0.45f));
        const juce::Rectangle<float> circle (cx - 11.0f, cy - 11.0f, 22.0f, 22.0f);

        if (type == juce::MessageBoxIconType::WarningIcon)
        {
            juce::Path triangle;
            // The glyph is built around the badge's centre: an outlined triangle, then the stroke
            // and the dot of the exclamation mark inside it.
            triangle.addTriangle (cx, cy - 11.0f, cx + 11.0f, cy + 8.0f, cx - 11.0f, cy + 8.0f);
            g.strokePath (triangle, { 1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
            g.drawLine (cx, cy - 4.0f, cx, cy + 1.5f, 2.0f);
            g.fillEllipse (cx - 1.3f, cy + 3.6f, 2.6f, 2.6f);
        }
        else if (type == juce::MessageBoxIconType::InfoIcon)
        {
            g.drawEllipse (circle, 1.8f);
            g.fillEllipse (cx - 1.4f, cy - 6.5f, 2.8f, 2.8f);
            g.drawLine (cx, cy - 1.5f, cx, cy + 6.0f, 2.0f);
        }
        else
        {
            // Question alerts end up here. NoIcon would too, but drawAlertCard draws no badge for
            // that type.
            g.drawEllipse (circle, 1.8f);
            // The final height is fixed at 17 whatever the text scale is, because the mark has to
            // fit into the 22-pixel circle.
            g.setFont (quelvora::assets::uiFont (scaled (21.0f), true).withHeight (17.0f));
            g.drawText ("?", juce::Rectangle<int> (juce::roundToInt (cx - 11.0f), juce::roundToInt (cy - 11.0f), 22, 22),
                        juce::Justification::centred, false);
        }
    }
}

//==============================================================================
namespace quelvora::lookandfeel
{
    juce::Rectangle<int> tooltipPlacement (juce::Point<int> size, juce::Point<int> mouse, juce::Rectangle<int> parent)
    {
        const auto w = size.x;
        const auto h = size.y;

        // The tip goes to the side of the mouse that has more room. In a parent from 0 to 1920, a
        // mouse at 1000 is past the middle (960), so a tip 200 wide starts at 1000 - 200 - 12 =
        // 788; with the mouse at 500 it starts at 524.
        auto x = parent.getX() + parent.getWidth() / 2 < mouse.x ? mouse.x - w - 12 : mouse.x + 24;
        auto y = parent.getY() + parent.getHeight() / 2 < mouse.y ? mouse.y - h - 6 : mouse.y + 6;

        const auto keepInside = [] (int value, int start, int length, int extent)
        {
            // A tip larger than the parent is pinned to the start, since aligning its far end
            // would push the beginning of the text outside. Otherwise the value is pulled back
            // just enough: start 0, length 300, extent 200 and value 150 give 100.
            if (value < start || extent > length)
                return start;

            return std::min (value, start + length - extent);
        };

        x = keepInside (x, parent.getX(), parent.getWidth(), w);
        y = keepInside (y, parent.getY(), parent.getHeight(), h);

        // The size is cut to the parent as well, so an oversized tip pinned to the start also ends
        // at the parent's edge.
        return { x, y, std::min (parent.getWidth(), w), std::min (parent.getHeight(), h) };
    }

    detail::TooltipSizeCache& detail::tooltipSizeCache() { return UntilShutdown<TooltipSizeCache>::get(); }
}

//==============================================================================
void QuelvoraLookAndFeel::addAlertButtons (juce::AlertWindow& window, const juce::String& button1, const juce::String& button2,
                                           const juce::String& button3, int numButtons)
{
    // A lone button returns 0 and answers to both Escape and Return, so either key closes the
    // alert.
    if (numButtons == 1)
    {
        window.addButton (button1, 0, juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress (juce::KeyPress::returnKey));
        return;
    }

    // Each shortcut is the lower-cased first letter of its label. An empty label yields key code
    // 0, which is not a valid key press.
    const juce::KeyPress shortcut1 ((int) juce::CharacterFunctions::toLowerCase (button1[0]), 0, 0);
    juce::KeyPress shortcut2 ((int) juce::CharacterFunctions::toLowerCase (button2[0]), 0, 0);

    // With labels such as "Save" and "Skip" both letters would be s. The first button keeps it and
    // the second goes without, so one key never stands for two answers.
    if (shortcut1 == shortcut2)
        shortcut2 = {};

    // The last button returns 0 and takes Escape, so cancelling gives the same result for two
    // buttons as for three. The first returns 1. With three buttons Return is assigned to none of
    // them, and counts other than one to three add no buttons.
    if (numButtons == 2)
    {
        window.addButton (button1, 1, juce::KeyPress (juce::KeyPress::returnKey), shortcut1);
        window.addButton (button2, 0, juce::KeyPress (juce::KeyPress::escapeKey), shortcut2);
    }
    else if (numButtons == 3)
    {
        window.addButton (button1, 1, shortcut1);
        window.addButton (button2, 2, shortcut2);
        window.addButton (button3, 0, juce::KeyPress (juce::KeyPress::escapeKey));
    }
}

juce::AlertWindow* QuelvoraLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                           const juce::String& button1, const juce::String& button2,
                                                           const juce::String& button3, juce::MessageBoxIconType iconType,
                                                           int numButtons, juce::Component* associatedComponent)
{
    // The caller receives the raw pointer and with it the ownership of the dialog.
    auto* window = new QuelvoraMessageDialog (title, message, iconType, associatedComponent);
    addAlertButtons (*window, button1, button2, button3, numButtons);
    return window;
}

void QuelvoraLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& window, const juce::Rectangle<int>& textArea,
                                        juce::TextLayout& textLayout)
{
    // Only a window that is on the desktop itself is passed on for the glass effect; one embedded
    // in another component passes null.
    drawAlertCard (g, window.getLocalBounds(), window.getAlertType(), window.isOnDesktop() ? &window : nullptr, textArea, textLayout);
}

void QuelvoraLookAndFeel::drawAlertCard (juce::Graphics& g, juce::Rectangle<int> bounds, juce::MessageBoxIconType type,
                                         juce::Component* glassWindow, juce::Rectangle<int> textArea, juce::TextLayout& textLayout)
{
    const auto b = bounds.toFloat();
    const auto x = b.getX();
    const auto y = b.getY();
    const auto w = b.getWidth();
    const auto h = b.getHeight();
    const auto tone = toneOf (type);

    {
        juce::Path shape;
        shape.addRectangle (b);
        // The layer lives until the closing brace, so the background fills are painted while it
        // exists and the border, badge and text after it has gone.
        const quelvora::lookandfeel::GlassLayer layer (g, glassWindow, shape, Design::dialogBackground);

        g.setColour (Design::colour (Design::dialogBackground));
        g.fillRect (b);

        // A radial tint centred near the badge, fading to nothing at 65 percent of the width. It
        // has to follow the opaque base fill, which would cover it.
        g.setGradientFill ({ tone.withAlpha (lightPalette() ? 0.1f : 0.2f), x + 40.0f, y + 30.0f,
                             tone.withAlpha (0.0f), x + 0.65f * w, y + 30.0f, true });
        g.fillRect (b);

        // Insets are clamped at zero here and below, so a card smaller than its margins never
        // yields a negative size.
        Design::drawDialogSurface (g, { x + 1.0f, y + 1.0f, std::max (0.0f, w - 2.0f), std::max (0.0f, h - 2.0f) },
                                   cardCorner, false, Design::controlFill);
    }

    g.setColour (tone.withAlpha (0.45f));
    g.drawRoundedRectangle (x + 1.5f, y + 1.5f, std::max (0.0f, w - 3.0f), std::max (0.0f, h - 3.0f), cardCorner, 1.0f);

    const juce::Rectangle<float> topLine (x + 14.0f, y + 2.0f, std::max (0.0f, w - 28.0f), h <= 0.0f ? 0.0f : std::min (h, 2.0f));
    g.setGradientFill ({ tone.withAlpha (0.85f), topLine.getX(), 0.0f, tone.withAlpha (0.0f), topLine.getRight(), 0.0f, false });
    g.fillRoundedRectangle (topLine, 1.0f);

    // The left and top edges move in while the width and height shrink by the same amounts, so the
    // right and bottom edges stay in place.
    juce::Rectangle<int> text (textArea.getX() + 6, textArea.getY() + 8,
                               std::max (0, textArea.getWidth() - 6), std::max (0, textArea.getHeight() - 8));

    if (type != juce::MessageBoxIconType::NoIcon)
    {
        const auto bx = x + 20.0f;
        const auto by = y + 22.0f;
        drawBadge (g, bx, by, type, tone);

        // Text must start at least 78 pixels from the card's left edge, clear of badge and halo.
        // With the card at 0 and text at 26, the start moves by 52 and the width loses 52, so the
        // right edge holds. Text already further right is left alone.
        const auto left = std::max (text.getX(), (int) std::ceil (bx + 58.0f));
        text = { left, text.getY(), std::max (0, text.getWidth() - (left - text.getX())), text.getHeight() };
    }

    g.setColour (Design::colour (Design::textPrimary));
    textLayout.draw (g, text.toFloat());
}

int QuelvoraLookAndFeel::getAlertWindowButtonHeight()
{
    return ThemeManager::instance().scaledHitbox (34, 30);
}

//==============================================================================
juce::Rectangle<int> QuelvoraLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                            juce::Rectangle<int> parentArea)
{
    // Must stay the same font as in drawTooltip, otherwise the measured size no longer fits the
    // drawn text.
    const auto font = quelvora::assets::uiFont (scaled (11.0f), false);
    auto& cache = quelvora::lookandfeel::detail::tooltipSizeCache();

    // The cache holds a single entry, keyed by text and font height. Mouse and parent are not part
    // of the key because only the size is cached; the placement is worked out on every call.
    if (tipText != cache.text || font.getHeight() != cache.fontHeight)
    {
        juce::AttributedString text;
        text.setWordWrap (juce::AttributedString::byWord);
        text.append (tipText, font);

        juce::TextLayout layout;
        layout.createLayout (text, tooltipWrapWidth);

        // Rounding up before padding keeps fractions from clipping the text: a layout of 123.2 by
        // 13.5 becomes 144 by 26.
        cache.size = { (int) std::ceil (layout.getWidth()) + tooltipPaddingX, (int) std::ceil (layout.getHeight()) + tooltipPaddingY };
        cache.text = tipText;
        cache.fontHeight = font.getHeight();
    }

    return quelvora::lookandfeel::tooltipPlacement (cache.size, screenPos, parentArea);
}

void QuelvoraLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const juce::Rectangle<float> box (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f);
    constexpr float corner = 4.0f;

    {
        juce::Path shape;
        shape.addRoundedRectangle (box, corner);
        // No component is passed to this method, so the window for the glass layer is looked up by
        // the tooltip's size.
        const quelvora::lookandfeel::GlassLayer layer (g, quelvora::lookandfeel::glassWindowOfSize (width, height), shape,
                                                       Design::popupBackground);
        g.setColour (Design::colour (Design::popupBackground).withAlpha (0.985f));
        g.fillRoundedRectangle (box, corner);
    }

    g.setColour (Design::colour (Design::outline));
    g.drawRoundedRectangle (box, corner, 1.0f);

    g.setColour (Design::colour (Design::textPrimary));
    g.setFont (quelvora::assets::uiFont (scaled (11.0f), false));
    g.drawFittedText (text, { 9, 5, std::max (0, juce::roundToInt ((float) width - 1.0f) - 18),
                              std::max (0, juce::roundToInt ((float) height - 1.0f) - 10) },
                      juce::Justification::centredLeft, 3);
}

//==============================================================================
void QuelvoraLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g, const juce::Path& path,
                                                    juce::Image& cachedImage)
{
    // The box can be dragged by its frame from its first paint on; the handler deletes itself with it.
    if (quelvora::draggablepopup::CallOutDrag::of (box) == nullptr)
        new quelvora::draggablepopup::CallOutDrag (box);

    // The shadow is rendered once into the caller's image and reused for as long as that stays
    // valid. A changed shadow setting therefore shows only after the image has been reset.
    if (! cachedImage.isValid())
    {
        // The framework asserts on images without pixels, so an empty box still gets one.
        cachedImage = juce::Image (juce::Image::ARGB, std::max (1, box.getWidth()), std::max (1, box.getHeight()), true);
        juce::Graphics shadowGraphics (cachedImage);
        // The floor of 0.35 keeps a faint shadow, about 0.15 alpha, even when the profile asks for
        // none.
        const auto strength = std::max (Design::appearanceProfile().shadow, 0.35f) * 0.42f;
        juce::DropShadow (juce::Colours::black.withAlpha (strength), 14, { 0, 4 }).drawForPath (shadowGraphics, path);
    }

    // Images are drawn with the opacity of the current colour, so an opaque one is set first to
    // keep the shadow at full strength.
    g.setColour (juce::Colours::black);
    g.drawImageAt (cachedImage, 0, 0);

    {
        const quelvora::lookandfeel::GlassLayer layer (g, &box, path, Design::popupBackground);
        g.setColour (Design::colour (Design::popupBackground));
        g.fillPath (path);
    }

    g.setColour (Design::colour (Design::outline));
    g.strokePath (path, juce::PathStrokeType (1.0f));
}

int QuelvoraLookAndFeel::getCallOutBoxBorderSize (const juce::CallOutBox&)
{
    // Equals the shadow's radius of 14 plus its downward offset of 4 in drawCallOutBoxBackground.
    // A smaller border leaves the shadow less room inside the box.
    return 18;
}

float QuelvoraLookAndFeel::getCallOutBoxCornerSize (const juce::CallOutBox&)
{
    return 8.0f;
}
