/*
 * Lets the mouse move title-bar windows and call-out boxes, and keeps their places in one table
 * for the life of the process. Both handlers work alike: mouse down stores the screen position and
 * the starting place, a drag computes the new place from those two and clamps it to a display, and
 * mouse up records the result. A window is stored as an absolute position, a call-out as an offset
 * from where the box put itself. Both handlers end with "delete this" when their component goes,
 * so they must be created with new.
 */
#include "painters/DraggablePopup.h"

#include "app/ThreadContracts.h"

#include <typeinfo>

namespace quelvora::draggablepopup
{
    namespace
    {
        constexpr int calloutArrowSize = 16;

        // Full-screen, minimised and kiosk windows get their place from that state, so it must not
        // be dragged or recorded as the user's choice. A component that is not a ResizableWindow
        // has no such state and counts as free.
        bool isFreeToMove (juce::Component& window)
        {
            if (auto* resizable = dynamic_cast<juce::ResizableWindow*> (&window))
                return ! (resizable->isFullScreen() || resizable->isMinimised() || resizable->isKioskMode());

            return true;
        }

        // A component property can hold an int64 but not a raw pointer, so the address is stored
        // as a number and CallOutDrag::of casts it back.
        juce::int64 addressOf (const void* object)
        {
            return (juce::int64) reinterpret_cast<juce::pointer_sized_int> (object);
        }

        /** The type part of a call-out key: the dynamic type's name as the platform gives it. */
        juce::String typeNameOf (juce::Component& component)
        {
            juce::String name (typeid (component).name());
            return name.startsWithChar ('*') ? name.substring (1) : name;
        }
    }

    std::map<juce::String, juce::Point<int>>& sessionPlaces()
    {
        jassert (quelvora::threads::isMessageThreadOrNone());
        static std::map<juce::String, juce::Point<int>> places;
        return places;
    }

    juce::String windowKey (const juce::Component& window)
    {
        return "window:" + window.getName();
    }

    juce::Rectangle<int> clampIntoArea (juce::Rectangle<int> wanted, juce::Rectangle<int> userArea)
    {
        const auto width = juce::jmin (wanted.getWidth(), userArea.getWidth());
        const auto height = juce::jmin (wanted.getHeight(), userArea.getHeight());
        // The inner jmin pulls the right edge in, then the outer jmax guards the left one. In an
        // area from 0 to 1920, a 300 wide rectangle wanted at 1900 lands at 1620, and one wanted
        // at -50 lands at 0.
        const auto x = juce::jmax (userArea.getX(), juce::jmin (wanted.getX(), userArea.getRight() - width));
        const auto y = juce::jmax (userArea.getY(), juce::jmin (wanted.getY(), userArea.getBottom() - height));
        return { x, y, width, height };
    }

    juce::Rectangle<int> clampToDisplay (juce::Rectangle<int> wanted)
    {
        const auto& displays = juce::Desktop::getInstance().getDisplays();
        const auto* display = displays.getDisplayForRect (wanted, false);

        if (display == nullptr)
            display = displays.getPrimaryDisplay();

        return display != nullptr ? clampIntoArea (wanted, display->userArea) : wanted;
    }

    //==============================================================================
    const juce::Identifier WindowMemory::propertyId { "quelvoraDragMemory" };

    // Stores the pointer and nothing more: unlike CallOutDrag, this constructor registers no
    // listener and sets no property, so its creator has to do both.
    WindowMemory::WindowMemory (juce::Component& windowToFollow) : window (&windowToFollow) {}

    void WindowMemory::remember()
    {
        sessionPlaces()[windowKey (*window)] = window->getPosition();
    }

    void WindowMemory::mouseDown (const juce::MouseEvent& e)
    {
        dragging = false;

        if (e.eventComponent != window)
            return;

        auto* document = dynamic_cast<juce::DocumentWindow*> (window);

        // With a native title bar the window system does the dragging, and componentMovedOrResized
        // records it instead.
        if (document == nullptr || document->isUsingNativeTitleBar()
            || ! document->getTitleBarArea().contains (e.getEventRelativeTo (window).getPosition())
            || ! isFreeToMove (*window))
            return;

        dragging = true;

        auto& animator = juce::Desktop::getInstance().getAnimator();

        // Passing true makes a running animation jump to its final position. This has to come
        // before the position is read below, or the drag would start from a place halfway through
        // the animation.
        if (animator.isAnimating (window))
            animator.cancelAnimation (window, true);

        mouseDownScreen = e.getScreenPosition();
        windowPositionAtMouseDown = window->getPosition();
    }

    void WindowMemory::mouseDrag (const juce::MouseEvent& e)
    {
        if (! dragging)
            return;

        // The place is computed from the start of the drag, not from the last event, so clamping
        // adds no drift: a window at 100 grabbed at 500 stands at 130 when the mouse reaches 530,
        // whatever happened between.
        const auto wanted = window->getBounds().withPosition (windowPositionAtMouseDown + (e.getScreenPosition() - mouseDownScreen));
        const auto bounds = clampToDisplay (wanted);

        if (bounds != window->getBounds())
            window->setBounds (bounds);
    }

    void WindowMemory::mouseUp (const juce::MouseEvent& e)
    {
        if (! dragging)
            return;

        dragging = false;

        // A plain click on the title bar records nothing.
        if (e.mouseWasDraggedSinceMouseDown())
            remember();
    }

    void WindowMemory::componentMovedOrResized (juce::Component&, bool wasMoved, bool)
    {
        if (! wasMoved || suspended || dragging || ! window->isShowing())
            return;

        // A window that draws its own title bar is recorded when one of its drags ends; only moves the
        // window system makes through the native title bar are recorded here.
        if (auto* resizable = dynamic_cast<juce::ResizableWindow*> (window))
            if (resizable->isUsingNativeTitleBar() && isFreeToMove (*window))
                remember();
    }

    void WindowMemory::componentBeingDeleted (juce::Component& component)
    {
        // The listeners and the property go first, because after "delete this" they would refer to
        // freed memory. Nothing may touch a member after that line.
        component.removeMouseListener (this);
        component.removeComponentListener (this);
        component.getProperties().remove (propertyId);
        delete this;
    }

    //==============================================================================
    const juce::Identifier CallOutDrag::propertyId { "quelvoraCallOutDrag" };

    CallOutDrag::CallOutDrag (juce::CallOutBox& boxToDrag) : box (&boxToDrag)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        box->getProperties().set (propertyId, addressOf (this));

        // The key is built from the content, since that is what tells one call-out from another
        // when a new box is made for it.
        if (auto* content = box->getChildComponent (0))
            key = "callout:" + typeNameOf (*content) + ":" + content->getName();

        homeBounds = box->getBounds();
        box->addMouseListener (this, false);
        box->addComponentListener (this);
        box->setMouseCursor (juce::MouseCursor::DraggingHandCursor);

        // The remembered offset is posted instead of applied here, so the move happens after the
        // caller has finished setting up the box.
        const auto remembered = sessionPlaces().find (key);

        if (remembered != sessionPlaces().end() && remembered->second != juce::Point<int>())
            postMove (*box, remembered->second);
    }

    CallOutDrag::~CallOutDrag() = default;

    CallOutDrag* CallOutDrag::of (juce::Component& component)
    {
        const auto address = (juce::int64) component.getProperties().getWithDefault (propertyId, 0);
        return reinterpret_cast<CallOutDrag*> ((juce::pointer_sized_int) address);
    }

    void CallOutDrag::postMove (juce::CallOutBox& boxToMove, juce::Point<int> offsetToApply)
    {
        // The box may be closed before the message arrives. The SafePointer then yields null, and
        // the handler is looked up again on the box instead of being captured.
        juce::Component::SafePointer<juce::Component> safeBox (&boxToMove);

        juce::MessageManager::callAsync ([safeBox, offsetToApply]
        {
            if (auto* callOut = dynamic_cast<juce::CallOutBox*> (safeBox.getComponent()))
                if (auto* drag = of (*callOut))
                    drag->moveTo (offsetToApply);
        });
    }

    void CallOutDrag::moveTo (juce::Point<int> wantedOffset)
    {
        if (! box->isOnDesktop())
            return;

        const auto bounds = clampToDisplay (homeBounds + wantedOffset);
        // The offset is taken back from the clamped bounds, so it holds the distance really moved:
        // with home at 1500, a wanted offset of 300 and a clamp at 1620, it becomes 120.
        const auto newOffset = bounds.getPosition() - homeBounds.getPosition();

        if (newOffset == offset && bounds == box->getBounds())
            return;

        offset = newOffset;
        // A moved box no longer points at its target.
        box->setArrowSize (offset == juce::Point<int>() ? (float) calloutArrowSize : 0.0f);

        const auto wasMoving = moving;
        // The flag makes componentMovedOrResized ignore this setBounds, which it would otherwise
        // take for the box choosing a new home.
        moving = true;
        box->setBounds (bounds);
        moving = wasMoving;
    }

    void CallOutDrag::mouseDown (const juce::MouseEvent& e)
    {
        dragging = (e.eventComponent == box);

        if (dragging)
        {
            mouseDownScreen = e.getScreenPosition();
            offsetAtMouseDown = offset;
        }
    }

    void CallOutDrag::mouseDrag (const juce::MouseEvent& e)
    {
        if (dragging)
            moveTo (offsetAtMouseDown + (e.getScreenPosition() - mouseDownScreen));
    }

    void CallOutDrag::mouseUp (const juce::MouseEvent& e)
    {
        if (! dragging)
            return;

        dragging = false;

        if (e.mouseWasDraggedSinceMouseDown())
            sessionPlaces()[key] = offset;
    }

    void CallOutDrag::componentMovedOrResized (juce::Component&, bool, bool)
    {
        // The box placed itself again (its content changed size, say) while it carries the user's
        // offset: that place is the new home, and the offset is applied to it afresh.
        if (moving || offset == juce::Point<int>())
            return;

        const auto oldOffset = offset;
        homeBounds = box->getBounds();
        // A zero offset makes further calls return early until the posted move has put the old
        // offset back.
        offset = {};
        postMove (*box, oldOffset);
    }

    void CallOutDrag::componentBeingDeleted (juce::Component& component)
    {
        component.removeMouseListener (this);
        component.removeComponentListener (this);
        component.getProperties().remove (propertyId);
        delete this;
    }
}
