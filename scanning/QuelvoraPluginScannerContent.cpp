/*
 * Runs the scanner window on the message thread while a separate thread does the scan. The two
 * meet in shared flags, a progress value and a status text under a lock; a timer copies progress
 * and text to the controls while the scan runs. Once it has stopped, the timer takes the finished
 * flag and closes the scan, putting the buttons back. Cancelling only raises flags, so the result
 * is still settled in that later tick. The destructor does the same closing itself when the window
 * goes first.
 */
#include "scanning/QuelvoraPluginScannerContent.h"

#include "app/LocalizedText.h"
#include "assets/QuelvoraUIFonts.h"
#include "scanning/QuelvoraScanThread.h"
#include "theme/QuelvoraPluginUITheme.h"

namespace
{
    /** The factor every font and control size of the window is a multiple of. */
    float textSizeFactor()
    {
        // A setting outside the range is pulled to its nearer end: 0.5 becomes 0.8, so the 11-unit
        // status font never falls below 8.8, and 5.0 becomes 3.0, which gives 33.
        return juce::jlimit (0.8f, 3.0f, quelvora::colorFilterSettings().textScale);
    }

    /** A design colour role as the user colour filter shows it. */
    juce::Colour roleColour (int role)
    {
        return QuelvoraPluginUITheme::roleColour ((QuelvoraDesign::ColourRole) role);
    }

    juce::Font statusFont()
    {
        return quelvora::assets::uiFont (11.0f * textSizeFactor(), false);
    }

    // Shared by the constructor and handleScanEnd, so the button gets the same text back after a
    // scan.
    juce::String scanButtonText()
    {
        return quelvora::localization::text ("plugin_scanner.scan_vst3", "Scan Plug-ins");
    }
}

//==============================================================================
QuelvoraPluginScannerContent::QuelvoraPluginScannerContent (QuelvoraPluginScanner& scannerToUse)
    : scanner (scannerToUse)
{
    using quelvora::localization::text;
    using quelvora::localization::uiText;

    scanButton.setButtonText (scanButtonText());
    scanButton.setTooltip (uiText ("Scan for new plugins"));
    // One button both starts and cancels; which one a click does is decided by the flag at the
    // moment of the click.
    scanButton.onClick = [this] { scanning ? cancelScan() : startScan(); };
    addAndMakeVisible (scanButton);

    clearAllButton.setButtonText (text ("plugin_scanner.clear_all", "Clear All"));
    clearAllButton.setTooltip (uiText ("Clear the plugin list"));
    clearAllButton.onClick = [this] { confirmClearAll(); };
    addAndMakeVisible (clearAllButton);

    rescanVerifiedToggle.setButtonText (text ("plugin_scanner.rescan_verified", "Rescan Verified"));
    rescanVerifiedToggle.setTooltip (uiText ("Also rescan plugins that were already verified"));
    rescanVerifiedToggle.setToggleState (false, juce::dontSendNotification);
    addAndMakeVisible (rescanVerifiedToggle);

    progressBar.setPercentageDisplay (false);
    progressBar.setColour (juce::ProgressBar::foregroundColourId, roleColour (QuelvoraDesign::accentPrimary));
    progressBar.setColour (juce::ProgressBar::backgroundColourId, roleColour (QuelvoraDesign::fieldBackground));
    // Added hidden, unlike the other controls; handleScanEnd hides it again.
    addChildComponent (progressBar);

    statusLabel.setFont (statusFont());
    setStatus (text ("plugin_scanner.ready", "Ready to scan."), QuelvoraDesign::textSecondary);
    addAndMakeVisible (statusLabel);

    customFolders = quelvora::scan::readCustomFolders (scanner);

    // Setting the size lays the controls out straight away through resized.
    setSize (initialWidth, initialHeight);
    startTimerHz (timerHz);
}

QuelvoraPluginScannerContent::~QuelvoraPluginScannerContent()
{
    // From here on no tick can close the scan, so the destructor has to do it below.
    stopTimer();

    if (scanThread == nullptr)
        return;

    // Closing the window, or the application ending, in the middle of a scan: the running worker is
    // killed at its next poll and the thread leaves its loop; the thread object may only go once its
    // thread has ended.
    const auto interrupted = scanning.load() || cancelPending.load();
    // Whether the scan was interrupted is read before this request, so what the thread does to the
    // flags while ending cannot change the answer.
    scanner.cancelRequested = true;
    scanThread->signalThreadShouldExit();

    // The limited wait exists so that a slow ending gets logged; the second wait has no limit.
    if (! scanThread->waitForThreadToExit (threadExitWaitMs))
    {
        juce::Logger::writeToLog ("[PLUGIN SCANNER] The scan thread has not ended yet; waiting for it before closing.");
        scanThread->waitForThreadToExit (-1);
    }

    // A scan whose end the timer has not handled is closed here, and one that was cut short gives the
    // catalogue it set aside back before the last commit, so no verified entry is lost.
    if (scanFinished.exchange (false))
        quelvora::scan::finishScan (scanner, rescanSnapshot, interrupted);

    scanThread.reset();
}

// The bottom row is filled from the right and the status text gets what remains. At factor 1 the
// buttons take 120 + 100 + 130 and three gaps of 12, so 386 of the row's width is gone before the
// label.
void QuelvoraPluginScannerContent::resized()
{
    constexpr int margin = 12;
    const auto rowHeight = juce::roundToInt (26.0f * textSizeFactor());

    auto area = getLocalBounds().reduced (margin);
    auto statusRow = area.removeFromBottom (rowHeight);

    scanButton.setBounds (statusRow.removeFromRight (juce::roundToInt (120.0f * textSizeFactor())));
    statusRow.removeFromRight (margin);
    clearAllButton.setBounds (statusRow.removeFromRight (juce::roundToInt (100.0f * textSizeFactor())));
    statusRow.removeFromRight (margin);
    rescanVerifiedToggle.setBounds (statusRow.removeFromRight (juce::roundToInt (130.0f * textSizeFactor())));
    statusRow.removeFromRight (margin);

    // The bar takes its strip first and the label the rest: at factor 1 the row of 26 leaves 22
    // for the text. The strip stays 4 high at every text size.
    progressBar.setBounds (statusRow.removeFromBottom (4));
    statusLabel.setBounds (statusRow);
}

//==============================================================================
void QuelvoraPluginScannerContent::cancelScan()
{
    if (! scanning || scanThread == nullptr)
        return;

    // Kept until handleScanEnd takes it, which is how the end of the scan is known to be a
    // cancelled one.
    cancelPending.exchange (true);
    // Two signals are needed: this flag is polled by the isolated scanner during an examination,
    // while the exit signal is for the thread itself.
    scanner.cancelRequested = true;
    scanThread->signalThreadShouldExit();

    setStatus (quelvora::localization::text ("plugin_scanner.cancelling", "Cancelling after the current isolated plug-in worker exits..."),
               QuelvoraDesign::warning);
    // Stays disabled until handleScanEnd, so a second click can neither cancel again nor start a
    // scan while this one is ending.
    scanButton.setEnabled (false);
}

void QuelvoraPluginScannerContent::confirmClearAll()
{
    using quelvora::localization::text;
    using quelvora::localization::uiText;

    // The box answers through a callback after this method has returned, and the window may be
    // gone by then; the pointer turns null in that case.
    juce::Component::SafePointer<QuelvoraPluginScannerContent> safeThis (this);

    // Associated with the content, the box is made by the window's look-and-feel and placed over it.
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, text ("plugin_scanner.clear_all", "Clear All"),
                                        uiText ("Remove every plug-in from the database? You will need to scan again."),
                                        text ("plugin_scanner.clear_all", "Clear All"), uiText ("Cancel"), this,
                                        juce::ModalCallbackFunction::create ([safeThis] (int result)
                                        {
                                            // The box gives 1 for its OK button and 0 for Cancel.
                                            if (result != 1 || safeThis == nullptr)
                                                return;

                                            safeThis->scanner.knownPlugins.clear();
                                            safeThis->scanner.saveDatabase();
                                            safeThis->repaint();
                                        }));
}

void QuelvoraPluginScannerContent::timerCallback()
{
    if (scanning)
    {
        progressValue = scanProgress.load();

        juce::String status;
        {
            // The lock covers just the copy, so the label is updated without making the scanning
            // thread wait.
            const juce::ScopedLock sl (statusLock);
            status = statusText;
        }

        statusLabel.setText (status, juce::dontSendNotification);
        return;
    }

    // Taking the flag also clears it, so one scan's end is handled once, either here or in the
    // destructor.
    if (scanFinished.exchange (false))
        handleScanEnd();
}

void QuelvoraPluginScannerContent::handleScanEnd()
{
    scanProgress = 1.0;
    progressValue = 1.0;

    // Reading it also resets it, so a cancel does not carry over to the next scan.
    const auto cancelled = cancelPending.exchange (false);
    // Closing comes before the status is composed, so the count below is that of the list after
    // the scan was closed.
    quelvora::scan::finishScan (scanner, rescanSnapshot, cancelled);

    // The count is of the whole list, not of this scan's additions: 40 entries kept and 2 new ones
    // read as 42.
    const auto status = cancelled
        ? quelvora::localization::text ("plugin_scanner.cancelled", "Scan cancelled safely. Verified results were preserved.")
        : quelvora::localization::text ("plugin_scanner.complete", "Scan complete. Found {count} plugins.")
              .replace ("{count}", juce::String (scanner.knownPlugins.getNumTypes()));

    setStatus (status, QuelvoraDesign::success);
    juce::Logger::writeToLog ("[PLUGIN SCANNER] " + status);

    scanButton.setButtonText (scanButtonText());
    scanButton.setEnabled (true);
    setScanControlsEnabled (true);
    progressBar.setVisible (false);
    repaint();
}

// The scan button is left out, because it has to stay clickable as Cancel while the other controls
// are disabled.
void QuelvoraPluginScannerContent::setScanControlsEnabled (bool shouldBeEnabled)
{
    controlsEnabled = shouldBeEnabled;
    clearAllButton.setEnabled (shouldBeEnabled);
    rescanVerifiedToggle.setEnabled (shouldBeEnabled);
}

// The colour is looked up at the call and stays on the label; the timer's text updates during a
// scan keep whichever colour was set last.
void QuelvoraPluginScannerContent::setStatus (const juce::String& text, int colourRole)
{
    statusLabel.setColour (juce::Label::textColourId, roleColour (colourRole));
    statusLabel.setText (text, juce::dontSendNotification);
}
