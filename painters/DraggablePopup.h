/** Dragging of the system's dialog windows and call-out boxes, and the places they are put back at
    when they open again in the same process.

    WindowMemory drags a window that draws its own title bar by that title bar, keeps it inside the
    display's user area and records its place under "window:" plus the window's name. CallOutDrag lets
    a call-out box be dragged by its frame and records how far the user moved it from where the box
    placed itself, under "callout:" plus the content's type and name. The places live in memory only.

    Message thread only.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

namespace quelvora::draggablepopup
{
    //==============================================================================
    /** The process-wide table of remembered places: window positions and call-out offsets. */
    std::map<juce::String, juce::Point<int>>& sessionPlaces();

    /** The table key of a window's place. */
    juce::String windowKey (const juce::Component& window);

    /** The wanted rectangle kept inside a user area: its size no larger than the area's, its position
        pulled inside (a value below the lower bound takes the lower bound). */
    juce::Rectangle<int> clampIntoArea (juce::Rectangle<int> wanted, juce::Rectangle<int> userArea);

    /** The wanted rectangle kept inside the user area of the display the desktop reports for it, else of
        the primary display; unchanged when there is no display at all. */
    juce::Rectangle<int> clampToDisplay (juce::Rectangle<int> wanted);

    //==============================================================================
    /** Title-bar dragging and place memory of one dialog window; it deletes itself with the window. */
    class WindowMemory : public juce::MouseListener,
                         public juce::ComponentListener
    {
    public:
        explicit WindowMemory (juce::Component& windowToFollow);
        ~WindowMemory() override = default;

        /** Stores the window's current position under its key. */
        void remember();

        /** Set while the window is moved to a remembered place, so that the move is not recorded. */
        bool suspended = false;

        bool isDragging() const noexcept { return dragging; }

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
        void componentBeingDeleted (juce::Component&) override;

        /** The window property holding the address of a window's memory. */
        static const juce::Identifier propertyId;

    private:
        //==============================================================================
        juce::Component* window;
        bool dragging = false;
        juce::Point<int> mouseDownScreen, windowPositionAtMouseDown;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowMemory)
    };

    //==============================================================================
    /** Frame dragging and offset memory of one call-out box; created with new, it deletes itself with
        the box. */
    class CallOutDrag : public juce::MouseListener,
                        public juce::ComponentListener
    {
    public:
        explicit CallOutDrag (juce::CallOutBox& boxToDrag);
        ~CallOutDrag() override;

        /** Puts the box at its own position plus the offset, kept on screen. */
        void moveTo (juce::Point<int> offset);

        juce::Point<int> appliedOffset() const noexcept { return offset; }
        const juce::String& placeKey() const noexcept { return key; }

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
        void componentBeingDeleted (juce::Component&) override;

        /** The box property holding the address of a box's drag handler. */
        static const juce::Identifier propertyId;

        /** The drag handler recorded on a box, or nullptr. */
        static CallOutDrag* of (juce::Component& box);

    private:
        //==============================================================================
        /** Posts a move to the offset for the box, done only if the box and its handler still exist. */
        static void postMove (juce::CallOutBox& box, juce::Point<int> offset);

        juce::CallOutBox* box;
        juce::String key;
        juce::Rectangle<int> homeBounds;
        juce::Point<int> offset, mouseDownScreen, offsetAtMouseDown;
        bool dragging = false, moving = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CallOutDrag)
    };
}
