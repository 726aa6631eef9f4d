/*
 * Shows an alert window in the design's colours and fonts, centred over the window it belongs to.
 * The constructor installs the dialog's own skin and subscribes to the theme manager, whose change
 * messages apply the colours again. On first becoming visible on the desktop, the dialog picks an
 * anchor window, fits itself into the usable area of that window's display and comes to the front.
 * Key presses are offered to the focused button before the alert window handles them.
 */
#include "look_and_feel/QuelvoraMessageDialog.h"
#include "look_and_feel/ButtonKeys.h"

#include "assets/QuelvoraUIFonts.h"
#include "look_and_feel/QuelvoraPluginUITheme.h"
#include "theme/QuelvoraDesign.h"
#include "theme/ThemeManager.h"

namespace
{
    constexpr int buttonRowHeight = 36;
    constexpr float buttonFont = 13.0f, titleFont = 19.0f, messageFont = 14.0f, comboFont = 13.0f;

    juce::Font skinFont (float baseHeight, bool bold)
    {
        return quelvora::assets::uiFont (baseHeight * QuelvoraMessageDialog::Skin::textSizeFactor(), bold);
    }

    /** The alert colours and the design roles they come from. */
    struct AlertColour
    {
        int colourId;
        QuelvoraDesign::ColourRole role;
    };

    constexpr AlertColour alertColours[] = {
        { juce::AlertWindow::backgroundColourId, QuelvoraDesign::dialogBackground },
        { juce::AlertWindow::textColourId, QuelvoraDesign::textPrimary },
        { juce::AlertWindow::outlineColourId, QuelvoraDesign::outline },
    };

    /** One axis of the placement: the size shrunk to the room and the position pulled inside it. */
    std::pair<int, int> fitAxis (int position, int size, int areaStart, int areaSize)
    {
        const auto inset = QuelvoraMessageDialog::screenInset;
        const auto room = juce::jmax (areaSize - 2 * inset, 0);
        const auto newSize = juce::jmin (size, room);
        const auto lowest = areaStart + inset;
        // The upper limit is the last position at which the whole size still fits. With an inset
        // of 10 in an area from 0 to 1000, the room is 980: a size of 400 at 700 moves to 590 and
        // ends at 990, while a size of 1200 shrinks to 980 at 10.
        const auto newPosition = position < lowest ? lowest : juce::jmin (position, lowest + juce::jmax (room - size, 0));
        return { newPosition, newSize };
    }
}

//==============================================================================
float QuelvoraMessageDialog::Skin::textSizeFactor()
{
    // The limits hold whatever scale the settings carry: a scale of 5 counts as 3, so message text
    // goes from 14 to 42 and no further.
    return juce::jlimit (0.8f, 3.0f, quelvora::colorFilterSettings().textScale);
}

juce::Font QuelvoraMessageDialog::Skin::getTextButtonFont (juce::TextButton&, int)
{
    return skinFont (buttonFont, true);
}

void QuelvoraMessageDialog::Skin::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setColour (QuelvoraDesign::colour (button.isEnabled() ? QuelvoraDesign::textPrimary : QuelvoraDesign::textSecondary));
    g.setFont (skinFont (buttonFont, true));

    const auto bounds = button.getLocalBounds();
    const juce::Rectangle<int> area (7, 2, juce::jmax (bounds.getWidth() - 14, 0), juce::jmax (bounds.getHeight() - 4, 0));
    // The scale of 1.0 forbids squeezing the letters, so a long label breaks onto a second line
    // and is then shortened.
    g.drawFittedText (button.getButtonText(), area, juce::Justification::centred, 2, 1.0f);
}

int QuelvoraMessageDialog::Skin::getAlertWindowButtonHeight()
{
    return buttonRowHeight;
}

juce::Font QuelvoraMessageDialog::Skin::getAlertWindowTitleFont()   { return skinFont (titleFont, true); }
juce::Font QuelvoraMessageDialog::Skin::getAlertWindowMessageFont() { return skinFont (messageFont, false); }
juce::Font QuelvoraMessageDialog::Skin::getAlertWindowFont()        { return skinFont (messageFont, false); }
juce::Font QuelvoraMessageDialog::Skin::getComboBoxFont (juce::ComboBox&) { return skinFont (comboFont, false); }

void QuelvoraMessageDialog::Skin::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Starts at 9 and leaves 23 pixels free on the right for the arrow: in a box 120 wide the
    // label covers 9 to 97.
    label.setBounds (9, 1, juce::jmax (box.getWidth() - 32, 0), box.getHeight() - 2);
    label.setFont (skinFont (comboFont, false));
}

//==============================================================================
QuelvoraMessageDialog::QuelvoraMessageDialog (const juce::String& title, const juce::String& message,
                                              juce::MessageBoxIconType icon, juce::Component* associatedComponent)
    : juce::AlertWindow (title, message, icon, associatedComponent),
      owner (associatedComponent)
{
    JUCE_ASSERT_MESSAGE_THREAD
    setLookAndFeel (&skin);
    applyAlertColours();
    ThemeManager::instance().addChangeListener (this);
}

QuelvoraMessageDialog::~QuelvoraMessageDialog()
{
    // The theme manager outlives the dialog and would otherwise call into a destroyed object.
    ThemeManager::instance().removeChangeListener (this);
    // The skin is a member and is destroyed before the AlertWindow base, which must not be left
    // pointing at it.
    setLookAndFeel (nullptr);
    owner = nullptr;
}

void QuelvoraMessageDialog::applyAlertColours()
{
    for (const auto& entry : alertColours)
        setColour (entry.colourId, QuelvoraDesign::colour (entry.role));

    // AlertWindow redoes its layout in this call, so a changed text size is picked up together
    // with the colours.
    lookAndFeelChanged();
    repaint();
}

void QuelvoraMessageDialog::changeListenerCallback (juce::ChangeBroadcaster*)
{
    applyAlertColours();
}

juce::Rectangle<int> QuelvoraMessageDialog::placementOver (juce::Rectangle<int> anchor, juce::Point<int> size,
                                                           std::optional<juce::Rectangle<int>> userArea)
{
    // Centre over centre: a 400 by 200 dialog over an 800 by 600 anchor at (100, 100) goes to
    // (300, 300). Without a user area that position is returned unfitted.
    const auto x = anchor.getX() + anchor.getWidth() / 2 - size.x / 2;
    const auto y = anchor.getY() + anchor.getHeight() / 2 - size.y / 2;

    if (! userArea.has_value())
        return { x, y, size.x, size.y };

    const auto [newX, newWidth] = fitAxis (x, size.x, userArea->getX(), userArea->getWidth());
    const auto [newY, newHeight] = fitAxis (y, size.y, userArea->getY(), userArea->getHeight());
    return { newX, newY, newWidth, newHeight };
}

//==============================================================================
void QuelvoraMessageDialog::visibilityChanged()
{
    juce::AlertWindow::visibilityChanged();

    if (isVisible() && isOnDesktop() && ! placed)
    {
        // Set before placing, so a visibility callback raised by the placement cannot start it
        // again. A dialog that is hidden and shown once more stays where it was.
        placed = true;
        placeOverAnchor();
    }
}

juce::Component* QuelvoraMessageDialog::findAnchor()
{
    if (auto* associated = owner.get())
    {
        auto* top = associated->getTopLevelComponent();

        // The associated component's window is used only if it is on the desktop and is not this
        // dialog; otherwise the search below decides.
        if (top != this && top->isOnDesktop())
            return top;
    }

    // The largest visible resizable window that is not itself a message box.
    juce::Component* largest = nullptr;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* candidate = desktop.getComponent (i);

        if (candidate == this || ! candidate->isVisible() || dynamic_cast<juce::ResizableWindow*> (candidate) == nullptr
            || dynamic_cast<juce::AlertWindow*> (candidate) != nullptr)
            continue;

        // Widened before multiplying, so the area cannot overflow an int. Of two equal areas the
        // one met first is kept.
        const auto area = (juce::int64) candidate->getWidth() * candidate->getHeight();

        if (largest == nullptr || area > (juce::int64) largest->getWidth() * largest->getHeight())
            largest = candidate;
    }

    return largest;
}

void QuelvoraMessageDialog::placeOverAnchor()
{
    if (auto* anchor = findAnchor())
    {
        // A minimised anchor is restored before its bounds are read, since the dialog is centred
        // on them. With no anchor at all the dialog keeps its bounds and is just brought to the
        // front.
        if (auto* peer = anchor->getPeer())
            if (peer->isMinimised())
                peer->setMinimised (false);

        const auto anchorBounds = anchor->getScreenBounds();
        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (anchorBounds, false);
        const auto userArea = display != nullptr ? std::optional (display->userArea) : std::nullopt;
        setBounds (placementOver (anchorBounds, { getWidth(), getHeight() }, userArea));
    }

    setAlwaysOnTop (true);
    toFront (true);
}

bool QuelvoraMessageDialog::keyPressed (const juce::KeyPress& key)
{
    // A key that the focused button takes stops here, so AlertWindow's own shortcuts do not act on
    // the same press.
    if (quelvora::lookandfeel::pressFocusedButton (key, juce::Component::getCurrentlyFocusedComponent()))
        return true;

    return juce::AlertWindow::keyPressed (key);
}
