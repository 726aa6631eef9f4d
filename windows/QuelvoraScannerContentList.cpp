// The scanner content's list: both views, their rows, the filter menus and the clicks on rows.
#include "windows/QuelvoraPluginScannerContent.h"
#include "scanning/QuelvoraScannerListRules.h"

#include "app/LocalizedText.h"
#include "assets/QuelvoraUIFonts.h"
#include "assets/ShapedTypeface.h"
#include "painters/ChromePrimitives.h"
#include "painters/QuelvoraVectorUI.h"
#include "look_and_feel/QuelvoraPluginUITheme.h"
#include "theme/ThemeManager.h"

namespace
{
    using quelvora::localization::text;
    using quelvora::localization::uiText;

    juce::Colour roleColour (QuelvoraDesign::ColourRole role)
    {
        return QuelvoraPluginUITheme::roleColour (role);
    }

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
    visibleTypes = activeView.visible (typeFilterBox.getSelectedId(), search, favouriteKeys);
    visibleBlacklist = quelvora::scannerlist::visibleBlacklist (blacklist, search);

    activeButton.setToggleState (! showingBlacklist, juce::dontSendNotification);
    blacklistedButton.setToggleState (showingBlacklist, juce::dontSendNotification);
    typeFilterBox.setVisible (! showingBlacklist);
    sortBox.setVisible (! showingBlacklist);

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
    if (e.mods.isPopupMenu())
    {
        showRowMenu (row);
        return;
    }

    if (! showingBlacklist && juce::isPositiveAndBelow (row, visibleTypes.size())
        && e.x >= listBox.getVisibleRowWidth() - starZoneWidth)
        toggleFavourite (visibleTypes.getReference (row));
}

//==============================================================================
void QuelvoraPluginScannerContent::paintListBoxItem (int row, juce::Graphics& g, int w, int h, bool selected)
{
    const auto accentPrimary = roleColour (QuelvoraDesign::accentPrimary);
    const auto hovered = row == listBox.hoverRow;

    if (selected || hovered)
    {
        g.setColour (accentPrimary.withAlpha (selected ? 0.16f : 0.08f));
        g.fillRoundedRectangle (4.0f, 2.0f, (float) w - 8.0f, (float) h - 4.0f, 5.0f);
    }

    g.setColour (QuelvoraDesign::colour (QuelvoraDesign::outline).withAlpha (0.5f));
    g.drawHorizontalLine (h - 1, 4.0f, (float) w - 4.0f);

    if (selected)
    {
        g.setColour (accentPrimary);
        g.fillRoundedRectangle (4.0f, 2.0f, 3.0f, (float) h - 4.0f, 1.5f);
    }

    if (! showingBlacklist && juce::isPositiveAndBelow (row, visibleTypes.size()))
    {
        const auto& d = visibleTypes.getReference (row);
        const auto accent = roleColour (d.isInstrument ? QuelvoraDesign::accentSecondary : QuelvoraDesign::accentPrimary);
        const auto tileY = (h - 28) / 2;

        g.setColour (accent.withAlpha (0.1f));
        g.fillRoundedRectangle (13.0f, (float) tileY, 28.0f, 28.0f, 6.0f);
        QuelvoraVectorUI::drawIcon (g, { 17.0f, (float) tileY + 4.0f, 20.0f, 20.0f },
                                    d.isInstrument ? QuelvoraVectorUI::keyboard : QuelvoraVectorUI::chip, accent);

        const auto c = (2 * w) / 3;
        g.setColour (roleColour (QuelvoraDesign::textPrimary));
        g.setFont (quelvora::assets::uiFont (13.0f * t(), true));
        // A name that reads from the right starts at the right of its column.
        g.drawText (d.name, 52, 0, c - 60, h - h / 2 + 2, quelvora::assets::justificationFor (d.name, juce::Justification::bottomLeft), true);

        g.setColour (roleColour (QuelvoraDesign::textSecondary));
        g.setFont (quelvora::assets::uiFont (10.5f * t(), false));
        const auto summary = describe (d);
        g.drawText (summary, 52, h / 2 + 1, c - 60, h - (h / 2 + 1), quelvora::assets::justificationFor (summary, juce::Justification::topLeft), true);

        g.setFont (quelvora::assets::uiFont (11.5f * t(), false));
        g.drawText (d.manufacturerName, c, 0, w - 30 - c - 8, h, juce::Justification::centredRight, true);

        const auto starTop = (h - 18) / 2;
        juce::Path star;
        star.addStar ({ (float) (w - 30 + 9), (float) (starTop + 9) }, 5, 3.96f, 8.64f, 0.0f);
        const auto warning = roleColour (QuelvoraDesign::warning);

        if (favouriteKeys.contains (quelvora::scannerlist::favouriteKey (d)))
        {
            g.setColour (warning.withAlpha (0.25f));
            g.fillEllipse ((float) (w - 32), (float) (starTop - 2), 22.0f, 22.0f);
            g.setColour (warning);
            g.fillPath (star);
        }
        else
        {
            g.setColour (roleColour (QuelvoraDesign::textSecondary).withAlpha (selected || hovered ? 0.85f : 0.35f));
            g.strokePath (star, juce::PathStrokeType (1.1f));
        }

        return;
    }

    if (showingBlacklist && juce::isPositiveAndBelow (row, visibleBlacklist.size()))
    {
        const auto path = visibleBlacklist[row];
        const auto record = scanner.recordFor (path);

        g.setColour (roleColour (QuelvoraDesign::textPrimary));
        g.setFont (quelvora::assets::uiFont (13.0f * t(), true));
        g.drawText (QuelvoraPluginScanner::fileNameWithoutExtension (path), 8, 0, w / 2 - 12, h, juce::Justification::centredLeft, true);

        using Status = QuelvoraPluginScanner::ScanStatus;
        const auto badge = record ? uiText (QuelvoraPluginScanner::statusToString (record->status))
                                  : text ("plugin_scanner.quarantined", "QUARANTINED");
        const auto loud = record && (record->status == Status::crashed || record->status == Status::timedOut);
        auto font = quelvora::assets::uiFont (ThemeManager::instance().scaledFont (10.0f), true).withHeight (10.0f);
        font.setExtraKerningFactor (0.06f);
        const auto badgeWidth = juce::jmin (juce::roundToInt (font.getStringWidthFloat (badge)) + 20, w / 2 - 10);
        quelvora::chrome::drawBadge (g, { w - 10 - badgeWidth, (h - 18) / 2, badgeWidth, 18 }, badge,
                                     roleColour (loud ? QuelvoraDesign::warning : QuelvoraDesign::textSecondary), font);
    }
}
