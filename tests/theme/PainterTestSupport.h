/** The fixture of the design painter tests: a recording graphics context with a juce::Graphics on it,
    the theme and appearance put back after each test, the control outline depth back at 0, and small
    readers of what was recorded. */
#pragma once

#include "tests/support/RecordingGraphicsContext.h"
#include "tests/theme/ThemeTestSupport.h"

#include "theme/AppearanceRuntimeState.h"
#include "theme/QuelvoraDesign.h"

#include <gtest/gtest.h>

namespace quelvora::test
{
    constexpr int darkTheme = 127;
    constexpr int lightTheme = 62;

    using Kind = RecordedCall::Kind;

    class PainterTest : public ::testing::Test
    {
    protected:
        ThemeStateGuard guard;
        RecordingGraphicsContext context;
        juce::Graphics g { context };

        PainterTest() { useTheme (darkTheme); }
        ~PainterTest() override { QuelvoraDesign::controlOutlineDepth() = 0; }

        void useTheme (int index)
        {
            ASSERT_TRUE (ThemeManager::instance().setCurrentThemeByIndex (index, false));
            ThemeManager::instance().resetEffectivePalette (false);
        }

        static AppearanceRuntimeState& appearance() { return quelvora::appearanceRuntimeState(); }
        static QuelvoraDesign::AppearanceProfile profile() { return QuelvoraDesign::appearanceProfile(); }
        static const QuelvoraThemePalette& palette() { return ThemeManager::instance().effectivePalette; }
        static juce::Colour role (QuelvoraDesign::ColourRole r) { return QuelvoraDesign::colour (r); }

        /** Effects at full level with the profile's values equal to the record's (no reduced-level scaling). */
        static void fullEffects()
        {
            auto& s = appearance();
            s.materialEffects = true;
            s.effectLevel = 1;
            s.materialIntensity = 1.0f;
        }

        std::vector<RecordedCall> draws() const { return context.draws(); }
        std::vector<RecordedCall> paths() const { return context.callsOf (Kind::fillPath); }
        std::vector<RecordedCall> images() const { return context.callsOf (Kind::drawImage); }
        std::vector<RecordedCall> halos() const { return context.callsOf (Kind::clipToImageAlpha); }

        /** The fills whose paint is a gradient, in order. */
        std::vector<RecordedCall> gradientFills() const
        {
            std::vector<RecordedCall> result;
            for (const auto& call : context.draws())
                if (call.gradient() != nullptr)
                    result.push_back (call);
            return result;
        }

        /** The fills whose paint is a tiled image (the grain textures), in order. */
        std::vector<RecordedCall> textureFills() const
        {
            std::vector<RecordedCall> result;
            for (const auto& call : context.draws())
                if (call.fill.isTiledImage())
                    result.push_back (call);
            return result;
        }
    };

    //==============================================================================
    inline void expectRectNear (juce::Rectangle<float> actual, juce::Rectangle<float> expected, float tolerance = 0.001f)
    {
        EXPECT_NEAR (actual.getX(), expected.getX(), tolerance) << actual.toString() << " vs " << expected.toString();
        EXPECT_NEAR (actual.getY(), expected.getY(), tolerance) << actual.toString() << " vs " << expected.toString();
        EXPECT_NEAR (actual.getWidth(), expected.getWidth(), tolerance) << actual.toString() << " vs " << expected.toString();
        EXPECT_NEAR (actual.getHeight(), expected.getHeight(), tolerance) << actual.toString() << " vs " << expected.toString();
    }

    inline void expectPointNear (juce::Point<float> actual, juce::Point<float> expected, float tolerance = 0.001f)
    {
        EXPECT_NEAR (actual.x, expected.x, tolerance) << actual.toString() << " vs " << expected.toString();
        EXPECT_NEAR (actual.y, expected.y, tolerance) << actual.toString() << " vs " << expected.toString();
    }

    /** True when two paths have the same elements at the same points, to the given accuracy. */
    inline bool pathsNear (const juce::Path& a, const juce::Path& b, float tolerance = 0.001f)
    {
        juce::Path::Iterator i (a), j (b);

        for (;;)
        {
            const auto moreA = i.next(), moreB = j.next();

            if (moreA != moreB)
                return false;
            if (! moreA)
                return true;
            if (i.elementType != j.elementType)
                return false;

            const float pa[] = { i.x1, i.y1, i.x2, i.y2, i.x3, i.y3 }, pb[] = { j.x1, j.y1, j.x2, j.y2, j.x3, j.y3 };
            for (size_t n = 0; n < 6; ++n)
                if (std::abs (pa[n] - pb[n]) > tolerance)
                    return false;
        }
    }

    /** True when the recorded path is the rounded rectangle of its own bounds with this corner radius. */
    inline bool isRoundedRect (const RecordedCall& call, float cornerRadius)
    {
        juce::Path expected;
        const auto r = call.path.getBounds();
        expected.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), cornerRadius, cornerRadius);
        return pathsNear (call.path, expected);
    }

    /** The outline a stroke of this width with round joints and ends gives the source path. */
    inline juce::Path roundStroked (const juce::Path& source, float width)
    {
        juce::Path stroke;
        juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (stroke, source);
        return stroke;
    }

    /** Expects the recorded fill to be the round-ended stroke of width w along the source path
        (compared by the outline's bounds, to float accuracy). */
    inline void expectRoundStroke (const RecordedCall& call, const juce::Path& source, float width, float tolerance = 0.001f)
    {
        EXPECT_EQ (call.kind, Kind::fillPath);
        expectRectNear (call.area, roundStroked (source, width).getBounds(), tolerance);
    }

    inline std::string argb (juce::Colour c) { return c.toDisplayString (true).toStdString(); }
}
