/** The identity badge of a tool window: a themed rounded square with a two-colour emblem chosen by a
    kind, drawn from line art on a 24-unit grid. No instances, no state; reads the theme on every call. */
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

struct QuelvoraToolIdentity
{
    /** The emblems; the numbers are the interface. Values above 10 draw the emblem of kind 0. */
    enum Kind : std::int32_t
    {
        faders = 0,
        stepGrid = 1,
        panelSteps = 2,
        clipRows = 3,
        signalChain = 4,    ///< the plug-in scanner
        waveOverClips = 5,
        speechBubble = 6,
        beamedNotes = 7,
        gauge = 8,
        splitter = 9,
        waveIntoBars = 10
    };

    /** Draws the badge, a square as large as the area allows, centred in it. */
    static void draw (juce::Graphics&, juce::Rectangle<float> area, Kind kind);

    QuelvoraToolIdentity() = delete;
};
