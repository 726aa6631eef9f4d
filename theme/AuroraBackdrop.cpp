/*
 * Chooses three tints close to a background colour, finds how opaque they may lie under text, and
 * renders them as a small premultiplied image. A palette starts in paletteFrom() with maxAlpha 1;
 * alphaCap() works out a lower limit from the 28 mixes of blendSamples(), and once the caller has
 * stored that limit in maxAlpha, field() clamps its pixels to it. Since field() mixes the same
 * three tints with positive weights, its colours stay inside the triangle those samples cover. The
 * only state kept between calls is the per-thread image cache in field().
 */
#include "theme/AuroraBackdrop.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace quelvora::aurora
{
    namespace
    {
        // Undoes the sRGB transfer curve for one channel in 0..1, because luminance and Lab are
        // defined on linear light; mid grey 0.5 comes out near 0.214.
        double linear (float channel)
        {
            const double c = channel;
            return c <= 0.04045 ? c / 12.92 : std::pow ((c + 0.055) / 1.055, 2.4);
        }

        // Relative luminance in 0..1, weighted on linear channels. The three weights add up to 1,
        // so white gives 1.
        double luminance (juce::Colour c)
        {
            return 0.2126 * linear (c.getFloatRed()) + 0.7152 * linear (c.getFloatGreen())
                 + 0.0722 * linear (c.getFloatBlue());
        }

        // Converts to CIE Lab by way of XYZ; 0.95047 and 1.08883 are the X and Z of the D65 white
        // point, so greys come out with a and b near 0.
        std::array<double, 3> lab (juce::Colour c)
        {
            const auto r = linear (c.getFloatRed()), g = linear (c.getFloatGreen()), b = linear (c.getFloatBlue());
            // The cube root is replaced by a straight line near black, where its slope would grow
            // without bound.
            const auto f = [] (double t) { return t > 0.008856 ? std::cbrt (t) : 7.787 * t + 16.0 / 116.0; };
            const auto fy = f (0.2126 * r + 0.7152 * g + 0.0722 * b);
            const auto fx = f ((0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047);
            const auto fz = f ((0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883);
            return { 116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz) };
        }

        // Plain Euclidean distance in Lab, where a difference of about 1 is just visible.
        double deltaE (juce::Colour a, juce::Colour b)
        {
            const auto x = lab (a), y = lab (b);
            return std::sqrt ((x[0] - y[0]) * (x[0] - y[0]) + (x[1] - y[1]) * (x[1] - y[1]) + (x[2] - y[2]) * (x[2] - y[2]));
        }

        // Hues lie on a circle of length 1, so the shorter way round counts: 0.98 and 0.03 are
        // 0.05 apart, not 0.95.
        float hueDistance (float a, float b)
        {
            const auto d = std::abs (a - b);
            return std::min (d, 1.0f - d);
        }

        /** The tint search: the neighbour, one step in red, green or blue from an HSL candidate, that
            differs just perceptibly from the base colour and keeps its hue, saturation and lightness. */
        struct TintSearch
        {
            // Alpha is dropped first, so tints come out opaque. The hue test applies only to a
            // chromatic base: close to grey, black or white, one step in a channel can swing the
            // hue widely and would reject good neighbours.
            explicit TintSearch (juce::Colour baseColour)
                : base (baseColour.withAlpha (1.0f)),
                  hue (base.getHue()), saturation (base.getSaturationHSL()), lightness (base.getLightness()),
                  chromatic (saturation >= 0.1f && lightness > 0.03f && lightness < 0.97f)
            {
            }

            // Tries the full lightness offset first and shrinks it by a fifth per attempt until
            // some neighbour passes the limits, so the result is the strongest step that still
            // looks like the base. With no match in 14 attempts it returns the base itself, which
            // makes that tint invisible rather than wrong in hue.
            juce::Colour find (float offset, float targetSaturation) const
            {
                constexpr int attempts = 14;
                auto k = 1.0f;

                // The last attempt uses 0.8 to the power 13, about 0.055, so an offset of 0.05 has
                // shrunk to roughly 0.003.
                for (int attempt = 0; attempt < attempts; ++attempt, k *= 0.8f)
                {
                    const auto candidate = juce::Colour::fromHSL (hue, juce::jlimit (0.0f, 1.0f, targetSaturation),
                                                                  juce::jlimit (0.02f, 0.985f, lightness + offset * k), 1.0f);
                    // Read back from the 8-bit candidate, so the score compares neighbours with
                    // the lightness that was really reached after rounding and clamping.
                    const auto candidateLightness = candidate.getLightness();
                    std::optional<juce::Colour> best;
                    auto bestScore = 0.0f;

                    // The 27 neighbours matter because rounding to 8 bits can push the candidate
                    // itself just outside the hue or saturation limits, most easily in dark
                    // colours.
                    for (int dr = -1; dr <= 1; ++dr)
                        for (int dg = -1; dg <= 1; ++dg)
                            for (int db = -1; db <= 1; ++db)
                            {
                                // Clamping at 0 and 255 makes some neighbours coincide at the ends
                                // of the range; the duplicates tie and change nothing.
                                const auto channel = [] (juce::uint8 c, int d) { return (juce::uint8) juce::jlimit (0, 255, (int) c + d); };
                                const juce::Colour n (channel (candidate.getRed(), dr), channel (candidate.getGreen(), dg),
                                                      channel (candidate.getBlue(), db));

                                const auto difference = deltaE (n, base);
                                const auto hueOff = hueDistance (n.getHue(), hue);

                                // Below 0.8 the tint would vanish into the base, above 5 it would
                                // read as a colour of its own. The saturation tolerance grows with
                                // the base: 0.033 at saturation 0.5, but only 0.008 for a pure
                                // grey.
                                if (difference < 0.8 || difference > 5.0
                                     || (chromatic && hueOff > 0.015f)
                                     || std::abs (n.getSaturationHSL() - saturation) > 0.05f * saturation + 0.008f
                                     || std::abs (n.getLightness() - lightness) > 0.06f)
                                    continue;

                                // Lower is better. Saturation is measured against the requested
                                // target, not the base, so colourC can lean to its slightly richer
                                // tint; hue drift weighs four times as much as the other terms.
                                const auto score = std::abs (n.getSaturationHSL() - std::min (targetSaturation, 1.0f))
                                                 + (chromatic ? 4.0f * hueOff : 0.0f)
                                                 + std::abs (n.getLightness() - candidateLightness);

                                // Strictly less, so on a tie the first neighbour in loop order
                                // wins and the same base gives the same tint on each run.
                                if (! best.has_value() || score < bestScore)
                                {
                                    best = n;
                                    bestScore = score;
                                }
                            }

                    if (best.has_value())
                        return *best;
                }

                return base;
            }

            juce::Colour base;
            float hue, saturation, lightness;
            bool chromatic;
        };

        // The field's key mixes every input as FNV-1a does, one whole word at a time.
        constexpr std::uint64_t keyStart = 0x14650fb0739d0383ull;
        constexpr std::uint64_t keyPrime = 0x100000001b3ull;

        // The multiplication wraps modulo 2^64 by design. Order matters: the same words mixed in
        // another order give another key.
        void mix (std::uint64_t& key, std::uint64_t word)
        {
            key = (key ^ word) * keyPrime;
        }

        // One cached field. An empty slot is recognised by its invalid image, not by its key,
        // since 0 is also a possible hash.
        struct FieldSlot
        {
            juce::Image image;
            std::uint64_t key = 0;
        };
    }

    // The lighter colour goes on top, so argument order is irrelevant and the result runs from 1
    // for equal luminance to 21 for black on white.
    double contrast (juce::Colour a, juce::Colour b)
    {
        const auto la = luminance (a), lb = luminance (b);
        return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
    }

    // The sign flips the lightness steps with the theme: on a dark base colourA is 0.05 lighter
    // and colourB 0.03 darker, on a light base the reverse. The base's alpha is ignored.
    Palette paletteFrom (juce::Colour base, bool light)
    {
        const TintSearch search (base);
        const auto sign = light ? -1.0f : 1.0f;
        const auto s = search.saturation;

        Palette p;
        p.colourA = search.find (0.05f * sign, s);
        p.colourB = search.find (-0.03f * sign, s);
        p.colourC = search.find (0.03f * sign, 1.05f * s);
        p.light = light;
        p.maxAlpha = 1.0f;
        return p;
    }

    // Walks the triangle of weights in steps of one sixth, 7 + 6 + 5 + 4 + 3 + 2 + 1 = 28 points,
    // from pure colourC at i = j = 0 to pure colourA at i = 6.
    std::vector<juce::Colour> blendSamples (const Palette& p)
    {
        std::vector<juce::Colour> samples;

        for (int i = 0; i <= 6; ++i)
        {
            for (int j = 0; j <= 6 - i; ++j)
            {
                const auto wa = (float) i / 6.0f, wb = (float) j / 6.0f, wc = (1.0f - (float) i / 6.0f) - (float) j / 6.0f;
                // The weights add up to 1 only within float rounding, so the sum is clamped before
                // it becomes a colour.
                const auto channel = [&] (float a, float b, float c) { return juce::jlimit (0.0f, 1.0f, (wa * a + wb * b) + wc * c); };
                samples.push_back (juce::Colour::fromFloatRGBA (channel (p.colourA.getFloatRed(), p.colourB.getFloatRed(), p.colourC.getFloatRed()),
                                                                channel (p.colourA.getFloatGreen(), p.colourB.getFloatGreen(), p.colourC.getFloatGreen()),
                                                                channel (p.colourA.getFloatBlue(), p.colourB.getFloatBlue(), p.colourC.getFloatBlue()),
                                                                1.0f));
            }
        }

        return samples;
    }

    // Tests each surface, layer, foreground and sample in turn, and the running cap can only fall.
    // If any of the lists is empty there is nothing to test and the result is 1.
    float alphaCap (const Palette& p, const std::vector<juce::Colour>& surfaces, const std::vector<juce::Colour>& layers,
                    const std::vector<juce::Colour>& foregrounds)
    {
        const auto samples = blendSamples (p);
        auto cap = 1.0f;

        for (const auto& surface : surfaces)
        {
            for (const auto& layer : layers)
            {
                for (const auto& foreground : foregrounds)
                {
                    // The contrast to keep is what the text has without the aurora, but no more
                    // than 4.6: text at 7:1 may fall to 4.6, while text at 3:1 may lose nothing.
                    const auto required = std::min (contrast (foreground, surface.overlaidWith (layer)), 4.6);

                    for (const auto& sample : samples)
                    {
                        auto allowed = 0.0f;

                        // Climbs from 0.01 and stops at the first failure, so allowed is the top
                        // of an unbroken run of passing opacities, not merely some higher one that
                        // happens to pass.
                        for (int k = 1; k <= 100; ++k)
                        {
                            const auto a = 0.01f * (float) k;

                            // Opacities above the current cap cannot raise it, so they are
                            // skipped. The small margin keeps float rounding from dropping the
                            // step equal to the cap.
                            if (a > cap + 0.0001f)
                                break;

                            // Same stacking as on screen: surface, then tint, then the translucent
                            // layer on top.
                            const auto tinted = surface.interpolatedWith (sample, a).overlaidWith (layer);

                            if (contrast (foreground, tinted) < required)
                                break;

                            allowed = a;
                        }

                        cap = std::min (cap, allowed);

                        // Nothing can raise the cap again, so the remaining combinations are
                        // pointless.
                        if (cap <= 0.0f)
                            return 0.0f;
                    }
                }
            }
        }

        return cap;
    }

    // field() places one blob per entry and uses the last column as an index into its three tints,
    // so that column must stay within 0..2 and the table length must match the array there.
    const std::array<Blob, 4>& blobs()
    {
        static const std::array<Blob, 4> table { {
            { 0.20f, 0.32f, 0.060f, 0.036f, 29.0f, 37.0f, 0.0f, 0.50f, 1.0f, 0 },
            { 0.74f, 0.62f, 0.072f, 0.042f, 37.0f, 23.0f, 2.1f, 0.54f, 0.9f, 1 },
            { 0.50f, 0.12f, 0.084f, 0.030f, 23.0f, 31.0f, 4.2f, 0.42f, 0.8f, 2 },
            { 0.90f, 0.22f, 0.048f, 0.036f, 31.0f, 29.0f, 5.6f, 0.38f, 0.7f, 0 },
        } };
        return table;
    }

    // A 1200 x 600 window gets 100 x 50 cells; an empty one still gets 16 x 9, so field() never
    // divides by zero.
    juce::Point<int> gridSize (int width, int height)
    {
        return { juce::jlimit (16, 320, juce::roundToInt ((double) width / 12.0)),
                 juce::jlimit (9, 180, juce::roundToInt ((double) height / 12.0)) };
    }

    // Returns a cached image if grid, palette, time and amount all match, otherwise renders one.
    // The returned juce::Image shares its pixels with the cache, so callers must only draw it, not
    // draw into it.
    juce::Image field (int width, int height, const Palette& p, double time, float amount)
    {
        constexpr int slots = 4;
        thread_local std::array<FieldSlot, slots> cache;
        thread_local int nextSlot = 0;

        const auto grid = gridSize (width, height);
        const auto gw = grid.x, gh = grid.y;

        // The key uses the grid rather than the window size, so widths 1200 and 1203 share one
        // image. Any new input that affects the pixels must be mixed in here, or stale images will
        // be returned.
        auto key = keyStart;
        mix (key, (std::uint64_t) (std::int64_t) gw);
        mix (key, (std::uint64_t) (std::int64_t) gh);
        mix (key, p.light ? 1u : 0u);
        mix (key, p.colourA.getARGB());
        mix (key, p.colourB.getARGB());
        mix (key, p.colourC.getARGB());
        std::uint64_t timeBits = 0;
        // Floating-point inputs are hashed by their bits, so even the smallest change of time
        // makes a new field.
        std::memcpy (&timeBits, &time, sizeof (timeBits));
        mix (key, timeBits);
        std::uint32_t amountBits = 0, capBits = 0;
        std::memcpy (&amountBits, &amount, sizeof (amountBits));
        std::memcpy (&capBits, &p.maxAlpha, sizeof (capBits));
        mix (key, amountBits);
        mix (key, capBits);

        for (const auto& slot : cache)
            if (slot.image.isValid() && slot.key == key)
                return slot.image;

        // Slots are refilled in rotation, so a fifth distinct field replaces the one built longest
        // ago, however recently it was used.
        auto& slot = cache[(size_t) (nextSlot % slots)];
        ++nextSlot;

        struct Placed { float x, y, rx, ry, w; juce::Colour colour; };
        std::array<Placed, 4> placed {};
        const juce::Colour tints[] = { p.colourA, p.colourB, p.colourC };
        const auto twoPi = juce::MathConstants<double>::twoPi;

        for (size_t k = 0; k < placed.size(); ++k)
        {
            const auto& b = blobs()[k];
            // Each centre swings around its rest point, with separate periods across and down so
            // the path does not simply repeat one line. At time 0 the phase still shifts it: blob
            // 1 sits at 0.74 + 0.072 * sin(2.1), about 0.80.
            placed[k].x = b.x0 + b.ax * (float) std::sin (twoPi * time / b.px + b.phase);
            placed[k].y = b.y0 + b.ay * (float) std::sin (twoPi * time / b.py + 1.7 * b.phase);
            // Dividing by the grid's aspect ratio keeps a blob 1.6 times as wide as high in cells,
            // whatever the window shape: on 100 x 50 cells, radius 0.5 spans 40 by 25 cells.
            placed[k].rx = 1.6f * b.r / ((float) gw / (float) gh);
            placed[k].ry = b.r;
            placed[k].w = b.w;
            placed[k].colour = tints[b.colour];
        }

        // Cleared to transparent, because cells that turn out invisible are skipped below and
        // never written.
        juce::Image image (juce::Image::ARGB, gw, gh, true, juce::SoftwareImageType());

        {
            juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < gh; ++y)
            {
                for (int x = 0; x < gw; ++x)
                {
                    const auto u = ((float) x + 0.5f) / (float) gw, v = ((float) y + 0.5f) / (float) gh;
                    // A floor of colourA growing from 0.24 at the top to 0.34 at the bottom, which
                    // also keeps sum above zero for the division further down.
                    const auto base = 0.1f * v + 0.24f;
                    auto sum = base;
                    float red = base * p.colourA.getFloatRed(), green = base * p.colourA.getFloatGreen(),
                          blue = base * p.colourA.getFloatBlue();

                    for (const auto& b : placed)
                    {
                        const auto dx = (u - b.x) / b.rx, dy = (v - b.y) / b.ry;
                        const auto w = b.w * std::exp (-(dx * dx + dy * dy));
                        sum += w;
                        red += w * b.colour.getFloatRed();
                        green += w * b.colour.getFloatGreen();
                        blue += w * b.colour.getFloatBlue();
                    }

                    // The exponential makes overlapping blobs saturate smoothly below 1 instead of
                    // adding up past it: a sum of 0.24 gives about 0.21 before amount scales it.
                    const auto alpha = (1.0f - std::exp (-sum)) * amount;

                    if (alpha < 0.0f)
                        continue;

                    // The contrast cap is applied last, so no amount can lift a cell above it.
                    const auto a = 255.0f * std::min (p.maxAlpha, alpha);

                    if (a < 0.5f || sum <= 0.0f)
                        continue;

                    auto* pixel = reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y));
                    // PixelARGB holds premultiplied channels: red / sum is the weighted mean tint,
                    // and multiplying by a scales it to the alpha. Adding 0.5 rounds to nearest,
                    // and 255.5 still truncates to 255.
                    pixel->setARGB ((juce::uint8) (a + 0.5f), (juce::uint8) (red * a / sum + 0.5f),
                                    (juce::uint8) (green * a / sum + 0.5f), (juce::uint8) (blue * a / sum + 0.5f));
                }
            }
        }

        // Converted once here, so repeated draws of the cached field need no conversion.
        slot.image = juce::NativeImageType().convert (image);
        slot.key = key;
        return slot.image;
    }
}
