// The dialog windows' own chrome: title bars at three heights, active and inactive, and the window
// buttons in each of their states.
#include "tests/gallery/DesignGallery.h"

#include "dialogs/WindowControls.h"

namespace
{
    using quelvora::gallery::cell;
    namespace wc = quelvora::windowcontrols;

    /** A title bar with its three buttons drawn where the look-and-feel puts them. */
    void drawTitleBarWithButtons (juce::Graphics& g, juce::Rectangle<int> area, bool active, bool hoverClose)
    {
        // The state is restored on return, which puts the next bar back in the caller's
        // coordinates. The clip comes before the origin because area is given in those
        // coordinates.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (area);
        g.setOrigin (area.getTopLeft());

        // One layout serves both the bar and the buttons: reservedWidth tells the bar how much the
        // buttons take, so both calls must use the same width and height.
        const auto layout = wc::layoutTitleBar (area.getWidth(), area.getHeight());
        wc::drawTitleBar (g, "QUELVORA Plugin Scanner", area.getWidth(), area.getHeight(), active, layout.reservedWidth, 1.0f);
        // The buttons are painted after the bar, which would otherwise cover them. Only the close
        // button can be hovered here.
        wc::draw (g, layout.minimise.toFloat(), wc::minimiseKind, true, 0.0f, false, false);
        wc::draw (g, layout.maximise.toFloat(), wc::maximiseKind, true, 0.0f, false, false);
        wc::draw (g, layout.close.toFloat(), wc::closeKind, true, hoverClose ? 1.0f : 0.0f, false, false);
    }

    void drawTitleBars (juce::Graphics& g, juce::Rectangle<int> area)
    {
        // The type has a name so that the braced list in the loop can spell out its elements.
        struct Bar
        {
            int height;
            bool active, hoverClose;
            const char* caption;
        };

        for (const auto& bar : { Bar { 38, true, false, "38 px, active" }, Bar { 38, false, false, "38 px, inactive" },
                                 Bar { 38, true, true, "38 px, close hovered" }, Bar { 20, true, false, "20 px" },
                                 Bar { 60, true, false, "60 px" } })
        {
            // The extra 22 makes room for the caption, and withHeight then cuts the cell to the
            // exact bar height: a 38 bar takes a row of 60.
            auto row = area.removeFromTop (bar.height + 22);
            drawTitleBarWithButtons (g, cell (g, row, 560, bar.caption).withHeight (bar.height), bar.active, bar.hoverClose);
        }
    }

    void drawButtons (juce::Graphics& g, juce::Rectangle<int> area)
    {
        struct State
        {
            const char* caption;
            bool enabled;
            float hover;
            bool down, maximised;
        };

        // The disabled state is also given full hover and down, to show what a disabled button
        // does with them. The restore state sets maximised for all three kinds.
        const State states[] = { { "idle", true, 0.0f, false, false }, { "hover 0.5", true, 0.5f, false, false },
                                 { "hover", true, 1.0f, false, false }, { "down", true, 0.0f, true, false },
                                 { "disabled", false, 1.0f, true, false }, { "restore", true, 1.0f, false, true } };

        for (const auto kind : { wc::minimiseKind, wc::maximiseKind, wc::closeKind })
        {
            // Thirds, then half of what remains, then the rest: 180 gives 60 three times. This
            // relies on the order of the kinds in the loop above.
            auto row = area.removeFromTop (area.getHeight() / (kind == wc::minimiseKind ? 3 : kind == wc::maximiseKind ? 2 : 1));

            for (const auto& state : states)
            {
                const auto box = cell (g, row, 84, state.caption);
                const auto square = juce::Rectangle<int> (28, 28).withCentre (box.getCentre());
                g.setColour (juce::Colours::grey.withAlpha (0.15f));
                // The grey plate is 36 across, 4 more than the button on each side, so the
                // button's extent can be judged against it.
                g.fillRect (square.expanded (4));
                wc::draw (g, square.toFloat(), kind, state.enabled, state.hover, state.down, state.maximised);
            }
        }
    }

    // The height repeats the sum of the rows: five captions of 22, three bars of 38, one of 20 and
    // one of 60 make 304. A change to the list of bars must be made here too.
    const quelvora::gallery::Section titleBars { 1500, "Dialog title bars", 5 * 22 + 38 * 3 + 20 + 60, drawTitleBars };
    const quelvora::gallery::Section windowButtons { 1510, "Dialog window buttons", 3 * 60, drawButtons };
}
