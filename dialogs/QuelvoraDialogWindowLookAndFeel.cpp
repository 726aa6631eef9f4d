/*
 * Gives dialog windows their title bar, window buttons, scrollbars and alert boxes. The framework
 * calls these methods: it asks for each button by kind, has them positioned, and then paints the
 * bar and the buttons separately. Geometry and drawing are delegated to the window-control
 * helpers, so layout and painting draw on the same source. One shared instance serves the dialogs.
 */
#include "dialogs/QuelvoraDialogWindowLookAndFeel.h"

#include "app/LocalizedText.h"
#include "painters/PopupGlass.h"
#include "look_and_feel/QuelvoraMessageDialog.h"
#include "dialogs/WindowControls.h"
#include "theme/QuelvoraDesign.h"
#include "app/UntilShutdown.h"

namespace wc = quelvora::windowcontrols;

//==============================================================================
QuelvoraDialogWindowLookAndFeel::ControlButton::ControlButton (int buttonKind)
    : juce::Button (componentName), kind (buttonKind)
{
    // Clicking a title-bar button must not take the keyboard focus away from the dialog's content.
    setWantsKeyboardFocus (false);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // The text is looked up once, when the button is made; an existing button keeps its wording.
    setTooltip (quelvora::localization::uiText (englishTooltip (kind)));
}

juce::String QuelvoraDialogWindowLookAndFeel::ControlButton::englishTooltip (int kind)
{
    switch (kind)
    {
        case wc::minimiseKind: return "Minimise window";
        case wc::closeKind:    return "Close window";
        // Any kind other than minimise and close gets this text, which names both directions
        // because the same button does both.
        default:               return "Maximise / restore window";
    }
}

void QuelvoraDialogWindowLookAndFeel::ControlButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    auto maximised = false;

    // Only the maximise button's look depends on the window's state. If the top-level component is
    // not a resizable window, the button is drawn as not maximised.
    if (kind == wc::maximiseKind)
        if (auto* window = dynamic_cast<juce::ResizableWindow*> (getTopLevelComponent()))
            maximised = wc::isMaximised (*window);

    // The hover strength is either 0 or 1, with no fade between them.
    wc::draw (g, getLocalBounds().toFloat(), kind, isEnabled(), highlighted ? 1.0f : 0.0f, down, maximised);
}

//==============================================================================
void QuelvoraDialogWindowLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width,
                                                     int height, bool vertical, int thumbStart, int thumbSize,
                                                     bool mouseOver, bool mouseDown)
{
    // The track is inset by one pixel on each side: a bar 12 wide gets a track 10 wide. The clamp
    // at 0 keeps a bar narrower than 2 pixels from giving a negative size.
    const juce::Rectangle<float> track ((float) x + 1.0f, (float) y + 1.0f, (float) juce::jmax (width - 2, 0),
                                        (float) juce::jmax (height - 2, 0));
    // The thumb start is a coordinate along the bar's long axis, y when vertical and x when
    // horizontal; across the bar the thumb takes the full, uninset width.
    const auto thumb = vertical ? juce::Rectangle<int> (x, thumbStart, width, thumbSize)
                                : juce::Rectangle<int> (thumbStart, y, thumbSize, height);

    QuelvoraDesign::drawModernScrollbar (g, track, thumb.toFloat(), vertical, mouseOver, mouseDown,
                                         QuelvoraDesign::colour (QuelvoraDesign::accentPrimary));
}

juce::AlertWindow* QuelvoraDialogWindowLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                                       const juce::String& button1, const juce::String& button2,
                                                                       const juce::String& button3, juce::MessageBoxIconType iconType,
                                                                       int numberOfButtons, juce::Component* associatedComponent)
{
    // The dialog is returned as a raw pointer and belongs to the caller.
    auto* dialog = new QuelvoraMessageDialog (title, message, iconType, associatedComponent);
    QuelvoraLookAndFeel::addAlertButtons (*dialog, button1, button2, button3, numberOfButtons);
    return dialog;
}

void QuelvoraDialogWindowLookAndFeel::drawCornerResizer (juce::Graphics&, int, int, bool, bool)
{
    // The corner resizer stays usable but draws nothing: the window's frame is its own chrome.
}

void QuelvoraDialogWindowLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int width,
                                                                  int height, int, int, const juce::Image*, bool)
{
    int visible = 0;

    // A button the window was not asked to have is null and a hidden one does not count, so a
    // window showing only its close button passes 1 on to the width calculation.
    for (auto* button : { window.getCloseButton(), window.getMaximiseButton(), window.getMinimiseButton() })
        if (button != nullptr && button->isVisible())
            ++visible;

    const auto reserved = wc::reservedWidthFor (height, visible);
    // The backdrop has to be painted before the bar that lies on top of it, and the opacity it
    // returns decides how the bar is drawn.
    const auto opacity = quelvora::popupglass::drawWindowBackdrop (g, window, window.getTitleBarArea().getTopLeft());
    wc::drawTitleBar (g, window.getName(), width, height, window.isActiveWindow(), reserved, opacity);
}

juce::Button* QuelvoraDialogWindowLookAndFeel::createDocumentWindowButton (int kind)
{
    // The window takes ownership of the button. The kind is passed on unchanged, so the
    // window-control constants have to agree with the framework's button values.
    return new ControlButton (kind);
}

void QuelvoraDialogWindowLookAndFeel::positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY,
                                                                     int titleBarWidth, int titleBarHeight,
                                                                     juce::Button* minimise, juce::Button* maximise,
                                                                     juce::Button* close, bool)
{
    // The layout is relative to the title bar; the origin added below moves it into window
    // coordinates. With the bar at (1, 1), a button laid out at (10, 4) lands at (11, 5). The
    // framework's wish for buttons on the left is ignored.
    const auto layout = wc::layoutTitleBar (titleBarWidth, titleBarHeight, close != nullptr, maximise != nullptr,
                                            minimise != nullptr);
    const juce::Point<int> origin (titleBarX, titleBarY);

    for (auto [button, bounds] : { std::pair { close, layout.close }, std::pair { maximise, layout.maximise },
                                   std::pair { minimise, layout.minimise } })
        if (button != nullptr)
            button->setBounds (bounds + origin);
}

//==============================================================================
namespace quelvora
{
    QuelvoraDialogWindowLookAndFeel& sharedDialogWindowLookAndFeel()
    {
        // Callers compare this object's address to tell whether a look is the dialog look, so
        // repeated calls must yield the same instance.
        return UntilShutdown<QuelvoraDialogWindowLookAndFeel>::get();
    }
}
