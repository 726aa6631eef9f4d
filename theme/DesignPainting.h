/** Small rules shared by the design painters (QuelvoraDesign's drawing primitives): rounding, the
    integer box of a clip test, growing a rectangle, and when outlines may be drawn. Internal to theme/. */
#pragma once

#include "theme/QuelvoraDesign.h"
#include "theme/ThemeManager.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <limits>

namespace quelvora::design
{
    /** v widened to double and rounded to the nearest integer, halves to even. */
    inline double nearest (float v)
    {
        // std::nearbyint follows the default rounding mode, which is to nearest with ties to even.
        return std::nearbyint ((double) v);
    }

    inline int nearestInt (float v)
    {
        constexpr double lowest = (double) std::numeric_limits<int>::min();
        constexpr double highest = (double) std::numeric_limits<int>::max();
        const auto r = nearest (v);
        return std::isnan (r) ? 0 : (int) juce::jlimit (lowest, highest, r);
    }

    /** The smallest integer rectangle that contains r: left and top rounded down, right and bottom up,
        every edge saturated to the int range. */
    inline juce::Rectangle<int> enclosingBox (juce::Rectangle<float> r)
    {
        const auto edge = [] (double v)
        {
            constexpr double lowest = (double) std::numeric_limits<int>::min();
            constexpr double highest = (double) std::numeric_limits<int>::max();
            return std::isnan (v) ? 0 : (int) juce::jlimit (lowest, highest, v);
        };

        const auto left = edge (std::floor ((double) r.getX()));
        const auto top = edge (std::floor ((double) r.getY()));
        const auto right = edge (std::ceil ((double) r.getRight()));
        const auto bottom = edge (std::ceil ((double) r.getBottom()));
        return juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom);
    }

    /** True when the clip region of g meets the integer box around area. */
    inline bool clipMeets (juce::Graphics& g, juce::Rectangle<float> area)
    {
        return g.clipRegionIntersects (enclosingBox (area));
    }

    /** r with d taken off x and y and 2d added to width and height, neither going below 0. */
    inline juce::Rectangle<float> grown (juce::Rectangle<float> r, float d)
    {
        return { r.getX() - d, r.getY() - d, std::max (0.0f, r.getWidth() + 2.0f * d), std::max (0.0f, r.getHeight() + 2.0f * d) };
    }

    /** The rectangle one pixel inside area on every side, never of negative size. */
    inline juce::Rectangle<float> innerRect (juce::Rectangle<float> area)
    {
        return grown (area, -1.0f);
    }

    /** Outer outlines are drawn outside control painters, and inside them only when the profile asks. */
    inline bool outlinesAllowed (const QuelvoraDesign::AppearanceProfile& profile)
    {
        return profile.outlinedControls || QuelvoraDesign::controlOutlineDepth() == 0;
    }

    /** A path holding one rounded rectangle, the same radius on both axes. */
    inline juce::Path roundedRectPath (juce::Rectangle<float> r, float cornerRadius)
    {
        juce::Path p;
        p.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), cornerRadius, cornerRadius);
        return p;
    }

    /** The stroke every design painter uses: curved joints, rounded ends. */
    inline juce::PathStrokeType roundStroke (float width)
    {
        return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    }

    /** The current theme's effective palette. */
    inline const QuelvoraThemePalette& palette() { return ThemeManager::instance().effectivePalette; }
}
