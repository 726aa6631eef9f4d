/** Frosted glass behind popups, tooltips, call-out boxes, message boxes and dialog windows: a blurred,
    reduced picture of the window behind (the backdrop source) is captured per glass component, cached,
    and painted behind the component's surface, which the caller then paints with reduced opacity.

    While a glass window is dragged its picture fades to the picture's flat average colour (frost); once
    the window has rested a fresh picture is captured and fades in over the previous average colour.

    The glass is switched by the appearance state's glass opacity and blur strength, and the backdrop
    source is named by backdropSourceHook(). While the blur strength stays at its initial 0 or the hook
    is empty, every entry point returns opacity 1 at once and nothing is captured.

    Message thread only: deferred work goes through MessageManager::callAsync and
    Timer::callAfterDelay, holding safe pointers.
*/
#pragma once

#include "theme/PopupGlassContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace quelvora::popupglass
{
    //==============================================================================
    /** Paints the glass picture of the component inside shape (component coordinates) over fill, the
        caller's surface colour, and returns the opacity the caller must paint its surface with (1: nothing
        was painted, paint the surface opaque). A null component is allowed. */
    float drawBackdrop (juce::Graphics& g, juce::Component* component, const juce::Path& shape, juce::Colour fill);

    /** Paints the glass picture of the component's top-level window over the whole context and returns
        the surface opacity; origin is where the context's (0, 0) lies in the component. Records the
        result for the context in detail::contextSurfaces(). */
    float drawWindowBackdrop (juce::Graphics& g, juce::Component& component, juce::Point<int> origin);

    /** Queues one capture for the component: through the message queue when the delay is below 1 ms,
        else after the delay. A component with a capture already queued is not queued again. */
    void requestCapture (juce::Component& component, int delayMs);

    /** Captures and caches the picture of the backdrop behind the component now. */
    void captureFor (juce::Component& component);

    /** Paints the part of source under the screen area into a blurred image; sets capturedArea to the
        screen area actually covered and, when averageColour is not null, the picture's mean colour.
        Invalid (outputs untouched) when the area misses the source or would need too many pixels. */
    juce::Image captureBackdrop (juce::Component& source, juce::Rectangle<int> screenArea, float strength,
                                 juce::Rectangle<int>& capturedArea, juce::Colour* averageColour);

    /** Names the backdrop source; empty unless an embedding application assigns it. */
    std::function<juce::Component*()>& backdropSourceHook();

    /** The bool window property quelvoraPopupGlass: the window asks for the glass backdrop. */
    const juce::Identifier& propertyId();

    //==============================================================================
    /** The settings derived from the appearance state, read afresh at every call. */
    struct GlassSettings
    {
        float strength = 0.0f;       ///< the blur strength clamped to 0..1
        float surfaceOpacity = 1.0f; ///< the opacity callers paint their surface with
        bool on = false;             ///< the glass test
    };

    GlassSettings glassSettings (float glassOpacity, float blurStrength);
    GlassSettings currentGlassSettings();

    namespace detail
    {
        //==============================================================================
        /** One cached picture. */
        struct Glass
        {
            juce::Component::SafePointer<juce::Component> component;
            juce::Rectangle<int> captureArea;     ///< screen area the picture covers
            float strength = -1.0f;               ///< strength at capture time; -1 in a fresh record
            juce::Image image;                    ///< the blurred picture; invalid when none
            double capturedAtMs = 0;
            bool moving = false;
            double lastMoveMs = 0;
            juce::Colour averageColour;
            juce::Rectangle<int> componentBounds; ///< the component's screen bounds when last placed
            juce::Rectangle<int> sourceBounds;    ///< the source's screen bounds at capture time
            double fadeStartMs = 0;               ///< start of a new picture's fade-in; 0 = none
            double frostStartMs = 0;              ///< start of the frost; 0 = none (fully frosted while moving)
            juce::Colour previousColour;          ///< the previous picture's average, under a fading-in picture
        };

        /** What to paint for a glass at a moment: the picture's alpha and the colour under it. */
        struct BackdropLayer
        {
            float alpha = 1.0f;
            juce::Colour colour;
        };

        BackdropLayer backdropLayer (const Glass& glass, double nowMs, juce::Colour fill);

        /** Listens to every glass component and backdrop source: moves frost the picture, rests
            re-capture it, and tooltips, call-outs and menus that stay within their picture keep it. */
        class MoveWatcher : public juce::ComponentListener
        {
        public:
            ~MoveWatcher() override;
            void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
            void componentBeingDeleted (juce::Component& component) override;

            void beginMove (juce::Component& component, bool animate);
            bool settleInPlace (juce::Component& component);

            /** Starts listening to the component unless it already does. */
            void watch (juce::Component& component);

            std::vector<juce::Component*> watched;
        };

        using SafeComponents = std::vector<juce::Component::SafePointer<juce::Component>>;

        std::vector<Glass>& cache();                 ///< oldest first, at most maximumGlasses
        SafeComponents& pending();                   ///< components with a capture queued
        SafeComponents& resting();                   ///< components with a rest check queued
        SafeComponents& trackedWindows();            ///< popup-menu windows, kept by the main look-and-feel
        MoveWatcher& moveWatcher();

        constexpr size_t maximumGlasses = 6;
        constexpr size_t maximumContextSurfaces = 16; ///< of contextSurfaces(), oldest dropped first

        /** The component's record, after dropping every record whose component is gone. */
        std::vector<Glass>::iterator findGlass (const juce::Component* component);

        /** The glass to draw for the component now, queuing a capture when its record is missing, stale
            or outdated by a move; null when there is no picture to draw. */
        Glass* currentGlass (juce::Component& component, juce::Component& source);

        /** Repaints the component and all its children that keep a cached image or sit on the desktop. */
        void repaintWithCaches (juce::Component& component);
        void scheduleRest (juce::Component& component, int delayMs);
        void animateFade (juce::Component& component);
        void animateFrost (juce::Component& component);
    }
}
