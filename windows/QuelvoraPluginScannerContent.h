/** The scanner window's content: the hero header, the filter band, the plug-in list, the status row and
    the footer dock over the scanner's catalogue.

    A scan is started here (startScan) through the content's scan session, which runs it on its
    thread; the 10 Hz timer follows the session's progress and closes the scan once it has ended; the
    scan button cancels a running scan. The list shows copies of the catalogue (filtered, searched and
    sorted) or of the blacklist; the Options and row menus change the catalogue through the scanner's
    operations, and the favourites, the custom scan folders and the scan report through the scanner's
    files.
*/
#pragma once

#include "look_and_feel/HintedTextEditor.h"
#include "windows/QuelvoraHoverListBox.h"
#include "scanning/QuelvoraPluginScanner.h"
#include "scanning/QuelvoraScanSession.h"
#include "scanning/QuelvoraScannerFiles.h"
#include "scanning/QuelvoraScannerListRules.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class QuelvoraPluginScannerContent : public juce::Component,
                                     public juce::ListBoxModel,
                                     private juce::Timer,
                                     private juce::ChangeListener
{
public:
    //==============================================================================
    static constexpr int initialWidth = 700, initialHeight = 500;

    /** How often the timer copies the scan's progress and status into the window. */
    static constexpr int timerHz = 10;

    static constexpr int rowHeight = 38;

    /** The right end of an active row where a click toggles the favourite star. */
    static constexpr int starZoneWidth = 34;

    /** The radio group of the Active and Blacklisted view buttons. */
    static constexpr int viewRadioGroup = 11521;

    /** Builds the content over a scanner that outlives it. */
    explicit QuelvoraPluginScannerContent (QuelvoraPluginScanner& scannerToUse);

    /** Stops a running scan and waits for its thread; the catalogue set aside by a "Rescan Verified"
        scan that did not finish is put back and committed. */
    ~QuelvoraPluginScannerContent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Starts a whole scan on the scan thread; does nothing while a scan runs. Message thread. */
    void startScan();

    /** Asks the running scan to stop after the current worker, which is killed at once. Message
        thread. */
    void cancelScan();

    /** Asks, in a message dialog over the window, whether to remove every plug-in from the catalogue;
        the blacklist stays. */
    void confirmClearAll();

    /** Rebuilds both views from the catalogue, the search text and the filters; clears the selection. */
    void refreshList();

    void applyLocalizedText();
    void applyThemeColours();

    /** text(key, fallback) with every placeholder replaced by the value. */
    static juce::String format (const char* key, const char* fallback, const juce::String& placeholder, const juce::String& value);

    /** The one-line summary of a description shown under its name. */
    static juce::String describe (const juce::PluginDescription& description);

    /** The empty-state message of the list as it is now; empty when the list has rows. */
    juce::String emptyStateMessage();

    //==============================================================================
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;

    /** Return on a selected row: what a double click on it does, with the menu at the row. */
    void returnKeyPressed (int lastRowSelected) override;

    /** Delete on a selected row of the active view offers to blacklist it, with the menu at the row. */
    void deleteKeyPressed (int lastRowSelected) override;

    /** Ctrl+F moves the keyboard focus to the search field from anywhere in the content. */
    bool keyPressed (const juce::KeyPress&) override;

    /** Gives the search field the keyboard focus (the window does when it opens). */
    void focusSearchField();

    //==============================================================================
    void showOptionsMenu();

    /** Where a row's menu opens: at the mouse for a click, at the row for a key. */
    enum class MenuPlace { atMouse, atRow };

    void showRowMenu (int row, MenuPlace place = MenuPlace::atMouse);

    /** The double-click menu of a row: its one item blacklists (active view) or enables (blacklist view). */
    void showDefaultMenu (int row, MenuPlace place);
    void toggleFavourite (const juce::PluginDescription& description);
    void chooseCustomFolder();
    void exportRedactedReport();

    /** The Options menu's and row menus' results, as the menus hand them over. */
    void handleOptionsResult (int result, const juce::StringArray& folders);
    void handleRowResult (int result, const juce::String& path, const juce::PluginDescription& description);

    /** The Retry Selected and Clear Log buttons. */
    void retrySelected();
    void clearLog();

    /** Adds a folder (an existing directory) to the custom scan folders and rewrites their file. */
    void addCustomFolder (const juce::File& folder);

    /** Writes the report to a chosen file (".txt" enforced) and says how it went. */
    void exportReportTo (const juce::File& chosen);

private:
    //==============================================================================
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** Closes a scan whose thread has ended (the session restores after a cancel and commits) and
        shows how it ended; nothing when there is none to close. */
    void handleScanEnd();

    /** Enables or disables every control that must not act while a scan runs. */
    void setScanControlsEnabled (bool shouldBeEnabled);
    void updateRetryButton();

    void setStatus (const juce::String& text, int colourRole);
    void fillFilterMenus();
    void setUpSearchEditor();
    void showView (bool blacklist);

    /** After one of the scanner's catalogue operations: rebuilds the list and, when the change did not
        reach the disk, says why in the status line. True when it was committed. */
    bool showEditOutcome (QuelvoraPluginScanner::EditOutcome outcome);

    /** Says in the status line why the catalogue was not changed or not committed. */
    void showCatalogueRefusal (QuelvoraPluginScanner::EditOutcome outcome);

    /** The options of a menu opened for a row at the place asked for. */
    juce::PopupMenu::Options rowMenuOptions (int row, MenuPlace place);

    /** Puts a description's file or identifier on the blacklist and takes it out of the catalogue. */
    void disable (const juce::PluginDescription& description);

    /** Takes a path off the blacklist (and out of the pedal file), commits and rebuilds the list. */
    void enable (const juce::String& path);

    void saveCustomFolders();

    //==============================================================================
    QuelvoraPluginScanner& scanner;

    juce::Rectangle<int> heroArea, filterBandArea, footerArea;

    QuelvoraHoverListBox listBox;
    quelvora::lookandfeel::HintedTextEditor searchEditor;
    quelvora::scannerlist::ActiveView activeView;
    juce::Array<juce::PluginDescription> visibleTypes;
    juce::StringArray visibleBlacklist;
    int lastCatalogueCount = -1;

    juce::TextButton scanButton, clearAllButton, addFolderButton, generatorSoundsButton;
    juce::ToggleButton rescanVerifiedToggle;
    juce::TextButton activeButton, blacklistedButton, retryButton;

    /** False from the start of a scan until the timer has handled its end. Message thread. */
    bool controlsEnabled = true;

    juce::TextButton clearLogButton, exportReportButton, optionsButton;
    juce::ComboBox typeFilterBox, sortBox;

    /** The favourites, the custom folders and the report of the scanner's folder set. */
    const QuelvoraScannerFiles files { scanner.paths };

    juce::StringArray favouriteKeys;

    /** Read by the progress bar on the message thread; the timer copies the session's progress into it. */
    double progressValue = 0.0;
    juce::ProgressBar progressBar { progressValue };
    juce::Label statusLabel;

    bool showingBlacklist = false;

    /** The user's extra scan folders, as the scan reads their file. Message thread. */
    juce::StringArray customFolders;

    /** The open folder or export chooser; at most one at a time. */
    std::unique_ptr<juce::FileChooser> chooser;

    juce::int64 languageGeneration = 0;

    /** The current or last scan. */
    QuelvoraScanSession session { scanner };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelvoraPluginScannerContent)
};
