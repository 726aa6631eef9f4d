/*
 * Checks the building blocks of dialogs: heading capitalisation, font sizes, the hero strip, empty
 * states, panel and footer painting, and the overlay that draws a label's title. The painting
 * tests record calls and identify parts by exact rectangle, by colour or by position in the
 * drawing order. Limits are tested at or just past the size where a part disappears. The overlay
 * test uses real components instead, because it concerns ownership and resizing.
 */
#include "tests/theme/PainterTestSupport.h"

#include "painters/DialogKit.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    using namespace quelvora::test;
    namespace kit = quelvora::dialogkit;

    class DialogKitTest : public PainterTest {};

    //==============================================================================
    TEST (CalmTitle, HeadingsInCapitalsAreTitleCasedWordByWord)
    {
        // A heading already containing lower-case letters passes through unchanged. Otherwise each
        // word gets a capital and small letters, joining words such as AND stay small unless they
        // come first, and known abbreviations keep their capitals. Hyphens, slashes and brackets
        // also separate words, and spacing is preserved, including doubled spaces.
        const struct { const char* in; const char* out; } cases[] = {
            { "QUELVORA PLUGIN SCANNER", "QuelVORA Plugin Scanner" },
            { "QUELVORA BLACKLISTED PLUGINS", "QuelVORA Blacklisted Plugins" },
            { "PLUG-IN FOLDER (VST3)", "Plug-In Folder (VST3)" },
            { "SAVE AND EXIT", "Save and Exit" },
            { "AND MORE", "And More" },
            { "MP3 EXPORT", "MP3 Export" },
            { "EQ, FX", "EQ, FX" },
            { "OPEN (MIDI) FILE", "Open (MIDI) File" },
            { "INPUT/OUTPUT OF THE DAW", "Input/Output of the DAW" },
            { "ACE-STEP WITH QUELTUNE", "ACE-Step with QuelTune" },
            { "DB", "DB" },
            { "TWO  SPACES", "Two  Spaces" },
            { "\xc3\x89T\xc3\x89 \xc3\x80 PARIS", "\xc3\x89t\xc3\xa9 \xc3\x80 Paris" },
            { "Already Mixed", "Already Mixed" },
            { "123 456", "123 456" },
            { "", "" },
            { "--", "--" },
        };

        // The accented cases are UTF-8 bytes, so both sides need fromUTF8; juce::String's plain
        // constructor expects ASCII.
        for (const auto& c : cases)
            EXPECT_EQ (kit::calmTitle (juce::String::fromUTF8 (c.in)), juce::String::fromUTF8 (c.out)) << c.in;
    }

    TEST_F (DialogKitTest, FontsFollowTheTextSizeFactor)
    {
        const auto fonts = kit::fonts();
        // Fractional heights such as 23.75 are expected as they are, so rounding sizes to whole
        // pixels would fail here.
        EXPECT_FLOAT_EQ (fonts.title.getHeight(), 23.75f);
        EXPECT_FLOAT_EQ (fonts.subtitle.getHeight(), 15.0f);
        EXPECT_FLOAT_EQ (fonts.emptyTitle.getHeight(), 17.5f);
        EXPECT_FLOAT_EQ (fonts.eyebrow.getHeight(), 9.5f);
        EXPECT_FLOAT_EQ (fonts.badge.getHeight(), 10.5f);
        EXPECT_TRUE (fonts.title.isBold());
        EXPECT_FALSE (fonts.subtitle.isBold());
    }

    TEST_F (DialogKitTest, TheHeroTileFollowsTheHeight)
    {
        // The tile is the height less 22, held between 34 and 52: 60 gives 38, 90 would give 68
        // and is capped, 40 would give 18 and is raised.
        const struct { int height, tile; } cases[] = { { 60, 38 }, { 74, 52 }, { 90, 52 }, { 56, 34 }, { 40, 34 } };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.height);
            context.clear();
            kit::drawHero (g, { 0, 0, 600, c.height }, QuelvoraToolIdentity::signalChain, {}, "TITLE", {}, false, {}, nullptr);

            // The identity badge's body: the tile less half a pixel on each side.
            const auto cy = c.height / 2;
            // For the 60-high hero this is x 16.5, y 30 - 19 + 0.5 = 11.5 and a side of 37. Halves
            // are exact in floating point, so the match below can use plain equality.
            const juce::Rectangle<float> body (16.5f, (float) cy - (float) c.tile / 2.0f + 0.5f, (float) c.tile - 1.0f, (float) c.tile - 1.0f);
            const auto fills = paths();
            EXPECT_TRUE (std::any_of (fills.begin(), fills.end(), [&] (const RecordedCall& f) { return f.area == body; })) << context.describe();
        }
    }

    TEST_F (DialogKitTest, TheHeroBadgeNeedsAColumnWiderThanNinetyTwo)
    {
        // Returns how many badge backgrounds were drawn together with the column left for text, so
        // both can be checked from one drawing.
        const auto badgeFills = [this] (int width)
        {
            context.clear();
            const auto column = kit::drawHero (g, { 0, 0, width, 60 }, QuelvoraToolIdentity::signalChain, {}, "TITLE", {}, false, "12 plugins active", nullptr);
            const auto fills = paths();
            // The badge is recognised by its flat 14 percent accent wash. Gradient fills are
            // excluded in the count so that other parts of the hero are not mistaken for it.
            const auto wash = role (QuelvoraDesign::accentPrimary).withAlpha (0.14f);
            return std::make_pair (std::count_if (fills.begin(), fills.end(), [&] (const RecordedCall& f) { return f.colour() == wash && f.gradient() == nullptr; }),
                                   column);
        };

        // A 60-high hero has a 38-pixel tile: the column is width - 28 - 38 - 18.
        EXPECT_EQ (badgeFills (176).first, 0);
        // At 176 wide the column is 176 - 84 = 92, exactly the limit, and the badge is left out.
        // At 400 it is 316, so the badge fits and takes its share.
        const auto [drawn, column] = badgeFills (400);
        EXPECT_EQ (drawn, 1);
        EXPECT_LT (column.getWidth(), 400 - 84) << "the badge and its gap come off the column";
        EXPECT_EQ (column.getX(), 38 + 32);

        context.clear();
        // With no width there is no column to return and nothing may be painted.
        EXPECT_TRUE (kit::drawHero (g, { 0, 0, 0, 60 }, QuelvoraToolIdentity::signalChain, {}, "T", {}, true, {}, nullptr).isEmpty());
        EXPECT_TRUE (draws().empty());
    }

    TEST_F (DialogKitTest, EmptyStateLimitsAndALongHintLeavesOnlyTheTitle)
    {
        // The first call is too narrow and the second too low; either limit alone must stop all
        // drawing.
        kit::drawEmptyState (g, { 0, 0, 59, 200 }, quelvora::chrome::glyphBox, "Nothing here", "hint");
        kit::drawEmptyState (g, { 0, 0, 400, 35 }, quelvora::chrome::glyphBox, "Nothing here", "hint");
        EXPECT_TRUE (draws().empty());

        const auto hintColour = role (QuelvoraDesign::textSecondary);
        // Text is told apart by colour, which works because the hint has a colour the title does
        // not share.
        const auto glyphsIn = [this] (juce::Colour colour)
        {
            const auto glyphs = context.callsOf (Kind::drawGlyph);
            return std::count_if (glyphs.begin(), glyphs.end(), [&] (const RecordedCall& c) { return c.colour() == colour; });
        };

        kit::drawEmptyState (g, { 0, 0, 500, 120 }, quelvora::chrome::glyphMagnifier, "No plug-ins", "Scan a folder");
        EXPECT_GT (glyphsIn (hintColour), 0);

        // 40 high: the card's inner height is 20, less than the two fonts need, so no hint.
        context.clear();
        kit::drawEmptyState (g, { 0, 0, 500, 40 }, quelvora::chrome::glyphMagnifier, "No plug-ins", "Scan a folder");
        EXPECT_EQ (glyphsIn (hintColour), 0);
        // Without this, the absence of hint glyphs would also pass if no text had been drawn at
        // all.
        EXPECT_GT (context.callsOf (Kind::drawGlyph).size(), 0u);
    }

    TEST_F (DialogKitTest, ModuleBodyAndFooterDock)
    {
        // A body 3 pixels high is too small to paint.
        kit::drawModuleBody (g, { 0.0f, 0.0f, 100.0f, 3.0f }, 9.0f, {}, 0.0f);
        EXPECT_TRUE (draws().empty());

        kit::drawModuleBody (g, { 10.0f, 10.0f, 300.0f, 120.0f }, 9.0f, {}, 0.0f);
        const auto fills = paths();
        ASSERT_EQ (fills.size(), 4u) << "body, edge, inner highlight, inner shade";
        EXPECT_TRUE (isRoundedRect (fills[0], 9.0f));
        // Stops come back in gradient order. Two share position 1.0, so their order decides which
        // colour ends the blend and which applies at the edge itself.
        const auto stops = RecordingGraphicsContext::stopsOf (*fills[0].gradient());
        ASSERT_EQ (stops.size(), 5u);
        EXPECT_DOUBLE_EQ (stops[1].first, 0.5);
        EXPECT_DOUBLE_EQ (stops[2].first, 0.78);
        EXPECT_DOUBLE_EQ (stops[3].first, 1.0);
        EXPECT_DOUBLE_EQ (stops[4].first, 1.0) << "the last stop only colours the very end";

        context.clear();
        kit::drawFooterDock (g, { 20, 300, 400, 50 });
        const auto hairline = context.callsOf (Kind::fillRect);
        ASSERT_FALSE (hairline.empty());
        // The hairline lies one pixel above the dock, at 300 - 1, and is inset by 12 on both
        // sides: 20 + 12 = 32 and 400 - 24 = 376.
        EXPECT_EQ (hairline[0].area, juce::Rectangle<float> (32.0f, 299.0f, 376.0f, 1.0f));
        const auto well = paths();
        ASSERT_FALSE (well.empty());
        // The well keeps the dock's full width but starts 5 pixels down and ends 3 above the
        // bottom, leaving 42 of the 50.
        expectRectNear (well[0].area, { 20.0f, 305.0f, 400.0f, 42.0f });
    }

    //==============================================================================
    TEST_F (DialogKitTest, OneOverlayPerLabelAndItGoesWithTheLabel)
    {
        auto label = std::make_unique<juce::Label> ("heading", "Crash report");
        label->setBounds (0, 0, 200, 30);

        // The second call must find the existing overlay; a duplicate would paint the title twice.
        kit::EngravedTitleOverlay::install (*label);
        kit::EngravedTitleOverlay::install (*label);
        ASSERT_EQ (label->getNumChildComponents(), 1);
        // The label's own text is made invisible so that only the overlay's version shows.
        EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colours::transparentBlack);

        // A safe pointer becomes null when its component is deleted, which lets the last check run
        // after the label has gone.
        juce::Component::SafePointer<juce::Component> overlay (label->getChildComponent (0));
        EXPECT_NE (dynamic_cast<kit::EngravedTitleOverlay*> (overlay.getComponent()), nullptr);
        EXPECT_EQ (overlay->getBounds(), label->getLocalBounds());
        // Both flags start as true, so a false afterwards must have been written by the query. The
        // overlay has to let clicks and focus through to the label.
        bool clicks = true, childClicks = true;
        overlay->getInterceptsMouseClicks (clicks, childClicks);
        EXPECT_FALSE (clicks || childClicks || overlay->getWantsKeyboardFocus());

        // The overlay must follow later size changes, not just take the bounds it had at
        // installation.
        label->setSize (300, 40);
        EXPECT_EQ (overlay->getBounds(), juce::Rectangle<int> (0, 0, 300, 40));

        // A JUCE component does not delete its children when destroyed, so the overlay's removal
        // depends on its own arrangement with the label.
        label.reset();
        EXPECT_EQ (overlay.getComponent(), nullptr);
    }
}
