/** Stateless painters shared by windows and look-and-feels: 37 line glyphs, the recessed embedded well,
    the power-switch toggle, the engraved one-line title and the pill badge. Each reads the current theme
    on every call and draws into the context it is given. Message thread only.
*/
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace quelvora::chrome
{
    /** The line glyphs. The numbers are the interface: callers store and pass them. Values above 36
        are accepted and draw nothing. */
    enum Glyph : std::int32_t
    {
        glyphMonitor = 0,
        glyphCompass = 1,
        glyphPerson = 2,
        glyphSparkles = 3,
        glyphBox = 4,
        glyphStarOutline = 5,
        glyphFolderStar = 6,
        glyphDrum = 7,
        glyphKeyboard = 8,
        glyphMicrophone = 9,
        glyphCircularArrow = 10,
        glyphLightning = 11,
        glyphMagicWand = 12,
        glyphRingDots = 13,
        glyphBarDot = 14,
        glyphFolderFilled = 15,
        glyphFolderUp = 16,
        glyphDocument = 17,
        glyphFilm = 18,
        glyphPicture = 19,
        glyphNote = 20,
        glyphHeart = 21,
        glyphMagnifier = 22,
        glyphPlus = 23,
        glyphMinus = 24,
        glyphEraser = 25,
        glyphArcArrow = 26,
        glyphTrayIn = 27,
        glyphTrayOut = 28,
        glyphStaff = 29,
        glyphScissors = 30,
        glyphTiles = 31,
        glyphFaders = 32,
        glyphGauge = 33,
        glyphWave = 34,
        glyphLayers = 35,
        glyphLoop = 36
    };

    constexpr int glyphCount = 37;

    /** Draws the glyph, centred in the largest square of the area, in the colour; strokeWidth is the
        width of its lines. */
    void drawGlyph (juce::Graphics&, Glyph, juce::Rectangle<float> area, juce::Colour colour, float strokeWidth);

    /** A recessed panel with an inner shadow heavier at the top and a highlight along the bottom. */
    void drawEmbeddedWell (juce::Graphics&, juce::Rectangle<float> area);

    /** A power-switch toggle; with symbolOnly only the power symbol is drawn. hover is 0..1. */
    void drawPowerToggle (juce::Graphics&, juce::Rectangle<float> area, bool on, juce::Colour colour, float hover,
                          bool pressed, bool symbolOnly);

    /** One line of text with an emboss below it and a vertical gradient fill; 0.55 opacity when disabled. */
    void drawEngravedTitle (juce::Graphics&, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
                            bool enabled, juce::Justification justification, float minimumHorizontalScale);

    /** A pill with the text, at the area's left edge, vertically centred, as wide as the text needs. */
    void drawBadge (juce::Graphics&, juce::Rectangle<int> area, const juce::String& text, juce::Colour colour, juce::Font font);
}
