// Popup menus of the main look-and-feel: the glass-capable surface, rows with highlight, tick, icon,
// key cap and sub-menu arrow, separators, section headers, row sizes, and the reveal overlay.
#include "look_and_feel/PopupRevealOverlay.h"
#include "look_and_feel/QuelvoraLookAndFeel.h"
#include "look_and_feel/QuelvoraLookAndFeelGeometry.h"
#include "look_and_feel/QuelvoraLookAndFeelShared.h"
#include "look_and_feel/QuelvoraLookAndFeelGlass.h"

#include "assets/QuelvoraUIFonts.h"
#include "painters/PopupGlass.h"
#include "theme/AppearanceRuntimeState.h"
#include "theme/QuelvoraDesign.h"
#include "theme/ThemeManager.h"

#include <algorithm>
#include <cmath>

namespace
{
    using Design = QuelvoraDesign;
    using quelvora::lookandfeel::lightPalette;
    using quelvora::lookandfeel::scaled;

    constexpr int separatorWidth = 80;
    constexpr int separatorHeight = 9;
    constexpr int narrowestRow = 176;
    constexpr int widestRow = 420;
    constexpr int rowTextAllowance = 72;
    constexpr int widestKeyCap = 112;
    constexpr int revealRateHz = 60;

}

//==============================================================================
namespace quelvora::lookandfeel
{
    // A text 100 wide gives 172, which is raised to 176; 200 gives 272; 400 gives 472, which is
    // cut to 420.
    int idealPopupMenuItemWidth (float textWidth)
    {
        return std::clamp (juce::roundToInt (textWidth) + rowTextAllowance, narrowestRow, widestRow);
    }

    // A cubic ease-out: fast at first, slow at the end. At 60 ms t is 0.5 and e is 1 - 0.125 =
    // 0.875, so reveal is 0.915 and lineAlpha about 0.056.
    RevealState revealState (double startedAtMs, double nowMs)
    {
        RevealState state;
        const auto t = (nowMs - startedAtMs) / revealDurationMs;

        // Without a start time, or with a clock that reads earlier than the start, the defaults
        // stand: 0.32 uncovered and not finished.
        if (startedAtMs <= 0.0 || t < 0.0)
            return state;

        const auto e = 1.0 - std::pow (1.0 - t, 3.0);
        // Past the end the values leave their ranges: t = 1.5 gives e = 1.125, a reveal above 1
        // and a negative lineAlpha. A caller has to test finished before using them, as paintAt
        // does.
        state.finished = t > 1.0 || e >= 1.0;
        state.reveal = (float) (0.32 + 0.68 * e);
        state.lineAlpha = (float) (0.45 * (1.0 - e));
        return state;
    }

    //==============================================================================
    PopupRevealOverlay::PopupRevealOverlay (juce::Component& menuWindow)
        : target (&menuWindow)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        setInterceptsMouseClicks (false, false);
        setAccessible (false);
        setAlwaysOnTop (true);
        setBounds (menuWindow.getLocalBounds());
        menuWindow.addAndMakeVisible (this);
        // Listening to the menu keeps the overlay at the menu's size and tells it when the menu is
        // being destroyed.
        menuWindow.addComponentListener (this);
        startTimerHz (revealRateHz);
    }

    // After finish() the listener and timer are already gone; repeating both calls does nothing,
    // and it covers an overlay destroyed in another way.
    PopupRevealOverlay::~PopupRevealOverlay()
    {
        target->removeComponentListener (this);
        stopTimer();
    }

    void PopupRevealOverlay::paint (juce::Graphics& g)
    {
        paintAt (g, juce::Time::getMillisecondCounterHiRes());
    }

    void PopupRevealOverlay::paintAt (juce::Graphics& g, double nowMs)
    {
        // The clock starts at the first paint and not at construction, so a delay before the menu
        // appears does not use up the animation.
        if (startMs <= 0.0)
            startMs = nowMs;

        const auto state = revealState (startMs, nowMs);

        if (state.finished)
            return;

        const auto width = getWidth();
        const auto height = getHeight();
        // In a menu 200 high the first frame has d = 64, so the rows from 64 down are still
        // covered; at 60 ms d is 183.
        const auto d = juce::roundToInt ((float) height * state.reveal);

        {
            // The menu's rows are already painted beneath, so the part below d is hidden by
            // painting the menu background over it again. It is drawn at full size and merely
            // clipped, which keeps its gradient and texture aligned with the menu's own. The size
            // also has to equal the window's, because the glass lookup goes by size. The block
            // ends the clip before the accent line, which lies just above it at d - 1.
            const juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (0, d, width, height - d);
            getLookAndFeel().drawPopupMenuBackground (g, width, height);
        }

        const auto accent = Design::colour (Design::accentPrimary);
        // Both ends are transparent and the middle stop carries lineAlpha, so the line fades
        // towards the sides and dims as the reveal advances.
        juce::ColourGradient line (accent.withAlpha (0.0f), 6.0f, 0.0f, accent.withAlpha (0.0f), (float) width - 6.0f, 0.0f, false);
        line.addColour (0.5, accent.withAlpha (state.lineAlpha));
        g.setGradientFill (line);
        g.fillRect (6.0f, (float) d - 1.0f, (float) width - 12.0f, 1.0f);
    }

    // Does nothing while the menu is hidden or before the first paint has set startMs. The tick
    // that finds the reveal over deletes this object through finish(), so no member may be touched
    // after that call.
    void PopupRevealOverlay::tick (double nowMs)
    {
        if (! target->isShowing() || startMs <= 0.0)
            return;

        if (! revealState (startMs, nowMs).finished)
            repaint();
        else
            finish();
    }

    void PopupRevealOverlay::timerCallback()
    {
        tick (juce::Time::getMillisecondCounterHiRes());
    }

    void PopupRevealOverlay::componentMovedOrResized (juce::Component&, bool, bool)
    {
        setBounds (target->getLocalBounds());
    }

    // JUCE sends this at the start of the menu's destructor, while its child and listener lists
    // still work. The overlay must go now, as a component does not delete its children.
    void PopupRevealOverlay::componentBeingDeleted (juce::Component&)
    {
        finish();
    }

    // The overlay owns itself, so it must have been created with new. It detaches from the timer,
    // the listener list and the parent first and deletes itself last; callers must return straight
    // away.
    void PopupRevealOverlay::finish()
    {
        stopTimer();
        target->removeComponentListener (this);
        target->removeChildComponent (this);
        delete this;
    }
}

//==============================================================================
void QuelvoraLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto w = (float) width;
    const auto h = (float) height;
    const auto corner = Design::metrics().cornerRadiusSmall;
    const auto light = lightPalette();

    juce::Path shape;
    shape.addRoundedRectangle (0.0f, 0.0f, w, h, corner);

    // This has to stay a named object: it lives to the end of the function, so the surface, sheen
    // and texture are blended over the glass as one. A temporary would close its layer before any
    // of them were drawn.
    const quelvora::lookandfeel::GlassLayer layer (g, quelvora::lookandfeel::glassWindowOfSize (width, height), shape,
                                                   Design::popupBackground);

    Design::drawDialogSurface (g, { 0.0f, 0.0f, w, h }, corner, false, Design::popupBackground);

    // A white sheen that fades out at half the height but no lower than 90 pixels: at 50 in a menu
    // 100 high, at 90 in one 400 high.
    g.setGradientFill ({ juce::Colours::white.withAlpha (light ? 0.18f : 0.05f), 0.0f, 0.0f,
                         juce::Colours::white.withAlpha (0.0f), 0.0f, std::min (h / 2.0f, 90.0f), false });
    g.fillRoundedRectangle (1.0f, 1.0f, std::max (0.0f, w - 2.0f), std::max (0.0f, h - 2.0f), corner);

    Design::drawCachedTexture (g, { 0.0f, 0.0f, w, h }, corner, Design::texturePatterned, light ? 0.18f : 0.26f);
}

void QuelvoraLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                             bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                             const juce::String& text, const juce::String& shortcutKeyText,
                                             const juce::Drawable* icon, const juce::Colour* textColour)
{
    const auto x = area.getX();
    const auto y = area.getY();
    const auto w = area.getWidth();
    const auto h = area.getHeight();
    const auto accent = Design::colour (Design::accentPrimary);
    const auto light = lightPalette();

    if (isSeparator)
    {
        g.setColour (Design::colour (Design::outline));
        // The line is inset by 12 on both sides. In a row narrower than 24 the right end would
        // fall left of the start, so both ends are put at x + 12.
        g.drawHorizontalLine (y + std::max (0, h) / 2, (float) (x + 12), (float) (w < 24 ? x + 12 : x + w - 12));
        return;
    }

    // A disabled row gets no highlight box even under the mouse.
    if (isHighlighted && isActive)
    {
        const juce::Rectangle<float> box ((float) x + 4.0f, (float) y + 2.0f, (float) std::max (0, w - 8), (float) std::max (0, h - 4));
        // The radius is held to half the box height: a row 10 high has a box of 6 and a corner of
        // 3.
        const auto corner = std::min (4.0f, box.getHeight() / 2.0f);

        g.setColour (Design::colour (Design::selectionHighlight));
        g.fillRoundedRectangle (box, corner);

        g.setGradientFill ({ accent.withAlpha (0.3f), box.getX(), 0.0f, accent.withAlpha (0.06f), box.getRight(), 0.0f, false });
        g.fillRoundedRectangle (box, corner);

        g.setGradientFill ({ juce::Colours::white.withAlpha (light ? 0.3f : 0.08f), 0.0f, box.getY(),
                             juce::Colours::white.withAlpha (0.0f), 0.0f, box.getY() + box.getHeight() / 2.0f, false });
        g.fillRoundedRectangle (box.reduced (1.0f), corner);

        g.setColour (accent.withAlpha (0.55f));
        g.drawRoundedRectangle (box.reduced (0.5f), corner, 1.0f);
    }

    const auto colour = textColour != nullptr ? *textColour
                                              : Design::colour (isActive ? Design::textPrimary : Design::textDisabled);

    // The columns of a row, from left to right: icon or tick, text, key cap, arrow. For x = 0, w =
    // 200 and h = 30, l is 168 and o is 26; the icon box is 18 by 18 at (20, 6) and the text runs
    // from 42 to 184, of which a sub-menu arrow takes the last 18. At w = 40 both l and o are 8,
    // so the icon and text widths fall to 0 and not below.
    const auto l = std::max (0, w - 32);
    const auto o = std::min (l, 26);
    const juce::Rectangle<int> iconBox (x + 20, y + 6, std::max (0, o - 8), std::max (0, h - 12));
    juce::Rectangle<int> textArea (x + o + 16, y + 2, l - o, std::max (0, h - 4));
    const auto arrowColumn = hasSubMenu ? textArea.removeFromRight (std::min (textArea.getWidth(), 18)) : juce::Rectangle<int>();

    // Icon and tick share one column and the icon wins, so a ticked row with an icon shows the
    // icon alone.
    if (icon != nullptr)
    {
        icon->drawWithin (g, iconBox.toFloat(), juce::RectanglePlacement::centred, isActive ? 0.9f : 0.35f);
    }
    else if (isTicked)
    {
        juce::Path tick;
        // In an 18 by 18 box at (20, 6) the stroke runs from (22, 15) down to (28, 21) and up to
        // (37, 8).
        tick.startNewSubPath ((float) (iconBox.getX() + 2), (float) (iconBox.getY() + iconBox.getHeight() / 2));
        tick.lineTo ((float) (iconBox.getX() + iconBox.getWidth() / 2 - 1), (float) (iconBox.getBottom() - 3));
        tick.lineTo ((float) (iconBox.getRight() - 1), (float) (iconBox.getY() + 2));
        g.setColour (accent);
        g.strokePath (tick, { 2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
    }

    if (shortcutKeyText.isNotEmpty())
    {
        const auto keyFont = quelvora::assets::uiFont (scaled (10.0f), true).withHeight (10.0f);
        const auto room = textArea.getWidth();
        // The cap is as wide as its text plus 12, but at most 112 and at most a third of the room,
        // which leaves the label the larger share. With a room of 142, a key text 30 wide gets 42,
        // while one 50 wide is cut from 62 to 47.
        const auto capWidth = std::min ({ room, widestKeyCap, room / 3,
                                          juce::roundToInt (keyFont.getStringWidthFloat (shortcutKeyText)) + 12 });
        const auto capHeight = std::min (std::max (0, h - 4), 18);
        const auto capColumn = textArea.removeFromRight (capWidth);
        // The cap is centred in its column: in a row 30 high the column is 26 and the cap 18, so
        // it starts 4 below the column's top.
        const juce::Rectangle<int> cap (capColumn.getX(), capColumn.getY() + (capColumn.getHeight() - capHeight) / 2,
                                        capWidth, capHeight);

        g.setColour (Design::colour (Design::textPrimary).withAlpha (isActive ? 0.06f : 0.03f));
        g.fillRoundedRectangle (cap.toFloat(), 4.0f);

        if (quelvora::appearanceRuntimeState().outlinedControls)
        {
            g.setColour (Design::colour (Design::outline).withAlpha (0.8f));
            g.drawRoundedRectangle (cap.toFloat().reduced (0.5f), 4.0f, 0.8f);
        }

        g.setColour (Design::colour (isActive ? Design::textSecondary : Design::textDisabled));
        g.setFont (keyFont);
        g.drawFittedText (shortcutKeyText, cap, juce::Justification::centred, 1);
    }

    g.setColour (colour);
    g.setFont (getPopupMenuFont());
    // The arrow and key-cap columns have been cut from textArea by now, so a long label is fitted
    // beside them and does not run underneath.
    g.drawFittedText (text, textArea, juce::Justification::centredLeft, 1);

    if (hasSubMenu)
    {
        const auto c = (float) arrowColumn.getCentreX();
        const auto m = (float) (y + 2 + std::max (0, h - 4) / 2);
        juce::Path chevron;
        chevron.startNewSubPath (c - 2.0f, m - 4.0f);
        chevron.lineTo (c + 2.0f, m);
        chevron.lineTo (c - 2.0f, m + 4.0f);
        g.setColour (isHighlighted ? accent : Design::colour (Design::textSecondary));
        g.strokePath (chevron, juce::PathStrokeType (1.6f));
    }
}

void QuelvoraLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& name)
{
    const auto x = area.getX();
    const auto w = std::max (0, area.getWidth() - 24);
    const auto top = area.getY() + 2;
    const auto h = std::max (0, area.getHeight() - 4);
    const auto accent = Design::colour (Design::accentPrimary);

    const auto ruleLeft = (float) (x + 12);
    g.setGradientFill ({ accent.withAlpha (0.45f), ruleLeft, 0.0f, accent.withAlpha (0.0f), ruleLeft + (float) w, 0.0f, false });
    g.fillRect (ruleLeft, (float) (top + h - 1), (float) w, 1.0f);

    // The halo and the dot share this centre. The halo reaches from x + 13 to x + 23, which leaves
    // 5 pixels before the name at x + 28.
    const juce::Point<float> marker ((float) (x + 18), (float) (top + h / 2));
    g.setColour (accent.withAlpha (0.25f));
    g.fillEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre (marker));
    g.setColour (accent);
    g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre (marker));

    g.setColour (Design::colour (Design::textSecondary));
    g.setFont (quelvora::assets::uiFont (scaled (10.0f), true).withExtraKerningFactor (0.08f));
    // For an area 200 wide w is 176 and the name gets 158, ending at x + 186, just inside the
    // rule's end at x + 188. The nested limits keep the width at 0 in very narrow areas.
    g.drawFittedText (name, { x + 28, top, std::max (0, std::max (0, w - 14) - 4), h }, juce::Justification::centredLeft, 1);
}

// The unnamed parameter, the menu's standard item height, is ignored; a row's height comes from
// the theme manager.
void QuelvoraLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int,
                                                     int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = separatorWidth;
        idealHeight = separatorHeight;
        return;
    }

    // Measured in the font that drawPopupMenuItem draws with; changing one without the other would
    // make rows too narrow or too wide for their labels.
    idealWidth = quelvora::lookandfeel::idealPopupMenuItemWidth (getPopupMenuFont().getStringWidthFloat (text));
    idealHeight = ThemeManager::instance().scaledHitbox (32, 30);
}

int QuelvoraLookAndFeel::getMenuWindowFlags()
{
    return juce::LookAndFeel_V2::getMenuWindowFlags();
}

juce::Component* QuelvoraLookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    return juce::LookAndFeel_V2::getParentComponentForMenuOptions (options);
}

void QuelvoraLookAndFeel::preparePopupMenuWindow (juce::Component& menuWindow)
{
    auto& tracked = quelvora::popupglass::detail::trackedWindows();
    // Entries of windows that have since been deleted read as null and are dropped here, so the
    // list does not grow with each menu opened. The new window goes to the end, the order
    // glassWindowOfSize relies on to find the newest first.
    tracked.erase (std::remove_if (tracked.begin(), tracked.end(), [] (const auto& window) { return window == nullptr; }),
                   tracked.end());
    tracked.emplace_back (&menuWindow);

    // No pointer is kept: the overlay attaches itself to the window and deletes itself when the
    // reveal ends or the menu is destroyed.
    new quelvora::lookandfeel::PopupRevealOverlay (menuWindow);
}
