/*
 * Checks the popup glass without a window on screen: first the pure calculations of settings and
 * layer, then drawing, capturing and moving with components that are never shown. The fixture
 * empties the process-wide lists around each test and holds the clock still, so start times can be
 * compared exactly. Drawing goes to recording contexts, which lets a test prove that nothing was
 * painted. The later tests put entries straight into the cache or call the move watcher directly,
 * where a real window would do so by being captured or moved.
 */
#include "tests/painters/PopupGlassSupport.h"
#include "tests/support/RecordingGraphicsContext.h"

#include <memory>
#include <optional>

namespace
{
    using namespace quelvora::popupglass;
    using quelvora::test::RecordingGraphicsContext;

    // Paints one opaque colour, so a differing pixel in a captured picture can only come from the
    // capture's own scaling and blurring.
    struct UniformSource : juce::Component
    {
        explicit UniformSource (juce::Colour c) : colour (c) { setOpaque (true); }
        void paint (juce::Graphics& g) override { g.fillAll (colour); }
        juce::Colour colour;
    };

    TEST (PopupGlassSettings, TheGlassTestAndSurfaceOpacity)
    {
        struct Case
        {
            float glassOpacity, blur;
            bool on;
            float opacity;
        };

        // The rows fit one rule: the surface opacity is the smaller of the clamped glass opacity
        // and 1 - strength / 4. Blur 0.006 gives 1 - 0.0015 = 0.9985. With 0.6 and blur 0.1 the
        // second value is 0.975, so 0.6 stays. The two are not multiplied.
        const Case cases[] = {
            { 1.0f, 0.0f, false, 1.0f },      // the initial values
            { 1.0f, 0.005f, false, 0.99875f }, // at the threshold: off
            { 1.0f, 0.006f, true, 0.9985f },
            { 1.0f, 3.0f, true, 0.75f },      // the strength is clamped to 1
            { 0.2f, 0.5f, true, 0.35f },      // the glass opacity is clamped to 0.35
            { 0.6f, 0.1f, true, 0.6f },
            { 1.0f, -1.0f, false, 1.0f },     // a negative blur counts as off
            { 0.5f, 0.0f, false, 0.5f },      // opacity alone does not make glass
        };

        for (const auto& c : cases)
        {
            const auto s = glassSettings (c.glassOpacity, c.blur);
            EXPECT_EQ (s.on, c.on) << c.glassOpacity << " / " << c.blur;
            EXPECT_NEAR (s.surfaceOpacity, c.opacity, 1e-6f) << c.glassOpacity << " / " << c.blur;
        }
    }

    TEST (PopupGlassLayer, FrostAndFadeChooseTheAlphaAndTheColourUnderThePicture)
    {
        // Three different colours, so the result shows which of them was chosen.
        const auto fill = juce::Colours::red, average = juce::Colours::green, previous = juce::Colours::blue;
        detail::Glass glass;
        glass.averageColour = average;
        glass.previousColour = previous;

        struct Case
        {
            bool moving;
            double frostStart, fadeStart;
            float alpha;
            juce::Colour colour;
        };

        const double now = 1000;
        // A start of 0 means that no animation runs. The fade in lasts 180 ms, so 90 ms give 0.5;
        // the frost lasts 100 ms, so 40 ms leave 0.6. A start that lies ahead holds the animation
        // at its first value: 0 for the fade, 1 for the frost.
        const Case cases[] = {
            { false, 0, 0, 1.0f, fill },             // settled
            { false, 0, now - 90, 0.5f, previous },  // half faded in
            { false, 0, now + 10, 0.0f, previous },  // a fade that has not begun
            { false, 0, now - 200, 1.0f, fill },     // a fade that is over
            { true, 0, 0, 0.0f, average },           // frosted
            { true, now - 40, 0, 0.6f, average },    // frosting
            { true, now + 5, 0, 1.0f, fill },
            { true, now - 150, 0, 0.0f, average },
        };

        for (const auto& c : cases)
        {
            // One glass serves all the rows, so each row sets all three fields and nothing carries
            // over from the row before.
            glass.moving = c.moving;
            glass.frostStartMs = c.frostStart;
            glass.fadeStartMs = c.fadeStart;
            const auto layer = detail::backdropLayer (glass, now, fill);
            EXPECT_NEAR (layer.alpha, c.alpha, 1e-6f) << c.moving << " " << c.frostStart << " " << c.fadeStart;
            EXPECT_EQ (layer.colour, c.colour) << c.moving << " " << c.frostStart << " " << c.fadeStart;
        }
    }

    using PopupGlass = quelvora::test::PopupGlassTest;

    // The glass is left off, while the hook does name a source. What keeps everything inert is
    // therefore the appearance setting and not a lack of something to capture.
    TEST_F (PopupGlass, IsInertWithTheInitialAppearance)
    {
        UniformSource source (juce::Colours::white);
        juce::Component popup;
        source.setBounds (0, 0, 300, 200);
        popup.setBounds (10, 10, 50, 50);
        backdropSourceHook() = [&source] { return &source; };

        RecordingGraphicsContext context;
        juce::Graphics g (context);
        juce::Path shape;
        shape.addRectangle (0, 0, 50, 50);

        EXPECT_EQ (drawBackdrop (g, &popup, shape, juce::Colours::grey), 1.0f);
        // With the glass off, a null component is accepted and gives the same answer.
        EXPECT_EQ (drawBackdrop (g, nullptr, shape, juce::Colours::grey), 1.0f);
        EXPECT_EQ (drawWindowBackdrop (g, popup, {}), 1.0f);
        captureFor (popup);

        EXPECT_TRUE (context.calls().empty()) << context.describe();
        EXPECT_TRUE (detail::contextSurfaces().empty());
        EXPECT_TRUE (detail::cache().empty());
        EXPECT_TRUE (detail::pending().empty());
        EXPECT_TRUE (detail::moveWatcher().watched.empty());
    }

    // The glass is on but no hook is set, so there is nothing to show behind the window and both
    // painters answer 1.
    TEST_F (PopupGlass, WithoutASourceTheWindowBackdropRecordsOpacityOneForEachContext)
    {
        switchGlassOn();
        juce::Component window;
        window.setBounds (0, 0, 100, 100);
        juce::Path shape;
        shape.addRectangle (0, 0, 100, 100);

        // The contexts stay alive until the test ends. Entries are told apart by the context's
        // address, and a freed one could be given out again and pass for a context seen before.
        std::vector<std::unique_ptr<RecordingGraphicsContext>> contexts;
        for (int i = 0; i < 17; ++i)
        {
            auto& context = *contexts.emplace_back (std::make_unique<RecordingGraphicsContext>());
            juce::Graphics g (context);
            EXPECT_EQ (drawWindowBackdrop (g, window, {}), 1.0f);
            EXPECT_EQ (drawBackdrop (g, &window, shape, juce::Colours::grey), 1.0f);
            EXPECT_TRUE (context.draws().empty());
        }

        // At most 16 contexts, the oldest dropped first.
        const auto& surfaces = detail::contextSurfaces();
        // Seventeen contexts went in, so number 0 was dropped and number 1 is now the oldest.
        ASSERT_EQ (surfaces.size(), 16u);
        EXPECT_EQ (surfaces.front().context, contexts[1].get());
        EXPECT_EQ (surfaces.back().context, contexts[16].get());
        EXPECT_EQ (surfaces.back().opacity, 1.0f);

        // A context seen before keeps its one entry.
        juce::Graphics again (*contexts[16]);
        drawWindowBackdrop (again, window, {});
        EXPECT_EQ (surfaces.size(), 16u);

        // While a capture paints, nothing is recorded.
        detail::contextSurfaces().clear();
        // The flag is process-wide; the fixture's TearDown() clears it again, even if a check here
        // fails.
        detail::capturing() = true;
        EXPECT_EQ (drawWindowBackdrop (again, window, {}), 1.0f);
        EXPECT_TRUE (detail::contextSurfaces().empty());
    }

    TEST_F (PopupGlass, AUniformBackdropStaysUniformThroughTheReductionAndBlur)
    {
        const auto colour = juce::Colour (0xff3a6ea5);
        UniformSource source (colour);
        source.setBounds (0, 0, 200, 100);

        for (const auto strength : { 0.0f, 0.5f, 1.0f })
        {
            juce::Rectangle<int> captured;
            juce::Colour average;
            // The request reaches from -20 to 80 across and from -20 to 60 down. Clipped to the
            // source it leaves 80 x 60, and a quarter of that is 20 x 15.
            const auto image = captureBackdrop (source, { -20, -20, 100, 80 }, strength, captured, &average);

            ASSERT_TRUE (image.isValid());
            EXPECT_EQ (captured, juce::Rectangle<int> (0, 0, 80, 60)); // the part that lies on the source
            // Blurred pictures are made at a quarter of the logical size.
            EXPECT_EQ (image.getBounds(), strength > 0 ? juce::Rectangle<int> (0, 0, 20, 15) : juce::Rectangle<int> (0, 0, 80, 60));
            // The framework's reduction rounds by a step or two at the picture's edges (and the blur
            // spreads that a little); nothing of another colour comes in.
            const auto near = [colour] (juce::Colour c)
            {
                return std::abs (c.getRed() - colour.getRed()) <= 3 && std::abs (c.getGreen() - colour.getGreen()) <= 3
                    && std::abs (c.getBlue() - colour.getBlue()) <= 3 && c.getAlpha() >= 252;
            };
            // The average is held to the same tolerance at each strength, while the pixels must
            // match exactly at strength 0, where the picture is neither reduced nor blurred.
            EXPECT_TRUE (near (average)) << average.toString();

            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    ASSERT_TRUE (strength > 0 ? near (image.getPixelAt (x, y)) : image.getPixelAt (x, y) == colour)
                        << x << ", " << y << " at strength " << strength << ": " << image.getPixelAt (x, y).toString();
        }
    }

    TEST_F (PopupGlass, ACaptureOffTheSourceOrTooLargeGivesNoPictureAndLeavesTheOutputs)
    {
        UniformSource source (juce::Colours::white);
        source.setBounds (0, 0, 200, 100);
        UniformSource huge (juce::Colours::white);
        huge.setBounds (0, 0, 3000, 2000);

        // Values that no capture here would produce, so a failed call that wrote to its outputs
        // would show.
        const juce::Rectangle<int> untouched (1, 2, 3, 4);
        auto captured = untouched;
        auto average = juce::Colours::pink;

        EXPECT_FALSE (captureBackdrop (source, { 500, 500, 50, 50 }, 0.5f, captured, &average).isValid());
        // The size limit applies to the part that would be captured: 3000 pixels across is
        // refused, although the request lies wholly on the source.
        EXPECT_FALSE (captureBackdrop (huge, { 0, 0, 3000, 2000 }, 0.5f, captured, &average).isValid());
        EXPECT_EQ (captured, untouched);
        EXPECT_EQ (average, juce::Colours::pink);

        EXPECT_TRUE (captureBackdrop (huge, { 0, 0, 2048, 2048 }, 0.5f, captured, nullptr).isValid()); // 2048 x 2000 fits
    }

    // The fade in raises the visibility over 180 ms and the frost lowers it over 100 ms. To avoid
    // a jump, the frost must start as if it had already run down to the visibility the fade had
    // reached: (1 - visibility) x 100 ms back.
    TEST_F (PopupGlass, AFadeInInterruptedByAMoveContinuesAsAFrostFromTheSameVisibility)
    {
        switchGlassOn();
        juce::Component popup;

        struct Case
        {
            double fadeProgress;
            bool animate;
            std::optional<double> frostFromNow; // none: no frost animation (fully frosted)
        };

        // At progress 0 or below nothing is visible yet, so there is nothing to frost away and the
        // start stays 0. Progress 1.2 counts as fully visible, which puts the start at now.
        const Case cases[] = {
            { 0.4, true, -60.0 },        // 40 % visible: the frost starts 60 ms back, at 40 %
            { 0.4, false, std::nullopt }, // a move of the source frosts at once
            { 1.2, true, 0.0 },          // a finished fade: a fresh frost from now
            { -0.1, true, std::nullopt },
            { 0.0, true, std::nullopt },
        };

        for (const auto& c : cases)
        {
            detail::cache().clear();
            detail::Glass glass;
            glass.component = &popup;
            glass.image = juce::Image (juce::Image::ARGB, 4, 4, true);
            // Turns progress into a start time: 0.4 means that the fade began 72 ms ago.
            glass.fadeStartMs = now - c.fadeProgress * 180;
            detail::cache().push_back (glass);

            detail::moveWatcher().beginMove (popup, c.animate);

            const auto& moved = detail::cache().front();
            EXPECT_TRUE (moved.moving);
            // The fade is ended by the move, so only the frost decides the visibility from here
            // on.
            EXPECT_EQ (moved.fadeStartMs, 0);
            EXPECT_EQ (moved.lastMoveMs, now);
            const auto expected = c.frostFromNow ? now + *c.frostFromNow : 0.0;
            EXPECT_DOUBLE_EQ (moved.frostStartMs, expected) << c.fadeProgress << (c.animate ? " animated" : "");
        }

        // 40 % visible when the move came, and falling from there.
        detail::cache().front().frostStartMs = now - 60;
        // Reuses the entry left by the last case with a start set by hand. After 60 of 100 ms 0.4
        // is left, and 30 ms later 0.1.
        EXPECT_NEAR (detail::backdropLayer (detail::cache().front(), now, {}).alpha, 0.4f, 1e-5f);
        EXPECT_NEAR (detail::backdropLayer (detail::cache().front(), now + 30, {}).alpha, 0.1f, 1e-5f);
    }
}
