/*
 * Turns the plug-in catalogue and the blacklist into what the scanner window shows, and computes
 * where its controls go. A view is made by filtering on type and search text and ordering by
 * comesBefore; visibleTypes does this in one pass, while ActiveView sorts in update and only
 * filters in visible, so update has to run first. Both share matchesType and comesBefore, which
 * keeps their results alike. The layout is cut from the window's bounds with the heights of
 * metricsFor, whose sums match the gaps that layoutFor takes.
 */
#include "scanning/QuelvoraScannerListRules.h"

#include "scanning/QuelvoraPluginDatabaseStore.h"

#include <algorithm>
#include <numeric>

namespace quelvora::scannerlist
{
    namespace
    {
        bool matchesType (const juce::PluginDescription& d, int typeFilterId, const juce::StringArray& favouriteKeys)
        {
            switch (typeFilterId)
            {
                case instruments: return d.isInstrument;
                case effects:     return ! d.isInstrument;
                case favourites:  return favouriteKeys.contains (favouriteKey (d));
                // allTypes and unknown ids let everything through.
                default:          return true;
            }
        }

        // Expects search already trimmed and not empty; visibleTypes skips the call for an empty
        // one.
        bool matchesSearch (const juce::PluginDescription& d, const juce::String& search)
        {
            for (const auto* field : { &d.name, &d.manufacturerName, &d.pluginFormatName, &d.category })
                if (field->containsIgnoreCase (search))
                    return true;

            return false;
        }

        const juce::String& sortKey (const juce::PluginDescription& d, int sortId)
        {
            // A reference is returned, so the empty key must outlive the call. Sorting by name
            // gives this key to both sides, which makes them equal and leaves the decision to the
            // name.
            static const juce::String none;

            switch (sortId)
            {
                case byManufacturer: return d.manufacturerName;
                case byCategory:     return d.category;
                case byFormat:       return d.pluginFormatName;
                default:             return none;
            }
        }

        /** A rectangle shrunk on each side, never to a negative size. */
        juce::Rectangle<int> inset (juce::Rectangle<int> r, int dx, int dy)
        {
            // The position moves by the full margin even when the size stops at 0: a width of 30
            // with dx 20 gives 0, not -10.
            return { r.getX() + dx, r.getY() + dy, juce::jmax (0, r.getWidth() - 2 * dx), juce::jmax (0, r.getHeight() - 2 * dy) };
        }
    }

    //==============================================================================
    juce::String describe (const juce::PluginDescription& d, const juce::String& instrumentText, const juce::String& effectText)
    {
        juce::StringArray parts;
        parts.add (d.isInstrument ? instrumentText : effectText);

        // A category such as "Fx|EQ" is shown as "Fx/EQ". A bare "Fx" or "Instrument" is left out
        // because the kind word before it already says so.
        const auto category = d.category.replaceCharacter ('|', '/').trim();
        if (category.isNotEmpty() && ! category.equalsIgnoreCase ("Fx") && ! category.equalsIgnoreCase ("Instrument"))
            parts.add (category);

        if (d.pluginFormatName.isNotEmpty())
            parts.add (d.pluginFormatName);

        if (d.version.isNotEmpty())
            parts.add ("v" + d.version);

        // One side with channels is enough to show both, so an instrument without inputs reads "0
        // in / 2 out".
        if (d.numInputChannels > 0 || d.numOutputChannels > 0)
            parts.add (juce::String (d.numInputChannels) + " in / " + juce::String (d.numOutputChannels) + " out");

        return parts.joinIntoString (summarySeparator);
    }

    juce::String favouriteKey (const juce::PluginDescription& d)
    {
        const auto file = d.fileOrIdentifier.trim();

        if (file.isNotEmpty())
            return file;

        return d.manufacturerName + "::" + d.name + "::" + d.pluginFormatName;
    }

    namespace
    {
        /** The view's order: the sort key, then the name, both in natural order ignoring case. */
        bool comesBefore (const juce::PluginDescription& a, const juce::PluginDescription& b, int sort)
        {
            // Natural order compares runs of digits as numbers, so "Synth 2" comes before "Synth
            // 10".
            if (const auto byKey = sortKey (a, sort).compareNatural (sortKey (b, sort), false); byKey != 0)
                return byKey < 0;

            return a.name.compareNatural (b.name, false) < 0;
        }
    }

    juce::Array<juce::PluginDescription> visibleTypes (const juce::Array<juce::PluginDescription>& catalogue,
                                                       int typeFilterId, int sortId, const juce::String& searchText,
                                                       const juce::StringArray& favouriteKeys)
    {
        const auto search = searchText.trim();
        std::vector<juce::PluginDescription> rows;

        for (const auto& d : catalogue)
            if (matchesType (d, typeFilterId, favouriteKeys) && (search.isEmpty() || matchesSearch (d, search)))
                rows.push_back (d);

        // An id of 0 or below sorts by name.
        const auto sort = juce::jmax (1, sortId);

        // Rows with equal key and name keep their catalogue order. ActiveView relies on the same
        // stability to give identical rows.
        std::stable_sort (rows.begin(), rows.end(), [sort] (const auto& a, const auto& b) { return comesBefore (a, b, sort); });

        juce::Array<juce::PluginDescription> result;
        for (auto& d : rows)
            result.add (std::move (d));

        return result;
    }

    //==============================================================================
    void ActiveView::update (const juce::Array<juce::PluginDescription>& newCatalogue, int newSortId)
    {
        // Clamped before the comparison below, so that 0 and byName count as the same sort and do
        // not cause a new one.
        const auto sort = juce::jmax (1, newSortId);

        // The comparison goes position by position and also covers a different length. A catalogue
        // that was merely reordered is sorted again, since ties follow its order.
        if (sorted && sort == sortId
            && std::equal (catalogue.begin(), catalogue.end(), newCatalogue.begin(), newCatalogue.end(),
                           QuelvoraPluginDatabaseStore::sameDescription))
            return;

        catalogue = newCatalogue;
        sortId = sort;
        sorted = true;

        searchable.clear();
        searchable.reserve ((size_t) catalogue.size());

        // Filled in catalogue order, not view order, so one index serves both catalogue and
        // searchable.
        for (const auto& d : catalogue)
            searchable.push_back ({ d.name.toUpperCase(), d.manufacturerName.toUpperCase(),
                                    d.pluginFormatName.toUpperCase(), d.category.toUpperCase() });

        // Indices are sorted in place of the descriptions: the names B, A, C sorted by name give
        // the order 1, 0, 2.
        order.resize ((size_t) catalogue.size());
        std::iota (order.begin(), order.end(), 0);
        std::stable_sort (order.begin(), order.end(), [this] (int a, int b)
        {
            return comesBefore (catalogue.getReference (a), catalogue.getReference (b), sortId);
        });
    }

    juce::Array<juce::PluginDescription> ActiveView::visible (int typeFilterId, const juce::String& searchText,
                                                              const juce::StringArray& favouriteKeys) const
    {
        // Upper case to match the stored copies, because contains minds letter case.
        const auto search = searchText.trim().toUpperCase();

        juce::Array<juce::PluginDescription> rows;

        for (const auto index : order)
        {
            const auto& d = catalogue.getReference (index);

            // Favourites are looked up on each call, so a changed favourite shows without another
            // update.
            if (! matchesType (d, typeFilterId, favouriteKeys))
                continue;

            if (search.isNotEmpty())
            {
                // index is the catalogue position taken from order, not the row's place in the
                // view.
                const auto& fields = searchable[(size_t) index];

                if (std::none_of (fields.begin(), fields.end(), [&search] (const juce::String& f) { return f.contains (search); }))
                    continue;
            }

            rows.add (d);
        }

        return rows;
    }

    juce::StringArray visibleBlacklist (const juce::StringArray& blacklist, const juce::String& searchText)
    {
        const auto search = searchText.trim();
        juce::StringArray result;

        // Folders are not searched: "usr" does not find "/usr/lib/Foo.so", but "foo" does. An
        // entry without a slash is searched whole.
        for (const auto& path : blacklist)
            if (search.isEmpty() || path.fromLastOccurrenceOf ("/", false, false).containsIgnoreCase (search))
                result.add (path);

        return result;
    }

    //==============================================================================
    juce::File exportTarget (const juce::File& chosen)
    {
        if (chosen.getFileExtension().toLowerCase() == ".txt")
            return chosen;

        // What follows the last dot counts as the extension, so "scan.v2" becomes "scan.txt".
        return chosen.withFileExtension (".txt");
    }

    bool isMissing (const juce::PluginDescription& d)
    {
        // The path test comes first because juce::File expects an absolute path. A bundle folder
        // counts as existing, just as a file does.
        return juce::File::isAbsolutePath (d.fileOrIdentifier) && ! juce::File (d.fileOrIdentifier).exists();
    }

    int removeMissing (juce::KnownPluginList& list)
    {
        int removed = 0;

        // getTypes returns a copy, so removing from the list does not disturb the loop.
        for (const auto& d : list.getTypes())
            if (isMissing (d))
            {
                list.removeType (d);
                ++removed;
            }

        return removed;
    }

    int countMissing (const juce::Array<juce::PluginDescription>& descriptions)
    {
        return (int) std::count_if (descriptions.begin(), descriptions.end(), isMissing);
    }

    juce::String detailsText (const juce::PluginDescription& d, const juce::String& summary)
    {
        // An empty field leaves an empty line, so the other fields keep their places.
        return d.name + "\n" + d.manufacturerName + "\n" + summary + "\n" + d.fileOrIdentifier;
    }

    //==============================================================================
    std::vector<ScanFolderEntry> scanFolderEntries (const juce::StringArray& searchFolders, const juce::StringArray& customFolders,
                                                    const juce::String& missingText)
    {
        std::vector<ScanFolderEntry> entries;

        for (const auto& folder : searchFolders)
        {
            ScanFolderEntry entry;
            entry.folder = folder;
            entry.exists = juce::File::isAbsolutePath (folder) && juce::File (folder).isDirectory();
            // Compared as exact text, so the search folder must be spelled as in the custom list
            // to count as custom.
            entry.custom = customFolders.contains (folder);
            entry.label = (entry.custom ? juce::String() : juce::String::fromUTF8 ("\xe2\x80\xa2 ")) + folder;

            if (! entry.exists)
                entry.label << "  (" << missingText << ")";

            entries.push_back (entry);
        }

        return entries;
    }

    juce::String folderName (const juce::String& folder)
    {
        // juce::File drops a trailing slash, so "/home/me/plugins/" gives "plugins".
        return juce::File::isAbsolutePath (folder.trim()) ? juce::File (folder.trim()).getFileName() : folder.trim();
    }

    juce::File folderChooserStart (const juce::File& home)
    {
        for (const auto* name : { ".vst3", ".clap", ".lv2" })
            if (const auto folder = home.getChildFile (name); folder.isDirectory())
                return folder;

        return home;
    }

    //==============================================================================
    Metrics metricsFor (float t)
    {
        Metrics m;
        // The minimum holds at normal text size: a factor of 1 gives 13 + 14 = 27, raised to 30,
        // and a factor of 2 gives 40.
        m.control = juce::jmax (30, juce::roundToInt (13.0f * t) + 14);
        // The title's part stays between 15 and 24. A factor of 1 gives 19 + 4 + 12 + 26 = 61,
        // raised to 66; a factor of 2 gives 24 + 4 + 24 + 26 = 78.
        m.hero = juce::jmax (66, juce::roundToInt (juce::jmin (juce::jmax (19.0f * t, 15.0f), 24.0f)) + 4
                                     + juce::roundToInt (12.0f * t) + 26);
        // Two rows of controls plus 28, which layoutFor spends as 10 above, 10 below and 8 between
        // the rows. Change these together.
        m.band = 2 * (m.control + 14);
        // The extra 14 is the 7 above and below the buttons in layoutFor.
        m.footer = m.control + 14;
        m.status = juce::jmax (28, m.control - 4);
        return m;
    }

    Layout layoutFor (juce::Rectangle<int> bounds, float t, int toggleTextWidth)
    {
        const auto m = metricsFor (t);
        Layout l;

        // Each removeFrom call cuts a strip off area and takes no more than is left, so the order
        // of the calls sets the arrangement and a small window ends in empty rectangles. With 800
        // by 600 and a factor of 1, area starts as 760 by 572; the top strips take 176 and the
        // bottom ones 92, which leaves 304 for the list before its own margin.
        auto area = inset (bounds, 20, 14);
        const auto areaWidth = area.getWidth();

        l.hero = area.removeFromTop (m.hero);
        area.removeFromTop (10);

        l.band = area.removeFromTop (m.band);
        auto band = inset (l.band, 10, 10);
        const auto bandWidth = band.getWidth();

        auto firstRow = band.removeFromTop (m.control);
        l.active = firstRow.removeFromLeft (110);
        l.blacklisted = firstRow.removeFromLeft (110);
        firstRow.removeFromLeft (16);
        // The search box takes the rest of the row, 504 of 740 in an 800 wide window.
        l.search = firstRow;
        band.removeFromTop (8);

        auto secondRow = band.removeFromTop (m.control);
        // The filter and sort boxes shrink in a narrow window. With a band of 740 the filter gets
        // its full 170, and the sort box a third of the remaining 564, which is 188.
        l.typeFilter = secondRow.removeFromLeft (juce::jmin (170, bandWidth / 4));
        secondRow.removeFromLeft (6);
        l.sort = secondRow.removeFromLeft (juce::jmin (190, secondRow.getWidth() / 3));
        l.options = secondRow.removeFromRight (120);
        secondRow.removeFromRight (6);
        l.generatorSounds = secondRow.removeFromRight (160);

        area.removeFromTop (12);

        l.footer = area.removeFromBottom (m.footer);
        auto footer = inset (l.footer, 8, 7);
        // Six equal buttons: a footer of 744 gives (744 - 40) / 6 = 117 each. The 40 covers the
        // five gaps of 6, and what is left over widens the space in the middle.
        const auto s = juce::jmax (0, (footer.getWidth() - 40) / 6);

        for (auto* button : { &l.scan, &l.addFolder, &l.retry })
        {
            *button = footer.removeFromLeft (s);
            footer.removeFromLeft (6);
        }

        // These three are placed from the right edge inwards, so clearAll ends up outermost.
        l.clearAll = footer.removeFromRight (s);
        footer.removeFromRight (6);
        l.clearLog = footer.removeFromRight (s);
        footer.removeFromRight (6);
        l.exportReport = footer.removeFromRight (s);

        area.removeFromBottom (10);
        l.status = area.removeFromBottom (m.status);

        // Cut from a copy, so that l.status keeps the full row, whose bottom edge places the
        // progress bar.
        auto statusRow = l.status;
        // The toggle gets at most half the width, so a long translated text cannot push out the
        // status label.
        l.rescanVerified = statusRow.removeFromRight (juce::jmin (toggleTextWidth + 44, areaWidth / 2));
        statusRow.removeFromRight (12);
        l.statusLabel = statusRow;
        // The bar is 4 high and starts 2 above the row's bottom, so it reaches 2 into the gap of
        // 10 above the footer.
        l.progress = { l.statusLabel.getX(), l.status.getBottom() - 2, l.statusLabel.getWidth(), 4 };

        area.removeFromBottom (10);
        l.list = inset (area, 4, 4);
        return l;
    }
}
