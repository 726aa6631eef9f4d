// Alert windows and their face, tooltips and call-out boxes of the main look-and-feel.
#include "look_and_feel/QuelvoraLookAndFeel.h"
#include "look_and_feel/QuelvoraLookAndFeelGeometry.h"

#include "tests/support/WindowTestSupport.h"
#include "tests/theme/PainterTestSupport.h"

#include <gtest/gtest.h>

namespace quelvora::test
{
    namespace
    {
        // Fixture for tests that call the look-and-feel directly with the recording context g and
        // then read back what was recorded. The helpers search that log, so a second draw without
        // context.clear() between adds to what they see. Nothing here compares rendered pixels:
        // the checks are on positions, colours and sizes of recorded calls.
        class MainAlertsTest : public PainterTest
        {
        protected:
            QuelvoraLookAndFeel lookAndFeel;

            /** The smallest x of the glyphs drawn, leaving out the badge's own glyph (the question mark). */
            float leftmostGlyph() const
            {
                // Starts at the largest float so that the first counted glyph replaces it; with no
                // glyph to count, that value is returned.
                auto left = std::numeric_limits<float>::max();
                // Glyphs from x 20 to 60, both ends included, count as the badge's. Text of a
                // plain card near 16 lies left of that band and text beside a badge from 78 lies
                // right of it, so both are still measured.
                for (const auto& call : context.callsOf (Kind::drawGlyph))
                    if (const auto x = call.transform.getTranslationX(); x < 20.0f || x > 60.0f)
                        left = std::min (left, x);
                return left;
            }

            // Lays the message out in the look-and-feel's own alert font, as drawAlertCard takes a
            // finished layout. The width is the wrapping width, not the width of the card.
            juce::TextLayout layoutOf (const juce::String& text, float width)
            {
                juce::AttributedString s;
                s.append (text, lookAndFeel.getAlertWindowMessageFont(), role (QuelvoraDesign::textPrimary));
                juce::TextLayout layout;
                layout.createLayout (s, width);
                return layout;
            }

            /** The colour of the card's outline: the last solid stroke that spans the box inset by 1.5
                (the card's surface, drawn before it, has an outline of the same extent). */
            juce::Colour outlineColour (juce::Rectangle<float> box) const
            {
                // Each match overwrites the one before, which is how the last one wins; without a
                // match the colour stays transparent black. For a box 400 wide at x 0, the inset
                // line starts at 1.5 and is 397 wide. Its stroke adds half a pixel on each side,
                // so the recorded area starts at 1 and is 398 wide, which is what the condition
                // looks for.
                juce::Colour result;
                for (const auto& call : paths())
                    if (std::abs (call.area.getX() - (box.getX() + 1.0f)) < 0.01f && std::abs (call.area.getWidth() - (box.getWidth() - 2.0f)) < 0.01f
                        && ! call.fill.isGradient())
                        result = call.colour();
                return result;
            }
        };
    }

    // Each axis is decided on its own by the half of the parent the mouse is in, and the result is
    // then kept inside the parent. A mouse at (990, 10) is in the right half but the upper one, so
    // the tip goes to its left and below it.
    TEST_F (MainAlertsTest, TooltipPlacement)
    {
        using quelvora::lookandfeel::tooltipPlacement;
        const juce::Rectangle<int> parent (0, 0, 1000, 800);

        // Left of the mouse the gap is 12 and above it 6: 900 - 120 - 12 = 768 and 700 - 30 - 6 =
        // 664. On the other sides the gaps are 24 and 6: 100 + 24 = 124 and 100 + 6 = 106. In the
        // 200-pixel parent, 90 + 24 = 114 would end at 234, so x is pulled back to 200 - 120 = 80.
        // A tip 500 wide is cut to its parent's 300.
        const struct { juce::Point<int> size, mouse; juce::Rectangle<int> parent, expected; } cases[] = {
            { { 120, 30 }, { 900, 700 }, parent, { 768, 664, 120, 30 } },      // lower right: left of and above the mouse
            { { 120, 30 }, { 100, 100 }, parent, { 124, 106, 120, 30 } },      // upper left: right of and below it
            { { 120, 30 }, { 990, 10 }, parent, { 858, 16, 120, 30 } },
            { { 120, 30 }, { 450, 795 }, parent, { 474, 759, 120, 30 } },
            { { 120, 30 }, { 100, 10 }, { 500, 0, 400, 300 }, { 500, 16, 120, 30 } },   // left of the parent: its edge
            { { 120, 30 }, { 860, 10 }, { 500, 0, 400, 300 }, { 728, 16, 120, 30 } },
            { { 120, 30 }, { 90, 100 }, { 0, 0, 200, 300 }, { 80, 106, 120, 30 } },    // kept inside on the right
            { { 500, 30 }, { 100, 100 }, { 0, 0, 300, 300 }, { 0, 106, 300, 30 } },    // wider than the parent
        };

        for (const auto& c : cases)
            EXPECT_EQ (tooltipPlacement (c.size, c.mouse, c.parent), c.expected) << c.mouse.toString() << " in " << c.parent.toString();
    }

    TEST_F (MainAlertsTest, TooltipsWrapAt400AndAreLaidOutOncePerTextAndScale)
    {
        // The 13-character phrase repeated 60 times gives 780 characters, far more than one line
        // of the permitted width can hold.
        const auto longText = juce::String::repeatedString ("crash report ", 60);
        const auto bounds = lookAndFeel.getTooltipBounds (longText, { 100, 100 }, { 0, 0, 1920, 1080 });
        EXPECT_LE (bounds.getWidth(), 420);
        EXPECT_GT (bounds.getWidth(), 300);
        EXPECT_GT (bounds.getHeight(), 40) << "wrapped over several lines";

        // A second request with the same text and scale uses the cached size as it stands.
        auto& cache = quelvora::lookandfeel::detail::tooltipSizeCache();
        // Plants a size that the text cannot have, since it was just measured at more than 300
        // wide. Getting exactly 120 by 30 back shows that the cache was read. The mouse and the
        // parent differ from the first request, so they must not be part of what the cache is
        // matched on; placement is worked out afresh.
        cache.size = { 120, 30 };
        EXPECT_EQ (lookAndFeel.getTooltipBounds (longText, { 900, 700 }, { 0, 0, 1000, 800 }), juce::Rectangle<int> (768, 664, 120, 30));

        // Another scale changes the font height, so the text is laid out again.
        ThemeManager::instance().setScale (1.5f, false);
        // The planted width of 120 would come back here if the cache were matched on the text
        // alone.
        EXPECT_NE (lookAndFeel.getTooltipBounds (longText, { 900, 700 }, { 0, 0, 1000, 800 }).getWidth(), 120);
    }

    TEST_F (MainAlertsTest, AlertButtonsFollowTheFrameworksKeyRules)
    {
        ignoreXErrorsAsTheApplicationDoes();
        const juce::KeyPress escape (juce::KeyPress::escapeKey), enter (juce::KeyPress::returnKey);
        // Builds a plain letter key without modifiers, the form in which the shortcuts are looked
        // up below.
        const auto key = [] (char c) { return juce::KeyPress (c, 0, 0); };

        // The result is compared with the button's command ID, where juce::AlertWindow keeps the
        // value a button returns. Keys listed in neither vector are left unchecked.
        struct ExpectedButton { const char* name; int result; std::vector<juce::KeyPress> keys, notKeys; };
        // A single button returns 0 and takes both escape and return. With two, the first returns
        // 1 and the second 0; an initial that both share goes to the first, so "c" belongs to
        // Clear, while Yes and No each get their own. With three, the results are 1, 2 and 0,
        // return is not bound to the first, and escape belongs to the last. Counts of 0 and 4 give
        // a window without buttons.
        const struct { int count; const char* b1; const char* b2; const char* b3; std::vector<ExpectedButton> buttons; } cases[] = {
            { 1, "OK", "", "", { { "OK", 0, { escape, enter }, { key ('o') } } } },
            { 2, "Clear", "Cancel", "", { { "Clear", 1, { enter, key ('c') }, { escape } }, { "Cancel", 0, { escape }, { key ('c'), enter } } } },
            { 2, "Yes", "No", "", { { "Yes", 1, { enter, key ('y') }, {} }, { "No", 0, { escape, key ('n') }, {} } } },
            { 3, "Save", "Skip", "Cancel", { { "Save", 1, { key ('s') }, { enter, escape } }, { "Skip", 2, {}, { key ('s'), escape } },
                                             { "Cancel", 0, { escape }, { key ('c') } } } },
            { 0, "A", "B", "C", {} },
            { 4, "A", "B", "C", {} },
        };

        for (const auto& c : cases)
        {
            // The caller owns the returned window, so the pointer deletes it at the end of each
            // round, also when an ASSERT leaves the test early.
            std::unique_ptr<juce::AlertWindow> window (lookAndFeel.createAlertWindow ("Title", "Message", c.b1, c.b2, c.b3,
                                                                                       juce::MessageBoxIconType::QuestionIcon, c.count, nullptr));
            ASSERT_NE (window, nullptr);
            ASSERT_EQ (window->getNumButtons(), (int) c.buttons.size()) << c.count;

            for (int i = 0; i < (int) c.buttons.size(); ++i)
            {
                const auto& expected = c.buttons[(size_t) i];
                juce::TextButton* button = nullptr;
                // The buttons are direct children of the window and are found by their text; the
                // cast passes over children of other types.
                for (auto* child : window->getChildren())
                    if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == expected.name)
                        button = b;
                ASSERT_NE (button, nullptr) << expected.name;
                EXPECT_EQ (button->getCommandID(), expected.result) << expected.name;

                for (const auto& k : expected.keys)
                    EXPECT_TRUE (button->isRegisteredForShortcut (k)) << expected.name << " " << k.getTextDescription();
                for (const auto& k : expected.notKeys)
                    EXPECT_FALSE (button->isRegisteredForShortcut (k)) << expected.name << " " << k.getTextDescription();
            }
        }
    }

    TEST_F (MainAlertsTest, TheBadgeMovesTheTextAndTheToneColoursTheCard)
    {
        const juce::Rectangle<int> bounds (0, 0, 400, 150);
        const juce::Rectangle<int> textArea (10, 20, 380, 100);

        auto plain = layoutOf ("A plain message", 300.0f);
        QuelvoraLookAndFeel::drawAlertCard (g, bounds, juce::MessageBoxIconType::NoIcon, nullptr, textArea, plain);
        // Without a badge the text starts near 16. With one it starts at 78, clear of the badge's
        // outline, which ends at 20.5 + 39 = 59.5.
        EXPECT_NEAR (leftmostGlyph(), 16.0f, 1.0f);
        EXPECT_EQ (argb (outlineColour (bounds.toFloat())), argb (role (QuelvoraDesign::accentPrimary).withAlpha (0.45f)));

        const struct { juce::MessageBoxIconType type; QuelvoraDesign::ColourRole tone; } tones[] = {
            { juce::MessageBoxIconType::WarningIcon, QuelvoraDesign::warning },
            { juce::MessageBoxIconType::InfoIcon, QuelvoraDesign::accentSecondary },
            { juce::MessageBoxIconType::QuestionIcon, QuelvoraDesign::accentPrimary },
        };

        for (const auto& t : tones)
        {
            // The plain card's glyphs near 16 would otherwise stay in the log and pull
            // leftmostGlyph() below the limit of 77.5.
            context.clear();
            auto layout = layoutOf ("A message beside a badge", 300.0f);
            QuelvoraLookAndFeel::drawAlertCard (g, bounds, t.type, nullptr, textArea, layout);
            EXPECT_GE (leftmostGlyph(), 78.0f - 0.5f);
            EXPECT_EQ (argb (outlineColour (bounds.toFloat())), argb (role (t.tone).withAlpha (0.45f)));

            // The badge's outline: 39 by 39 at (20.5, 22.5), in the tone at 0.7.
            bool badge = false;
            // The alpha of 0.7 tells the badge's outline from the card's, which has the same tone
            // at 0.45. The box from (19, 21) to (61, 63) leaves 1.5 pixels around the badge for
            // the width of its stroke.
            for (const auto& call : paths())
                if (argb (call.colour()) == argb (role (t.tone).withAlpha (0.7f)))
                    badge = juce::Rectangle<float> (19.0f, 21.0f, 42.0f, 42.0f).contains (call.area);
            EXPECT_TRUE (badge);
        }
    }

    TEST_F (MainAlertsTest, ACallOutBoxShadowIsRenderedOnceIntoItsCachedImage)
    {
        juce::Component parent;
        parent.setBounds (0, 0, 600, 400);
        auto content = std::make_unique<juce::Component>();
        content->setSize (120, 60);
        // The box refers to the content and becomes a child of the parent, so both are declared
        // before it and outlive it.
        juce::CallOutBox box (*content, { 200, 100, 10, 10 }, &parent);
        box.setLookAndFeel (&lookAndFeel);

        EXPECT_EQ (lookAndFeel.getCallOutBoxBorderSize (box), 18);
        EXPECT_FLOAT_EQ (lookAndFeel.getCallOutBoxCornerSize (box), 8.0f);

        juce::Path outline;
        // Matches the content's 120 by 60 set in by the border size of 18, with the corner size
        // checked above.
        outline.addRoundedRectangle (18.0f, 18.0f, 120.0f, 60.0f, 8.0f);
        juce::Image cached;
        lookAndFeel.drawCallOutBoxBackground (box, g, outline, cached);
        ASSERT_TRUE (cached.isValid());
        EXPECT_EQ (cached.getBounds(), box.getLocalBounds());
        // Remembers where the pixels live. The same address after the second draw shows that the
        // image was kept and not replaced by a new one.
        const auto* pixels = juce::Image::BitmapData (cached, juce::Image::BitmapData::readOnly).data;

        lookAndFeel.drawCallOutBoxBackground (box, g, outline, cached);
        EXPECT_EQ (juce::Image::BitmapData (cached, juce::Image::BitmapData::readOnly).data, pixels);

        const auto blits = images();
        // The log was not cleared between the two draws, so it holds one blit from each: the
        // shadow is rendered once but painted each time.
        ASSERT_EQ (blits.size(), 2u);
        // Comparing juce::Image objects tests whether they share the same pixel data, not whether
        // they look alike.
        EXPECT_EQ (blits.back().image, cached);

        const auto fills = paths();
        ASSERT_FALSE (fills.empty());
        EXPECT_EQ (argb (fills.back().colour()), argb (role (QuelvoraDesign::outline)));
        box.setLookAndFeel (nullptr);
    }
}
