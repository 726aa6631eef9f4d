// Renders every catalogue theme into one PNG for a person to look over: one row per theme with its id,
// name and key, a small preview (text on the background, a button in the accent with its text colour)
// and a swatch of each palette slot followed by the seven extras.
//
//     build/quelvora-theme-contact-sheet <output.png> [first last]
//
// With a first and last id, only those themes are drawn, in one column, for a closer look.
//
//     build/quelvora-theme-contact-sheet --tsv <output.tsv>
//
// writes every theme's slots as text instead (one row per theme, the columns named in the first line),
// which theme/design_themes.py reads to keep its designs apart from the themes it does not design.
#include "tests/support/PngFile.h"
#include "theme/QuelvoraThemePalette.h"
#include "theme/ThemeManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <iostream>
#include <vector>

namespace
{
    // Builds the theme catalogue once per run and passes it to one of two writers, which main
    // picks from the argument count and the first argument. The text table is written before
    // JUCE's GUI side is started, as it draws nothing. The picture path starts it, copies the
    // wanted range of themes, sizes an image from the constants below and fills it row by row
    // through drawTheme and drawSwatch. Both paths take their colours from paletteColours, so its
    // order sets the swatch order and the column order alike. The exit code is 0 on success, 1
    // when writing fails and 2 for a wrong argument count.
    constexpr int rowHeight = 26;
    constexpr int swatchWidth = 22;
    constexpr int nameWidth = 330;
    constexpr int previewWidth = 150;
    constexpr int extrasGap = 10;
    constexpr int columns = 2;
    constexpr int headerHeight = 30;

    // Both counts must match what drawTheme loops over, because columnWidth reserves space from
    // them while the loops follow the real lists. A slot added there but not here would push
    // swatches into the next column.
    constexpr int paletteSlots = 19;
    constexpr int extrasCount = 7;
    // Works out at 330 + 150 + 19 * 22 + 10 + 7 * 22 + 24 = 1086 pixels. The last 24 stay empty
    // and separate neighbouring columns.
    constexpr int columnWidth = nameWidth + previewWidth + paletteSlots * swatchWidth + extrasGap
                              + extrasCount * swatchWidth + 24;

    void drawSwatch (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour colour)
    {
        // A transparent slot shows a checker, so "unset" is not mistaken for black.
        if (! colour.isOpaque())
        {
            g.setColour (juce::Colours::lightgrey);
            g.fillRect (area);
            g.setColour (juce::Colours::white);
            g.fillRect (area.withWidth (area.getWidth() / 2).withHeight (area.getHeight() / 2));
            g.fillRect (area.withTrimmedLeft (area.getWidth() / 2).withTrimmedTop (area.getHeight() / 2));
        }

        // The colour goes over the checker, so a half-transparent slot shows the pattern through
        // it. The outline comes last to keep pale colours visible against the pale sheet.
        g.setColour (colour);
        g.fillRect (area);
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.drawRect (area);
    }

    // The row is passed by value and eaten from the left: each removeFromLeft returns a slice and
    // shrinks what remains. The calls must therefore stay in left-to-right order, and their widths
    // must add up to no more than columnWidth.
    void drawTheme (juce::Graphics& g, const QuelvoraThemeDescriptor& theme, juce::Rectangle<int> row)
    {
        const auto& p = theme.palette;

        g.setColour (juce::Colour (0xff202020));
        g.setFont (13.0f);
        // Ids are padded to three digits so the names line up, with 5 shown as 005. Text too long
        // for the cell ends in an ellipsis.
        g.drawText (juce::String (theme.id).paddedLeft ('0', 3) + "  " + theme.displayName + "  (" + theme.key + ")"
                        + (theme.isLight ? "  light" : ""),
                    row.removeFromLeft (nameWidth).reduced (4, 0), juce::Justification::centredLeft, true);

        auto preview = row.removeFromLeft (previewWidth).reduced (2, 2);
        g.setColour (p.bg);
        g.fillRect (preview);
        g.setColour (p.text);
        g.drawText ("Text", preview.removeFromLeft (44), juce::Justification::centred, false);
        g.setColour (p.dim);
        g.drawText ("dim", preview.removeFromLeft (34), juce::Justification::centred, false);
        // Takes what the two words leave: 150 less the margins is 146, less 44 and 34 is 68, and
        // the inset makes a button 60 wide and 16 high.
        auto button = preview.reduced (4, 3);
        g.setColour (p.accent);
        g.fillRoundedRectangle (button.toFloat(), 3.0f);
        g.setColour (p.onAccent);
        g.drawText ("Scan", button, juce::Justification::centred, false);

        for (const auto& colour : quelvora::theme::paletteColours (p))
            drawSwatch (g, row.removeFromLeft (swatchWidth).reduced (1, 3), colour);

        row.removeFromLeft (extrasGap);

        for (const auto& colour : theme.extras)
            drawSwatch (g, row.removeFromLeft (swatchWidth).reduced (1, 3), colour);
    }

    // These names head columns whose values writeTable fills in by position, so their order and
    // number must match paletteColours. A swapped pair would still compile and mislabel the data.
    constexpr const char* slotNames[] = { "bg", "panel", "panelAlt", "line", "accent", "accentSoft", "text", "dim",
                                          "onAccent", "hot", "glow", "chrome", "accent2", "accent3",
                                          "backdropAccent1", "backdropAccent2", "backdropAccent3", "brand", "icon" };

    int writeTable (const juce::File& output)
    {
        juce::String table ("id\tkey\tisLight");

        for (const auto* name : slotNames)
            table << "\t" << name;

        for (int i = 0; i < extrasCount; ++i)
            table << "\textra" << i;

        table << "\n";

        for (const auto& theme : ThemeManager::createThemes())
        {
            table << theme.id << "\t" << theme.key << "\t" << (theme.isLight ? "true" : "false");

            // Hex conversion drops leading zeros, so padding to eight digits keeps the alpha part:
            // a fully transparent slot is written as 0x00000000.
            for (const auto& colour : quelvora::theme::paletteColours (theme.palette))
                table << "\t0x" << juce::String::toHexString ((juce::int64) colour.getARGB()).paddedLeft ('0', 8);

            for (const auto& colour : theme.extras)
                table << "\t0x" << juce::String::toHexString ((juce::int64) colour.getARGB()).paddedLeft ('0', 8);

            table << "\n";
        }

        // The two false flags give UTF-8 without a byte order mark, and the explicit line ending
        // keeps the output the same on every platform.
        if (! output.replaceWithText (table, false, false, "\n"))
        {
            std::cerr << "[THEME] Could not write the theme table to " << output.getFullPathName() << "\n";
            return 1;
        }

        std::cout << output.getFullPathName() << "\n";
        return 0;
    }
}

int main (int argc, char** argv)
{
    // An absolute path given to getChildFile is used as it stands; a relative one is resolved
    // against the working directory.
    if (argc == 3 && juce::String (argv[1]) == "--tsv")
        return writeTable (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[2])));

    if (argc != 2 && argc != 4)
    {
        std::cerr << "usage: quelvora-theme-contact-sheet <output.png> [first last] | --tsv <output.tsv>\n";
        return 2;
    }

    // Must exist before the image and fonts are used and stay alive until main ends.
    juce::ScopedJuceInitialiser_GUI framework;

    const auto catalogue = ThemeManager::createThemes();
    // Ids serve as positions in the catalogue here. Out-of-range ids are clamped, text that is not
    // a number reads as 0, and a last id below the first is raised to it, so 10 5 draws theme 10
    // alone and the range is never empty.
    const auto first = argc == 4 ? juce::jlimit (0, (int) quelvoraThemeLast, std::atoi (argv[2])) : 0;
    const auto last = argc == 4 ? juce::jlimit (first, (int) quelvoraThemeLast, std::atoi (argv[3])) : (int) quelvoraThemeLast;
    const std::vector<QuelvoraThemeDescriptor> themes (catalogue.begin() + first, catalogue.begin() + last + 1);

    const auto columnCount = argc == 4 ? 1 : columns;
    // Rounds up so that an odd count still fits: 213 themes in two columns give (213 + 1) / 2 =
    // 107 rows.
    const auto rowsPerColumn = (int) (themes.size() + (size_t) columnCount - 1) / columnCount;

    juce::Image sheet (juce::Image::RGB, columnCount * columnWidth, headerHeight + rowsPerColumn * rowHeight, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xfff4f4f4));
    g.setColour (juce::Colour (0xff202020));
    g.setFont (15.0f);
    g.drawText ("Quelvora themes: preview, 19 palette slots (bg ... icon), 7 extras",
                juce::Rectangle<int> (8, 0, sheet.getWidth() - 16, headerHeight), juce::Justification::centredLeft, false);

    for (size_t i = 0; i < themes.size(); ++i)
    {
        // Fills downwards first. With 107 rows, theme 106 ends the left column and theme 107
        // starts the right one.
        const auto column = (int) i / rowsPerColumn;
        const auto rowIndex = (int) i % rowsPerColumn;
        drawTheme (g, themes[i], { column * columnWidth, headerHeight + rowIndex * rowHeight, columnWidth, rowHeight });
    }

    const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[1])));

    if (! quelvora::test::writePng (sheet, output))
    {
        std::cerr << "[THEME] Could not write the contact sheet to " << output.getFullPathName() << "\n";
        return 1;
    }

    std::cout << output.getFullPathName() << "\n";
    return 0;
}
