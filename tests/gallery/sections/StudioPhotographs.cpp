// The eight studio photographs as the photograph store scales them, 48 and 128 pixels wide, drawn
// pixel for pixel.
#include "tests/gallery/DesignGallery.h"

#include "look_and_feel/StudioPhotographs.h"

namespace
{
    constexpr int smallWidth = 48;
    constexpr int largeWidth = 128;
    constexpr int gap = 8;

    void drawPhotoRow (juce::Graphics& g, juce::Rectangle<int> row, std::initializer_list<const char*> names)
    {
        for (const auto* name : names)
        {
            const auto small = quelvora::studio::scaledPhoto (name, smallWidth);
            const auto large = quelvora::studio::scaledPhoto (name, largeWidth);
            // Three gaps frame the two pictures: 48 + 128 + 24 makes a cell 200 wide, with the
            // large one from 64 to 192.
            const auto box = quelvora::gallery::cell (g, row, smallWidth + largeWidth + 3 * gap, name);

            // One failed size is enough to caption the whole cell as missing. The cell is already
            // taken, so the following photographs keep their places.
            if (! small.isValid() || ! large.isValid())
            {
                quelvora::gallery::caption (g, "missing", box);
                continue;
            }

            g.drawImageAt (small, box.getX() + gap, box.getY());
            g.drawImageAt (large, box.getX() + 2 * gap + smallWidth, box.getY());
        }
    }

    void drawStudioPhotographs (juce::Graphics& g, juce::Rectangle<int> area)
    {
        drawPhotoRow (g, area.removeFromTop (largeWidth + 24),
                      { "knob_dark.png", "knob_light.png", "knob2_dark.png", "knob2_light.png" });
        // Takes all that is left below the first 152 pixels. At 128 wide the slot overlay is about
        // 495 high, which fits the remaining 516.
        drawPhotoRow (g, area, { "overlay_socket.png", "fader_dark.png", "fader_light.png", "overlay_slot.png" });
    }

    // The slot overlay is the tallest: 464 / 120 of its width.
    const quelvora::gallery::Section studioPhotographs { 2210, "Studio photographs at 48 and 128 pixels", 152 + 496 + 20,
                                                        drawStudioPhotographs };
}
