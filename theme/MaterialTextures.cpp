// The grain textures laid over painted surfaces: eight 64 x 64 images (four kinds, white grain for
// dark themes and black for light ones) made once from a fixed pseudo-random sequence, so every run
// and every machine gets the same pixels.
#include "theme/DesignPainting.h"

#include <array>
#include <atomic>

namespace
{
    constexpr int tileSize = 64;
    constexpr int kindCount = 4;
    constexpr std::uint32_t seedStep = 0x9e3779b9u;
    constexpr std::uint32_t darkSeedMix = 0x6d2b79f5u;
    constexpr std::uint32_t lightSeedMix = 0x17a4c92du;
    constexpr float strongestOpacity = 0.92f;
    constexpr float smallestWidth = 36.0f;
    constexpr float smallestHeight = 18.0f;

    /** The alpha of one pixel of a kind; r is the generator's top five bits. */
    int grainAlpha (int kind, int x, int y, int r)
    {
        switch (kind)
        {
            case 1:  return (x + 3 * y + r) % 11 == 0 ? 8 : 1 + r / 9;
            case 2:  return y % 4 == 0 ? 8 : 1 + r / 10;
            case 3:  return 2 + (((x ^ y) & 7) + r) / 4;
            default: return 2 + r / 5;
        }
    }

    std::array<juce::Image, 2 * kindCount> buildTextures()
    {
        std::array<juce::Image, 2 * kindCount> textures;

        for (int pass = 0; pass < 2; ++pass)
        {
            const auto grain = (juce::uint8) (pass == 0 ? 255 : 0);
            std::uint32_t seedBase = seedStep;

            for (int kind = 0; kind < kindCount; ++kind, seedBase += seedStep)
            {
                juce::Image image (juce::Image::ARGB, tileSize, tileSize, true, juce::SoftwareImageType());
                std::uint32_t state = seedBase ^ (pass == 0 ? darkSeedMix : lightSeedMix);

                for (int y = 0; y < tileSize; ++y)
                {
                    for (int x = 0; x < tileSize; ++x)
                    {
                        // The state advances for every pixel, also where the kind's rule ignores it.
                        state = state * 1664525u + 1013904223u;
                        const auto r = (int) (state >> 27);
                        image.setPixelAt (x, y, juce::Colour (grain, grain, grain, (juce::uint8) grainAlpha (kind, x, y, r)));
                    }
                }

                textures[(size_t) (kind + kindCount * pass)] = juce::NativeImageType().convert (image);
            }
        }

        return textures;
    }

    bool isKnownKind (QuelvoraDesign::TextureKind kind)
    {
        return kind >= 0 && kind < kindCount;
    }

    void reportUnknownKind (QuelvoraDesign::TextureKind kind)
    {
        // Painting repeats many times a second: one line per process says enough.
        static std::atomic<bool> reported { false };

        if (! reported.exchange (true))
            juce::Logger::writeToLog ("[THEME] Texture kind " + juce::String ((int) kind) + " does not exist; no texture is drawn");
    }
}

juce::Image QuelvoraDesign::cachedMaterialTexture (TextureKind kind, bool light)
{
    if (! isKnownKind (kind))
    {
        reportUnknownKind (kind);
        return {};
    }

    // Built together on first use, under the static's once-only initialisation; a build that throws
    // leaves nothing behind, and the next call starts again.
    static const auto textures = buildTextures();
    return textures[(size_t) (kind + (light ? kindCount : 0))];
}

void QuelvoraDesign::drawCachedTexture (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius,
                                        TextureKind kind, float opacity)
{
    using namespace quelvora::design;

    if (opacity <= 0.001f || area.getWidth() < smallestWidth || area.getHeight() < smallestHeight)
        return;

    const auto image = cachedMaterialTexture (kind, palette().isLight);

    if (! image.isValid())
        return;

    juce::Graphics::ScopedSaveState saved (g);
    const auto inner = innerRect (area);

    // The tiles are anchored at the area's own rounded origin, not the inset one, so neighbouring
    // surfaces with whole-pixel origins share one grain.
    g.setTiledImageFill (image, nearestInt (area.getX()), nearestInt (area.getY()), juce::jlimit (0.0f, strongestOpacity, opacity));

    if (cornerRadius <= 1.5f)
        g.fillRect (inner);
    else
        g.fillPath (roundedRectPath (inner, std::max (cornerRadius - 1.0f, 1.0f)));
}
