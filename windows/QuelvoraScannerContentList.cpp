// The scanner content's list: both views, their rows, the filter menus and the clicks on rows.
#include "windows/QuelvoraPluginScannerContent.h"
#include "scanning/QuelvoraScannerListRules.h"

#include "app/LocalizedText.h"
#include "painters/ScannerListRows.h"
#include "theme/ColorFilter.h"
#include "theme/ThemeManager.h"

namespace
{
    using quelvora::localization::text;
    using quelvora::localization::uiText;

    // Asked anew at each paint rather than kept, so rows follow the current text size factor.
    float t()
    {
        return quelvora::textSizeFactor();
    }

    /** The items of one filter box: id and localized text. */
    struct MenuItem
    {
        int id;
        const char* key;
        const char* english;
    };

    // The tables hold keys and English texts, not finished strings: fill() looks each one up
    // through text() when it runs, so filling again picks up the texts valid at that moment.
    constexpr MenuItem typeItems[] = {
        { quelvora::scannerlist::allTypes,    "plugin_scanner.all_types",   "All plug-ins" },
        { quelvora::scannerlist::instruments, "plugin_scanner.instruments", "Instruments" },
        { quelvora::scannerlist::effects,     "plugin_scanner.effects",     "Effects" },
        { quelvora::scannerlist::favourites,  "plugin_scanner.favourites",  "Favourites" },
    };

    constexpr MenuItem sortItems[] = {
        { quelvora::scannerlist::byName,         "plugin_scanner.sort_name",         "Sort by name" },
        { quelvora::scannerlist::byManufacturer, "plugin_scanner.sort_manufacturer", "Sort by manufacturer" },
        { quelvora::scannerlist::byCategory,     "plugin_scanner.sort_category",     "Sort by category" },
        { quelvora::scannerlist::byFormat,       "plugin_scanner.sort_format",       "Sort by format" },
    };

    template <size_t n>
    void fill (juce::ComboBox& box, const MenuItem (&items)[n])
    {
        // The selected id is read before clear(), which drops the selection. If id 3 was chosen,
        // it is chosen again after the refill; with nothing chosen the id is 0 and the box falls
        // back to id 1. No notification is sent, so a refill does not count as a choice by the
        // user.
        const auto selected = box.getSelectedId();
        box.clear (juce::dontSendNotification);

        for (const auto& item : items)
            box.addItem (text (item.key, item.english), item.id);

        box.setSelectedId (selected > 0 ? selected : 1, juce::dontSendNotification);
    }
}

//==============================================================================
juce::String QuelvoraPluginScannerContent::describe (const juce::PluginDescription& description)
{
    return quelvora::scannerlist::describe (description, text ("plugin_scanner.instrument", "Instrument"),
                                            text ("plugin_scanner.effect", "Effect"));
}

void QuelvoraPluginScannerContent::fillFilterMenus()
{
    fill (typeFilterBox, typeItems);
    fill (sortBox, sortItems);
    optionsButton.setButtonText (text ("plugin_scanner.options", "Options"));
}

void QuelvoraPluginScannerContent::showView (bool blacklist)
{
    // The flag must be set before refreshList(), which reads it for the button states and the
    // visibility of the filter boxes.
    showingBlacklist = blacklist;
    refreshList();
}

void QuelvoraPluginScannerContent::refreshList()
{
    listBox.clearHover();

    const auto search = searchEditor.getText().trim();
    const auto catalogue = scanner.plugins();
    const auto blacklist = scanner.blacklistedFiles();
    lastCatalogueCount = catalogue.size() + blacklist.size();

    // Each keystroke in the search field comes here: the view sorts only when the catalogue or the sort
    // changed, and otherwise picks the matching rows from the order it made.
    activeView.update (catalogue, sortBox.getSelectedId());
    // Both lists are refilled whichever view is showing; getNumRows() and the painting choose
    // between them by showingBlacklist. This step must follow update(), since it picks from the
    // order made there.
    visibleTypes = activeView.visible (typeFilterBox.getSelectedId(), search, favouriteKeys);
    visibleBlacklist = quelvora::scannerlist::visibleBlacklist (blacklist, search);

    activeButton.setToggleState (! showingBlacklist, juce::dontSendNotification);
    blacklistedButton.setToggleState (showingBlacklist, juce::dontSendNotification);
    typeFilterBox.setVisible (! showingBlacklist);
    sortBox.setVisible (! showingBlacklist);

    // The list box remembers a selection by row number, and after new filtering the same number
    // can mean another plug-in, so the selection is dropped before the new row count is read.
    listBox.deselectAllRows();
    listBox.updateContent();
    updateRetryButton();
    repaint();
}

int QuelvoraPluginScannerContent::getNumRows()
{
    return showingBlacklist ? visibleBlacklist.size() : visibleTypes.size();
}

void QuelvoraPluginScannerContent::selectedRowsChanged (int)
{
    updateRetryButton();
}

void QuelvoraPluginScannerContent::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    // The popup click is handled first and returns, so a right-click on the star opens the menu
    // and leaves the favourite alone.
    if (e.mods.isPopupMenu())
    {
        showRowMenu (row);
        return;
    }

    // The star zone is measured from the right edge of the visible row. With a row width of 400
    // and a zone of 30, clicks from x 370 onwards toggle the favourite; those further left do
    // nothing here.
    if (! showingBlacklist && juce::isPositiveAndBelow (row, visibleTypes.size())
        && e.x >= listBox.getVisibleRowWidth() - starZoneWidth)
        toggleFavourite (visibleTypes.getReference (row));
}

//==============================================================================
void QuelvoraPluginScannerContent::paintListBoxItem (int row, juce::Graphics& g, int w, int h, bool selected)
{
    namespace rows = quelvora::scannerrows;
    const rows::RowState state { selected, row == listBox.hoverRow };

    if (! showingBlacklist && juce::isPositiveAndBelow (row, visibleTypes.size()))
    {
        const auto& d = visibleTypes.getReference (row);
        rows::drawPluginRow (g, w, h, state, { d.name, describe (d), d.manufacturerName, d.isInstrument,
                                               favouriteKeys.contains (quelvora::scannerlist::favouriteKey (d)) }, t());
    }
    else if (showingBlacklist && juce::isPositiveAndBelow (row, visibleBlacklist.size()))
    {
        const auto path = visibleBlacklist[row];
        const auto record = scanner.recordFor (path);
        using Status = QuelvoraPluginScanner::ScanStatus;
        // A blacklisted file without a scan record gets the general badge and is never loud; a
        // record shows its own status, and a crash or a timeout makes it loud.
        const auto badge = record ? uiText (QuelvoraPluginScanner::statusToString (record->status))
                                  : text ("plugin_scanner.quarantined", "QUARANTINED");
        const auto loud = record && (record->status == Status::crashed || record->status == Status::timedOut);
        rows::drawQuarantinedRow (g, w, h, state, { QuelvoraPluginScanner::fileNameWithoutExtension (path), badge, loud },
                                  t(), ThemeManager::instance().scale);
    }
    else
    {
        // The list box can ask for rows past the end of the content, so these get the plain ground
        // and no list is indexed.
        rows::drawRowGround (g, w, h, state);
    }
}
