/** The rules of the scanner window's list and actions, apart from any component: the one-line summary
    of a plug-in, the favourite key, the filters, the search and the sort of both views, the export file
    name, the missing plug-ins, and the window's layout.

    The scanner content applies them; the tests reach them without a window.
*/
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <vector>

namespace quelvora::scannerlist
{
    //==============================================================================
    /** The type filter's item ids. */
    enum TypeFilter : int { allTypes = 1, instruments = 2, effects = 3, favourites = 4 };

    /** The sort box's item ids. */
    enum SortOrder : int { byName = 1, byManufacturer = 2, byCategory = 3, byFormat = 4 };

    /** The parts of a summary are joined with two spaces, a middle dot and two spaces. */
    inline const juce::String summarySeparator = juce::String ("  ") + juce::String::charToString ((juce::juce_wchar) 0x00b7) + "  ";

    /** The one-line summary of a description: kind, category, format, version and channels, each only
        when it says something. The kind words are given already localized. */
    juce::String describe (const juce::PluginDescription& description,
                           const juce::String& instrumentText, const juce::String& effectText);

    /** The key a favourite is stored under: the trimmed file or identifier, else
        manufacturer::name::format. */
    juce::String favouriteKey (const juce::PluginDescription& description);

    /** The active view: the descriptions that pass the type filter and the search (name, manufacturer,
        format or category containing the trimmed search text, ignoring case), in a stable natural
        order of the sort key and then the name, both ignoring case. */
    juce::Array<juce::PluginDescription> visibleTypes (const juce::Array<juce::PluginDescription>& catalogue,
                                                       int typeFilterId, int sortId, const juce::String& searchText,
                                                       const juce::StringArray& favouriteKeys);

    /** The active view of one catalogue and sort, made again for every search text and type filter
        without sorting again: the catalogue is sorted once, and each view picks its rows from that
        order. visible gives exactly what visibleTypes gives: the sort is stable and picking keeps the
        order, so picking from the sorted catalogue equals sorting the picked rows. The search compares
        upper-case copies of the four fields, made once, which is the framework's case-insensitive
        test (it compares the characters' upper-case forms one by one). One thread uses an object. */
    class ActiveView
    {
    public:
        /** Takes the catalogue and the sort; sorts again only when either differs from the last. */
        void update (const juce::Array<juce::PluginDescription>& catalogue, int sortId);

        /** The rows of the view: visibleTypes (catalogue, typeFilterId, sortId, searchText,
            favouriteKeys) for the last catalogue and sort taken. */
        juce::Array<juce::PluginDescription> visible (int typeFilterId, const juce::String& searchText,
                                                     const juce::StringArray& favouriteKeys) const;

    private:
        juce::Array<juce::PluginDescription> catalogue;
        int sortId = 0;
        bool sorted = false;

        /** The catalogue in the view's order, as indices into catalogue, and the upper-case name,
            manufacturer, format and category of each. */
        std::vector<int> order;
        std::vector<std::array<juce::String, 4>> searchable;
    };

    /** The blacklist view: the blacklisted paths whose file name (with extension) contains the trimmed
        search text ignoring case, in the blacklist's order. */
    juce::StringArray visibleBlacklist (const juce::StringArray& blacklist, const juce::String& searchText);

    //==============================================================================
    /** The file an export goes to: the chosen file with ".txt" in place of any other extension (a
        ".TXT" in any letter case is kept), or appended when there is none. */
    juce::File exportTarget (const juce::File& chosen);

    /** Whether a description's file or identifier is an absolute path that no longer exists. LV2 and
        other identifiers that are not absolute paths are never missing. */
    bool isMissing (const juce::PluginDescription& description);

    /** Removes every missing description from the list; returns how many went. */
    int removeMissing (juce::KnownPluginList& list);

    /** How many of the descriptions are missing. */
    int countMissing (const juce::Array<juce::PluginDescription>& descriptions);

    /** The lines Copy plug-in details puts on the clipboard: name, manufacturer, summary and file. */
    juce::String detailsText (const juce::PluginDescription& description, const juce::String& summary);

    //==============================================================================
    /** One folder of the Options menu's scan folders. */
    struct ScanFolderEntry
    {
        juce::String folder;
        juce::String label; ///< the folder, after a bullet unless it is a custom one, and the missing text when it is gone
        bool exists = false; ///< an existing folder, which can be shown in the file browser
        bool custom = false; ///< one of the user's custom folders, which alone can be removed
    };

    /** The entries of the folders a scan searches, in their order, for the custom folders as their
        file is read (QuelvoraScannerFiles); the missing text is given already localized. */
    std::vector<ScanFolderEntry> scanFolderEntries (const juce::StringArray& searchFolders, const juce::StringArray& customFolders,
                                                    const juce::String& missingText);

    /** The name a folder goes by in the status line: the last part of an absolute path, else the
        trimmed text. */
    juce::String folderName (const juce::String& folder);

    /** Where the Add Folder chooser opens: the first of the user's own plug-in folders (~/.vst3,
        ~/.clap, ~/.lv2) in the home folder that exists, whose hidden names the chooser would not list,
        else the home folder. */
    juce::File folderChooserStart (const juce::File& home);

    //==============================================================================
    /** The sizes that the text-size factor fixes. */
    struct Metrics
    {
        int control = 30, hero = 66, band = 88, footer = 44, status = 28;
    };

    Metrics metricsFor (float textSizeFactor);

    /** Where every control of the window goes at a size. */
    struct Layout
    {
        juce::Rectangle<int> hero, band, footer;
        juce::Rectangle<int> active, blacklisted, search, typeFilter, sort, options, generatorSounds;
        juce::Rectangle<int> scan, addFolder, retry, clearAll, clearLog, exportReport;
        juce::Rectangle<int> status, rescanVerified, statusLabel, progress, list;
    };

    /** The layout of the content's bounds; toggleTextWidth is the width of the Rescan Verified text in
        the bold UI font. No rectangle ever gets a negative size. */
    Layout layoutFor (juce::Rectangle<int> bounds, float textSizeFactor, int toggleTextWidth);
}
