// The scanner window's list rules without a window: summaries, keys, filters, search, sort, the scan
// folders menu, the folder chooser's start, the export name, missing plug-ins and the layout.
#include "scanning/QuelvoraScannerFiles.h"
#include "scanning/QuelvoraScannerListRules.h"

#include <gtest/gtest.h>

namespace list = quelvora::scannerlist;

namespace
{
    // Builds a catalogue entry from the fields the list rules read. Left out, the rest make a VST3
    // effect without a category. Version and channel counts keep JUCE's defaults, so a test that
    // needs them sets them on the result.
    juce::PluginDescription plugin (juce::String name, juce::String manufacturer, juce::String file,
                                    bool instrument = false, juce::String format = "VST3", juce::String category = {})
    {
        juce::PluginDescription d;
        d.name = std::move (name);
        d.manufacturerName = std::move (manufacturer);
        d.fileOrIdentifier = std::move (file);
        d.isInstrument = instrument;
        d.pluginFormatName = std::move (format);
        d.category = std::move (category);
        return d;
    }

    // Joins name and file in the order of the rows, so one comparison checks both which rows are
    // there and how they are sorted. The file is needed because several catalogues hold equal
    // names, such as the two "Beta" entries.
    juce::StringArray namesOf (const juce::Array<juce::PluginDescription>& rows)
    {
        juce::StringArray names;
        for (const auto& d : rows)
            names.add (d.name + "@" + d.fileOrIdentifier);
        return names;
    }
}

TEST (ScannerListRules, DescribeJoinsOnlyThePartsThatSaySomething)
{
    const auto dot = list::summarySeparator;

    // The expected text shows which parts drop out. A category that merely repeats the kind is
    // skipped in any letter case ("INSTRUMENT" for an instrument, "fX" for an effect), and so are
    // a blank category, an empty format and an empty version. Channels vanish only when both
    // counts are 0: 0 and 2 still give "0 in / 2 out". A "|" in the category becomes "/", so "  |
    // " is left as a lone "/" once its outer blanks are trimmed.
    struct Case { bool instrument; const char* category; const char* format; const char* version; int ins, outs; juce::String expected; };
    const Case cases[] = {
        { true,  "Synth|Pad", "VST3", "1.2", 0, 2, "Instrument" + dot + "Synth/Pad" + dot + "VST3" + dot + "v1.2" + dot + "0 in / 2 out" },
        { false, "fX",        "CLAP", "",    0, 0, "Effect" + dot + "CLAP" },
        { true,  "INSTRUMENT", "",    "",    0, 0, "Instrument" },
        { false, "  |  ",     "LV2",  "3",   2, 0, "Effect" + dot + "/" + dot + "LV2" + dot + "v3" + dot + "2 in / 0 out" },
        { false, "   ",       "",     "",    0, 0, "Effect" },
    };

    for (const auto& c : cases)
    {
        auto d = plugin ("P", "M", "/p", c.instrument, c.format, c.category);
        d.version = c.version;
        d.numInputChannels = c.ins;
        d.numOutputChannels = c.outs;
        EXPECT_EQ (list::describe (d, "Instrument", "Effect"), c.expected) << c.category;
    }
}

TEST (ScannerListRules, FavouriteKeyIsTheTrimmedFileElseManufacturerNameAndFormat)
{
    EXPECT_EQ (list::favouriteKey (plugin ("Name", "Maker", "  /x/a.vst3 ")), "/x/a.vst3");
    // A file of blanks counts as no file. The fallback key joins the parts with "::" and does not
    // trim them: "Maker " and " Name" give "Maker :: Name::LV2", where the blanks around the first
    // "::" come from the inputs.
    EXPECT_EQ (list::favouriteKey (plugin (" Name", "Maker ", "   ", false, "LV2")), "Maker :: Name::LV2");
}

TEST (ScannerListRules, SortByManufacturerIsNaturalIgnoresCaseAndKeepsCatalogueOrder)
{
    // The letter case of the makers differs on purpose, so that maker2, MAKER2 and Maker2 must
    // form one group, and that group must come before Maker10 because 2 is less than 10. Inside a
    // group the name decides. "Alpha" and "alpha" are equal there, so /2 stays ahead of /4 as in
    // the catalogue.
    const juce::Array<juce::PluginDescription> catalogue {
        plugin ("Beta",  "Maker10", "/1"),
        plugin ("Alpha", "maker2",  "/2"),
        plugin ("Beta",  "MAKER2",  "/3"),
        plugin ("alpha", "Maker2",  "/4"),
        plugin ("Gamma", "Maker10", "/5"),
    };

    EXPECT_EQ (namesOf (list::visibleTypes (catalogue, list::allTypes, list::byManufacturer, {}, {})),
               juce::StringArray ({ "Alpha@/2", "alpha@/4", "Beta@/3", "Beta@/1", "Gamma@/5" }));

    // By name alone, and an id out of range or below 1 sorts by name as well.
    for (const int sortId : { (int) list::byName, 0, -3, 9 })
        EXPECT_EQ (namesOf (list::visibleTypes (catalogue, list::allTypes, sortId, {}, {})),
                   juce::StringArray ({ "Alpha@/2", "alpha@/4", "Beta@/1", "Beta@/3", "Gamma@/5" })) << sortId;
}

TEST (ScannerListRules, TypeFilterAndSearchOfTheActiveView)
{
    const juce::Array<juce::PluginDescription> catalogue {
        plugin ("Piano", "Keys Inc", "/p.vst3", true, "VST3", "Instrument"),
        plugin ("Delay", "Echo Co",  "/d.clap", false, "CLAP", "Fx|Delay"),
        plugin ("Amp",   "Tubes",    "urn:amp", false, "LV2", "Distortion"),
    };

    struct Case { int type; const char* search; juce::StringArray favourites; juce::StringArray expected; };
    // A row must pass the type filter and the search together, so effects with "piano" gives
    // nothing although Piano is in the catalogue. A type outside the known ones, here 7, filters
    // nothing out. Favourites are matched by their key, which for Amp is its identifier "urn:amp";
    // an empty set of favourites shows no rows rather than all of them. Expected rows are in name
    // order, so Amp precedes Delay.
    const Case cases[] = {
        { list::instruments, "",         {},            { "Piano@/p.vst3" } },
        { list::effects,     "",         {},            { "Amp@urn:amp", "Delay@/d.clap" } },
        { list::favourites,  "",         {},            {} },
        { list::favourites,  "",         { "urn:amp" }, { "Amp@urn:amp" } },
        { 7,                 "  cla ",   {},            { "Delay@/d.clap" } },       // format name, any case
        { list::allTypes,    "ECHO",     {},            { "Delay@/d.clap" } },       // manufacturer
        { list::allTypes,    "distort",  {},            { "Amp@urn:amp" } },         // category
        { list::allTypes,    "p.vst3",   {},            {} },                        // not the file
        { list::effects,     "piano",    {},            {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (namesOf (list::visibleTypes (catalogue, c.type, list::byName, c.search, c.favourites)), c.expected)
            << c.type << " '" << c.search << "'";
}

// The active view that the window keeps between keystrokes gives exactly the rows and order of the
// plain rule, for names that test the natural order and the case-insensitive search at their edges
// (numbers with leading zeros and of many digits, letter case, accents, letters whose upper or lower
// forms are other letters, blanks and punctuation), for every sort, type filter and search, and again
// after the catalogue and the sort change under it.
TEST (ScannerListRules, TheActiveViewKeptBetweenKeystrokesEqualsThePlainRule)
{
    const char* const names[] = {
        "Reverb 10", "reverb 9", "Reverb 010", "Reverb  9", "REVERB 9b", "Reverb9", "Reverb 100000000000000000001",
        "Reverb 99999999999999999999", "Ärger", "arger", "Åsa", "Zed", "zed", "Éclair", "eclair", "Straße", "STRASSE",
        "ſtrong", "Strong", "İstanbul", "istanbul", "ıtalic", "Italic", "", " ", "-dash", "_under", "(paren)",
        "1", "01", "001", "1.5", "1.10", "v2", "V10", "Δelta", "δelta", "日本", "a\tb", "x-1", "x-01", "x 1",
    };
    const char* const makers[] = { "Maker10", "maker2", "MAKER2", "Ümlaut", "umlaut", "", "Maker 02", "Maker 2" };
    const char* const categories[] = { "Fx|Reverb", "Instrument|Synth", "fx|reverb", "", "Fx|Delay 10", "Fx|Delay 9" };
    const char* const formats[] = { "VST3", "CLAP", "LV2", "vst3" };

    juce::Array<juce::PluginDescription> catalogue;
    int i = 0;

    // Three entries per name give the sort ties to keep in catalogue order, and the running number
    // in the file tells them apart. The counter i runs on across names, so maker, format and
    // category vary between copies. As i % 3 equals the copy number, the first copy of a name is
    // its instrument and the other two are effects.
    for (const auto* name : names)
        for (int copy = 0; copy < 3; ++copy, ++i)
            catalogue.add (plugin (juce::String::fromUTF8 (name), juce::String::fromUTF8 (makers[i % 8]), "/p/" + juce::String (i),
                                   i % 3 == 0, formats[i % 4], juce::String::fromUTF8 (categories[i % 6])));

    const char* const searches[] = { "", "r", "REVERB", "  verb 9 ", "ä", "Ä", "ss", "ß", "ſ", "s", "i", "İ", "ı", "I",
                                     "δ", "Δ", "1", "01", "|", "fx|", "lv", "日", "\t", "nothing like it" };
    // These are keys of entries made above: /p/3 is an instrument, since 3 % 3 is 0, while /p/17
    // and /p/40 are effects. The edits made later in the test leave all three in the catalogue.
    const juce::StringArray favourites { "/p/3", "/p/17", "/p/40" };

    // One view serves the whole test, so whatever it keeps from an earlier sort, filter or search
    // is still there for the next one. A fresh view per case would not show stale rows.
    list::ActiveView view;

    for (const auto changed : { false, true })
    {
        if (changed)
        {
            // A scan added one, replaced one in its place and another process took one out.
            catalogue.insert (0, plugin ("Reverb 8", "maker2", "/p/new"));
            // After the insertion at the front, index 10 holds the former entry 9, and index 20
            // the former entry 19. One entry is added and one removed, so the catalogue is as long
            // as before: a view that noticed changes by the number of entries alone would keep its
            // old rows and fail here.
            catalogue.getReference (10).name = "Renamed 7";
            catalogue.remove (20);
        }

        for (const int sortId : { (int) list::byName, (int) list::byManufacturer, (int) list::byCategory, (int) list::byFormat, 0 })
        {
            // The catalogue and the sort reach the view here and nowhere else; visible() gets just
            // the filter, the search and the favourites. So this call has to follow the edits
            // above and come before the first visible() for a new sort. The last sort id, 0, takes
            // the view back to name order after it was sorted by format.
            view.update (catalogue, sortId);

            for (const int type : { (int) list::allTypes, (int) list::instruments, (int) list::effects, (int) list::favourites })
                for (const auto* search : searches)
                {
                    const auto text = juce::String::fromUTF8 (search);
                    // The assertion ends the test at the first difference, as one fault in the
                    // order would otherwise be reported for a large share of the 960 combinations
                    // (2 catalogues, 5 sorts, 4 types, 24 searches).
                    ASSERT_EQ (namesOf (view.visible (type, text, favourites)),
                               namesOf (list::visibleTypes (catalogue, type, sortId, text, favourites)))
                        << "sort " << sortId << ", type " << type << ", search '" << search << "', changed " << changed;
                }
        }
    }
}

TEST (ScannerListRules, BlacklistSearchLooksAtFileNamesOnly)
{
    const juce::StringArray blacklist { "/plugins/Crashy.vst3", "/home/reverb/Other.clap", "urn:lv2:reverb" };

    EXPECT_EQ (list::visibleBlacklist (blacklist, " "), blacklist);
    // "/home/reverb/Other.clap" is left out because the word stands in its folder, not in its file
    // name. "urn:lv2:reverb" has no slash, so the whole identifier counts as the name.
    EXPECT_EQ (list::visibleBlacklist (blacklist, "REVERB"), juce::StringArray ({ "urn:lv2:reverb" }));
    EXPECT_EQ (list::visibleBlacklist (blacklist, ".vst3"), juce::StringArray ({ "/plugins/Crashy.vst3" }));
    EXPECT_EQ (list::visibleBlacklist (blacklist, "plugins"), juce::StringArray());
}

TEST (ScannerListRules, TheScanFoldersMenuMarksTheCustomFoldersAsTheScanReadsThem)
{
    // TemporaryFile just picks a free name. Creating "present" below it creates the parent folder
    // too, and the object's own clean-up cannot remove a folder that has contents, hence the
    // recursive delete at the end.
    juce::TemporaryFile temp;
    const auto present = temp.getFile().getChildFile ("present");
    ASSERT_TRUE (present.createDirectory());
    const auto bullet = juce::String::fromUTF8 ("\xe2\x80\xa2 ");

    // The custom folders file was saved with blanks after its folders; the scan searches them trimmed.
    const auto custom = QuelvoraScannerFiles::customFoldersIn ({ present.getFullPathName() + " ", "/gone/custom\t" });
    const juce::StringArray searched { "/gone/default", present.getFullPathName(), "/gone/custom" };

    // Entries keep the order of the searched folders. The bullet marks a folder that is not one of
    // the custom ones, and the word passed in for missing folders follows the path in brackets
    // after two blanks. The two marks are independent: "/gone/default" has both, the present
    // custom folder neither.
    const struct { juce::String folder, label; bool exists, custom; } expected[] = {
        { "/gone/default", bullet + "/gone/default  (fehlt)", false, false },
        { present.getFullPathName(), present.getFullPathName(), true, true },
        { "/gone/custom", "/gone/custom  (fehlt)", false, true },
    };

    const auto entries = list::scanFolderEntries (searched, custom, "fehlt");
    // This must stop the test, since the loop below indexes the expected array by the number of
    // entries and would read past its end if there were more.
    ASSERT_EQ (entries.size(), std::size (expected));

    for (size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_EQ (entries[i].folder, expected[i].folder) << i;
        EXPECT_EQ (entries[i].label, expected[i].label) << i;
        EXPECT_EQ (entries[i].exists, expected[i].exists) << i;
        EXPECT_EQ (entries[i].custom, expected[i].custom) << i;
    }

    EXPECT_EQ (list::folderName (" " + present.getFullPathName() + " "), "present");
    // An absolute path is shortened to its last part, but text that is not one stays whole apart
    // from the trimming.
    EXPECT_EQ (list::folderName (" relative/name "), "relative/name");
    temp.getFile().deleteRecursively();
}

TEST (ScannerListRules, TheFolderChooserStartsInTheFirstOfTheUsersOwnPluginFoldersThatExists)
{
    // The chooser does not list hidden folders, so it opens in one of them when there is one.
    const struct
    {
        // The order of preference is .vst3, .clap, .lv2, which is not alphabetical. The folder
        // name must match exactly, so ".vst3-not" does not count. An empty expected name stands
        // for the home folder itself.
        std::vector<const char*> present;
        const char* expected;
    } cases[] = {
        { {}, "" },
        { { ".lv2" }, ".lv2" },
        { { ".clap", ".lv2" }, ".clap" },
        { { ".vst3", ".clap" }, ".vst3" },
        { { ".vst3-not" }, "" },
    };

    for (const auto& c : cases)
    {
        // A new home for every case, so that a folder made for one case cannot decide the next.
        juce::TemporaryFile temp;
        const auto home = temp.getFile();
        ASSERT_TRUE (home.createDirectory());

        for (const auto* name : c.present)
            ASSERT_TRUE (home.getChildFile (name).createDirectory());

        EXPECT_EQ (list::folderChooserStart (home), juce::String (c.expected).isEmpty() ? home : home.getChildFile (c.expected))
            << c.expected;
        home.deleteRecursively();
    }
}

TEST (ScannerListRules, ExportTargetEndsInTxt)
{
    struct Case { const char* chosen; const char* expected; };
    // Only the last extension is exchanged, so "a.b.csv" becomes "a.b.txt", and a name without one
    // gains ".txt". An ending that is already txt in any letter case leaves the path as it was,
    // capitals included.
    const Case cases[] = {
        { "/d/r.log", "/d/r.txt" },
        { "/d/R.TXT", "/d/R.TXT" },
        { "/d/r",     "/d/r.txt" },
        { "/d/r.txt", "/d/r.txt" },
        { "/d/a.b.csv", "/d/a.b.txt" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (list::exportTarget (juce::File (c.chosen)).getFullPathName(), juce::String (c.expected));
}

TEST (ScannerListRules, MissingPluginsAreAbsolutePathsThatAreGone)
{
    juce::TemporaryFile present (".vst3");
    ASSERT_TRUE (present.getFile().replaceWithText ("x"));

    juce::KnownPluginList known;
    known.addType (plugin ("Here", "M", present.getFile().getFullPathName()));
    known.addType (plugin ("Gone", "M", "/nowhere/at/all/Gone.vst3"));
    // An LV2 plug-in is identified by a URI, not an absolute path. No file can be looked up for
    // it, so it must survive although nothing of that name is on disk.
    known.addType (plugin ("Amp", "M", "http://example.org/amp", false, "LV2"));
    known.addType (plugin ("Gone2", "M", "/nowhere/at/all/Gone2.clap", false, "CLAP"));

    EXPECT_EQ (list::removeMissing (known), 2);

    juce::StringArray left;
    for (const auto& d : known.getTypes())
        left.add (d.name);
    left.sort (true);
    EXPECT_EQ (left, juce::StringArray ({ "Amp", "Here" }));
    // A second pass finds nothing more to remove, which shows that the first one took the entries
    // out of the list and did not just count them.
    EXPECT_EQ (list::removeMissing (known), 0);
    present.getFile().deleteFile();
}

TEST (ScannerListRules, LayoutAtTheInitialWindowSize)
{
    const auto m = list::metricsFor (1.25f);
    EXPECT_EQ (m.control, 30);
    EXPECT_EQ (m.hero, 69);
    // The band holds two rows of controls: 10 + 30 + 8 + 30 + 10 = 88. The footer holds one: 7 +
    // 30 + 7 = 44.
    EXPECT_EQ (m.band, 88);
    EXPECT_EQ (m.footer, 44);
    EXPECT_EQ (m.status, 28);

    const auto l = list::layoutFor ({ 0, 0, 920, 650 }, 1.25f, 100);
    using R = juce::Rectangle<int>;

    EXPECT_EQ (l.hero, R (20, 14, 880, 69));
    EXPECT_EQ (l.band, R (20, 93, 880, 88));
    EXPECT_EQ (l.active, R (30, 103, 110, 30));
    EXPECT_EQ (l.blacklisted, R (140, 103, 110, 30));
    // The search field takes what the two tabs leave of the first row: they end at 250, a gap of
    // 16 follows, and the field runs to 890, 10 short of the band's right edge.
    EXPECT_EQ (l.search, R (266, 103, 624, 30));
    EXPECT_EQ (l.typeFilter, R (30, 141, 170, 30));
    EXPECT_EQ (l.sort, R (206, 141, 190, 30));
    EXPECT_EQ (l.options, R (770, 141, 120, 30));
    EXPECT_EQ (l.generatorSounds, R (604, 141, 160, 30));

    EXPECT_EQ (l.footer, R (20, 592, 880, 44));
    // The footer's inside is 864 wide. Less four gaps of 6 and the middle gap of 16, 824 remain
    // for six buttons, which makes 137 each and 2 left over. Three buttons are laid out from the
    // left and three from the right, so the leftover falls into the middle gap.
    EXPECT_EQ (l.scan, R (28, 599, 137, 30));
    EXPECT_EQ (l.addFolder, R (171, 599, 137, 30));
    EXPECT_EQ (l.retry, R (314, 599, 137, 30));
    EXPECT_EQ (l.clearAll, R (755, 599, 137, 30));
    EXPECT_EQ (l.clearLog, R (612, 599, 137, 30));
    EXPECT_EQ (l.exportReport, R (469, 599, 137, 30));
    EXPECT_EQ (l.exportReport.getX() - l.retry.getRight(), 18);  // 16 and the remainder 824 % 6

    EXPECT_EQ (l.status, R (20, 554, 880, 28));
    EXPECT_EQ (l.rescanVerified, R (756, 554, 144, 28));
    // The label and the progress bar share the width left of the toggle: 880 - 144 - 12 = 724. The
    // bar lies across the lower edge of the status strip, from 580 to 584 around 582.
    EXPECT_EQ (l.statusLabel, R (20, 554, 724, 28));
    EXPECT_EQ (l.progress, R (20, 580, 724, 4));
    EXPECT_EQ (l.list, R (24, 197, 872, 343));
}

TEST (ScannerListRules, NarrowWindowsShrinkEveryStripToNothingNegative)
{
    // 40 is exactly the two side margins of 20, so nothing is left between them, and 0 would leave
    // -40 without a limit. The height of 120 is too small as well: the hero and the band alone
    // reach down to 181.
    for (const int width : { 200, 40, 0 })
    {
        const auto l = list::layoutFor ({ 0, 0, width, 120 }, 1.25f, 400);

        for (const auto& r : { l.hero, l.band, l.footer, l.active, l.blacklisted, l.search, l.typeFilter, l.sort,
                               l.options, l.generatorSounds, l.scan, l.addFolder, l.retry, l.clearAll, l.clearLog,
                               l.exportReport, l.status, l.rescanVerified, l.statusLabel, l.progress, l.list })
        {
            EXPECT_GE (r.getWidth(), 0) << width;
            EXPECT_GE (r.getHeight(), 0) << width;
        }

        // Even at 200 the band is just 140 wide inside, less than the 236 that the two tabs and
        // the gap take before the search field starts.
        EXPECT_EQ (l.search.getWidth(), 0) << width;
    }

    // The toggle never takes more than half the width inside the margins.
    EXPECT_EQ (list::layoutFor ({ 0, 0, 300, 650 }, 1.25f, 400).rescanVerified.getWidth(), 130);
}
