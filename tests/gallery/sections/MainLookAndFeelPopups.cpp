// The main look-and-feel's popups: an opened menu, a tooltip and alert boxes in their three tones.
#include "tests/gallery/DesignGallery.h"

#include "look_and_feel/QuelvoraLookAndFeel.h"

namespace
{
    using quelvora::gallery::cell;

    // A separate instance from the one in the controls file, because both sit in unnamed
    // namespaces, so each drawing function here refreshes its colours itself.
    QuelvoraLookAndFeel& lookAndFeel()
    {
        static QuelvoraLookAndFeel instance;
        return instance;
    }

    // Builds the picture of an open menu row by row from the look-and-feel's methods, with y
    // carrying the top of the next row, so no menu window is opened.
    void drawMenuAndTooltip (juce::Graphics& g, juce::Rectangle<int> area)
    {
        auto& lf = lookAndFeel();
        lf.refreshColours();
        auto row = area;

        const auto menu = cell (g, row, 260, "popup menu").reduced (10, 4);
        {
            // The block ends the shifted origin before the tooltip's cell is laid out in the
            // caller's coordinates.
            const juce::Graphics::ScopedSaveState saved (g);
            g.setOrigin (menu.getTopLeft());
            lf.drawPopupMenuBackground (g, menu.getWidth(), menu.getHeight());

            // Runs down the menu: the header fills 4 to 30, the three items start at 30, 62 and
            // 94, the separator at 126 and the last row at 135, ending at 167.
            int y = 4;
            lf.drawPopupMenuSectionHeader (g, { 0, y, menu.getWidth(), 26 }, "SORT BY");
            y += 26;

            const struct { const char* text; const char* key; bool ticked, highlighted, active, sub; } items[] = {
                { "Name", "", true, false, true, false },
                { "Manufacturer", "Ctrl+M", false, true, true, false },
                { "Last scanned", "", false, false, false, false },
            };

            for (const auto& item : items)
            {
                // JUCE takes active, highlighted and ticked in this order, the reverse of the
                // fields above, and all are bool, so a swap would still compile.
                lf.drawPopupMenuItem (g, { 0, y, menu.getWidth(), 32 }, false, item.active, item.highlighted, item.ticked, item.sub,
                                      item.text, item.key, nullptr, nullptr);
                y += 32;
            }

            // The first flag makes this row a separator, so the text stays empty.
            lf.drawPopupMenuItem (g, { 0, y, menu.getWidth(), 9 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
            y += 9;
            lf.drawPopupMenuItem (g, { 0, y, menu.getWidth(), 32 }, false, true, false, false, true, "Export", "", nullptr, nullptr);
        }

        const auto tip = cell (g, row, 260, "tooltip").withSizeKeepingCentre (230, 44);
        const juce::Graphics::ScopedSaveState saved (g);
        g.setOrigin (tip.getTopLeft());
        lf.drawTooltip (g, "Scans every folder again, keeping the plug-ins already verified", tip.getWidth(), tip.getHeight());
    }

    // Lays out each message itself and hands it to drawAlertCard, so no alert window is made.
    void drawAlertBoxes (juce::Graphics& g, juce::Rectangle<int> area)
    {
        auto& lf = lookAndFeel();
        lf.refreshColours();
        auto row = area;

        const struct { juce::MessageBoxIconType type; const char* label; const char* message; } alerts[] = {
            { juce::MessageBoxIconType::WarningIcon, "warning", "Clear all scanned plug-ins? The list is emptied and must be scanned again." },
            { juce::MessageBoxIconType::InfoIcon, "info", "The report was saved to your documents folder." },
            { juce::MessageBoxIconType::QuestionIcon, "question", "Send this crash report to the developers?" },
            { juce::MessageBoxIconType::NoIcon, "no icon", "A plain message without a badge." },
        };

        for (const auto& alert : alerts)
        {
            const auto box = cell (g, row, 232, alert.label).reduced (6, 4);
            juce::AttributedString text;
            text.setWordWrap (juce::AttributedString::byWord);
            text.append (alert.message, lf.getAlertWindowMessageFont(), lf.findColour (juce::AlertWindow::textColourId));
            // Leaves 12 pixels at the sides and 14 above and below. In a box 220 wide the area is
            // 196, and the text wraps at 120, as 76 is taken off for each type, the one with no
            // icon included.
            const juce::Rectangle<int> textArea (12, 14, box.getWidth() - 24, box.getHeight() - 28);
            juce::TextLayout layout;
            layout.createLayout (text, (float) textArea.getWidth() - 76.0f);

            const juce::Graphics::ScopedSaveState saved (g);
            g.setOrigin (box.getTopLeft());
            QuelvoraLookAndFeel::drawAlertCard (g, box.withZeroOrigin(), alert.type, nullptr, textArea, layout);
        }
    }

    const quelvora::gallery::Section menus { 2130, "Main look-and-feel: popup menu and tooltip", 180, drawMenuAndTooltip };
    const quelvora::gallery::Section alerts { 2140, "Main look-and-feel: alert boxes (warning, info, question, none)", 130, drawAlertBoxes };
}
