// Soft shadows, glows, gradient borders and the grain textures, at the default appearance and with
// the effects raised, so the shapes of the faint defaults can be seen.
#include "tests/gallery/DesignGallery.h"

#include "theme/AppearanceRuntimeState.h"
#include "theme/QuelvoraDesign.h"

namespace
{
    using quelvora::gallery::cell;

    // Writes through a reference to the shared appearance state and leaves it changed, so the
    // values apply to whatever is drawn next, until the state is set again.
    void raiseEffects()
    {
        auto& s = quelvora::appearanceRuntimeState();
        s.effectLevel = 1;
        s.materialIntensity = 1.0f;
        s.glowAmount = 0.9f;
        s.glowStrength = 1.0f;
        s.depthAmount = 0.8f;
        s.glossAmount = 0.5f;
    }

    void drawEffectRow (juce::Graphics& g, juce::Rectangle<int> row, const juce::String& suffix)
    {
        // The margins leave room for effects that reach past the panel: the widest shadow, radius
        // 10 moved down by 3, needs 13 of the 16 below it.
        const auto panel = [] (juce::Rectangle<int> box) { return box.reduced (22, 16).toFloat(); };
        const auto background = QuelvoraDesign::colour (QuelvoraDesign::surfaceRaised);

        for (const int radius : { 5, 7, 10 })
        {
            const auto box = panel (cell (g, row, 120, "shadow " + juce::String (radius) + suffix));
            // The shadow goes down first, and the panel's fill then covers the part of it that
            // lies inside the panel.
            QuelvoraDesign::drawSoftShadow (g, box, 6.0f, 1.0f, radius, { 0, 3 });
            g.setColour (background);
            g.fillRoundedRectangle (box, 6.0f);
        }

        auto box = panel (cell (g, row, 120, "theme glow" + suffix));
        QuelvoraDesign::drawThemeGlow (g, box, {}, 0.8f, 6.0f, 4, -1.0f);
        g.setColour (background);
        g.fillRoundedRectangle (box, 6.0f);

        box = panel (cell (g, row, 120, "outward glow" + suffix));
        QuelvoraDesign::drawOutwardThemeGlow (g, box, {}, 0.8f, 6.0f, 4, -1.0f);
        g.setColour (background);
        // The fill is 1 smaller on each side, so the glow's innermost edge stays in view; its
        // corner radius drops from 6 to 5 to stay concentric with the box.
        g.fillRoundedRectangle (box.reduced (1.0f), 5.0f);

        box = panel (cell (g, row, 120, "gradient border" + suffix));
        QuelvoraDesign::drawGradientBorder (g, box, 6.0f, QuelvoraDesign::colour (QuelvoraDesign::accentPrimary), 1.5f, 0.9f, true);

        box = panel (cell (g, row, 120, "path glow" + suffix));
        juce::Path star;
        // The outer radius is half the height, so the points stay within the box's height: at 60
        // high the radii are 13.2 and 30.
        star.addStar (box.getCentre(), 5, box.getHeight() * 0.22f, box.getHeight() * 0.5f);
        QuelvoraDesign::drawSoftPathGlow (g, star, {}, 0.8f, 8, -1.0f);
    }

    void drawEffects (juce::Graphics& g, juce::Rectangle<int> area)
    {
        // The default row has to come before raiseEffects, since both rows read the same state.
        drawEffectRow (g, area.removeFromTop (area.getHeight() / 2), "");
        raiseEffects();
        drawEffectRow (g, area, ", raised");
    }

    void drawTextures (juce::Graphics& g, juce::Rectangle<int> area)
    {
        static const char* const names[] = { "0 grain", "1 speckled", "2 lined", "3 patterned" };
        auto row = area;

        // The index picks both the caption and the texture, so names must keep the order of the
        // enum's values.
        for (int kind = 0; kind < 4; ++kind)
        {
            const auto box = cell (g, row, 200, juce::String (names[kind]) + ", opacity 0.92").reduced (10, 4).toFloat();
            g.setColour (QuelvoraDesign::colour (QuelvoraDesign::surfaceRaised));
            g.fillRoundedRectangle (box, 6.0f);
            QuelvoraDesign::drawCachedTexture (g, box, 6.0f, static_cast<QuelvoraDesign::TextureKind> (kind), 0.92f);
        }
    }

    const quelvora::gallery::Section effects { 600, "Shadows, glows and borders: default appearance, then raised effects", 200, drawEffects };
    const quelvora::gallery::Section textures { 700, "Grain textures 0 to 3", 80, drawTextures };
}
