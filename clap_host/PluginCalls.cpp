/*
 * Turns host requests into calls through the function pointers of one attached plug-in and of the
 * extension tables fetched after its init. The expected order is attach, init, activate,
 * startProcessing, process, then stopAndMarkInactive, deactivate and destroy; the atomic flags
 * active, processing and deactivateOwed carry the state from step to step. A null extension
 * pointer stands for "not offered", and wrappers test it before they call. Faults pass through
 * misbehaved, which logs at once or, under the audio-thread role, parks the text until
 * reportDeferredFaults runs.
 */
#include "clap_host/PluginCalls.h"

#include "clap_host/PluginText.h"

#include "app/ThreadContracts.h"

#include <cmath>
#include <mutex>
#include <set>
#include <string>

namespace quelvora::clap_host
{
    // The role belongs to the calling thread alone: each thread starts with false, and a role
    // taken on one is invisible to the others.
    thread_local bool detail::audioThreadRole = false;

    namespace
    {
        /** The faults named so far in this process, as plug-in id and text. Every PluginCalls of the
            process shares it, so a plug-in probed by a scan and then hosted is named once. Kept for the
            whole process: a release at exit may still name a fault. */
        bool firstTimeNamed (const juce::String& id, const char* what)
        {
            // Both objects are made with new and never deleted, so no destructor runs on them at
            // exit; the language makes their first initialisation thread-safe.
            static auto* lock = new std::mutex();
            static auto* named = new std::set<std::string>();

            const std::lock_guard<std::mutex> guard (*lock);
            // insert answers true in second only for a key not yet in the set. The line break
            // keeps the two parts apart: without it, id "ab" with text "c" and id "a" with text
            // "bc" would be one key.
            return named->insert (id.toStdString() + '\n' + what).second;
        }

        /** The highest status CLAP defines for process. */
        constexpr clap_process_status lastKnownProcessStatus = CLAP_PROCESS_SLEEP;
    }

    //==============================================================================
    bool PluginCalls::onMessageThread()
    {
        return juce::MessageManager::existsAndIsCurrentThread();
    }

    bool PluginCalls::actsAsMainThread()
    {
        // The message thread can hold the role too, for instance while flushParams runs there for
        // an active plug-in; a callback arriving then must not be told it is on the main thread.
        return onMessageThread() && ! detail::audioThreadRole;
    }

    bool PluginCalls::onMainThreadOrWithoutLoop()
    {
        // Asks without creating: a manager made here would itself change the answer.
        return juce::MessageManager::getInstanceWithoutCreating() == nullptr || onMessageThread();
    }

    //==============================================================================
    void PluginCalls::attach (const clap_plugin_t* createdPlugin, const juce::String& createdId)
    {
        plugin = createdPlugin;
        pluginId = createdId;
        attachingThread = juce::Thread::getCurrentThreadId();
    }

    bool PluginCalls::onPluginMainThread() const
    {
        // The role outranks the thread, so even the attaching thread gets false while a
        // ScopedAudioThreadRole lives on it.
        return ! detail::audioThreadRole
            && (threads::isMessageThreadOrNone() || juce::Thread::getCurrentThreadId() == attachingThread.load());
    }

    bool PluginCalls::hasRequiredFunctions()
    {
        // Needs a non-null attached plug-in, since it is dereferenced at once. Nothing is called
        // here, only pointers are compared. activate, startProcessing, process, reset and
        // deactivate later use theirs without a null test, so they depend on a true answer from
        // this check. on_main_thread is not in the list; its wrapper tests it.
        jassert (onPluginMainThread());
        const auto& p = *plugin;
        const auto complete = p.init != nullptr && p.destroy != nullptr && p.activate != nullptr && p.deactivate != nullptr
                           && p.start_processing != nullptr && p.stop_processing != nullptr && p.reset != nullptr
                           && p.process != nullptr && p.get_extension != nullptr;

        if (! complete)
            misbehaved ("lacks functions every CLAP plug-in must have");

        return complete;
    }

    bool PluginCalls::init()
    {
        jassert (onPluginMainThread());

        // Both pointers are tested before init runs, because lookUpExtensions calls get_extension
        // untested. After a false answer the plug-in stays attached, so destroy still reaches it.
        if (plugin == nullptr || plugin->init == nullptr || plugin->get_extension == nullptr || ! plugin->init (plugin))
            return false;

        // Must follow a successful init: CLAP forbids asking for extensions earlier.
        lookUpExtensions();
        return true;
    }

    void PluginCalls::destroy()
    {
        jassert (plugin == nullptr || onPluginMainThread());
        jassert (! active);

        // A second destroy finds a null pointer and only repeats the resets below.
        if (plugin != nullptr && plugin->destroy != nullptr)
            plugin->destroy (plugin);

        // The extension tables belong to the plug-in, so the pointers to them go with it. pluginId
        // and the parked faults stay, which lets a later reportDeferredFaults still name the
        // plug-in.
        plugin = nullptr;
        active = false;
        processing = false;
        deactivateOwed = false;
        audioPortsExt = nullptr;
        notePortsExt = nullptr;
        paramsExt = nullptr;
        stateExt = nullptr;
        latencyExt = nullptr;
        tailExt = nullptr;
        presetLoadExt = nullptr;
        timerSupportExt = nullptr;
        posixFdSupportExt = nullptr;
        gui = nullptr;
    }

    template <typename Extension>
    const Extension* PluginCalls::extension (const char* id) const
    {
        // Nothing checks that the id and the Extension type belong together; a mismatched pair
        // would read the table with the wrong layout.
        return static_cast<const Extension*> (plugin->get_extension (plugin, id));
    }

    template <typename Extension, typename Complete>
    const Extension* PluginCalls::completeExtension (const char* id, Complete&& complete)
    {
        const auto* offered = extension<Extension> (id);

        // A missing extension is legitimate and stays silent; only one that is offered but
        // incomplete counts as a fault.
        if (offered == nullptr)
            return nullptr;

        if (complete (*offered))
            return offered;

        misbehaved ("offers an extension without the functions it must have");
        return nullptr;
    }

    void PluginCalls::lookUpExtensions()
    {
        // Each test covers just the functions the wrappers call without checking. Optional ones
        // are tested at the call: a params table with a null flush is kept, and canFlushParams
        // answers false.
        timerSupportExt = completeExtension<clap_plugin_timer_support_t> (CLAP_EXT_TIMER_SUPPORT, [] (const auto& e) { return e.on_timer != nullptr; });
        posixFdSupportExt = completeExtension<clap_plugin_posix_fd_support_t> (CLAP_EXT_POSIX_FD_SUPPORT, [] (const auto& e) { return e.on_fd != nullptr; });
        audioPortsExt = completeExtension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS, [] (const auto& e) { return e.count != nullptr && e.get != nullptr; });
        notePortsExt = completeExtension<clap_plugin_note_ports_t> (CLAP_EXT_NOTE_PORTS, [] (const auto& e) { return e.count != nullptr && e.get != nullptr; });
        paramsExt = completeExtension<clap_plugin_params_t> (CLAP_EXT_PARAMS, [] (const auto& e) { return e.count != nullptr && e.get_info != nullptr; });
        stateExt = completeExtension<clap_plugin_state_t> (CLAP_EXT_STATE, [] (const auto& e) { return e.save != nullptr && e.load != nullptr; });
        latencyExt = completeExtension<clap_plugin_latency_t> (CLAP_EXT_LATENCY, [] (const auto& e) { return e.get != nullptr; });
        tailExt = completeExtension<clap_plugin_tail_t> (CLAP_EXT_TAIL, [] (const auto& e) { return e.get != nullptr; });

        // A preset-load record without from_location still says the plug-in has presets to list.
        presetLoadExt = extension<clap_plugin_preset_load_t> (CLAP_EXT_PRESET_LOAD);

        // The compatibility id is asked for only when the current one gave nothing, so the current
        // one wins if both are offered.
        if (presetLoadExt == nullptr)
            presetLoadExt = extension<clap_plugin_preset_load_t> (CLAP_EXT_PRESET_LOAD_COMPAT);
    }

    //==============================================================================
    bool PluginCalls::activate (double sampleRate, juce::uint32 minFrames, juce::uint32 maxFrames)
    {
        jassert (onPluginMainThread());
        jassert (! active);

        // An already active plug-in is refused before its activate is reached.
        if (plugin == nullptr || active || ! plugin->activate (plugin, sampleRate, minFrames, maxFrames))
            return false;

        // Set only after the plug-in accepted, so latency or tail asked for from within its
        // activate still answers nothing.
        active = true;
        deactivateOwed = false;
        return true;
    }

    bool PluginCalls::stopAndMarkInactive()
    {
        // The exchange lets one caller alone see true, so stop_processing runs once per start. The
        // flag falls before the call, and process refuses from then on.
        if (processing.exchange (false) && plugin != nullptr && plugin->stop_processing != nullptr)
        {
            const detail::ScopedAudioThreadRole role;
            plugin->stop_processing (plugin);
        }

        // Cleared after processing, so this path never leaves a plug-in marked as processing but
        // inactive.
        const auto wasActive = active.exchange (false);

        // Only ever raised here: a second call answers false but leaves the debt of the first
        // standing.
        if (wasActive)
            deactivateOwed = true;

        return wasActive;
    }

    void PluginCalls::deactivate()
    {
        // The thread matters only when a call is owed; with nothing owed this may run anywhere.
        jassert (! deactivateOwed || onPluginMainThread());
        jassert (! active);

        // The exchange settles the debt once, so repeated calls reach the plug-in a single time.
        if (deactivateOwed.exchange (false) && plugin != nullptr)
            plugin->deactivate (plugin);
    }

    bool PluginCalls::startProcessing()
    {
        if (processing)
            return true;

        if (! active)
            return false;

        const detail::ScopedAudioThreadRole role;
        jassert (plugin != nullptr);

        if (! plugin->start_processing (plugin))
            return false;

        // A refusal leaves the flag false: process keeps answering an error, and a later
        // startProcessing asks the plug-in again.
        processing = true;
        return true;
    }

    clap_process_status PluginCalls::process (const clap_process_t& block)
    {
        // Also covers a destroyed plug-in, because destroy clears the flag; that is why the
        // pointer is not tested below.
        if (! processing)
            return CLAP_PROCESS_ERROR;

        jassert (active);
        const detail::ScopedAudioThreadRole role;
        const auto status = plugin->process (plugin, &block);

        // The valid range runs from CLAP_PROCESS_ERROR, 0, to CLAP_PROCESS_SLEEP, 4. A status of 7
        // or -1 becomes an error and is named, while a plain 0 passes through unnamed.
        if (status < CLAP_PROCESS_ERROR || status > lastKnownProcessStatus)
        {
            // The role is still held here, so the text is parked rather than logged on the audio
            // thread.
            misbehaved ("answered process with a status CLAP does not define");
            return CLAP_PROCESS_ERROR;
        }

        return status;
    }

    void PluginCalls::reset()
    {
        // Processing is not required: a plug-in activated but not yet started is reset as well.
        if (! active)
            return;

        const detail::ScopedAudioThreadRole role;
        plugin->reset (plugin);
    }

    void PluginCalls::onMainThread()
    {
        jassert (onPluginMainThread());

        if (plugin != nullptr && plugin->on_main_thread != nullptr)
            plugin->on_main_thread (plugin);
    }

    //==============================================================================
    juce::uint32 PluginCalls::audioPortCount (bool isInput)
    {
        jassert (onPluginMainThread());
        return audioPortsExt != nullptr ? audioPortsExt->count (plugin, isInput) : 0;
    }

    bool PluginCalls::audioPortInfo (juce::uint32 index, bool isInput, clap_audio_port_info_t& info)
    {
        jassert (onPluginMainThread());

        // A no is blamed on the plug-in, so index must be below audioPortCount for the same
        // direction, or a caller's slip is logged as a fault.
        if (audioPortsExt == nullptr
            || ! answersYes (audioPortsExt->get (plugin, index, isInput, &info), "cannot describe an audio port it declares"))
            return false;

        // 1024 channels pass and 1025 are refused; info is already filled in by then, so its
        // content counts only after a true answer.
        if (info.channel_count <= widestAudioPort)
            return true;

        misbehaved ("declares an audio port wider than a host can give it");
        return false;
    }

    juce::uint32 PluginCalls::notePortCount (bool isInput)
    {
        jassert (onPluginMainThread());
        return notePortsExt != nullptr ? notePortsExt->count (plugin, isInput) : 0;
    }

    bool PluginCalls::notePortInfo (juce::uint32 index, bool isInput, clap_note_port_info_t& info)
    {
        return notePortsExt != nullptr
            && answersYes (notePortsExt->get (plugin, index, isInput, &info), "cannot describe a note port it declares");
    }

    //==============================================================================
    juce::uint32 PluginCalls::paramCount()
    {
        jassert (onPluginMainThread());
        return paramsExt != nullptr ? paramsExt->count (plugin) : 0;
    }

    bool PluginCalls::paramInfo (juce::uint32 index, clap_param_info_t& info)
    {
        jassert (onPluginMainThread());

        if (paramsExt == nullptr || ! answersYes (paramsExt->get_info (plugin, index, &info), "cannot describe a parameter it lists"))
            return false;

        // The parameter stays listed (its values map to 0 of an unusable range), but the plug-in is told.
        const auto usable = std::isfinite (info.min_value) && std::isfinite (info.max_value)
                         && std::isfinite (info.default_value) && info.min_value <= info.max_value;

        // A range of 5 to 5 is usable, 1 to 0 is named. A finite default outside the range, such
        // as 7 in 0 to 5, is not checked.
        if (! usable)
            misbehaved ("describes a parameter whose range or default cannot be used");

        return true;
    }

    bool PluginCalls::paramValue (clap_id id, double& plain)
    {
        jassert (onPluginMainThread());
        return canReadParamValues() && paramsExt->get_value (plugin, id, &plain);
    }

    bool PluginCalls::valueToText (clap_id id, double plainValue, char* text, juce::uint32 capacity)
    {
        // Stricter than onPluginMainThread: a thread that merely attached the plug-in gets false,
        // without a fault being named.
        return paramsExt != nullptr && paramsExt->value_to_text != nullptr && actsAsMainThread()
            && paramsExt->value_to_text (plugin, id, plainValue, text, capacity);
    }

    std::optional<double> PluginCalls::textToValue (clap_id id, const char* text)
    {
        // A local keeps whatever a refusing plug-in wrote away from the caller, and the empty
        // result stays distinct from a real 0.0.
        double plain = 0.0;

        if (paramsExt == nullptr || paramsExt->text_to_value == nullptr || ! actsAsMainThread()
            || ! paramsExt->text_to_value (plugin, id, text, &plain))
            return {};

        return plain;
    }

    void PluginCalls::flushParams (const clap_input_events_t& in, const clap_output_events_t& out)
    {
        if (! canFlushParams())
            return;

        // An active plug-in takes a flush as it takes a block: on its audio thread.
        std::optional<detail::ScopedAudioThreadRole> role;

        // The optional keeps the role alive until the function returns; a role declared inside
        // this branch would end before the flush.
        if (active)
            role.emplace();

        paramsExt->flush (plugin, &in, &out);
    }

    //==============================================================================
    bool PluginCalls::saveState (const clap_ostream_t& stream)
    {
        jassert (onPluginMainThread());
        return stateExt != nullptr && stateExt->save (plugin, &stream);
    }

    bool PluginCalls::loadState (const clap_istream_t& stream)
    {
        jassert (onPluginMainThread());
        return stateExt != nullptr && stateExt->load (plugin, &stream);
    }

    std::optional<juce::uint32> PluginCalls::latency()
    {
        // Tested before the assertion, so asking an inactive plug-in is allowed on any thread. An
        // empty answer means "not known", whereas 0 is a real latency.
        if (latencyExt == nullptr || ! active)
            return {};

        jassert (onPluginMainThread());
        return latencyExt->get (plugin);
    }

    std::optional<juce::uint32> PluginCalls::tail()
    {
        if (tailExt == nullptr || ! active)
            return {};

        return tailExt->get (plugin);
    }

    bool PluginCalls::loadPreset (juce::uint32 kind, const char* location, const char* loadKey)
    {
        jassert (onPluginMainThread());
        return canLoadPresets() && presetLoadExt->from_location (plugin, kind, location, loadKey);
    }

    std::optional<juce::String> PluginCalls::descriptorId() const
    {
        // Reads the plug-in's own descriptor, not the id given to attach; the two are kept apart
        // and may differ.
        if (plugin == nullptr || plugin->desc == nullptr || plugin->desc->id == nullptr)
            return {};

        return pluginText (plugin->desc->id);
    }

    //==============================================================================
    bool PluginCalls::hasX11Gui()
    {
        if (plugin == nullptr)
            return false;

        jassert (onPluginMainThread());
        const auto* offered = extension<clap_plugin_gui_t> (CLAP_EXT_GUI);

        if (offered == nullptr)
            return false;

        // set_scale, can_resize, adjust_size and set_size are left out because their wrappers test
        // them.
        if (offered->is_api_supported == nullptr || offered->create == nullptr || offered->destroy == nullptr
            || offered->get_size == nullptr || offered->set_parent == nullptr || offered->show == nullptr)
        {
            misbehaved ("offers an extension without the functions it must have");
            return false;
        }

        // The false asks about an embedded window, not a floating one; guiCreate passes the same
        // pair. On a no, gui keeps the table of an earlier yes.
        if (! offered->is_api_supported (plugin, windowApi, false))
            return false;

        gui = offered;
        return true;
    }

    bool PluginCalls::guiCreate()                 { return gui != nullptr && gui->create (plugin, windowApi, false); }
    void PluginCalls::guiDestroy()                { if (gui != nullptr) gui->destroy (plugin); }
    bool PluginCalls::guiCanSetScale() const      { return gui != nullptr && gui->set_scale != nullptr; }
    void PluginCalls::guiSetScale (double scale)  { if (guiCanSetScale()) gui->set_scale (plugin, scale); }
    void PluginCalls::guiShow()                   { if (gui != nullptr) gui->show (plugin); }

    bool PluginCalls::guiGetSize (juce::uint32& width, juce::uint32& height)
    {
        return gui != nullptr && gui->get_size (plugin, &width, &height);
    }

    bool PluginCalls::guiCanResize()
    {
        return gui != nullptr && gui->can_resize != nullptr && gui->can_resize (plugin);
    }

    void PluginCalls::guiAdjustSize (juce::uint32& width, juce::uint32& height)
    {
        // Without adjust_size the proposed size stays as the caller passed it.
        if (gui != nullptr && gui->adjust_size != nullptr)
            gui->adjust_size (plugin, &width, &height);
    }

    void PluginCalls::guiSetSize (juce::uint32 width, juce::uint32 height)
    {
        // The plug-in's answer is not handed on; guiGetSize tells what size it has.
        if (gui != nullptr && gui->set_size != nullptr)
            gui->set_size (plugin, width, height);
    }

    bool PluginCalls::guiSetParent (const clap_window_t& window)
    {
        return gui != nullptr && gui->set_parent (plugin, &window);
    }

    //==============================================================================
    void PluginCalls::onTimer (clap_id timerId)
    {
        jassert (onPluginMainThread());

        // destroy clears both pointers, so a tick that arrives later ends here.
        if (plugin != nullptr && timerSupportExt != nullptr)
            timerSupportExt->on_timer (plugin, timerId);
    }

    void PluginCalls::onFd (int fd, clap_posix_fd_flags_t flags)
    {
        jassert (onPluginMainThread());

        if (plugin != nullptr && posixFdSupportExt != nullptr)
            posixFdSupportExt->on_fd (plugin, fd, flags);
    }

    //==============================================================================
    void PluginCalls::misbehaved (const char* what)
    {
        // Both conditions are needed: an attached plug-in may have an empty id, and a destroyed
        // one still has its id for naming.
        if (plugin == nullptr && pluginId.isEmpty())
            return;

        if (! detail::audioThreadRole)
        {
            nameOnce (what);
            return;
        }

        // The audio thread neither locks nor logs: it leaves the text in a free slot, once.
        for (auto& slot : deferredFaults)
        {
            // Set afresh for each slot, because a failed exchange overwrites it with what the slot
            // holds.
            const char* expected = nullptr;

            // With slots A, B and empty, reporting B fails on A, then finds B and returns; C would
            // fill the third. The strong form matters, as a spurious failure would skip a free
            // slot. Texts compare by address, so equal texts at two addresses take two slots, and
            // nameOnce merges them.
            if (slot.compare_exchange_strong (expected, what) || expected == what)
                return;
        }
    }

    bool PluginCalls::answersYes (bool answer, const char* whatANoMeans)
    {
        if (! answer)
            misbehaved (whatANoMeans);

        return answer;
    }

    void PluginCalls::reportDeferredFaults()
    {
        jassert (! detail::audioThreadRole);

        // Reading and emptying are one atomic step, so a fault arriving meanwhile is either taken
        // now or stays for the next report.
        for (auto& deferred : deferredFaults)
            if (const auto* what = deferred.exchange (nullptr))
                nameOnce (what);
    }

    void PluginCalls::nameOnce (const char* what) const
    {
        // The set's mutex is released before the line is written. Plug-ins with an empty id share
        // one key, so the same fault in two of them gives one line.
        if (firstTimeNamed (pluginId, what))
            juce::Logger::writeToLog ("[CLAP] " + (pluginId.isNotEmpty() ? pluginId : juce::String ("(no id)"))
                                      + " misbehaved: " + what);
    }
}
