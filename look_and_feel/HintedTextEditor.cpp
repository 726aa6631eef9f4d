/*
 * Keeps its own copy of the hint colour and paints the hint itself, inside the border, while the
 * field is empty and unfocused.
 */
#include "look_and_feel/HintedTextEditor.h"

namespace quelvora::lookandfeel
{
    void HintedTextEditor::setHint (const juce::String& hint, juce::Colour colour)
    {
        // Set the hint through here: calling the base setter alone would leave this copy, which
        // the painting uses, out of date.
        hintColour = colour;
        setTextToShowWhenEmpty (hint, colour);
    }

    juce::Rectangle<int> HintedTextEditor::hintArea() const
    {
        return getBorder().subtractedFrom (getLocalBounds())
                          .withTrimmedLeft (getLeftIndent())
                          .withTrimmedTop (getTopIndent());
    }

    void HintedTextEditor::paintOverChildren (juce::Graphics& g)
    {
        const auto hint = getTextToShowWhenEmpty();

        if (hint.isNotEmpty() && ! hasKeyboardFocus (false) && getTotalNumChars() == 0)
        {
            if (const auto area = hintArea(); ! area.isEmpty())
            {
                g.setColour (hintColour);
                g.setFont (getFont());
                g.drawText (hint, area, getJustificationType(), true);
            }
        }

        // Drawn here because this override does not call the base method.
        getLookAndFeel().drawTextEditorOutline (g, getWidth(), getHeight(), *this);
    }
}
