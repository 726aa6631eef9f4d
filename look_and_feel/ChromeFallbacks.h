/** The two chrome painters the knob look-and-feel draws with: the power-switch toggle and the line
    icons. The definitions in ChromeFallbacks.cpp are weak: the chrome library's own definitions, where
    they are linked in, take their place. */
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quelvora::chrome
{
    /** A power-switch toggle in area: body, outline and the power symbol (only the symbol when
        symbolOnly is set); hover is 0..1. Nothing when the area is under 6 pixels either way. */
    void drawPowerToggle (juce::Graphics& g, juce::Rectangle<float> area, bool on, juce::Colour colour, float hover,
                          bool pressed, bool symbolOnly);
}

/** Single-colour line icons on a 24-unit grid, stroked into a square. */
struct QuelvoraVectorUI
{
    /** Icons by number; only the number is the interface. Values above 7 draw nothing. */
    enum Icon : int
    {
        folderIcon = 0,
        levelBarsIcon = 1,
        stackedBarsIcon = 2,
        tilesIcon = 3,
        chipIcon = 4,
        keyboardIcon = 5,
        magnifierIcon = 6,
        documentIcon = 7
    };

    static void drawIcon (juce::Graphics& g, juce::Rectangle<float> area, Icon icon, juce::Colour colour);

    QuelvoraVectorUI() = delete;
};
