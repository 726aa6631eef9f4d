// The main look-and-feel's controls: the three button styles in their states, toggles, combo boxes,
// text fields, scroll bars, progress bars and sliders.
#include "tests/gallery/DesignGallery.h"

#include "look_and_feel/HintedTextEditor.h"
#include "look_and_feel/QuelvoraLookAndFeel.h"
#include "theme/QuelvoraDesign.h"

namespace
{
    using quelvora::gallery::cell;

    // Built on the first call and shared by the sections of this file until the program ends, so a
    // component can hold its address for the length of a paint.
    QuelvoraLookAndFeel& lookAndFeel()
    {
        static QuelvoraLookAndFeel instance;
        return instance;
    }

    /** Paints a component of the look-and-feel into a box of the gallery. */
    void paintInto (juce::Graphics& g, juce::Component& c, juce::Rectangle<int> box)
    {
        // The bounds start at zero because the graphics origin below carries the position. The
        // look-and-feel has to be in place before the change is sent, or the component would look
        // up its colours elsewhere.
        c.setLookAndFeel (&lookAndFeel());
        c.setBounds (box.withZeroOrigin());
        // Refreshed before the component is told, so that what it reads again in answer to the
        // change is the current set of colours.
        lookAndFeel().refreshColours();
        c.sendLookAndFeelChange();

        const juce::Graphics::ScopedSaveState saved (g);
        g.setOrigin (box.getTopLeft());
        c.paintEntireComponent (g, false);
        // Puts the component back on the default look-and-feel; it has to come through here again
        // for another paint.
        c.setLookAndFeel (nullptr);
    }

    // Calls the two button drawing methods directly instead of painting the button, since hover
    // and down can then be passed as plain flags with no mouse involved. Styles run down the rows
    // and states along them.
    void drawButtons (juce::Graphics& g, juce::Rectangle<int> area)
    {
        lookAndFeel().refreshColours();

        const struct { const char* name; const char* property; } styles[] = {
            { "default", nullptr }, { "primary", "quelvoraPrimary" }, { "quiet", "quelvoraQuiet" },
        };
        const struct { const char* label; bool hover, down, on, enabled; } states[] = {
            { "idle", false, false, false, true }, { "hover", true, false, false, true }, { "down", true, true, false, true },
            { "on", false, false, true, true },    { "disabled", false, false, false, false },
        };

        // Taken before the loop, because removeFromTop shrinks the area on each pass. A height of
        // 180 gives rows of 60; a remainder of one or two pixels stays empty at the bottom.
        const auto rowHeight = area.getHeight() / 3;

        for (const auto& style : styles)
        {
            auto row = area.removeFromTop (rowHeight);

            for (const auto& state : states)
            {
                const auto box = cell (g, row, 118, juce::String (style.name) + ", " + state.label).reduced (8, 6);
                // Two labels begin with d, but the disabled state fails the second test, so only
                // the down button reads OK and the other four keep the long text. Renaming a label
                // can change the text.
                juce::TextButton button (state.label[0] == 'd' && state.enabled ? "OK" : "Save Report");
                button.setLookAndFeel (&lookAndFeel());
                button.setBounds (box.withZeroOrigin());
                button.setToggleState (state.on, juce::dontSendNotification);
                button.setEnabled (state.enabled);

                // The default style has a null property and so sets nothing. The others need
                // theirs in place before the draw calls, which get the style only through the
                // button.
                if (style.property != nullptr)
                    button.getProperties().set (style.property, true);

                const juce::Graphics::ScopedSaveState saved (g);
                g.setOrigin (box.getTopLeft());
                lookAndFeel().drawButtonBackground (g, button, button.findColour (juce::TextButton::buttonColourId), state.hover, state.down);
                lookAndFeel().drawButtonText (g, button, state.hover, state.down);
                button.setLookAndFeel (nullptr);
            }
        }
    }

    void drawTogglesAndFields (juce::Graphics& g, juce::Rectangle<int> area)
    {
        lookAndFeel().refreshColours();
        // Leaves the lower half in area for the hinted field further down.
        auto row = area.removeFromTop (area.getHeight() / 2);

        for (const auto on : { false, true })
            for (const auto enabled : { true, false })
            {
                juce::ToggleButton toggle ("Share reports");
                toggle.setToggleState (on, juce::dontSendNotification);
                toggle.setEnabled (enabled);
                paintInto (g, toggle, cell (g, row, 124, juce::String (on ? "on" : "off") + (enabled ? "" : ", disabled")).reduced (4, 12));
            }

        juce::ComboBox combo;
        combo.addItem ("All formats", 1);
        combo.setSelectedId (1, juce::dontSendNotification);
        paintInto (g, combo, cell (g, row, 150, "combo box").reduced (6, 14));

        // A text editor takes its text colour when the text is set, so the look-and-feel comes first.
        juce::TextEditor plain;
        plain.setLookAndFeel (&lookAndFeel());
        plain.setText ("Plain field");
        paintInto (g, plain, cell (g, row, 120, "text field").reduced (6, 14));

        juce::TextEditor search;
        // Set before the look-and-feel is attached, so that it finds both properties the first
        // time it meets the editor.
        search.getProperties().set ("quelvoraField", true);
        search.getProperties().set ("quelvoraSearch", true);
        search.setLookAndFeel (&lookAndFeel());
        search.setIndents (34, 6);
        search.setText ("reverb");
        paintInto (g, search, cell (g, row, 160, "console field, search").reduced (6, 14));

        // The scanner's own search field, empty: the hint starts after the magnifier, where text starts.
        row = area;
        quelvora::lookandfeel::HintedTextEditor hinted;
        hinted.getProperties().set ("quelvoraField", true);
        hinted.getProperties().set ("quelvoraSearch", true);
        hinted.setLookAndFeel (&lookAndFeel());
        hinted.setJustification (juce::Justification::centredLeft);
        // With the indents at 0 the border alone places the text. Its sides go top, left, bottom,
        // right: the text starts 36 pixels in and stops 10 short of the right edge.
        hinted.setIndents (0, 0);
        hinted.setBorder ({ 4, 36, 4, 10 });
        hinted.setHint ("Search plug-ins...", QuelvoraDesign::colour (QuelvoraDesign::textSecondary));
        paintInto (g, hinted, cell (g, row, 190, "search field, hint").reduced (6, 14));
    }

    // The upper half passes fixed states straight to the drawing methods; the lower half paints
    // real sliders and a group through paintInto.
    void drawBarsAndSliders (juce::Graphics& g, juce::Rectangle<int> area)
    {
        lookAndFeel().refreshColours();
        auto row = area.withHeight (area.getHeight() / 2);
        auto& lf = lookAndFeel();

        const struct { bool over, down; const char* label; } bars[] = { { false, false, "idle" }, { true, false, "over" }, { true, true, "down" } };

        for (const auto& s : bars)
        {
            juce::ScrollBar bar (true);
            const auto box = cell (g, row, 50, s.label).withSizeKeepingCentre (12, 80);
            const juce::Graphics::ScopedSaveState saved (g);
            g.setOrigin (box.getTopLeft());
            // The thumb is given as a start and a length, so it covers 22 to 52 of the 80 pixels
            // in each state.
            lf.drawScrollbar (g, bar, 0, 0, 12, 80, true, 22, 30, s.over, s.down);
        }

        // A value below 0 is how JUCE marks progress of unknown length.
        for (const auto progress : { 0.0, 0.4, 1.0, -1.0 })
        {
            // A JUCE progress bar keeps a reference to its value, so this local is declared first
            // and outlives the bar.
            double value = progress;
            juce::ProgressBar bar (value);
            const auto box = cell (g, row, 120, progress < 0 ? juce::String ("indeterminate") : juce::String (progress)).withSizeKeepingCentre (110, 20);
            const juce::Graphics::ScopedSaveState saved (g);
            g.setOrigin (box.getTopLeft());
            bar.setLookAndFeel (&lf);
            lf.drawProgressBar (g, bar, 110, 20, progress, progress == 0.4 ? "40%" : "");
            bar.setLookAndFeel (nullptr);
        }

        // The call takes no style; what sets it apart from the bars above is a box as wide as it
        // is high.
        for (const auto progress : { 0.65, -1.0 })
        {
            double value = progress;
            juce::ProgressBar bar (value);
            const auto box = cell (g, row, 70, progress < 0 ? "circular, busy" : "circular").withSizeKeepingCentre (56, 56);
            const juce::Graphics::ScopedSaveState saved (g);
            g.setOrigin (box.getTopLeft());
            bar.setLookAndFeel (&lf);
            lf.drawProgressBar (g, bar, 56, 56, progress, progress > 0 ? "65%" : "");
            bar.setLookAndFeel (nullptr);
        }

        row = area.withTrimmedTop (area.getHeight() / 2);

        // The range is left at JUCE's default of 0 to 10, so 6 puts the thumb at 60 per cent, and
        // the 3 and 7 below give 30 and 70.
        juce::Slider horizontal (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        horizontal.setValue (6.0, juce::dontSendNotification);
        paintInto (g, horizontal, cell (g, row, 170, "linear slider").reduced (4, 30));

        juce::Slider vertical (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
        vertical.setValue (3.0, juce::dontSendNotification);
        paintInto (g, vertical, cell (g, row, 50, "vertical").reduced (10, 0));

        juce::Slider rotary (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        rotary.setValue (7.0, juce::dontSendNotification);
        paintInto (g, rotary, cell (g, row, 90, "rotary").withSizeKeepingCentre (76, 76));

        juce::GroupComponent group ({}, "Report");
        paintInto (g, group, cell (g, row, 150, "group").reduced (6, 4));
    }

    // The values are a number, the title, the height in pixels and the drawing function. The
    // height of 180 is three button rows of 60.
    const quelvora::gallery::Section buttons { 2100, "Main look-and-feel: buttons (default, primary, quiet)", 180, drawButtons };
    const quelvora::gallery::Section toggles { 2110, "Main look-and-feel: toggles, combo box, fields", 140, drawTogglesAndFields };
    const quelvora::gallery::Section bars { 2120, "Main look-and-feel: scroll bars, progress bars, sliders, group", 220, drawBarsAndSliders };
}
