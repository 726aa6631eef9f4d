/** The scanner window's plug-in list: the framework's list box that remembers which row is under the
    mouse, so that the row painter can light it. */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class QuelvoraHoverListBox : public juce::ListBox
{
public:
    //==============================================================================
    QuelvoraHoverListBox();
    ~QuelvoraHoverListBox() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

    /** Forgets the row under the mouse (repainting it). */
    void clearHover();

    /** The row under the mouse, -1 for none. */
    int hoverRow = -1;

private:
    void trackHover (const juce::MouseEvent&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelvoraHoverListBox)
};
