// The scanner content's menus and what their items do: the Options menu with the scan folders, the row
// and double-click menus, favourites, custom folders and the report export.
#include "windows/QuelvoraPluginScannerContent.h"
#include "scanning/QuelvoraRevealInFileBrowser.h"
#include "scanning/QuelvoraScannerListRules.h"

#include "app/LocalizedText.h"
#include "theme/QuelvoraDesign.h"
#include "look_and_feel/QuelvoraKnobLookAndFeel.h"
#include "look_and_feel/QuelvoraPluginUITheme.h"

namespace
{
    using quelvora::localization::text;

    using SafeContent = juce::Component::SafePointer<QuelvoraPluginScannerContent>;

    /** Options menu items; the folder items are numbered from their bases. */
    enum OptionsItem : int
    {
        // Folder items carry their index on top of a base: 1002 reveals folder 2, and 2002 removes
        // it. The fixed items must stay below 1000, and the reveal numbers have room for 1000
        // folders before they meet the remove numbers.
        addFolderItem = 3, removeMissingItem = 4, clearBlacklistItem = 5, showDatabaseItem = 6,
        revealFolderBase = 1000, removeFolderBase = 2000
    };

    /** Row menu items. */
    enum RowItem : int
    {
        // Zero must stay unused here, because the menu reports 0 when it is dismissed without a
        // choice.
        enableItem = 1, retryItem = 2, favouriteItem = 10, disableItem = 11, copyDetailsItem = 12,
        revealItem = 20, copyPathItem = 21
    };

    /** Shows one of the window's menus. The framework draws a menu with the look-and-feel the menu itself
        is given (not its target component's), so each menu takes the window's knob look-and-feel, whose
        menu colours the content sets; submenus follow their parent. */
    void showThemedMenu (juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void (int)> callback)
    {
        menu.setLookAndFeel (&QuelvoraPluginUITheme::knobLookAndFeel());
        // This returns at once and the callback runs later, when the user has chosen or dismissed
        // the menu. Callbacks therefore hold copies of what they need and a SafeContent, which
        // turns null if the content is deleted in the meantime.
        menu.showMenuAsync (options, std::move (callback));
    }
}

//==============================================================================
void QuelvoraPluginScannerContent::saveCustomFolders()
{
    // Callers change customFolders and set their own success message first, then call this. A
    // failed write therefore replaces that message with the error, while the list in memory keeps
    // the change.
    JUCE_ASSERT_MESSAGE_THREAD

    if (! files.writeCustomFolders (customFolders))
        setStatus (text ("plugin_scanner.folders_not_saved", "The scan folders could not be saved; the change lasts until the program ends."),
                   QuelvoraDesign::error);
}

void QuelvoraPluginScannerContent::showOptionsMenu()
{
    // The menu can edit the folders, the catalogue and the blacklist, so it does not open while a
    // scan is running.
    if (session.isScanning())
        return;

    const auto folders = quelvora::scan::gatherSearchFolders (scanner.formatManager, customFolders);

    juce::PopupMenu folderMenu;

    // The entries must keep the order of folders: the menu numbers are made from positions in
    // entries, while handleOptionsResult() uses them as positions in folders.
    const auto entries = quelvora::scannerlist::scanFolderEntries (folders, customFolders, text ("plugin_scanner.missing", "missing"));

    for (int j = 0; j < (int) entries.size(); ++j)
    {
        juce::PopupMenu entry;
        // Revealing is enabled for folders that exist, removing for those the user added; the
        // other folders show the remove item greyed out.
        entry.addItem (revealFolderBase + j, text ("plugin_scanner.reveal", "Show in file browser"), entries[(size_t) j].exists);
        entry.addItem (removeFolderBase + j, text ("plugin_scanner.remove_folder", "Remove from scan folders"), entries[(size_t) j].custom);
        folderMenu.addSubMenu (entries[(size_t) j].label, entry);
    }

    folderMenu.addSeparator();
    folderMenu.addItem (addFolderItem, text ("plugin_scanner.add_folder", "Add Folder") + "...");

    // These counts serve both as label text and as switches: with 3 missing plug-ins the {count}
    // mark becomes 3 and the item is enabled, with 0 it is greyed out.
    const auto missing = quelvora::scannerlist::countMissing (scanner.plugins());
    const auto blacklisted = scanner.blacklistedFiles().size();

    juce::PopupMenu menu;
    menu.addSectionHeader (text ("plugin_scanner.scan_folders", "Scan folders"));
    menu.addSubMenu (format ("plugin_scanner.scan_folders_count", "Folders ({count})", "{count}", juce::String (folders.size())), folderMenu);
    menu.addSeparator();
    menu.addItem (removeMissingItem, format ("plugin_scanner.remove_missing", "Remove missing plug-ins ({count})", "{count}", juce::String (missing)),
                  missing > 0);
    menu.addItem (clearBlacklistItem, format ("plugin_scanner.clear_blacklist", "Clear blacklist ({count})", "{count}", juce::String (blacklisted)),
                  blacklisted > 0);
    menu.addItem (showDatabaseItem, text ("plugin_scanner.open_database", "Show plug-in database folder"));

    SafeContent safeThis (this);
    // The folders are captured by value, so a number chosen later still means the folder that was
    // listed when the menu opened, even if customFolders has changed since.
    showThemedMenu (menu, juce::PopupMenu::Options().withTargetComponent (&optionsButton),
                    [safeThis, folders] (int result)
                    {
                        if (safeThis != nullptr)
                            safeThis->handleOptionsResult (result, folders);
                    });
}

void QuelvoraPluginScannerContent::handleOptionsResult (int result, const juce::StringArray& folders)
{
    // The higher base is tested first, because a remove number such as 2001 is also above
    // revealFolderBase and would otherwise be taken for a reveal. It gives 2001 - 2000 = 1, so
    // folder 1 is removed.
    if (result >= removeFolderBase)
    {
        const auto folder = folders[result - removeFolderBase];
        customFolders.removeString (folder);
        setStatus (format ("plugin_scanner.folder_removed", "Removed scan folder: {folder}", "{folder}", quelvora::scannerlist::folderName (folder)),
                   QuelvoraDesign::success);
        // Saving comes after the success message, so that an error from saveCustomFolders() is
        // what remains on the status line.
        saveCustomFolders();
        return;
    }

    if (result >= revealFolderBase)
    {
        quelvora::revealInFileBrowser (juce::File (folders[result - revealFolderBase]));
        return;
    }

    switch (result)
    {
        case addFolderItem:
            chooseCustomFolder();
            break;

        case removeMissingItem:
        {
            int removed = 0;

            // The success text is set only when showEditOutcome() accepts the result of the edit.
            // The count is filled in by removeMissing() through the pointer before the text is
            // built from it.
            if (showEditOutcome (scanner.removeMissing (&removed)))
                setStatus (format ("plugin_scanner.missing_removed", "Removed {count} missing plug-ins.", "{count}", juce::String (removed)),
                           QuelvoraDesign::success);
            break;
        }

        case clearBlacklistItem:
            if (showEditOutcome (scanner.clearBlacklist()))
                setStatus (text ("plugin_scanner.blacklist_cleared", "Blacklist cleared. Scan again to retry those plug-ins."),
                           QuelvoraDesign::success);
            break;

        case showDatabaseItem:
            quelvora::revealInFileBrowser (scanner.paths.pluginDatabase);
            break;

        // A dismissed menu arrives here as 0 and changes nothing.
        default:
            break;
    }
}

//==============================================================================
juce::PopupMenu::Options QuelvoraPluginScannerContent::rowMenuOptions (int row, MenuPlace place)
{
    if (place == MenuPlace::atMouse)
        return juce::PopupMenu::Options().withMousePosition();

    // A menu asked for from the keyboard opens under the row, where the user's eyes are.
    listBox.scrollToEnsureRowIsOnscreen (row);
    // The row position is relative to the list box, so the box's screen position is added. With
    // the box at screen position 300, 200 and the row 80 below its top, the area starts at 352,
    // 280. The x is replaced outright, hence the 0 in the translation. Scrolling has to come
    // first, since it moves the row.
    const auto rowArea = listBox.getRowPosition (row, true).translated (0, listBox.getScreenY())
                                                            .withX (listBox.getScreenX() + 52)
                                                            .withWidth (1);
    return juce::PopupMenu::Options().withTargetComponent (&listBox).withTargetScreenArea (rowArea);
}

void QuelvoraPluginScannerContent::showRowMenu (int row, MenuPlace place)
{
    // This turns away clicks below the last row as well as requests during a scan, and it protects
    // the unchecked getReference() further down.
    if (session.isScanning() || ! juce::isPositiveAndBelow (row, getNumRows()))
        return;

    // For a blacklisted file only the path is known, so the description stays empty. The items
    // that use the description are added in the other view alone.
    juce::PluginDescription description;
    juce::String path;

    if (showingBlacklist)
        path = visibleBlacklist[row];
    else
    {
        description = visibleTypes.getReference (row);
        path = description.fileOrIdentifier;
    }

    juce::PopupMenu menu;

    if (showingBlacklist)
    {
        menu.addItem (enableItem, text ("plugin_scanner.enable_selected", "Remove from Blacklist / Enable"));
        menu.addItem (retryItem, text ("plugin_scanner.retry_selected", "Retry Selected"));
    }
    else
    {
        menu.addItem (favouriteItem, favouriteKeys.contains (quelvora::scannerlist::favouriteKey (description))
                                         ? text ("plugin_scanner.unfavourite", "Remove from favourites")
                                         : text ("plugin_scanner.favourite", "Add to favourites"));
        menu.addItem (disableItem, text ("plugin_scanner.disable_selected", "Add to Blacklist / Disable"));
        menu.addSeparator();
        menu.addItem (copyDetailsItem, text ("plugin_scanner.copy_details", "Copy plug-in details"));
    }

    // A plug-in's fileOrIdentifier need not be a file path. The absolute path test comes first, so
    // that juce::File is not built from a plain identifier.
    menu.addItem (revealItem, text ("plugin_scanner.reveal", "Show in file browser"),
                  juce::File::isAbsolutePath (path) && juce::File (path).exists());
    menu.addItem (copyPathItem, text ("plugin_scanner.copy_path", "Copy path"), path.isNotEmpty());

    // Selecting the row shows which entry the menu belongs to, also when it was opened by a
    // right-click on an unselected row.
    listBox.selectRow (row);

    SafeContent safeThis (this);
    showThemedMenu (menu, rowMenuOptions (row, place),
                    [safeThis, path, description] (int result)
                    {
                        if (safeThis != nullptr && result != 0)
                            safeThis->handleRowResult (result, path, description);
                    });
}

void QuelvoraPluginScannerContent::handleRowResult (int result, const juce::String& path, const juce::PluginDescription& description)
{
    switch (result)
    {
        case enableItem:
            enable (path);
            break;

        case retryItem:
            // The file has to leave the blacklist before the scan starts. If that edit fails, the
            // view stays as it is and no scan begins.
            if (! showEditOutcome (scanner.enable (path)))
                break;

            // Switching the flag directly is enough here, because refreshList() at the end brings
            // the buttons, the filter boxes and the rows in line with it.
            showingBlacklist = false;
            startScan();
            refreshList();
            break;

        case favouriteItem:
            toggleFavourite (description);
            break;

        case disableItem:
            disable (description);
            break;

        case copyDetailsItem:
            juce::SystemClipboard::copyTextToClipboard (quelvora::scannerlist::detailsText (description, describe (description)));
            break;

        case revealItem:
            quelvora::revealInFileBrowser (juce::File (path));
            break;

        case copyPathItem:
            juce::SystemClipboard::copyTextToClipboard (path);
            break;

        default:
            break;
    }
}

void QuelvoraPluginScannerContent::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    showDefaultMenu (row, MenuPlace::atMouse);
}

void QuelvoraPluginScannerContent::returnKeyPressed (int row)
{
    showDefaultMenu (row, MenuPlace::atRow);
}

void QuelvoraPluginScannerContent::deleteKeyPressed (int row)
{
    // In the blacklist view the default item would enable the plug-in, the opposite of what Delete
    // suggests, so the key does nothing there.
    if (! showingBlacklist)
        showDefaultMenu (row, MenuPlace::atRow);
}

void QuelvoraPluginScannerContent::showDefaultMenu (int row, MenuPlace place)
{
    if (! juce::isPositiveAndBelow (row, getNumRows()))
        return;

    // The view is remembered together with the row's data, so the answer is carried out for the
    // view the menu was opened from, even if showingBlacklist has changed by then.
    const auto blacklist = showingBlacklist;
    const auto path = blacklist ? visibleBlacklist[row] : visibleTypes.getReference (row).fileOrIdentifier;
    const auto description = blacklist ? juce::PluginDescription() : visibleTypes.getReference (row);

    juce::PopupMenu menu;
    // A menu with a single item acts as the confirmation: a double-click, Return or Delete changes
    // nothing until this item is chosen.
    menu.addItem (1, blacklist ? text ("plugin_scanner.enable_selected", "Remove from Blacklist / Enable")
                               : text ("plugin_scanner.disable_selected", "Add to Blacklist / Disable"));

    SafeContent safeThis (this);
    showThemedMenu (menu, rowMenuOptions (row, place),
                    [safeThis, blacklist, path, description] (int result)
                    {
                        // The null test comes first, as the content may be gone. Any result but 1,
                        // such as the 0 of a dismissed menu, leaves the plug-in alone.
                        if (safeThis == nullptr || result != 1)
                            return;

                        if (blacklist)
                            safeThis->enable (path);
                        else
                            safeThis->disable (description);

                        safeThis->repaint();
                    });
}

void QuelvoraPluginScannerContent::enable (const juce::String& path)
{
    // The status line says what changed, so it no longer shows the last scan's count beside a badge
    // that has moved on.
    if (showEditOutcome (scanner.enable (path)))
        setStatus (format ("plugin_scanner.enabled", "Removed from blacklist: {plugin}", "{plugin}",
                           QuelvoraPluginScanner::fileNameWithoutExtension (path)),
                   QuelvoraDesign::success);
}

void QuelvoraPluginScannerContent::disable (const juce::PluginDescription& description)
{
    // The whole description is handed over, not just the path as in enable(). The message appears
    // only if showEditOutcome() accepts the edit.
    if (showEditOutcome (scanner.disable (description)))
        setStatus (format ("plugin_scanner.disabled", "Added to blacklist: {plugin}", "{plugin}", description.name),
                   QuelvoraDesign::success);
}

//==============================================================================
void QuelvoraPluginScannerContent::toggleFavourite (const juce::PluginDescription& description)
{
    // The call reports two things: whether the key was added or removed, and whether the change
    // reached the disk. A failed save takes precedence in the message below.
    const auto [added, saved] = files.toggleFavourite (favouriteKeys, quelvora::scannerlist::favouriteKey (description));

    if (! saved)
        setStatus (text ("plugin_scanner.favourites_not_saved", "The favourites could not be saved; the change lasts until the program ends."),
                   QuelvoraDesign::error);
    else if (added)
        setStatus (format ("plugin_scanner.favourite_added", "Added to favourites: {plugin}", "{plugin}", description.name), QuelvoraDesign::success);
    else
        setStatus (format ("plugin_scanner.favourite_removed", "Removed from favourites: {plugin}", "{plugin}", description.name), QuelvoraDesign::success);

    // With the favourites filter on, a toggle changes which rows belong in the list, so it is
    // rebuilt; otherwise a repaint of the star is enough. The description may be a reference into
    // visibleTypes, which refreshList() replaces, so it must not be read after that call.
    if (typeFilterBox.getSelectedId() == quelvora::scannerlist::favourites)
        refreshList();
    else
        listBox.repaint();
}

void QuelvoraPluginScannerContent::chooseCustomFolder()
{
    // The chooser member is shared with exportRedactedReport() and is set for as long as a dialog
    // is open. A second request is ignored, since replacing the member would destroy the open
    // dialog's chooser.
    if (chooser != nullptr)
        return;

    chooser = std::make_unique<juce::FileChooser> (text ("plugin_scanner.select_folder", "Select custom VST3 / plugin folder..."),
                                                   quelvora::scannerlist::folderChooserStart (juce::File::getSpecialLocation (juce::File::userHomeDirectory)),
                                                   "*");

    SafeContent safeThis (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                          [safeThis] (const juce::FileChooser& fc)
                          {
                              if (safeThis == nullptr)
                                  return;

                              // Cancelling gives an empty file, which is not a directory, so no
                              // folder is added; the reset below still runs.
                              const auto result = fc.getResult();
                              if (result.isDirectory())
                                  safeThis->addCustomFolder (result);

                              // The reset must come last: it destroys the chooser that fc refers
                              // to. Without it the member would stay set, and neither file dialog
                              // could be opened again.
                              safeThis->chooser.reset();
                          });
}

void QuelvoraPluginScannerContent::addCustomFolder (const juce::File& folder)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! folder.isDirectory())
        return;

    // The full path is the entry's identity, so choosing the same folder again does not list it
    // twice. As on removal, the save follows the success message so that its error can replace it.
    customFolders.addIfNotAlreadyThere (folder.getFullPathName());
    setStatus (format ("plugin_scanner.folder_added", "Added custom scan folder: {folder}", "{folder}", folder.getFileName()),
               QuelvoraDesign::success);
    saveCustomFolders();
    repaint();
}

void QuelvoraPluginScannerContent::exportRedactedReport()
{
    if (chooser != nullptr)
        return;

    // The scan log is written afresh before the dialog opens. A failure here goes to the logger
    // only and does not stop the export, which writes its own report from the scanner later.
    const auto log = quelvora::scan::reportFile (scanner);
    if (! quelvora::scan::writeReport (scanner, log))
        juce::Logger::writeToLog ("[PLUGIN SCANNER] Could not write the scan log.");

    chooser = std::make_unique<juce::FileChooser> (text ("plugin_scanner.export_report_dialog", "Export redacted plug-in scan report..."),
                                                   juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                                                       .getChildFile ("QuelVORA-plugin-scan-report.txt"),
                                                   "*.txt");

    SafeContent safeThis (this);
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting,
                          [safeThis] (const juce::FileChooser& fc)
                          {
                              if (safeThis == nullptr)
                                  return;

                              // An empty file means the dialog was cancelled, so nothing is
                              // written. Unlike in the folder dialog, the chosen file need not
                              // exist yet, so existence is not tested.
                              if (const auto result = fc.getResult(); result != juce::File())
                                  safeThis->exportReportTo (result);

                              safeThis->chooser.reset();
                          });
}

void QuelvoraPluginScannerContent::exportReportTo (const juce::File& chosen)
{
    // The report goes to the file that exportTarget() derives from the choice, not directly to the
    // chosen one. The same writeReport() produces the scan log, so a change to its content affects
    // both.
    const auto target = quelvora::scannerlist::exportTarget (chosen);

    if (quelvora::scan::writeReport (scanner, target))
        setStatus (text ("plugin_scanner.report_exported", "Redacted scan report exported."), QuelvoraDesign::success);
    else
        setStatus (text ("plugin_scanner.report_export_failed", "Could not export the scan report."), QuelvoraDesign::error);
}
