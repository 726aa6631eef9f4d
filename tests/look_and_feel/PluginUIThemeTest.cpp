/*
 * Checks the colour filter by changing the shared settings record and passing known colours
 * through it. Switched off, the filter must return its input bit for bit; switched on with neutral
 * settings it must still survive the round trip to eight bits. Single adjustments are then
 * compared with fixed results.
 */
#include "look_and_feel/QuelvoraPluginUITheme.h"

#include <gtest/gtest.h>

namespace
{
    using quelvora::applyCustomColorToColour;

    /** Each test starts from the record's initial values and leaves it as it found it. */
    class ColourFilter : public ::testing::Test
    {
    protected:
        void TearDown() override { quelvora::colorFilterSettings() = saved; }

        // A reference to the live record the filter reads, while the member below is a copy used
        // for restoring it.
        quelvora::ColorFilterSettings& settings = quelvora::colorFilterSettings();
        const quelvora::ColorFilterSettings saved = quelvora::colorFilterSettings();
    };

    const juce::Colour midGrey (128, 128, 128);

    TEST_F (ColourFilter, OffPassesEverythingUnchanged)
    {
        EXPECT_FALSE (settings.enabled);
        EXPECT_EQ (settings.textScale, 1.25f);

        for (const std::uint32_t argb : { 0x00000000u, 0x80ff8040u, 0xff123456u, 0xffffffffu })
            EXPECT_EQ (applyCustomColorToColour (juce::Colour (argb)).getARGB(), argb);

        // The bound is written out, so a role numbered above 38 is not covered until it is raised.
        for (int role = 0; role <= 38; ++role)
        {
            const auto r = static_cast<QuelvoraDesign::ColourRole> (role);
            EXPECT_EQ (QuelvoraPluginUITheme::roleColour (r), QuelvoraDesign::colour (r)) << role;
        }
    }

    TEST_F (ColourFilter, OnWithNeutralSettingsKeepsEightBitColours)
    {
        settings.enabled = true;

        // Half-transparent and near-black values are included because rounding errors would show
        // there as a changed byte.
        for (const std::uint32_t argb : { 0xff000000u, 0xffffffffu, 0xff336699u, 0x80ff8040u, 0xff0a0b0cu })
            EXPECT_EQ (applyCustomColorToColour (juce::Colour (argb)).getARGB(), argb) << std::hex << argb;
    }

    TEST_F (ColourFilter, AdjustmentsOnKnownColours)
    {
        struct Case
        {
            const char* name;
            std::function<void (quelvora::ColorFilterSettings&)> set;
            juce::Colour input, expected;
        };

        // A temperature of 5 gives the same result as 1, so it is clamped. Full darkness stops at
        // 36 and full brightness at 207. The grey scale is weighted: 0.2126 x 51 + 0.7152 x 102 +
        // 0.0722 x 153 is about 95, where a plain average would be 102.
        const Case cases[] = {
            { "warmer", [] (auto& s) { s.temperature = 1.0f; }, midGrey, juce::Colour (151, 128, 108) },
            { "warmer beyond the limit", [] (auto& s) { s.temperature = 5.0f; }, midGrey, juce::Colour (151, 128, 108) },
            { "darkest", [] (auto& s) { s.brightness = -1.0f; }, midGrey, juce::Colour (36, 36, 36) },
            { "brightest", [] (auto& s) { s.brightness = 1.0f; }, midGrey, juce::Colour (207, 207, 207) },
            { "grey scale", [] (auto& s) { s.saturation = 0.0f; }, juce::Colour (51, 102, 153), juce::Colour (95, 95, 95) },
            { "hue shift of a grey", [] (auto& s) { s.hueShiftDegrees = 120.0f; }, midGrey, midGrey },
        };

        for (const auto& c : cases)
        {
            // Starts again from the initial values; otherwise "darkest" would inherit the
            // temperature of the case before it.
            settings = saved;
            settings.enabled = true;
            c.set (settings);
            EXPECT_EQ (applyCustomColorToColour (c.input), c.expected) << c.name << ": " << applyCustomColorToColour (c.input).toString();
        }
    }

    TEST_F (ColourFilter, HueShiftTurnsAColouredInput)
    {
        settings.enabled = true;
        settings.hueShiftDegrees = 120.0f;
        const auto shifted = applyCustomColorToColour (juce::Colour (0xffff0000));
        // Red has hue 0 and 120 degrees is a third of the circle; the tolerance of 0.01 is 3.6
        // degrees.
        EXPECT_NEAR (shifted.getHue(), 1.0f / 3.0f, 0.01f);
        EXPECT_EQ (shifted.getAlpha(), 255);
    }
}
