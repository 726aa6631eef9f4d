/*
 * Does the message thread's periodic work for a hosted plug-in: each timer tick picks up requests
 * left as atomic flags and answers them with plug-in calls and host notifications. The order
 * within a tick matters: a main-thread callback and a restart come first, then a parameter flush,
 * whose reports go to the host straight after. State changes only mark a snapshot as due, and the
 * end of the tick takes it at a limited rate. The code also creates the editor and decides whether
 * there is one.
 */
#include "clap_host/ClapEditor.h"
#include "clap_host/PluginInstance.h"

namespace quelvora::clap_host
{
    // The default reads the same counter that processBlock stores in lastProcessMs, so the two can
    // be subtracted; a replacement clock has to keep that base.
    juce::uint32 (*PluginInstance::housekeepingClock)() = juce::Time::getMillisecondCounter;

    namespace
    {
        const auto parameterInfoChanged = juce::AudioProcessorListener::ChangeDetails().withParameterInfoChanged (true);
        const auto stateChanged = juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true);
    }

    // Every flag is taken with one exchange, so a request made while a tick runs is served by the next.
    void PluginInstance::timerCallback()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        auto& context = *hostContext;

        calls.reportDeferredFaults();

        if (context.callbackRequested.exchange (false))
            calls.onMainThread();

        if (context.restartRequested.exchange (false) && calls.isActive())
        {
            // Copied before deactivatePlugin runs, so the restart uses the rate and block size
            // that were in force until now.
            const auto sampleRate = activeSampleRate;
            const auto frames = maxFrames;
            deactivatePlugin();
            activatePlugin (sampleRate, frames);
        }

        flushParametersWhileIdle();
        // Runs after the flush so that values the plug-in reports during it reach the host in this
        // same tick.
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
            // The copy in scratch is thrown away. The call is made because, on the message thread,
            // it also renews the cachedState that other threads are given.
            getStateInformation (scratch);
        }
    }

    // Delivers parameter changes when no audio block is likely to carry them: the plug-in is
    // inactive, or the last block started more than flushAfterIdleMs ago. While blocks keep
    // coming, processSubBlocks delivers host changes instead.
    void PluginInstance::flushParametersWhileIdle()
    {
        const auto idle = housekeepingClock() - lastProcessMs.load() > flushAfterIdleMs || ! calls.isActive();

        if (! idle || ! (hostContext->paramsFlushRequested.load() || paramsPendingToPlugin.load()))
            return;

        // Cleared before the plug-in is called, so a request made during the flush is kept for a
        // later tick.
        hostContext->paramsFlushRequested = false;

        // Without flush, host changes stay pending and reach the plug-in with the next block.
        if (! calls.canFlushParams())
            return;

        // While this is held, a concurrent processBlock goes silent instead of sharing the staging
        // area and the plug-in with the flush.
        const juce::SpinLock::ScopedLockType lock (processLock);
        staging.clearEvents();

        if (paramsPendingToPlugin.exchange (false))
            appendPendingParameterEvents();

        // Notes and MIDI pushed during a flush have no block to go into.
        collectMidiOut = false;
        blockOffset = 0;
        // Zero turns off the time check in takeOutputEvent, as a flush has no length to compare
        // event times with.
        subBlockFrames = 0;
        outputEventsTaken = 0;

        calls.flushParams (staging.inputEvents(), staging.outputEvents());
        staging.clearEvents();
    }

    void PluginInstance::passParameterReports()
    {
        if (paramsChangedByPlugin.load())
            stateSnapshotDue = true;

        if (! paramsChangedByPlugin.exchange (false))
            return;

        // takeOutputEvent marks the parameter first and the shared flag second. As the flag was
        // cleared before this loop, a change arriving midway sets it again and gets another pass
        // on the next tick.
        for (auto* parameter : parameters)
        {
            // Begins go before the value and ends after it, so the host sees the change inside its
            // gesture even when all of them arrived since the last tick. Two begins and two ends
            // give two calls of each.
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

        if ((flags & CLAP_PARAM_RESCAN_VALUES) != 0 && calls.hasParams())
            refreshParameterValues();

        if ((flags & CLAP_PARAM_RESCAN_TEXT) != 0)
            updateHostDisplay (parameterInfoChanged);
    }

    //==============================================================================
    // The framework asks hasEditor again right after createEditor and holds the two to agree, so a
    // plug-in that could not make its window once has no editor for the rest of the instance's life.
    bool PluginInstance::hasEditor() const { return ! editorRefused && calls.hasX11Gui(); }

    juce::AudioProcessorEditor* PluginInstance::createEditor()
    {
        JUCE_ASSERT_MESSAGE_THREAD

        if (editorRefused || ! calls.hasX11Gui())
        {
            // Fixes the answer, so hasEditor stays false even if hasX11Gui were to answer
            // differently later.
            editorRefused = true;
            return nullptr;
        }

        // A closed report not yet served belongs to an earlier window; it must not reach the new one.
        hostContext->guiClosed = false;
        auto editor = Editor::create (*this, calls);

        if (editor == nullptr)
            editorRefused = true;

        return editor.release();
    }
}
