/*
 * Gives popup windows a frosted backdrop made from the content of the source window behind them.
 * The draw functions ask currentGlass for the cached picture, which also starts watching for moves
 * and requests a capture when one is needed; the capture runs later, stores its result in the
 * cache and repaints the popup. A move turns the picture into its average colour, and once the
 * window rests, restCheck captures again and fades the new picture in. The cache, the lists of
 * pending captures and rest checks, and the capturing flag are shared by all of these steps. An
 * opacity of 1.0 returned from drawing means there is no glass.
 */
#include "painters/PopupGlass.h"

#include "painters/AnimationClock.h"
#include "painters/BoxBlur.h"
#include "theme/AppearanceRuntimeState.h"
#include "app/UntilShutdown.h"

#include <algorithm>
#include <cmath>

namespace quelvora::popupglass
{
    namespace
    {
        // Serves two tests: at or below this strength glassSettings switches the glass off and
        // captureBackdrop skips the blur.
        constexpr float glassOffBelowBlur = 0.005f;
        constexpr float opaqueFrom = 0.999f;
        constexpr float lowestGlassOpacity = 0.35f;
        constexpr float opacityPerStrength = 0.25f;
        constexpr int captureMarginPx = 48;          ///< the picture reaches this far beyond the component
        // Equals 2048 by 2048 pixels, counted after scaling.
        constexpr int maximumCapturePixels = 4'194'304;
        constexpr float maximumCaptureScale = 4.0f;
        constexpr int blurReduction = 4;             ///< the blur runs on a picture of a quarter of the logical size
        constexpr int blurPasses = 3;
        constexpr int averageSamplesPerSide = 32;
        constexpr int movedRecaptureDelayMs = 260;   ///< a picture outdated by a move is re-captured this late
        constexpr int restDelayMs = 260;             ///< a moved window counts as resting this long after its last move
        // Slightly less than restDelayMs, so a check that fires 260 ms after the last move finds
        // the window at rest and need not be scheduled again.
        constexpr double stillMovingMs = 250;
        constexpr int shortestRestRecheckMs = 20;
        constexpr double settleRecaptureMs = 120;    ///< a settling popup is re-captured at most this often
        constexpr int animationStepMs = 16;
        constexpr double fadeInMs = 180;
        constexpr double frostMs = 100;

        using namespace detail;

        juce::Component* backdropSource()
        {
            const auto& hook = backdropSourceHook();
            return hook ? hook() : nullptr;
        }

        bool hasCacheOrIsWindow (juce::Component& component)
        {
            // Both kinds keep pixels of their own, which a repaint of the parent does not renew.
            return component.getCachedComponentImage() != nullptr || component.isOnDesktop();
        }

        void repaintChildrenWithCaches (juce::Component& component)
        {
            for (auto* child : component.getChildren())
                repaintWithCaches (*child);
        }

        // Removes the given component and every entry whose component has been deleted. With
        // nullptr it clears out the deleted ones alone.
        void dropDeadAnd (SafeComponents& list, const juce::Component* component)
        {
            list.erase (std::remove_if (list.begin(), list.end(), [component] (const auto& entry)
                                        { return entry == nullptr || entry.getComponent() == component; }),
                        list.end());
        }

        bool contains (const SafeComponents& list, const juce::Component* component)
        {
            return std::any_of (list.begin(), list.end(), [component] (const auto& entry) { return entry.getComponent() == component; });
        }

        /** Restores the capturing flag however the painting of a capture ends. */
        struct ScopedCapturing
        {
            // The earlier value is saved, not assumed to be false, so a nested scope does not end
            // the outer one's capture.
            ScopedCapturing() : saved (capturing()) { capturing() = true; }
            ~ScopedCapturing() { capturing() = saved; }
            const bool saved;
        };

        void restCheck (juce::Component& component)
        {
            const auto now = chrome::animationTimeMs();
            auto glass = findGlass (&component);

            if (glass != cache().end() && glass->moving && now - glass->lastMoveMs < stillMovingMs)
            {
                // Moves made after the check was scheduled push the rest back: with the last move
                // 100 ms ago, the next check comes in 160 ms. The lower limit of 20 ms keeps the
                // checks from following each other too closely.
                scheduleRest (component, juce::jmax (shortestRestRecheckMs, restDelayMs - (int) (now - glass->lastMoveMs)));
                return;
            }

            if (glass == cache().end())
                return;

            // Both values are read before the glass is reset. The fade-in needs them, as it starts
            // from the average colour that the frosted popup was showing.
            const auto hadPicture = glass->moving && glass->image.isValid();
            const auto previous = glass->averageColour;

            // captureFor refuses a moving glass, so the flag must be cleared first. The image is
            // dropped as well, so that a refused capture does not leave the outdated picture in
            // use.
            glass->moving = false;
            glass->fadeStartMs = 0;
            glass->frostStartMs = 0;
            glass->image = {};

            juce::Component::SafePointer<juce::Component> safe (&component);
            captureFor (component);

            if (! hadPicture || safe == nullptr)
                return;

            // The capture may have changed the cache vector, so the earlier iterator is no longer
            // valid and the glass is looked up again.
            const auto fresh = findGlass (&component);
            if (fresh == cache().end() || ! fresh->image.isValid())
            {
                // Without a new picture the popup still shows the frost, and this repaint replaces
                // it.
                component.repaint();
                return;
            }

            fresh->previousColour = previous;
            fresh->fadeStartMs = chrome::animationTimeMs();
            animateFade (component);
        }

        /** One step of a fade-in or a frost; the glass test says whether it still applies. */
        template <typename StillRunning>
        void animationStep (juce::Component::SafePointer<juce::Component> safe, double Glass::* start, double durationMs,
                            StillRunning stillRunning, void (*next) (juce::Component&))
        {
            auto* component = safe.getComponent();
            if (component == nullptr)
                return;

            const auto glass = findGlass (component);
            // A start time of 0 means that the animation was cancelled or has ended. beginMove
            // relies on this: by clearing the start time it stops a chain of steps that is already
            // scheduled.
            if (glass == cache().end() || ! stillRunning (*glass) || (*glass).*start <= 0)
                return;

            if (hasCacheOrIsWindow (*component))
                component->repaint();

            repaintChildrenWithCaches (*component);

            // The repaint is requested before the end is tested, so the last step is also followed
            // by a paint. That paint finds the start time at 0 and draws the finished state.
            const auto t = (chrome::animationTimeMs() - (*glass).*start) / durationMs;
            if (t < 1.0)
                next (*component);
            else
                (*glass).*start = 0;
        }
    }

    //==============================================================================
    GlassSettings glassSettings (float glassOpacity, float blurStrength)
    {
        GlassSettings settings;
        settings.strength = juce::jlimit (0.0f, 1.0f, blurStrength);
        // Stronger blur caps the opacity so that the picture stays visible: at strength 0.6 the
        // cap is 0.85, which lowers an opacity of 0.9 to 0.85. An opacity of 0.2 is first raised
        // to 0.35.
        settings.surfaceOpacity = juce::jmin (juce::jlimit (lowestGlassOpacity, 1.0f, glassOpacity),
                                              1.0f - opacityPerStrength * settings.strength);
        settings.on = blurStrength > glassOffBelowBlur && settings.surfaceOpacity < opaqueFrom;
        return settings;
    }

    GlassSettings currentGlassSettings()
    {
        const auto& state = appearanceRuntimeState();
        return glassSettings (state.glassOpacity, state.glassBlur);
    }

    std::function<juce::Component*()>& backdropSourceHook()
    {
        // The hook is empty until it is set; backdropSource then yields null and the surfaces are
        // drawn without glass.
        static std::function<juce::Component*()> hook;
        return hook;
    }

    const juce::Identifier& propertyId()
    {
        static const juce::Identifier id ("quelvoraPopupGlass");
        return id;
    }

    //==============================================================================
    juce::Image captureBackdrop (juce::Component& source, juce::Rectangle<int> screenArea, float strength,
                                 juce::Rectangle<int>& capturedArea, juce::Colour* averageColour)
    {
        // The area is clipped to the source, so a popup that lies wholly beside the window gives
        // an empty area and no picture.
        const auto local = source.getLocalArea (nullptr, screenArea).getIntersection (source.getLocalBounds());
        if (local.isEmpty())
            return {};

        auto scale = source.getDesktopScaleFactor();
        if (auto* peer = source.getPeer())
            scale *= (float) peer->getPlatformScaleFactor();
        scale = juce::jlimit (1.0f, maximumCaptureScale, scale);

        const auto width = juce::jmax (1, (int) std::ceil ((float) local.getWidth() * scale));
        const auto height = juce::jmax (1, (int) std::ceil ((float) local.getHeight() * scale));
        // The cast comes before the multiplication so that the product of two large sides cannot
        // overflow an int.
        if ((juce::int64) width * height > maximumCapturePixels)
            return {};

        juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            // The translation applies first and the scale second: with the area starting at (100,
            // 50) and a scale of 2, the source point (110, 60) lands on pixel (20, 20).
            g.addTransform (juce::AffineTransform::translation ((float) -local.getX(), (float) -local.getY()).scaled (scale));
            // The second argument ignores the source's own alpha level, so a window that is itself
            // faded is still captured at full strength.
            source.paintEntireComponent (g, true);
        }

        if (strength > glassOffBelowBlur)
        {
            // The target size is a quarter of the logical size, not of the pixel size: a 400 by
            // 300 area captured at scale 2 shrinks from 800 by 600 to 100 by 75. This makes the
            // blur cheap and its reach independent of the display scale.
            image = image.rescaled (juce::jmax (1, local.getWidth() / blurReduction), juce::jmax (1, local.getHeight() / blurReduction),
                                    juce::Graphics::mediumResamplingQuality);
            // The radius counts reduced pixels: strength 0.6 gives 4, which spans about 16 logical
            // pixels, and strength 1 gives 6.
            const auto radius = juce::roundToInt (5.0f * strength + 1.0f);
            if (radius > 0 && image.isValid())
                boxBlur (image, radius, blurPasses);
        }

        // Set on success alone; after an early return the caller's rectangle is unchanged.
        capturedArea = source.localAreaToGlobal (local);

        if (averageColour != nullptr)
        {
            // The average is sampled on a coarse grid. An image 100 wide gives a step of 3, starts
            // at 1 and takes 33 samples per row; an image narrower than 32 uses a step of 1.
            const auto stepX = juce::jmax (1, image.getWidth() / averageSamplesPerSide);
            const auto stepY = juce::jmax (1, image.getHeight() / averageSamplesPerSide);
            float red = 0, green = 0, blue = 0;
            int samples = 0;

            for (int y = stepY / 2; y < image.getHeight(); y += stepY)
                for (int x = stepX / 2; x < image.getWidth(); x += stepX)
                {
                    const auto pixel = image.getPixelAt (x, y);
                    red += pixel.getFloatRed();
                    green += pixel.getFloatGreen();
                    blue += pixel.getFloatBlue();
                    ++samples;
                }

            if (samples > 0)
                *averageColour = juce::Colour::fromFloatRGBA (red / (float) samples, green / (float) samples, blue / (float) samples, 1.0f);
        }

        // The picture is painted and blurred as a software image, then converted to the platform's
        // own type for drawing.
        return juce::NativeImageType().convert (image);
    }

    void captureFor (juce::Component& component)
    {
        const auto settings = currentGlassSettings();
        if (capturing() || ! settings.on || ! component.isOnDesktop() || ! component.isShowing())
            return;

        // While the window moves, a picture would be outdated at once; restCheck takes the next
        // one.
        if (const auto glass = findGlass (&component); glass != cache().end() && glass->moving)
            return;

        auto* source = backdropSource();
        // A component inside the source has the real content behind it and needs no picture. The
        // source cannot serve as its own backdrop either.
        if (source == nullptr || source == &component || ! source->isShowing() || source->isParentOf (&component))
            return;

        // The margin lets a popup move a little without a new capture: one of 200 by 100 asks for
        // 296 by 196.
        const auto area = component.getScreenBounds().expanded (captureMarginPx);
        juce::Component::SafePointer<juce::Component> safe (&component);
        juce::Rectangle<int> captured;
        juce::Colour average;
        juce::Image image;
        {
            const ScopedCapturing scope;
            image = captureBackdrop (*source, area, settings.strength, captured, &average);
        }

        // Painting the source runs the paint code of its whole component tree, so the popup is
        // checked again and its glass is looked up after the capture, not before.
        if (safe == nullptr)
            return;

        auto glass = findGlass (&component);
        if (glass == cache().end())
        {
            // New glasses are added at the back, so the first one has been in the cache longest.
            if (cache().size() >= maximumGlasses)
                cache().erase (cache().begin());

            Glass fresh;
            fresh.component = &component;
            cache().push_back (fresh);
            glass = std::prev (cache().end());
        }

        glass->image = image;
        // A failed capture is recorded too, with the area that was asked for and the current
        // strength. currentGlass then sees a glass without a picture and does not request another
        // on every paint.
        glass->captureArea = image.isValid() ? captured : area;
        glass->strength = settings.strength;
        glass->capturedAtMs = chrome::animationTimeMs();
        glass->averageColour = average;
        glass->componentBounds = component.getScreenBounds();
        glass->sourceBounds = source->getScreenBounds();

        if (image.isValid())
            component.repaint();
    }

    void requestCapture (juce::Component& component, int delayMs)
    {
        auto& queued = pending();
        dropDeadAnd (queued, nullptr);

        // One request per component is enough. A later call is dropped even if it asks for a
        // shorter delay.
        if (contains (queued, &component))
            return;

        queued.emplace_back (&component);
        juce::Component::SafePointer<juce::Component> safe (&component);

        auto callback = [safe]
        {
            // The component leaves the list before the capture runs, so a paint that follows can
            // queue a new request.
            dropDeadAnd (pending(), safe.getComponent());
            if (auto* c = safe.getComponent())
                captureFor (*c);
        };

        // Even without a delay the capture goes through the message queue, because currentGlass
        // asks for it in the middle of a paint.
        if (delayMs < 1)
            juce::MessageManager::callAsync (std::move (callback));
        else
            juce::Timer::callAfterDelay (delayMs, std::move (callback));
    }

    //==============================================================================
    float drawBackdrop (juce::Graphics& g, juce::Component* component, const juce::Path& shape, juce::Colour fill)
    {
        const auto settings = currentGlassSettings();
        if (! settings.on)
            return 1.0f;

        auto* source = backdropSource();
        // During a capture the surfaces are drawn plain, so no glass picture ends up inside
        // another one.
        if (component == nullptr || capturing() || source == nullptr || source == component || ! source->isShowing())
            return 1.0f;

        // On the source window itself, the real window content is behind the surface.
        if (source->isParentOf (component))
            return settings.surfaceOpacity;

        auto* glass = component->isOnDesktop() ? currentGlass (*component, *source) : nullptr;
        if (glass == nullptr)
            return 1.0f;

        const auto layer = backdropLayer (*glass, chrome::animationTimeMs(), fill);
        const juce::Graphics::ScopedSaveState saved (g);

        // An opaque component promises to fill all of its pixels, so it is not clipped to the
        // shape and also gets the fillAll below. Any other component leaves the corners outside
        // the shape untouched.
        if (! component->isOpaque())
            g.reduceClipRegion (shape);

        g.setColour (layer.colour);
        g.fillPath (shape);
        if (component->isOpaque())
            g.fillAll (layer.colour);

        if (layer.alpha > 0.0f)
        {
            g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
            g.setOpacity (layer.alpha);
            // The captured screen area is converted to the popup's coordinates, which keeps the
            // picture lined up with the window behind. For a popup at (500, 300) and a capture
            // starting at (452, 252), it is drawn from (-48, -48).
            g.drawImage (glass->image, component->getLocalArea (nullptr, glass->captureArea).toFloat(),
                         juce::RectanglePlacement::stretchToFit);
        }

        return settings.surfaceOpacity;
    }

    float drawWindowBackdrop (juce::Graphics& g, juce::Component& component, juce::Point<int> origin)
    {
        const auto settings = currentGlassSettings();
        if (! settings.on || capturing())
            return 1.0f;

        auto result = 1.0f;
        auto* top = component.getTopLevelComponent();
        auto* source = backdropSource();

        if (top != nullptr && source != nullptr && source != top && source->isShowing() && top->isOnDesktop())
        {
            // The glass belongs to the top-level window, while the component may be a child that
            // paints just its own part of the picture.
            if (auto* glass = currentGlass (*top, *source))
            {
                const auto layer = backdropLayer (*glass, chrome::animationTimeMs(), {});

                // At full alpha the picture covers everything and the layer's colour is the
                // transparent fill passed above, so the fill is skipped.
                if (layer.alpha < 1.0f)
                    g.fillAll (layer.colour);

                if (layer.alpha > 0.0f)
                {
                    const juce::Graphics::ScopedSaveState saved (g);
                    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
                    g.setOpacity (layer.alpha);
                    // Subtracting the origin suits a graphics context whose zero point lies at
                    // that point of the component.
                    g.drawImage (glass->image, component.getLocalArea (nullptr, glass->captureArea).translated (-origin.x, -origin.y).toFloat(),
                                 juce::RectanglePlacement::stretchToFit);
                }

                result = settings.surfaceOpacity;
            }
        }

        auto& surfaces = contextSurfaces();
        const auto* context = &g.getInternalContext();
        const auto known = std::find_if (surfaces.begin(), surfaces.end(), [context] (const auto& s) { return s.context == context; });

        if (known != surfaces.end())
        {
            // A later context can have the same address as an earlier one, so a known entry takes
            // the new opacity.
            known->opacity = result;
        }
        else
        {
            if (surfaces.size() >= maximumContextSurfaces)
                surfaces.erase (surfaces.begin());
            surfaces.push_back ({ context, result });
        }

        return result;
    }

    //==============================================================================
    namespace detail
    {
        BackdropLayer backdropLayer (const Glass& glass, double nowMs, juce::Colour fill)
        {
            if (glass.moving)
            {
                // A moving glass without a frost start is fully frosted: the average colour with
                // no picture.
                if (glass.frostStartMs <= 0)
                    return { 0.0f, glass.averageColour };

                const auto t = (float) ((nowMs - glass.frostStartMs) / frostMs);
                if (t < 0.0f)
                    return { 1.0f, fill };
                if (t > 1.0f)
                    return { 0.0f, glass.averageColour };

                // The picture fades out over 100 ms: 25 ms after the start t is 0.25 and the
                // picture is drawn at 0.75 over the average colour.
                const auto alpha = 1.0f - t;
                return { alpha, alpha == 1.0f ? fill : glass.averageColour };
            }

            if (glass.fadeStartMs <= 0)
                return { 1.0f, fill };

            const auto t = (float) ((nowMs - glass.fadeStartMs) / fadeInMs);
            if (t < 0.0f)
                return { 0.0f, glass.previousColour };
            if (t > 1.0f)
                return { 1.0f, fill };

            // The reverse of the frost, over 180 ms: after 45 ms the new picture is drawn at 0.25
            // over the colour shown before.
            return { t, t == 1.0f ? fill : glass.previousColour };
        }

        std::vector<Glass>& cache() { return UntilShutdown<std::vector<Glass>>::get(); }

        SafeComponents& pending()
        {
            static SafeComponents list;
            return list;
        }

        SafeComponents& resting()
        {
            static SafeComponents list;
            return list;
        }

        SafeComponents& trackedWindows()
        {
            static SafeComponents list;
            return list;
        }

        MoveWatcher& moveWatcher()
        {
            static MoveWatcher watcher;
            return watcher;
        }

        std::vector<Glass>::iterator findGlass (const juce::Component* component)
        {
            // Each lookup first erases glasses whose component has been deleted. This can
            // invalidate iterators and pointers from an earlier lookup, so do not hold them across
            // another call. A null component then matches nothing.
            auto& glasses = cache();
            glasses.erase (std::remove_if (glasses.begin(), glasses.end(), [] (const Glass& g) { return g.component == nullptr; }),
                           glasses.end());
            return std::find_if (glasses.begin(), glasses.end(), [component] (const Glass& g) { return g.component.getComponent() == component; });
        }

        Glass* currentGlass (juce::Component& component, juce::Component& source)
        {
            // Called on every paint; watch ignores a component that it already knows.
            auto& watcher = moveWatcher();
            watcher.watch (component);
            watcher.watch (source);

            const auto found = findGlass (&component);
            auto* glass = found != cache().end() ? &*found : nullptr;

            // During a move the old picture is handed out for the frost, and nothing is requested
            // because restCheck will capture again.
            if (glass != nullptr && glass->moving)
                return glass->image.isValid() ? glass : nullptr;

            // A changed blur strength makes the picture unusable, and the branch below requests a
            // new one without delay.
            const auto usable = glass != nullptr && glass->strength == currentGlassSettings().strength;
            const auto hasPicture = usable && glass->image.isValid();

            if (usable)
            {
                const auto overlap = component.getScreenBounds().getIntersection (source.getScreenBounds());
                const auto moved = component.getScreenBounds() != glass->componentBounds || source.getScreenBounds() != glass->sourceBounds;

                // A move alone does not outdate the picture. With a capture reaching from 452 to
                // 748, a popup 200 wide can go from 500 to 530, but at 560 it ends at 760 and
                // needs a new one. The overlap is compared because the capture was clipped to the
                // source as well. A picture that can still be shown allows the longer delay.
                if (moved && ! overlap.isEmpty() && ! glass->captureArea.contains (overlap))
                    requestCapture (component, hasPicture ? movedRecaptureDelayMs : 0);
            }
            else
            {
                requestCapture (component, 0);
            }

            return hasPicture ? glass : nullptr;
        }

        // Walks the whole tree, since a child with a cached image would otherwise go on showing
        // the old backdrop.
        void repaintWithCaches (juce::Component& component)
        {
            if (hasCacheOrIsWindow (component))
                component.repaint();

            repaintChildrenWithCaches (component);
        }

        void scheduleRest (juce::Component& component, int delayMs)
        {
            auto& list = resting();
            dropDeadAnd (list, nullptr);

            // One check per component is kept waiting. Further moves merely update lastMoveMs, and
            // restCheck works out from it whether to wait longer.
            if (contains (list, &component))
                return;

            list.emplace_back (&component);
            juce::Component::SafePointer<juce::Component> safe (&component);

            juce::Timer::callAfterDelay (delayMs, [safe]
            {
                // Taken off the list before restCheck runs, which may have to schedule the
                // component again.
                dropDeadAnd (resting(), safe.getComponent());
                if (auto* c = safe.getComponent())
                    restCheck (*c);
            });
        }

        void animateFade (juce::Component& component)
        {
            juce::Component::SafePointer<juce::Component> safe (&component);
            juce::Timer::callAfterDelay (animationStepMs, [safe]
            {
                // Each step schedules the next through animateFade, and a glass that starts to
                // move ends the chain.
                animationStep (safe, &Glass::fadeStartMs, fadeInMs, [] (const Glass& g) { return ! g.moving; }, &animateFade);
            });
        }

        void animateFrost (juce::Component& component)
        {
            juce::Component::SafePointer<juce::Component> safe (&component);
            juce::Timer::callAfterDelay (animationStepMs, [safe]
            {
                animationStep (safe, &Glass::frostStartMs, frostMs, [] (const Glass& g) { return g.moving; }, &animateFrost);
            });
        }

        //==============================================================================
        MoveWatcher::~MoveWatcher()
        {
            // The pointers in the list still refer to living components, because
            // componentBeingDeleted takes out those that go.
            for (auto* component : watched)
                component->removeComponentListener (this);
        }

        void MoveWatcher::watch (juce::Component& component)
        {
            if (std::find (watched.begin(), watched.end(), &component) != watched.end())
                return;

            component.addComponentListener (this);
            watched.push_back (&component);
        }

        void MoveWatcher::componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized)
        {
            if (! (wasMoved || wasResized) || ! component.isOnDesktop() || ! currentGlassSettings().on)
                return;

            if (&component == backdropSource())
            {
                // Moving the source outdates every picture at once; they frost without animation.
                SafeComponents glassComponents;
                // The components are gathered first because beginMove calls findGlass, which can
                // erase from the cache during the loop.
                for (const auto& glass : cache())
                    if (glass.component != nullptr)
                        glassComponents.push_back (glass.component);

                for (const auto& each : glassComponents)
                    if (auto* c = each.getComponent())
                        beginMove (*c, false);

                return;
            }

            // These windows tend to jump to a new place instead of being dragged, so a frost is
            // avoided when the picture can be kept or renewed at once.
            const auto settles = dynamic_cast<juce::TooltipWindow*> (&component) != nullptr
                              || dynamic_cast<juce::CallOutBox*> (&component) != nullptr
                              || contains (trackedWindows(), &component);

            if (settles && settleInPlace (component))
                return;

            beginMove (component, true);
        }

        bool MoveWatcher::settleInPlace (juce::Component& component)
        {
            const auto glass = findGlass (&component);
            auto* source = backdropSource();

            if (glass == cache().end() || glass->moving || source == nullptr || ! source->isShowing())
                return false;

            const auto overlap = component.getScreenBounds().getIntersection (source->getScreenBounds());

            if (glass->image.isValid() && source->getScreenBounds() == glass->sourceBounds
                && (overlap.isEmpty() || glass->captureArea.contains (overlap)))
            {
                // The picture still covers the new place. Storing the new bounds keeps
                // currentGlass from treating the popup as moved, and the repaint shows the
                // matching part.
                glass->componentBounds = component.getScreenBounds();
                repaintWithCaches (component);
                return true;
            }

            // A popup that keeps moving would otherwise cause a full capture on each step. Within
            // 120 ms of the last one this returns false, and the caller starts a frost instead.
            if (chrome::animationTimeMs() - glass->capturedAtMs >= settleRecaptureMs)
            {
                glass->image = {};
                captureFor (component);
                repaintWithCaches (component);
                return true;
            }

            return false;
        }

        void MoveWatcher::beginMove (juce::Component& component, bool animate)
        {
            const auto glass = findGlass (&component);
            if (glass == cache().end())
                return;

            const auto now = chrome::animationTimeMs();
            // Updated on each move, not just the first, as restCheck measures the rest from it.
            glass->lastMoveMs = now;

            if (! glass->moving)
            {
                // Read before it is cleared below, since the frost start depends on how far the
                // fade-in had come.
                const auto fadeStart = glass->fadeStartMs;
                glass->moving = true;
                glass->fadeStartMs = 0;

                if (! glass->image.isValid())
                {
                    glass->frostStartMs = 0;
                }
                else if (fadeStart <= 0)
                {
                    // A start time of 0 skips the animation, so the average colour shows at the
                    // next paint.
                    glass->frostStartMs = animate ? now : 0;
                }
                else
                {
                    // A fade-in cut short continues as a frost from the picture's current visibility.
                    const auto t = (now - fadeStart) / fadeInMs;
                    // The start is set back in time so that the visibility does not jump: 45 ms
                    // into a fade the picture stands at 0.25, so the frost starts 75 ms in the
                    // past, where its own alpha is also 0.25.
                    if (t < 0)
                        glass->frostStartMs = 0;
                    else if (t > 1)
                        glass->frostStartMs = animate ? now : 0;
                    else
                        glass->frostStartMs = animate && t > 0 ? now - (1.0 - t) * frostMs : 0;
                }

                if (glass->image.isValid())
                {
                    const auto frosting = glass->frostStartMs > 0;
                    repaintWithCaches (component);
                    if (frosting)
                        animateFrost (component);
                }
            }
            else if (! animate)
            {
                // The popup was already moving when the source moved too, so a frost still running
                // is cut short.
                glass->frostStartMs = 0;
                if (hasCacheOrIsWindow (component))
                    component.repaint();
                repaintChildrenWithCaches (component);
            }

            scheduleRest (component, restDelayMs);
        }

        void MoveWatcher::componentBeingDeleted (juce::Component& component)
        {
            component.removeComponentListener (this);
            // Without this the destructor would call a component that no longer exists.
            watched.erase (std::remove (watched.begin(), watched.end(), &component), watched.end());
        }
    }
}
