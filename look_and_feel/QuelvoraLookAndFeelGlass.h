/** The popup glass as the main look-and-feel's surfaces use it: finding the glass window that a menu or
    tooltip paint belongs to, and painting a surface over its backdrop at the glass's opacity. */
#pragma once

#include "theme/QuelvoraDesign.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quelvora::lookandfeel
{
    /** While the glass can be on: the newest tracked popup-menu window that is visible and exactly
        width by height, else the topmost visible tooltip window of that size; otherwise null. */
    juce::Component* glassWindowOfSize (int width, int height);

    /** Paints the window's glass backdrop inside shape over the role's opaque colour and, while it
        lives, keeps what is drawn in a transparency layer at the surface opacity when that is below
        0.999. */
    class GlassLayer
    {
    public:
        GlassLayer (juce::Graphics&, juce::Component* window, const juce::Path& shape, QuelvoraDesign::ColourRole fillRole);
        ~GlassLayer();

        /** Closes the layer early (drawing after this is opaque). */
        void end();

        GlassLayer (const GlassLayer&) = delete;
        GlassLayer& operator= (const GlassLayer&) = delete;

    private:
        juce::Graphics& g;
        bool layered = false;
    };
}
