/*
 * Turns mouse and key events from the list and its rows into a hover row, a context-menu request
 * and a focus outline. Mouse events meet in trackHover(), which repaints just the rows whose state
 * changed. Shift+F10 arrives through keyPressed() and the Menu key through keyStateChanged(), and
 * both end in askForContextMenu().
 */
#include "windows/QuelvoraHoverListBox.h"

#include "theme/QuelvoraDesign.h"

namespace
{
    /** The framework's key code of the X11 Menu key (XK_Menu), in its form for keys outside the
        character range; the framework's key-state lookup accepts it. */
    constexpr int menuKeyCode = (0xff67 & 0xff) | 0x10000000;
}

QuelvoraHoverListBox::QuelvoraHoverListBox()
    : juce::ListBox ({}, nullptr)
{
    // The rows are child components; listening to them as well lets the hover follow the mouse over them.
    addMouseListener (this, true);
}

QuelvoraHoverListBox::~QuelvoraHoverListBox()
{
    removeMouseListener (this);
}

void QuelvoraHoverListBox::mouseMove (const juce::MouseEvent& e)  { trackHover (e); }
void QuelvoraHoverListBox::mouseEnter (const juce::MouseEvent& e) { trackHover (e); }
void QuelvoraHoverListBox::mouseDrag (const juce::MouseEvent& e)  { trackHover (e); }

void QuelvoraHoverListBox::mouseExit (const juce::MouseEvent&)
{
    clearHover();
}

void QuelvoraHoverListBox::clearHover()
{
    if (hoverRow == -1)
        return;

    // hoverRow changes before the repaint, so the painter no longer finds the old row lit.
    const auto previous = std::exchange (hoverRow, -1);

    if (previous >= 0)
        repaintRow (previous);
}

void QuelvoraHoverListBox::trackHover (const juce::MouseEvent& e)
{
    // Events from a row carry that row's coordinates: y 5 in a row placed at y 120 becomes 125
    // here.
    const auto position = e.getEventRelativeTo (this).getPosition();
    const auto row = getRowContainingPosition (position.x, position.y);

    if (row == hoverRow)
        return;

    const auto previous = std::exchange (hoverRow, row);

    if (previous >= 0)
        repaintRow (previous);

    if (row >= 0)
        repaintRow (row);
}

//==============================================================================
bool QuelvoraHoverListBox::isContextMenuKey (const juce::KeyPress& key)
{
    // The modifiers must match exactly, so Ctrl+Shift+F10 is not taken.
    return key.getKeyCode() == juce::KeyPress::F10Key
        && key.getModifiers().withoutMouseButtons() == juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
}

void QuelvoraHoverListBox::askForContextMenu()
{
    // The last selected row may have been deselected since, hence the isRowSelected() check.
    const auto row = getLastRowSelected();

    if (onContextMenuKey != nullptr && row >= 0 && isRowSelected (row))
        onContextMenuKey (row);
}

bool QuelvoraHoverListBox::keyPressed (const juce::KeyPress& key)
{
    if (isContextMenuKey (key))
    {
        askForContextMenu();
        // The key is consumed even when no row is selected and no menu opens.
        return true;
    }

    return juce::ListBox::keyPressed (key);
}

bool QuelvoraHoverListBox::keyStateChanged (bool isKeyDown)
{
    const auto menuKeyDown = juce::KeyPress::isKeyCurrentlyDown (menuKeyCode);
    const auto pressed = isKeyDown && menuKeyDown && ! menuKeyWasDown;
    // Stored on every change, releases included; otherwise a second press would look like a held
    // key.
    menuKeyWasDown = menuKeyDown;

    if (pressed)
    {
        askForContextMenu();
        return true;
    }

    return juce::ListBox::keyStateChanged (isKeyDown);
}

void QuelvoraHoverListBox::focusGained (FocusChangeType)                  { repaint(); }
void QuelvoraHoverListBox::focusLost (FocusChangeType)                    { repaint(); }
void QuelvoraHoverListBox::focusOfChildComponentChanged (FocusChangeType) { repaint(); }

void QuelvoraHoverListBox::paintOverChildren (juce::Graphics& g)
{
    juce::ListBox::paintOverChildren (g);

    // True for a focused child as well, which is why changes of child focus also repaint.
    if (! hasKeyboardFocus (true))
        return;

    g.setColour (QuelvoraDesign::colour (QuelvoraDesign::focusOutline));
    // A 2-pixel line centred 1 pixel inside the edge covers pixels 0 to 2, so it is not clipped.
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (1.0f), 6.0f, 2.0f);
}
