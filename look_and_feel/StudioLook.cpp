/*
 * Derives the colours of the studio hardware from the active theme. look() first copies the
 * theme's accents, text and line colours into a new record, then one of two helpers fills in the
 * surfaces for a light or a dark palette. The helpers mix fixed base tones with palette colours
 * and read the accent from the record, so it must be set before they run. Nothing is kept between
 * calls.
 */
#include "look_and_feel/StudioLook.h"

#include "theme/QuelvoraDesign.h"
#include "theme/ThemeManager.h"

namespace quelvora::studio
{
    namespace
    {
        // An amount of 0 gives a and 1 gives b; the overloads differ only in which side is the raw
        // ARGB constant.
        juce::Colour towards (juce::Colour a, juce::uint32 b, float amount)
        {
            return a.interpolatedWith (juce::Colour (b), amount);
        }

        juce::Colour towards (juce::uint32 a, juce::Colour b, float amount)
        {
            return juce::Colour (a).interpolatedWith (b, amount);
        }

        // Sets the same fields as applyDarkColumn. A field added to one needs a value in the
        // other, or it stays transparent black in that theme.
        void applyLightColumn (Look& l, const QuelvoraThemePalette&  palette)
        {
            l.body = towards (palette.panel, 0xffe3e8ef, 0.45f).interpolatedWith (l.accent, 0.02f);
            l.bodyHighlight = l.body.brighter (0.06f);
            l.bodyShadow = l.body.darker (0.06f);
            l.plate = towards (palette.panel, 0xfff1f4f8, 0.55f);
            l.plateTop = l.plate.brighter (0.04f);
            l.plateBottom = l.plate.darker (0.03f);
            // Screens stay dark on light themes too, which is why screenText is pale here.
            l.screen = towards (0xff151a33, l.accent, 0.08f);
            l.screenEdge = towards (0xff252b4e, l.accent, 0.1f);
            l.screenText = juce::Colour (0xffdde3f2);
            l.metalLight = juce::Colour (0xffffffff);
            l.metalMid = juce::Colour (0xffc9d1dd);
            l.metalDark = juce::Colour (0xff8a919a);
            l.ink = juce::Colour (0xff1d2024);
            l.shadow = juce::Colour (0xff5d6b85);
            l.sheen = juce::Colour (0xffffffff);
            l.track = towards (0xffc4cbd9, l.accent, 0.1f);
            l.knobHighlight = juce::Colour (0xffffffff);
            l.knobFace = juce::Colour (0xffd6dde8);
        }

        void applyDarkColumn (Look& l, const QuelvoraThemePalette& palette)
        {
            l.body = towards (palette.panel, 0xff1b222c, 0.35f);
            l.bodyHighlight = l.body.brighter (0.18f);
            l.bodyShadow = l.body.darker (0.35f);
            // Built on the finished body colour. The plate's shading runs opposite to the light
            // column: darker at the top, brighter at the bottom.
            l.plate = l.body.darker (0.24f).interpolatedWith (palette.panelAlt, 0.1f);
            l.plateTop = l.plate.darker (0.1f);
            l.plateBottom = l.plate.brighter (0.05f);
            l.screen = towards (palette.bg.darker (0.6f), 0xff0d1024, 0.6f).interpolatedWith (l.accent, 0.05f);
            // Starts from the screen colour set just above, so the two lines cannot be swapped.
            l.screenEdge = towards (l.screen, 0xff2a3058, 0.55f).interpolatedWith (l.accent, 0.06f);
            l.screenText = towards (palette.text, 0xffffffff, 0.2f);
            l.metalLight = juce::Colour (0xffe9edf1);
            l.metalMid = juce::Colour (0xff8a929d);
            l.metalDark = juce::Colour (0xff8f969f);
            l.ink = juce::Colour (0xff0f1012);
            l.shadow = juce::Colour (0xff04060a);
            l.sheen = juce::Colour (0xffb7c4d8);
            l.track = l.body.darker (0.3f).interpolatedWith (l.accent, 0.06f);
            l.knobHighlight = towards (palette.panelAlt, 0xff3a414c, 0.6f).brighter (0.12f);
            l.knobFace = towards (palette.bg.darker (0.5f), 0xff121519, 0.6f);
        }
    }

    Look look()
    {
        const auto& palette = ThemeManager::instance().effectivePalette;

        Look l;
        l.light = palette.isLight;
        l.accent = QuelvoraDesign::colour (QuelvoraDesign::accentPrimary);
        // Only an alpha of zero counts as unset; a partly transparent accent2 or hot is taken as
        // it is.
        l.accent2 = palette.accent2.isTransparent() ? l.accent : palette.accent2;
        l.hot = palette.hot.isTransparent() ? juce::Colour (0xffff8a3d) : palette.hot;
        l.text = QuelvoraDesign::colour (QuelvoraDesign::textPrimary);
        l.dim = QuelvoraDesign::colour (QuelvoraDesign::textSecondary);
        l.line = palette.line;

        if (l.light)
            applyLightColumn (l, palette);
        else
            applyDarkColumn (l, palette);

        // The alpha is replaced after mixing, so the glow stays faint whatever alpha the accent
        // has.
        l.glow = towards (0xffc8d0ff, l.accent, 0.25f).withAlpha (0.075f);
        return l;
    }
}
