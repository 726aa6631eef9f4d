// A hosted CLAP plug-in's state and programs: the parameter document and "clap.state" round trips,
// the thread rules with the cached state, refused saves and loads, posted restores that outlive their
// instance, and the presets as programs while discovery runs and after.
#include "clap_host/PluginInstance.h"
#include "tests/clap_host/ClapFixtures.h"

#include <gtest/gtest.h>

#include <thread>

using quelvora::clap_host::PluginInstance;
using namespace quelvora::test;

namespace
{
    // Makes an instance that is already active at 48000 Hz. A failure is recorded with EXPECT,
    // since gtest's ASSERT can't be used in a function that returns a value; callers therefore
    // have to assert that the result isn't null.
    std::unique_ptr<PluginInstance> create (const PresetLibrary& library)
    {
        juce::String error;
        auto instance = PluginInstance::create (library.description(), 48000.0, 512, error);
        EXPECT_NE (instance, nullptr) << error;

        if (instance != nullptr)
            instance->prepareToPlay (48000.0, 512);

        return instance;
    }



    // Reads the state as text, which suits both formats used here. A save that delivers nothing
    // gives an empty string.
    std::string stateOf (PluginInstance& instance)
    {
        juce::MemoryBlock block;
        instance.getStateInformation (block);
        return block.toString().toStdString();
    }

    template <typename Condition>
    bool runMessagesUntil (Condition condition)
    {
        // Must be called on the message thread, whose loop it runs in steps of 10 ms, for 5000 ms
        // at most. The condition is checked before the first step, so one that already holds runs
        // no messages, and it is asked again after the last step so that a change made there still
        // counts.
        for (int waited = 0; waited < 5000 && ! condition(); waited += 10)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        return condition();
    }

    // Counts only notifications that say the programs changed; the same callback also brings other
    // changes, which would spoil the counts.
    struct ProgramChanges : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override { count += details.programChanged ? 1 : 0; }
        int count = 0;
    };
}

// The document holds plain values in each parameter's own range, while the framework's parameters
// work from 0 to 1, so the round trip converts both ways. The second instance must show the values
// and also pass them on to its plug-in.
TEST (PluginState, TheParameterDocumentRestoresEveryValueInASecondInstance)
{
    FixtureCallLog calls;
    PresetLibrary library (presetsPlainId, "");
    auto first = create (library);
    ASSERT_NE (first, nullptr);

    clapParameter (*first, 1).setValue (0.25f);
    clapParameter (*first, 2).setValue (0.5f);    // 1 + 0.5 x 15 = 8.5, stepped: 9
    clapParameter (*first, 3).setValue (0.75f);   // -1 + 0.75 x 2 = 0.5

    juce::MemoryBlock saved;
    first->getStateInformation (saved);

    const auto document = juce::parseXML (saved.toString());
    ASSERT_NE (document, nullptr) << saved.toString();
    EXPECT_TRUE (saved.toString().startsWith ("<?xml"));
    EXPECT_EQ (document->getTagName(), PluginInstance::parameterDocumentTag);

    std::vector<std::string> values;

    // Each child becomes one line, such as "P 1=0.25", so that tag, id, value and order are
    // compared in one go.
    for (const auto* child : document->getChildIterator())
        values.push_back ((child->getTagName() + " " + child->getStringAttribute ("id") + "=" + child->getStringAttribute ("v")).toStdString());

    EXPECT_EQ (values, (std::vector<std::string> { "P 1=0.25", "P 2=9.0", "P 3=0.5" }));

    auto second = create (library);
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());

    EXPECT_FLOAT_EQ (clapParameter (*second, 1).getValue(), 0.25f);
    // The document stores the stepped value 9, so the restored position is (9 - 1) / 15 = 8/15,
    // not the 0.5 that was first set.
    EXPECT_FLOAT_EQ (clapParameter (*second, 2).getValue(), 8.0f / 15.0f);
    EXPECT_FLOAT_EQ (clapParameter (*second, 3).getValue(), 0.75f);

    // The log may already hold events, so this count is the index of the first new one.
    const auto before = calls.linesStartingWith ("presets event").size();
    // A restored value reaches the plug-in as a parameter event in the next processed block, one
    // for each of the three parameters, in the document's order.
    processSilence (*second);
    const auto events = calls.linesStartingWith ("presets event");
    ASSERT_EQ (events.size(), before + 3);
    // The space at the end of the searched text closes the number, so 0.25 can't match a longer
    // one such as 0.251.
    EXPECT_NE (events[before].find ("id=1 value=0.25 "), std::string::npos) << events[before];
    EXPECT_NE (events[before + 1].find ("id=2 value=9 "), std::string::npos) << events[before + 1];
    EXPECT_NE (events[before + 2].find ("id=3 value=0.5 "), std::string::npos) << events[before + 2];
}

TEST (PluginState, ADeeplyNestedParameterDocumentIsRefusedAndChangesNothing)
{
    // A saved state comes from wherever the workstation kept it; the framework's reader would recurse
    // once per level of it, also of levels whose '<' is written in overlong UTF-8 (C0 BC), which the
    // framework's decoding reads as '<'.
    const std::string head = std::string ("<") + PluginInstance::parameterDocumentTag + "><P id=\"1\" v=\"0.75\"/>";
    // Both texts start with a well-formed value of 0.75 for parameter 1. A reader that applied
    // values before it met the problem would therefore be caught, as the parameter is at 0.25. The
    // 200000 elements that follow are opened and never closed.
    const struct
    {
        std::string state;
        const char* refusal;
    } cases[] = {
        { head + juce::String::repeatedString ("<P>", 200000).toStdString(), "nests elements deeper than 8 levels" },
        { head + juce::String::repeatedString ("\xc0\xbcP>", 200000).toStdString(), "is not UTF-8 in its shortest form" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.refusal);
        PresetLibrary library (presetsPlainId, "");
        auto instance = create (library);
        ASSERT_NE (instance, nullptr);
        clapParameter (*instance, 1).setValue (0.25f);

        // Made after the instance, so that messages from its creation don't count as the single
        // line expected below.
        CapturedLog log;
        instance->setStateInformation (c.state.data(), (int) c.state.size());

        EXPECT_FLOAT_EQ (clapParameter (*instance, 1).getValue(), 0.25f);
        ASSERT_EQ (log.lines().size(), 1);
        // Only the start of the message is compared, through rfind at position 0, which leaves the
        // rest of its wording free.
        EXPECT_EQ (log.lines()[0].rfind ("[CLAP] Refused the saved state of " + instance->getName().toStdString()
                                         + ": it " + c.refusal, 0), 0u) << log.lines()[0];
    }
}

// CLAP lets a plug-in's state be saved and loaded on the main thread only, but a workstation may
// ask from any thread. Other threads are answered from the state last seen on the message thread.
TEST (PluginState, ThePluginsOwnStateGoesThroughItsStreamsOnTheMessageThreadOnly)
{
    FixtureCallLog calls;
    PresetLibrary library (presetsSynthId, "");
    auto first = create (library);
    ASSERT_NE (first, nullptr);

    // Before anything was saved, other threads get an empty state and the plug-in is not asked.
    EXPECT_EQ (onOtherThread ([&] { return stateOf (*first); }), "");
    EXPECT_EQ (calls.count ("presets state-save"), 0);

    clapParameter (*first, 1).setValue (1.0f);
    // The new value has to reach the plug-in in a block before the plug-in can save it.
    processSilence (*first);

    // On the message thread the plug-in itself is asked, and its answer is kept for other threads.
    const auto saved = stateOf (*first);
    EXPECT_EQ (saved, "values 1 8 0");
    EXPECT_EQ (calls.linesStartingWith ("presets state-save"), std::vector<std::string> { "presets state-save " + presetsSynthId.toStdString() + " main" });

    // Answered from the kept state: the text is the same, and the count of saves below stays at 1.
    EXPECT_EQ (onOtherThread ([&] { return stateOf (*first); }), saved);
    EXPECT_EQ (calls.count ("presets state-save"), 1);

    auto second = create (library);
    ASSERT_NE (second, nullptr);
    // On the message thread the load happens inside the call, so the log can be checked without
    // running messages.
    second->setStateInformation (saved.data(), (int) saved.size());

    EXPECT_EQ (calls.linesStartingWith ("presets state-load"),
               std::vector<std::string> { "presets state-load " + presetsSynthId.toStdString() + " values 1 8 0 main" });
    EXPECT_EQ (clapParameter (*second, 1).getValue(), 1.0f);
}

TEST (PluginState, RefusedSavesAndLoadsAreLoggedAndCached)
{
    FixtureCallLog calls;
    CapturedLog captured;
    PresetLibrary library (presetsSynthId, "");
    auto instance = create (library);
    ASSERT_NE (instance, nullptr);

    setenv ("QUELVORA_CLAP_FIXTURE_REFUSE_SAVE", "1", 1);
    // A refused save gives an empty state, and other threads get the same empty answer afterwards.
    EXPECT_EQ (stateOf (*instance), "");
    unsetenv ("QUELVORA_CLAP_FIXTURE_REFUSE_SAVE");
    EXPECT_EQ (onOtherThread ([&] { return stateOf (*instance); }), "");

    const std::string rejected = "reject me";
    instance->setStateInformation (rejected.data(), (int) rejected.size());
    // A state the plug-in rejected is kept all the same, so a workstation that saves from another
    // thread gets back what it handed over.
    EXPECT_EQ (onOtherThread ([&] { return stateOf (*instance); }), rejected);

    EXPECT_EQ (captured.lines(), (std::vector<std::string> { "[CLAP] Presets could not save its state",
                                                             "[CLAP] Presets rejected the saved state" }));
}

TEST (PluginState, ARestoreFromAnotherThreadWaitsForTheMessageThreadAndIsDroppedWithItsInstance)
{
    FixtureCallLog calls;
    PresetLibrary library (presetsSynthId, "");
    auto instance = create (library);
    ASSERT_NE (instance, nullptr);

    const std::string state = "values 0.25 4 0";
    // A size of zero and a null pointer both count as no state and never reach the plug-in, even
    // on the message thread, where a load would run at once.
    instance->setStateInformation (state.data(), 0);
    instance->setStateInformation (nullptr, 10);
    EXPECT_EQ (calls.count ("presets state-load"), 0);

    onOtherThread ([&] { instance->setStateInformation (state.data(), (int) state.size()); return 0; });
    // No messages have run since the call, so the restore can only be waiting.
    EXPECT_EQ (calls.count ("presets state-load"), 0);

    ASSERT_TRUE (runMessagesUntil ([&] { return calls.count ("presets state-load") == 1; }));
    EXPECT_EQ (calls.linesStartingWith ("presets state-load").back(), "presets state-load " + presetsSynthId.toStdString() + " " + state + " main");
    EXPECT_EQ (clapParameter (*instance, 1).getValue(), 0.25f);

    // Posted, then the instance goes before the message thread runs it.
    onOtherThread ([&] { instance->setStateInformation (state.data(), (int) state.size()); return 0; });
    // Deleting on another thread posts the plug-in's release as well, so two messages are now
    // waiting: a restore without an instance and the tear-down.
    onOtherThread ([&] { instance.reset(); return 0; });
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    // The count is still that of the first restore: the second found its instance gone and did
    // nothing, while the plug-in was destroyed once.
    EXPECT_EQ (calls.count ("presets state-load"), 1);
    EXPECT_EQ (calls.count ("presets plugin-destroy"), 1);
}

TEST (PluginState, ProgramsAreThePresetsOnceDiscoveryEnds)
{
    FixtureCallLog calls;
    // createTempFile only picks an unused name, so the file doesn't exist yet. The scenario names
    // it as its gate, and discovery is held back until it appears.
    const auto gate = juce::File::createTempFile ("quelvora-gate");
    PresetLibrary library (presetsSynthId, {});
    const auto presetFile = library.copy.folder.getChildFile ("bank/Bright.fxp");
    presetFile.getParentDirectory().createDirectory();
    presetFile.replaceWithText ("Bright|bright|\n");
    // Has to be written before the instance exists, as discovery reads it. The presets are listed
    // out of order and in mixed case, so that the order expected below must come from sorting.
    library.scenario.replaceWithText ("gate " + gate.getFullPathName() + "\nlocation plugin\n"
                                      "location file " + presetFile.getParentDirectory().getFullPathName() + "\n"
                                      "preset Pad 10|pads/10|\npreset pad 2|pads/2|\npreset Pad 1|fail|\n");

    auto instance = create (library);
    ASSERT_NE (instance, nullptr);
    ProgramChanges changes;
    // Added while the gate still holds discovery back, so the notification of its end can't be
    // missed.
    instance->addListener (&changes);

    // While discovery runs there is one program, the default one.
    EXPECT_EQ (instance->getNumPrograms(), 1);
    EXPECT_EQ (instance->getProgramName (0), "");
    EXPECT_FALSE (instance->loadPreset (0));

    // Opens the gate. The new program list is then announced once, through the message loop.
    gate.create();
    ASSERT_TRUE (runMessagesUntil ([&] { return changes.count == 1; }));
    gate.deleteFile();

    ASSERT_EQ (instance->getNumPrograms(), 4);
    juce::StringArray names;

    for (int i = 0; i < 4; ++i)
        names.add (instance->getProgramName (i));

    // Case is ignored and digits compare as numbers: a plain text comparison would put "Pad 10"
    // before "pad 2".
    EXPECT_EQ (names, juce::StringArray ("Bright", "Pad 1", "pad 2", "Pad 10"));
    EXPECT_EQ (instance->getProgramName (-1), "");
    EXPECT_EQ (instance->getProgramName (4), "");
    EXPECT_EQ (instance->getCurrentProgram(), 0);

    const auto id = presetsSynthId.toStdString();
    instance->setCurrentProgram (2);
    EXPECT_EQ (instance->getCurrentProgram(), 2);
    // The first change was the end of discovery, the second is this selection.
    EXPECT_EQ (changes.count, 2);

    EXPECT_TRUE (instance->loadPreset (0));
    EXPECT_FALSE (instance->loadPreset (1));   // the plug-in refuses "fail"
    // Only 0 to 3 are valid, so this is turned down without asking the plug-in.
    EXPECT_FALSE (instance->loadPreset (5));
    // The last successful load was of preset 0; neither the refused load nor the index out of
    // range moved the selection.
    EXPECT_EQ (instance->getCurrentProgram(), 0);

    // Just three of the requests reach the plug-in. A preset inside the plug-in is named by kind
    // 1, a null location and its load key; one in a file by kind 0, the file's path and its key.
    EXPECT_EQ (calls.linesStartingWith ("presets preset-load"), (std::vector<std::string> {
        "presets preset-load " + id + " 1 null pads/2 main",
        "presets preset-load " + id + " 0 " + presetFile.getFullPathName().toStdString() + " bright main",
        "presets preset-load " + id + " 1 null fail main" }));

    // From another thread the load is posted.
    EXPECT_TRUE (onOtherThread ([&] { return instance->loadPreset (3); }));
    // True from another thread means that the load was accepted for posting, so the selection
    // hasn't moved yet.
    EXPECT_EQ (instance->getCurrentProgram(), 0);
    ASSERT_TRUE (runMessagesUntil ([&] { return instance->getCurrentProgram() == 3; }));

    // A load the plug-in reports by itself selects the preset that matches exactly, or nothing.
    instance->presetReportedLoaded (CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, "", "pads/2");
    EXPECT_EQ (instance->getCurrentProgram(), 2);
    // The key is that of "Pad 10", but that preset lies inside the plug-in and not in a file, so
    // the kind doesn't match and the selection stays at 2.
    instance->presetReportedLoaded (CLAP_PRESET_DISCOVERY_LOCATION_FILE, "", "pads/10");
    EXPECT_EQ (instance->getCurrentProgram(), 2);
    instance->presetReportedLoaded (CLAP_PRESET_DISCOVERY_LOCATION_FILE, presetFile.getFullPathName(), "bright");
    EXPECT_EQ (instance->getCurrentProgram(), 0);

    // The listener was declared after the instance and so is destroyed first; removing it keeps
    // the instance from calling an object that is gone.
    instance->removeListener (&changes);
}

TEST (PluginState, AnInstanceDeletedOnAnotherThreadWaitsForARestoreInProgress)
{
    FixtureCallLog calls;
    PresetLibrary library (presetsSynthId, "");
    const std::string state = "values 0.5 2 0";
    // Makes each load take 50 ms in the fixture, which gives the deleting thread time to arrive in
    // the middle of it.
    setenv ("QUELVORA_CLAP_FIXTURE_STATE_LOAD_DELAY_MS", "50", 1);

    for (int round = 1; round <= 3; ++round)
    {
        auto instance = create (library);
        ASSERT_NE (instance, nullptr);
        auto* raw = instance.get();
        onOtherThread ([&] { raw->setStateInformation (state.data(), (int) state.size()); return 0; });

        // While the message thread is inside the posted restore, another thread deletes the instance.
        std::thread deleter ([&instance, &calls, round]
        {
            // The log spans all rounds, so the number of loads begun reaches the round's number
            // only once this round's load is running.
            while (calls.count ("presets begin-state-load") < round)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));

            instance.reset();
        });

        // This has to run before the join: the deleting thread waits for a load that only this
        // loop can start. 150 ms leaves room for the 50 ms load.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
        deleter.join();
        // The deleting thread may post the plug-in's release late in the first loop, so a short
        // second one makes sure that it runs.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        // Each round adds one finished load and one destroy call, so the deletion neither cut the
        // restore short nor lost the release.
        EXPECT_EQ (calls.count ("presets state-load"), round);
        EXPECT_EQ (calls.count ("presets plugin-destroy"), round);
    }

    unsetenv ("QUELVORA_CLAP_FIXTURE_STATE_LOAD_DELAY_MS");
}
