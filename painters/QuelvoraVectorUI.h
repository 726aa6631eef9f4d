/** Eight single-colour line icons drawn from a 24-unit grid into a square. No instances, no state. */
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

struct QuelvoraVectorUI
{
    /** The icons; the numbers are the interface. Values above 7 draw nothing. */
    enum Icon : std::int32_t
    {
        folder = 0,
        levelBars = 1,      ///< an audio file; the dialog title bar
        stackedBars = 2,    ///< a MIDI file
        fourTiles = 3,      ///< a project file
        chip = 4,           ///< an effect plug-in
        keyboard = 5,       ///< an instrument plug-in
        magnifier = 6,      ///< search fields
        document = 7        ///< any other file
    };

    /** Strokes the icon into the largest square of the area, in the colour; never filled. */
    static void drawIcon (juce::Graphics&, juce::Rectangle<float> area, Icon icon, juce::Colour colour);

    QuelvoraVectorUI() = delete;
};
