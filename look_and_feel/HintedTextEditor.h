/** A text editor whose empty-field hint starts where typed text starts.

    The framework draws the hint at the editor's indents only, ignoring its border, so in a field with a
    wide left border (the search field, whose border leaves room for the magnifier) the hint ran over
    the icon while the typed text did not. This editor draws the hint inside the border, in the colour
    given to `setTextToShowWhenEmpty`, and the outline after it, as the framework does.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quelvora::lookandfeel
{
    class HintedTextEditor : public juce::TextEditor
    {
    public:
        HintedTextEditor() = default;

        /** Sets the hint and its colour (the framework keeps the colour to itself). */
        void setHint (const juce::String& hint, juce::Colour colour);

        /** The area the hint is drawn in: inside the border, after the indents. */
        juce::Rectangle<int> hintArea() const;

        //==============================================================================
        void paintOverChildren (juce::Graphics& g) override;

    private:
        juce::Colour hintColour;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HintedTextEditor)
    };
}
