/*
 * Checks the knob painter, its cached painted body and the key painter by comparing recorded
 * drawing calls with the geometry from detail. A knob is laid out for a socket or without one, and
 * that choice decides both its radii and which cap photograph is drawn; if the cap is missing too,
 * a body painted once per diameter and theme takes its place. The body cache is shared by the
 * whole process, so the fixture empties it around each test. Theme and hidden photographs have to
 * be set before drawing, and context cleared between drawings that are checked separately.
 */
#include "look_and_feel/StudioKnob.h"

#include "look_and_feel/StudioPhotographs.h"
#include "tests/look_and_feel/StudioPhotographsHidden.h"
#include "tests/theme/PainterTestSupport.h"

namespace
{
    using namespace quelvora::studio;
    using namespace quelvora::test;

    // The angles are symmetric about 0, so a value of 0.5 lands on angle 0, which the pointer test
    // expects to be straight up.
    constexpr float start = -2.4f, end = 2.4f;

    class StudioKnob : public PainterTest
    {
    protected:
        // The cache tests count entries from zero, so bodies left by an earlier test would change
        // their results. Clearing again at the end keeps this test's bodies from reaching the next
        // one.
        StudioKnob() { detail::knobBodyCache().clear(); }
        ~StudioKnob() override { detail::knobBodyCache().clear(); }

        static juce::Rectangle<float> square (juce::Point<float> centre, float side)
        {
            return { centre.x - side / 2, centre.y - side / 2, side, side };
        }
    };

    //==============================================================================
    TEST_F (StudioKnob, GeometryOfTheWorkedExamples)
    {
        struct Case
        {
            float side;
            bool socket;
            float track, arc, body;
        };

        // A is the arc radius, T the track width and B the body radius. At R 20 the plain body is
        // 17.6 - 1.2 - 2 = 14.4; the gap stays at 2 although 0.07 R would be 1.4. With a socket
        // the body is divided by 1.17 so that the socket's rim fits between cap and arc: (17.6 -
        // 1.2 - 1.5) / 1.17 is about 12.74.
        const Case cases[] = {
            { 40, false, 2.4f, 17.6f, 14.4f },                        // R 20: B = A - T/2 - 2
            { 40, true, 2.4f, 17.6f, (17.6f - 1.2f - 1.5f) / 1.17f },
            { 200, false, 6.0f, 91.0f, 91.0f - 3.0f - 7.0f },          // R 100: B = A - T/2 - 0.07 R
            { 200, true, 6.0f, 91.0f, (91.0f - 3.0f - 3.0f) / 1.17f },
        };

        for (const auto& c : cases)
        {
            // The area is 30 taller than wide, which shows that the radius follows the shorter
            // side while the centre stays in the middle of the whole area.
            const auto k = detail::knobGeometry ({ 10, 20, c.side, c.side + 30 }, c.socket);
            EXPECT_NEAR (k.radius, c.side / 2, 1.0e-4f);
            EXPECT_NEAR (k.track, c.track, 1.0e-4f) << c.side;
            EXPECT_NEAR (k.arcRadius, c.arc, 1.0e-4f) << c.side;
            EXPECT_NEAR (k.bodyRadius, c.body, 1.0e-4f) << c.side << " socket " << c.socket;
            expectPointNear (k.centre, { 10 + c.side / 2, 20 + (c.side + 30) / 2 });
        }
    }

    TEST_F (StudioKnob, AreasBelowEightPixelsDrawNothing)
    {
        // One short side is enough: the first area is too narrow, the second too low by a tenth of
        // a pixel.
        drawKnob (g, { 0, 0, 7, 100 }, 0.5f, start, end, juce::Colours::red, true, 0, false, false);
        drawKnob (g, { 0, 0, 100, 7.9f }, 0.5f, start, end, juce::Colours::red, true, 0, false, false);
        EXPECT_TRUE (context.calls().empty()) << context.describe();
    }

    TEST_F (StudioKnob, PhotographedCapSitsInItsSocket)
    {
        const juce::Rectangle<float> area (0, 0, 100, 100);
        drawKnob (g, area, 0.7f, start, end, juce::Colours::red, true, 0, false, false);

        const auto k = detail::knobGeometry (area, true);
        const auto drawn = images();
        ASSERT_EQ (drawn.size(), 2u) << context.describe();

        // Cap and socket share one box of 3.2 body radii, so they are requested at the same pixel
        // width and stay aligned. The socket has to be drawn first because the cap lies on top of
        // it.
        const auto pixelWidth = juce::roundToInt (3.2f * k.bodyRadius);
        EXPECT_TRUE (drawn[0].image == scaledPhoto ("overlay_socket.png", pixelWidth));
        EXPECT_FLOAT_EQ (drawn[0].opacity, 0.65f) << "dark theme";
        expectRectNear (drawn[0].area, square (k.centre, 3.2f * k.bodyRadius), 0.01f);

        EXPECT_TRUE (drawn[1].image == scaledPhoto ("knob2_dark.png", pixelWidth));
        EXPECT_FLOAT_EQ (drawn[1].opacity, 1.0f);
        expectRectNear (drawn[1].area, square (k.centre, 3.2f * k.bodyRadius), 0.01f);

        // The theme is read while drawing, so it must change before the next drawKnob. The
        // geometry does not depend on it, which is why pixelWidth can be used again.
        useTheme (lightTheme);
        context.clear();
        drawKnob (g, area, 0.7f, start, end, juce::Colours::red, false, 0, false, false);
        ASSERT_EQ (images().size(), 2u);
        EXPECT_FLOAT_EQ (images()[0].opacity, 0.45f);
        EXPECT_TRUE (images()[1].image == scaledPhoto ("knob2_light.png", pixelWidth));
        EXPECT_FLOAT_EQ (images()[1].opacity, 0.55f) << "a disabled cap is dimmed";
    }

    TEST_F (StudioKnob, MissingPhotographsFallBackToThePlainCapAndThePaintedBody)
    {
        const juce::Rectangle<float> area (0, 0, 100, 100);
        // Without the socket picture the knob falls back to the plain layout, whose body is
        // larger, and to the knob_ photographs in place of the knob2_ ones.
        const auto plain = detail::knobGeometry (area, false);

        {
            const HiddenPhotographs hidden ({ "overlay_socket.png" });
            drawKnob (g, area, 0.3f, start, end, juce::Colours::red, true, 0, false, false);

            ASSERT_EQ (images().size(), 1u) << "no socket";
            EXPECT_TRUE (images()[0].image == scaledPhoto ("knob_dark.png", juce::roundToInt (3.2f * plain.bodyRadius)));
            expectRectNear (images()[0].area, square (plain.centre, 3.2f * plain.bodyRadius), 0.01f);
        }

        context.clear();
        {
            // The earlier guard has ended with its block, so this one wraps the real sources.
            // Leaving out the socket here would bring back the socketed layout with its knob2_
            // cap.
            const HiddenPhotographs hidden ({ "overlay_socket.png", "knob_dark.png", "knob_light.png" });
            drawKnob (g, area, 0.3f, start, end, juce::Colours::red, true, 0, false, false);

            ASSERT_EQ (images().size(), 1u);
            // The body image is half a diameter wider than the body, leaving room for the shadow.
            // With whole numbers d + d / 2 rounds down, while the drawn square is exactly 3 body
            // radii.
            const auto d = juce::roundToInt (2.0f * plain.bodyRadius);
            EXPECT_EQ (images()[0].image.getWidth(), d + d / 2);
            EXPECT_TRUE (images()[0].image == detail::knobBody (2.0f * plain.bodyRadius, look())) << "the cached body";
            expectRectNear (images()[0].area, square (plain.centre, 3.0f * plain.bodyRadius), 0.01f);
        }
    }

    TEST_F (StudioKnob, ValueArcPointerAndRing)
    {
        const juce::Rectangle<float> area (0, 0, 100, 100);
        const auto c = juce::Colour (0xff30c0ff);
        const auto k = detail::knobGeometry (area, true);

        // A bipolar knob at the middle: no value arc, the pointer straight up.
        drawKnob (g, area, 0.5f, start, end, c, true, 0, true, false);
        EXPECT_TRUE (gradientFills().empty()) << context.describe();
        EXPECT_TRUE (halos().empty()) << "no value glow either";
        // With neither focus nor hover no ring follows, so the last draw is the pointer. Its lower
        // end stays more than 0.4 body radii above the centre.
        const auto pointer = draws().back();
        EXPECT_NEAR (pointer.area.getCentreX(), 50.0f, 0.01f);
        EXPECT_LT (pointer.area.getBottom(), 50.0f - 0.4f * k.bodyRadius);

        // Not bipolar at the same value: the gradient arc in the colour, its glow and its tip.
        context.clear();
        drawKnob (g, area, 0.5f, start, end, c, true, 0, false, false);
        ASSERT_EQ (gradientFills().size(), 1u);
        // The last gradient stop carries the value colour. Comparing packed ARGB makes the check
        // exact, alpha included.
        const auto stops = RecordingGraphicsContext::stopsOf (*gradientFills()[0].gradient());
        EXPECT_EQ (argb (stops.back().second), argb (c));
        EXPECT_EQ (halos().size(), 1u);

        // A disabled knob's arc is in the look's dim colour.
        context.clear();
        drawKnob (g, area, 0.5f, start, end, c, false, 0, false, false);
        ASSERT_EQ (gradientFills().size(), 1u);
        EXPECT_EQ (argb (RecordingGraphicsContext::stopsOf (*gradientFills()[0].gradient()).back().second), argb (look().dim));

        struct Ring
        {
            bool focused;
            float hover;
            std::optional<juce::Colour> colour;
        };

        // Focus wins over hover: the second row has full hover and still expects the focus colour.
        // A hover ring fades with the amount, so 0.6 gives an alpha of 0.25 x 0.6 = 0.15, and with
        // neither there is no ring.
        const Ring rings[] = {
            { true, 0.0f, role (QuelvoraDesign::focusOutline).withAlpha (0.85f) },
            { true, 1.0f, role (QuelvoraDesign::focusOutline).withAlpha (0.85f) },
            { false, 0.6f, c.withAlpha (0.25f * 0.6f) },
            { false, 0.0f, {} },
        };

        for (const auto& r : rings)
        {
            context.clear();
            drawKnob (g, area, 0.2f, start, end, c, true, r.hover, false, r.focused);
            const auto last = draws().back();
            const auto ringBounds = square (k.centre, 2.1f * k.bodyRadius);

            if (r.colour)
            {
                EXPECT_EQ (argb (last.colour()), argb (*r.colour)) << r.focused << " " << r.hover;
                // A stroke lies half inside and half outside its path, so the recorded bounds
                // exceed the ring's diameter by one full stroke width: 1.4 for focus, 1 for hover.
                EXPECT_NEAR (last.area.getWidth(), ringBounds.getWidth() + (r.focused ? 1.4f : 1.0f), 0.05f);
            }
            else
            {
                EXPECT_LT (last.area.getWidth(), ringBounds.getWidth() / 2) << "the pointer is the last thing drawn";
            }
        }
    }

    //==============================================================================
    TEST_F (StudioKnob, KnobBodyImagesAreCachedPerDiameterAndTheme)
    {
        const auto l = look();
        // Diameters are rounded to whole pixels before the lookup, so 7.6 and 8.4 both become 8
        // and share one image.
        const auto small = detail::knobBody (7.6f, l);
        EXPECT_EQ (small.getWidth(), 12) << "d = 8, e = 8 + 4";
        EXPECT_EQ (small.getHeight(), 12);
        EXPECT_TRUE (detail::knobBody (8.4f, l) == small) << "the same diameter hits the cache";

        // Diameters 9 to 104 add 96 bodies to the one of 8 pixels. The last of them is added while
        // the cache holds 96 and nothing is dropped, so 96 entries are still within the limit.
        for (int d = 9; d <= 104; ++d)
            detail::knobBody ((float) d, l);
        ASSERT_EQ (detail::knobBodyCache().size(), 97u);

        detail::knobBody (50.0f, l);
        EXPECT_EQ (detail::knobBodyCache().size(), 97u) << "a hit never empties the cache";

        // This miss finds 97 entries, so the whole cache is emptied and just the new body remains.
        // Images already handed out stay usable, because a juce::Image shares ownership of its
        // pixels.
        detail::knobBody (300.0f, l);
        EXPECT_EQ (detail::knobBodyCache().size(), 1u) << "the next miss empties it first";
    }

    TEST_F (StudioKnob, PanelAltIsPartOfTheBodyKey)
    {
        const auto before = detail::knobBodyKey (40);
        const auto body = detail::knobBody (40.0f, look());

        // The palette is changed in place through a reference, so the next look() and the next key
        // see it at once.
        auto& palette = ThemeManager::instance().effectivePalette;
        palette.panelAlt = palette.panelAlt.brighter (0.5f);

        EXPECT_NE (detail::knobBodyKey (40), before);
        EXPECT_FALSE (detail::knobBody (40.0f, look()) == body) << "a theme differing only in panelAlt gets its own body";

        // The palette is copied after the change, so the expected key holds the brightened
        // panelAlt. A colour that affects the painted body but is absent from the key would let
        // one theme be served another theme's image.
        const auto p = palette;
        const auto hex = [] (juce::Colour c) { return juce::String::toHexString ((int) c.getARGB()); };
        EXPECT_EQ (detail::knobBodyKey (40), "40:" + hex (p.panel) + ":" + hex (p.panelAlt) + ":" + hex (p.accent) + ":"
                                                 + hex (p.bg) + ":D");
    }

    TEST_F (StudioKnob, PaintedBodyLayers)
    {
        const juce::Rectangle<float> area (10, 10, 40, 40);
        detail::paintKnobBody (g, area, look());

        const auto all = draws();
        ASSERT_EQ (all.size(), 6u + 5u) << "six shadow discs, body, face, sheen, two rims (dark theme)\n" << context.describe();
        // The discs run from the largest to the smallest, with radius (1 + 0.22 n / 6) x 20: 24.4
        // for n = 6 and about 20.73 for n = 1. Their centre is moved from (30, 30) by 2 to the
        // right and 3.6 down, which is 0.1 and 0.18 of the radius.
        expectRectNear (all[0].area, square ({ 32, 33.6f }, 2.0f * 1.22f * 20.0f));     // n = 6
        expectRectNear (all[5].area, square ({ 32, 33.6f }, 2.0f * (0.22f / 6 + 1) * 20.0f)); // n = 1
        expectRectNear (all[6].area, area);
        expectRectNear (all[7].area, square ({ 30, 30 }, 2.0f * 0.84f * 20.0f));

        useTheme (lightTheme);
        // Without clearing, the 11 calls of the dark body would be added to the 12 counted here.
        context.clear();
        detail::paintKnobBody (g, area, look());
        EXPECT_EQ (draws().size(), 12u) << "the light look adds a white under-disc";
    }

    //==============================================================================
    TEST_F (StudioKnob, KeyCornerDepthAndShadows)
    {
        struct Case
        {
            juce::Rectangle<float> area;
            float corner;
            bool rounded;
            float expectedCorner;
            bool shadows;
        };

        // With rounded set, the corner is the larger of the given one and 0.36 of the face height,
        // then limited to half the face's shorter side. The last row shows the order: the face is
        // 1.8 high, 0.36 x 1.8 = 0.648 loses to the given 1, and the limit cuts that to 0.9.
        const Case cases[] = {
            { { 0, 0, 80, 30 }, 4.0f, true, 0.36f * 27.0f, true },   // depth 3: face 77 x 27
            { { 0, 0, 80, 30 }, 20.0f, true, 13.5f, true },          // limited by half the face height
            { { 0, 0, 80, 30 }, 4.0f, false, 4.0f, true },
            { { 0, 0, 6, 30 }, 5.0f, false, 1.5f, true },            // limited by half the face width
            { { 0, 0, 40, 2 }, 1.0f, true, 0.9f, false },            // depth 0.2: no shadows
        };

        for (const auto& c : cases)
        {
            context.clear();
            drawKey (g, c.area, juce::Colours::orange, false, false, 0, true, false, c.corner, c.rounded);

            EXPECT_EQ (! halos().empty(), c.shadows) << c.area.toString();

            // The depth is a tenth of the key's height, at most 3. The face gives it up in both
            // directions but keeps its top at 0, so the key's side shows below it: a height of 30
            // leaves a face of 27.
            const auto o = juce::jlimit (0.0f, 3.0f, 0.1f * c.area.getHeight());
            const auto face = paths().front();
            expectRectNear (face.area, { o / 2, 0, c.area.getWidth() - o, c.area.getHeight() - o });
            EXPECT_TRUE (isRoundedRect (face, c.expectedCorner)) << c.area.toString() << " corner " << c.corner;
        }
    }

    TEST_F (StudioKnob, KeyStatesOnTop)
    {
        const juce::Rectangle<float> area (0, 0, 80, 30);

        drawKey (g, area, juce::Colours::orange, true, false, 0, true, false, 4, true);
        // One halo is the key's shadow and the other the glow, so the count would be 1 for an
        // unlit key.
        EXPECT_EQ (halos().size(), 2u) << "a lit key adds its coloured glow";

        context.clear();
        drawKey (g, area, juce::Colours::orange, false, false, 0, false, true, 4, true);
        EXPECT_TRUE (halos().empty()) << "disabled keys cast no shadow";
        const auto all = draws();
        // Guards the index below: with fewer than two calls size() - 2 would wrap round to a huge
        // number.
        ASSERT_GE (all.size(), 2u);
        // A disabled key is veiled with the body colour after everything else but the focus ring,
        // so the ring keeps its full strength.
        EXPECT_EQ (argb (all[all.size() - 2].colour()), argb (look().body.withAlpha (0.45f)));
        EXPECT_EQ (argb (all.back().colour()), argb (role (QuelvoraDesign::focusOutline)));
    }
}
