// The host object a CLAP plug-in sees: its identity, the extension table, the request flags, timers
// and descriptors on the message thread, the log and the thread rules.
#include "clap_host/HostContext.h"
#include "tests/clap_host/ClapFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <unistd.h>

using quelvora::clap_host::detail::HostContext;
using namespace quelvora::test;
namespace detail = quelvora::clap_host::detail;

namespace
{
    // Extension has to be the record type that belongs to the id, since the cast from void* checks
    // nothing, and the id has to be one the host offers. EXPECT is used because GoogleTest's
    // ASSERT macros cannot return from a function that yields a value.
    template <typename Extension>
    const Extension& extensionOf (const HostContext& context, const char* id)
    {
        const auto* record = HostContext::getExtension (&context.host, id);
        EXPECT_NE (record, nullptr) << id;
        return *static_cast<const Extension*> (record);
    }

    /** A plug-in that only records the timer ticks, descriptor calls and destroy it receives. */
    struct RecordingPlugin
    {
        // The lambdas capture nothing, so they convert to the C function pointers CLAP wants, and
        // they find their object again through plugin_data. The object must therefore stay at its
        // address while it is attached. Entries not filled in here remain null.
        RecordingPlugin()
        {
            plugin.plugin_data = this;
            plugin.init = [] (const clap_plugin_t*) { return true; };
            plugin.destroy = [] (const clap_plugin_t* p) { ++self (p).destroyed; };
            // Ids are compared by their text, as the caller's pointer need not be the same
            // literal. The answers point into this object and live as long as it does.
            plugin.get_extension = [] (const clap_plugin_t* p, const char* id) -> const void*
            {
                if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0)
                    return &self (p).timerSupport;

                return std::strcmp (id, CLAP_EXT_POSIX_FD_SUPPORT) == 0 ? &self (p).fdSupport : nullptr;
            };
            timerSupport.on_timer = [] (const clap_plugin_t* p, clap_id id) { self (p).ticks.push_back (id); };
            fdSupport.on_fd = [] (const clap_plugin_t* p, int fd, clap_posix_fd_flags_t flags) { self (p).fdCalls.push_back ({ fd, flags }); };
        }

        static RecordingPlugin& self (const clap_plugin_t* p) { return *static_cast<RecordingPlugin*> (p->plugin_data); }

        // Puts the plug-in where the host's timers and descriptors deliver their calls.
        // Initialising follows attaching, because init() is called through the attached plug-in.
        void attachTo (HostContext& context)
        {
            context.calls.attach (&plugin, "org.quelvora.test.recording");
            EXPECT_TRUE (context.calls.init());
        }

        // The braces zero the records before the constructor's body runs, which is what leaves the
        // unassigned function pointers null.
        clap_plugin_t plugin {};
        clap_plugin_timer_support_t timerSupport {};
        clap_plugin_posix_fd_support_t fdSupport {};
        std::vector<clap_id> ticks;
        std::vector<std::pair<int, clap_posix_fd_flags_t>> fdCalls;
        int destroyed = 0;
    };

    // A descriptor whose readiness the test controls: ends[0] is the read end and ends[1] the
    // write end. After send() the read end stays readable until drain() takes the byte out.
    struct Pipe
    {
        Pipe()  { EXPECT_EQ (pipe (ends), 0); }
        ~Pipe() { close (ends[0]); close (ends[1]); }

        void send() const { const char byte = 1; EXPECT_EQ (write (ends[1], &byte, 1), 1); }
        // Blocks when the pipe is empty, so each drain needs a send before it.
        void drain() const { char byte; EXPECT_EQ (read (ends[0], &byte, 1), 1); }

        int ends[2] {};
    };

    // Timer ticks and descriptor calls arrive only while the message loop is dispatching. This
    // runs it for the given stretch of real time, on the calling thread, which has to be the
    // message thread.
    void runMessageLoop (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }
}

TEST (HostContext, PresentsItselfAsQuelvoraSpeakingClap1_2_10)
{
    const auto context = std::make_shared<HostContext>();

    // A plug-in hands back only the clap_host_t pointer; host_data is how a callback gets from
    // there to its context.
    EXPECT_EQ (context->host.host_data, context.get());
    EXPECT_STREQ (context->host.name, "QuelVORA");
    EXPECT_STREQ (context->host.vendor, "QuelVORA");
    EXPECT_STREQ (context->host.version, "1.0"); // no application object in a test program
    EXPECT_TRUE (juce::URL (context->host.url).getDomain().endsWith (".invalid")) << context->host.url; // announces no real site
    EXPECT_EQ (context->host.clap_version.major, 1u);
    EXPECT_EQ (context->host.clap_version.minor, 2u);
    EXPECT_EQ (context->host.clap_version.revision, 10u);
}

TEST (HostContext, OffersExactlyItsOwnExtensions)
{
    const auto context = std::make_shared<HostContext>();
    // Asks through the function pointer in the host record, the way a plug-in does, so the wiring
    // of that pointer is tested together with the table.
    const auto get = [&] (const char* id) { return context->host.get_extension (&context->host, id); };

    for (const auto* id : { CLAP_EXT_PRESET_LOAD, CLAP_EXT_LOG, CLAP_EXT_THREAD_CHECK, CLAP_EXT_PARAMS, CLAP_EXT_STATE,
                            CLAP_EXT_LATENCY, CLAP_EXT_TAIL, CLAP_EXT_GUI, CLAP_EXT_AUDIO_PORTS, CLAP_EXT_NOTE_PORTS,
                            CLAP_EXT_TIMER_SUPPORT, CLAP_EXT_POSIX_FD_SUPPORT })
        EXPECT_NE (get (id), nullptr) << id;

    // The older compatibility id leads to the very same record, so a plug-in gets the same
    // functions whichever of the two it asks for.
    EXPECT_EQ (get (CLAP_EXT_PRESET_LOAD_COMPAT), get (CLAP_EXT_PRESET_LOAD));
    // What the host does not implement is answered with null, the CLAP way of saying unsupported,
    // and a null id is treated the same way.
    EXPECT_EQ (get (CLAP_EXT_THREAD_POOL), nullptr);
    EXPECT_EQ (get ("clap.event-registry"), nullptr);
    EXPECT_EQ (get (nullptr), nullptr);

    // Every context shares the same records.
    const auto other = std::make_shared<HostContext>();
    // Comparing addresses shows the records are shared, which also means their functions can tell
    // contexts apart only by the host argument.
    EXPECT_EQ (other->host.get_extension (&other->host, CLAP_EXT_GUI), get (CLAP_EXT_GUI));
}

TEST (HostContext, CallbacksRecordRequestsForTheMessageThread)
{
    const auto context = std::make_shared<HostContext>();
    const auto* host = &context->host;

    const auto& params = extensionOf<clap_host_params_t> (*context, CLAP_EXT_PARAMS);
    const auto& gui = extensionOf<clap_host_gui_t> (*context, CLAP_EXT_GUI);
    const auto& audioPorts = extensionOf<clap_host_audio_ports_t> (*context, CLAP_EXT_AUDIO_PORTS);
    const auto& notePorts = extensionOf<clap_host_note_ports_t> (*context, CLAP_EXT_NOTE_PORTS);

    // Requests made from a plug-in's own thread are only recorded.
    std::thread ([&]
    {
        host->request_restart (host);
        host->request_callback (host);
        host->request_process (host);
        // Two rescans before anyone serves the first must add up: the flags are combined, and a
        // plain store would lose the request for values.
        params.rescan (host, CLAP_PARAM_RESCAN_VALUES);
        params.rescan (host, CLAP_PARAM_RESCAN_INFO);
        params.request_flush (host);
        extensionOf<clap_host_state_t> (*context, CLAP_EXT_STATE).mark_dirty (host);
        extensionOf<clap_host_latency_t> (*context, CLAP_EXT_LATENCY).changed (host);
        // A rescan with no flags at all still counts as a request.
        notePorts.rescan (host, 0);
        // The second argument says whether the window was destroyed. With false nothing is
        // recorded; the call with true further down sets the flag.
        gui.closed (host, false);
    }).join();

    // The join above orders the thread's writes before these reads, so no waiting or polling is
    // needed.
    EXPECT_TRUE (context->restartRequested);
    EXPECT_TRUE (context->callbackRequested);
    EXPECT_EQ (context->paramsRescanFlags.load(), (juce::uint32) (CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_INFO));
    EXPECT_TRUE (context->paramsFlushRequested);
    EXPECT_TRUE (context->stateDirty);
    EXPECT_TRUE (context->latencyChanged);
    EXPECT_TRUE (context->notePortsRescanRequested);
    EXPECT_FALSE (context->guiClosed);

    gui.closed (host, true);
    EXPECT_TRUE (context->guiClosed);

    // Showing and hiding at the plug-in's wish is declined, and the plug-in learns so from the
    // answer.
    EXPECT_FALSE (gui.request_show (host));
    EXPECT_FALSE (gui.request_hide (host));
    EXPECT_TRUE (audioPorts.is_rescan_flag_supported (host, CLAP_AUDIO_PORTS_RESCAN_NAMES));
    // A changed list of ports is refused, while new names for the existing ones are accepted.
    EXPECT_FALSE (audioPorts.is_rescan_flag_supported (host, CLAP_AUDIO_PORTS_RESCAN_LIST));
    EXPECT_EQ (notePorts.supported_dialects (host), (uint32_t) (CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI));
}

TEST (HostContext, GuiResizeRequestsWithoutAnEditorAreKeptForLater)
{
    const auto context = std::make_shared<HostContext>();
    const auto& gui = extensionOf<clap_host_gui_t> (*context, CLAP_EXT_GUI);

    // A size with a zero side is turned down and leaves no request behind that could be applied
    // later.
    EXPECT_FALSE (gui.request_resize (&context->host, 0, 300));
    EXPECT_FALSE (context->guiResizeRequested);

    // The role belongs to the thread that runs the tests, so it is put back right after the call;
    // otherwise later checks and tests on this thread would still count as audio.
    const auto savedRole = detail::audioThreadRole;
    detail::audioThreadRole = true;
    // Even under the audio role the request is accepted, because it is only stored: the size and a
    // flag for the message thread.
    EXPECT_TRUE (gui.request_resize (&context->host, 640, 480));
    detail::audioThreadRole = savedRole;

    EXPECT_TRUE (context->guiResizeRequested);
    EXPECT_EQ (context->requestedGuiWidth.load(), 640u);
    EXPECT_EQ (context->requestedGuiHeight.load(), 480u);

    // A newer request replaces the one still waiting, so the width goes from 640 to 800.
    EXPECT_TRUE (onOtherThread ([&] { return gui.request_resize (&context->host, 800, 600); }));
    EXPECT_EQ (context->requestedGuiWidth.load(), 800u);
}

TEST (HostContext, ThreadCheckFollowsTheMessageThreadAndTheAudioRole)
{
    const auto context = std::make_shared<HostContext>();
    const auto& check = extensionOf<clap_host_thread_check_t> (*context, CLAP_EXT_THREAD_CHECK);

    EXPECT_TRUE (check.is_main_thread (&context->host));
    EXPECT_FALSE (check.is_audio_thread (&context->host));
    EXPECT_FALSE (onOtherThread ([&] { return check.is_main_thread (&context->host); }));

    // The message thread acting as the audio thread is the audio thread, not the main one.
    const auto savedRole = detail::audioThreadRole;
    // Being the main thread therefore depends on two things, the thread itself and its current
    // role, and the two answers exclude each other here.
    detail::audioThreadRole = true;
    EXPECT_FALSE (check.is_main_thread (&context->host));
    EXPECT_TRUE (check.is_audio_thread (&context->host));
    EXPECT_FALSE (onOtherThread ([&] { return check.is_audio_thread (&context->host); })); // the role is per thread
    detail::audioThreadRole = savedRole;
}

TEST (HostContext, LogsOneTaggedLineExceptDebugNullAndAudioThreadMessages)
{
    const auto context = std::make_shared<HostContext>();
    const auto& log = extensionOf<clap_host_log_t> (*context, CLAP_EXT_LOG);
    CapturedLog captured;

    // Of the six messages sent in this test three remain: the debug one is filtered by severity,
    // the null text has nothing to print, and the one sent under the audio role is dropped
    // although it is an error, since writing a log could block processing.
    log.log (&context->host, CLAP_LOG_DEBUG, "debug detail");
    log.log (&context->host, CLAP_LOG_INFO, "info text");
    log.log (&context->host, CLAP_LOG_WARNING, "careful");
    log.log (&context->host, CLAP_LOG_PLUGIN_MISBEHAVING, "oops");
    log.log (&context->host, CLAP_LOG_ERROR, nullptr);

    const auto savedRole = detail::audioThreadRole;
    detail::audioThreadRole = true;
    log.log (&context->host, CLAP_LOG_ERROR, "from process");
    detail::audioThreadRole = savedRole;

    // The audio ports may change only their names under this host; without an owner nothing is said.
    extensionOf<clap_host_audio_ports_t> (*context, CLAP_EXT_AUDIO_PORTS).rescan (&context->host, CLAP_AUDIO_PORTS_RESCAN_LIST);

    EXPECT_EQ (captured.lines(), (std::vector<std::string> { "[CLAP] plug-in: info text", "[CLAP] plug-in: careful", "[CLAP] plug-in: oops" }));
}

TEST (HostContext, PresetLoadErrorsAreLoggedOnlyOnTheMessageThread)
{
    const auto context = std::make_shared<HostContext>();
    const auto& presetLoad = extensionOf<clap_host_preset_load_t> (*context, CLAP_EXT_PRESET_LOAD);
    CapturedLog captured;

    presetLoad.on_error (&context->host, CLAP_PRESET_DISCOVERY_LOCATION_FILE, "/presets/pad.preset", "pad", 2, "no such file");
    // Null texts are written as empty ones while the separating spaces stay, which explains the
    // two spaces before "key" and the one after it in the expected line.
    presetLoad.on_error (&context->host, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "key", 0, nullptr);
    std::thread ([&] { presetLoad.on_error (&context->host, 0, "/elsewhere", "x", 0, "ignored"); }).join();
    // A successful load writes nothing, so the expected list ends with the second error.
    presetLoad.loaded (&context->host, CLAP_PRESET_DISCOVERY_LOCATION_FILE, "/presets/pad.preset", "pad");

    EXPECT_EQ (captured.lines(), (std::vector<std::string> {
        "[CLAP] preset could not be loaded: /presets/pad.preset pad no such file",
        "[CLAP] preset could not be loaded:  key " }));
}

TEST (HostContext, TimersClampTheirPeriodNeverReuseIdsAndTickIntoThePlugin)
{
    const auto context = std::make_shared<HostContext>();
    const auto& timers = extensionOf<clap_host_timer_support_t> (*context, CLAP_EXT_TIMER_SUPPORT);
    RecordingPlugin plugin;
    plugin.attachTo (*context);

    // Pairs of requested and applied period in milliseconds. Everything is held between 10 and
    // 60000, so 0 and 9 become 10 and 100000 becomes 60000.
    const std::pair<uint32_t, int> periods[] = { { 0, 10 }, { 9, 10 }, { 25, 25 }, { 100000, 60000 } };
    clap_id expectedId = 1;

    for (const auto& [requested, applied] : periods)
    {
        // Starts out invalid so that a registration that succeeds without handing out an id is
        // noticed.
        clap_id id = CLAP_INVALID_ID;
        ASSERT_TRUE (timers.register_timer (&context->host, requested, &id));
        EXPECT_EQ (id, expectedId++);
        EXPECT_EQ (context->timers.at (id)->getTimerInterval(), applied) << "period " << requested;
    }

    // Without a place to put the id the plug-in could never remove the timer, so the registration
    // is refused.
    EXPECT_FALSE (timers.register_timer (&context->host, 10, nullptr));
    EXPECT_TRUE (timers.unregister_timer (&context->host, 4));
    EXPECT_FALSE (timers.unregister_timer (&context->host, 4));
    EXPECT_FALSE (timers.unregister_timer (&context->host, 99));

    clap_id next = CLAP_INVALID_ID;
    ASSERT_TRUE (timers.register_timer (&context->host, 10, &next));
    // Ids 1 to 4 were used above. Getting 5 shows that the freed 4 is not handed out again and
    // that the refused registration used up no id.
    EXPECT_EQ (next, 5u);

    // From a plug-in's own thread nothing is registered or removed.
    EXPECT_FALSE (onOtherThread ([&] { clap_id id; return timers.register_timer (&context->host, 10, &id); }));
    EXPECT_FALSE (onOtherThread ([&] { return timers.unregister_timer (&context->host, 1); }));
    // Timers 1, 2, 3 and 5 remain, unchanged by the two attempts from the other thread.
    EXPECT_EQ (context->timers.size(), 4u);

    const auto ticked = [&plugin] (clap_id id) { return std::find (plugin.ticks.begin(), plugin.ticks.end(), id) != plugin.ticks.end(); };

    // 150 ms leave room for many ticks of the 10 ms timers, so a slow machine does not make the
    // checks fail.
    runMessageLoop (150);
    EXPECT_TRUE (ticked (1));
    EXPECT_TRUE (ticked (2));
    EXPECT_EQ (context->timers.count (4), 0u);

    // A removed timer stops ticking: the 10 ms timer 2 goes, and is watched for as long again.
    ASSERT_TRUE (timers.unregister_timer (&context->host, 2));
    plugin.ticks.clear();
    runMessageLoop (150);
    EXPECT_TRUE (ticked (1));
    EXPECT_FALSE (ticked (2));

    // The context stays alive after this, so it is the release itself, not the destructor, that
    // must clear the timers, destroy the plug-in once and detach it.
    context->releasePlugin();
    EXPECT_TRUE (context->timers.empty());
    EXPECT_EQ (plugin.destroyed, 1);
    EXPECT_FALSE (context->calls.isAttached());

    const auto ticksAtRelease = plugin.ticks.size();
    runMessageLoop (50);
    EXPECT_EQ (plugin.ticks.size(), ticksAtRelease);
}

TEST (HostContext, DescriptorsCallThePluginWithTheirRegisteredFlags)
{
    const auto context = std::make_shared<HostContext>();
    const auto& fds = extensionOf<clap_host_posix_fd_support_t> (*context, CLAP_EXT_POSIX_FD_SUPPORT);
    RecordingPlugin plugin;
    plugin.attachTo (*context);
    Pipe channel;
    const auto fd = channel.ends[0];

    // Changing or removing needs an earlier registration, and registering works only on the
    // message thread.
    EXPECT_FALSE (fds.modify_fd (&context->host, fd, CLAP_POSIX_FD_READ));
    EXPECT_FALSE (fds.unregister_fd (&context->host, fd));
    EXPECT_FALSE (onOtherThread ([&] { return fds.register_fd (&context->host, fd, CLAP_POSIX_FD_READ); }));

    ASSERT_TRUE (fds.register_fd (&context->host, fd, CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR));
    // A descriptor can be registered once; new flags for it go through modify_fd.
    EXPECT_FALSE (fds.register_fd (&context->host, fd, CLAP_POSIX_FD_READ));

    channel.send();
    // The byte is not read during the loop, so the descriptor stays ready and the call may come
    // many times. The checks look only at the first one.
    runMessageLoop (100);
    channel.drain();

    ASSERT_FALSE (plugin.fdCalls.empty());
    // The plug-in is given the flags it registered, not what actually happened: only a byte
    // arrived, yet the error flag is passed along.
    EXPECT_EQ (plugin.fdCalls.front(), std::make_pair (fd, (clap_posix_fd_flags_t) (CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR)));

    ASSERT_TRUE (fds.modify_fd (&context->host, fd, CLAP_POSIX_FD_READ));
    EXPECT_EQ (context->fds.at (fd), (juce::uint32) CLAP_POSIX_FD_READ);

    plugin.fdCalls.clear();
    channel.send();
    runMessageLoop (100);
    channel.drain();
    ASSERT_FALSE (plugin.fdCalls.empty());
    EXPECT_EQ (plugin.fdCalls.front().second, (clap_posix_fd_flags_t) CLAP_POSIX_FD_READ);

    // After this the byte sent below stays unread in the pipe, and still no call may come.
    EXPECT_TRUE (fds.unregister_fd (&context->host, fd));
    EXPECT_TRUE (context->fds.empty());

    plugin.fdCalls.clear();
    channel.send();
    runMessageLoop (50);
    EXPECT_TRUE (plugin.fdCalls.empty());
}

TEST (HostContext, ReleasingThePluginRemovesItsDescriptorCallbacks)
{
    // The plug-in and the pipe are declared outside the block so that they outlive the context. A
    // callback left registered would then still find a readable descriptor and be noticed.
    RecordingPlugin plugin;
    Pipe channel;

    {
        const auto context = std::make_shared<HostContext>();
        plugin.attachTo (*context);
        ASSERT_TRUE (extensionOf<clap_host_posix_fd_support_t> (*context, CLAP_EXT_POSIX_FD_SUPPORT)
                         .register_fd (&context->host, channel.ends[0], CLAP_POSIX_FD_READ));
        context->releasePlugin();
        EXPECT_TRUE (context->fds.empty());
    }

    channel.send();
    runMessageLoop (50);
    EXPECT_TRUE (plugin.fdCalls.empty());
    // One destroy in total: the context's destructor, which ran after the release, must not add a
    // second.
    EXPECT_EQ (plugin.destroyed, 1);
}
