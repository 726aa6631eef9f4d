#include "clap_host/ClapEditor.h"
#include "clap_host/PluginInstance.h"

namespace quelvora::clap_host
{
    juce::uint32 (*PluginInstance::housekeepingClock)() = juce::Time::getMillisecondCounter;

    namespace
    {
        const auto parameterInfoChanged = juce::AudioProcessorListener::ChangeDetails().withParameterInfoChanged (true);
        const auto stateChanged = juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true);
    }

    // Every flag is taken with one exchange, so a request made while a tick runs is served by the next.
    void PluginInstance::timerCallback()
    {
        auto& context = *hostContext;

        if (context.callbackRequested.exchange (false) && plugin->on_main_thread != nullptr)
            plugin->on_main_thread (plugin);

        if (context.restartRequested.exchange (false) && active)
        {
            const auto sampleRate = activeSampleRate;
            const auto frames = maxFrames;
            deactivatePlugin();
            activatePlugin (sampleRate, frames);
        }

        flushParametersWhileIdle();
        passParameterReports();

        if (const auto flags = context.paramsRescanFlags.exchange (0); flags != 0)
            rescanParameters (flags);

        if (context.notePortsRescanRequested.exchange (false))
            readNotePorts();

        if (context.latencyChanged.exchange (false))
            updateLatency();

        if (context.stateDirty.exchange (false))
        {
            stateSnapshotDue = true;
            updateHostDisplay (stateChanged);
        }

        auto* editor = dynamic_cast<Editor*> (getActiveEditor());

        if (context.guiResizeRequested.exchange (false))
        {
            const auto width = context.requestedGuiWidth.load();
            const auto height = context.requestedGuiHeight.load();

            if (editor != nullptr && editor->pluginGuiCreated && width > 0 && height > 0)
                editor->applyPluginSize (width, height);
        }

        if (context.guiClosed.exchange (false) && editor != nullptr)
            editor->pluginWindowClosed();

        const auto now = housekeepingClock();

        if (stateSnapshotDue && now - lastStateSnapshotMs > stateSnapshotIntervalMs)
        {
            stateSnapshotDue = false;
            lastStateSnapshotMs = now;
            juce::MemoryBlock scratch;
            getStateInformation (scratch);
        }
    }

    void PluginInstance::flushParametersWhileIdle()
    {
        const auto idle = housekeepingClock() - lastProcessMs.load() > flushAfterIdleMs || ! active;

        if (! idle || ! (hostContext->paramsFlushRequested.load() || paramsPendingToPlugin.load()))
            return;

        hostContext->paramsFlushRequested = false;

        // Without flush, host changes stay pending and reach the plug-in with the next block.
        if (paramsExt == nullptr || paramsExt->flush == nullptr)
            return;

        const juce::SpinLock::ScopedLockType lock (processLock);
        eventCount = 0;

        if (paramsPendingToPlugin.exchange (false))
            appendPendingParameterEvents();

        // Notes and MIDI pushed during a flush have no block to go into.
        collectMidiOut = false;
        blockOffset = 0;

        if (active)
        {
            const detail::ScopedAudioThreadRole role;
            paramsExt->flush (plugin, &inputEvents, &outputEvents);
        }
        else
        {
            paramsExt->flush (plugin, &inputEvents, &outputEvents);
        }

        eventCount = 0;
    }

    void PluginInstance::passParameterReports()
    {
        if (paramsChangedByPlugin.load())
            stateSnapshotDue = true;

        if (! paramsChangedByPlugin.exchange (false))
            return;

        for (auto* parameter : parameters)
        {
            for (auto begins = parameter->gestureBeginCount.exchange (0); begins > 0; --begins)
                parameter->beginChangeGesture();

            if (parameter->changedByPlugin.exchange (false))
                parameter->sendValueChangedMessageToListeners (parameter->value.load());

            for (auto ends = parameter->gestureEndCount.exchange (0); ends > 0; --ends)
                parameter->endChangeGesture();
        }
    }

    void PluginInstance::rescanParameters (juce::uint32 flags)
    {
        if ((flags & CLAP_PARAM_RESCAN_ALL) != 0)
        {
            rebuildParameters();
            updateHostDisplay (parameterInfoChanged);
            return;
        }

        if ((flags & CLAP_PARAM_RESCAN_INFO) != 0)
        {
            refreshParameterInfo();
            updateHostDisplay (parameterInfoChanged);
        }

        if ((flags & CLAP_PARAM_RESCAN_VALUES) != 0 && paramsExt != nullptr)
            refreshParameterValues();

        if ((flags & CLAP_PARAM_RESCAN_TEXT) != 0)
            updateHostDisplay (parameterInfoChanged);
    }

    //==============================================================================
    const clap_plugin_gui_t* PluginInstance::x11Gui() const
    {
        const auto* gui = static_cast<const clap_plugin_gui_t*> (plugin->get_extension (plugin, CLAP_EXT_GUI));

        if (gui == nullptr || gui->is_api_supported == nullptr || gui->create == nullptr || gui->destroy == nullptr
            || gui->get_size == nullptr || gui->set_parent == nullptr || gui->show == nullptr
            || ! gui->is_api_supported (plugin, "x11", false))
            return nullptr;

        return gui;
    }

    bool PluginInstance::hasEditor() const { return x11Gui() != nullptr; }

    juce::AudioProcessorEditor* PluginInstance::createEditor()
    {
        const auto* gui = x11Gui();
        return gui != nullptr ? Editor::create (*this, plugin, gui).release() : nullptr;
    }
}
