// Surfaces of levels 0 to 4 with and without focus, the eleven materials, dialog surfaces and console
// fields, as the look-and-feels draw them.
#include "tests/gallery/DesignGallery.h"

#include "theme/QuelvoraDesign.h"

namespace
{
    using quelvora::gallery::cell;

    void drawSurfaces (juce::Graphics& g, juce::Rectangle<int> area)
    {
        for (const bool focused : { false, true })
        {
            // The unfocused row comes first and takes half; the focused one divides by 1 and gets
            // the rest.
            auto row = area.removeFromTop (area.getHeight() / (focused ? 1 : 2));

            for (int level = 0; level <= 4; ++level)
            {
                const auto box = cell (g, row, 180, "level " + juce::String (level) + (focused ? ", focused" : ""));
                // The level is cast from the loop counter, so 0 to 4 must be values of the enum.
                QuelvoraDesign::drawSurface (g, box.reduced (10, 8).toFloat(), static_cast<QuelvoraDesign::SurfaceLevel> (level), focused, 6.0f);
            }
        }
    }

    void drawMaterials (juce::Graphics& g, juce::Rectangle<int> area)
    {
        // The index is the role's number. A new role needs a name here at its own position, and
        // both the outer bound of 10 and the inner limit of 11 raised, or it is not drawn.
        static const char* const names[] = { "0 base", "1 grained", "2 tinted strong", "3 button", "4 pressed", "5 gloss",
                                             "6 gloss patterned", "7 floating", "8 gloss bright", "9 combo", "10 recess" };

        // Steps of 6 give two rows, roles 0 to 5 and 6 to 10; the inner limit stops the second
        // before it reads past names.
        for (int first = 0; first <= 10; first += 6)
        {
            auto row = area.removeFromTop (area.getHeight() / (first == 0 ? 2 : 1));

            for (int role = first; role < std::min (11, first + 6); ++role)
            {
                const auto box = cell (g, row, 150, names[role]);
                QuelvoraDesign::drawMaterial (g, box.reduced (8, 10).toFloat(), static_cast<QuelvoraDesign::MaterialRole> (role), false, 5.0f);
            }
        }
    }

    void drawFields (juce::Graphics& g, juce::Rectangle<int> area)
    {
        auto row = area;
        // The single-line fields lose 20 at top and bottom, the multi-line one only 4, so it
        // stands 32 taller in the same row. The first flag is the focus, as the second call shows.
        QuelvoraDesign::drawConsoleSurface (g, cell (g, row, 230, "single line").reduced (10, 20).toFloat(), 6.0f, false, true);
        QuelvoraDesign::drawConsoleSurface (g, cell (g, row, 230, "single line, focused").reduced (10, 20).toFloat(), 6.0f, true, true);
        QuelvoraDesign::drawConsoleSurface (g, cell (g, row, 200, "multi-line").reduced (10, 4).toFloat(), 8.0f, false, true);

        // The two dialog surfaces differ in corner radius, accent flag and fill colour, so neither
        // can stand in for the other.
        auto dialog = cell (g, row, 140, "dialog surface 13").reduced (10, 4).toFloat();
        QuelvoraDesign::drawDialogSurface (g, dialog, 10.0f, false, QuelvoraDesign::controlFill);
        auto popup = cell (g, row, 120, "popup 36, accent").reduced (10, 4).toFloat();
        QuelvoraDesign::drawDialogSurface (g, popup, 6.0f, true, QuelvoraDesign::popupBackground);
    }

    const quelvora::gallery::Section surfaces { 100, "Surfaces: levels 0 to 4, without and with focus", 150, drawSurfaces };
    const quelvora::gallery::Section materials { 200, "Materials 0 to 10", 130, drawMaterials };
    const quelvora::gallery::Section fields { 300, "Console fields and dialog surfaces", 90, drawFields };
}
