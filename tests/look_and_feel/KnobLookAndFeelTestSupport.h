/** The fixture of the knob look-and-feel tests: the painter fixture's recording context and theme guard,
    the shared knob look-and-feel, and the text-size factor put back after each test. */
#pragma once

#include "tests/theme/PainterTestSupport.h"

#include "look_and_feel/QuelvoraKnobLookAndFeel.h"
#include "look_and_feel/QuelvoraPluginUITheme.h"

namespace quelvora::test
{
    class KnobLookAndFeelTest : public PainterTest
    {
    protected:
        ~KnobLookAndFeelTest() override { quelvora::colorFilterSettings() = savedSettings; }

        QuelvoraKnobLookAndFeel& lookAndFeel = QuelvoraPluginUITheme::knobLookAndFeel();
        using Props = QuelvoraKnobLookAndFeel::Properties;

        /** The glyphs drawn, in order. */
        std::vector<RecordedCall> glyphs() const { return context.callsOf (Kind::drawGlyph); }

        /** Where the first glyph was put: the translation of its transform. */
        juce::Point<float> firstGlyphOrigin() const
        {
            const auto all = glyphs();
            if (all.empty())
                return { -1000.0f, -1000.0f };
            return { all.front().transform.getTranslationX(), all.front().transform.getTranslationY() };
        }

    private:
        const quelvora::ColorFilterSettings savedSettings = quelvora::colorFilterSettings();
    };
}
