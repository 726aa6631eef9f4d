// The gallery's frame: the section registry, the two theme columns and the PNG. What the sections are
// and how to add one is written in DesignGallery.h.
#include "tests/gallery/DesignGallery.h"
#include "tests/support/PngFile.h"

#include "assets/QuelvoraUIFonts.h"
#include "theme/AppearanceRuntimeState.h"
#include "theme/QuelvoraDesign.h"
#include "theme/ThemeManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstring>
#include <iostream>

namespace quelvora::gallery
{
    namespace
    {
        constexpr int darkTheme = 127;
        constexpr int lightTheme = 62;
        constexpr int columnWidth = 960;
        constexpr int headerHeight = 36;
        constexpr int titleHeight = 24;
        constexpr int sectionGap = 14;
        constexpr int margin = 16;
        constexpr int captionHeight = 16;

        // A function-local static is built on first use, so sections in other source files can
        // register during static initialisation, whatever order the files are initialised in.
        std::vector<const Section*>& registry()
        {
            static std::vector<const Section*> all;
            return all;
        }

        // One matching word is enough and case is ignored: "logo" selects "Logo at 18, 36 and 128
        // px".
        bool wanted (const Section& section, const juce::StringArray& words)
        {
            if (words.isEmpty())
                return true;

            for (const auto& word : words)
                if (juce::String (section.title).containsIgnoreCase (word))
                    return true;

            return false;
        }

        void drawColumn (juce::Graphics& g, int theme, const std::vector<const Section*>& chosen, juce::Rectangle<int> column)
        {
            auto& manager = ThemeManager::instance();
            // This is a copy, not a reference, so it still holds the starting values after a
            // section has changed the live record.
            const auto defaults = quelvora::appearanceRuntimeState();

            // Puts back all the shared appearance state that a section may have changed. It runs
            // before the header, before each section and once at the end, so a section that
            // switches theme can't colour the next one.
            const auto select = [&]
            {
                manager.setCurrentThemeByIndex (theme, false);
                manager.resetEffectivePalette (false);
                quelvora::appearanceRuntimeState() = defaults;
                QuelvoraDesign::controlOutlineDepth() = 0;
            };

            select();
            g.setColour (QuelvoraDesign::colour (QuelvoraDesign::workspaceBackground));
            g.fillRect (column);

            auto header = column.removeFromTop (headerHeight).reduced (margin, 0);
            g.setColour (QuelvoraDesign::colour (QuelvoraDesign::textPrimary));
            g.setFont (quelvora::assets::uiFont (17.0f, true));
            g.drawText ("Theme " + juce::String (theme) + "  " + manager.currentTheme().displayName
                            + (manager.effectivePalette.isLight ? "  (light)" : "  (dark)"),
                        header, juce::Justification::centredLeft, false);

            for (const auto* section : chosen)
            {
                select();
                // Takes the same sum that main() adds up for the picture's height, so the two must
                // change together. A section 110 high uses 24 + 110 + 14 = 148 pixels.
                auto band = column.removeFromTop (titleHeight + section->height + sectionGap).reduced (margin, 0);

                g.setColour (QuelvoraDesign::colour (QuelvoraDesign::textPrimary));
                g.setFont (quelvora::assets::uiFont (13.0f, true));
                g.drawText (section->title, band.removeFromTop (titleHeight), juce::Justification::centredLeft, false);
                g.setColour (QuelvoraDesign::colour (QuelvoraDesign::separator));
                // The title strip is already cut off the band, so the line lies in the strip's
                // last pixels, just above the drawing area.
                g.drawHorizontalLine (band.getY() - 2, (float) band.getX(), (float) band.getRight());

                const auto area = band.removeFromTop (section->height);
                // Restores origin, clip, font and colour at the end of each turn, before the next
                // title is drawn.
                juce::Graphics::ScopedSaveState saved (g);
                g.reduceClipRegion (area);
                section->draw (g, area);
            }

            select();
        }
    }

    //==============================================================================
    Section::Section (int o, const char* t, int h, DrawFunction d)
        : order (o), title (t), height (h), draw (d)
    {
        // The registry keeps this address and never removes it, so a Section must live as long as
        // the program and must not be a temporary.
        registry().push_back (this);
    }

    std::vector<const Section*> sections()
    {
        // Sorts a copy and leaves the registry in registration order. As that order depends on
        // static initialisation, breaking ties by title keeps the picture the same from build to
        // build.
        auto all = registry();
        std::stable_sort (all.begin(), all.end(), [] (const Section* a, const Section* b)
        {
            return a->order != b->order ? a->order < b->order : std::strcmp (a->title, b->title) < 0;
        });
        return all;
    }

    juce::Rectangle<int> cell (juce::Graphics& g, juce::Rectangle<int>& row, int width, const juce::String& text)
    {
        // The row is passed by reference and shrinks, so successive calls place boxes from left to
        // right. In a row 74 high, the box keeps 58 above its 16-pixel caption.
        auto box = row.removeFromLeft (width);
        caption (g, text, box.removeFromBottom (captionHeight));
        return box;
    }

    std::set<juce::String> studioPhotographNames()
    {
        return { "knob_dark.png", "knob_light.png", "knob2_dark.png", "knob2_light.png", "overlay_socket.png",
                 "fader_dark.png", "fader_light.png", "overlay_slot.png" };
    }

    void caption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, juce::Justification justification)
    {
        g.setColour (QuelvoraDesign::colour (QuelvoraDesign::textSecondary));
        g.setFont (quelvora::assets::uiFont (11.0f, false));
        // Stays on one line, and the text may be squeezed to 80 percent of its width before it is
        // cut short.
        g.drawFittedText (text, area, justification, 1, 0.8f);
    }
}

int main (int argc, char** argv)
{
    using namespace quelvora::gallery;

    if (argc < 2)
    {
        std::cerr << "usage: quelvora-design-gallery <output.png> [title words...]\n";
        return 2;
    }

    // Must exist before any font, component or message loop is used, and lasts until main()
    // returns.
    juce::ScopedJuceInitialiser_GUI framework;

    juce::StringArray words;
    for (int i = 2; i < argc; ++i)
        words.add (argv[i]);

    std::vector<const Section*> chosen;
    for (const auto* section : sections())
        if (wanted (*section, words))
            chosen.push_back (section);

    // The extra margin is free space at the bottom. One section 110 high gives 36 + 16 + 148 =
    // 200; if no title matches, the picture is 52 high with just the two headers.
    int height = headerHeight + margin;
    for (const auto* section : chosen)
        height += titleHeight + section->height + sectionGap;

    juce::Image picture (juce::Image::RGB, 2 * columnWidth, height, true);
    {
        // The graphics context ends with this block, so drawing is complete before the image is
        // written.
        juce::Graphics g (picture);
        drawColumn (g, darkTheme, chosen, { 0, 0, columnWidth, height });
        drawColumn (g, lightTheme, chosen, { columnWidth, 0, columnWidth, height });
    }

    // A relative argument is resolved against the working directory; getChildFile() returns an
    // absolute path as it is.
    const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[1])));

    if (! quelvora::test::writePng (picture, output))
    {
        std::cerr << "[GALLERY] Could not write the gallery to " << output.getFullPathName() << "\n";
        return 1;
    }

    std::cout << output.getFullPathName() << " (" << chosen.size() << " sections)\n";
    return 0;
}
