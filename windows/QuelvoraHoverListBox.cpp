#include "windows/QuelvoraHoverListBox.h"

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

    const auto previous = std::exchange (hoverRow, -1);

    if (previous >= 0)
        repaintRow (previous);
}

void QuelvoraHoverListBox::trackHover (const juce::MouseEvent& e)
{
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
