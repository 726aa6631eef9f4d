/** The scanner window's plug-in list: the framework's list box that remembers which row is under the
    mouse, so that the row painter can light it, shows when it has the keyboard focus, and hands the
    context-menu keys (Shift+F10, the Menu key) on for the selected row. */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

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

    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    void focusOfChildComponentChanged (FocusChangeType) override;
    void paintOverChildren (juce::Graphics&) override;

    /** Forgets the row under the mouse (repainting it). */
    void clearHover();

    /** True for the keys that ask for a context menu: Shift+F10 (the framework reports the Menu key
        only as a change of key state, see keyStateChanged). */
    static bool isContextMenuKey (const juce::KeyPress&);

    /** Called with the last selected row when a context-menu key is pressed while a row is selected. */
    std::function<void (int row)> onContextMenuKey;

    /** The row under the mouse, -1 for none. */
    int hoverRow = -1;

private:
    void trackHover (const juce::MouseEvent&);
    void askForContextMenu();

    /** The Menu key was down at the last key-state change, so that holding it opens one menu. */
    bool menuKeyWasDown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelvoraHoverListBox)
};
