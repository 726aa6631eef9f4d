/** The design gallery: one PNG that shows what the painters and look-and-feels draw, side by side in a
    dark theme (127) and a light one (62), for a person to look over.

        cmake --build build --target design-gallery        # writes build/design-gallery.png
        build/quelvora-design-gallery out.png [words]      # only the sections whose title holds a word

    Adding a section
    ----------------
    Put one .cpp file in tests/gallery/sections/ (CMake picks up every file there; re-run the build) that
    defines a drawing function and one Section object for it:

        #include "tests/gallery/DesignGallery.h"
        #include "theme/QuelvoraDesign.h"

        namespace
        {
            void drawLevels (juce::Graphics& g, juce::Rectangle<int> area)
            {
                auto row = area;
                for (int level = 0; level <= 4; ++level)
                    QuelvoraDesign::drawSurface (g, quelvora::gallery::cell (g, row, 180, "level " + juce::String (level)).reduced (10).toFloat(),
                                                 static_cast<QuelvoraDesign::SurfaceLevel> (level), false, 6.0f);
            }

            const quelvora::gallery::Section levels { 150, "Surface levels", 90, drawLevels };
        }

    - order: sections are drawn top to bottom by this number (ties by title). Leave gaps (the design
      painters use 100..900, the chrome 1000.., the look-and-feels 2000..) so others can slot in.
    - height: the section's drawing height in pixels; its title bar comes on top of it.
    - The function is called once per theme column with that theme already current in ThemeManager and
      the appearance record at its defaults; anything it changes there is put back before the next call.
      It must stay inside its area (the gallery clips to it).
*/
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <set>
#include <vector>

namespace quelvora::gallery
{
    using DrawFunction = void (*) (juce::Graphics&, juce::Rectangle<int> area);

    /** One band of the gallery. Constructing one (as a static object in a section file) registers it. */
    struct Section
    {
        Section (int order, const char* title, int height, DrawFunction draw);

        int order;
        const char* title;
        int height;
        DrawFunction draw;
    };

    /** Every registered section, in drawing order. */
    std::vector<const Section*> sections();

    /** Takes a box of the given width off the left of a row, writes the caption under it in the theme's
        secondary text colour and returns the box above the caption. */
    juce::Rectangle<int> cell (juce::Graphics& g, juce::Rectangle<int>& row, int width, const juce::String& caption);

    /** The file names of the eight studio photographs, for sections that show them hidden. */
    std::set<juce::String> studioPhotographNames();

    /** A caption in the theme's secondary text colour, in the user-interface font. */
    void caption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                  juce::Justification justification = juce::Justification::centred);
}
