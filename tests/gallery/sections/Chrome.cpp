// The chrome of the scanner window: the 37 glyphs, the 11 identity badges, the 8 vector icons, a hero
// with its badge, an empty state, a footer dock, badges, power toggles and the logo.
#include "tests/gallery/DesignGallery.h"

#include "assets/QuelvoraLogoArt.h"
#include "assets/QuelvoraUIFonts.h"
#include "painters/DialogKit.h"
#include "painters/QuelvoraVectorUI.h"
#include "theme/QuelvoraDesign.h"

namespace
{
    using quelvora::gallery::cell;

    // This and accent() look the colour up on every call, because the theme changes between the
    // two columns. A stored constant would keep the colour of whichever theme was current when it
    // was set.
    juce::Colour text() { return QuelvoraDesign::colour (QuelvoraDesign::textPrimary); }
    juce::Colour accent() { return QuelvoraDesign::colour (QuelvoraDesign::accentPrimary); }

    void drawGlyphs (juce::Graphics& g, juce::Rectangle<int> area)
    {
        // Nineteen cells of 48 pixels take 912 of the 928 that the gallery's margins leave in a
        // column.
        constexpr int perRow = 19;

        for (int first = 0; first < quelvora::chrome::glyphCount; first += perRow)
        {
            // The first pass takes half the height and the second all that remains, so an area of
            // 110 gives two rows of 55. The split serves two rows; more than 38 glyphs would need
            // another division and a taller section.
            auto row = area.removeFromTop (area.getHeight() / (first == 0 ? 2 : 1));

            // The upper limit ends the last row early: with 37 glyphs the second row holds 19 to
            // 36.
            for (int glyph = first; glyph < std::min (quelvora::chrome::glyphCount, first + perRow); ++glyph)
                quelvora::chrome::drawGlyph (g, static_cast<quelvora::chrome::Glyph> (glyph), cell (g, row, 48, juce::String (glyph)).reduced (8, 2).toFloat(),
                                             text(), 1.5f);
        }
    }

    void drawIdentities (juce::Graphics& g, juce::Rectangle<int> area)
    {
        auto row = area;

        for (int kind = 0; kind <= 10; ++kind)
            QuelvoraToolIdentity::draw (g, cell (g, row, 62, juce::String (kind)).reduced (6, 2).toFloat(), static_cast<QuelvoraToolIdentity::Kind> (kind));

        row.removeFromLeft (24);
        // The position in this table is the icon's number. Adding 2 to the pointer below skips the
        // digit and the space, so "0 folder" is captioned "folder"; each entry must keep that
        // two-character prefix.
        static const char* const names[] = { "0 folder", "1 levels", "2 bars", "3 tiles", "4 chip", "5 keys", "6 search", "7 file" };
        for (int icon = 0; icon < 8; ++icon)
            QuelvoraVectorUI::drawIcon (g, cell (g, row, 28, names[icon] + 2).reduced (4, 14).toFloat(), static_cast<QuelvoraVectorUI::Icon> (icon), text());
    }

    void drawHeroes (juce::Graphics& g, juce::Rectangle<int> area)
    {
        // drawHero() takes the glyph by pointer, so it needs a named object that lives through the
        // call. The first hero passes null and has no eyebrow, which puts both forms in the
        // picture.
        const auto magnifier = quelvora::chrome::glyphMagnifier;
        quelvora::dialogkit::drawHero (g, area.removeFromTop (76).withWidth (900), QuelvoraToolIdentity::signalChain, {}, "QUELVORA PLUGIN SCANNER",
                                       "Manage instruments and effects. Plug-ins are scanned in isolated workers.", true, "128 plugins active", nullptr);
        area.removeFromTop (10);
        quelvora::dialogkit::drawHero (g, area.removeFromTop (76).withWidth (600), QuelvoraToolIdentity::signalChain, "Library", "PLUG-IN FOLDER (VST3)",
                                       "A hero with an eyebrow and a glyph tile", true, {}, &magnifier);
    }

    void drawPanels (juce::Graphics& g, juce::Rectangle<int> area)
    {
        auto row = area;
        auto panel = row.removeFromLeft (430);
        quelvora::dialogkit::drawModuleBody (g, panel.toFloat(), 9.0f, {}, 0.0f);
        // Measured from the whole panel: 250 high gives a well from 10 to 190, clear of the footer
        // dock, whose strip starts at 204.
        const auto well = panel.reduced (10, 10).withTrimmedBottom (50);
        quelvora::chrome::drawEmbeddedWell (g, well.toFloat());
        quelvora::dialogkit::drawEmptyState (g, well.reduced (16, 16), quelvora::chrome::glyphMagnifier, "No plug-ins found",
                                             "Scan your plug-in folders to fill this list.");
        // removeFromBottom() shrinks the panel, so this has to follow the body and the well, which
        // use its full height.
        quelvora::dialogkit::drawFooterDock (g, panel.removeFromBottom (46).reduced (10, 4));

        // The panel and this gap leave 478 pixels for the right side; its widest line, the two
        // titles, takes 440.
        row.removeFromLeft (20);
        auto badges = row.removeFromTop (30);
        const auto font = quelvora::assets::uiFont (12.0f, true);
        for (const auto& [label, colour] : { std::pair (juce::String ("VALID"), QuelvoraDesign::colour (QuelvoraDesign::success)),
                                             std::pair (juce::String ("FAILED"), QuelvoraDesign::colour (QuelvoraDesign::error)),
                                             std::pair (juce::String ("RETRYABLE"), QuelvoraDesign::colour (QuelvoraDesign::warning)),
                                             std::pair (juce::String ("DUPLICATE"), accent()) })
            quelvora::chrome::drawBadge (g, badges.removeFromLeft (100), label, colour, font);

        row.removeFromTop (10);
        auto toggles = row.removeFromTop (50);
        // Hover is a fraction, shown here at its two ends. Pressed appears only together with on
        // and full hover.
        const struct { bool on; float hover; bool pressed; const char* label; } states[] = {
            { false, 0.0f, false, "off" }, { false, 1.0f, false, "off, hover" }, { true, 0.0f, false, "on" }, { true, 1.0f, true, "on, pressed" },
        };
        for (const auto& s : states)
            quelvora::chrome::drawPowerToggle (g, cell (g, toggles, 90, s.label).reduced (14, 2).toFloat(), s.on, accent(), s.hover, s.pressed, false);

        row.removeFromTop (10);
        auto titles = row.removeFromTop (40);
        // This title and the next share font, size and last argument, so the enabled flag alone
        // accounts for a difference in look.
        quelvora::chrome::drawEngravedTitle (g, "Engraved title", titles.removeFromLeft (220), quelvora::assets::uiFont (20.0f, true), true,
                                             juce::Justification::centredLeft, 0.8f);
        quelvora::chrome::drawEngravedTitle (g, "Disabled title", titles.removeFromLeft (220), quelvora::assets::uiFont (20.0f, true), false,
                                             juce::Justification::centredLeft, 0.8f);
    }

    void drawLogos (juce::Graphics& g, juce::Rectangle<int> area)
    {
        auto row = area;
        // Each cell is three times the logo's height plus 20, and the reduction by 10 on both
        // sides takes the 20 off again. That makes cells of 74, 128 and 404 pixels, which leaves
        // room for the accent one.
        for (const int height : { 18, 36, 128 })
        {
            auto box = cell (g, row, height * 3 + 20, juce::String (height) + " px").reduced (10, 0);
            const auto drawn = quelvora::assets::drawQuelvoraLogo (g, box.withSizeKeepingCentre (box.getWidth(), height).toFloat(), text(),
                                                                  juce::RectanglePlacement::centred);
            // Missing art is reported inside the picture, so an empty box isn't mistaken for a
            // logo drawn badly.
            if (! drawn)
                quelvora::gallery::caption (g, "no logo art", box);
        }

        auto box = cell (g, row, 150, "accent, 36 px").reduced (10, 0);
        quelvora::assets::drawQuelvoraLogo (g, box.withSizeKeepingCentre (box.getWidth(), 36).toFloat(), accent(), juce::RectanglePlacement::centred);
    }

    // These objects register themselves when constructed and have to stay at namespace scope,
    // since the registry holds their addresses. Each height must cover what its function uses,
    // because the gallery clips the rest.
    const quelvora::gallery::Section glyphs { 1000, "Chrome glyphs 0 to 36", 110, drawGlyphs };
    const quelvora::gallery::Section identities { 1100, "Tool identity kinds 0 to 10 and vector icons 0 to 7", 74, drawIdentities };
    // Two heroes of 76 and the gap of 10 between them make exactly 162.
    const quelvora::gallery::Section heroes { 1200, "Dialog kit heroes", 162, drawHeroes };
    // The left panel fills the whole 250; the right side needs only 30 + 10 + 50 + 10 + 40 = 140.
    const quelvora::gallery::Section panels { 1300, "Module body, embedded well, empty state, footer dock, badges, power toggles, engraved titles", 250, drawPanels };
    // The caption takes 16 of the 150, which leaves 134 for the tallest logo of 128.
    const quelvora::gallery::Section logos { 1400, "Logo at 18, 36 and 128 px", 150, drawLogos };
}
