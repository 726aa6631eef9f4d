/*
 * Fills the clap_host record given to a plug-in and implements the functions it calls back. Each
 * callback recovers its HostContext from host_data, then either sets an atomic for a later
 * consumer, answers at once, or, for timers, descriptors and preset loads, first checks that the
 * caller acts as the main thread. The extension records are constants shared by all contexts, so
 * per-plug-in state lives only in the context. Timer ticks and ready descriptors go the other way,
 * from the JUCE message loop through calls into the plug-in. Those sources must be gone before the
 * plug-in is destroyed, which is the order releasePlugin keeps.
 */
#include "clap_host/HostContext.h"
#include "clap_host/ClapEditor.h"
#include "clap_host/PluginInstance.h"

#include <cstring>

namespace quelvora::clap_host::detail
{
    namespace
    {
        HostContext& contextOf (const clap_host_t* host)
        {
            // The constructor stores this in host_data, so the cast is valid only for a record
            // that a HostContext filled and while that context is alive.
            return *static_cast<HostContext*> (host->host_data);
        }

        // Asks only which thread is running. The message thread also passes while it processes a
        // block, so a caller that must exclude this case tests audioThreadRole as well, as
        // guiRequestResize does.
        bool onMessageThread()
        {
            return PluginCalls::onMessageThread();
        }

        /** CLAP ties the function to the main thread: elsewhere the call is refused, and the plug-in
            named for making it. The message thread that processes a block (as a worker that renders on
            it does) is the audio thread for that time, and refuses as a real audio thread would. */
        bool onMainThreadFor (const clap_host_t* host, const char* call)
        {
            // Tests the role rather than the thread. A false result obliges the caller to return
            // before it touches timers or fds, because neither map has a lock.
            if (PluginCalls::actsAsMainThread())
                return true;

            contextOf (host).calls.misbehaved (call);
            return false;
        }

        /** The name log lines give the plug-in: its own name while an instance hosts it, "plug-in"
            while a scan probes it (there is no owner then). */
        juce::String pluginNameForLog (const HostContext& context)
        {
            if (const auto* instance = context.owner.load())
                return instance->getName();

            return "plug-in";
        }

        //==============================================================================
        void requestRestart (const clap_host_t* host)  { contextOf (host).restartRequested = true; }
        // Nothing is recorded, so a plug-in's request to be processed has no effect here.
        void requestProcess (const clap_host_t*)       {}
        void requestCallback (const clap_host_t* host) { contextOf (host).callbackRequested = true; }

        //==============================================================================
        void log (const clap_host_t* host, clap_log_severity severity, const char* message)
        {
            // The audio thread leaves before any string is built or written, since both can
            // allocate or block. Debug messages are dropped on every thread.
            if (audioThreadRole || message == nullptr || severity == CLAP_LOG_DEBUG)
                return;

            juce::Logger::writeToLog ("[CLAP] " + pluginNameForLog (contextOf (host)) + ": " + pluginText (message));
        }

        // The extension records are filled by position, so the functions must stand in the order
        // in which CLAP declares the members.
        const clap_host_log_t logExtension { log };

        //==============================================================================
        bool isMainThread (const clap_host_t*)  { return PluginCalls::actsAsMainThread(); }
        bool isAudioThread (const clap_host_t*) { return audioThreadRole; }

        // Both functions have the same signature, so swapping them would still compile and give
        // plug-ins the opposite answers. isMainThread uses the same test as onMainThreadFor, so a
        // plug-in that asks first gets an answer that agrees with what the registration calls
        // accept.
        const clap_host_thread_check_t threadCheckExtension { isMainThread, isAudioThread };

        //==============================================================================
        void paramsRescan (const clap_host_t* host, clap_param_rescan_flags flags) { contextOf (host).paramsRescanFlags |= flags; }
        // A request to clear automation or modulation of a parameter is accepted and ignored.
        void paramsClear (const clap_host_t*, clap_id, clap_param_clear_flags)    {}
        // Only a flag is set here; the flush itself has to be made by whoever takes the flag.
        void paramsRequestFlush (const clap_host_t* host)                         { contextOf (host).paramsFlushRequested = true; }

        const clap_host_params_t paramsExtension { paramsRescan, paramsClear, paramsRequestFlush };

        void stateMarkDirty (const clap_host_t* host) { contextOf (host).stateDirty = true; }
        const clap_host_state_t stateExtension { stateMarkDirty };

        void latencyChanged (const clap_host_t* host) { contextOf (host).latencyChanged = true; }
        const clap_host_latency_t latencyExtension { latencyChanged };

        // The tail length is asked for whenever it is needed, so a change needs no note.
        void tailChanged (const clap_host_t*) {}
        const clap_host_tail_t tailExtension { tailChanged };

        //==============================================================================
        void guiResizeHintsChanged (const clap_host_t*) {}

        // Returns true when the size was applied or the request was stored for later, and false
        // for an empty size or when no editor could take it. A true result for a stored request
        // therefore doesn't mean that the window has changed yet.
        bool guiRequestResize (const clap_host_t* host, uint32_t width, uint32_t height)
        {
            if (width == 0 || height == 0)
                return false;

            auto& context = contextOf (host);

            // Three cases are deferred: a foreign thread, the message thread while it renders a
            // block, and a context without an owner. Touching the editor is left to the remaining
            // case, an idle message thread with an instance.
            if (! onMessageThread() || audioThreadRole || context.owner.load() == nullptr)
            {
                // The size is stored before the flag is raised, so a consumer that sees the flag
                // also finds a size. Requests that arrive before it is taken overwrite each other:
                // 800 x 600 followed by 900 x 700 leaves 900 x 700.
                context.requestedGuiWidth = width;
                context.requestedGuiHeight = height;
                context.guiResizeRequested = true;
                return true;
            }

            // On the message thread the plug-in's own editor follows at once; any other editor cannot.
            bool applied = false;

            // The owner can be cleared between the test above and this call. withOwner checks
            // again under the lock, and applied then stays false, so the plug-in is told that the
            // resize failed.
            context.withOwner ([&] (PluginInstance& owner)
            {
                // The active editor may be of another type or have no plug-in GUI yet, so both are
                // checked before the size is passed on.
                if (auto* editor = dynamic_cast<Editor*> (owner.getActiveEditor()); editor != nullptr && editor->pluginGuiCreated)
                {
                    editor->applyPluginSize (width, height);
                    applied = true;
                }
            });

            return applied;
        }

        // Refusing tells the plug-in that the host will not show or hide its window on request.
        bool guiRequestShow (const clap_host_t*) { return false; }
        bool guiRequestHide (const clap_host_t*) { return false; }

        void guiClosed (const clap_host_t* host, bool wasDestroyed)
        {
            // A window that was closed but not destroyed leaves no flag, so the consumer hears
            // only of a GUI that is gone.
            if (wasDestroyed)
                contextOf (host).guiClosed = true;
        }

        const clap_host_gui_t guiExtension { guiResizeHintsChanged, guiRequestResize, guiRequestShow, guiRequestHide, guiClosed };

        //==============================================================================
        bool audioPortsIsRescanFlagSupported (const clap_host_t*, uint32_t flag) { return flag == CLAP_AUDIO_PORTS_RESCAN_NAMES; }

        void audioPortsRescan (const clap_host_t* host, uint32_t flags)
        {
            // Masking out the names bit leaves the layout changes. Names alone give 0 and no
            // message; names together with any other flag leave that other bit and are logged. A
            // scan has no owner and stays silent.
            auto& context = contextOf (host);

            // Only names may change under a hosted plug-in; its bus layout stays as it was created.
            if ((flags & ~(uint32_t) CLAP_AUDIO_PORTS_RESCAN_NAMES) != 0 && context.owner.load() != nullptr)
                juce::Logger::writeToLog ("[CLAP] " + pluginNameForLog (context)
                                          + " changed its audio ports; reload the plug-in to use the new layout");
        }

        const clap_host_audio_ports_t audioPortsExtension { audioPortsIsRescanFlagSupported, audioPortsRescan };

        // Tells the plug-in that its notes may arrive either as CLAP note events or as raw MIDI;
        // NoteInput holds which of the two is used.
        uint32_t notePortsSupportedDialects (const clap_host_t*) { return CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI; }
        void notePortsRescan (const clap_host_t* host, uint32_t) { contextOf (host).notePortsRescanRequested = true; }

        const clap_host_note_ports_t notePortsExtension { notePortsSupportedDialects, notePortsRescan };

        //==============================================================================
        bool registerTimer (const clap_host_t* host, uint32_t periodMs, clap_id* timerId)
        {
            // The thread check comes first, so a call from the wrong thread is reported even if
            // timerId is null. Either failure returns before an id is used up.
            if (! onMainThreadFor (host, "called register_timer off the main thread") || timerId == nullptr)
                return false;

            auto& context = contextOf (host);
            // Ids count up from 1 and are not reused after unregisterTimer, so an old id cannot
            // reach a newer timer.
            const auto id = context.nextTimerId++;

            auto timer = std::make_unique<HostContext::ClapTimer> (context, id);
            // The period is clamped while still unsigned, which also makes the cast to int safe: 1
            // ms becomes 10 and 100000 ms becomes 60000. The timer can start before it is in the
            // map because its ticks need the message thread, which is busy here.
            timer->startTimer ((int) juce::jlimit (HostContext::minimumTimerPeriodMs, HostContext::maximumTimerPeriodMs, periodMs));
            context.timers[id] = std::move (timer);

            *timerId = id;
            return true;
        }

        bool unregisterTimer (const clap_host_t* host, clap_id timerId)
        {
            if (! onMainThreadFor (host, "called unregister_timer off the main thread"))
                return false;

            // Erasing destroys the ClapTimer, whose destructor stops it. An unknown id erases
            // nothing and returns false.
            return contextOf (host).timers.erase (timerId) > 0;
        }

        const clap_host_timer_support_t timerSupportExtension { registerTimer, unregisterTimer };

        //==============================================================================
        short pollEventsFor (clap_posix_fd_flags_t flags)
        {
            // Each CLAP flag is translated on its own, so read and write together give 1 | 4 = 5,
            // and unknown bits are ignored.
            short events = 0;

            if ((flags & CLAP_POSIX_FD_READ) != 0)  events |= 1; // POLLIN
            if ((flags & CLAP_POSIX_FD_WRITE) != 0) events |= 4; // POLLOUT
            if ((flags & CLAP_POSIX_FD_ERROR) != 0) events |= 8; // POLLERR

            return events;
        }

        // Shared by registerFd and modifyFd, which first make sure that the event loop holds no
        // callback of this context for fd.
        void listenToDescriptor (HostContext& context, int fd, clap_posix_fd_flags_t flags)
        {
            // The context removes this callback before it goes, so the captured reference stays valid.
            juce::LinuxEventLoop::registerFdCallback (fd, [&context] (int readyFd)
            {
                // The flags are looked up when the descriptor is ready instead of being captured,
                // and a descriptor no longer in the map is ignored without a call into the
                // plug-in.
                const auto registered = context.fds.find (readyFd);

                // The plug-in is told the flags it registered with, not the events that occurred.
                if (registered != context.fds.end())
                    context.calls.onFd (readyFd, registered->second);
            }, pollEventsFor (flags));

            context.fds[fd] = flags;
        }

        bool registerFd (const clap_host_t* host, int fd, clap_posix_fd_flags_t flags)
        {
            if (! onMainThreadFor (host, "called register_fd off the main thread"))
                return false;

            auto& context = contextOf (host);

            // A second registration is refused and leaves the first one and its flags as they
            // were; changing flags takes modifyFd.
            if (context.fds.count (fd) != 0)
                return false;

            listenToDescriptor (context, fd, flags);
            return true;
        }

        bool modifyFd (const clap_host_t* host, int fd, clap_posix_fd_flags_t flags)
        {
            if (! onMainThreadFor (host, "called modify_fd off the main thread"))
                return false;

            auto& context = contextOf (host);

            if (context.fds.count (fd) == 0)
                return false;

            // The polled events are fixed when a callback is registered, so new flags need the old
            // callback removed and a new one added. Storing the flags in fds alone would leave the
            // loop waiting for the old events.
            juce::LinuxEventLoop::unregisterFdCallback (fd);
            listenToDescriptor (context, fd, flags);
            return true;
        }

        bool unregisterFd (const clap_host_t* host, int fd)
        {
            if (! onMainThreadFor (host, "called unregister_fd off the main thread"))
                return false;

            auto& context = contextOf (host);

            // Erasing doubles as the ownership test: a descriptor this context never registered
            // returns false here, before the shared event loop is asked to drop a callback that
            // may belong to someone else.
            if (context.fds.erase (fd) == 0)
                return false;

            juce::LinuxEventLoop::unregisterFdCallback (fd);
            return true;
        }

        const clap_host_posix_fd_support_t posixFdSupportExtension { registerFd, modifyFd, unregisterFd };

        //==============================================================================
        void presetLoadOnError (const clap_host_t* host, uint32_t, const char* location, const char* loadKey,
                                int32_t, const char* message)
        {
            // A failed load is only logged; neither the owner nor its current program is touched.
            if (! onMainThreadFor (host, "reported a preset-load error off the main thread"))
                return;

            juce::Logger::writeToLog ("[CLAP] preset could not be loaded: " + pluginText (location) + " "
                                      + pluginText (loadKey) + " " + pluginText (message));
        }

        // The plug-in loaded a preset by itself: the matching preset becomes the current program. Without an
        // owner (a scan probe, or an instance being deleted) or a preset list there is nothing to update.
        void presetLoadLoaded (const clap_host_t* host, uint32_t kind, const char* location, const char* loadKey)
        {
            if (! onMainThreadFor (host, "reported a loaded preset off the main thread"))
                return;

            // The lock is held for the whole notification, so the instance cannot be cleared as
            // owner while it looks for the preset. The texts are converted only if there is an
            // owner.
            contextOf (host).withOwner ([&] (PluginInstance& instance) { instance.presetReportedLoaded (kind, pluginText (location), pluginText (loadKey)); });
        }

        const clap_host_preset_load_t presetLoadExtension { presetLoadOnError, presetLoadLoaded };

        //==============================================================================
        struct KnownExtension
        {
            const char* id;
            const void* record;
        };

        // The one list getExtension searches: a record defined above but not entered here stays
        // invisible to plug-ins. Both preset-load ids lead to the same record, so plug-ins that
        // ask for either get the same behaviour.
        const KnownExtension knownExtensions[] = {
            { CLAP_EXT_PRESET_LOAD,       &presetLoadExtension },
            { CLAP_EXT_PRESET_LOAD_COMPAT, &presetLoadExtension },
            { CLAP_EXT_LOG,               &logExtension },
            { CLAP_EXT_THREAD_CHECK,      &threadCheckExtension },
            { CLAP_EXT_PARAMS,            &paramsExtension },
            { CLAP_EXT_STATE,             &stateExtension },
            { CLAP_EXT_LATENCY,           &latencyExtension },
            { CLAP_EXT_TAIL,              &tailExtension },
            { CLAP_EXT_GUI,               &guiExtension },
            { CLAP_EXT_AUDIO_PORTS,       &audioPortsExtension },
            { CLAP_EXT_NOTE_PORTS,        &notePortsExtension },
            { CLAP_EXT_TIMER_SUPPORT,     &timerSupportExtension },
            { CLAP_EXT_POSIX_FD_SUPPORT,  &posixFdSupportExtension },
        };
    }

    //==============================================================================
    void HostContext::ClapTimer::timerCallback()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        context.calls.onTimer (id);
    }

    //==============================================================================
    HostContext::HostContext()
    {
        // Without a JUCE application object the default version from the header remains. This has
        // to precede the c_str calls below, since assigning the string later could leave
        // host.version dangling.
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            hostVersion = app->getApplicationVersion().toStdString();

        host.clap_version = CLAP_VERSION_INIT;
        // The record points back at this object and into its strings, so the context must stay at
        // one address and the strings unchanged for as long as a plug-in holds the record.
        host.host_data = this;
        host.name = hostName.c_str();
        host.vendor = hostVendor.c_str();
        host.url = hostUrl.c_str();
        host.version = hostVersion.c_str();
        host.get_extension = getExtension;
        host.request_restart = requestRestart;
        host.request_process = requestProcess;
        host.request_callback = requestCallback;
    }

    HostContext::~HostContext()
    {
        deleteTimersAndDescriptors();
    }

    // Ids are compared by content, as a plug-in has its own copy of each string. The returned
    // record has static storage, so it outlives every context.
    const void* HostContext::getExtension (const clap_host_t*, const char* extensionId)
    {
        if (extensionId == nullptr)
            return nullptr;

        for (const auto& known : knownExtensions)
            if (std::strcmp (known.id, extensionId) == 0)
                return known.record;

        return nullptr;
    }

    // Can run twice, from releasePlugin and again from the destructor; the second run finds both
    // maps empty and does nothing.
    void HostContext::deleteTimersAndDescriptors()
    {
        // Timers and descriptors are only registered on the message thread, so only there are there any.
        jassert ((timers.empty() && fds.empty()) || PluginCalls::onMessageThread());

        timers.clear();

        for (const auto& registered : fds)
            juce::LinuxEventLoop::unregisterFdCallback (registered.first);

        fds.clear();
    }

    void HostContext::releasePlugin()
    {
        // Timers and descriptors go first: a tick or a ready descriptor after destroy would call
        // into a plug-in that no longer exists.
        deleteTimersAndDescriptors();
        calls.destroy();
    }
}
