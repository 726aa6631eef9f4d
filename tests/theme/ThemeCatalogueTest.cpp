/*
 * Checks the built theme catalogue twice over: entry by entry against tables of expected values,
 * then as a set against rules for colour, contrast and variety. The tests share one catalogue, and
 * hard-coded index ranges decide which rules apply to which entry. The first test compares those
 * ranges with the builder column of the table and confirms that an entry's id equals its position,
 * which the others rely on when they use the two interchangeably. Moving or inserting an entry
 * therefore means updating the ranges and index lists here as well as the tables. The tests do not
 * depend on one another's order.
 */
#include "tests/theme/ThemeTestSupport.h"

#include "theme/QuelvoraPaletteMakers.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <sstream>

using namespace quelvora::theme;

namespace
{
    const ThemeManager::Catalogue& catalogue()
    {
        // Built on the first call and kept until the process ends, so references into it, and raw
        // string pointers taken from its entries, stay valid throughout a test.
        static const auto themes = ThemeManager::createThemes();
        return themes;
    }

    // Indices whose colours come from outside the design rules. Adding one here exempts that entry
    // from the house rules, the colour words and the contrast tests, and two entries that are both
    // exempt are no longer compared as near-twins.
    const std::set<int> listedInFull { 0, 5, 62, 127, 128, 195, 211, 212 };

    // These ranges hold 104 indices and isFixedEntry holds 57. The 52 left over, 87 to 112, 118 to
    // 125, 189 to 194 and 199 to 210, are the ones built by the makers that the row test counts.
    bool isMakePaletteEntry (int i)
    {
        return (i >= 0 && i <= 86) || (i >= 113 && i <= 117) || i == 126 || (i >= 184 && i <= 188)
            || (i >= 195 && i <= 198) || i == 211 || i == 212;
    }

    // Does not overlap isMakePaletteEntry: 126 belongs there and 184 starts its next range.
    bool isFixedEntry (int i) { return i >= 127 && i <= 183; }

    /** The entries whose colours are this program's own design rather than given or derived. */
    bool isDesignedEntry (int i)
    {
        // Of the 161 indices in the two groups, the eight in listedInFull drop out, which leaves
        // 153 designed entries. Entries derived by a maker are in neither group, so they never
        // count as designed.
        return (isMakePaletteEntry (i) || (isFixedEntry (i) && i != 127)) && listedInFull.count (i) == 0;
    }

    // HSB brightness, which is the largest of the three channels and not a perceived lightness:
    // pure blue scores 1.0 just as white does. Limits compared with it are limits on the strongest
    // channel.
    float brightnessOf (juce::Colour c) { return c.getBrightness(); }

    // Hue is a circle from 0 to 1, so the shorter way round counts. For 0.99 and 0.01 the plain
    // difference is 0.98, and the result is 1 - 0.98 = 0.02. Without this, reds on either side of
    // zero would seem far apart.
    float hueDistance (float a, float b)
    {
        const auto d = std::abs (a - b);
        return std::min (d, 1.0f - d);
    }

    // Splits at each dash, so "legacy-deep-navy" gives "legacy", "deep" and "navy". Callers
    // compare whole words, which is why the hue table needs both "gold" and "golden".
    std::vector<std::string> keyWords (const juce::String& key)
    {
        std::vector<std::string> words;
        std::stringstream stream (key.toStdString());

        for (std::string word; std::getline (stream, word, '-');)
            words.push_back (word);

        return words;
    }

    //==============================================================================
    TEST (ThemeCatalogue, EntriesMatchTheCatalogueTable)
    {
        const auto expected = quelvora::test::expectedCatalogueEntries();
        // Must be an ASSERT: the loop indexes both lists with the same i, so the test has to stop
        // here if their lengths differ.
        ASSERT_EQ (expected.size(), catalogue().size());

        for (size_t i = 0; i < expected.size(); ++i)
        {
            const auto& row = expected[i];
            const auto& entry = catalogue()[i];
            SCOPED_TRACE ("entry " + std::to_string (i));

            EXPECT_EQ (row.index, (int) i);
            EXPECT_EQ (entry.id, (int) i);
            EXPECT_EQ (entry.key.toStdString(), row.key);
            EXPECT_EQ (entry.displayName.toStdString(), row.displayName);
            EXPECT_EQ ((int) ThemeManager::categoryForIndex ((int) i), row.category);
            EXPECT_EQ (entry.isLight, row.isLight);
            // The light flag is stored in the entry and again in its palette; both must agree with
            // the table, because later tests read only the entry's copy.
            EXPECT_EQ (entry.palette.isLight, row.isLight);

            // The builder column says which kind of entry this is; the kinds' own rules are tested below.
            const auto builder = row.builder;
            // An equality of two booleans tests both directions: a "makePalette" row outside the
            // ranges fails, and so does an index inside them whose row names another builder.
            EXPECT_EQ (builder == "makePalette", isMakePaletteEntry ((int) i));
            EXPECT_EQ (builder == "fixed colours", isFixedEntry ((int) i));
        }
    }

    TEST (ThemeCatalogue, LightEntriesAreExactlyTheListedOnes)
    {
        std::set<int> light;

        for (const auto& entry : catalogue())
            if (entry.isLight)
                light.insert (entry.id);

        std::set<int> expected { 114, 115, 117, 188 };
        // Both ends of each pair are included. The ranges add 4 + 9 + 13 + 4 = 30 indices to the
        // four single ones.
        for (const auto& [first, last] : { std::pair { 62, 65 }, { 70, 78 }, { 100, 112 }, { 195, 198 } })
            for (int i = first; i <= last; ++i)
                expected.insert (i);

        EXPECT_EQ (light, expected);
        // Guards the list above rather than the catalogue: an index covered twice would vanish in
        // the set and leave fewer than 34.
        EXPECT_EQ (expected.size(), 34u);
    }

    TEST (ThemeCatalogue, EntriesGivenInFullAreBitExact)
    {
        // The order must follow paletteColours, because a slot's position picks both the name used
        // to look up its cell and the label in a failure message. A new palette colour needs a
        // name here at the same position.
        const char* slotNames[] = { "bg", "panel", "panelAlt", "line", "accent", "accentSoft", "text", "dim", "onAccent",
                                    "hot", "glow", "chrome", "accent2", "accent3", "backdropAccent1", "backdropAccent2",
                                    "backdropAccent3", "brand", "icon" };

        for (const auto& [index, cells] : quelvora::test::expectedFullColours())
        {
            const auto& entry = catalogue()[(size_t) index];
            const auto bg = entry.palette.bg;
            SCOPED_TRACE ("entry " + std::to_string (index));

            // Captures this entry's own background, since a rule cell is relative to it and gives
            // a different colour for each entry.
            const auto expectedColour = [bg] (const std::string& cell)
            {
                // A few cells are written as a rule over the background rather than as a number.
                if (cell == "bg brightened by 0.04") return bg.brighter (0.04f);
                if (cell == "bg darkened by 0.04")   return bg.darker (0.04f);
                if (cell == "bg darkened by 0.1")    return bg.darker (0.1f);
                // Cells are hexadecimal ARGB; an opaque colour such as ff000000 does not fit a
                // signed int, hence stoul. A new rule phrase needs its own branch above: parsed as
                // a number, a cell starting with "bg" would yield just its leading hex digit b,
                // and the comparison would run against 0x0000000b.
                return juce::Colour ((std::uint32_t) std::stoul (cell, nullptr, 16));
            };

            const auto colours = paletteColours (entry.palette);

            for (size_t slot = 0; slot < colours.size(); ++slot)
                EXPECT_EQ (colours[slot], expectedColour (cells.at (slotNames[slot]))) << slotNames[slot];

            for (size_t i = 0; i < entry.extras.size(); ++i)
                EXPECT_EQ (entry.extras[i], expectedColour (cells.at ("extras " + std::to_string (i)))) << "extras " << i;

            EXPECT_EQ (entry.palette.isLight, cells.at ("isLight") == "true");
        }

        EXPECT_EQ (catalogue()[127].key, "default");
        EXPECT_EQ (catalogue()[127].displayName, "Default");
    }

    TEST (ThemeCatalogue, MakerEntriesEqualTheirMakerAppliedToTheirRow)
    {
        int checked = 0;

        // Each row holds the maker's name, the entry index and then that maker's arguments, whose
        // number and meaning depend on the maker. Reading with at() makes a row that is too short
        // throw and fail the test.
        for (const auto& cells : quelvora::test::readThemeTestData ("catalogue_maker_rows.tsv"))
        {
            const auto& maker = cells.at (0);
            const auto index = std::stoi (cells.at (1));
            const auto& entry = catalogue()[(size_t) index];
            // Id, key and name are taken from the entry under test, so the comparisons below prove
            // the colours and flags but not these three. The table test checks them.
            const auto id = static_cast<QuelvoraThemeId> (index);
            const auto key = entry.key.toRawUTF8();
            const auto name = entry.displayName.toRawUTF8();
            const auto number = [&cells] (size_t i) { return std::stof (cells.at (i)); };
            const auto colour = [&cells] (size_t i) { return (std::uint32_t) std::stoul (cells.at (i), nullptr, 16); };
            SCOPED_TRACE (maker + " " + std::to_string (index));

            if (maker == "colourSurfaceDescriptor")
            {
                EXPECT_EQ (entry, colourSurfaceDescriptor (id, key, name, number (2), cells.at (3) == "true"));
            }
            else if (maker == "makeNoirAccentPalette")
            {
                // This maker returns only a palette, so the seven extras cannot be derived from
                // the accent number and are listed in columns 3 to 9 of the row.
                EXPECT_EQ (entry.palette, makeNoirAccentPalette (number (2)));
                for (size_t i = 0; i < 7; ++i)
                    EXPECT_EQ (entry.extras[i].getARGB(), colour (3 + i));
            }
            else if (maker == "darkColourDescriptor")
            {
                EXPECT_EQ (entry, darkColourDescriptor (id, key, name, number (2), number (3)));
            }
            else if (maker == "colourfulDescriptor")
            {
                EXPECT_EQ (entry, colourfulDescriptor (id, key, name, number (2), colour (3), colour (4), colour (5)));
            }
            else if (maker == "defaultVariation")
            {
                // Built from entry 127, so a change to that entry's colours can change these
                // entries too; the test takes the base from the catalogue and follows such a
                // change.
                EXPECT_EQ (entry, defaultVariation (catalogue()[127], id, key, name, number (2)));
            }
            else
            {
                ADD_FAILURE() << "unknown maker " << maker;
            }

            // Counts rows read, so that a shortened or empty data file cannot let the test pass
            // with little or nothing compared.
            ++checked;
        }

        // Every entry that a maker derives is covered by the rows: 26 rooms, 8 noir, 18 family entries.
        EXPECT_EQ (checked, 52);
    }

    TEST (ThemeCatalogue, GroupRulesOverrideTheMadePalettes)
    {
        for (const auto& entry : catalogue())
        {
            const auto i = (int) entry.id;
            const auto& p = entry.palette;
            SCOPED_TRACE ("entry " + std::to_string (i));

            EXPECT_EQ (p.onAccent, QuelvoraThemePalette::pickOnAccent (p.accent));

            // The two special groups must come before the isMakePaletteEntry branch, because their
            // indices satisfy that test as well and would otherwise be required to have zero
            // backdrops.
            if ((i >= 184 && i <= 188) || i == 211 || i == 212)
            {
                EXPECT_EQ (p.backdropAccent1, p.bg);
                EXPECT_EQ (p.backdropAccent2, p.bg);
                EXPECT_EQ (p.backdropAccent3, p.bg);
            }
            else if (i >= 195 && i <= 198)
            {
                EXPECT_EQ (p.backdropAccent1, p.bg.brighter (0.04f));
                EXPECT_EQ (p.backdropAccent2, p.bg);
                EXPECT_EQ (p.backdropAccent3, p.bg.darker (0.04f));
                EXPECT_EQ (entry.extras[5], p.bg.darker (0.1f));
            }
            else if (isMakePaletteEntry (i))
            {
                // OR-ing the ARGB values gives 0 only if every bit of all three is 0, that is,
                // each colour is fully transparent black. This is the unset state for backdrop,
                // brand and icon colours.
                EXPECT_EQ (p.backdropAccent1.getARGB() | p.backdropAccent2.getARGB() | p.backdropAccent3.getARGB(), 0u);
            }

            if (isMakePaletteEntry (i) || isFixedEntry (i))
            {
                EXPECT_EQ (p.brand.getARGB() | p.icon.getARGB(), 0u);
            }

            if (i >= 118 && i <= 125)
            {
                EXPECT_EQ (p.icon, p.accent);
            }

            // Starts at 128 because entry 127 is a fixed entry with extras of its own. Four of the
            // seven extras repeat palette colours; positions 2, 3 and 4 hold constants that the
            // later tests read as warning, error and success.
            if (i >= 128 && i <= 183)
            {
                const std::array<juce::Colour, 7> extras { p.accent2, p.hot, juce::Colour (0xffffcc75), juce::Colour (0xffff1744),
                                                           juce::Colour (0xff71e7d9), p.line, p.accent3 };
                EXPECT_EQ (entry.extras, extras);
            }

            if (isFixedEntry (i))
            {
                // Unlike the entries made by makePalette, fixed entries have to set their
                // backdrops, so a colour left at zero alpha fails here.
                for (const auto& backdrop : { p.backdropAccent1, p.backdropAccent2, p.backdropAccent3 })
                    EXPECT_TRUE (backdrop.isOpaque());
            }
        }
    }

    TEST (ThemeCatalogue, KeysAndNamesAreWellFormedAndUnique)
    {
        std::set<std::string> keys, names;

        for (const auto& entry : catalogue())
        {
            const auto key = entry.key.toStdString();
            const auto name = entry.displayName.toStdString();
            SCOPED_TRACE (key);

            EXPECT_LE (key.size(), 25u);
            EXPECT_TRUE (entry.key.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789-"));
            // The empty check comes first because front() and back() must not be called on an
            // empty string; the || stops before reaching them.
            EXPECT_FALSE (key.empty() || key.front() == '-' || key.back() == '-' || key.find ("--") != std::string::npos);
            EXPECT_LE (name.size(), 27u);
            EXPECT_TRUE (entry.displayName.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 "));
            // Works in both directions: ids up to 126 must carry the prefix and ids from 127 on
            // must not.
            EXPECT_EQ (entry.displayName.startsWith ("QuelVORA "), entry.id <= 126);

            // insert() reports false for a value already in the set. Lower-casing first makes two
            // names that differ only in case count as duplicates.
            EXPECT_TRUE (keys.insert (entry.key.toLowerCase().toStdString()).second);
            EXPECT_TRUE (names.insert (entry.displayName.toLowerCase().toStdString()).second);
        }

        EXPECT_EQ (keys.count ("arctic-light"), 0u);
        EXPECT_EQ (catalogue()[5].key, "legacy-deep-navy");
        EXPECT_EQ (catalogue()[126].key, "quelvora-signature");
        EXPECT_EQ (catalogue()[126].displayName, "QuelVORA Signature");
    }

    TEST (ThemeCatalogue, NoTwoEntriesShareAPalette)
    {
        // Starting b after a visits each pair once and never compares an entry with itself. Only
        // palettes are compared, so different extras do not make up for equal palettes.
        for (size_t a = 0; a < catalogue().size(); ++a)
            for (size_t b = a + 1; b < catalogue().size(); ++b)
                EXPECT_NE (catalogue()[a].palette, catalogue()[b].palette) << a << " and " << b;
    }

    TEST (ThemeCatalogue, BuildingTwiceGivesEqualCatalogues)
    {
        // Calls createThemes directly instead of using the shared copy, as comparing that with
        // itself would prove nothing. It fails if a build depends on state left behind by an
        // earlier one.
        EXPECT_EQ (ThemeManager::createThemes(), ThemeManager::createThemes());
    }

    //==============================================================================
    TEST (ThemeCatalogue, EveryEntryReadsAsItsLightFlagSays)
    {
        for (const auto& entry : catalogue())
        {
            SCOPED_TRACE (entry.key);
            // Tests both directions, so a dark entry with a bright background fails too. The limit
            // lies between channel values 147 (0.576) and 148 (0.580): a background whose
            // strongest channel is 148 has to be flagged light.
            EXPECT_EQ (brightnessOf (entry.palette.bg) > 0.58f, entry.isLight);
            EXPECT_EQ (brightnessOf (entry.palette.text) < 0.5f, entry.isLight);
        }
    }

    TEST (ThemeCatalogue, DesignedEntriesKeepTheHouseRules)
    {
        for (const auto& entry : catalogue())
        {
            if (! isDesignedEntry (entry.id))
                continue;

            const auto& p = entry.palette;
            SCOPED_TRACE (entry.key);

            // onAccent, the backdrops, brand and icon are left out on purpose: the last five may
            // be fully transparent in designed entries, as the group rules require.
            for (const auto& c : { p.bg, p.panel, p.panelAlt, p.line, p.accent, p.accentSoft, p.text, p.dim, p.hot,
                                   p.glow, p.chrome, p.accent2, p.accent3 })
                EXPECT_TRUE (c.isOpaque()) << c.toString();

            for (const auto& c : entry.extras)
                EXPECT_TRUE (c.isOpaque()) << c.toString();

            // The shared constants of entries 128 to 183 show how the windows work: 0xffffcc75 has
            // hue 0.105 and saturation 0.54, 0xffff1744 has hue 0.968, which is 0.012 from 0.98,
            // and 0xff71e7d9 has hue 0.48. The error hue goes through hueDistance because its
            // window, 0.93 to 0.03, crosses zero.
            const auto warning = entry.extras[2], error = entry.extras[3], success = entry.extras[4];
            EXPECT_TRUE (warning.getHue() >= 0.07f && warning.getHue() <= 0.16f && warning.getSaturation() > 0.5f)
                << "warning " << warning.toString();
            EXPECT_TRUE (hueDistance (error.getHue(), 0.98f) <= 0.05f && error.getSaturation() > 0.5f)
                << "error " << error.toString();
            EXPECT_TRUE (success.getHue() >= 0.25f && success.getHue() <= 0.55f && success.getSaturation() > 0.3f)
                << "success " << success.toString();

            // Text must be readable on the window background.
            EXPECT_GE (QuelvoraThemePalette::contrastRatio (p.text, p.bg), 7.0);
        }
    }

    TEST (ThemeCatalogue, DesignedEntriesFollowTheirColourWord)
    {
        // The accent hue that a colour word in a key promises.
        const std::map<std::string, float> accentHues {
            { "red", 0.99f }, { "crimson", 0.975f }, { "ruby", 0.955f }, { "burgundy", 0.965f }, { "rose", 0.935f },
            { "pink", 0.92f }, { "orchid", 0.83f }, { "plum", 0.83f }, { "violet", 0.76f }, { "purple", 0.77f },
            { "amethyst", 0.77f }, { "ultraviolet", 0.77f }, { "iris", 0.73f }, { "navy", 0.61f }, { "cobalt", 0.62f },
            { "sapphire", 0.61f }, { "blue", 0.6f }, { "azure", 0.57f }, { "ocean", 0.57f }, { "ice", 0.54f },
            { "cyan", 0.52f }, { "lagoon", 0.5f }, { "petrol", 0.5f }, { "teal", 0.48f }, { "jade", 0.44f },
            { "mint", 0.44f }, { "emerald", 0.39f }, { "green", 0.37f }, { "pine", 0.36f }, { "forest", 0.35f },
            { "lime", 0.235f }, { "olive", 0.18f }, { "yellow", 0.14f }, { "sunshine", 0.14f }, { "gold", 0.12f },
            { "golden", 0.12f }, { "amber", 0.095f }, { "espresso", 0.08f }, { "orange", 0.07f }, { "cocoa", 0.07f },
            { "brown", 0.07f }, { "copper", 0.055f }, { "ember", 0.035f }, { "coral", 0.015f }
        };
        // About 14 degrees on the hue circle. For "red" at 0.99 the accepted hues run from 0.95
        // through zero to 0.03.
        constexpr float hueTolerance = 0.04f;

        // Words that promise a grey, nearly unsaturated room, and words that promise a near-black one.
        const std::set<std::string> greyWords { "silver", "slate", "graphite", "platinum", "pearl", "mono", "charcoal",
                                                "carbon", "gunmetal", "obsidian", "oled" };
        // Words may stand in both sets: "obsidian" and "oled" call for a background that is grey
        // and near-black at once.
        const std::set<std::string> blackWords { "black", "noir", "night", "midnight", "obsidian", "oled", "void", "ink" };

        for (const auto& entry : catalogue())
        {
            if (! isDesignedEntry (entry.id))
                continue;

            const auto& p = entry.palette;
            SCOPED_TRACE (entry.key);

            // Only the first colour word in the key sets the hue, so the loop stops there; a key
            // with two of them is judged by the earlier one. A key without any listed word passes
            // unchecked.
            for (const auto& word : keyWords (entry.key))
            {
                if (const auto hue = accentHues.find (word); hue != accentHues.end())
                {
                    EXPECT_LE (hueDistance (p.accent.getHue(), hue->second), hueTolerance) << word << " " << p.accent.toString();
                    // A hue says little about a nearly grey colour, so the accent must also be
                    // saturated enough for its hue to be seen.
                    EXPECT_GT (p.accent.getSaturation(), 0.25f) << word;
                    break;
                }
            }

            // A separate loop, because the one above may break early. Here each word counts,
            // wherever it stands in the key.
            for (const auto& word : keyWords (entry.key))
            {
                if (greyWords.count (word) != 0)
                {
                    EXPECT_LE (p.bg.getSaturation(), 0.25f) << word << " " << p.bg.toString();
                }

                // Light entries are exempt, since they must have a bright background whatever
                // their key says. For dark ones, 0.13 allows a strongest channel of at most 33 out
                // of 255.
                if (blackWords.count (word) != 0 && ! entry.isLight)
                {
                    EXPECT_LE (brightnessOf (p.bg), 0.13f) << word << " " << p.bg.toString();
                }
            }
        }
    }

    //==============================================================================
    // The designed entries as one set. Each test names every entry that breaks its rule.

    /** CIELAB (D65) of an sRGB colour, for the CIE76 distance between two colours. */
    std::array<double, 3> cielab (juce::Colour c)
    {
        // Undoes the sRGB transfer curve, because the matrix below is defined for linear light.
        // Channels arrive as 0 to 1; alpha is ignored.
        const auto linear = [] (float channel)
        {
            const double v = channel;
            return v <= 0.04045 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4);
        };
        const auto r = linear (c.getFloatRed()), g = linear (c.getFloatGreen()), b = linear (c.getFloatBlue());
        // Cube root with a straight segment near zero, where the root would be too steep. The
        // pieces meet at 216/24389, where both give 6/29.
        const auto f = [] (double t) { return t > 216.0 / 24389.0 ? std::cbrt (t) : (24389.0 / 27.0 * t + 16.0) / 116.0; };
        // Dividing by the D65 white point makes white come out as 1 on each axis: the x
        // coefficients sum to 0.95047. White therefore gives L = 100 with a and b at 0, and any
        // grey has a and b at practically 0.
        const auto fx = f ((0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047);
        const auto fy = f (0.2126729 * r + 0.7151522 * g + 0.0721750 * b);
        const auto fz = f ((0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883);
        return { 116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz) };
    }

    // Straight-line distance in Lab, so a difference in lightness counts as much as the same
    // difference in a or b.
    double cie76 (juce::Colour a, juce::Colour b)
    {
        const auto x = cielab (a), y = cielab (b);
        return std::hypot (x[0] - y[0], x[1] - y[1], x[2] - y[2]);
    }

    std::string nameOf (const QuelvoraThemeDescriptor& entry)
    {
        return std::to_string (entry.id) + " " + entry.key.toStdString();
    }

    /** Joins the names of the entries that break a rule, so one failure lists them all. */
    template <typename Breaks>
    std::string designedEntriesThat (Breaks&& breaks)
    {
        // The callback returns the reason an entry fails, or an empty string if it passes. An
        // empty result therefore means that no designed entry breaks the rule, which is what the
        // callers expect.
        std::string names;

        for (const auto& entry : catalogue())
            if (isDesignedEntry (entry.id))
                if (const auto why = breaks (entry); ! why.empty())
                    names += "\n  " + nameOf (entry) + ": " + why;

        return names;
    }

    // For messages only: comparisons use the unrounded value, so a contrast of 4.496 fails a limit
    // of 4.5 although it prints as 4.50.
    std::string ratio (double value)
    {
        return juce::String (value, 2).toStdString();
    }

    TEST (ThemeCatalogueDesign, NoTwoThemesAreNearTwins)
    {
        // Two themes are near-twins when bg, panel and accent all lie within a CIE76 distance of 12. Pairs
        // of entries whose colours are both given or derived by the makers are what they are; every pair
        // with a designed entry in it must differ.
        constexpr double twinDistance = 12.0;
        std::string twins;

        for (size_t a = 0; a < catalogue().size(); ++a)
        {
            for (size_t b = a + 1; b < catalogue().size(); ++b)
            {
                const auto& x = catalogue()[a];
                const auto& y = catalogue()[b];

                // Skips a pair only if neither entry is designed. A designed entry is still
                // compared with the given and derived ones, and is the one to adjust if they come
                // too close.
                if (! isDesignedEntry (x.id) && ! isDesignedEntry (y.id))
                    continue;

                const auto bg = cie76 (x.palette.bg, y.palette.bg);
                const auto panel = cie76 (x.palette.panel, y.palette.panel);
                const auto accent = cie76 (x.palette.accent, y.palette.accent);

                // The largest distance is below the limit only if all three are. Distances of 5, 8
                // and 14 pass, since the accent alone sets the two themes apart.
                if (std::max ({ bg, panel, accent }) < twinDistance)
                    twins += "\n  " + nameOf (x) + " and " + nameOf (y) + ": bg " + ratio (bg) + ", panel "
                           + ratio (panel) + ", accent " + ratio (accent);
            }
        }

        EXPECT_TRUE (twins.empty()) << "near-twins:" << twins;
    }

    TEST (ThemeCatalogueDesign, SeparatorsStandOutFromThePanel)
    {
        const auto breaking = designedEntriesThat ([] (const QuelvoraThemeDescriptor& e)
        {
            const auto c = QuelvoraThemePalette::contrastRatio (e.palette.line, e.palette.panel);
            return c < 1.55 ? "line on panel " + ratio (c) : std::string();
        });

        EXPECT_TRUE (breaking.empty()) << breaking;
    }

    TEST (ThemeCatalogueDesign, AccentsReadOnTheBackground)
    {
        const auto breaking = designedEntriesThat ([] (const QuelvoraThemeDescriptor& e)
        {
            // Accents and status colours need 3.0, less than the 4.5 asked of text.
            const auto c = QuelvoraThemePalette::contrastRatio (e.palette.accent, e.palette.bg);
            return c < 3.0 ? "accent on bg " + ratio (c) : std::string();
        });

        EXPECT_TRUE (breaking.empty()) << breaking;
    }

    TEST (ThemeCatalogueDesign, TextColoursReadOnBackgroundAndPanel)
    {
        const auto breaking = designedEntriesThat ([] (const QuelvoraThemeDescriptor& e)
        {
            const auto& p = e.palette;
            std::string why;

            // Checks the four combinations and collects each one that fails, so a single run shows
            // everything wrong with an entry.
            for (const auto& [name, text] : { std::pair { "text", p.text }, { "dim", p.dim } })
                for (const auto& [where, background] : { std::pair { "bg", p.bg }, { "panel", p.panel } })
                    if (const auto c = QuelvoraThemePalette::contrastRatio (text, background); c < 4.5)
                        why += std::string (name) + " on " + where + " " + ratio (c) + " ";

            return why;
        });

        EXPECT_TRUE (breaking.empty()) << breaking;
    }

    TEST (ThemeCatalogueDesign, StatusColoursReadOnBackgroundAndPanel)
    {
        const auto breaking = designedEntriesThat ([] (const QuelvoraThemeDescriptor& e)
        {
            std::string why;
            // Uses the same positions in extras as the house rules, so reordering extras means
            // changing both tests.
            const std::pair<const char*, juce::Colour> status[] = { { "warning", e.extras[2] },
                                                                    { "error", e.extras[3] },
                                                                    { "success", e.extras[4] } };

            for (const auto& [name, colour] : status)
                for (const auto& [where, background] : { std::pair { "bg", e.palette.bg }, { "panel", e.palette.panel } })
                    if (const auto c = QuelvoraThemePalette::contrastRatio (colour, background); c < 3.0)
                        why += std::string (name) + " on " + where + " " + ratio (c) + " ";

            return why;
        });

        EXPECT_TRUE (breaking.empty()) << breaking;
    }

    TEST (ThemeCatalogueDesign, DarkCategoriesVaryTheirSurfaces)
    {
        // A background is neutral (CIELAB chroma below 3), warm (hue angle 20 to 110 degrees), cool (180
        // to 290) or tinted (any other hue). A dark category of several designed entries must not put
        // them all on one kind of surface, unless the category is one surface by name (the anthracite
        // editions).
        const auto family = [] (juce::Colour bg)
        {
            const auto lab = cielab (bg);
            const auto chroma = std::hypot (lab[1], lab[2]);
            auto angle = std::atan2 (lab[2], lab[1]) * 180.0 / juce::MathConstants<double>::pi;
            // atan2 returns -180 to 180 degrees, while the ranges below are written for 0 to 360.
            // An angle of -100 becomes 260 and counts as cool; left negative, it would fall
            // through to tinted.
            angle += angle < 0.0 ? 360.0 : 0.0;

            // Must come first: close to grey, a and b are tiny and the angle between them is
            // mostly rounding noise.
            if (chroma < 3.0)                     return "neutral";
            if (angle >= 20.0 && angle < 110.0)   return "warm";
            if (angle >= 180.0 && angle < 290.0)  return "cool";
            return "tinted";
        };

        std::map<int, std::set<std::string>> families;
        std::map<int, int> sizes;

        for (const auto& entry : catalogue())
        {
            const auto category = (int) ThemeManager::categoryForIndex (entry.id);

            if (! isDesignedEntry (entry.id) || entry.isLight || category == (int) QuelvoraThemeCategory::anthraciteAccentEditions)
                continue;

            families[category].insert (family (entry.palette.bg));
            ++sizes[category];
        }

        // Categories with fewer than four counted entries may share one kind of surface. Both maps
        // are filled together, so each category found here has a size and at least one kind to
        // name in the message.
        for (const auto& [category, kinds] : families)
            if (sizes[category] >= 4)
            {
                EXPECT_GE (kinds.size(), 2u) << ThemeManager::categoryDisplayName ((QuelvoraThemeCategory) category)
                                             << " has only " << *kinds.begin() << " backgrounds";
            }
    }

    //==============================================================================
    TEST (ThemeCategories, RangesIncludingOutsideTheCatalogue)
    {
        // Lists both ends of each range, so a boundary that shifts by one fails. Negative indices
        // fall back to category 0 and those from 213 up to category 15. Some categories own
        // several ranges: 126 and 127 return to category 0, and 128 to 183 join 17 to 26 in
        // category 2.
        const struct { int index; int category; } cases[] = {
            { -1000, 0 }, { -1, 0 }, { 0, 0 }, { 7, 0 }, { 8, 1 }, { 16, 1 }, { 17, 2 }, { 26, 2 }, { 27, 3 }, { 36, 3 },
            { 37, 4 }, { 41, 4 }, { 42, 5 }, { 51, 5 }, { 52, 6 }, { 61, 6 }, { 62, 7 }, { 65, 7 }, { 66, 8 }, { 69, 8 },
            { 70, 9 }, { 78, 9 }, { 79, 10 }, { 86, 10 }, { 87, 11 }, { 99, 11 }, { 100, 12 }, { 112, 12 }, { 113, 13 },
            { 117, 13 }, { 118, 14 }, { 125, 14 }, { 126, 0 }, { 127, 0 }, { 128, 2 }, { 183, 2 }, { 184, 15 }, { 188, 15 },
            { 189, 16 }, { 194, 16 }, { 195, 17 }, { 198, 17 }, { 199, 18 }, { 204, 18 }, { 205, 19 }, { 210, 19 },
            { 211, 15 }, { 212, 15 }, { 213, 15 }, { 1000, 15 }
        };

        for (const auto& c : cases)
            EXPECT_EQ ((int) ThemeManager::categoryForIndex (c.index), c.category) << c.index;
    }

    TEST (ThemeCategories, SizesOverTheCatalogue)
    {
        std::map<int, int> sizes;
        for (int i = 0; i < quelvoraThemeCount; ++i)
            ++sizes[(int) ThemeManager::categoryForIndex (i)];

        // The sizes add up to 213. Category 2 has 10 + 56 = 66 entries and category 15 has 5 + 2 =
        // 7. Comparing whole maps also catches an entry that lands in a category not listed here.
        const std::map<int, int> expected { { 0, 10 }, { 1, 9 }, { 2, 66 }, { 3, 10 }, { 4, 5 }, { 5, 10 }, { 6, 10 },
                                            { 7, 4 }, { 8, 4 }, { 9, 9 }, { 10, 8 }, { 11, 13 }, { 12, 13 }, { 13, 5 },
                                            { 14, 8 }, { 15, 7 }, { 16, 6 }, { 17, 4 }, { 18, 6 }, { 19, 6 } };
        EXPECT_EQ (sizes, expected);
    }

    TEST (ThemeCategories, DisplayNames)
    {
        // 19 is the highest category that categoryForIndex is expected to return, so 20 probes the
        // first value past the end; it, negative values and very large ones must get the general
        // name.
        const struct { int value; const char* name; } cases[] = {
            { 0, "Signature" }, { 3, "Cyberpunk / Vapor" }, { 11, "Colour Rooms - Dark" }, { 15, "Classic Studio" },
            { 19, "Colourful Studio" }, { 20, "Themes" }, { -1, "Themes" }, { 1 << 30, "Themes" }
        };

        for (const auto& c : cases)
            EXPECT_EQ (ThemeManager::categoryDisplayName (static_cast<QuelvoraThemeCategory> (c.value)), c.name) << c.value;
    }
}
