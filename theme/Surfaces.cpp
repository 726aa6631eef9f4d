// The bodies of controls, menus and dialogs: elevated surfaces, control materials by role, and the
// dialog surface that lets a glass backdrop show through.
#include "theme/DesignPainting.h"

#include "theme/PopupGlassContext.h"
#include "theme/AppearanceRuntimeState.h"

#include <array>

namespace
{
    using Role = QuelvoraDesign::ColourRole;

    // What drawSurface adds along the top edge. The highlight also depends on the profile's gloss
    // and the height; the dark line does not.
    enum class TopDetail { none, highlight, darkLine };

    /** Everything about a surface that depends on its level. */
    struct LevelStyle
    {
        Role fill;
        bool fullOpacity;          ///< filled at full alpha whatever surfaceOpacity says
        int shadowRadius;          ///< 0: no shadow
        int shadowDrop;            ///< the shadow's downward offset
        float shadowOpacity;       ///< times the fill opacity
        // For an unfocused border this is further multiplied by surfaceOpacity, except on
        // levelInset.
        float borderAlpha;
        float textureFactor;
        // All four are multiplied by the profile's depth, so at depth 0 the body is one flat
        // colour.
        float brighten, darken, accentMix, midDarken;  ///< the body gradient's factors b, d, m, e
        bool washInAccent2;        ///< the wash starts in accent2 instead of accent
        float washStart, washMiddle;                   ///< a1, a2
        TopDetail top;
    };

    // The row order must match the numeric values of SurfaceLevel, because styleOf uses the level
    // as an index.
    constexpr std::array<LevelStyle, 5> levelStyles { {
        { QuelvoraDesign::dialogBackground, true, 0, 0, 0.0f, 0.22f, 0.22f, 0.018f, 0.03f, 0.008f, 0.012f, false, 0.024f, 0.01f, TopDetail::none },
        { QuelvoraDesign::surfaceLow, false, 0, 0, 0.0f, 0.4f, 0.32f, 0.018f, 0.03f, 0.008f, 0.012f, false, 0.024f, 0.01f, TopDetail::highlight },
        { QuelvoraDesign::surfaceInset, true, 0, 0, 0.0f, 0.5f, 0.18f, 0.018f, 0.03f, 0.008f, 0.012f, true, 0.024f, 0.01f, TopDetail::darkLine },
        { QuelvoraDesign::surfaceRaised, false, 7, 2, 0.7f, 0.66f, 0.4f, 0.04f, 0.07f, 0.018f, 0.028f, false, 0.045f, 0.02f, TopDetail::highlight },
        { QuelvoraDesign::surfaceHigh, false, 10, 3, 1.0f, 0.82f, 0.4f, 0.04f, 0.07f, 0.018f, 0.028f, false, 0.045f, 0.02f, TopDetail::highlight },
    } };

    /** A level outside 0..4 is drawn as level 1 with a stronger border and a little less grain. */
    constexpr LevelStyle unknownLevelStyle { QuelvoraDesign::surfaceLow, false, 0, 0, 0.0f, 0.82f, 0.28f, 0.018f, 0.03f, 0.008f, 0.012f,
                                             false, 0.024f, 0.01f, TopDetail::highlight };

    const LevelStyle& styleOf (QuelvoraDesign::SurfaceLevel level)
    {
        // Indexed as unsigned, so negative levels count as large ones.
        const auto index = (std::uint32_t) level;
        // A level of -1 becomes 4294967295, fails this test and gets the fallback style, so no
        // negative index reaches the array.
        return index < levelStyles.size() ? levelStyles[index] : unknownLevelStyle;
    }

    // Selects the branch drawMaterial runs after drawSurface has painted the level's body.
    enum class MaterialLayer { none, texture, tintedBody, glossPanel, recess };

    /** What a material role adds to its surface. */
    struct MaterialStyle
    {
        // Drawn first through drawSurface; its fill colour is also the base that a tinted body
        // blends towards.
        QuelvoraDesign::SurfaceLevel level;
        MaterialLayer layer;
        float baseShare = 0.0f;          ///< tinted body: how far the body goes from chrome towards the base
        // The texture layer reads this as well. In each case it is multiplied by the profile's
        // grain and surfaceOpacity.
        float textureFactor = 0.0f;      ///< tinted body and gloss panel: the texture's factor
        float washFactor = 0.0f;         ///< gloss panel: the translucent fill's factor
        QuelvoraDesign::TextureKind texture = QuelvoraDesign::textureGrain;
        float lineFactor = 0.0f;         ///< gloss panel: the top line's factor
    };

    // Indexed by MaterialRole, so the row order must match that enum. Fields left out of a row
    // keep their defaults.
    constexpr std::array<MaterialStyle, 11> materialStyles { {
        { QuelvoraDesign::levelBase, MaterialLayer::none },
        { QuelvoraDesign::levelLow, MaterialLayer::texture, 0.0f, 0.38f, 0.0f, QuelvoraDesign::textureSpeckled },
        { QuelvoraDesign::levelRaised, MaterialLayer::tintedBody, 0.7f, 0.44f, 0.0f, QuelvoraDesign::textureLined },
        { QuelvoraDesign::levelRaised, MaterialLayer::tintedBody, 0.82f, 0.34f, 0.0f, QuelvoraDesign::textureLined },
        { QuelvoraDesign::levelInset, MaterialLayer::none },
        { QuelvoraDesign::levelFloating, MaterialLayer::glossPanel, 0.0f, 0.24f, 0.13f, QuelvoraDesign::textureGrain, 0.045f },
        { QuelvoraDesign::levelFloating, MaterialLayer::glossPanel, 0.0f, 0.42f, 0.22f, QuelvoraDesign::texturePatterned, 0.045f },
        { QuelvoraDesign::levelFloating, MaterialLayer::none },
        { QuelvoraDesign::levelFloating, MaterialLayer::glossPanel, 0.0f, 0.24f, 0.13f, QuelvoraDesign::textureGrain, 0.07f },
        { QuelvoraDesign::levelInset, MaterialLayer::none },
        { QuelvoraDesign::levelInset, MaterialLayer::recess },
    } };

    constexpr MaterialStyle unknownMaterialStyle { QuelvoraDesign::levelLow, MaterialLayer::none };

    const MaterialStyle& styleOf (QuelvoraDesign::MaterialRole role)
    {
        // The same unsigned conversion as for levels: negative roles land on the fallback, which
        // is a plain low surface.
        const auto index = (std::uint32_t) role;
        return index < materialStyles.size() ? materialStyles[index] : unknownMaterialStyle;
    }

    /** The gloss factor of a profile gloss above 0.0005. */
    float glossFactor (float gloss)
    {
        // A gloss of 0.068 gives exactly 1. The power lifts small values, so 0.0005 still gives
        // about 0.11, and the cap takes over from about 0.57. Alphas multiplied by this can pass
        // 1, which is why some callers limit them.
        return std::min (2.6f, std::pow (gloss / 0.068f, 0.45f));
    }

    // An upper limit: a registered glass surface can lower the dialog's fill alpha but not raise
    // it.
    constexpr float dialogFillAlpha = 0.88f;
    constexpr float glassOff = 0.005f;
}

// Layers go on from back to front: shadow, focus glow, body, wash, grain, top detail, border,
// focus ring. Reordering them would hide the finer ones under the fills. The graphics state is not
// saved here, so the caller's colour or gradient is replaced.
void QuelvoraDesign::drawSurface (juce::Graphics& g, juce::Rectangle<float> area, SurfaceLevel level, bool focused, float cornerRadius)
{
    using namespace quelvora::design;

    if (area.getWidth() < 2.0f || area.getHeight() < 2.0f)
        return;

    const auto profile = appearanceProfile();
    const auto& style = styleOf (level);
    const auto& p = palette();
    // The corner always ends up between 1.5 and 8: a request for 0 is drawn as 1.5 and one for 12
    // as 8.
    const auto r = juce::jlimit (1.5f, 8.0f, cornerRadius);
    const auto o = profile.surfaceOpacity;
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto inner = innerRect (area);

    // Shared by the see-through path and the normal end of the method, so the ring looks the same
    // in both.
    const auto focusRing = [&]
    {
        drawGradientBorder (g, inner, std::max (r - 0.5f, 1.0f), colour (focusOutline), metrics().focusOutlineWidth, 0.88f, true);
    };

    // Levels with fullOpacity skip this exit and are painted even when surfaceOpacity is 0.
    if (! style.fullOpacity && o <= 0.001f)
    {
        // A see-through surface is only its focus outline.
        if (focused)
        {
            drawGradientBorder (g, area, r, colour (focusOutline), profile.outlineWidth, style.borderAlpha, true);
            focusRing();
        }

        return;
    }

    // The fill opacity that shadow, body, wash, grain and highlight all scale with, so they fade
    // together.
    const auto d = style.fullOpacity ? 1.0f : o;

    // Painted before the body, which covers the shadow's middle. A raised surface at opacity 0.5
    // passes 0.7 * 0.5 = 0.35.
    if (style.shadowRadius > 0)
        drawSoftShadow (g, area, r, style.shadowOpacity * d, style.shadowRadius, { 0, style.shadowDrop });

    if (focused && profile.glow > 0.001f)
        drawThemeGlow (g, area, colour (focusOutline), 0.18f, r, 4, -1.0f);

    // The opacity is put into the fill here, so the gradient stops derived from it must not be
    // multiplied by d again.
    const auto fill = colour (style.fill).withMultipliedAlpha (d);
    const auto depth = profile.depth;

    if (depth > 0.001f)
    {
        // The body runs diagonally from a lighter top left to a darker bottom right, with a hint
        // of accent just before the middle. At depth 0.5 a raised surface brightens by 0.02 and
        // darkens by 0.035.
        juce::ColourGradient body (fill.brighter (style.brighten * depth), x, y, fill.darker (style.darken * depth), x + w, y + h, false);
        body.addColour (0.46, fill.interpolatedWith (p.accent, style.accentMix * depth));
        body.addColour (0.78, fill.darker (style.midDarken * depth));
        g.setGradientFill (body);
        g.fillRoundedRectangle (area, r);

        // The wash takes its colours from the palette and not from the fill, so it needs d in its
        // own alphas. It ends at alpha 0, leaving the far corner untinted.
        const auto tint = style.washInAccent2 ? p.accent2 : p.accent;
        juce::ColourGradient wash (tint.withAlpha (style.washStart * depth * d), x, y, p.hot.withAlpha (0.0f), x + w, y + h, false);
        wash.addColour (0.55, p.accent2.withAlpha (style.washMiddle * depth * d));
        g.setGradientFill (wash);
        g.fillRoundedRectangle (inner, std::max (r - 1.0f, 1.0f));
    }
    else
    {
        g.setColour (fill);
        g.fillRoundedRectangle (area, r);
    }

    // Light themes get 72 percent of the grain: a raised surface with grain 0.5 and full opacity
    // passes 0.4 * 0.5 * 0.72 = 0.144.
    if (profile.materialEffects)
        drawCachedTexture (g, area, r, textureGrain, style.textureFactor * profile.grain * d * (p.isLight ? 0.72f : 1.0f));

    if (style.top == TopDetail::highlight && profile.gloss > 0.0005f && h >= 10.0f)
    {
        // Raised and floating surfaces take the full highlight, other levels that have one 70
        // percent.
        const auto raised = level == levelRaised || level == levelFloating;
        const auto s = glossFactor (profile.gloss) * (raised ? 1.0f : 0.7f) * d;
        const auto white = juce::Colours::white;

        // The sheen fades out over 45 percent of the height, at most 90 px: 18 px on a surface 40
        // high, 90 px on one 300 high.
        g.setGradientFill (juce::ColourGradient (white.withAlpha ((p.isLight ? 0.28f : 0.055f) * s), x, y,
                                                 white.withAlpha (0.0f), x, y + std::min (0.45f * h, 90.0f), false));
        g.fillRoundedRectangle ({ x + 0.5f, y + 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f) }, r);

        // Radial around the middle of the top edge, so the line fades equally to both sides. The
        // limit is needed because 0.75 times a factor of 2.6 would be 1.95, beyond the valid alpha
        // range.
        g.setGradientFill (juce::ColourGradient (white.withAlpha (std::min ((p.isLight ? 0.75f : 0.14f) * s, 0.9f)), x + w / 2.0f, y,
                                                 white.withAlpha (0.0f), x + w, y, true));
        // Shortened by the corner radius at both ends to keep it on the straight part of the edge.
        g.drawLine (x + r, y + 0.75f, x + w - r, y + 0.75f, 1.0f);
    }

    if (style.top == TopDetail::darkLine)
    {
        // Its alpha depends on the theme's lightness alone, so an inset surface looks sunken even
        // with gloss and depth at 0.
        g.setColour (juce::Colours::black.withAlpha (p.isLight ? 0.1f : 0.24f));
        g.drawHorizontalLine (nearestInt (y) + 2, x + r, x + w - r);
    }

    if (outlinesAllowed (profile))
    {
        // A focused border keeps its full alpha, while a normal one fades with the surface: 0.66
        // at surfaceOpacity 0.5 becomes 0.33. levelInset is exempt, as its body does not fade
        // either.
        if (focused)
            drawGradientBorder (g, area, r, colour (focusOutline), profile.outlineWidth, style.borderAlpha, true);
        else
            drawGradientBorder (g, area, r, colour (outline), profile.outlineWidth,
                                style.borderAlpha * (level == levelInset ? 1.0f : o), false);
    }

    // Outside the outlinesAllowed test, so keyboard focus stays visible when ordinary outlines are
    // switched off.
    if (focused)
        focusRing();
}

void QuelvoraDesign::drawMaterial (juce::Graphics& g, juce::Rectangle<float> area, MaterialRole role, bool focused, float cornerRadius)
{
    using namespace quelvora::design;

    if (area.getWidth() < 2.0f || area.getHeight() < 2.0f)
        return;

    const auto& style = styleOf (role);
    // Passes false for focus, so the surface adds no glow, ring or focus border of its own; the
    // glow below is the material's focus mark and is not painted twice.
    drawSurface (g, area, style.level, false, cornerRadius);

    const auto profile = appearanceProfile();

    if (focused && profile.glow > 0.001f)
        drawThemeGlow (g, area, colour (focusOutline), 0.18f, cornerRadius, 4, -1.0f);

    const auto& p = palette();
    // The level overload of styleOf is chosen here. This is the plain role colour, without the
    // opacity drawSurface applied.
    const auto base = colour (styleOf (style.level).fill);
    const auto inner = innerRect (area);
    const auto ri = std::max (cornerRadius - 1.0f, 1.0f);
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // The layers scale with surfaceOpacity itself, not with drawSurface's d, which is 1 on
    // fullOpacity levels. The recess uses neither.
    const auto o = profile.surfaceOpacity;
    const auto depth = profile.depth;
    const auto gloss = profile.gloss;
    const auto grain = profile.grain;

    switch (style.layer)
    {
        case MaterialLayer::texture:
            // Comes on top of the grain that drawSurface has already laid down.
            if (profile.materialEffects)
                drawCachedTexture (g, area, cornerRadius, style.texture, grain * o * style.textureFactor);
            break;

        case MaterialLayer::tintedBody:
        {
            if (o <= 0.001f)
                break;

            // A share of 0.7 means 30 percent chrome and 70 percent base. Opacity is applied once
            // here, and the gradient stops inherit it.
            const auto body = p.chrome.interpolatedWith (base, style.baseShare).withMultipliedAlpha (o);

            if (depth > 0.001f)
            {
                // Vertical, unlike the diagonal body of drawSurface underneath.
                juce::ColourGradient gradient (body.brighter (0.032f * depth), x, y, body.darker (0.05f * depth), x, y + h, false);
                gradient.addColour (0.24, body.interpolatedWith (p.accent, 0.018f * depth));
                gradient.addColour (0.58, body);
                g.setGradientFill (gradient);
            }
            else
            {
                g.setColour (body);
            }

            // Fills with whichever was set above, the gradient or the flat colour, so nothing may
            // change the fill in between.
            g.fillRoundedRectangle (inner, ri);

            if (profile.materialEffects)
                drawCachedTexture (g, area, cornerRadius, style.texture, grain * o * style.textureFactor);

            // The sheen covers the upper half of the inner area and is dropped when that is lower
            // than 6 px.
            if (gloss > 0.0005f && inner.getHeight() >= 6.0f)
            {
                const auto k = glossFactor (gloss);
                const auto white = juce::Colours::white;
                g.setGradientFill (juce::ColourGradient (white.withAlpha ((p.isLight ? 0.2f : 0.05f) * k * o), x + 1.0f, y + 1.0f,
                                                         white.withAlpha (0.0f), x + 1.0f, y + 1.0f + inner.getHeight() / 2.0f, false));
                g.fillRoundedRectangle (inner, ri);

                if (outlinesAllowed (profile))
                {
                    // Limited because 0.34 * 2.6 = 0.884 would make the line too strong. The sheen
                    // above peaks at 0.2 * 2.6 = 0.52 at full opacity and needs no limit.
                    g.setColour (white.withAlpha (std::min ((p.isLight ? 0.34f : 0.085f) * k * o, 0.6f)));
                    g.drawLine (x + 1.0f + ri, y + 1.75f, x + 1.0f + inner.getWidth() - ri, y + 1.75f, 1.0f);
                }
            }
            break;
        }

        case MaterialLayer::glossPanel:
        {
            // Without gloss the panel adds neither wash, texture nor line, and only the surface
            // from drawSurface remains.
            if (gloss <= 0.001f)
                break;

            // withAlpha replaces the role colour's own alpha. The wash grows in proportion to
            // gloss: 0.13 at gloss 0.5 and full opacity gives 0.065.
            g.setColour (colour (surfaceTranslucent).withAlpha (style.washFactor * gloss * o));
            g.fillRoundedRectangle (inner, ri);

            if (profile.materialEffects)
                drawCachedTexture (g, area, cornerRadius, style.texture, grain * o * style.textureFactor);

            // Uses the text colour, so the line contrasts in light and dark themes alike, and the
            // curved glossFactor, so it stays visible at low gloss.
            g.setColour (p.text.withAlpha (std::min (style.lineFactor * glossFactor (gloss) * o, 0.5f)));
            g.drawHorizontalLine (nearestInt (y) + 1, x + cornerRadius, x + w - cornerRadius);
            break;
        }

        // Fixed alphas, independent of the profile: a darker floor and a faint vertical line down
        // the middle that stops 2 px short of the top and bottom.
        case MaterialLayer::recess:
            g.setColour (juce::Colours::black.withAlpha (p.isLight ? 0.055f : 0.15f));
            g.fillRoundedRectangle (inner, ri);
            g.setColour (p.text.withAlpha (0.022f));
            g.drawVerticalLine (nearestInt (x + 0.5f * w), y + 2.0f, y + h - 2.0f);
            break;

        case MaterialLayer::none:
            break;
    }
}

void QuelvoraDesign::drawDialogSurface (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, bool accentOutline,
                                        ColourRole fillRole)
{
    using namespace quelvora::design;
    namespace glass = quelvora::popupglass::detail;

    // Any positive size is drawn here, and the clip test avoids the search through the glass
    // surfaces when nothing would show.
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f || ! clipMeets (g, area))
        return;

    // Limited to half the shorter side, so a 100 x 20 area asked for 14 gets 10; a negative radius
    // becomes 0.
    const auto rr = std::max (std::min (std::min (area.getWidth(), area.getHeight()) * 0.5f, cornerRadius), 0.0f);
    auto alpha = dialogFillAlpha;

    // With the blur off, or while glass::capturing() is true, the fill keeps its standard alpha of
    // 0.88.
    if (quelvora::appearanceRuntimeState().glassBlur > glassOff && ! glass::capturing())
    {
        // Surfaces are matched by the address of the low-level context, so only painting that goes
        // through the registered context itself becomes more see-through; drawing through another
        // context, such as an image's, keeps 0.88.
        const auto* context = &g.getInternalContext();

        for (const auto& surface : glass::contextSurfaces())
        {
            if (surface.context == context)
            {
                // The first match decides. An opacity of 0.6 is taken as it is, while 0.95 stays
                // at 0.88.
                alpha = std::min (dialogFillAlpha, surface.opacity);
                break;
            }
        }
    }

    g.setColour (colour (fillRole).withAlpha (alpha));
    g.fillRoundedRectangle (area, rr);

    if (outlinesAllowed (appearanceProfile()))
    {
        // The outline does not take the glass alpha, so the dialog's edge stays distinct over the
        // backdrop. The half-pixel inset puts the 1 px line inside the area, and the radius
        // shrinks by the same half to stay parallel to the fill's edge.
        g.setColour (colour (accentOutline ? accentPrimary : outline));
        g.drawRoundedRectangle ({ area.getX() + 0.5f, area.getY() + 0.5f, std::max (area.getWidth() - 1.0f, 0.0f),
                                  std::max (area.getHeight() - 1.0f, 0.0f) },
                                std::max (rr - 0.5f, 0.0f), 1.0f);
    }
}
