// The aurora's palette for the current theme: three tints of the background and the opacity cap, first
// estimated analytically and then confirmed by drawing test images with the real renderer. The result is
// kept per thread and made again only when one of the colours it depends on changes.
#include "theme/QuelvoraDesign.h"

#include "theme/DesignPainting.h"

#include <cstdint>

namespace
{
    constexpr std::uint64_t keyStart = 0x14650fb0739d0383ull;
    constexpr std::uint64_t keyPrime = 0x100000001b3ull;
    // Each failing pass lowers the cap by 0.01, so 60 passes can take off at most 0.6.
    constexpr int renderAttempts = 60;

    /** The colours the cap is measured against, built afresh from the theme on every call. */
    struct CapInputs
    {
        std::vector<juce::Colour> surfaces, overlays, texts;
    };

    // Gathers three surfaces, six overlays and two text colours. Both the cap and the cache key
    // are made from these lists, so a colour added here is tested and also triggers a rebuild when
    // it changes.
    CapInputs capInputs (const QuelvoraThemePalette& p)
    {
        using R = QuelvoraDesign::ColourRole;
        const auto role = [] (R r) { return QuelvoraDesign::colour (r); };

        CapInputs in;
        in.surfaces = { p.bg, p.bg.overlaidWith (role (R::windowBackground)), p.bg.overlaidWith (role (R::workspaceBackground)) };
        // The first overlay is fully transparent and stands for text drawn straight on the
        // surface.
        in.overlays = { juce::Colour(), role (R::dialogBackground), role (R::surfaceLow), role (R::surfaceRaised),
                        role (R::surfaceInset), role (R::controlFill) };
        in.texts = { role (R::textPrimary), role (R::textSecondary) };
        return in;
    }
}

namespace
{
    // Per thread like the cached palette, so it counts the rebuilds of the calling thread only.
    thread_local int builds = 0;
}

int QuelvoraDesign::auroraPaletteBuilds()
{
    return builds;
}

// Hashes the current theme's colours and returns the cached palette while the hash is unchanged.
// The inputs are gathered on every call, but the costly tint search and test drawing run only
// after a change.
quelvora::aurora::Palette QuelvoraDesign::auroraPalette()
{
    thread_local quelvora::aurora::Palette cached { juce::Colour(), juce::Colour(), juce::Colour(), false, 1.0f };
    thread_local std::uint64_t cachedKey = 0;

    const auto& p = quelvora::design::palette();
    const auto in = capInputs (p);

    // Shifting the start value by one separates a light theme from a dark one with identical
    // colours.
    auto key = keyStart - (p.isLight ? 1u : 0u);
    const auto mix = [&key] (juce::Colour c) { key = (key ^ (std::uint64_t) c.getARGB()) * keyPrime; };

    // The two accents are not passed to the search or the checks, but a change in them still
    // causes a rebuild.
    mix (p.accent);
    mix (p.accent2);
    mix (p.bg);

    for (const auto* list : { &in.surfaces, &in.overlays, &in.texts })
        for (const auto& c : *list)
            mix (c);

    if (key == cachedKey)
        return cached;

    ++builds;
    // paletteFrom() leaves maxAlpha at 1, alphaCap() replaces it with the calculated limit, and
    // the rendered check can then only lower that further.
    auto made = quelvora::aurora::paletteFrom (p.bg, p.isLight);
    made.maxAlpha = quelvora::aurora::alphaCap (made, in.surfaces, in.overlays, in.texts);
    cached = made;
    const auto checked = rendererCheckedAuroraCap (cached, in.surfaces, in.overlays, in.texts);
    cachedKey = key;
    cached.maxAlpha = checked;
    return cached;
}

// Draws all combinations in one image, a column per blend and a row per surface and overlay pair,
// and measures the contrast of the resulting pixels. With the theme's lists that is 28 x 18
// pixels. A failure anywhere lowers the cap and redraws the whole image, since the tint's opacity
// applies to all of it.
float QuelvoraDesign::rendererCheckedAuroraCap (const quelvora::aurora::Palette& palette,
                                                const std::vector<juce::Colour>& surfaces,
                                                const std::vector<juce::Colour>& overlays,
                                                const std::vector<juce::Colour>& texts)
{
    const auto blends = quelvora::aurora::blendSamples (palette);
    const auto width = (int) blends.size();
    const auto height = (int) (surfaces.size() * overlays.size());
    auto cap = palette.maxAlpha;

    // With nothing to draw there is nothing to disprove, so the estimate stands.
    if (width == 0 || height == 0)
        return cap;

    // Both drawing loops and the measuring loop must use this same row mapping, or colours would
    // be compared with the wrong reference.
    const auto rowOf = [&overlays] (size_t surface, size_t overlay) { return (int) (surface * overlays.size() + overlay); };

    for (int attempt = 0; attempt < renderAttempts; ++attempt)
    {
        // A cap of 0 means no aurora at all, which cannot harm contrast and needs no test.
        if (! (cap > 0.0f))
            return cap;

        juce::Image blendImage (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());

        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                blendImage.setPixelAt (column, row, blends[(size_t) column].withAlpha (cap));

        juce::Image target (juce::Image::ARGB, width, height, true, juce::NativeImageType());

        {
            juce::Graphics g (target);

            // Three layers in the order a window stacks them: surface, tint at the current cap,
            // overlay. The tints go through the same native conversion as the real field, so its
            // rounding is part of the test.
            for (size_t s = 0; s < surfaces.size(); ++s)
                for (size_t o = 0; o < overlays.size(); ++o)
                {
                    g.setColour (surfaces[s]);
                    g.fillRect (0, rowOf (s, o), width, 1);
                }

            g.drawImageAt (juce::NativeImageType().convert (blendImage), 0, 0);

            for (size_t s = 0; s < surfaces.size(); ++s)
                for (size_t o = 0; o < overlays.size(); ++o)
                {
                    g.setColour (overlays[o]);
                    g.fillRect (0, rowOf (s, o), width, 1);
                }
        }

        const auto rendered = target.convertedToFormat (juce::Image::RGB);
        auto passed = true;

        for (size_t s = 0; s < surfaces.size() && passed; ++s)
        {
            for (size_t o = 0; o < overlays.size() && passed; ++o)
            {
                // The panel without any tint, computed rather than drawn, gives the contrast the
                // text started with.
                const auto reference = surfaces[s].overlaidWith (overlays[o]);

                for (const auto& text : texts)
                {
                    const auto r0 = quelvora::aurora::contrast (text, reference);
                    // The 0.005 of slack leaves room for 8-bit rounding: text at 7:1 must still
                    // reach 4.595, text at 3.2:1 must keep 3.195.
                    const auto threshold = r0 >= 4.6 ? 4.595 : r0 - 0.005;

                    // The first failing pixel clears passed, which also ends the outer loops.
                    for (int x = 0; x < width && passed; ++x)
                        passed = quelvora::aurora::contrast (text, rendered.getPixelAt (x, rowOf (s, o))) >= threshold;

                    if (! passed)
                        break;
                }
            }
        }

        if (passed)
            return cap;

        cap = std::max (cap - 0.01f, 0.0f);
    }

    return cap;
}
