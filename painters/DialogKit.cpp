/*
 * Paints the shared parts of dialogs (panel body, footer dock, hero header, empty-state card) and
 * lays an engraved title over an existing label. Colours, fonts and text scale are fetched from
 * the theme during each call, so a repaint is enough to follow a theme change. The hero is built
 * from back to front: panel body, clipped washes, icon tile, divider, badge and then text, whose
 * column shrinks to make room for the badge. Titles written wholly in capitals are recased word by
 * word before they are drawn. The label overlay is the only part with a lifetime of its own, which
 * is tied to its label.
 */
#include "painters/DialogKit.h"

#include "app/LanguageSelection.h"
#include "assets/QuelvoraUIFonts.h"
#include "theme/QuelvoraDesign.h"
#include "theme/ColorFilter.h"
#include "theme/ThemeManager.h"

#include <set>

namespace quelvora::dialogkit
{
    namespace
    {
        // Marks a label that already carries an overlay, so that a second install adds no other.
        const juce::Identifier engravedTitleProperty ("quelvoraEngravedTitle");

        const QuelvoraThemePalette& palette() { return ThemeManager::instance().effectivePalette; }
        juce::Colour accent() { return QuelvoraDesign::colour (QuelvoraDesign::accentPrimary); }
        bool turkish() { return quelvora::localization::readSavedLanguageCode() == "turkish"; }

        // withHeight comes last and fixes the final height; base only determines the scaled size
        // that uiFont is asked for.
        juce::Font kitFont (float base, bool bold, float height)
        {
            return quelvora::assets::uiFont (ThemeManager::instance().scaledFont (base), bold).withHeight (height);
        }

        bool clipMeets (juce::Graphics& g, juce::Rectangle<int> area) { return g.clipRegionIntersects (area); }

        //==============================================================================
        /** Words matched ignoring case: the upper-cased forms of a list. */
        class WordTable
        {
        public:
            // The lists may hold UTF-8 escapes, so each entry is decoded before it is upper-cased.
            explicit WordTable (std::initializer_list<const char*> words)
            {
                for (const auto* w : words)
                    upper.insert (juce::String::fromUTF8 (w).toUpperCase());
            }

            // Both sides are upper-cased, so "Midi" finds "MIDI" and the entry "dB" is the same as
            // "DB".
            bool contains (const juce::String& word) const { return upper.count (word.toUpperCase()) > 0; }

        private:
            std::set<juce::String> upper;
        };

        const WordTable& acronyms()
        {
            static const WordTable table { "AI", "MIDI", "MPE", "BPM", "LUFS", "LFO", "ADSR", "FX", "EQ", "I/O", "IO", "DAW", "VST", "VST3",
                                           "AU", "CPU", "GPU", "GM", "DJ", "SR", "OK", "UI", "URL", "TTS", "WAV", "MP3", "FLAC", "AIFF",
                                           "OGG", "ID", "BYOK", "ACE", "PDF", "HQ", "CC", "MP4", "MOV", "XML", "LR", "M/S", "dB", "DB",
                                           "TP", "RMS", "ASIO", "API" };
            return table;
        }

        const WordTable& connectors()
        {
            static const WordTable table { "AND", "OR", "OF", "TO", "THE", "FOR", "IN", "ON", "WITH", "VE", "ILE", "VEYA", "ICIN", "DA",
                                           "DE", "ET", "UND", "Y", "E", "O", "DES", "DU", "LA", "LE", "DER", "DIE", "DAS", "MIT",
                                           "\xc4\xb0LE", "\xc4\xb0\xc3\x87\xc4\xb0N" };
            return table;
        }

        /** Product names with their own casing. */
        struct SpecialWord
        {
            const char* match;
            const char* written;
        };

        // Compared with the whole word, ignoring case, and replaced by the second spelling. A word
        // with punctuation attached does not match.
        constexpr SpecialWord specialWords[] = { { "QUELVORA", "QuelVORA" }, { "QuelTune", "QuelTune" }, { "ACE-STEP", "ACE-Step" } };

        constexpr juce::juce_wchar dottedCapitalI = 0x130, dotlessSmallI = 0x131;

        /** The lower-case partner the framework's lower-casing may miss, or the character itself. */
        juce::juce_wchar lowerPartner (juce::juce_wchar c)
        {
            if (c == dottedCapitalI)
                return 'i';
            // Latin-1 capitals lie 32 below their small letters, as 0xc7 does below 0xe7. 0xd7 is
            // the multiplication sign and has no partner.
            if (c >= 0xc0 && c <= 0xde && c != 0xd7)
                return c + 32;
            // In these ranges capitals are even and the small letter follows: 0x15e becomes 0x15f.
            if (((c >= 0x100 && c <= 0x137) || (c >= 0x14a && c <= 0x177)) && c % 2 == 0)
                return c + 1;
            // Here the parity is reversed and capitals are odd: 0x141 becomes 0x142.
            if (c >= 0x139 && c <= 0x148 && c % 2 == 1)
                return c + 1;
            return c;
        }

        // The framework's letter and case tests follow the process's C locale, which knows ASCII only; the
        // Latin-1 and Latin Extended-A letters that the casing rules handle are recognised here as well.
        bool isLetterChar (juce::juce_wchar c)
        {
            // 0xd7 and 0xf7 are the multiplication and division signs, which sit among the
            // letters.
            return juce::CharacterFunctions::isLetter (c) || (c >= 0xc0 && c <= 0x17f && c != 0xd7 && c != 0xf7);
        }

        bool isLowerChar (juce::juce_wchar c)
        {
            if (c < 0xc0 || c > 0x17f)
                return juce::CharacterFunctions::isLowerCase (c);
            // In Latin-1 the small letters start at 0xdf; 0xf7 is the division sign.
            if (c < 0x100)
                return c >= 0xdf && c != 0xf7;
            // These have no capital one code below them, so they are settled before the parity
            // rules; 0x149 and 0x17f would otherwise come out as capitals.
            if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17f)
                return true;
            // 0x178 is a capital with an even code, which the last rule would take for a small
            // letter.
            if (c == 0x130 || c == 0x178)
                return false;
            if (c <= 0x137 || (c >= 0x14a && c <= 0x177))
                return c % 2 == 1;
            // What remains, 0x139 to 0x148 and 0x179 to 0x17e, has its small letters on even
            // codes.
            return c % 2 == 0;
        }

        juce::String lowerCased (juce::String s, bool turkishMode)
        {
            if (turkishMode)
                s = s.replaceCharacter ('I', dotlessSmallI).replaceCharacter (dottedCapitalI, 'i');

            juce::String result;
            // A second pass per character catches the accented capitals that toLowerCase leaves
            // alone.
            for (const auto c : s.toLowerCase())
                result += juce::String::charToString (lowerPartner (c));
            return result;
        }

        // Keeps the first letter of each part as it is and lowers the rest: "DRUM/BASS" becomes
        // "Drum/Bass" and "(LIVE)" becomes "(Live)". It never raises a letter, so it depends on
        // calmTitle passing only words without small letters.
        juce::String titleCased (const juce::String& word, bool turkishMode)
        {
            juce::String result;
            bool capitalise = true;

            for (const auto c : word)
            {
                if (isLetterChar (c) && capitalise)
                {
                    result += juce::String::charToString (c);
                    capitalise = false;
                    continue;
                }

                result += isLetterChar (c) ? lowerCased (juce::String::charToString (c), turkishMode)
                                                                 : juce::String::charToString (c);
                // The letter after one of these signs starts a new part and keeps its capital.
                if (c == '-' || c == '/' || c == '(')
                    capitalise = true;
            }

            return result;
        }

        // The order of the tests decides the outcome: words with digits, fixed spellings and
        // acronyms leave before the connector and title rules can lower them. "EXPORT TO MIDI"
        // thus becomes "Export to MIDI".
        juce::String calmWord (const juce::String& word, bool first, bool turkishMode)
        {
            if (word.containsAnyOf ("0123456789"))
                return word;

            for (const auto& special : specialWords)
                if (word.equalsIgnoreCase (special.match))
                    return special.written;

            // The second test ignores surrounding punctuation, so "(MIDI)," is recognised too; the
            // word is returned with its punctuation intact.
            if (acronyms().contains (word) || acronyms().contains (word.trimCharactersAtEnd (".,:;)").trimCharactersAtStart ("(")))
                return word;

            // A connector that opens the title is title-cased instead, so "THE" in first place
            // gives "The".
            if (! first && connectors().contains (word))
                return lowerCased (word, turkishMode);

            return titleCased (word, turkishMode);
        }

        /** Upper-cases an eyebrow, with the Turkish dotted capitals when the language is Turkish. */
        juce::String eyebrowText (juce::String text)
        {
            if (turkish())
            {
                static const std::pair<juce::juce_wchar, juce::juce_wchar> pairs[] = {
                    { 0x131, 'I' }, { 'i', 0x130 }, { 0xe7, 0xc7 }, { 0x11f, 0x11e }, { 0xf6, 0xd6 }, { 0x15f, 0x15e }, { 0xfc, 0xdc },
                };
                for (const auto& [from, to] : pairs)
                    text = text.replaceCharacter (from, to);
            }

            return text.toUpperCase();
        }

        /** Text-size heights from the factor, clamped to 0.8..3 as every reader does. */
        struct Heights
        {
            float title, subtitle, emptyTitle;
        };

        // At factor 1 the heights are 19, 12 and 14. Only the title has limits of its own: at
        // factor 3 it stops at 24 instead of 57, while the subtitle grows to 36.
        Heights heights()
        {
            const auto f = juce::jlimit (0.8f, 3.0f, quelvora::colorFilterSettings().textScale);
            return { juce::jlimit (15.0f, 24.0f, 19.0f * f), 12.0f * f, 14.0f * f };
        }
    }

    //==============================================================================
    Fonts fonts()
    {
        // The initialisers follow the field order of Fonts. The two spaced fonts, 9.5 and 10.5
        // high, do not grow with the text scale; the other three take their heights from
        // heights().
        const auto h = heights();
        return { kitFont (10.0f, true, 9.5f).withExtraKerningFactor (0.22f), kitFont (21.0f, true, h.title), kitFont (11.0f, false, h.subtitle),
                 kitFont (10.0f, true, 10.5f).withExtraKerningFactor (0.06f), kitFont (14.0f, true, h.emptyTitle) };
    }

    // Recases only titles written entirely in capitals. A single small letter is taken as
    // deliberate casing and returns the title untouched.
    juce::String calmTitle (const juce::String& title)
    {
        bool anyLetter = false;

        for (const auto c : title)
        {
            if (isLowerChar (c))
                return title;
            anyLetter = anyLetter || isLetterChar (c);
        }

        // A title of digits or signs alone has nothing to recase.
        if (! anyLetter)
            return title;

        // Read once, so that all words of the title follow the same language rule.
        const auto turkishMode = turkish();
        juce::StringArray words;
        int start = 0;

        // Splits at every single space and keeps the empty pieces: two spaces in a row give an
        // empty word between them, so joining with one space restores the original spacing.
        for (;;)
        {
            const auto space = title.indexOfChar (start, ' ');
            words.add (title.substring (start, space < 0 ? title.length() : space));
            if (space < 0)
                break;
            start = space + 1;
        }

        for (int i = 0; i < words.size(); ++i)
            words.set (i, calmWord (words[i], i == 0, turkishMode));

        return words.joinIntoString (" ");
    }

    //==============================================================================
    void drawModuleBody (juce::Graphics& g, juce::Rectangle<float> area, float cornerLimit, juce::Colour accentColour, float accentMix)
    {
        const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

        // Below 4 pixels the nested outlines, inset by up to 2.6 on each side, have no room.
        if (w < 4.0f || h < 4.0f)
            return;

        const auto& p = palette();
        const auto base = QuelvoraDesign::colour (QuelvoraDesign::controlFill);
        // The corner never exceeds half the shorter side, so a small panel ends up with fully
        // round ends at most.
        const auto c = std::min (0.5f * std::min (w, h), cornerLimit);
        const auto bottom = base.interpolatedWith (p.bg, 0.54f);

        juce::ColourGradient body (base.interpolatedWith (p.chrome, p.isLight ? 0.18f : 0.36f).brighter (0.04f), x, y, bottom, x, y + h, false);
        // Aims this stop 60 pixels below the top, whatever the height: at 200 high it sits at 0.3.
        // Panels up to 120 high have it at the middle.
        body.addColour (h <= 1.0f ? 0.5 : (double) juce::jlimit (0.01f, 0.5f, 60.0f / h), base.interpolatedWith (p.chrome, 0.14f));
        body.addColour (0.78, bottom);
        body.addColour (1.0, base.interpolatedWith (p.chrome, 0.2f));
        g.setGradientFill (body);
        g.fillRoundedRectangle (area, c);

        auto edge = QuelvoraDesign::colour (QuelvoraDesign::outline).interpolatedWith (p.chrome.brighter (0.3f), 0.4f);
        // A transparent accent or a mix of zero leaves the neutral edge colour; otherwise the mix
        // is limited to 0..1.
        if (! accentColour.isTransparent() && accentMix > 0.0f)
            edge = edge.interpolatedWith (accentColour, juce::jlimit (0.0f, 1.0f, accentMix));

        // The size is held at zero or more, as the inset is taken off both sides.
        const auto outline = [&g, x, y, w, h] (float inset, float corner, float thickness)
        {
            g.drawRoundedRectangle (x + inset, y + inset, std::max (0.0f, w - 2 * inset), std::max (0.0f, h - 2 * inset), corner, thickness);
        };

        g.setColour (edge);
        outline (0.5f, c, 1.0f);
        g.setColour (p.chrome.brighter (0.5f).withAlpha (p.isLight ? 0.2f : 0.3f));
        // The corner shrinks along with the inset, here and in the next outline, which keeps the
        // three curves roughly concentric.
        outline (1.6f, std::max (0.0f, c - 1.0f), 0.65f);
        g.setColour (p.bg.withAlpha (0.5f));
        outline (2.6f, std::max (0.0f, c - 2.0f), 0.8f);
    }

    void drawFooterDock (juce::Graphics& g, juce::Rectangle<int> area)
    {
        // The clip test is widened because the hairline is drawn one pixel above the area; without
        // that, a repaint of just that strip would skip it.
        if (area.getWidth() <= 0 || area.getHeight() <= 0 || ! clipMeets (g, area.expanded (2)))
            return;

        const auto x = (float) area.getX(), y = (float) area.getY(), w = (float) area.getWidth(), h = (float) area.getHeight();
        const auto a = accent();

        // Both ends carry the accent at zero alpha, so the line fades out sideways without
        // shifting in hue.
        juce::ColourGradient hairline (a.withAlpha (0.0f), x, y, a.withAlpha (0.0f), x + w, y, false);
        hairline.addColour (0.5, a.withAlpha (0.42f));
        g.setGradientFill (hairline);
        g.fillRect (juce::Rectangle<float> (x + 12.0f, y - 1.0f, w - 24.0f, 1.0f));

        // Leaves 5 pixels above the well and 3 below: in a dock 60 high it runs from 5 to 57.
        quelvora::chrome::drawEmbeddedWell (g, { x, y + 5.0f, std::max (0.0f, w), std::max (0.0f, std::max (0.0f, h - 6.0f) - 2.0f) });
    }

    // Returns the column left for text, so a caller that passes drawText as false can place its
    // own components there. The result is empty when the area is empty and also when it lies
    // outside the current clip, so an empty result says nothing about the layout.
    juce::Rectangle<int> drawHero (juce::Graphics& g, juce::Rectangle<int> area, QuelvoraToolIdentity::Kind kind,
                                   const juce::String& eyebrow, const juce::String& title, const juce::String& subtitle,
                                   bool drawText, const juce::String& badge, const quelvora::chrome::Glyph* glyph)
    {
        const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

        if (w <= 0 || h <= 0 || ! clipMeets (g, area))
            return {};

        const auto light = palette().isLight;
        const auto a = accent();
        const auto secondAccent = QuelvoraDesign::colour (QuelvoraDesign::accentSecondary);

        drawModuleBody (g, { (float) x + 1.0f, (float) y + 1.0f, (float) std::max (0, w - 2), (float) std::max (0, h - 2) }, 11.0f, a, 0.3f);

        const auto cy = y + h / 2;
        {
            // Keeps the washes inside the panel's outlines. The saved state ends with this block;
            // without it the clip would also cut the tile, badge and text.
            juce::Graphics::ScopedSaveState saved (g);
            juce::Path clip;
            clip.addRoundedRectangle ((float) x + 3.0f, (float) y + 3.0f, (float) std::max (0, w - 6), (float) std::max (0, h - 6), 9.0f);
            g.reduceClipRegion (clip);

            g.setGradientFill (juce::ColourGradient (a.withAlpha (light ? 0.16f : 0.26f), (float) x + 42.0f, (float) cy,
                                                     a.withAlpha (0.0f), (float) x + 162.0f, (float) cy, true));
            // The circle's radius of 120 equals the reach of the gradient, so the glow has faded
            // to nothing at its edge. Its centre, 42 from the left, is also the centre of the tile
            // at its largest size: 16 + 52 / 2.
            g.fillEllipse ((float) x + 42.0f - 120.0f, (float) cy - 120.0f, 240.0f, 240.0f);
            g.setGradientFill (juce::ColourGradient (secondAccent.withAlpha (0.0f), (float) x, (float) y,
                                                     secondAccent.withAlpha (light ? 0.05f : 0.08f), (float) (x + w), (float) y, false));
            g.fillRect (area);
        }

        // The tile follows the height between 34 and 52: a hero 64 high gets 42, one of 74 or more
        // gets 52.
        const auto s = std::max (34, std::min (52, h - 22));
        const juce::Rectangle<float> tile ((float) x + 16.0f, (float) cy - (float) s / 2.0f, (float) s, (float) s);
        const auto sf = (float) s;

        if (const auto v = QuelvoraDesign::appearanceProfile().glow; v > 0.001f)
        {
            // Drawn from the widest layer to the narrowest, growing stronger: the outermost
            // reaches 4.05 pixels out at a third of the strength, the innermost 1.35 at full
            // strength. The overlap makes the halo densest at the tile.
            for (int n = 2; n >= 0; --n)
            {
                const auto e = 1.35f * (float) (n + 1);
                g.setColour (a.withAlpha (juce::jlimit (0.0f, 1.0f, (1.0f - (float) n / 3.0f) * 0.068f * v)));
                g.fillRoundedRectangle (tile.expanded (e), e + 0.24f * sf);
            }
        }

        // A given glyph takes precedence, and kind is then not used.
        if (glyph != nullptr)
        {
            const auto r = std::min (0.28f * sf, 11.0f);
            g.setGradientFill (juce::ColourGradient (a.withAlpha (0.42f), tile.getTopLeft(), a.withAlpha (0.1f), tile.getBottomRight(), false));
            g.fillRoundedRectangle (tile, r);
            g.setColour (a.withAlpha (0.65f));
            g.drawRoundedRectangle (tile.getX() + 0.5f, tile.getY() + 0.5f, std::max (0.0f, sf - 1.0f), std::max (0.0f, sf - 1.0f), r, 1.0f);
            // Trimming 27% from each side leaves the glyph 46% of the tile, about 24 pixels in a
            // tile of 52.
            quelvora::chrome::drawGlyph (g, *glyph, tile.reduced (0.27f * sf), light ? a : a.brighter (0.45f), 1.6f);
        }
        else
        {
            QuelvoraToolIdentity::draw (g, tile, kind);
        }

        const auto lineY = (float) (y + h) - 3.5f;
        juce::ColourGradient divider (a.withAlpha (0.0f), (float) x + 14.0f, lineY, a.withAlpha (0.0f), (float) (x + w) - 14.0f, lineY, false);
        divider.addColour (0.18, a.withAlpha (0.65f));
        divider.addColour (0.62, secondAccent.withAlpha (0.35f));
        g.setGradientFill (divider);
        g.fillRect (juce::Rectangle<float> ((float) x + 14.0f, lineY, (float) (w - 28), 1.0f));

        // The column starts 16 pixels right of the tile and ends 14 before the right edge. With w
        // = 400 and s = 52 it starts at x + 84, is 302 wide and ends at x + 386.
        const auto tx = x + s + 32, ty = y + 8;
        auto columnWidth = std::max (0, std::max (0, w - 28) - s - 18);
        const auto columnHeight = std::max (0, h - 16);
        const auto kit = fonts();

        if (badge.isNotEmpty())
        {
            // The badge gets its text width plus 22 but at most a third of the column. If 30
            // pixels or less result, it is left out and the text keeps the full width.
            const auto b = std::min (columnWidth / 3, juce::roundToInt (kit.badge.getStringWidthFloat (badge)) + 22);

            if (b > 30)
            {
                const auto m = std::min (b, columnWidth);
                // The column is shortened first, so its new end is the badge's left edge. With 302
                // pixels and a badge of 62, the badge starts 240 into the column.
                columnWidth -= m;
                quelvora::chrome::drawBadge (g, { tx + columnWidth + (m - b) / 2, ty + (columnHeight - 20) / 2, b, 20 }, badge, a, kit.badge);
                // A gap of up to 10 pixels separates text and badge, which leaves 230 in that
                // example.
                columnWidth -= std::min (columnWidth, 10);
            }
        }

        if (drawText)
        {
            const auto t = juce::roundToInt (kit.title.getHeight()) + 4;
            const auto u = subtitle.isNotEmpty() ? juce::roundToInt (kit.subtitle.getHeight()) + 4 : 0;
            const auto eyebrowBand = eyebrow.isNotEmpty() ? 13 : 0;
            // The rows are stacked and centred as one block, capped at the column height. At text
            // scale 1 a hero 80 high has 64 available and needs 23 + 13 + 16 = 52, so the block
            // starts 6 below ty.
            auto k = std::min (columnHeight, t + eyebrowBand + u);
            auto top = ty + (columnHeight - k) / 2;

            if (eyebrow.isNotEmpty())
            {
                // Each row takes its height from what is left in k, so when space is short the
                // subtitle is squeezed first, then the title.
                const auto n = std::min (k, 13);
                g.setColour ((light ? a : a.brighter (0.45f)).withAlpha (0.85f));
                g.setFont (kit.eyebrow);
                g.drawFittedText (eyebrowText (eyebrow), { tx, top, columnWidth, n }, juce::Justification::bottomLeft, 1, 0.8f);
                top += n;
                k -= n;
            }

            const auto l = std::min (t, k);
            // Recasing happens here, so callers can pass the title in capitals.
            quelvora::chrome::drawEngravedTitle (g, calmTitle (title), { tx, top, columnWidth, l }, kit.title, true,
                                                 juce::Justification::centredLeft, 0.8f);

            if (u > 0)
            {
                g.setColour (QuelvoraDesign::colour (QuelvoraDesign::textSecondary));
                g.setFont (kit.subtitle);
                g.drawFittedText (subtitle, { tx, top + l, columnWidth, k - l }, juce::Justification::centredLeft, 1, 0.75f);
            }
        }

        // The width is already reduced by the badge, while the height is that of the full column
        // and not of the text block.
        return { tx, ty, columnWidth, columnHeight };
    }

    // Draws a centred card with a ringed glyph on the left and text on the right. The card is
    // sized to its text and shrinks to the area when that is smaller; areas under 60 by 36 stay
    // blank.
    void drawEmptyState (juce::Graphics& g, juce::Rectangle<int> area, quelvora::chrome::Glyph glyph,
                         const juce::String& title, const juce::String& hint)
    {
        if (area.getHeight() < 36 || area.getWidth() < 60 || ! clipMeets (g, area))
            return;

        const auto kit = fonts();
        const auto& titleFont = kit.emptyTitle;
        const auto& hintFont = kit.subtitle;
        const auto light = palette().isLight;
        const auto a = accent();

        // Ring diameter, following the height within 22 to 46: an area 50 high gives 30.
        const auto o = juce::jlimit (22, 46, area.getHeight() - 20);
        // The extra 64 covers 32 of side padding and the 14 gap before the text, and leaves 18
        // spare so that rounding does not squeeze the wider line.
        const auto cw = std::min (area.getWidth(), juce::roundToInt (std::max (titleFont.getStringWidthFloat (title), hintFont.getStringWidthFloat (hint))) + o + 64);
        const auto ch = std::min (area.getHeight(), std::max (juce::roundToInt (titleFont.getHeight() + hintFont.getHeight()) + 30, o + 26));
        const juce::Rectangle<float> card ((float) (area.getX() + (area.getWidth() - cw) / 2), (float) (area.getY() + (area.getHeight() - ch) / 2),
                                           (float) cw, (float) ch);

        g.setColour (a.withAlpha (0.07f));
        g.fillRoundedRectangle (card, 10.0f);
        g.setColour (a.withAlpha (0.42f));
        g.drawRoundedRectangle (card.getX() + 0.5f, card.getY() + 0.5f, std::max (0.0f, card.getWidth() - 1.0f), std::max (0.0f, card.getHeight() - 1.0f), 10.0f, 1.0f);

        const auto iw = std::max (0, juce::roundToInt (card.getWidth()) - 32);
        const auto ih = std::max (0, juce::roundToInt (card.getHeight()) - 20);
        // A narrow card may have less room than the ring needs. The ring keeps its size and is
        // centred on the space that exists, while the text position is counted from m.
        const auto m = std::min (iw, o);
        const auto ix = juce::roundToInt (card.getX() + 16.0f);
        const auto iy = juce::roundToInt (card.getY() + 10.0f);
        const juce::Rectangle<float> tile ((float) (ix + (m - o) / 2), (float) (iy + (ih - o) / 2), (float) o, (float) o);
        const auto of = (float) o;

        if (const auto v = QuelvoraDesign::appearanceProfile().glow; v > 0.001f)
        {
            for (int n = 2; n >= 1; --n)
            {
                const auto e = 1.35f * (float) n;
                g.setColour (a.withAlpha (juce::jlimit (0.0f, 1.0f, (1.0f - (float) (n - 1) * 0.5f) * 0.0595f * v)));
                // A corner of half the size makes each halo layer a circle around the ring.
                g.fillRoundedRectangle (tile.getX() - e, tile.getY() - e, std::max (0.0f, of + 2 * e), std::max (0.0f, of + 2 * e), 0.5f * of + e);
            }
        }

        g.setColour (a.withAlpha (0.75f));
        g.drawEllipse (tile.getX() + 1.0f, tile.getY() + 1.0f, std::max (0.0f, of - 2.0f), std::max (0.0f, of - 2.0f), 1.3f);
        quelvora::chrome::drawGlyph (g, glyph, tile.reduced (0.27f * of), light ? a : a.brighter (0.35f), 1.4f);

        const auto remaining = iw - m;
        // The gap takes no more than what remains, so the text width cannot fall below zero.
        const auto gap = std::min (remaining, 14);
        const juce::Rectangle<int> text (ix + m + gap, iy, remaining - gap, ih);
        const auto titleColour = light ? a : a.brighter (0.3f);

        // The hint appears only if both font heights fit inside the padding. At text scale 1 they
        // need 26, so an area 36 high, with 16 inside, shows the title alone.
        if (hint.isNotEmpty() && (int) (titleFont.getHeight() + hintFont.getHeight()) <= ih)
        {
            g.setColour (titleColour);
            g.setFont (titleFont);
            // The title sits on the bottom of the upper half and the hint starts 3 below the
            // middle, so the two lines stay together however tall the card is.
            g.drawFittedText (title, text.withHeight (ih / 2), juce::Justification::bottomLeft, 1, 0.8f);
            g.setColour (QuelvoraDesign::colour (QuelvoraDesign::textSecondary));
            g.setFont (hintFont);
            g.drawFittedText (hint, { text.getX(), iy + ih / 2 + 3, text.getWidth(), std::max (0, ih - ih / 2 - 3) }, juce::Justification::topLeft, 1, 0.75f);
        }
        else
        {
            g.setColour (titleColour);
            g.setFont (titleFont);
            g.drawFittedText (title, text, juce::Justification::centredLeft, 1, 0.8f);
        }
    }

    //==============================================================================
    EngravedTitleOverlay::EngravedTitleOverlay (juce::Label& target) : label (&target)
    {
        // Clicks and focus pass the overlay by, so the label beneath behaves as before.
        setInterceptsMouseClicks (false, false);
        setWantsKeyboardFocus (false);
    }

    EngravedTitleOverlay::~EngravedTitleOverlay()
    {
        if (label != nullptr)
            label->removeComponentListener (this);
    }

    void EngravedTitleOverlay::install (juce::Label& label)
    {
        // Hides the label's own text, which would otherwise show beneath the engraved copy. It is
        // done on repeated calls too, in case the text colour was set again since.
        label.setColour (juce::Label::textColourId, juce::Colours::transparentBlack);

        if ((bool) label.getProperties().getWithDefault (engravedTitleProperty, false))
        {
            label.repaint();
            return;
        }

        label.getProperties().set (engravedTitleProperty, true);
        // The label does not own its child components, so nothing else frees this object; it
        // deletes itself in componentBeingDeleted.
        auto* overlay = new EngravedTitleOverlay (label);
        label.addAndMakeVisible (overlay);
        overlay->toFront (false);
        // The listener reports later changes only, so the first size has to be set by hand.
        overlay->setBounds (label.getLocalBounds());
        label.addComponentListener (overlay);
    }

    // Reads text, font, border and justification from the label at each paint and keeps no copy
    // that could go stale.
    void EngravedTitleOverlay::paint (juce::Graphics& g)
    {
        if (label == nullptr)
            return;

        const auto text = label->getText();

        if (text.isEmpty())
            return;

        const auto area = label->getBorderSize().subtractedFrom (label->getLocalBounds());
        const auto font = label->getFont();
        const auto f = font.getHeight();
        // The number of whole lines that fit: 40 pixels with a font of 19 give 2. The test on f
        // avoids dividing by a height near zero.
        const auto lines = f > 1.0f ? (int) ((float) area.getHeight() / f) : area.getHeight();
        // Text is never squeezed below 70% of its width, even if the label allows more.
        const auto minimumScale = std::max (label->getMinimumHorizontalScale(), 0.7f);

        if (lines <= 1)
        {
            quelvora::chrome::drawEngravedTitle (g, text, area, font, label->isEnabled(), label->getJustificationType(), minimumScale);
            return;
        }

        // Several lines: the same two passes, the gradient spanning the whole text area.
        const auto& p = palette();
        const auto m = label->isEnabled() ? 1.0f : 0.55f;
        g.setFont (font);
        // The emboss goes first, one pixel lower, so that the gradient text covers all but its
        // lower rim.
        g.setColour ((p.isLight ? juce::Colours::white.withAlpha (0.85f) : juce::Colours::black.withAlpha (0.6f)).withMultipliedAlpha (m));
        g.drawFittedText (text, area.translated (0, 1), label->getJustificationType(), lines, minimumScale);

        const auto top = p.isLight ? p.text.brighter (0.35f) : juce::Colours::white;
        const auto bottom = p.isLight ? p.text : p.text.interpolatedWith (p.accent, 0.18f).darker (0.08f);
        g.setGradientFill (juce::ColourGradient (top.withMultipliedAlpha (m), 0.0f, (float) area.getY(),
                                                 bottom.withMultipliedAlpha (0.95f * m), 0.0f, (float) area.getBottom(), false));
        g.drawFittedText (text, area, label->getJustificationType(), lines, minimumScale);
    }

    void EngravedTitleOverlay::componentMovedOrResized (juce::Component&, bool, bool)
    {
        // Bounds are relative to the label, so a mere move of the label changes nothing here.
        if (label != nullptr)
            setBounds (label->getLocalBounds());
    }

    void EngravedTitleOverlay::componentBeingDeleted (juce::Component&)
    {
        if (label != nullptr)
            label->removeComponentListener (this);

        // Cleared before the deletion so that the destructor does not deregister a second time. No
        // member may be touched after delete this.
        label = nullptr;
        delete this;
    }
}
