// The preset store: cache file names and form, requests while a background discovery runs, cache hits
// that never start the provider, a changed module, blocking discovery and the cache's edge cases.
// Every test works on its own copy of the "presets" fixture, so the process-wide store and the cache
// folder never carry one test's presets into another.
#include "clap_host/PresetStore.h"
#include "app/QuelvoraUserDataPaths.h"
#include "tests/clap_host/ClapFixtures.h"

#include <gtest/gtest.h>

using quelvora::clap_host::Module;
using quelvora::clap_host::PresetRef;
namespace presets = quelvora::clap_host::presets;
using namespace quelvora::test;

namespace
{
    // A null list gives no names, just as an empty one does. Tests that care about the difference
    // compare the returned pointer with nullptr themselves.
    std::vector<std::string> namesOf (const presets::PresetList& list)
    {
        std::vector<std::string> names;

        if (list != nullptr)
            for (const auto& preset : *list)
                names.push_back (preset.name.toStdString());

        return names;
    }

    /** Runs the message loop until the condition holds or five seconds have passed. */
    template <typename Condition>
    bool runMessagesUntil (Condition condition)
    {
        // The condition is tested before the first wait, so one that already holds costs no time.
        // The limit adds up the requested slices of 10 ms and does not read a clock.
        for (int waited = 0; waited < 5000 && ! condition(); waited += 10)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        // Asks once more, so something that happened during the last slice still counts as
        // success.
        return condition();
    }
}

TEST (PresetStore, NamesCacheFilesByTheKeysHash)
{
    EXPECT_EQ (presets::cacheFileName ("/tmp/t/a.clap|com.example.synth"), "3d38911cbf97117a.xml");
    // The hash runs over the characters as hash * 101 + character: 97 for a, then 9921 with the
    // bar, then 1002119 with b, which is f4a87 in hexadecimal. The name is not padded with zeros.
    EXPECT_EQ (presets::cacheFileName ("a|b"), "f4a87.xml");
    EXPECT_EQ (presets::presetKey ("/tmp/t/a.clap", "com.example.synth"), "/tmp/t/a.clap|com.example.synth");
    // The two parts are joined to "a|b" before hashing, so this is the file name from the check
    // above.
    EXPECT_EQ (presets::cacheFile ("a", "b"), QuelvoraUserDataPaths().pluginDatabase.getChildFile ("ClapPresets/f4a87.xml"));
}

TEST (PresetStore, RequestsWhileDiscoveryRunsGetTheirCallbacksOnceInOrderThenTheList)
{
    FixtureCallLog calls;
    // Just a free name at this point: the provider waits as long as no file exists there, which
    // keeps the discovery running for as long as the test needs.
    const auto gate = juce::File::createTempFile ("quelvora-gate");
    // Zed is declared before Alpha so that the list and the cache file both show whether the
    // presets were sorted.
    PresetLibrary library (presetsSynthId, "gate " + gate.getFullPathName() + "\nlocation plugin\npreset Zed|z|\npreset Alpha|a|\n");
    const auto module = library.open();
    ASSERT_NE (module, nullptr);

    std::vector<int> ran;
    auto& store = presets::Store::get();
    // Null means that no list is ready yet and that the callback has been kept. The second request
    // arrives while the first is open and must join it instead of starting another discovery.
    EXPECT_EQ (store.request (module, presetsSynthId, [&ran] { ran.push_back (1); }), nullptr);
    EXPECT_EQ (store.request (module, presetsSynthId, [&ran] { ran.push_back (2); }), nullptr);

    // The provider is held at its gate on the store's own thread.
    ASSERT_TRUE (runMessagesUntil ([&] { return calls.count ("presets provider-init") == 1; }));
    // The thread's name ends the logged line. Linux keeps at most 15 characters of a thread name,
    // and "Quelvora CLAP p" is exactly 15 long.
    EXPECT_EQ (calls.linesStartingWith ("presets provider-init").front(), "presets provider-init Quelvora|Quelvora||1 Quelvora CLAP p");
    EXPECT_TRUE (ran.empty());

    // Creating the file lets the provider go on; until here neither callback may have run.
    gate.create();
    EXPECT_TRUE (runMessagesUntil ([&] { return ran.size() == 2; }));
    EXPECT_EQ (ran, (std::vector<int> { 1, 2 }));

    // The list is ready now, so it is returned directly and the third callback must be dropped,
    // not called as well.
    const auto list = store.request (module, presetsSynthId, [&ran] { ran.push_back (3); });
    EXPECT_EQ (namesOf (list), (std::vector<std::string> { "Alpha", "Zed" }));

    // Gives a wrongly queued third callback time to arrive; without this wait the next check would
    // prove nothing.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (ran.size(), 2u);
    // Three requests, one start of the provider.
    EXPECT_EQ (calls.count ("presets provider-init"), 1);
    gate.deleteFile();

    // The cache file: the framework's default text form (declaration, CRLF line ends) of the document.
    const auto text = presets::cacheFile (library.copy.path, presetsSynthId).loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<CLAP_PRESETS plugin=\"" + presetsSynthId + "\"")) << text;
    EXPECT_TRUE (text.endsWith ("</CLAP_PRESETS>\r\n")) << text;
    // With every CRLF pair removed, a remaining line feed would be one written without its
    // carriage return.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\n'), -1) << text;

    const auto document = juce::parseXML (text);
    ASSERT_NE (document, nullptr);
    // The count rules out further attributes. The one at index 0, the plug-in id, was already
    // checked through the start of the text.
    EXPECT_EQ (document->getNumAttributes(), 3);
    EXPECT_EQ (document->getAttributeName (1), "module");
    EXPECT_EQ (document->getStringAttribute ("module"), library.copy.path);
    EXPECT_EQ (document->getAttributeName (2), "stamp");
    EXPECT_EQ (document->getStringAttribute ("stamp"), presets::moduleStamp (library.copy.path));

    std::vector<std::string> children;

    // Each element becomes one line of text with its attributes in stored order, so a changed
    // order or an extra attribute fails the comparison too.
    for (const auto* child : document->getChildIterator())
    {
        juce::String described = child->getTagName();

        for (int i = 0; i < child->getNumAttributes(); ++i)
            described << " " << child->getAttributeName (i) << "=" << child->getAttributeValue (i);

        children.push_back (described.toStdString());
    }

    EXPECT_EQ (children, (std::vector<std::string> { "PRESET name=Alpha kind=1 location= loadKey=a",
                                                     "PRESET name=Zed kind=1 location= loadKey=z" }));
}

TEST (PresetStore, AValidCacheFileAnswersAtOnceWithoutStartingTheProvider)
{
    FixtureCallLog calls;
    PresetLibrary library (presetsSynthId, "location plugin\npreset Fresh|f|\n");
    // The cached name differs from the one in the scenario, so the answer itself shows whether it
    // came from the cache or from the provider. The cache has to be written before the request.
    presets::writeCache (library.copy.path, presetsSynthId, { { "Cached", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, "", "c" } });

    bool ran = false;
    const auto list = presets::Store::get().request (library.open(), presetsSynthId, [&ran] { ran = true; });
    // Leaves time for a callback or a background discovery that should not happen, so that the
    // checks below can catch it.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    EXPECT_EQ (namesOf (list), std::vector<std::string> { "Cached" });
    EXPECT_FALSE (ran);
    EXPECT_EQ (calls.count ("presets provider-init"), 0);
}

TEST (PresetStore, AChangedModuleIsDiscoveredAgainAndItsCacheRewritten)
{
    FixtureCallLog calls;
    PresetLibrary library (presetsSynthId, "location plugin\npreset Fresh|f|\n");
    // This cache is written with the stamp of the module as it is now; it becomes stale through
    // the change of time below, not through its content.
    presets::writeCache (library.copy.path, presetsSynthId, { { "Stale", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, "", "s" } });

    const juce::File moduleFile (library.copy.path);
    // A step of five whole seconds changes the stamp even where file times are stored coarsely.
    moduleFile.setLastModificationTime (moduleFile.getLastModificationTime() + juce::RelativeTime::seconds (5));

    bool ran = false;
    // A stale cache must not be handed out for the time being: the answer is null, as if there
    // were no cache.
    EXPECT_EQ (presets::Store::get().request (library.open(), presetsSynthId, [&ran] { ran = true; }), nullptr);
    EXPECT_TRUE (runMessagesUntil ([&] { return ran; }));
    EXPECT_EQ (calls.count ("presets provider-init"), 1);

    std::vector<PresetRef> reread;
    // The file is read without further waiting, so the new cache must already be on disk when the
    // callback runs.
    ASSERT_TRUE (presets::readCache (library.copy.path, presetsSynthId, reread));
    ASSERT_EQ (reread.size(), 1u);
    EXPECT_EQ (reread.front().name, "Fresh");
}

TEST (PresetStore, BlockingDiscoveryAnswersTheListOnTheCallingThread)
{
    FixtureCallLog calls;
    PresetLibrary library (presetsSynthId, "location plugin\npreset Now|n|\n");

    // The switch is shared by the whole process. It is turned off again before the first check, so
    // a failing ASSERT cannot leave it on for later tests.
    presets::blockingDiscovery() = true;
    const auto list = presets::Store::get().request (library.open(), presetsSynthId, {});
    presets::blockingDiscovery() = false;

    EXPECT_EQ (namesOf (list), std::vector<std::string> { "Now" });
    ASSERT_EQ (calls.count ("presets provider-init"), 1);
    // The line lacks the name of the store's thread, so the provider was not started there.
    EXPECT_EQ (calls.linesStartingWith ("presets provider-init").front().find ("Quelvora CLAP p"), std::string::npos);
    EXPECT_TRUE (presets::cacheFile (library.copy.path, presetsSynthId).existsAsFile());
}

TEST (PresetStore, ReadsOnlyCacheFilesWrittenForThisPluginModuleAndStamp)
{
    PresetLibrary library (presetsSynthId, "");
    const auto path = library.copy.path;
    const auto stamp = presets::moduleStamp (path);
    const auto file = presets::cacheFile (path, presetsSynthId);
    // Nothing in this test runs the store, so the cache folder may not exist yet and the files are
    // written by hand.
    file.getParentDirectory().createDirectory();

    // Gives the opening tag alone, and each case closes it. The values are inserted without XML
    // escaping, so they must not contain quotes, ampersands or angle brackets.
    const auto root = [&] (const juce::String& tag, const juce::String& plugin, const juce::String& module, const juce::String& withStamp)
    {
        return "<" + tag + " plugin=\"" + plugin + "\" module=\"" + module + "\" stamp=\"" + withStamp + "\">";
    };

    // Validity is kept apart from the names because a valid cache may be empty: that answer means
    // the plug-in has no presets, not that it must be searched again.
    struct Case { const char* what; juce::String text; bool valid; std::vector<std::string> names; std::vector<uint32_t> kinds; };
    // In the second case the preset without a name is left out, while an absent kind and the
    // non-numeric "many" both read as 0. Each of the four cases after it changes one part of a
    // valid root, so a failure points to the check concerned.
    const Case cases[] = {
        { "no children", root ("CLAP_PRESETS", presetsSynthId, path, stamp) + "</CLAP_PRESETS>", true, {}, {} },
        { "a preset without name and one without kind",
          root ("CLAP_PRESETS", presetsSynthId, path, stamp) + "<PRESET kind=\"1\" loadKey=\"x\"/><PRESET name=\"Kept\" location=\"/p.fxp\"/>"
              "<PRESET name=\"Odd\" kind=\"many\"/></CLAP_PRESETS>", true, { "Kept", "Odd" }, { 0, 0 } },
        { "another root", root ("PRESETS", presetsSynthId, path, stamp) + "</PRESETS>", false, {}, {} },
        { "another plug-in", root ("CLAP_PRESETS", "other.id", path, stamp) + "</CLAP_PRESETS>", false, {}, {} },
        { "another module", root ("CLAP_PRESETS", presetsSynthId, path + "x", stamp) + "</CLAP_PRESETS>", false, {}, {} },
        { "another stamp", root ("CLAP_PRESETS", presetsSynthId, path, "1:2") + "</CLAP_PRESETS>", false, {}, {} },
        { "not XML", "CLAP_PRESETS", false, {}, {} },
    };

    for (const auto& c : cases)
    {
        // All cases use the same file, whose name fits the plug-in and module, so the outcome
        // depends on the content alone.
        file.replaceWithText (c.text);
        // A fresh list per case, which shows that a rejected file leaves no presets behind.
        std::vector<PresetRef> list;
        EXPECT_EQ (presets::readCache (path, presetsSynthId, list), c.valid) << c.what;

        std::vector<std::string> names;
        std::vector<uint32_t> kinds;

        for (const auto& preset : list)
        {
            names.push_back (preset.name.toStdString());
            kinds.push_back (preset.kind);
        }

        EXPECT_EQ (names, c.names) << c.what;
        EXPECT_EQ (kinds, c.kinds) << c.what;
    }

    // No file at all gives the same answer as an unusable one.
    file.deleteFile();
    std::vector<PresetRef> none;
    EXPECT_FALSE (presets::readCache (path, presetsSynthId, none));
}
