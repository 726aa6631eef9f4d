/*
 * Puts the scanner content inside a custom-drawn, resizable window that shows itself at the end of
 * its constructor. After that the window mostly passes things on: focus goes to the content's
 * search field, a language change renews the title, and closing goes to the owner's callback.
 */
#include "windows/QuelvoraPluginScannerWindow.h"

#include "windows/QuelvoraPluginScannerContent.h"

#include "app/LanguageSelection.h"
#include "app/LocalizedText.h"
#include "dialogs/DialogTransportKeys.h"
#include "theme/ThemeManager.h"

QuelvoraPluginScannerWindow::QuelvoraPluginScannerWindow (QuelvoraPluginScanner& scanner, std::function<void()> onCloseCallback)
    : juce::DocumentWindow (windowTitle(), ThemeManager::instance().effectivePalette.bg, juce::DocumentWindow::allButtons, true),
      onClose (std::move (onCloseCallback))
{
    quelvora::localization::languageChangeBroadcaster().addChangeListener (this);

    setUsingNativeTitleBar (false);
    setLookAndFeel (&lookAndFeel);
    setTitleBarHeight (titleBarHeight);
    // The window owns the content and deletes it. This comes before the key listeners are
    // attached, because the loop below reaches only children that already exist.
    setContentOwned (new QuelvoraPluginScannerContent (scanner), true);

    // The window itself, and through each child everything inside it, hands transport keys on.
    auto& keys = quelvora::DialogTransportKeys::instance();
    // Removing first keeps a single registration, whether or not the listener was already there.
    removeKeyListener (&keys);
    addKeyListener (&keys);

    for (auto* child : getChildren())
        quelvora::DialogTransportKeys::attach (*child);

    setResizable (true, true);
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);

    // Dragged by its title bar, the window stops at the screen's edges.
    if (auto* constrainer = getConstrainer())
        constrainer->setMinimumOnscreenAmounts (wholeWindow, wholeWindow, wholeWindow, wholeWindow);
    centreWithSize (initialWidth, initialHeight);
    setVisible (true);
}

QuelvoraPluginScannerWindow::~QuelvoraPluginScannerWindow()
{
    quelvora::localization::languageChangeBroadcaster().removeChangeListener (this);
    // The look-and-feel is a member, destroyed before the base window, which must not keep a
    // pointer to it.
    setLookAndFeel (nullptr);
}

juce::String QuelvoraPluginScannerWindow::windowTitle()
{
    return quelvora::localization::text ("plugin_scanner.window_title", "QUELVORA Plugin Scanner");
}

// Without a callback the window deletes itself, so it must then live on the heap, and nothing may
// touch it after this call.
void QuelvoraPluginScannerWindow::closeButtonPressed()
{
    if (onClose)
        onClose();
    else
        delete this;
}

void QuelvoraPluginScannerWindow::focusGained (FocusChangeType)
{
    if (auto* content = dynamic_cast<QuelvoraPluginScannerContent*> (getContentComponent()))
        content->focusSearchField();
}

void QuelvoraPluginScannerWindow::changeListenerCallback (juce::ChangeBroadcaster*)
{
    setName (windowTitle());
    repaint();
}
