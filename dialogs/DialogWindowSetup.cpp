/*
 * Turns a plain dialog window into a themed one in a fixed order: keys, limits, title bar, size,
 * remembered place. The limits come from the window's initial size and its display, and the same
 * limits then decide whether the window must be shrunk and centred. Helpers attached to the window
 * keep their marks in its property set, which is how a second call recognises them. The remembered
 * place is applied last, so it wins over centring.
 */
#include "dialogs/DialogWindowSetup.h"

#include "dialogs/DialogTransportKeys.h"
#include "painters/DraggablePopup.h"
#include "painters/PopupGlass.h"
#include "dialogs/QuelvoraDialogWindowLookAndFeel.h"

namespace quelvora
{
    namespace
    {
        // Each maximum floor is above its minimum floor (360 over 320, 260 over 220). Since the
        // maximum never drops below its floor, the minimum can be capped by it without going under
        // 320 x 220.
        constexpr int floorMinimumWidth = 320, floorMinimumHeight = 220;
        constexpr int floorMaximumWidth = 360, floorMaximumHeight = 260;
        constexpr int maximumWidthMargin = 96, maximumHeightMargin = 112;
        constexpr int fitMargin = 24;
        constexpr int smallestTitleBar = 32;
        constexpr int allWindowButtons = juce::DocumentWindow::allButtons;
        const juce::Rectangle<int> standInUserArea { 0, 0, 1440, 900 };

        const juce::Identifier contentUsesAppSkinId { "quelvoraDialogContentUsesAppSkin" };
        const juce::Identifier dialogTooltipId { "quelvoraDialogTooltip" };

        /** The user area of the display holding the window, else under the mouse, else the primary. */
        std::optional<juce::Rectangle<int>> userAreaFor (juce::Component& window)
        {
            const auto& displays = juce::Desktop::getInstance().getDisplays();
            const auto* display = displays.getDisplayForRect (window.getScreenBounds(), false);

            if (display == nullptr)
                display = displays.getDisplayForPoint (juce::Desktop::getMousePosition(), false);

            if (display == nullptr)
                display = displays.getPrimaryDisplay();

            return display != nullptr ? std::optional (display->userArea) : std::nullopt;
        }

        // Searches the descendants at every depth, but does not test the component it is given.
        bool treeHasTooltipWindow (juce::Component& component)
        {
            for (auto* child : component.getChildren())
                if (dynamic_cast<juce::TooltipWindow*> (child) != nullptr || treeHasTooltipWindow (*child))
                    return true;

            return false;
        }

        draggablepopup::WindowMemory* installWindowMemory (juce::DialogWindow& window)
        {
            auto& properties = window.getProperties();
            // The pointer is kept as an integer property of the window; 0 means that nothing has
            // been installed yet. A repeated call returns the existing object and adds no second
            // set of listeners.
            const auto address = (juce::int64) properties.getWithDefault (draggablepopup::WindowMemory::propertyId, 0);

            if (address != 0)
                return reinterpret_cast<draggablepopup::WindowMemory*> ((juce::pointer_sized_int) address);

            auto* memory = new draggablepopup::WindowMemory (window);
            properties.set (draggablepopup::WindowMemory::propertyId,
                            (juce::int64) reinterpret_cast<juce::pointer_sized_int> (memory));

            // The whole window stays on screen.
            if (auto* constrainer = window.getConstrainer())
                constrainer->setMinimumOnscreenAmounts (65536, 65536, 65536, 65536);

            // The memory drags the window by its own title bar instead of the framework.
            if (! window.isUsingNativeTitleBar() && window.getTitleBarArea().getHeight() > 0)
                window.setDraggable (false);

            // The false limits this to mouse events on the window itself; clicks on its children
            // are not reported to the memory.
            window.addMouseListener (memory, false);
            window.addComponentListener (memory);
            return memory;
        }

        void restoreRememberedPlace (juce::DialogWindow& window, draggablepopup::WindowMemory& memory)
        {
            const auto& places = draggablepopup::sessionPlaces();
            const auto found = places.find (draggablepopup::windowKey (window));

            if (found == places.end())
                return;

            // The memory already listens to the window, so the setBounds below calls back into it.
            // The flag is raised for that time and then put back to its former value, not simply
            // cleared, so that a suspension already in force survives.
            const auto wasSuspended = memory.suspended;
            memory.suspended = true;

            // Only the position is remembered; the current size is kept. Clamping covers a place
            // that no longer suits the present display or size.
            const auto bounds = draggablepopup::clampToDisplay (window.getBounds().withPosition (found->second));

            if (bounds != window.getBounds())
                window.setBounds (bounds);

            memory.suspended = wasSuspended;
        }
    }

    DialogLimits dialogLimitsFor (int width, int height, std::optional<juce::Rectangle<int>> userArea)
    {
        DialogLimits limits;
        limits.userArea = userArea.value_or (standInUserArea);
        // On a 1440 x 900 area the maximum is 1344 x 788. On an area 400 wide, 400 - 96 = 304 is
        // raised to 360.
        limits.maximumWidth = juce::jmax (limits.userArea.getWidth() - maximumWidthMargin, floorMaximumWidth);
        limits.maximumHeight = juce::jmax (limits.userArea.getHeight() - maximumHeightMargin, floorMaximumHeight);
        // The initial size becomes the minimum, so the user can enlarge the dialog but not shrink
        // it below its design. With a maximum of 1344 x 788, a 300 x 1000 window gets the minimum
        // 320 x 788.
        limits.minimumWidth = juce::jmin (juce::jmax (width, floorMinimumWidth), limits.maximumWidth);
        limits.minimumHeight = juce::jmin (juce::jmax (height, floorMinimumHeight), limits.maximumHeight);
        return limits;
    }

    std::optional<juce::Rectangle<int>> oversizeBoundsFor (int width, int height, const DialogLimits& limits)
    {
        const auto& area = limits.userArea;

        // Both tests are needed: on a 1440-wide area, 1400 is under 1440 - 24 = 1416 yet above the
        // maximum of 1344, so it does not fit.
        if (width < area.getWidth() - fitMargin && height < area.getHeight() - fitMargin
            && width <= limits.maximumWidth && height <= limits.maximumHeight)
            return std::nullopt;

        const auto newWidth = juce::jlimit (limits.minimumWidth, limits.maximumWidth, width);
        const auto newHeight = juce::jlimit (limits.minimumHeight, limits.maximumHeight, height);
        // A 1420 x 500 window on a 1440 x 900 area at the origin becomes 1344 x 500 at x = (1440 -
        // 1344) / 2 = 48 and y = (900 - 500) / 2 = 200.
        return juce::Rectangle<int> (area.getX() + (area.getWidth() - newWidth) / 2,
                                     area.getY() + (area.getHeight() - newHeight) / 2, newWidth, newHeight);
    }

    void configureDialogWindow (juce::DialogWindow& window, bool resizable, int titleBarHeight)
    {
        DialogTransportKeys::attach (window);

        const auto limits = dialogLimitsFor (window.getWidth(), window.getHeight(), userAreaFor (window));

        applyThemedTitleBar (window, titleBarHeight, allWindowButtons);

        // This also installs the framework's default constrainer when the window has none, which
        // installWindowMemory later adjusts, and it applies the limits to the current bounds at
        // once.
        window.setResizeLimits (limits.minimumWidth, limits.minimumHeight, limits.maximumWidth, limits.maximumHeight);
        window.setResizable (resizable, false);

        // The size is read again because the calls above may have changed it.
        if (const auto bounds = oversizeBoundsFor (window.getWidth(), window.getHeight(), limits))
            window.setBounds (*bounds);

        auto* memory = installWindowMemory (window);
        restoreRememberedPlace (window, *memory);

        window.getProperties().set (popupglass::propertyId(), true);
    }

    void applyThemedTitleBar (juce::DocumentWindow& window, int titleBarHeight, int requiredButtons)
    {
        window.setUsingNativeTitleBar (false);

        // The content keeps the look it had before the window takes the dialog look.
        auto& defaultLook = juce::LookAndFeel::getDefaultLookAndFeel();

        if (auto* content = window.getContentComponent())
        {
            // A content component without a look of its own inherits the window's, and would
            // change with it below. It is therefore pinned to the default look first; content that
            // already differs from the window is left alone, as is everything when the default is
            // the dialog look itself.
            if (&content->getLookAndFeel() == &window.getLookAndFeel()
                && &defaultLook != &sharedDialogWindowLookAndFeel())
            {
                content->setLookAndFeel (&defaultLook);
                content->getProperties().set (contentUsesAppSkinId, true);
            }
        }

        window.setLookAndFeel (&sharedDialogWindowLookAndFeel());
        window.setTitleBarHeight (juce::jmax (titleBarHeight, smallestTitleBar));
        window.setTitleBarButtonsRequired (requiredButtons, false);

        // The property is needed besides the search: without content the tooltip window stands
        // outside this window's tree, and a second call would otherwise create another owner.
        if (treeHasTooltipWindow (window) || window.getProperties().contains (dialogTooltipId))
            return;

        window.getProperties().set (dialogTooltipId, true);
        // Nobody else holds this pointer; the owner frees itself in componentBeingDeleted, so it
        // must be registered as a listener.
        auto* owner = new DialogTooltipOwner (window.getContentComponent());
        window.addComponentListener (owner);
    }

    //==============================================================================
    DialogTooltipOwner::DialogTooltipOwner (juce::Component* content)
        : tooltipWindow (content, tipDelayMs)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        tooltipWindow.setLookAndFeel (&juce::LookAndFeel::getDefaultLookAndFeel());
    }

    void DialogTooltipOwner::componentBeingDeleted (juce::Component& window)
    {
        // The listener is removed while the window can still be used, and the look is released
        // before the tooltip window goes. The deletion must stay last, since no member may be
        // touched after it.
        window.removeComponentListener (this);
        tooltipWindow.setLookAndFeel (nullptr);
        delete this;
    }
}
