/*
 * Drives the scanner window: its controls start or cancel a scan session, edit the plug-in
 * catalogue and choose what the list shows. A message-thread timer polls the session, shows its
 * progress and closes the scan once it has ended, which gives the controls back. Catalogue edits
 * return an outcome; showEditOutcome() refreshes the list and reports a refusal in the status
 * line. Language and theme changes share one routine that renews texts, colours, rows and layout.
 * The session's state, controlsEnabled and showingBlacklist together decide which actions are
 * open.
 */
#include "windows/QuelvoraPluginScannerContent.h"

#include "app/LanguageSelection.h"
#include "app/LocalizedText.h"
#include "assets/QuelvoraUIFonts.h"
#include "assets/ShapedTypeface.h"
#include "painters/ControlHover.h"
#include "windows/GeneratorSoundIndexJob.h"
#include "look_and_feel/QuelvoraKnobLookAndFeel.h"
#include "scanning/QuelvoraScannerListRules.h"
#include "look_and_feel/QuelvoraPluginUITheme.h"
#include "theme/ThemeManager.h"

namespace
{
    using quelvora::localization::text;
    using quelvora::localization::uiText;

    float textSizeFactor()
    {
        return quelvora::textSizeFactor();
    }

    // Takes the colour from the plug-in UI theme, whereas plainRole() reads the design colours
    // directly; a role may therefore be asked for through either.
    juce::Colour roleColour (int role)
    {
        return QuelvoraPluginUITheme::roleColour ((QuelvoraDesign::ColourRole) role);
    }

    juce::Colour plainRole (int role)
    {
        return QuelvoraDesign::colour ((QuelvoraDesign::ColourRole) role);
    }

    // Shared by applyLocalizedText() and handleScanEnd(), so the idle label is the same whichever
    // of them sets it.
    juce::String scanButtonText()
    {
        return text ("plugin_scanner.scan_vst3", "Scan Plug-ins");
    }

    // A number to compare with languageGeneration: a difference means the texts on screen were
    // fetched for an earlier language state.
    juce::int64 currentLanguageGeneration()
    {
        return quelvora::localization::languageRuntimeState().generation;
    }
}

//==============================================================================
QuelvoraPluginScannerContent::QuelvoraPluginScannerContent (QuelvoraPluginScanner& scannerToUse)
    : scanner (scannerToUse)
{
    addAndMakeVisible (listBox);
    listBox.setModel (this);
    // A key press has no mouse position to open the menu at, so it is placed at the row.
    listBox.onContextMenuKey = [this] (int row) { showRowMenu (row, MenuPlace::atRow); };
    listBox.setRowHeight (rowHeight);
    listBox.setOutlineThickness (0);

    addAndMakeVisible (searchEditor);
    setUpSearchEditor();
    searchEditor.onTextChange = [this] { refreshList(); };

    favouriteKeys = files.favourites();

    typeFilterBox.setComponentID ("plugin-scanner-type");
    typeFilterBox.setTooltip (text ("plugin_scanner.type_help", "Show all plug-ins, only instruments, only effects or favourites"));
    typeFilterBox.onChange = [this] { refreshList(); };
    addAndMakeVisible (typeFilterBox);

    sortBox.setComponentID ("plugin-scanner-sort");
    sortBox.setTooltip (text ("plugin_scanner.sort_help", "Sort the plug-in list"));
    sortBox.onChange = [this] { refreshList(); };
    addAndMakeVisible (sortBox);
    fillFilterMenus();

    optionsButton.setComponentID ("plugin-scanner-options");
    optionsButton.setTooltip (text ("plugin_scanner.options_help", "Scan folders, missing plug-ins and blacklist maintenance"));
    optionsButton.onClick = [this] { showOptionsMenu(); };
    addAndMakeVisible (optionsButton);

    scanButton.setTooltip (uiText ("Scan for new plugins"));
    // One button starts and cancels; the session's state decides which, not the button's label.
    scanButton.onClick = [this] { session.isScanning() ? cancelScan() : startScan(); };
    addAndMakeVisible (scanButton);

    clearAllButton.setTooltip (uiText ("Clear the plugin list"));
    clearAllButton.onClick = [this] { confirmClearAll(); };
    addAndMakeVisible (clearAllButton);

    addFolderButton.setTooltip (uiText ("Add a plugin folder to scan"));
    addFolderButton.onClick = [this] { chooseCustomFolder(); };
    addAndMakeVisible (addFolderButton);

    // The copied catalogue needs to last only for this call: the library window gathers its
    // instruments before returning, and its callback holds those instead of the list.
    generatorSoundsButton.onClick = [this] { quelvora::showGeneratorSoundLibrary (*scanner.copyOfCatalogue(), this); };
    addAndMakeVisible (generatorSoundsButton);

    rescanVerifiedToggle.setTooltip (uiText ("Also rescan plugins that were already verified"));
    rescanVerifiedToggle.setToggleState (false, juce::dontSendNotification);
    addAndMakeVisible (rescanVerifiedToggle);

    activeButton.setTooltip (uiText ("Show working plugins"));
    activeButton.onClick = [this] { showView (false); };
    blacklistedButton.setTooltip (uiText ("Show plugins that failed scanning"));
    blacklistedButton.onClick = [this] { showView (true); };

    for (auto* viewButton : { &activeButton, &blacklistedButton })
    {
        // With a shared radio group, switching one view button on switches the other off, and
        // clicking the active one leaves it on. The group works among siblings, so both must be
        // children of this content.
        viewButton->setClickingTogglesState (true);
        viewButton->setRadioGroupId (viewRadioGroup, juce::sendNotification);
        addAndMakeVisible (*viewButton);
    }

    retryButton.onClick = [this] { retrySelected(); };
    addAndMakeVisible (retryButton);

    clearLogButton.setTooltip (uiText ("Clear the scan log"));
    clearLogButton.onClick = [this] { clearLog(); };
    addAndMakeVisible (clearLogButton);

    exportReportButton.setTooltip (uiText ("Save the scan log to a file"));
    exportReportButton.onClick = [this] { exportRedactedReport(); };
    addAndMakeVisible (exportReportButton);

    progressBar.setPercentageDisplay (false);
    // Added without being shown; startScan() makes the bar visible and handleScanEnd() hides it
    // again.
    addChildComponent (progressBar);
    addAndMakeVisible (statusLabel);
    updateRetryButton();

    statusLabel.setFont (quelvora::assets::uiFont (11.0f * textSizeFactor(), false));
    setStatus (text ("plugin_scanner.ready", "Ready to scan."), QuelvoraDesign::textSecondary);

    // Kept as a member because each startScan() passes these folders to the session.
    customFolders = files.customFolders();

    applyLocalizedText();

    languageGeneration = currentLanguageGeneration();
    quelvora::localization::languageChangeBroadcaster().addChangeListener (this);
    ThemeManager::instance().addChangeListener (this);

    refreshList();
    // Setting the first size lays the controls out, so it comes after they have all been added and
    // given their texts.
    setSize (initialWidth, initialHeight);
    // Started last, since the first tick may already refresh the list and the status line.
    startTimerHz (timerHz);
}

QuelvoraPluginScannerContent::~QuelvoraPluginScannerContent()
{
    // The timer and both broadcasters are cut off first, so none of them calls into the content
    // while it is being taken apart.
    stopTimer();
    quelvora::localization::languageChangeBroadcaster().removeChangeListener (this);
    ThemeManager::instance().removeChangeListener (this);

    // The controls leave the shared look-and-feel before they go.
    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);

    chooser.reset();
    // A scan that is still running ends here, while the content's members all still exist.
    session.stop();
}

//==============================================================================
juce::String QuelvoraPluginScannerContent::format (const char* key, const char* fallback, const juce::String& placeholder, const juce::String& value)
{
    // The placeholder is passed with its braces: "Found {count} plugins." with "{count}" and "12"
    // gives "Found 12 plugins." A translation may put it anywhere in the sentence; without it the
    // text comes back unchanged.
    return text (key, fallback).replace (placeholder, value);
}

void QuelvoraPluginScannerContent::setUpSearchEditor()
{
    // Runs in the constructor and again on each language or theme change, so everything set here
    // must bear repeating while the user has text in the field.
    QuelvoraPluginUITheme::styleTextEditor (searchEditor, false);
    searchEditor.getProperties().set ("quelvoraSearch", true);
    searchEditor.setMultiLine (false, true);
    searchEditor.setReturnKeyStartsNewLine (false);
    searchEditor.setJustification (juce::Justification::centredLeft);
    searchEditor.setIndents (0, 0);
    searchEditor.setLineSpacing (1.0f);
    // The order is top, left, bottom, right: text starts 36 pixels from the left edge and stops 10
    // pixels before the right one.
    searchEditor.setBorder ({ 4, 36, 4, 10 });
    searchEditor.setHint (text ("plugin_scanner.search", "Search plug-ins or manufacturers..."),
                          roleColour (QuelvoraDesign::textSecondary));
}

void QuelvoraPluginScannerContent::applyLocalizedText()
{
    // Recorded before the texts are fetched, so if the language changes again later the numbers
    // differ and the next timer tick applies it.
    languageGeneration = currentLanguageGeneration();

    // The label follows the session, so a language change in the middle of a scan keeps the button
    // reading as a cancel button.
    scanButton.setButtonText (session.isScanning() ? text ("plugin_scanner.cancel_scan", "Cancel Scan") : scanButtonText());
    clearAllButton.setButtonText (text ("plugin_scanner.clear_all", "Clear All"));
    addFolderButton.setButtonText (text ("plugin_scanner.add_folder", "Add Folder"));
    generatorSoundsButton.setButtonText (uiText ("Generator Sounds..."));
    generatorSoundsButton.setTooltip (text ("plugin_scanner.generator_sounds_help",
                                            "Choose which scanned instrument presets the song/drum generators may use"));
    rescanVerifiedToggle.setButtonText (text ("plugin_scanner.rescan_verified", "Rescan Verified"));
    activeButton.setButtonText (text ("plugin_scanner.active", "Active"));
    blacklistedButton.setButtonText (text ("plugin_scanner.blacklisted", "Blacklisted"));
    retryButton.setButtonText (text ("plugin_scanner.retry_selected", "Retry Selected"));
    retryButton.setTooltip (text ("plugin_scanner.retry_selected_help",
                                  "Remove the selected quarantined plug-in from the blacklist and scan it again"));
    clearLogButton.setButtonText (text ("plugin_scanner.clear_log", "Clear Log"));
    exportReportButton.setButtonText (text ("plugin_scanner.export_report", "Export Report"));

    fillFilterMenus();
    // The general editor style goes on first; applyThemeColours() then sets the search field's own
    // font and colours, which are the ones that last.
    setUpSearchEditor();
    applyThemeColours();
    refreshList();
    // A change of text does not change the window's size, so the layout has to be asked for;
    // longer or shorter labels may need it.
    resized();
    repaint();
}

void QuelvoraPluginScannerContent::applyThemeColours()
{
    // setFont() would affect only text typed from now on; this also changes what is already in the
    // field.
    searchEditor.applyFontToAllText (quelvora::assets::uiFont (13.0f * textSizeFactor(), false));
    searchEditor.setColour (juce::TextEditor::backgroundColourId, plainRole (QuelvoraDesign::fieldBackground));
    searchEditor.setColour (juce::TextEditor::textColourId, roleColour (QuelvoraDesign::textPrimary));
    searchEditor.setColour (juce::TextEditor::outlineColourId, plainRole (QuelvoraDesign::outline));
    searchEditor.setColour (juce::TextEditor::focusedOutlineColourId, roleColour (QuelvoraDesign::accentPrimary));

    listBox.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    listBox.setColour (juce::ListBox::outlineColourId, roleColour (QuelvoraDesign::outline));
    listBox.setColour (juce::ListBox::textColourId, roleColour (QuelvoraDesign::textPrimary));

    // Keeps the colour setStatus() gave the current line, so a warning stays a warning when the
    // theme or language is applied again.
    statusLabel.setColour (juce::Label::textColourId, statusLabel.findColour (juce::Label::textColourId));
    progressBar.setColour (juce::ProgressBar::foregroundColourId, roleColour (QuelvoraDesign::accentPrimary));
    progressBar.setColour (juce::ProgressBar::backgroundColourId, roleColour (QuelvoraDesign::fieldBackground));

    const std::pair<juce::TextButton*, QuelvoraDesign::ColourRole> styles[] = {
        { &scanButton, QuelvoraDesign::accentPrimary },
        { &clearAllButton, QuelvoraDesign::warning },
        { &addFolderButton, QuelvoraDesign::accentSecondary },
        { &generatorSoundsButton, QuelvoraDesign::accentSecondary },
        { &activeButton, QuelvoraDesign::accentPrimary },
        { &blacklistedButton, QuelvoraDesign::accentPrimary },
        { &retryButton, QuelvoraDesign::warning },
        { &clearLogButton, QuelvoraDesign::textSecondary },
        { &exportReportButton, QuelvoraDesign::accentPrimary },
        { &optionsButton, QuelvoraDesign::accentSecondary },
    };

    for (const auto& [button, role] : styles)
        QuelvoraPluginUITheme::styleButton (*button, roleColour (role));

    // The footer's buttons share the width between them; a long translation takes a second line
    // instead of losing its end.
    for (auto* footerButton : { &scanButton, &addFolderButton, &retryButton, &exportReportButton, &clearLogButton, &clearAllButton })
        footerButton->getProperties().set (QuelvoraKnobLookAndFeel::Properties::wrapButtonText, true);

    for (auto* box : { &typeFilterBox, &sortBox })
    {
        // The boxes draw themselves, their focus and their pop-up lists as every other menu of the
        // window does.
        box->setLookAndFeel (&QuelvoraPluginUITheme::knobLookAndFeel());
        // Colours set on a component win over those of its look-and-feel, so the boxes keep these
        // even though they share the look-and-feel coloured further down.
        box->setColour (juce::ComboBox::backgroundColourId, plainRole (QuelvoraDesign::fieldBackground));
        box->setColour (juce::ComboBox::textColourId, roleColour (QuelvoraDesign::textPrimary));
        box->setColour (juce::ComboBox::outlineColourId, plainRole (QuelvoraDesign::outline));
        box->setColour (juce::ComboBox::arrowColourId, roleColour (QuelvoraDesign::accentPrimary));
    }

    quelvora::ui::ControlHover::attach (rescanVerifiedToggle);

    // This object is shared, so a colour set on it reaches every control that draws with it and
    // has none of its own for that role, the boxes' pop-up lists included.
    auto& knobs = QuelvoraPluginUITheme::knobLookAndFeel();
    knobs.setColour (juce::Slider::textBoxTextColourId, plainRole (QuelvoraDesign::textPrimary));
    knobs.setColour (juce::Slider::textBoxBackgroundColourId, plainRole (QuelvoraDesign::fieldBackground));
    knobs.setColour (juce::Slider::textBoxOutlineColourId, plainRole (QuelvoraDesign::outline));
    knobs.setColour (juce::Slider::textBoxHighlightColourId, plainRole (QuelvoraDesign::selectionHighlight));
    knobs.setColour (juce::PopupMenu::backgroundColourId, plainRole (QuelvoraDesign::popupBackground));
    knobs.setColour (juce::PopupMenu::textColourId, plainRole (QuelvoraDesign::textPrimary));
    knobs.setColour (juce::PopupMenu::highlightedBackgroundColourId, plainRole (QuelvoraDesign::selectionHighlight));
    knobs.setColour (juce::PopupMenu::highlightedTextColourId, plainRole (QuelvoraDesign::textPrimary));
    knobs.setColour (juce::ScrollBar::backgroundColourId, juce::Colours::transparentBlack);
    knobs.setColour (juce::ScrollBar::trackColourId, plainRole (QuelvoraDesign::fieldBackground));
    knobs.setColour (juce::ScrollBar::thumbColourId, plainRole (QuelvoraDesign::accentPrimary));

    // A component does not own its look-and-feel, so the destructor has to clear this pointer
    // again.
    rescanVerifiedToggle.setLookAndFeel (&knobs);
    rescanVerifiedToggle.setColour (juce::ToggleButton::textColourId, roleColour (QuelvoraDesign::textPrimary));
    rescanVerifiedToggle.setColour (juce::ToggleButton::tickColourId, roleColour (QuelvoraDesign::accentPrimary));
    rescanVerifiedToggle.setColour (juce::ToggleButton::tickDisabledColourId, roleColour (QuelvoraDesign::textSecondary).withAlpha (0.35f));
}

bool QuelvoraPluginScannerContent::keyPressed (const juce::KeyPress& key)
{
    // The modifiers must be Ctrl alone, so Ctrl+Shift+F is not taken; the letter's case does not
    // matter, and a text character of 0 matches any.
    if (key == juce::KeyPress ('f', juce::ModifierKeys::ctrlModifier, 0))
    {
        focusSearchField();
        return true;
    }

    // Returning false lets the key travel on to the parent components.
    return false;
}

void QuelvoraPluginScannerContent::focusSearchField()
{
    searchEditor.grabKeyboardFocus();
    // With the old search selected, the next typed character replaces it.
    searchEditor.selectAll();
}

void QuelvoraPluginScannerContent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The sender is not examined: the content listens to both the language and the theme
    // broadcaster, and this one call renews texts and colours alike.
    applyLocalizedText();
}

//==============================================================================
void QuelvoraPluginScannerContent::startScan()
{
    // The controls change only after the session has started, so a refused start leaves them all
    // usable and shows just the reason.
    JUCE_ASSERT_MESSAGE_THREAD

    if (session.isScanning())
        return;

    // The previous scan ended but the timer has not closed it yet: close it first, so that what it set
    // aside is not overwritten.
    handleScanEnd();

    if (const auto refusal = session.start (rescanVerifiedToggle.getToggleState(), customFolders);
        refusal != quelvora::FolderLock::State::held)
    {
        // The session answers with a lock state, the status table knows edit outcomes:
        // heldElsewhere maps to its namesake, and any other state but held becomes unavailable.
        showCatalogueRefusal (refusal == quelvora::FolderLock::State::heldElsewhere ? QuelvoraPluginScanner::EditOutcome::heldElsewhere
                                                                                    : QuelvoraPluginScanner::EditOutcome::unavailable);
        return;
    }

    // The scan button cancels from now on.
    scanButton.setButtonText (text ("plugin_scanner.cancel_scan", "Cancel Scan"));
    // cancelScan() disables this button, and a new scan must be open to cancelling again.
    scanButton.setEnabled (true);

    setStatus (text ("plugin_scanner.starting", "Starting scan..."), QuelvoraDesign::accentPrimary);

    // handleScanEnd() leaves the value at 1.0, so it is reset before the bar appears or a second
    // scan would open with a full bar.
    progressValue = 0.0;
    setScanControlsEnabled (false);
    progressBar.setVisible (true);
}

void QuelvoraPluginScannerContent::cancelScan()
{
    // This only asks the session to stop. The scan counts as running until its worker has exited,
    // and handleScanEnd() then restores the controls on a later tick.
    JUCE_ASSERT_MESSAGE_THREAD

    if (! session.cancel())
        return;

    setStatus (text ("plugin_scanner.cancelling", "Cancelling after the current isolated plug-in worker exits..."),
               QuelvoraDesign::warning);
    // One request is enough; the button comes back once the scan has been closed.
    scanButton.setEnabled (false);
}

void QuelvoraPluginScannerContent::confirmClearAll()
{
    // The box does not block, so the window may be closed while it is open; the safe pointer is
    // then null and the answer is dropped.
    juce::Component::SafePointer<QuelvoraPluginScannerContent> safeThis (this);

    // Associated with the content, the box is made by the window's look-and-feel and placed over it.
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, text ("plugin_scanner.clear_all", "Clear All"),
                                        uiText ("Remove every plug-in from the database? You will need to scan again."),
                                        text ("plugin_scanner.clear_all", "Clear All"), uiText ("Cancel"), this,
                                        juce::ModalCallbackFunction::create ([safeThis] (int result)
                                        {
                                            // OK gives 1 and Cancel gives 0, so nothing is removed
                                            // without a clear yes.
                                            if (result != 1 || safeThis == nullptr)
                                                return;

                                            safeThis->showEditOutcome (safeThis->scanner.clearAll());
                                            safeThis->repaint();
                                        }));
}

void QuelvoraPluginScannerContent::retrySelected()
{
    if (session.isScanning())
        return;

    if (! showingBlacklist)
    {
        // From the active view a retry only switches to the blacklist and asks for a choice,
        // because the row is looked up in visibleBlacklist.
        showingBlacklist = true;
        refreshList();
        setStatus (text ("plugin_scanner.select_then_retry", "Select one quarantined plug-in, then choose Retry Selected."),
                   QuelvoraDesign::warning);
        return;
    }

    const auto row = listBox.getSelectedRow();

    // Rejects -1, which means no selection, as well as a row past the end: with 3 entries, rows 0
    // to 2 pass.
    if (! juce::isPositiveAndBelow (row, visibleBlacklist.size()))
    {
        setStatus (text ("plugin_scanner.select_to_retry", "Select a quarantined plug-in to retry."), QuelvoraDesign::warning);
        return;
    }

    // A copy is taken because showEditOutcome() refreshes the list, after which the same row may
    // stand for another plug-in or none.
    const auto path = visibleBlacklist[row];

    // The plug-in must be off the blacklist before the scan starts. If the edit is refused, the
    // view stays on the blacklist with the reason shown and no scan begins.
    if (! showEditOutcome (scanner.enable (path)))
        return;

    showingBlacklist = false;
    refreshList();
    // startScan() replaces this line on the label straight away with its own; the log keeps both.
    setStatus (format ("plugin_scanner.retrying", "Retrying: {plugin}", "{plugin}", QuelvoraPluginScanner::fileNameWithoutExtension (path)),
               QuelvoraDesign::accentPrimary);
    startScan();
}

void QuelvoraPluginScannerContent::clearLog()
{
    // A missing log is told apart from one that could not be deleted, so the user sees an error
    // only when something really stayed behind.
    switch (files.deleteReport())
    {
        case QuelvoraScannerFiles::ReportDeletion::absent:
            setStatus (text ("plugin_scanner.log_absent", "There is no scan log to clear."), QuelvoraDesign::warning);
            break;

        case QuelvoraScannerFiles::ReportDeletion::deleted:
            setStatus (text ("plugin_scanner.log_cleared", "Redacted scan log cleared."), QuelvoraDesign::success);
            break;

        case QuelvoraScannerFiles::ReportDeletion::failed:
            setStatus (text ("plugin_scanner.log_clear_failed", "Could not clear the scan log."), QuelvoraDesign::error);
            break;
    }
}

//==============================================================================
void QuelvoraPluginScannerContent::timerCallback()
{
    // Comparing the number on each tick picks up a language change even if its change message has
    // not arrived.
    if (currentLanguageGeneration() != languageGeneration)
        applyLocalizedText();

    if (session.isScanning())
    {
        progressValue = session.progress();
        // Set directly instead of through setStatus(), which would write a log line on every tick;
        // the colour of the last status stays.
        statusLabel.setText (session.status(), juce::dontSendNotification);

        // Refreshes only when the total moves: 40 plug-ins and 2 blacklisted files make 42, and
        // the next result makes it 43.
        if (scanner.numPlugins() + scanner.blacklistedFiles().size() != lastCatalogueCount)
            refreshList();

        return;
    }

    // Called on every idle tick; it does nothing unless a scan has ended since the last call.
    handleScanEnd();
}

void QuelvoraPluginScannerContent::handleScanEnd()
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto ending = session.closeEndedScan();

    // Closing hands over an ending just once, so the timer and startScan() can both call this
    // without reporting the same scan twice.
    if (! ending.has_value())
        return;

    progressValue = 1.0;
    refreshList();

    // The count is the size of the whole catalogue, not the number of plug-ins this scan added: 5
    // new ones on top of 40 read as 45.
    const auto status = ending->cancelled
        ? text ("plugin_scanner.cancelled", "Scan cancelled safely. Verified results were preserved.")
        : format ("plugin_scanner.complete", "Scan complete. Found {count} plugins.", "{count}",
                  juce::String (scanner.numPlugins()));

    // A failed save outranks both endings: after a cancelled scan, too, the user is told that the
    // results were not stored.
    if (ending->committed)
        setStatus (status, QuelvoraDesign::success);
    else
        showCatalogueRefusal (QuelvoraPluginScanner::EditOutcome::commitFailed);

    scanButton.setButtonText (scanButtonText());
    // Undoes the disabling in cancelScan(), which would otherwise leave no way to start another
    // scan.
    scanButton.setEnabled (true);
    setScanControlsEnabled (true);
    progressBar.setVisible (false);
    repaint();
}

void QuelvoraPluginScannerContent::setScanControlsEnabled (bool shouldBeEnabled)
{
    // The scan button is not in the list because it has to stay usable for cancelling. The retry
    // button depends on more than the scan, so updateRetryButton() decides it from the stored
    // flag.
    JUCE_ASSERT_MESSAGE_THREAD

    controlsEnabled = shouldBeEnabled;

    for (auto* control : std::initializer_list<juce::Component*> { &clearAllButton, &addFolderButton, &exportReportButton,
                                                                   &clearLogButton, &rescanVerifiedToggle, &optionsButton,
                                                                   &activeButton, &blacklistedButton })
        control->setEnabled (shouldBeEnabled);

    updateRetryButton();
}

void QuelvoraPluginScannerContent::updateRetryButton()
{
    // Must be called again whenever one of these inputs changes: the scan state, the view or the
    // selection.
    retryButton.setEnabled (controlsEnabled && showingBlacklist && listBox.getNumSelectedRows() > 0);
}

bool QuelvoraPluginScannerContent::showEditOutcome (QuelvoraPluginScanner::EditOutcome outcome)
{
    // The list is refreshed after a refusal too, because a change that could not be saved still
    // holds until the program ends.
    refreshList();

    if (outcome != QuelvoraPluginScanner::EditOutcome::committed)
        showCatalogueRefusal (outcome);

    // Lets a caller stop after a refusal, as retrySelected() does before it starts a scan.
    return outcome == QuelvoraPluginScanner::EditOutcome::committed;
}

void QuelvoraPluginScannerContent::showCatalogueRefusal (QuelvoraPluginScanner::EditOutcome outcome)
{
    struct Refusal
    {
        QuelvoraPluginScanner::EditOutcome outcome;
        const char* key;
        const char* fallback;
    };

    // The table holds keys and fallbacks, not finished texts, so the message is looked up in the
    // language in use when it is shown.
    static constexpr Refusal refusals[] = {
        { QuelvoraPluginScanner::EditOutcome::heldElsewhere, "plugin_scanner.database_in_use",
          "Another scanner window is using the plug-in database. Try again once it has finished." },
        { QuelvoraPluginScanner::EditOutcome::unavailable, "plugin_scanner.database_unavailable",
          "The plug-in database folder cannot be locked, so nothing was changed. See the log for the reason." },
        { QuelvoraPluginScanner::EditOutcome::commitFailed, "plugin_scanner.database_not_saved",
          "The plug-in database could not be saved; the change lasts until the program ends." },
    };

    // A committed outcome has no entry, so passing it leaves the status line as it was.
    for (const auto& refusal : refusals)
        if (refusal.outcome == outcome)
            setStatus (text (refusal.key, refusal.fallback), QuelvoraDesign::error);
}

void QuelvoraPluginScannerContent::setStatus (const juce::String& statusLine, int colourRole)
{
    statusLabel.setColour (juce::Label::textColourId, roleColour (colourRole));
    // The alignment is worked out from the line itself and so has to be set anew for each text.
    statusLabel.setJustificationType (quelvora::assets::justificationFor (statusLine, juce::Justification::centredLeft));
    statusLabel.setText (statusLine, juce::dontSendNotification);

    // Every action's outcome is logged as the scan's is, so that a run of the program can be followed.
    juce::Logger::writeToLog ("[PLUGIN SCANNER] " + statusLine);
}
