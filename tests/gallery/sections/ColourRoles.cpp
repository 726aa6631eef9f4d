// The 39 colour roles of the current theme, as numbered swatches.
#include "tests/gallery/DesignGallery.h"

#include "theme/QuelvoraDesign.h"

namespace
{
    // Draws one rounded swatch for each number from 0 to roleCount - 1, in rows of perRow, and
    // casts the number straight to the role type, so the numbers must match the enum's values
    // without a gap.
    constexpr int roleCount = 39;
    constexpr int perRow = 20;
    constexpr int swatchWidth = 44;

    void drawColourRoles (juce::Graphics& g, juce::Rectangle<int> area)
    {
        for (int first = 0; first < roleCount; first += perRow)
        {
            // The second row takes all that the first left, so an odd height loses nothing: 97
            // gives 48, then 49.
            auto row = area.removeFromTop (area.getHeight() / (first == 0 ? 2 : 1));

            // The limit ends the second row at role 38.
            for (int role = first; role < std::min (roleCount, first + perRow); ++role)
            {
                const auto box = quelvora::gallery::cell (g, row, swatchWidth, juce::String (role)).reduced (4, 3).toFloat();
                g.setColour (QuelvoraDesign::colour (static_cast<QuelvoraDesign::ColourRole> (role)));
                g.fillRoundedRectangle (box, 3.0f);
                g.setColour (QuelvoraDesign::colour (QuelvoraDesign::outline));
                g.drawRoundedRectangle (box, 3.0f, 1.0f);
            }
        }
    }

    const quelvora::gallery::Section colourRoles { 50, "Colour roles 0 to 38", 96, drawColourRoles };
}
