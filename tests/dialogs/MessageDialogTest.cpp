// The message dialog: its placement over the owner, its fonts, colours and standard buttons.
#include "assets/QuelvoraUIFonts.h"
#include "dialogs/QuelvoraDialogWindowLookAndFeel.h"
#include "look_and_feel/QuelvoraMessageDialog.h"
#include "look_and_feel/QuelvoraLookAndFeel.h"
#include "theme/QuelvoraDesign.h"
#include "look_and_feel/QuelvoraPluginUITheme.h"
#include "tests/support/WindowTestSupport.h"
#include "tests/support/RecordingGraphicsContext.h"
#include "theme/QuelvoraThemePalette.h"

#include <gtest/gtest.h>

namespace
{
    using R = juce::Rectangle<int>;

    // Each row gives an anchor, a wanted size and the resulting bounds. The dialog is centred on
    // the anchor, then moved, and shrunk if it must be, to stay 12 pixels inside the user area.
    TEST (MessageDialogPlacement, CentredOverTheOwnerAndKeptInsideTheUserArea)
    {
        const R userArea { 0, 0, 1920, 1050 };

        struct Case
        {
            R anchor;
            juce::Point<int> size;
            R expected;
        };

        // Centring alone would put the second row at (1900 - 250, 1050 - 100) = (1650, 950). The
        // margin caps its right edge at 1908 and its bottom at 1038, which gives (1408, 838). The
        // third row is larger than the area, so it drops to 1920 - 24 by 1050 - 24. The fourth
        // centres at (-400, -250) and is pushed to the top-left margin.
        const Case cases[] = {
            { { 0, 0, 1000, 800 }, { 500, 200 }, { 250, 300, 500, 200 } },
            { { 1700, 900, 400, 300 }, { 500, 200 }, { 1408, 838, 500, 200 } },
            { { 0, 0, 1000, 800 }, { 2000, 1200 }, { 12, 12, 1896, 1026 } },
            { { -600, -400, 400, 300 }, { 500, 200 }, { 12, 12, 500, 200 } },
        };

        for (const auto& c : cases)
            EXPECT_EQ (QuelvoraMessageDialog::placementOver (c.anchor, c.size, userArea), c.expected) << c.anchor.toString();

        // Same anchor and size as the second row, but without a user area there is nothing to
        // clamp against, so the plain centred position stands.
        EXPECT_EQ (QuelvoraMessageDialog::placementOver ({ 1700, 900, 400, 300 }, { 500, 200 }, std::nullopt),
                   R (1650, 950, 500, 200)) << "no display: centred only";
    }

    /** Sets the text-size factor for one test and puts it back. */
    struct ScopedTextScale
    {
        // The initialiser list runs before the body, so the old factor is saved before it is
        // overwritten.
        explicit ScopedTextScale (float scale) : saved (quelvora::colorFilterSettings().textScale)
        {
            quelvora::colorFilterSettings().textScale = scale;
        }
        // Runs on every normal way out of the scope, including the early return of a failed
        // ASSERT.
        ~ScopedTextScale() { quelvora::colorFilterSettings().textScale = saved; }
        float saved;
    };

    TEST (MessageDialogSkin, FontsFollowTheClampedTextSizeFactor)
    {
        // One factor below the range, one inside it and one above: 0.5 is raised to 0.8, 1.25
        // passes unchanged and 5 is cut to 3.
        for (const auto& [factor, clamped] : { std::pair { 0.5f, 0.8f }, std::pair { 1.25f, 1.25f }, std::pair { 5.0f, 3.0f } })
        {
            // Set before the skin exists, so it holds whether a font is sized at construction or
            // on request. It ends with each pass, so the next pass saves the original factor and
            // not this one.
            ScopedTextScale scale (factor);
            QuelvoraMessageDialog::Skin skin;
            juce::TextButton button;
            juce::ComboBox box;

            // Compares the three properties that matter here with those of the shared UI font at
            // the same size, so a changed typeface there needs no change in this test.
            const auto same = [] (const juce::Font& font, float height, bool bold)
            {
                const auto expected = quelvora::assets::uiFont (height, bold);
                return font.getHeight() == expected.getHeight() && font.isBold() == expected.isBold()
                    && font.getTypefaceName() == expected.getTypefaceName();
            };

            EXPECT_TRUE (same (skin.getTextButtonFont (button, 30), 13.0f * clamped, true)) << factor;
            EXPECT_TRUE (same (skin.getComboBoxFont (box), 13.0f * clamped, false)) << factor;
            // The title has the largest base height: 19 x 0.8 = 15.2 at the lower limit and 19 x 3
            // = 57 at the upper.
            EXPECT_TRUE (same (skin.getAlertWindowTitleFont(), 19.0f * clamped, true)) << factor;
            EXPECT_TRUE (same (skin.getAlertWindowMessageFont(), 14.0f * clamped, false)) << factor;
            EXPECT_TRUE (same (skin.getAlertWindowFont(), 14.0f * clamped, false)) << factor;
            // Unlike the fonts, the button height does not scale: it is 36 at all three factors.
            EXPECT_EQ (skin.getAlertWindowButtonHeight(), 36);
        }

        // The Part's worked numbers: 13 x 0.8 and 19 x 3.
        ScopedTextScale low (0.5f);
        EXPECT_FLOAT_EQ (13.0f * QuelvoraMessageDialog::Skin::textSizeFactor(), 10.4f);
    }

    TEST (MessageDialogSkin, ComboBoxTextSitsInsetFromTheArrow)
    {
        QuelvoraMessageDialog::Skin skin;
        juce::ComboBox box;
        juce::Label label;

        // The text starts 9 pixels in, keeps one pixel free above and below, and is 32 narrower
        // than the box: 200 - 32 = 168, which leaves 23 pixels on the right for the arrow. At
        // width 20 the subtraction gives -12, so the width stops at 0.
        for (const auto& [width, expected] : { std::pair { 200, R (9, 1, 168, 28) }, std::pair { 20, R (9, 1, 0, 28) } })
        {
            box.setSize (width, 30);
            skin.positionComboBoxText (box, label);
            EXPECT_EQ (label.getBounds(), expected) << width;
        }
    }

    TEST (MessageDialog, TakesItsAlertColoursFromTheDesignRoles)
    {
        // Comes before the dialog is built, so that it is already in force for any X error the
        // window raises.
        quelvora::test::ignoreXErrorsAsTheApplicationDoes();
        QuelvoraMessageDialog dialog ("Title", "Message", juce::MessageBoxIconType::WarningIcon, nullptr);

        EXPECT_EQ (dialog.findColour (juce::AlertWindow::backgroundColourId), QuelvoraDesign::colour (QuelvoraDesign::dialogBackground));
        EXPECT_EQ (dialog.findColour (juce::AlertWindow::textColourId), QuelvoraDesign::colour (QuelvoraDesign::textPrimary));
        EXPECT_EQ (dialog.findColour (juce::AlertWindow::outlineColourId), QuelvoraDesign::colour (QuelvoraDesign::outline));
        // Nothing here gives the dialog a look-and-feel, so finding the skin shows that the dialog
        // brings its own.
        EXPECT_NE (dynamic_cast<QuelvoraMessageDialog::Skin*> (&dialog.getLookAndFeel()), nullptr);
        // Construction alone does not count as placing the dialog.
        EXPECT_FALSE (dialog.hasBeenPlaced());
    }

    //==============================================================================
    struct ExpectedButton
    {
        const char* text;
        // Checked against the button's command ID, where AlertWindow keeps the value its modal
        // state returns.
        int result;
        // The first list must be registered as shortcuts, the second must not. A key in neither
        // list is not checked.
        std::vector<juce::KeyPress> keys, notKeys;
    };

    // Collects the text buttons among the window's direct children and compares them with the
    // expected list by position, so the order of the children is part of the check.
    void expectButtons (juce::AlertWindow& window, const std::vector<ExpectedButton>& expected, const char* name)
    {
        std::vector<juce::Button*> buttons;

        for (auto* child : window.getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (child))
                buttons.push_back (b);

        // Guards the indexing below. A failed ASSERT leaves just this helper, so the caller goes
        // on to its next case.
        ASSERT_EQ (buttons.size(), expected.size()) << name;

        for (int i = 0; i < (int) expected.size(); ++i)
        {
            auto* button = buttons[(size_t) i];
            EXPECT_EQ (button->getButtonText(), expected[(size_t) i].text) << name;
            EXPECT_EQ (button->getCommandID(), expected[(size_t) i].result) << name << " " << i;

            for (const auto& key : expected[(size_t) i].keys)
                EXPECT_TRUE (button->isRegisteredForShortcut (key)) << name << " " << i << " " << key.getTextDescription();

            for (const auto& key : expected[(size_t) i].notKeys)
                EXPECT_FALSE (button->isRegisteredForShortcut (key)) << name << " " << i << " " << key.getTextDescription();
        }
    }

    TEST (LookAndFeels, CreateMessageDialogsWithTheStandardButtonsAndKeys)
    {
        const juce::KeyPress escape (juce::KeyPress::escapeKey), enter (juce::KeyPress::returnKey);
        const auto key = [] (char c) { return juce::KeyPress (c, 0, 0); };

        struct Case
        {
            const char* name;
            const char *b1, *b2, *b3;
            // The number of buttons asked for. In the last row 4 is outside one to three, and a
            // dialog without buttons is expected even though three texts are given.
            int count;
            std::vector<ExpectedButton> buttons;
        };

        // A button's first letter is its shortcut, but the first button to claim a letter keeps
        // it: "Clear All" takes c, so "Cancel" must not. Case makes no difference, as "skip" and
        // "Save" show. The last button returns 0 and answers Escape, while those before it count
        // up from 1; a single button returns 0 and answers both Escape and Return.
        const Case cases[] = {
            { "one", "OK", "", "", 1, { { "OK", 0, { escape, enter }, {} } } },
            { "two", "Clear All", "Cancel", "", 2,
              { { "Clear All", 1, { enter, key ('c') }, {} }, { "Cancel", 0, { escape }, { key ('c') } } } },
            { "two, other letters", "Yes", "No", "", 2,
              { { "Yes", 1, { enter, key ('y') }, {} }, { "No", 0, { escape, key ('n') }, {} } } },
            { "two, same letter in either case", "skip", "Save", "", 2,
              { { "skip", 1, { key ('s') }, {} }, { "Save", 0, { escape }, { key ('s') } } } },
            { "three", "Save", "Skip", "Cancel", 3,
              { { "Save", 1, { key ('s') }, { escape } }, { "Skip", 2, {}, { key ('s') } }, { "Cancel", 0, { escape }, {} } } },
            { "none", "A", "B", "C", 4, {} },
        };

        quelvora::test::ignoreXErrorsAsTheApplicationDoes();
        // Both objects are declared outside the loop, so they outlive the windows they create.
        QuelvoraDialogWindowLookAndFeel dialogLook;
        QuelvoraLookAndFeel mainLook;

        // Both look-and-feels must give the same dialog. The casts bring the two pointers to one
        // type, which the braced list needs.
        for (auto* lookAndFeel : { static_cast<juce::LookAndFeel*> (&dialogLook), static_cast<juce::LookAndFeel*> (&mainLook) })
        {
            for (const auto& c : cases)
            {
                // The factory hands over a raw pointer; the unique_ptr takes ownership and deletes
                // the window at the end of each pass.
                std::unique_ptr<juce::AlertWindow> window (lookAndFeel->createAlertWindow ("Title", "Message", c.b1, c.b2, c.b3,
                                                                                          juce::MessageBoxIconType::QuestionIcon,
                                                                                          c.count, nullptr));
                // The cast also yields null for a null window, so this protects the dereference in
                // the next call.
                ASSERT_NE (dynamic_cast<QuelvoraMessageDialog*> (window.get()), nullptr) << c.name;
                expectButtons (*window, c.buttons, c.name);
            }
        }
    }

    TEST (MessageDialogSkin, ButtonTextIsDimWhenDisabled)
    {
        QuelvoraMessageDialog::Skin skin;
        juce::TextButton button ("Text");
        button.setBounds (0, 0, 100, 36);

        for (const auto enabled : { true, false })
        {
            button.setEnabled (enabled);
            juce::Image image (juce::Image::ARGB, 100, 36, true);
            // The colour of the text is what is set before the text is drawn; read it through a
            // context that records it.
            struct ColourSpy : juce::LowLevelGraphicsSoftwareRenderer
            {
                using LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;
                // Records the colour, then passes the fill on so that the software renderer still
                // draws normally. Each call overwrites the last, leaving the fill that was set
                // most recently.
                void setFill (const juce::FillType& fill) override { last = fill.colour; LowLevelGraphicsSoftwareRenderer::setFill (fill); }
                juce::Colour last;
            } spy (image);
            juce::Graphics spyGraphics (spy);
            skin.drawButtonText (spyGraphics, button, false, false);
            // Enabled text takes the primary colour and disabled text the secondary one; highlight
            // and press are both false, so they play no part.
            EXPECT_EQ (spy.last, QuelvoraDesign::colour (enabled ? QuelvoraDesign::textPrimary : QuelvoraDesign::textSecondary)) << enabled;
        }
    }
}

namespace
{
    TEST (MessageDialogKeys, TheFocusedButtonShowsItsFocusAndSpacePressesIt)
    {
        quelvora::test::ignoreXErrorsAsTheApplicationDoes();
        QuelvoraDialogWindowLookAndFeel dialogLook;
        std::unique_ptr<juce::AlertWindow> window (dialogLook.createAlertWindow ("Clear All", "Remove every plug-in?", "Clear All", "Cancel", {},
                                                                                 juce::MessageBoxIconType::WarningIcon, 2, nullptr));
        // A top-level window goes on the desktop with its own flags.
        window->setBounds (200, 200, 420, 160);
        window->addToDesktop();
        window->setVisible (true);

        // A value that neither button returns, so a later 0 can come only from the dialog being
        // dismissed.
        int result = -1;
        // The last argument is false because the unique_ptr owns the window; letting the modal
        // manager delete it too would free it twice.
        window->enterModalState (true, juce::ModalCallbackFunction::create ([&result] (int r) { result = r; }), false);

        juce::Button* cancel = nullptr;
        for (auto* child : window->getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == "Cancel")
                cancel = button;
        ASSERT_NE (cancel, nullptr);

        // Draws the background through the button's own look-and-feel with highlight and press
        // off, so that focus is what differs between two recordings.
        const auto focusDraws = [] (juce::Button& button)
        {
            quelvora::test::RecordingGraphicsContext context;
            juce::Graphics g (context);
            button.getLookAndFeel().drawButtonBackground (g, button, button.findColour (juce::TextButton::buttonColourId), false, false);
            return context.draws();
        };

        // Taken before focus is grabbed, as the baseline for the count below.
        const auto unfocused = focusDraws (*cancel);
        cancel->grabKeyboardFocus();
        // Focus may arrive only after messages have been handled, so the loop runs until the
        // button itself, not a child, has it.
        ASSERT_TRUE (quelvora::test::runLoopUntil ([&] { return cancel->hasKeyboardFocus (false); }));
        const auto focused = focusDraws (*cancel);

        // A ring of its own over everything else, which reads against the button's fill.
        ASSERT_GT (focused.size(), unfocused.size()) << "no focus ring";
        const auto fill = QuelvoraDesign::colour (QuelvoraDesign::controlFill);
        // The ring is taken to be the last draw, which is why it must be painted after the fill.
        EXPECT_GE (QuelvoraThemePalette::contrastRatio (focused.back().colour(), fill), 3.0) << focused.back().describe();

        // Sent through the peer, so the key takes the window's normal route to the focused
        // component instead of being handed to the button.
        window->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::spaceKey));
        // The press is dismissed through the message loop, and 0 is the result that belongs to
        // Cancel in a two-button dialog.
        EXPECT_TRUE (quelvora::test::runLoopUntil ([&] { return result == 0; })) << "Space pressed Cancel";
    }
}
