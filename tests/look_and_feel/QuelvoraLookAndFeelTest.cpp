// The main look-and-feel's colour table, theme changes, typefaces and fonts.
#include "look_and_feel/QuelvoraLookAndFeel.h"

#include "tests/theme/PainterTestSupport.h"

#include "assets/QuelvoraUIFonts.h"

#include <gtest/gtest.h>

namespace quelvora::test
{
    namespace
    {
        /** The colour table as designed: the framework identifier's value and its design role (-1 for
            transparent black). Written from the design, not from the code's own table. */
        struct DesignedColour
        {
            int colourId;
            // Numeric value of a ColourRole, cast back in designed(). Reordering that enum changes
            // what the table means.
            int role;
        };

        constexpr DesignedColour designedColours[] = {
            { 0x1000100, 13 }, { 0x1000101, 37 }, { 0x1000102, 18 }, { 0x1000103, 18 }, { 0x1006501, 18 },
            { 0x1000b00, 14 }, { 0x1000c00, 15 }, { 0x1000f00, 17 }, { 0x1000a00, 18 }, { 0x1000e00, 22 },
            { 0x1001200, 14 }, { 0x1001310, 15 }, { 0x1001311, 22 }, { 0x1001312, 15 }, { 0x1001300, 22 },
            { 0x1001400, 18 }, { 0x1001500, 14 }, { 0x1001700, 15 }, { 0x1001600, 37 }, { 0x1000281, 18 },
            { 0x1000200, 14 }, { 0x1000201, 18 }, { 0x1000202, 37 }, { 0x1000205, 15 }, { 0x1000206, 17 },
            { 0x1000700, 36 }, { 0x1000600, 18 }, { 0x1000900, 37 }, { 0x1000800, 18 }, { 0x1000300, -1 },
            { 0x1000400, 16 }, { 0x1002800, 12 }, { 0x1002810, 15 }, { 0x1001800, 0 },  { 0x1001810, 18 },
            { 0x1001820, 16 }, { 0x1000640, 14 }, { 0x1000641, 18 }, { 0x1000642, 22 }, { 0x1000643, 14 },
            { 0x1000644, 18 }, { 0x1001b00, 36 }, { 0x1001c00, 18 }, { 0x1001c10, 16 }, { 0x1001900, 14 },
            { 0x1001a00, 22 },
        };

        // Looks the role up when called, so the theme under test must already be in use. The
        // negative role has to be handled before the cast, as it is no enum value.
        juce::Colour designed (const DesignedColour& entry)
        {
            return entry.role < 0 ? juce::Colours::transparentBlack
                                  : QuelvoraDesign::colour (static_cast<QuelvoraDesign::ColourRole> (entry.role));
        }

        // Fixture for tests that may overwrite the interface font preference, a stored value that
        // outlives each test.
        class QuelvoraLookAndFeelTest : public PainterTest
        {
        protected:
            // Copied while the fixture is constructed, before a test body can write to the
            // storage. The destructor writes it back, also when an assertion ended the test early.
            juce::String savedPreference = quelvora::assets::uiFontPreferenceStorage();
            ~QuelvoraLookAndFeelTest() override { quelvora::assets::uiFontPreferenceStorage() = savedPreference; }
        };
    }

    TEST_F (QuelvoraLookAndFeelTest, AFreshObjectCarriesTheThemeColoursOfEveryDesignedIdentifier)
    {
        for (const auto theme : { darkTheme, lightTheme })
        {
            // The theme is switched before the object is built, since this test covers the colours
            // taken at construction and sends no change message itself.
            useTheme (theme);
            const QuelvoraLookAndFeel lookAndFeel;

            for (const auto& entry : designedColours)
                EXPECT_EQ (argb (lookAndFeel.findColour (entry.colourId)), argb (designed (entry)))
                    << "theme " << theme << ", colour id 0x" << juce::String::toHexString (entry.colourId);
        }
    }

    TEST_F (QuelvoraLookAndFeelTest, AnIdentifierOutsideTheTableKeepsTheFrameworksValue)
    {
        const QuelvoraLookAndFeel lookAndFeel;
        // An unmodified framework look-and-feel serves as the reference, so the test needs no
        // colour values of its own.
        const juce::LookAndFeel_V4 framework;

        // The identifiers belong to different enum types. The casts give the braced list one
        // element type, without which it would not compile.
        for (const auto id : { (int) juce::ResizableWindow::backgroundColourId, (int) juce::CaretComponent::caretColourId,
                               (int) juce::HyperlinkButton::textColourId, (int) juce::Label::backgroundColourId })
            EXPECT_EQ (argb (lookAndFeel.findColour (id)), argb (framework.findColour (id))) << juce::String::toHexString (id);
    }

    TEST_F (QuelvoraLookAndFeelTest, AThemeChangeWithoutWindowsRewritesTheColours)
    {
        // With no top-level window open, the colours have to be rewritten by the callback itself,
        // not as a side effect of updating windows.
        ASSERT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), 0);
        QuelvoraLookAndFeel lookAndFeel;
        const auto darkAccent = lookAndFeel.findColour (juce::ComboBox::arrowColourId);

        useTheme (lightTheme);
        // The two accents must differ, or the final comparison would also pass with colours that
        // were never rewritten.
        ASSERT_NE (argb (role (QuelvoraDesign::accentPrimary)), argb (darkAccent));
        // The callback is called directly, so the result does not wait for a message to be
        // delivered.
        lookAndFeel.changeListenerCallback (&ThemeManager::instance());

        EXPECT_EQ (argb (lookAndFeel.findColour (juce::ComboBox::arrowColourId)), argb (role (QuelvoraDesign::accentPrimary)));
    }

    TEST_F (QuelvoraLookAndFeelTest, ABroadcastAfterDestructionReachesNoDestroyedListener)
    {
        {
            // Both objects die at the end of this scope, before the broadcast. Each must have left
            // the manager's listener list by then, or the broadcast would call into a destroyed
            // object.
            QuelvoraLookAndFeel first;
            QuelvoraLookAndFeel second;
        }

        QuelvoraLookAndFeel survivor;
        useTheme (lightTheme);
        // A synchronous message runs the listeners before it returns, so the colours can be
        // checked on the next line without a message loop.
        ThemeManager::instance().sendSynchronousChangeMessage();

        // The survivor's new accent shows that the broadcast did reach the listener that is still
        // alive.
        EXPECT_EQ (argb (survivor.findColour (juce::ComboBox::arrowColourId)), argb (role (QuelvoraDesign::accentPrimary)));
    }

    TEST_F (QuelvoraLookAndFeelTest, TheBuiltInPreferenceGivesTheInterfaceTypefaceForEveryFont)
    {
        const auto typeface = quelvora::assets::uiTypeface();
        ASSERT_NE (typeface, nullptr) << "the setup's fonts provide the interface typeface";

        QuelvoraLookAndFeel lookAndFeel;
        // A named bold font and an unnamed default one. Neither the name nor the style may
        // influence the result under the built-in preference.
        const juce::Font fonts[] = { juce::Font ("Serif Name", 14.0f, juce::Font::bold), juce::Font (12.0f) };

        // Spaces around the built-in name do not matter, and a preference of blanks counts as the
        // built-in one.
        for (const auto* preference : { "QuelVORA Default (Noto Sans)", "", "   ", " QuelVORA Default (Noto Sans) " })
        {
            quelvora::assets::uiFontPreferenceStorage() = preference;

            // Compares pointers, so the very same typeface object is required and not merely one
            // with an equal name.
            for (const auto& font : fonts)
                EXPECT_EQ (lookAndFeel.getTypefaceForFont (font).get(), typeface.get()) << "preference '" << preference << "'";
        }

        // Any other preference: the framework's own lookup, with this look-and-feel's sans-serif name.
        quelvora::assets::uiFontPreferenceStorage() = "Some Installed Font";
        juce::LookAndFeel_V4 plain;
        // The reference needs the same sans-serif name, otherwise the unnamed font could resolve
        // differently in the two objects.
        plain.setDefaultSansSerifTypefaceName ("Noto Sans");

        for (const auto& font : fonts)
        {
            const auto ours = lookAndFeel.getTypefaceForFont (font);
            const auto framework = plain.getTypefaceForFont (font);
            ASSERT_NE (ours, nullptr);
            // Name and style are compared because two separate look-and-feels need not hand out
            // the same typeface object.
            EXPECT_EQ (ours->getName(), framework->getName());
            EXPECT_EQ (ours->getStyle(), framework->getStyle());
        }
    }

    TEST_F (QuelvoraLookAndFeelTest, FontsFollowTheUIScale)
    {
        // The scale is set before the object is built and the fonts are requested, so each height
        // below already includes the factor: 14 x 1.5 = 21 for the menu font.
        ThemeManager::instance().setScale (1.5f, false);
        QuelvoraLookAndFeel lookAndFeel;

        EXPECT_FLOAT_EQ (lookAndFeel.getPopupMenuFont().getHeight(), 21.0f);
        EXPECT_FALSE (lookAndFeel.getPopupMenuFont().isBold());

        // Heights after scaling: 12.5 x 1.5 = 18.75, 12 x 1.5 = 18 and 21 x 1.5 = 31.5.
        const struct { juce::Font actual; float height; bool bold; } cases[] = {
            { lookAndFeel.getAlertWindowFont(), 18.75f, false },
            { lookAndFeel.getAlertWindowMessageFont(), 18.0f, false },
            { lookAndFeel.getAlertWindowTitleFont(), 31.5f, true },
        };

        for (const auto& c : cases)
        {
            // The expected font comes from uiFont at the scaled height, so whatever uiFont does to
            // a height or typeface name applies to both sides.
            const auto expected = quelvora::assets::uiFont (c.height, c.bold);
            EXPECT_FLOAT_EQ (c.actual.getHeight(), expected.getHeight()) << c.height;
            EXPECT_EQ (c.actual.getTypefaceName(), expected.getTypefaceName()) << c.height;
            EXPECT_EQ (c.actual.getTypefaceStyle(), expected.getTypefaceStyle()) << c.height;
        }
    }
}
