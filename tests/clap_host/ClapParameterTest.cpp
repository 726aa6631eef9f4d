// A hosted CLAP plug-in's parameters: steps and value strings, texts under CLAP's thread rule, the
// mappings' edges, host changes reaching the plug-in, a rescan that drops an id, and the bypass choice.
#include "clap_host/PluginInstance.h"
#include "tests/clap_host/ClapFixtures.h"

#include <gtest/gtest.h>

#include <climits>

using quelvora::clap_host::ClapParameter;
using quelvora::clap_host::PluginInstance;
using namespace quelvora::test;

namespace
{


    juce::StringArray strings (std::initializer_list<const char*> texts)
    {
        juce::StringArray result;

        for (const auto* text : texts)
            result.add (text);

        return result;
    }
}

TEST (ClapParameter, StepsAndValueStringsFollowTheSteppedRange)
{
    struct Case
    {
        const char* pluginId;
        clap_id id;
        int steps;
        bool discrete, boolean;
        // Empty when the parameter is expected to list no strings, as for a continuous one or one
        // with 301 steps.
        juce::StringArray valueStrings;
    };

    // Id 7 has the same five steps in two plug-ins, once with the plug-in's own texts and once
    // with plain numbers. Id 12 has equal ends, so it still counts as two steps but both read "0".
    const Case cases[] = {
        { "org.quelvora.test.gain", 1, juce::AudioProcessor::getDefaultNumParameterSteps(), false, false, {} },
        { "org.quelvora.test.gain", 7, 5, true, false, strings ({ "Mode A", "Mode B", "Mode C", "Mode D", "Mode E" }) },
        { "org.quelvora.test.gain-plain", 7, 5, true, false, strings ({ "0", "1", "2", "3", "4" }) },
        { "org.quelvora.test.gain", 11, 301, true, false, {} },
        { "org.quelvora.test.gain", 9, INT_MAX, true, false, {} },
        { "org.quelvora.test.gain", 12, 2, true, true, strings ({ "0", "0" }) },
        { "org.quelvora.test.gain", 20, 2, true, true, strings ({ "0", "1" }) },
    };

    for (const auto& c : cases)
    {
        const auto instance = hostedInstance (c.pluginId);
        ASSERT_NE (instance, nullptr);
        const auto& p = clapParameter (*instance, c.id);
        // The loop continues after a failed expectation, so each message names the plug-in and
        // parameter it belongs to.
        const auto where = std::string (c.pluginId) + " id " + std::to_string (c.id);

        EXPECT_EQ (p.getNumSteps(), c.steps) << where;
        EXPECT_EQ (p.isDiscrete(), c.discrete) << where;
        EXPECT_EQ (p.isBoolean(), c.boolean) << where;
        EXPECT_EQ (p.getAllValueStrings(), c.valueStrings) << where;
    }
}

TEST (ClapParameter, ReportsInfoAndMapsUnusableRangesToZero)
{
    const auto instance = hostedInstance ("org.quelvora.test.gain");
    ASSERT_NE (instance, nullptr);
    ASSERT_EQ (instance->getParameters().size(), 10);

    const auto& gain = clapParameter (*instance, 1);
    EXPECT_EQ (gain.getName (100), "Gain");
    // The argument is a maximum length, so "Gain" is cut to its first two characters.
    EXPECT_EQ (gain.getName (2), "Ga");
    EXPECT_EQ (gain.getParameterID(), "1");
    EXPECT_EQ (gain.getLabel(), "");
    EXPECT_FLOAT_EQ (gain.getValue(), 0.5f);
    EXPECT_FLOAT_EQ (gain.getDefaultValue(), 0.5f);
    EXPECT_TRUE (gain.isAutomatable());
    EXPECT_FALSE (gain.isMetaParameter());

    // Hidden, and a default below the range.
    const auto& lowDefault = clapParameter (*instance, 13);
    EXPECT_FALSE (lowDefault.isAutomatable());
    // A default below the minimum would map to a negative number; the normalised value is held at
    // 0 instead.
    EXPECT_EQ (lowDefault.getDefaultValue(), 0.0f);

    // max equal to min.
    const auto& flat = clapParameter (*instance, 12);
    // A range without width leaves nothing to divide by, so every mapping gives 0, even for a text
    // such as "5" that is a readable number.
    EXPECT_EQ (flat.getValue(), 0.0f);
    EXPECT_EQ (flat.getDefaultValue(), 0.0f);
    EXPECT_EQ (flat.getValueForText ("5"), 0.0f);

    // Stepped, but not automatable.
    EXPECT_FALSE (clapParameter (*instance, 9).isAutomatable());
}

TEST (ClapParameter, TextsComeFromThePluginOnlyOnTheMessageThread)
{
    // Declared before the instance, so the log is in place when the plug-in is created and
    // outlives it.
    FixtureCallLog calls;
    const auto instance = hostedInstance ("org.quelvora.test.gain");
    ASSERT_NE (instance, nullptr);

    auto& gain = clapParameter (*instance, 1);
    auto& drive = clapParameter (*instance, 3);

    EXPECT_EQ (gain.getText (0.5f, 100), "50 %");
    EXPECT_EQ (gain.getText (0.5f, 2), "50");
    EXPECT_FLOAT_EQ (gain.getValueForText ("25 %"), 0.25f);
    // Both getText calls are counted, which shows that the shorter length cuts the plug-in's text
    // after the call and does not avoid it.
    EXPECT_EQ (calls.count ("hosted value-to-text org.quelvora.test.gain 1 0.5 main"), 2);

    const auto callsBefore = calls.lines().size();
    // The host formats the normalised value itself with three decimals; the unchanged number of
    // log lines below shows that the plug-in was not called.
    EXPECT_EQ (onOtherThread ([&] { return gain.getText (0.5f, 100); }), "0.500");
    EXPECT_FLOAT_EQ (onOtherThread ([&] { return gain.getValueForText ("0.75"); }), 0.75f);
    EXPECT_EQ (calls.lines().size(), callsBefore);

    // Acting as the audio thread on the message thread counts as the audio thread.
    {
        // The role lasts until the end of this block, so the calls after it count as the message
        // thread again.
        const quelvora::clap_host::detail::ScopedAudioThreadRole role;
        EXPECT_EQ (gain.getText (0.5f, 100), "0.500");
    }

    EXPECT_EQ (calls.lines().size(), callsBefore);

    // The plug-in cannot convert these, so the host reads the number itself.
    EXPECT_FLOAT_EQ (drive.getValueForText (" 2.5 "), 0.25f);
    // A text without a number leaves nothing to convert, so the parameter's current value comes
    // back.
    EXPECT_EQ (drive.getValueForText ("none"), drive.getValue());
    // Drive runs from 0 to 10, so 0.25 is 2.5 in the plug-in's units, and 2.5 read from text is
    // 0.25 again.
    EXPECT_EQ (drive.getText (0.25f, 100), "2.500");

    // A text without its end and a name without its end are read only as far as their buffers go.
    const auto& unterminated = clapParameter (*instance, 30);
    // The length asked for is 1024, so the 256 characters come from the buffer's size and not from
    // the caller's limit.
    EXPECT_EQ (unterminated.getText (0.0f, 1024), juce::String::repeatedString ("x", 256));
    EXPECT_EQ (unterminated.getName (1024), juce::String::repeatedString ("n", 256));
}

TEST (ClapParameter, AHostChangeIsClampedAndSentWithTheNextBlockOnly)
{
    FixtureCallLog calls;
    auto instance = hostedInstance ("org.quelvora.test.gain", 48000.0, 512);
    ASSERT_NE (instance, nullptr);

    auto& drive = clapParameter (*instance, 3);
    // Clamped to 1, which reaches the plug-in as 10, the top of its range.
    drive.setValue (1.5f);
    EXPECT_EQ (drive.getValue(), 1.0f);

    auto& mode = clapParameter (*instance, 7);
    // Five steps from 0 to 4: 0.6 gives 2.4, and the event carries the whole step 2.
    mode.setValue (0.6f);

    processSilence (*instance);
    // A second block without new changes shows that a change is sent once: the log below still
    // holds one event per parameter.
    processSilence (*instance);

    EXPECT_EQ (calls.linesStartingWith ("hosted event org.quelvora.test.gain"), (std::vector<std::string> {
        "hosted event org.quelvora.test.gain param time=0 id=3 value=10 note=-1 port=-1 channel=-1 key=-1 cookie=set",
        "hosted event org.quelvora.test.gain param time=0 id=7 value=2 note=-1 port=-1 channel=-1 key=-1 cookie=set" }));
}

TEST (ClapParameter, ARescanKeepsADroppedParameterButSendsItNothing)
{
    FixtureCallLog calls;
    auto instance = hostedInstance ("org.quelvora.test.gain", 48000.0, 512);
    ASSERT_NE (instance, nullptr);

    auto& mode = clapParameter (*instance, 7);
    // No block runs before the rescan, so this change is still waiting when the parameter is
    // dropped, and it must not be sent later either.
    mode.setValue (0.75f);

    // The fixture leaves id 7 out of its list while this is set, so it is set around the one
    // rescan and gone before the next.
    setenv ("QUELVORA_CLAP_FIXTURE_HIDE_PARAM", "7", 1);
    instance->rebuildParameters();
    unsetenv ("QUELVORA_CLAP_FIXTURE_HIDE_PARAM");

    EXPECT_EQ (instance->getParameters().size(), 10);
    // The object keeps its address, so references taken before the rescan, such as mode, stay
    // valid.
    EXPECT_EQ (&clapParameter (*instance, 7), &mode);
    EXPECT_FALSE (mode.present);
    EXPECT_EQ (mode.getValue(), 0.75f);

    mode.setValue (1.0f);
    // This change does arrive, which proves that the block delivers events and that id 7 is
    // missing because it was dropped.
    clapParameter (*instance, 1).setValue (1.0f);
    processSilence (*instance);

    EXPECT_EQ (calls.linesStartingWith ("hosted event org.quelvora.test.gain"), (std::vector<std::string> {
        "hosted event org.quelvora.test.gain param time=0 id=1 value=1 note=-1 port=-1 channel=-1 key=-1 cookie=set" }));

    // Listed again, it is the same parameter again.
    instance->rebuildParameters();
    EXPECT_TRUE (mode.present);
    EXPECT_EQ (instance->getParameters().size(), 10);
}

TEST (ClapParameter, TheFirstBypassParameterCreatedIsTheBypass)
{
    const auto instance = hostedInstance ("org.quelvora.test.gain");
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getBypassParameter(), &clapParameter (*instance, 20));

    instance->rebuildParameters();
    // Rebuilding goes over the same parameters again and must not move the choice to another one.
    EXPECT_EQ (instance->getBypassParameter(), &clapParameter (*instance, 20));

    const auto withoutParameters = hostedInstance ("org.quelvora.test.narrow");
    ASSERT_NE (withoutParameters, nullptr);
    // This instance has no parameters at all, so clapParameter, which falls back to the first one,
    // cannot be used on it.
    EXPECT_EQ (withoutParameters->getBypassParameter(), nullptr);
    EXPECT_TRUE (withoutParameters->getParameters().isEmpty());
}

TEST (ClapParameter, RefreshingValuesTellsListenersOfWhatThePluginHolds)
{
    // Keeps each value it is told, so a test can check both how many notifications came and what
    // they carried.
    struct Counter : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float newValue) override { values.push_back (newValue); }
        void parameterGestureChanged (int, bool) override {}
        std::vector<float> values;
    };

    auto instance = hostedInstance ("org.quelvora.test.gain", 48000.0, 512);
    ASSERT_NE (instance, nullptr);

    auto& drive = clapParameter (*instance, 3);
    drive.setValue (1.0f);
    processSilence (*instance);   // the plug-in now holds 10

    Counter counter;
    drive.addListener (&counter);
    drive.setValue (0.2f);      // not sent yet
    // Drops whatever the change above may have reported, so only notifications from the refresh
    // are left to check.
    counter.values.clear();

    // The plug-in still holds 10, so the refresh replaces the unsent 0.2 with 1.0 and tells the
    // listener once.
    instance->refreshParameterValues();
    EXPECT_EQ (drive.getValue(), 1.0f);
    EXPECT_EQ (counter.values, std::vector<float> { 1.0f });

    // The values already agree now, so a second refresh changes nothing and sends no notification.
    instance->refreshParameterValues();
    EXPECT_EQ (counter.values.size(), 1u);
    // The counter is declared after the instance and is destroyed first, so it has to be taken off
    // the parameter's list before that.
    drive.removeListener (&counter);
}
