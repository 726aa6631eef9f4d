// The main look-and-feel's window background: the popup glass where a window asks for it, the dialog
// fill, the aurora field and a grain; file-chooser dialogs get the workspace backdrop instead.
#include "look_and_feel/QuelvoraLookAndFeel.h"

#include "theme/AuroraBackdrop.h"
#include "painters/PopupGlass.h"
#include "look_and_feel/QuelvoraLookAndFeelShared.h"
#include "theme/AmbientState.h"
#include "theme/AppearanceRuntimeState.h"
#include "theme/QuelvoraDesign.h"

void QuelvoraLookAndFeel::fillResizableWindowBackground (juce::Graphics& g, int width, int height,
                                                         const juce::BorderSize<int>&, juce::ResizableWindow& window)
{
    using Design = QuelvoraDesign;

    if (dynamic_cast<juce::FileChooserDialogBox*> (&window) != nullptr)
    {
        if (width < 2 || height < 2 || ! g.clipRegionIntersects ({ 0, 0, width, height }))
            return;

        Design::drawWorkspaceBackdrop (g, { 0.0f, 0.0f, (float) width, (float) height },
                                       std::max (0.0f, Design::metrics().cornerRadiusLarge), 1.0f, quelvora::ambient::state().time);
        return;
    }

    const auto base = Design::colour (Design::dialogBackground);
    // Glass needs both a desktop window of its own and the property set on it; otherwise
    // drawBackdrop is handed a null window.
    const auto glassy = window.isOnDesktop() && (bool) window.getProperties()[quelvora::popupglass::propertyId()];

    juce::Path shape;
    shape.addRectangle (0.0f, 0.0f, (float) width, (float) height);
    const auto opacity = quelvora::popupglass::drawBackdrop (g, glassy ? &window : nullptr, shape, base.withAlpha (1.0f));
    const auto layered = opacity < 0.999f;

    // Opened before the fill and closed after the texture, so that fill, aurora and grain are
    // blended over the backdrop as one surface. A fill outside the layer would cover the glass at
    // its full strength.
    if (layered)
        g.beginTransparencyLayer (opacity);

    g.fillAll (base);

    // The aurora's opacity: the strength scales it up to 0.6; a negative strength turns it off.
    const auto palette = Design::auroraPalette();
    const auto strength = quelvora::appearanceRuntimeState().auroraStrength;

    if (strength >= 0.0f)
    {
        // A strength of 0.5 gives 0.3 and a strength of 2 gives 0.6; 0 gives 0, and the field is
        // then not computed at all.
        const auto amount = strength > 1.0f ? 0.6f : 0.6f * strength;

        if (amount > 0.0f && width >= 2 && height >= 2)
        {
            // A constant time, so the aurora stands still here, while the file chooser's backdrop
            // follows the ambient clock.
            constexpr double fieldTime = 4.0;
            const auto image = quelvora::aurora::field (width, height, palette, fieldTime, amount);
            // The size of one image pixel once stretched over the window. The image is drawn one
            // such cell beyond every edge, so the soft border left by interpolation falls outside
            // the clip. An image 100 wide in a window 800 wide has cells of 8 and is drawn from -8
            // to 808.
            const auto cellW = (float) width / (float) image.getWidth(), cellH = (float) height / (float) image.getHeight();

            juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (0, 0, width, height);
            g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
            // drawImage applies the context's current opacity, so it is set to full; the amount
            // was already passed to the field.
            g.setOpacity (1.0f);
            g.drawImage (image, { -cellW, -cellH, std::max (0.0f, (float) width + 2.0f * cellW),
                                  std::max (0.0f, (float) height + 2.0f * cellH) });
        }
    }

    Design::drawCachedTexture (g, { 0.0f, 0.0f, (float) width, (float) height }, 0.0f, Design::texturePatterned,
                               quelvora::lookandfeel::lightPalette() ? 0.25f : 0.35f);

    if (layered)
        g.endTransparencyLayer();
}
