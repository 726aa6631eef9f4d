// The review window's content without a window: the Send state and its hint, the note, the editors'
// limits, the payload facts, and the layout of the footer and the mirrored body.
#include "windows/CrashReportConsent.h"
#include "tests/support/RecordingGraphicsContext.h"
#include "theme/QuelvoraDesign.h"

#include <gtest/gtest.h>

using quelvora::CrashConsentContent;

namespace
{
    const juce::String requiredText ("Required: tell us when the crash happened so the report can be sent.");

    // The fault_module member is left out on purpose, so that the facts test can see how a missing
    // one is shown.
    juce::var payload()
    {
        auto object = std::make_unique<juce::DynamicObject>();
        object->setProperty ("app_version", "1.2.0.1");
        object->setProperty ("exception_code", "Signal-11");
        object->setProperty ("log", "QUELVORA CRASH REPORT\n");
        // The var takes over the object and counts its references. Without release() the
        // unique_ptr would delete it as well.
        return juce::var (object.release());
    }

    /** Lets the editors' asynchronous change messages arrive. */
    void deliverMessages()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    }

    // Passing true makes the editor announce the change, but the message comes later, so it has to
    // be delivered before the Send state can be checked.
    void typeWhen (CrashConsentContent& content, const juce::String& text)
    {
        content.body.whenEditor.setText (text, true);
        deliverMessages();
    }
}

//==============================================================================
TEST (CrashConsentContent, SendWaitsForAWhenTextThatIsNotBlank)
{
    CrashConsentContent content (payload(), false);

    EXPECT_FALSE (content.sendButton.isEnabled());
    EXPECT_EQ (content.sendButton.getTooltip(), requiredText);
    EXPECT_TRUE (content.body.whenRequiredHint.isVisible());

    typeWhen (content, "   ");
    EXPECT_FALSE (content.sendButton.isEnabled()) << "spaces only count as empty";
    EXPECT_EQ (content.sendButton.getTooltip(), requiredText);
    EXPECT_TRUE (content.body.whenRequiredHint.isVisible());

    // Choosing an entry fills the editor with its text. The picker notifies at once, while the
    // editor's own change message still needs deliverMessages().
    content.body.whenPicker.setSelectedId (4, juce::sendNotificationSync);
    deliverMessages();
    EXPECT_EQ (content.body.whenEditor.getText(), "During playback");
    EXPECT_TRUE (content.sendButton.isEnabled());
    EXPECT_TRUE (content.sendButton.getTooltip().isEmpty());
    EXPECT_FALSE (content.body.whenRequiredHint.isVisible());

    // Emptying the text must undo everything: Send isn't unlocked for good by one valid entry.
    typeWhen (content, "");
    EXPECT_FALSE (content.sendButton.isEnabled());
    EXPECT_TRUE (content.body.whenRequiredHint.isVisible());
}

TEST (CrashConsentContent, TheNoteIsTheTrimmedWhenAndDescription)
{
    CrashConsentContent content (payload(), false);

    // No change message is needed, because note() reads the editors when it is called. With an
    // empty description the note ends after the first line, without trailing blank lines.
    content.body.whenEditor.setText ("  During playback ", false);
    EXPECT_EQ (content.note(), "When: During playback");

    content.body.descriptionEditor.setText ("\n  pressed Play twice  \n", false);
    // Each part is trimmed by itself, then the two are joined by one blank line.
    EXPECT_EQ (content.note(), "When: During playback\n\npressed Play twice");
}

TEST (CrashConsentContent, EditorsStopAtTheirLimits)
{
    CrashConsentContent content (payload(), false);

    // Typed and pasted text goes in through insertTextAtCaret, where the length limit applies. One
    // character too many is cut off and the other 200 stay: the insertion isn't refused as a
    // whole.
    content.body.whenEditor.insertTextAtCaret (juce::String::repeatedString ("w", 201));
    EXPECT_EQ (content.body.whenEditor.getText().length(), 200);

    content.body.descriptionEditor.insertTextAtCaret (juce::String::repeatedString ("d", 1001));
    EXPECT_EQ (content.body.descriptionEditor.getText().length(), 1000);
}

TEST (CrashConsentContent, FactsShowThePayloadAndAMissingMemberAsEmpty)
{
    CrashConsentContent content (payload(), false);

    // The facts keep a fixed order whatever the payload holds: 0 is the version, 1 the fault
    // module and 2 the exception code. A missing member leaves its place empty instead of moving
    // the others up.
    EXPECT_EQ (content.body.infoNames[0].getText(), "Version");
    EXPECT_EQ (content.body.infoValues[0].getText(), "1.2.0.1");
    EXPECT_EQ (content.body.infoValues[0].getTooltip(), "1.2.0.1");
    EXPECT_EQ (content.body.infoValues[1].getText(), "") << "no fault_module in the payload";
    EXPECT_EQ (content.body.infoValues[2].getText(), "Signal-11");
    EXPECT_EQ (content.body.logViewer.getText(), "QUELVORA CRASH REPORT\n");
    EXPECT_TRUE (content.body.logViewer.isReadOnly());
    EXPECT_TRUE (content.sendButton.getProperties()["quelvoraPrimary"]);
}

//==============================================================================
namespace
{
    // Plain copies of the bounds, since the content they come from is gone once placementAt()
    // returns.
    struct Placement
    {
        juce::Rectangle<int> send, decline, pill, picker, editor, firstFact, privacyPanel;
        int scrollBar;
    };

    Placement placementAt (bool rightToLeft, int width = 820, int height = 800)
    {
        CrashConsentContent content (payload(), rightToLeft);
        // A change of size calls resized() directly, so the layout is complete here without a
        // window or a message loop.
        content.setSize (width, height);
        const auto& body = content.body;
        return { content.sendButton.getBounds(), content.declineButton.getBounds(), body.savedPill.getBounds(),
                 body.whenPicker.getBounds(), body.whenEditor.getBounds(), body.infoNames[0].getBounds(), body.privacyPanel,
                 content.viewport.getScrollBarThickness() };
    }
}

TEST (CrashConsentLayout, FooterButtonsSitRightToLeftOfTheEdgeAndMirrorForArabic)
{
    const auto ltr = placementAt (false);

    // The buttons start 56 above the bottom edge and are 38 high, which leaves 18 below them.
    EXPECT_EQ (ltr.send.getY(), 800 - 56);
    EXPECT_EQ (ltr.send.getHeight(), 38);
    // Only minimum widths are checked for the two buttons, as the real ones may depend on the
    // font.
    EXPECT_GE (ltr.send.getWidth(), 140);
    EXPECT_GE (ltr.decline.getWidth(), 130);
    EXPECT_EQ (ltr.send.getRight(), 820 - 24);
    EXPECT_EQ (ltr.decline.getRight(), ltr.send.getX() - 12) << "Don't send left of Send, 12 pixels apart";

    const auto rtl = placementAt (true);
    // The mirrored footer keeps sizes and gaps and swaps the edge it is measured from: Send sits
    // 24 from the left, with the other button 12 to its right.
    EXPECT_EQ (rtl.send.getX(), 24);
    EXPECT_EQ (rtl.decline.getX(), rtl.send.getRight() + 12);
    EXPECT_EQ (rtl.send.getWidth(), ltr.send.getWidth());
    EXPECT_EQ (rtl.send.getY(), ltr.send.getY());
}

TEST (CrashConsentLayout, TheBodyMirrorsItsPillFactsPrivacyBarAndWhenRow)
{
    const auto ltr = placementAt (false);
    const auto rtl = placementAt (true);

    EXPECT_EQ (ltr.pill.getX(), 24);
    EXPECT_EQ (ltr.pill.getY(), 20);
    EXPECT_EQ (ltr.pill.getHeight(), 26);
    EXPECT_GE (ltr.pill.getWidth(), 100);

    // The visible body width V is the content width less the scroll bar; the pill ends 24 from it.
    const auto visible = 820 - ltr.scrollBar;
    // The body has a margin of 24 on each side. With a scroll bar of 8, for example, V is 812 and
    // the body is 764 wide.
    const auto bodyWidth = visible - 48;
    EXPECT_EQ (rtl.pill.getRight(), visible - 24);

    EXPECT_EQ (ltr.firstFact.getX(), 38);
    // Both positions are 14 inside their column. The column width is a whole-number division: for
    // a body of 764 it is 254, so the last column's fact starts at 508 + 38 = 546.
    EXPECT_EQ (rtl.firstFact.getX(), 2 * (bodyWidth / 3) + 38) << "the first fact moves to the last column";

    // The picker takes half the body but no more than 240.
    EXPECT_EQ (ltr.picker, juce::Rectangle<int> (24, ltr.picker.getY(), juce::jmin (bodyWidth / 2, 240), 34));
    // This is the margin of 24 plus a gap of 10 after the picker. With a picker of 240 the editor
    // starts at 274, and the same gap comes off its width.
    EXPECT_EQ (ltr.editor.getX(), ltr.picker.getWidth() + 34);
    EXPECT_EQ (ltr.editor.getWidth(), bodyWidth - ltr.picker.getWidth() - 10);
    // The picker now ends at the right margin: for a body of 764 it starts at 788 - 240 = 548, and
    // the editor fills the space from 24 up to the gap.
    EXPECT_EQ (rtl.picker.getX(), bodyWidth + 24 - rtl.picker.getWidth());
    EXPECT_EQ (rtl.editor.getX(), 24);
    // The panel spans the same rectangle either way. Only the bar painted on it changes sides.
    EXPECT_EQ (rtl.privacyPanel, ltr.privacyPanel);
}

TEST (CrashConsentLayout, ALongConsentSentenceMakesTheFooterTallerAndTheViewportShorter)
{
    CrashConsentContent content (payload(), false);
    content.setSize (820, 800);
    // With a footer of 114 the viewport gets the remaining 686.
    EXPECT_EQ (content.footerHeight, 36 + 78) << "one short line";
    EXPECT_EQ (content.viewport.getHeight(), 800 - content.footerHeight);

    content.consentNote.setText (juce::String::repeatedString ("Only Send report uploads this report. ", 60), juce::dontSendNotification);
    // The new text doesn't lay out the content by itself, and setting the same size again would do
    // nothing, so the layout is called directly.
    content.resized();
    EXPECT_GT (content.footerHeight, 36 + 78);
    EXPECT_EQ (content.viewport.getHeight(), 800 - content.footerHeight);
    // Only the sentence grows: the other 78 pixels of the footer stay fixed.
    EXPECT_EQ (content.consentNote.getHeight(), content.footerHeight - 78);
}

TEST (CrashConsentLayout, ANarrowWindowKeepsTheBodyAtLeast200Wide)
{
    CrashConsentContent content (payload(), true);
    content.setSize (120, 800);

    const auto& body = content.body;
    // A window of 120 less the margins leaves far less than 200, so the minimum takes over and the
    // parts become wider than the window.
    EXPECT_EQ (body.logViewer.getWidth(), 200);
    EXPECT_EQ (body.infoPanel.getWidth(), 200);
    EXPECT_LE (body.savedPill.getWidth(), 200);
    // The body component itself still follows the viewport, so the minimum applies to what is laid
    // out inside it.
    EXPECT_EQ (body.getWidth(), content.viewport.getWidth() - content.viewport.getScrollBarThickness());
    EXPECT_EQ (body.getHeight(), body.descriptionEditor.getBottom() + 16);
}

//==============================================================================
namespace
{
    using quelvora::test::RecordedCall;
    using quelvora::test::RecordingGraphicsContext;

    // The number is the enumerator's position in ColourRole, so the colours expected below change
    // meaning if the roles are reordered.
    juce::Colour role (int number) { return QuelvoraDesign::colour (static_cast<QuelvoraDesign::ColourRole> (number)); }

    // Keeps the order in which the calls were drawn, so an index into the result also checks that
    // order.
    std::vector<RecordedCall> drawsWhere (const std::vector<RecordedCall>& calls, const std::function<bool (const RecordedCall&)>& test)
    {
        std::vector<RecordedCall> found;
        std::copy_if (calls.begin(), calls.end(), std::back_inserter (found), test);
        return found;
    }
}

TEST (CrashConsentPainting, TheBodyDrawsItsDividersAndThePrivacyBarOnTheReadingSide)
{
    for (const auto rightToLeft : { false, true })
    {
        CrashConsentContent content (payload(), rightToLeft);
        content.setSize (820, 800);
        auto& body = content.body;

        RecordingGraphicsContext context;
        juce::Graphics g (context);
        // Calling paint() directly draws only the body's own background. Its child components
        // aren't painted, so they can't add matches to the filters below.
        body.paint (g);
        const auto calls = context.draws();

        const auto panel = body.infoPanel.toFloat();
        // The dividers are picked out by shape: one pixel wide and 12 short of the panel at the
        // top and bottom.
        const auto dividers = drawsWhere (calls, [&] (const RecordedCall& call)
        {
            return call.kind == RecordedCall::Kind::fillRect && call.area.getWidth() == 1.0f
                && call.area.getY() == panel.getY() + 12.0f && call.area.getBottom() == panel.getBottom() - 12.0f;
        });
        ASSERT_EQ (dividers.size(), 2u) << rightToLeft;
        EXPECT_EQ (dividers[0].area.getX(), (float) (body.infoPanel.getX() + body.infoPanel.getWidth() / 3));
        // The multiplication comes before the division, so the second divider isn't always twice
        // the first: a panel 764 wide gives 254 and 509, not 508.
        EXPECT_EQ (dividers[1].area.getX(), (float) (body.infoPanel.getX() + body.infoPanel.getWidth() * 2 / 3));
        EXPECT_EQ (dividers[0].fill.colour, role (15));

        const auto privacy = body.privacyPanel.toFloat();
        // The bar is a filled path, so its bounds come from floats and need a tolerance, unlike
        // the dividers above.
        const auto bars = drawsWhere (calls, [&] (const RecordedCall& call)
        {
            return call.kind == RecordedCall::Kind::fillPath && std::abs (call.area.getWidth() - 3.0f) < 0.01f;
        });
        ASSERT_EQ (bars.size(), 1u);
        // The reading side is the left edge in left-to-right layouts and the right edge when
        // mirrored, where the bar's own width of 3 has to be taken off.
        EXPECT_NEAR (bars[0].area.getX(), rightToLeft ? privacy.getRight() - 3.0f : privacy.getX(), 0.01);
        EXPECT_NEAR (bars[0].area.getY(), privacy.getY() + 10.0f, 0.01);
        EXPECT_NEAR (bars[0].area.getBottom(), privacy.getBottom() - 10.0f, 0.01);
        EXPECT_EQ (bars[0].fill.colour, role (22).withAlpha (0.45f));
    }
}

TEST (CrashConsentPainting, TheFooterBandAndItsAccentHairline)
{
    CrashConsentContent content (payload(), false);
    content.setSize (820, 800);

    RecordingGraphicsContext context;
    juce::Graphics g (context);
    content.paint (g);
    const auto calls = context.draws();
    // Taken from the content's own footer height, so the expected areas follow the consent
    // sentence if its length changes.
    const auto footerTop = 800 - content.footerHeight;

    const auto band = drawsWhere (calls, [&] (const RecordedCall& call)
    {
        return call.area == juce::Rectangle<float> (0.0f, (float) footerTop, 820.0f, (float) content.footerHeight);
    });
    ASSERT_EQ (band.size(), 1u);
    EXPECT_EQ (band[0].fill.colour, role (4));

    // The line lies 5 below the footer's top edge and stops 24 short of the window on both sides.
    const auto hairline = drawsWhere (calls, [&] (const RecordedCall& call)
    {
        return call.area == juce::Rectangle<float> (24.0f, (float) footerTop + 5.0f, 820.0f - 48.0f, 1.0f);
    });
    ASSERT_EQ (hairline.size(), 1u);
    ASSERT_TRUE (hairline[0].fill.isGradient());
    const auto& gradient = *hairline[0].fill.gradient;
    // The gradient runs from 12 to 808, which is 12 wider at each end than the line from 24 to
    // 796, so the line's ends are already slightly visible.
    EXPECT_EQ (gradient.point1.x, 12.0f);
    EXPECT_EQ (gradient.point2.x, 808.0f);
    // Only the alpha is compared: the line is strongest at its middle, x 410, and fades to nothing
    // at the gradient's start.
    EXPECT_EQ (gradient.getColourAtPosition (0.5).getAlpha(), role (22).withAlpha (0.42f).getAlpha());
    EXPECT_EQ (gradient.getColour (0).getAlpha(), 0);
}
