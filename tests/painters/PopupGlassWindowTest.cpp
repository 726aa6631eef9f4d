/*
 * Runs the popup glass against real windows on an X display and skips the tests where there is
 * none. The fixture shows a source window of one colour; each test shows popups over it, captures
 * or moves them, and reads the resulting cache entry. Two kinds of time are in play: ages and
 * fades follow the test's standing clock, while queued captures and rest checks need the message
 * loop to run. A test therefore moves the clock first and then runs the loop until the state
 * changes.
 */
#include "tests/painters/PopupGlassSupport.h"
#include "tests/support/WindowTestSupport.h"
#include "tests/support/RecordingGraphicsContext.h"
#include "tests/support/X11Window.h"

#include <memory>

namespace
{
    using namespace quelvora::popupglass;
    using quelvora::test::RecordedCall;
    using quelvora::test::RecordingGraphicsContext;
    using quelvora::test::runLoopUntil;

    // The colour can be changed between captures, which makes a new picture distinguishable from
    // an old one.
    struct UniformWindow : juce::Component
    {
        explicit UniformWindow (juce::Colour c) : colour (c) { setOpaque (true); }
        void paint (juce::Graphics& g) override { g.fillAll (colour); }
        juce::Colour colour;
    };

    /** A backdrop source window at (100, 100), 600 x 400, and glass at strength 0.5 (surface opacity
        0.875) with the hook naming the source. */
    class PopupGlassWindow : public quelvora::test::PopupGlassTest
    {
    protected:
        void SetUp() override
        {
            // The base empties the process-wide lists first, so even a skipped test starts and
            // ends with them empty.
            PopupGlassTest::SetUp();
            if (! quelvora::test::x11::displayAvailable())
                GTEST_SKIP() << "no X display";

            switchGlassOn();
            quelvora::test::showOnDesktop (source, { 100, 100, 600, 400 });
            backdropSourceHook() = [this] { return &source; };
        }

        // The fixture owns the popup through a pointer, so the returned reference stays valid when
        // more popups are added.
        juce::Component& popupAt (juce::Rectangle<int> screenBounds)
        {
            auto& popup = *popups.emplace_back (std::make_unique<juce::Component>());
            quelvora::test::showOnDesktop (popup, screenBounds);
            return popup;
        }

        // Call it only for a component that has an entry, and call it again after anything that
        // may add, drop or replace entries instead of keeping the reference.
        static detail::Glass& glassOf (juce::Component& c)
        {
            const auto found = detail::findGlass (&c);
            EXPECT_NE (found, detail::cache().end());
            return *found;
        }

        static juce::Path areaOf (juce::Component& c)
        {
            juce::Path p;
            p.addRectangle (c.getLocalBounds().toFloat());
            return p;
        }

        const juce::Colour sourceColour { 0xff2d5d8a };
        UniformWindow source { sourceColour };
        std::vector<std::unique_ptr<juce::Component>> popups; // deleted before the source
    };

    // The child is part of the source window itself, so it gets the glass's surface opacity but no
    // picture is captured or drawn for it.
    TEST_F (PopupGlassWindow, AComponentOnTheSourceWindowGetsTheSurfaceOpacityWithoutPainting)
    {
        juce::Component child;
        child.setBounds (10, 10, 100, 50);
        source.addAndMakeVisible (child);

        RecordingGraphicsContext context;
        juce::Graphics g (context);
        EXPECT_FLOAT_EQ (drawBackdrop (g, &child, areaOf (child), juce::Colours::grey), 0.875f);
        EXPECT_TRUE (context.draws().empty()) << context.describe();
        EXPECT_TRUE (detail::cache().empty());
    }

    TEST_F (PopupGlassWindow, ACaptureCachesThePictureAroundThePopupAndThePaintersDrawIt)
    {
        auto& popup = popupAt ({ 200, 200, 80, 40 });
        captureFor (popup);

        ASSERT_EQ (detail::cache().size(), 1u);
        const auto& glass = detail::cache().front();
        EXPECT_TRUE (glass.image.isValid());
        // 200 - 48 = 152 on both axes, and the size grows by 96 each way: 80 x 40 becomes 176 x
        // 136.
        EXPECT_EQ (glass.captureArea, juce::Rectangle<int> (152, 152, 176, 136)); // 48 pixels around the popup
        EXPECT_EQ (glass.strength, 0.5f);
        EXPECT_EQ (glass.averageColour, sourceColour);
        EXPECT_EQ (glass.capturedAtMs, now);
        EXPECT_EQ (glass.componentBounds, popup.getScreenBounds());
        EXPECT_EQ (glass.sourceBounds, source.getScreenBounds());

        RecordingGraphicsContext context;
        juce::Graphics g (context);
        EXPECT_FLOAT_EQ (drawBackdrop (g, &popup, areaOf (popup), juce::Colours::red), 0.875f);

        const auto draws = context.draws();
        ASSERT_EQ (draws.size(), 2u) << context.describe();
        EXPECT_EQ (draws[0].kind, RecordedCall::Kind::fillPath);
        EXPECT_EQ (draws[0].colour(), juce::Colours::red); // a settled picture lies on the caller's colour
        EXPECT_EQ (draws[1].kind, RecordedCall::Kind::drawImage);
        EXPECT_EQ (draws[1].opacity, 1.0f);
        // The picture is placed relative to the popup's own corner: 152 - 200 = -48.
        EXPECT_EQ (draws[1].area, juce::Rectangle<float> (-48, -48, 176, 136));

        RecordingGraphicsContext windowContext;
        juce::Graphics wg (windowContext);
        // The point says where in the window the drawing's origin lies, so the picture moves up by
        // those 10 pixels, from -48 to -58. Only the picture is drawn, without a fill beneath it.
        EXPECT_FLOAT_EQ (drawWindowBackdrop (wg, popup, { 0, 10 }), 0.875f);
        const auto windowDraws = windowContext.draws();
        ASSERT_EQ (windowDraws.size(), 1u) << windowContext.describe();
        EXPECT_EQ (windowDraws[0].area, juce::Rectangle<float> (-48, -58, 176, 136));
        ASSERT_EQ (detail::contextSurfaces().size(), 1u);
        EXPECT_FLOAT_EQ (detail::contextSurfaces().front().opacity, 0.875f);

        // Both windows are watched for moves.
        const auto& watched = detail::moveWatcher().watched;
        EXPECT_NE (std::find (watched.begin(), watched.end(), &popup), watched.end());
        EXPECT_NE (std::find (watched.begin(), watched.end(), &source), watched.end());
    }

    // The cache holds six glasses in the order of their capture. The popups lie side by side from
    // 150 to 560, all of them over the source.
    TEST_F (PopupGlassWindow, TheSeventhGlassPushesOutTheFirst)
    {
        for (int i = 0; i < 7; ++i)
            captureFor (popupAt ({ 150 + i * 60, 200, 50, 30 }));

        const auto& cache = detail::cache();
        ASSERT_EQ (cache.size(), 6u);
        EXPECT_EQ (detail::findGlass (popups[0].get()), cache.end());
        for (int i = 1; i < 7; ++i)
            EXPECT_EQ (cache[(size_t) i - 1].component.getComponent(), popups[(size_t) i].get());
    }

    // It is the drawing that notices the changed strength. That paint gets opacity 1 and no
    // picture, and the new capture waits in the queue until the message loop runs.
    TEST_F (PopupGlassWindow, AChangedStrengthDropsThePictureAndQueuesACaptureAtOnce)
    {
        auto& popup = popupAt ({ 200, 200, 80, 40 });
        captureFor (popup);

        switchGlassOn (0.7f);
        RecordingGraphicsContext context;
        juce::Graphics g (context);
        EXPECT_EQ (drawBackdrop (g, &popup, areaOf (popup), juce::Colours::red), 1.0f);
        EXPECT_TRUE (context.draws().empty());
        ASSERT_EQ (detail::pending().size(), 1u);

        ASSERT_TRUE (runLoopUntil ([] { return detail::pending().empty(); }));
        EXPECT_FLOAT_EQ (glassOf (popup).strength, 0.7f);
        EXPECT_TRUE (glassOf (popup).image.isValid());
    }

    TEST_F (PopupGlassWindow, AMenuMovedWithinItsPictureKeepsItAndOneMovedOutFrostsOrIsRecaptured)
    {
        auto& menu = popupAt ({ 200, 200, 80, 40 });
        // Being in this list is what lets the window follow the rules for menus; other windows
        // frost when they move.
        detail::trackedWindows().emplace_back (&menu);
        captureFor (menu);
        detail::currentGlass (menu, source); // starts the move watcher listening
        const auto capturedAt = now;

        now += 50;
        // The moved menu covers 210 to 290 across and 205 to 245 down, still inside the captured
        // 152 to 328 and 152 to 288. The old picture is kept and only the bounds are updated.
        menu.setTopLeftPosition (210, 205);
        EXPECT_FALSE (glassOf (menu).moving);
        EXPECT_EQ (glassOf (menu).componentBounds, juce::Rectangle<int> (210, 205, 80, 40));
        EXPECT_EQ (glassOf (menu).capturedAtMs, capturedAt);

        now += 50; // 100 ms after the capture: too soon for another, so it frosts
        menu.setTopLeftPosition (400, 300);
        EXPECT_TRUE (glassOf (menu).moving);
        EXPECT_EQ (glassOf (menu).frostStartMs, now);

        auto& other = popupAt ({ 200, 350, 80, 40 });
        detail::trackedWindows().emplace_back (&other);
        captureFor (other);
        detail::currentGlass (other, source);
        // 130 ms after its capture this menu may be captured again, so leaving its picture takes a
        // new one at once, around the new place: 450 - 48 = 402 and 150 - 48 = 102.
        now += 130;
        other.setTopLeftPosition (450, 150);
        EXPECT_FALSE (glassOf (other).moving);
        EXPECT_EQ (glassOf (other).capturedAtMs, now);
        EXPECT_EQ (glassOf (other).captureArea, juce::Rectangle<int> (402, 102, 176, 136));
    }

    TEST_F (PopupGlassWindow, ARestAfterTheLastMoveRecapturesAndFadesTheNewPictureIn)
    {
        auto& window = popupAt ({ 200, 200, 120, 80 });
        captureFor (window);
        detail::currentGlass (window, source);
        const auto firstAverage = glassOf (window).averageColour;

        window.setTopLeftPosition (260, 230); // any window other than tooltips, call-outs and menus frosts
        EXPECT_TRUE (glassOf (window).moving);
        EXPECT_EQ (glassOf (window).frostStartMs, now);
        ASSERT_EQ (detail::resting().size(), 1u);

        // No repaint is asked for: the capture paints the source anew, so the next picture has the
        // new colour.
        source.colour = juce::Colours::orange;
        now += 300; // the rest check finds the last move 300 ms back
        // The loop has to run for the rest check to happen, but the check measures the rest by the
        // test's clock, which already stands 300 ms on.
        ASSERT_TRUE (runLoopUntil ([&] { return ! glassOf (window).moving; }));

        const auto& glass = glassOf (window);
        EXPECT_TRUE (glass.image.isValid());
        EXPECT_EQ (glass.averageColour, juce::Colours::orange);
        // The old picture's average is kept as the colour under the new one while that fades in,
        // so the change starts from what was there before.
        EXPECT_EQ (glass.previousColour, firstAverage);
        EXPECT_EQ (glass.fadeStartMs, now);
        // The area follows the window's resting place: 260 - 48 = 212, 230 - 48 = 182, and 120 x
        // 80 grown by 96 each way.
        EXPECT_EQ (glass.captureArea, juce::Rectangle<int> (212, 182, 216, 176));
    }
}
