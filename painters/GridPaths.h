/** Path building shared by the chrome glyphs, the tool identity emblems and the vector icons.
    Internal to dialogs/. */
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <initializer_list>

namespace quelvora::gridpaths
{
    inline void line (juce::Path& p, float x1, float y1, float x2, float y2)
    {
        p.startNewSubPath (x1, y1);
        p.lineTo (x2, y2);
    }

    /** One sub-path through the points, closed when asked. */
    template <typename Points>
    void poly (juce::Path& p, const Points& points, bool closed)
    {
        bool first = true;
        for (const auto& q : points)
        {
            if (first)
                p.startNewSubPath (q);
            else
                p.lineTo (q);
            first = false;
        }

        if (closed)
            p.closeSubPath();
    }

    inline void poly (juce::Path& p, std::initializer_list<juce::Point<float>> points, bool closed)
    {
        poly<std::initializer_list<juce::Point<float>>> (p, points, closed);
    }

    inline void rrect (juce::Path& p, float x, float y, float w, float h, float corner)
    {
        p.addRoundedRectangle (x, y, w, h, corner);
    }

    inline juce::PathStrokeType roundStroke (float width)
    {
        return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    }
}
