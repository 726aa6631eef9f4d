/** The one way into a CLAP plug-in: every call the host makes to the plug-in's own functions or to
    those of its extensions goes through here, so the rules around them live in one place.

    - A function or extension the plug-in does not offer is never called; a call to it answers as if
      the plug-in had refused (false, nothing, zero).
    - Calls CLAP reserves for the audio thread are made with detail::audioThreadRole set; value texts
      are asked for only where actsAsMainThread() holds.
    - The plug-in's lifecycle is kept here: activate, start_processing, process, reset, stop_processing
      and deactivate are only made in the state CLAP allows them in, and nothing is called after destroy.

    A plug-in that breaks its side of CLAP (a function it must offer is null, it answers a call with
    something it cannot mean, it calls a main-thread host function from another thread) is named in one
    log line, "[CLAP] <plug-in id> misbehaved: <what>", once per plug-in id and fault for the life of
    the process: the scan's probe and a hosted instance of the same plug-in say it once between them,
    and two different faults are two lines. A plug-in whose id is empty is named "(no id)". A fault
    found while acting as the audio thread is logged by the next reportDeferredFaults (the
    housekeeping tick, or the plug-in's release), since the audio thread never logs or locks.

    Each call carries its CLAP rule the way the CLAP headers write it: [main-thread], [audio-thread],
    and the life-cycle state it needs (active, processing). The main thread of a plug-in is the message
    thread, any thread while there is no message loop, or the thread that attached it (a scan probes
    on its own thread); never while the calling thread acts as the audio thread. The rules are the
    host's own contract and are asserted.

    Threads: the thread that creates the plug-in attaches and initialises it; a hosted instance makes
    its other main-thread calls on the message thread, or where there is no message loop, and releases
    the plug-in there. The lifecycle flags are atomic and may be read on any thread; the record of
    deferred faults is atomic too.
*/
#pragma once

#include "clap_host/ClapAbi.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <optional>

namespace quelvora::clap_host
{
    namespace detail
    {
        /** True while the calling thread acts as the plug-in's audio thread. It is set, saving and
            restoring the previous value, around every call made as the audio thread. */
        extern thread_local bool audioThreadRole;

        /** Acts as the plug-in's audio thread for as long as it lives, then restores the previous role. */
        struct ScopedAudioThreadRole
        {
            ScopedAudioThreadRole() : previous (audioThreadRole) { audioThreadRole = true; }
            ~ScopedAudioThreadRole() { audioThreadRole = previous; }

            const bool previous;

            JUCE_DECLARE_NON_COPYABLE (ScopedAudioThreadRole)
        };
    }

    class PluginCalls
    {
    public:
        //==============================================================================
        /** The message thread: where CLAP's main-thread calls are made. */
        static bool onMessageThread();

        /** The message thread while it does not act as the audio thread: what CLAP's is_main_thread
            answers, and where texts may be asked for. */
        static bool actsAsMainThread();

        /** The message thread, or any thread while there is no message loop to post to: where a hosted
            instance makes its main-thread calls. */
        static bool onMainThreadOrWithoutLoop();

        //==============================================================================
        /** [main-thread] Takes the plug-in the factory created, and the id it was created with (what
            log lines name it by); the calling thread becomes one of its main threads. Before init. */
        void attach (const clap_plugin_t* createdPlugin, const juce::String& createdId);

        /** The plug-in is attached and not destroyed. Any thread. */
        bool isAttached() const { return plugin != nullptr; }

        /** [main-thread] True when the plug-in has every function each CLAP plug-in must have; else it
            is named. */
        bool hasRequiredFunctions();

        /** [main-thread] The plug-in's init (false when it has no init or get_extension); on success its
            extensions are looked up once. */
        bool init();

        /** [main-thread & !active] The plug-in's destroy, once; afterwards nothing reaches the plug-in
            and the life-cycle state is that of a plug-in never activated. */
        void destroy();

        //==============================================================================
        /** [main-thread & !active] The plug-in's activate; the plug-in is active when it answers true. */
        bool activate (double sampleRate, juce::uint32 minFrames, juce::uint32 maxFrames);

        /** The plug-in was activated and has not been marked inactive since. Any thread. */
        bool isActive() const { return active.load(); }

        /** The plug-in has started processing and not been stopped since. Any thread. */
        bool isProcessing() const { return processing.load(); }

        /** [audio-thread & active & processing] for its stop_processing, made as the audio thread by the
            caller, who holds what keeps blocks from running: stops processing when it runs and marks the
            plug-in inactive; true when it was active: the caller then owes it deactivate, which it may
            call later and elsewhere. */
        bool stopAndMarkInactive();

        /** [main-thread & active] The plug-in's deactivate, when stopAndMarkInactive left one owed. */
        void deactivate();

        /** [audio-thread & active & !processing] Starts processing, as the audio thread, unless it runs
            already; false when the plug-in is not active or refuses. */
        bool startProcessing();

        /** [audio-thread & active & processing] One process call, as the audio thread; an error while
            the plug-in is not processing, and for a status CLAP does not define (the plug-in is named). */
        clap_process_status process (const clap_process_t& block);

        /** [audio-thread & active] The plug-in's reset, as the audio thread, while it is active. */
        void reset();

        /** [main-thread] The plug-in's on_main_thread, when it has one. */
        void onMainThread();

        //==============================================================================
        /** [main-thread] Audio ports: how many the plug-in declares in one direction (0 without
            "clap.audio-ports"), and one port's info; a declared port whose info cannot be read, or that
            declares more than widestAudioPort channels, is named and answers false. */
        juce::uint32 audioPortCount (bool isInput);
        static constexpr juce::uint32 widestAudioPort = 1024;
        bool audioPortInfo (juce::uint32 index, bool isInput, clap_audio_port_info_t& info);

        /** [main-thread] Note ports, the same way ("clap.note-ports"). */
        bool hasNotePorts() const { return notePortsExt != nullptr; }
        juce::uint32 notePortCount (bool isInput);
        bool notePortInfo (juce::uint32 index, bool isInput, clap_note_port_info_t& info);

        //==============================================================================
        /** [main-thread] Parameters ("clap.params"): the count and one parameter's info; a listed
            parameter whose info cannot be read, or whose range or default is unusable (min above max,
            a value that is not finite), is named. */
        bool hasParams() const { return paramsExt != nullptr; }
        juce::uint32 paramCount();
        bool paramInfo (juce::uint32 index, clap_param_info_t& info);

        /** [main-thread] The plug-in can tell a parameter's value; paramValue is its get_value (false
            when it cannot), which may write into plain even when it answers false. */
        bool canReadParamValues() const { return paramsExt != nullptr && paramsExt->get_value != nullptr; }
        bool paramValue (clap_id id, double& plain);

        /** [main-thread] The plug-in's value_to_text into the buffer, only where actsAsMainThread();
            false when it cannot or may not be asked. */
        bool valueToText (clap_id id, double plainValue, char* text, juce::uint32 capacity);

        /** [main-thread] The plug-in's text_to_value, only where actsAsMainThread(); nothing when it
            cannot answer. */
        std::optional<double> textToValue (clap_id id, const char* text);

        /** [active ? audio-thread : main-thread] The plug-in takes events outside process; flushParams
            hands them over, as the audio thread while the plug-in is active. */
        bool canFlushParams() const { return paramsExt != nullptr && paramsExt->flush != nullptr; }
        void flushParams (const clap_input_events_t& in, const clap_output_events_t& out);

        //==============================================================================
        /** [main-thread] "clap.state": whether the plug-in keeps one, and its save and load. */
        bool hasState() const { return stateExt != nullptr; }
        bool saveState (const clap_ostream_t& stream);
        bool loadState (const clap_istream_t& stream);

        /** [main-thread & active] The latency in samples while the plug-in is active and offers it. */
        std::optional<juce::uint32> latency();

        /** [main-thread, audio-thread] The tail in samples while the plug-in is active and offers it. */
        std::optional<juce::uint32> tail();

        /** [main-thread] "clap.preset-load" under either id, and its from_location (false without one). */
        bool hasPresetLoad() const { return presetLoadExt != nullptr; }
        bool canLoadPresets() const { return presetLoadExt != nullptr && presetLoadExt->from_location != nullptr; }
        bool loadPreset (juce::uint32 kind, const char* location, const char* loadKey);

        /** The id of the plug-in's own descriptor, nothing without one: what its presets are keyed by.
            Any thread. */
        std::optional<juce::String> descriptorId() const;

        //==============================================================================
        /** The window API editors embed plug-in windows with. */
        static constexpr const char* windowApi = "x11";

        /** [main-thread] The plug-in can open an embedded "x11" window: its "clap.gui" has what an editor
            calls and answers is_api_supported with true. Asked afresh each time. */
        bool hasX11Gui();

        /** [main-thread] The GUI calls of an editor, after hasX11Gui answered true. */
        bool guiCreate();
        void guiDestroy();
        bool guiCanSetScale() const;
        void guiSetScale (double scale);
        bool guiGetSize (juce::uint32& width, juce::uint32& height);
        bool guiCanResize();
        void guiAdjustSize (juce::uint32& width, juce::uint32& height);
        void guiSetSize (juce::uint32 width, juce::uint32 height);
        bool guiSetParent (const clap_window_t& window);
        void guiShow();

        //==============================================================================
        /** [main-thread] A registered timer ticks, or a registered descriptor is ready: the plug-in is
            told. */
        void onTimer (clap_id timerId);
        void onFd (int fd, clap_posix_fd_flags_t flags);

        //==============================================================================
        /** Names the plug-in for a fault, once per plug-in id and fault in this process; nothing before
            a plug-in is attached. what must be a text that lives for the whole program (a literal), since
            the audio thread keeps only the pointer. Any thread; on the audio thread the line waits for
            reportDeferredFaults. */
        void misbehaved (const char* what);

        /** Logs the faults found while acting as the audio thread. Any thread but the audio thread. */
        void reportDeferredFaults();

        /** Distinct faults the audio thread keeps until the next report; more are dropped. */
        static constexpr size_t deferredFaultSlots = 16;

    private:
        //==============================================================================
        template <typename Extension>
        const Extension* extension (const char* id) const;

        template <typename Extension, typename Complete>
        const Extension* completeExtension (const char* id, Complete&& complete);

        void lookUpExtensions();

        /** Where the plug-in's main-thread calls may be made (see the class comment). */
        bool onPluginMainThread() const;

        /** The plug-in's answer to a question about something it said it has; a no is a wrong answer. */
        bool answersYes (bool answer, const char* whatANoMeans);
        void nameOnce (const char* what) const;

        /** Null before attach and after destroy. */
        const clap_plugin_t* plugin = nullptr;
        juce::String pluginId;

        /** The thread that attached the plug-in. */
        std::atomic<juce::Thread::ThreadID> attachingThread { nullptr };

        // Looked up once after init; null when the plug-in does not offer them whole.
        const clap_plugin_audio_ports_t* audioPortsExt = nullptr;
        const clap_plugin_note_ports_t* notePortsExt = nullptr;
        const clap_plugin_params_t* paramsExt = nullptr;
        const clap_plugin_state_t* stateExt = nullptr;
        const clap_plugin_latency_t* latencyExt = nullptr;
        const clap_plugin_tail_t* tailExt = nullptr;
        const clap_plugin_preset_load_t* presetLoadExt = nullptr;
        const clap_plugin_timer_support_t* timerSupportExt = nullptr;
        const clap_plugin_posix_fd_support_t* posixFdSupportExt = nullptr;

        /** The GUI of the last hasX11Gui that answered true. Message thread. */
        const clap_plugin_gui_t* gui = nullptr;

        std::atomic<bool> active { false }, processing { false }, deactivateOwed { false };

        /** What each fault found on the audio thread says, until reportDeferredFaults logs it: the audio
            thread fills a free slot, the report empties them. */
        std::array<std::atomic<const char*>, deferredFaultSlots> deferredFaults {};
    };
}
