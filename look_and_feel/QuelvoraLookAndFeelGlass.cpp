/*
 * Finds the window a popup paint belongs to by its size alone, as the menu background painter
 * receives a width and height but no component. GlassLayer then draws that window's backdrop, and
 * the opacity it gets back decides whether the following drawing is collected in a transparency
 * layer.
 */
#include "look_and_feel/QuelvoraLookAndFeelGlass.h"

#include "painters/PopupGlass.h"
#include "theme/AppearanceRuntimeState.h"

namespace quelvora::lookandfeel
{
    namespace
    {
        constexpr float glassBlurThreshold = 0.005f;
        constexpr float opaqueSurface = 0.999f;

        bool hasSize (const juce::Component& c, int width, int height)
        {
            return c.isVisible() && c.getWidth() == width && c.getHeight() == height;
        }
    }

    juce::Component* glassWindowOfSize (int width, int height)
    {
        if (quelvora::appearanceRuntimeState().glassBlur <= glassBlurThreshold)
            return nullptr;

        const auto& tracked = quelvora::popupglass::detail::trackedWindows();

        // Walks from the back, where preparePopupMenuWindow appends, so the newer of two equally
        // sized menus wins; a deleted window reads as null and is passed over.
        for (auto it = tracked.rbegin(); it != tracked.rend(); ++it)
            if (auto* window = it->getComponent(); window != nullptr && hasSize (*window, width, height))
                return window;

        auto& desktop = juce::Desktop::getInstance();

        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* tip = dynamic_cast<juce::TooltipWindow*> (desktop.getComponent (i)); tip != nullptr && hasSize (*tip, width, height))
                return tip;

        return nullptr;
    }

    GlassLayer::GlassLayer (juce::Graphics& context, juce::Component* window, const juce::Path& shape,
                            QuelvoraDesign::ColourRole fillRole)
        : g (context)
    {
        const auto opacity = quelvora::popupglass::drawBackdrop (g, window, shape, QuelvoraDesign::colour (fillRole).withAlpha (1.0f));

        if (opacity < opaqueSurface)
        {
            g.beginTransparencyLayer (opacity);
            layered = true;
        }
    }

    GlassLayer::~GlassLayer() { end(); }

    void GlassLayer::end()
    {
        if (layered)
            g.endTransparencyLayer();

        // Clearing the flag lets an early end() be followed by the destructor without closing the
        // layer twice.
        layered = false;
    }
}
