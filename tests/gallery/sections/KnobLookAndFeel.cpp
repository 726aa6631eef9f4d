// The knob look-and-feel's controls in their states, and the studio knobs and keys with their
// photographs present and hidden.
#include "tests/gallery/DesignGallery.h"

#include "look_and_feel/QuelvoraKnobLookAndFeel.h"
#include "look_and_feel/StudioKnob.h"
#include "tests/look_and_feel/StudioPhotographsHidden.h"
#include "look_and_feel/QuelvoraPluginUITheme.h"

namespace
{
    using quelvora::gallery::cell;
    using Props = QuelvoraKnobLookAndFeel::Properties;

    // Radians clockwise from the top, so the knob sweeps 270 degrees, from lower left over the top
    // to lower right.
    constexpr float startAngle = -2.35619449f;
    constexpr float endAngle = 2.35619449f;

    // Hands out the shared look-and-feel after refreshing its colours. The sections that draw with
    // it fetch it here first, so they don't paint with colours from before a change of theme.
    QuelvoraKnobLookAndFeel& lookAndFeel()
    {
        auto& lf = QuelvoraPluginUITheme::knobLookAndFeel();
        lf.refreshColours();
        return lf;
    }

    /** Runs the painter with the origin at the box's top-left corner. */
    template <typename Paint>
    void at (juce::Graphics& g, juce::Rectangle<int> box, Paint paint)
    {
        juce::Graphics::ScopedSaveState saved (g);
        // Only the origin moves and no clip is set, so a painter can draw beyond the box and must
        // keep to its size itself.
        g.setOrigin (box.getPosition());
        paint();
    }

    /** A component painted whole, through its look-and-feel, at the box. */
    void paintAt (juce::Graphics& g, juce::Component& component, juce::Rectangle<int> box)
    {
        // The component has no window or layout to size it, so it takes the box's size here,
        // before painting. Its own position plays no part: the moved origin places it. The
        // painting includes its children.
        component.setSize (box.getWidth(), box.getHeight());
        at (g, box, [&] { component.paintEntireComponent (g, false); });
    }

    /** The component painted through the look-and-feel inside a panel, which has the studio skin when asked. */
    void paintInPanel (juce::Graphics& g, QuelvoraKnobLookAndFeel& lf, juce::Component& component, bool studio, juce::Rectangle<int> box)
    {
        juce::Component panel;
        // The skin is a property of the parent, not of the component, and is written as false too.
        // The component must therefore be a child of the panel before it is painted.
        panel.getProperties().set (Props::studioSkin, studio);
        panel.addAndMakeVisible (component);
        component.setLookAndFeel (&lf);
        paintAt (g, component, box);
        // The component belongs to the caller and outlives the panel, so both links are undone
        // here: the look-and-feel is cleared and the child is taken out before the panel is
        // destroyed on return.
        component.setLookAndFeel (nullptr);
        panel.removeChildComponent (&component);
    }

    //==============================================================================
    void drawTextButtons (juce::Graphics& g, juce::Rectangle<int> area)
    {
        auto& lf = lookAndFeel();
        // The flag is a pointer to one of the property names, or null for the plain style. The
        // code below compares addresses, so an entry must point at the Props member itself and not
        // at a copy.
        const struct { const char* style; const juce::Identifier* flag; } styles[] = {
            { "default", nullptr }, { "primary", &Props::primary }, { "list row", &Props::browserRow }, { "studio", &Props::studioSkin },
        };
        // The first two flags go to the drawing calls as arguments, the last two are set on the
        // button. The down state is highlighted as well, as when the mouse presses a button it is
        // over.
        const struct { const char* name; bool highlighted, down, on, enabled; } states[] = {
            { "idle", false, false, false, true }, { "hover", true, false, false, true }, { "down", true, true, false, true },
            { "on", false, false, true, true },    { "disabled", false, false, false, false },
        };

        for (const auto& style : styles)
        {
            // Four styles of 52 fill the 208 that the section asks for, so another style needs a
            // larger section height.
            auto row = area.removeFromTop (52);
            quelvora::gallery::caption (g, style.style, row.removeFromLeft (70), juce::Justification::centredLeft);

            for (const auto& state : states)
            {
                // Each state gets a new panel and button, so no property or toggle state carries
                // over. The panel is declared first and so is destroyed last, after its child.
                juce::Component panel;
                juce::TextButton button (style.flag == &Props::browserRow ? "Plug-in row" : "Scan Plug-ins");
                panel.addAndMakeVisible (button);
                QuelvoraPluginUITheme::styleButton (button, QuelvoraDesign::colour (QuelvoraDesign::accentPrimary));
                // The studio flag goes on the parent, the others on the button itself, and the
                // plain style sets neither.
                if (style.flag == &Props::studioSkin)
                    panel.getProperties().set (Props::studioSkin, true);
                else if (style.flag != nullptr)
                    button.getProperties().set (*style.flag, true);

                button.setToggleState (state.on, juce::dontSendNotification);
                button.setEnabled (state.enabled);

                const auto box = cell (g, row, 150, state.name).reduced (10, 4);
                button.setSize (box.getWidth(), box.getHeight());
                at (g, box, [&]
                {
                    // The look-and-feel is called directly instead of painting the button, so
                    // hover and down come from the table and not from the mouse. The text follows
                    // the background, which would otherwise cover it.
                    lf.drawButtonBackground (g, button, {}, state.highlighted, state.down);
                    lf.drawButtonText (g, button, state.highlighted, state.down);
                });
                // Any look-and-feel that the styling gave the button is cleared before the button
                // is destroyed.
                button.setLookAndFeel (nullptr);
            }
        }
    }

    void drawTogglesCombosAndFields (juce::Graphics& g, juce::Rectangle<int> area)
    {
        auto& lf = lookAndFeel();
        auto row = area.removeFromTop (50);

        const struct { const char* name; bool on, enabled, studio; } toggles[] = {
            { "off", false, true, false }, { "on", true, true, false }, { "disabled on", true, false, false },
            { "studio off", false, true, true }, { "studio on", true, true, true },
        };

        for (const auto& t : toggles)
        {
            juce::ToggleButton toggle ("Rescan Verified");
            toggle.setColour (juce::ToggleButton::tickColourId, QuelvoraDesign::colour (QuelvoraDesign::accentPrimary));
            toggle.setColour (juce::ToggleButton::textColourId, QuelvoraDesign::colour (QuelvoraDesign::textPrimary));
            toggle.setToggleState (t.on, juce::dontSendNotification);
            toggle.setEnabled (t.enabled);
            // Cutting the height to 26 keeps the control at the same size whatever the row leaves
            // under its caption.
            paintInPanel (g, lf, toggle, t.studio, cell (g, row, 160, t.name).reduced (6, 4).withHeight (26));
        }

        row = area.removeFromTop (50);
        const struct { const char* name; bool enabled, studio; } combos[] = {
            { "combo box", true, false }, { "disabled", false, false }, { "studio combo", true, true },
        };

        for (const auto& c : combos)
        {
            juce::ComboBox box;
            box.setColour (juce::ComboBox::textColourId, QuelvoraDesign::colour (QuelvoraDesign::textPrimary));
            box.addItem ("Instruments", 1);
            // Item ids start at 1 because a combo box takes 0 to mean that nothing is selected.
            // The change is made without telling listeners.
            box.setSelectedId (1, juce::dontSendNotification);
            box.setEnabled (c.enabled);
            paintInPanel (g, lf, box, c.studio, cell (g, row, 170, c.name).reduced (8, 4).withHeight (26));
        }

        row = area.removeFromTop (50);
        const struct { const char* name; bool field, search; const char* text; } editors[] = {
            { "plain editor", false, false, "Plain text" },
            { "field", true, false, "A field" },
            { "search field", true, true, "" },
            { "search field with text", true, true, "reverb" },
        };

        for (const auto& e : editors)
        {
            juce::TextEditor editor;
            // Editors are painted without a panel, so the look-and-feel that paintInPanel would
            // set and clear is handled here by hand.
            editor.setLookAndFeel (&lf);
            editor.setColour (juce::TextEditor::backgroundColourId, QuelvoraDesign::colour (QuelvoraDesign::fieldBackground));
            editor.setColour (juce::TextEditor::outlineColourId, QuelvoraDesign::colour (QuelvoraDesign::outline));
            editor.setColour (juce::TextEditor::textColourId, QuelvoraDesign::colour (QuelvoraDesign::textPrimary));
            // The field styling follows the plain colours, so where it sets the same ones it has
            // the last word.
            if (e.field)
                QuelvoraPluginUITheme::styleTextEditor (editor, false);
            if (e.search)
            {
                editor.getProperties().set (Props::search, true);
                // The border reads top, left, bottom, right: 36 on the left starts the text well
                // clear of the edge. It is set after the styling so that the styling can't replace
                // it.
                editor.setBorder ({ 4, 36, 4, 10 });
            }
            // The text goes in last because a text editor gives text the colour that is set when
            // it is inserted; a later change of the colour would not reach it.
            editor.setText (e.text, false);

            paintAt (g, editor, cell (g, row, 210, e.name).reduced (8, 3).withHeight (30));
            editor.setLookAndFeel (nullptr);
        }
    }

    void drawMenusBarsAndProgress (juce::Graphics& g, juce::Rectangle<int> area)
    {
        auto& lf = lookAndFeel();

        const auto menu = area.removeFromLeft (260).reduced (6, 4);
        at (g, menu, [&]
        {
            lf.drawPopupMenuBackground (g, menu.getWidth(), menu.getHeight());
            const auto itemHeight = 30;
            juce::Rectangle<int> item (0, 4, menu.getWidth(), itemHeight);
            // Returns a strip of the given height at the current position and moves the position
            // down by as much. From 4, the header of 24 ends at 28, three items of 30 end at 118,
            // the separator of 9 at 127 and the last item at 157. The order of the calls is
            // therefore the order in the menu.
            const auto next = [&] (int height) { auto r = item.withHeight (height); item.setY (item.getY() + height); return r; };

            lf.drawPopupMenuSectionHeader (g, next (24), "Formats");
            // The five flags are separator, active, highlighted, ticked and submenu. The items
            // show one of them at a time, and the last is inactive.
            lf.drawPopupMenuItem (g, next (itemHeight), false, true, false, true, false, "VST3", {}, nullptr, nullptr);
            lf.drawPopupMenuItem (g, next (itemHeight), false, true, true, false, false, "CLAP", "Ctrl+2", nullptr, nullptr);
            lf.drawPopupMenuItem (g, next (itemHeight), false, true, false, false, true, "Sort by", {}, nullptr, nullptr);
            lf.drawPopupMenuItem (g, next (9), true, true, false, false, false, {}, {}, nullptr, nullptr);
            lf.drawPopupMenuItem (g, next (itemHeight), false, false, false, false, false, "Unavailable", {}, nullptr, nullptr);
        });

        auto bars = area.removeFromLeft (250);
        const struct { const char* name; bool over, down; } states[] = { { "idle", false, false }, { "hover", true, false }, { "drag", true, true } };
        // These bars are only handed to the drawing calls and never shown or moved. The thumb's
        // place comes from the numbers in each call, so one bar of each direction serves all the
        // states.
        juce::ScrollBar vertical (true), horizontal (false);

        auto barRow = bars.removeFromTop (120);
        for (const auto& s : states)
        {
            const auto box = cell (g, barRow, 70, s.name).reduced (28, 4);
            // The thumb starts at 20 and is 40 long, so it covers 20 to 60 of the track, whatever
            // the box's height.
            at (g, box, [&] { lf.drawScrollbar (g, vertical, 0, 0, 12, box.getHeight(), true, 20, 40, s.over, s.down); });
        }

        for (const auto& s : states)
        {
            const auto box = bars.removeFromTop (26).reduced (10, 7);
            at (g, box, [&] { lf.drawScrollbar (g, horizontal, 0, 0, box.getWidth(), 12, false, 30, 80, s.over, s.down); });
        }

        // The progress bar keeps a reference to this value, so it must be declared first and
        // outlive the bar. It stays 0: the progress drawn is the one passed in each call.
        double progressValue = 0;
        juce::ProgressBar bar (progressValue);
        // A progress outside 0 to 1 means that the amount is unknown, so -1 draws the
        // indeterminate bar.
        const struct { double progress; const char* text; const char* name; } progress[] = {
            { 0.0, "", "0" }, { 0.4, "", "0.4" }, { 1.0, "", "1" }, { 0.4, "40%", "0.4 with text" }, { -1.0, "", "unknown" },
        };

        for (const auto& p : progress)
        {
            // Five rows of 36 take 180 of the section's 190.
            auto row = area.removeFromTop (36);
            quelvora::gallery::caption (g, p.name, row.removeFromLeft (90), juce::Justification::centredLeft);
            const auto box = row.reduced (4, 8);
            at (g, box, [&] { lf.drawProgressBar (g, bar, box.getWidth(), box.getHeight(), p.progress, p.text); });
        }
    }

    //==============================================================================
    void drawKnobRow (juce::Graphics& g, juce::Rectangle<int> row)
    {
        const auto accent = QuelvoraDesign::colour (QuelvoraDesign::accentPrimary);
        const struct { float value; bool enabled; float hover; bool bipolar, focused; int size; const char* name; } knobs[] = {
            { 0.0f, true, 0.0f, false, false, 90, "0" },        { 0.35f, true, 0.0f, false, false, 90, "0.35" },
            { 1.0f, true, 1.0f, false, false, 90, "1, hovered" }, { 0.25f, true, 0.0f, true, false, 90, "bipolar 0.25" },
            { 0.6f, true, 0.0f, false, true, 90, "focused" },   { 0.6f, false, 0.0f, false, false, 90, "disabled" },
            { 0.7f, true, 0.0f, false, false, 48, "48 px" },
        };

        for (const auto& k : knobs)
        {
            const auto box = cell (g, row, 112, k.name).reduced (4);
            // The knob gets its own size around the cell's centre, not the cell's: 90 fits the 104
            // that a 112 wide cell leaves, and the 48 one shows the drawing at a small size.
            quelvora::studio::drawKnob (g, box.withSizeKeepingCentre (k.size, k.size).toFloat(), k.value, startAngle, endAngle,
                                        accent, k.enabled, k.hover, k.bipolar, k.focused);
        }
    }

    void drawStudioKnobs (juce::Graphics& g, juce::Rectangle<int> area)
    {
        drawKnobRow (g, area.removeFromTop (116));

        // The first row must be drawn before this object exists. It has a name so that it lives
        // until the function returns; an unnamed temporary would be gone before the second row is
        // drawn.
        const quelvora::test::HiddenPhotographs hidden (quelvora::gallery::studioPhotographNames());
        drawKnobRow (g, area.removeFromTop (116));
    }

    void drawStudioKeys (juce::Graphics& g, juce::Rectangle<int> area)
    {
        auto& lf = lookAndFeel();
        auto row = area.removeFromTop (50);
        const auto accent = QuelvoraDesign::colour (QuelvoraDesign::accentPrimary);

        // The hover comes last in this table but before enabled and focused in the call below.
        // Since bool and float convert to each other silently, a mix-up there would still compile.
        const struct { const char* name; bool lit, pressed, enabled, focused; float hover; } keys[] = {
            { "key", false, false, true, false, 0.0f }, { "hover", false, false, true, false, 1.0f },
            { "pressed", false, true, true, false, 0.0f }, { "lit", true, false, true, false, 0.0f },
            { "focused", false, false, true, true, 0.0f }, { "disabled", false, false, false, false, 0.0f },
        };

        for (const auto& k : keys)
            quelvora::studio::drawKey (g, cell (g, row, 120, k.name).reduced (12, 4).toFloat(), accent, k.lit, k.pressed, k.hover,
                                       k.enabled, k.focused, 5.0f, true);

        row = area.removeFromTop (50);
        // This panel outlives the loop and is the parent of the studio labels in turn: each label
        // leaves it when it is destroyed at the end of its pass.
        juce::Component panel;
        panel.getProperties().set (Props::studioSkin, true);

        const struct { const char* name; const char* text; bool studio, knobValue; } labels[] = {
            { "value box", "0.50 dB", false, true }, { "studio value box", "-6.0 dB", true, true },
            { "studio caption", "output level:", true, false }, { "caption", "Output level:", false, false },
        };

        for (const auto& l : labels)
        {
            // The plain labels get a parent without the skin, so the two kinds differ in that
            // property and not in whether they have a parent. It is declared before the label so
            // that it is destroyed after it.
            juce::Component holder;
            juce::Label label ({}, l.text);
            (l.studio ? panel : holder).addAndMakeVisible (label);
            label.setLookAndFeel (&lf);
            label.setColour (juce::Label::textColourId, QuelvoraDesign::colour (QuelvoraDesign::textPrimary));
            label.setJustificationType (juce::Justification::centred);
            // The property is set only where it is true, so the captions don't carry it at all.
            if (l.knobValue)
                label.getProperties().set (Props::knobValue, true);

            paintAt (g, label, cell (g, row, 150, l.name).reduced (20, 4).withHeight (26));
            label.setLookAndFeel (nullptr);
        }
    }

    const quelvora::gallery::Section textButtons { 2300, "Knob look-and-feel: text buttons", 4 * 52, drawTextButtons };
    const quelvora::gallery::Section controls { 2310, "Knob look-and-feel: toggles, combo boxes and fields", 150, drawTogglesCombosAndFields };
    const quelvora::gallery::Section menus { 2320, "Knob look-and-feel: popup menu, scroll bars and progress bars", 190,
                                             drawMenusBarsAndProgress };
    // The height is the two rows of 116 that the function takes, one for each state of the
    // photographs.
    const quelvora::gallery::Section studioKnobs { 2330, "Studio knobs, with photographs and painted", 232, drawStudioKnobs };
    const quelvora::gallery::Section studioKeys { 2340, "Studio keys and value boxes", 100, drawStudioKeys };
}
