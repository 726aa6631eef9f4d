// The process-wide CLAP module cache: refusals with their texts, sharing, init/deinit pairing and the
// ordering of one library's init and deinit across threads.
#include "clap_host/Module.h"
#include "tests/clap_host/ClapFixtures.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <thread>

using quelvora::clap_host::Module;
using namespace quelvora::test;

namespace
{
    // One file that Module::open must refuse. The two counts are compared only when fixtureName is
    // set, so they mean nothing for a file that logs nothing.
    struct RefusalCase
    {
        const char* description;
        std::string path;
        std::string expectedError;
        const char* fixtureName;   ///< the name the fixture logs under; null for files that log nothing
        int expectedInits;
        int expectedDeinits;
    };

    // GoogleTest finds this operator through the parameter's type and prints the description when
    // a case fails, instead of the raw bytes of the struct.
    std::ostream& operator<< (std::ostream& stream, const RefusalCase& refusal) { return stream << refusal.description; }

    class ModuleRefusal : public ::testing::TestWithParam<RefusalCase> {};
}

TEST_P (ModuleRefusal, FailsWithItsTextAndPairsInitWithDeinit)
{
    const auto& refusal = GetParam();
    // Created before the open, because the counts below must cover everything the fixture logs
    // during it.
    FixtureCallLog calls;

    {
        juce::String error;
        EXPECT_EQ (Module::open (refusal.path, error), nullptr);
        EXPECT_EQ (error.toStdString(), refusal.expectedError);
    }

    if (refusal.fixtureName != nullptr)
    {
        EXPECT_EQ (calls.count (std::string (refusal.fixtureName) + " entry-init"), refusal.expectedInits);
        EXPECT_EQ (calls.count (std::string (refusal.fixtureName) + " entry-deinit"), refusal.expectedDeinits);
    }
}

// The counts show how far each open got. A missing entry or a draft version is refused before init
// runs, a failed init gets no deinit, and a missing factory is noticed only after a successful
// init, which then has to be paired with a deinit.
INSTANTIATE_TEST_SUITE_P (Module, ModuleRefusal, ::testing::Values (
    RefusalCase { "no such file", clapFixture ("missing.clap"), "Not a CLAP plug-in: " + clapFixture ("missing.clap"), nullptr, 0, 0 },
    RefusalCase { "a folder named like a plug-in", clapFixture ("x.clap"), "Not a CLAP plug-in: " + clapFixture ("x.clap"), nullptr, 0, 0 },
    RefusalCase { "a text file", clapFixture ("not_a_library.clap"), "Could not load the CLAP library", nullptr, 0, 0 },
    RefusalCase { "no entry symbol", clapFixture ("broken_no_entry.clap"), "The file has no clap_entry", "broken-no_entry", 0, 0 },
    RefusalCase { "a draft CLAP version", clapFixture ("broken_version_zero.clap"), "Unsupported CLAP version 0.9", "broken-version_zero", 0, 0 },
    RefusalCase { "init fails", clapFixture ("broken_init_fails.clap"), "The CLAP entry failed to initialise", "broken-init_fails", 1, 0 },
    RefusalCase { "no plug-in factory", clapFixture ("broken_no_factory.clap"), "The CLAP has no plug-in factory", "broken-no_factory", 1, 1 }));

TEST (Module, IsSharedWhileHeldAndLoadedAfreshAfterRelease)
{
    FixtureCallLog calls;
    const auto path = juce::String (clapFixture ("effect.clap"));
    // A successful open leaves the caller's text alone, so this value must still be there after
    // both opens.
    juce::String error = "stale text";

    {
        const auto first = Module::open (path, error);
        const auto second = Module::open (path, error);

        ASSERT_NE (first, nullptr);
        // Compares the pointers: the second open hands out the same Module object, which is why
        // init is counted once.
        EXPECT_EQ (first, second);
        EXPECT_EQ (first->path, path);
        EXPECT_NE (first->factory, nullptr);
        EXPECT_EQ (error, "stale text");
        EXPECT_EQ (calls.count ("effect entry-init"), 1);
        EXPECT_EQ (calls.count ("effect entry-deinit"), 0);
    }

    // Both holders went out of scope above, and the two releases together cause a single deinit.
    EXPECT_EQ (calls.count ("effect entry-deinit"), 1);

    const auto again = Module::open (path, error);
    ASSERT_NE (again, nullptr);
    // The log adds up over the whole test, so 2 means that this open ran init once more.
    EXPECT_EQ (calls.count ("effect entry-init"), 2);
}

TEST (Module, AcceptsTheExtensionInCapitals)
{
    // The file name ends in .CLAP, so the check of the extension must ignore case for this open to
    // succeed.
    FixtureCopy upperCase ("effect.clap", "Effect.CLAP");
    juce::String error;

    EXPECT_NE (Module::open (upperCase.path, error), nullptr) << error;
}

TEST (Module, ThreadsOpeningOneFileAtOnceShareOneInit)
{
    FixtureCallLog calls;
    const auto path = juce::String (clapFixture ("instrument.clap"));
    constexpr int threadCount = 8;

    // Sized before the threads start, so each thread writes an element of its own and the vector
    // never reallocates under them; no lock is needed.
    std::vector<std::shared_ptr<Module>> opened (threadCount);
    std::vector<std::thread> threads;

    for (int i = 0; i < threadCount; ++i)
        threads.emplace_back ([&, i] { juce::String error; opened[(size_t) i] = Module::open (path, error); });

    for (auto& thread : threads)
        thread.join();

    for (const auto& module : opened)
        EXPECT_EQ (module, opened.front());

    // Eight null pointers would also be equal to each other, so the comparison above proves
    // sharing only together with this check.
    EXPECT_NE (opened.front(), nullptr);
    EXPECT_EQ (calls.count ("instrument entry-init"), 1);
}

TEST (Module, InitNeverRunsWhileTheLastHolderDeinitialisesTheSameLibrary)
{
    FixtureCallLog calls;
    // The delay stretches deinit, which gives the open on this thread time to arrive while the
    // library is still shutting down.
    setenv ("QUELVORA_CLAP_FIXTURE_DEINIT_DELAY_MS", "100", 1);

    const auto path = juce::String (clapFixture ("no_audio_ports.clap"));
    constexpr int rounds = 3;

    // Each round opens and releases the library twice, first through held and then through
    // reopened at the end of the body. The wait for 2 * round - 1 begun deinits is therefore for
    // 1, 3 and 5, and three rounds end with 6 inits and 6 deinits.
    for (int round = 1; round <= rounds; ++round)
    {
        juce::String error;
        auto held = Module::open (path, error);
        ASSERT_NE (held, nullptr) << error;

        // The last holder lets go on another thread; while its deinit runs, this thread opens the
        // same file again (the library is still mapped, so a new init would share its state).
        std::thread releaser ([&held] { held.reset(); });

        // Each earlier round ended with two deinits; this round's release begins the next one.
        while (calls.count ("no-audio-ports entry-deinit-begin") < 2 * round - 1)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        const auto reopened = Module::open (path, error);
        // Joined before the assertion, which returns from the test on failure: destroying a thread
        // that is still joinable would terminate the process.
        releaser.join();
        ASSERT_NE (reopened, nullptr) << error;
    }

    unsetenv ("QUELVORA_CLAP_FIXTURE_DEINIT_DELAY_MS");

    EXPECT_EQ (calls.count ("no-audio-ports entry-init-during-deinit"), 0);
    EXPECT_EQ (calls.count ("no-audio-ports entry-init"), 2 * rounds);
    EXPECT_EQ (calls.count ("no-audio-ports entry-deinit"), 2 * rounds);
}

TEST (Module, AnOpenWaitingBehindAnotherOpenStartsOnlyAfterTheLastHoldersDeinit)
{
    FixtureCallLog calls;
    setenv ("QUELVORA_CLAP_FIXTURE_DEINIT_DELAY_MS", "100", 1);
    // Only the effect fixture is to be slow, so the first open of the other library below does not
    // take the 300 ms.
    setenv ("QUELVORA_CLAP_FIXTURE_SLOW_INIT", "effect", 1);
    setenv ("QUELVORA_CLAP_FIXTURE_INIT_DELAY_MS", "300", 1);

    const auto path = juce::String (clapFixture ("no_audio_ports.clap"));
    juce::String error;
    auto held = Module::open (path, error);
    ASSERT_NE (held, nullptr) << error;

    // Another library's slow init keeps the cache busy ...
    std::thread slowOpen ([] { juce::String e; Module::open (clapFixture ("effect.clap"), e); });

    // Going on before the slow init shows in the log could let the next open run first, with
    // nothing to wait behind.
    EXPECT_TRUE (quelvora::test::waitUntil ([&] { return calls.count ("effect entry-init") > 0; }));

    // ... while one thread waits to open this library again and its last holder lets go.
    std::shared_ptr<Module> reopened;
    std::thread waitingOpen ([&reopened, &path] { juce::String e; reopened = Module::open (path, e); });
    // Gives the waiting thread time to reach the cache. 50 ms is well below the 300 ms of the slow
    // init, so the release below still falls inside it.
    std::this_thread::sleep_for (std::chrono::milliseconds (50));

    std::thread releaser ([&held] { held.reset(); });

    // All three threads are joined before reopened is read, which the waiting thread writes
    // without a lock, and before an assertion can leave the function.
    releaser.join();
    waitingOpen.join();
    slowOpen.join();

    // Unset ahead of the assertion below, which would otherwise return early and leave the delays
    // in force for later tests.
    for (const auto* variable : { "QUELVORA_CLAP_FIXTURE_DEINIT_DELAY_MS", "QUELVORA_CLAP_FIXTURE_SLOW_INIT", "QUELVORA_CLAP_FIXTURE_INIT_DELAY_MS" })
        unsetenv (variable);

    ASSERT_NE (reopened, nullptr);

    std::vector<std::string> order;

    // Cuts each line at the first space after the 15 characters of the prefix, which drops
    // whatever follows the event's name. A line without such a space is kept whole, because find
    // then gives npos.
    for (const auto& line : calls.linesStartingWith ("no-audio-ports entry-"))
        order.push_back (line.substr (0, line.find (' ', std::string ("no-audio-ports ").size())));

    // There is no second deinit at the end, as reopened still holds the library.
    EXPECT_EQ (order, (std::vector<std::string> { "no-audio-ports entry-init", "no-audio-ports entry-deinit-begin",
                                                  "no-audio-ports entry-deinit", "no-audio-ports entry-init" }));
}
