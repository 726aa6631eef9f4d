/*
 * Paints the scanner's list rows from plain values, in layers: the shared ground first, then
 * texts, tile, badge or star on top. Both row painters start with drawRowGround, and the plug-in
 * row ends with drawStar. Positions are computed from the row's width and height, with fixed
 * margins that keep neighbouring columns apart. Colours go through role, except the separator's.
 */
#include "painters/ScannerListRows.h"

#include "painters/ChromePrimitives.h"
#include "painters/QuelvoraVectorUI.h"

#include "assets/QuelvoraUIFonts.h"
#include "assets/ShapedTypeface.h"
#include "theme/ColorFilter.h"
#include "theme/QuelvoraDesign.h"

namespace quelvora::scannerrows
{
    namespace
    {
        /** A role's colour as the user's colour filter shows it, as the window's controls get theirs. */
        juce::Colour role (QuelvoraDesign::ColourRole r)
        {
            return quelvora::applyCustomColorToColour (QuelvoraDesign::colour (r));
        }

        void drawStar (juce::Graphics& g, int width, int height, RowState state, bool favourite)
        {
            // The star sits in a box of 18 pixels at the left of its column and centred in the
            // row's height, which leaves 12 pixels free to the right edge.
            const auto starTop = (height - 18) / 2;
            const auto left = width - starColumnWidth;
            juce::Path star;
            star.addStar ({ (float) (left + 9), (float) (starTop + 9) }, 5, 3.96f, 8.64f, 0.0f);
            const auto warning = role (QuelvoraDesign::warning);

            if (favourite)
            {
                g.setColour (warning.withAlpha (0.25f));
                // The disc reaches 2 pixels beyond the star's box on every side and is painted
                // first so that it lies behind the star.
                g.fillEllipse ((float) (left - 2), (float) (starTop - 2), 22.0f, 22.0f);
                g.setColour (warning);
                g.fillPath (star);
            }
            else
            {
                // An outlined star stays faint until its row is selected or under the pointer.
                g.setColour (role (QuelvoraDesign::textSecondary).withAlpha (state.selected || state.hovered ? 0.85f : 0.35f));
                g.strokePath (star, juce::PathStrokeType (1.1f));
            }
        }
    }

    void drawRowGround (juce::Graphics& g, int width, int height, RowState state)
    {
        const auto accentPrimary = role (QuelvoraDesign::accentPrimary);
        const auto w = (float) width, h = (float) height;

        if (state.selected || state.hovered)
        {
            // Selection wins over hovering when both hold.
            g.setColour (accentPrimary.withAlpha (state.selected ? 0.16f : 0.08f));
            g.fillRoundedRectangle (4.0f, 2.0f, w - 8.0f, h - 4.0f, 5.0f);
        }

        // The separator is the theme's outline itself: the colour filter leaves the rows' rhythm alone.
        g.setColour (QuelvoraDesign::colour (QuelvoraDesign::outline).withAlpha (0.5f));
        // Uses the row's last pixel line, below the wash, which ends 2 pixels above the bottom.
        g.drawHorizontalLine (height - 1, 4.0f, w - 4.0f);

        if (state.selected)
        {
            g.setColour (accentPrimary);
            // Painted after the wash, whose left edge it covers.
            g.fillRoundedRectangle (4.0f, 2.0f, 3.0f, h - 4.0f, 1.5f);
        }
    }

    void drawPluginRow (juce::Graphics& g, int width, int height, RowState state, const PluginRow& row, float textScale)
    {
        using quelvora::assets::justificationFor;
        using quelvora::assets::uiFont;

        drawRowGround (g, width, height, state);

        const auto accent = role (row.instrument ? QuelvoraDesign::accentSecondary : QuelvoraDesign::accentPrimary);
        // Centres the 28-pixel tile in the row; the 20-pixel icon sits 4 pixels inside it.
        const auto tileY = (height - 28) / 2;

        g.setColour (accent.withAlpha (0.1f));
        g.fillRoundedRectangle (13.0f, (float) tileY, 28.0f, 28.0f, 6.0f);
        QuelvoraVectorUI::drawIcon (g, { 17.0f, (float) tileY + 4.0f, 20.0f, 20.0f },
                                    row.instrument ? QuelvoraVectorUI::keyboard : QuelvoraVectorUI::chip, accent);

        // Divides the row at two thirds of its width. At a width of 600 the name and summary run
        // from 52 to 392, the manufacturer from 400 to 562, and the star's column starts at 570.
        const auto column = (2 * width) / 3;
        // The name hangs at the bottom of its box and the summary at the top of its own, so the
        // two lines meet near the middle. In a row 48 high the name's box ends at 26 and the
        // summary's starts at 25.
        const auto lower = height / 2 + 1;
        g.setColour (role (QuelvoraDesign::textPrimary));
        g.setFont (uiFont (13.0f * textScale, true));
        // A name that reads from the right starts at the right of its column.
        g.drawText (row.name, 52, 0, column - 60, height - height / 2 + 2, justificationFor (row.name, juce::Justification::bottomLeft), true);

        g.setColour (role (QuelvoraDesign::textSecondary));
        g.setFont (uiFont (10.5f * textScale, false));
        g.drawText (row.summary, 52, lower, column - 60, height - lower, justificationFor (row.summary, juce::Justification::topLeft), true);

        // The manufacturer keeps the secondary text colour set for the summary.
        g.setFont (uiFont (11.5f * textScale, false));
        g.drawText (row.manufacturer, column, 0, width - starColumnWidth - column - 8, height, juce::Justification::centredRight, true);

        drawStar (g, width, height, state, row.favourite);
    }

    void drawQuarantinedRow (juce::Graphics& g, int width, int height, RowState state, const QuarantinedRow& row,
                             float textScale, float badgeScale)
    {
        drawRowGround (g, width, height, state);

        g.setColour (role (QuelvoraDesign::textPrimary));
        g.setFont (quelvora::assets::uiFont (13.0f * textScale, true));
        // The name's box ends 4 pixels before the middle, so it cannot run into the badge, which
        // stays in the right half.
        g.drawText (row.name, 8, 0, width / 2 - 12, height, juce::Justification::centredLeft, true);

        auto font = quelvora::assets::uiFont (10.0f * badgeScale, true).withHeight (10.0f);
        // Must come before the measurement below, because the extra spacing widens the text.
        font.setExtraKerningFactor (0.06f);
        // The badge fits its text plus 20 pixels, up to a limit: in a row 400 wide it is at most
        // 190, so with its right edge at 390 it starts no further left than 200.
        const auto badgeWidth = juce::jmin (juce::roundToInt (font.getStringWidthFloat (row.badge)) + 20, width / 2 - 10);
        quelvora::chrome::drawBadge (g, { width - 10 - badgeWidth, (height - 18) / 2, badgeWidth, 18 }, row.badge,
                                     role (row.loud ? QuelvoraDesign::warning : QuelvoraDesign::textSecondary), font);
    }
}
