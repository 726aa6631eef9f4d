/*
 * Sets up the top-level scanner window around a content component that it owns, and routes its
 * close button either to the owner's callback or to its own deletion. The constructor does all the
 * setup and ends by showing the window.
 */
#include "scanning/QuelvoraPluginScannerWindow.h"

#include "scanning/QuelvoraPluginScannerContent.h"

#include "app/LocalizedText.h"
#include "theme/ThemeManager.h"

QuelvoraPluginScannerWindow::QuelvoraPluginScannerWindow (QuelvoraPluginScanner& scanner, std::function<void()> onCloseCallback)
    : juce::DocumentWindow (windowTitle(), ThemeManager::instance().effectivePalette.bg, juce::DocumentWindow::allButtons, true),
      onClose (std::move (onCloseCallback))
{
    setUsingNativeTitleBar (false);
    setTitleBarHeight (titleBarHeight);
    setContentOwned (new QuelvoraPluginScannerContent (scanner), true);

    setResizable (true, true);
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    centreWithSize (initialWidth, initialHeight);
    setVisible (true);
}

QuelvoraPluginScannerWindow::~QuelvoraPluginScannerWindow() = default;

juce::String QuelvoraPluginScannerWindow::windowTitle()
{
    return quelvora::localization::text ("plugin_scanner.window_title", "QUELVORA Plugin Scanner");
}

void QuelvoraPluginScannerWindow::closeButtonPressed()
{
    // With a callback, whoever supplied it decides the window's fate. Without one the window
    // deletes itself, so it must have been created with new.
    if (onClose)
        onClose();
    else
        delete this;
}
