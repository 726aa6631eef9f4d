#include "clap_host/PluginInstance.h"


namespace quelvora::clap_host
{
    namespace
    {
        /** Every function a CLAP plug-in must provide; a plug-in without one of them is refused rather
            than called through a null pointer. */
        bool hasRequiredFunctions (const clap_plugin_t& plugin)
        {
            return plugin.init != nullptr && plugin.destroy != nullptr && plugin.activate != nullptr
                && plugin.deactivate != nullptr && plugin.start_processing != nullptr
                && plugin.stop_processing != nullptr && plugin.reset != nullptr && plugin.process != nullptr
                && plugin.get_extension != nullptr;
        }

        /** The widest bus a CLAP port becomes. */
        constexpr juce::uint32 maximumBusChannels = 64;

        juce::AudioChannelSet layoutForPort (juce::uint32 channelCount)
        {
            if (channelCount <= 1)
                return juce::AudioChannelSet::mono();

            if (channelCount == 2)
                return juce::AudioChannelSet::stereo();

            return juce::AudioChannelSet::discreteChannels ((int) juce::jmin (channelCount, maximumBusChannels));
        }

        /** One bus per declared port of one direction; false with the error set when a port's info
            cannot be read, because the plug-in expects a buffer for each port it declares. */
        template <typename BusesProperties>
        bool addBusesForPorts (BusesProperties& buses, const clap_plugin_t& plugin,
                               const clap_plugin_audio_ports_t& ports, bool isInput, const juce::String& name,
                               juce::String& errorText)
        {
            const auto count = ports.count (&plugin, isInput);

            for (juce::uint32 k = 0; k < count; ++k)
            {
                clap_audio_port_info_t info {};

                if (! ports.get (&plugin, k, isInput, &info))
                {
                    errorText = name + ": the audio " + (isInput ? "input" : "output") + " port "
                                + juce::String (k + 1) + " cannot be read";
                    return false;
                }

                auto busName = pluginText (info.name, sizeof (info.name)).trim();

                if (busName.isEmpty())
                    busName = juce::String (isInput ? "Input " : "Output ") + juce::String (k + 1);

                buses.addBus (isInput, busName, layoutForPort (info.channel_count), k == 0);
            }

            return true;
        }

        /** Releases the plug-in after its instance is gone: on the message thread, with the library
            kept loaded until the plug-in is destroyed. The context goes before the module. */
        struct PluginRelease
        {
            std::shared_ptr<Module> module;
            std::shared_ptr<detail::HostContext> context;
            const clap_plugin_t* plugin;
            bool wasActive;

            void run()
            {
                if (wasActive)
                    plugin->deactivate (plugin);

                context->releasePlugin();
                context.reset();
                module.reset();
            }
        };
    }

    //==============================================================================
    std::unique_ptr<PluginInstance> PluginInstance::create (const juce::PluginDescription& description, double sampleRate,
                                                            int blockSize, juce::String& errorText)
    {
        auto module = Module::open (description.fileOrIdentifier, errorText);

        if (module == nullptr)
            return {};

        const auto noLongerContained = "The CLAP file no longer contains " + description.name;
        const auto* factory = module->factory;

        if (factory == nullptr || factory->get_plugin_count == nullptr || factory->get_plugin_descriptor == nullptr
            || factory->create_plugin == nullptr)
        {
            errorText = noLongerContained;
            return {};
        }

        const clap_plugin_descriptor_t* chosen = nullptr;
        const clap_plugin_descriptor_t* firstWithName = nullptr;

        for (juce::uint32 index = 0; index < factory->get_plugin_count (factory); ++index)
        {
            const auto* descriptor = factory->get_plugin_descriptor (factory, index);

            if (descriptor == nullptr || descriptor->id == nullptr || descriptor->name == nullptr
                || descriptor->clap_version.major == 0)
                continue;

            const auto hash = pluginText (descriptor->id).hashCode();

            if (hash == description.uniqueId || hash == description.deprecatedUid)
            {
                chosen = descriptor;
                break;
            }

            if (firstWithName == nullptr && pluginText (descriptor->name) == description.name)
                firstWithName = descriptor;
        }

        if (chosen == nullptr)
            chosen = firstWithName;

        if (chosen == nullptr)
        {
            errorText = noLongerContained;
            return {};
        }

        auto context = std::make_shared<detail::HostContext>();
        const auto* plugin = factory->create_plugin (factory, &context->host, chosen->id);

        if (plugin == nullptr)
        {
            errorText = "The CLAP factory could not create " + description.name;
            return {};
        }

        context->plugin = plugin;

        if (! hasRequiredFunctions (*plugin))
        {
            context->releasePlugin();
            errorText = description.name + " lacks functions every CLAP plug-in must have";
            return {};
        }

        if (! plugin->init (plugin))
        {
            context->releasePlugin();
            errorText = description.name + " failed to initialise";
            return {};
        }

        context->pluginTimerSupport = static_cast<const clap_plugin_timer_support_t*> (plugin->get_extension (plugin, CLAP_EXT_TIMER_SUPPORT));
        context->pluginPosixFdSupport = static_cast<const clap_plugin_posix_fd_support_t*> (plugin->get_extension (plugin, CLAP_EXT_POSIX_FD_SUPPORT));

        BusesProperties buses;
        const auto* ports = static_cast<const clap_plugin_audio_ports_t*> (plugin->get_extension (plugin, CLAP_EXT_AUDIO_PORTS));

        if (ports != nullptr && ports->count != nullptr && ports->get != nullptr)
        {
            if (! addBusesForPorts (buses, *plugin, *ports, true, description.name, errorText)
                || ! addBusesForPorts (buses, *plugin, *ports, false, description.name, errorText))
            {
                context->releasePlugin();
                return {};
            }
        }

        std::unique_ptr<PluginInstance> instance (new PluginInstance (std::move (module), std::move (context), plugin,
                                                                      description, buses));
        instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
        return instance;
    }

    PluginInstance::PluginInstance (std::shared_ptr<Module> loadedModule, std::shared_ptr<detail::HostContext> context,
                                    const clap_plugin_t* createdPlugin, const juce::PluginDescription& createdFrom,
                                    const BusesProperties& buses)
        : juce::AudioPluginInstance (buses),
          module (std::move (loadedModule)),
          hostContext (std::move (context)),
          plugin (createdPlugin),
          description (createdFrom)
    {
        description.pluginFormatName = "CLAP";

        if (const auto* params = extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
            params != nullptr && params->count != nullptr && params->get_info != nullptr)
            paramsExt = params;

        if (const auto* state = extension<clap_plugin_state_t> (CLAP_EXT_STATE); state != nullptr && state->save != nullptr && state->load != nullptr)
            stateExt = state;

        if (const auto* latency = extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY); latency != nullptr && latency->get != nullptr)
            latencyExt = latency;

        if (const auto* tail = extension<clap_plugin_tail_t> (CLAP_EXT_TAIL); tail != nullptr && tail->get != nullptr)
            tailExt = tail;

        if (const auto* notes = extension<clap_plugin_note_ports_t> (CLAP_EXT_NOTE_PORTS); notes != nullptr && notes->count != nullptr && notes->get != nullptr)
            notePortsExt = notes;

        presetLoadExt = extension<clap_plugin_preset_load_t> (CLAP_EXT_PRESET_LOAD);

        if (presetLoadExt == nullptr)
            presetLoadExt = extension<clap_plugin_preset_load_t> (CLAP_EXT_PRESET_LOAD_COMPAT);

        for (int bus = 0; bus < getBusCount (true); ++bus)
            inputPortChannels.push_back ((juce::uint32) getBus (true, bus)->getDefaultLayout().size());

        for (int bus = 0; bus < getBusCount (false); ++bus)
            outputPortChannels.push_back ((juce::uint32) getBus (false, bus)->getDefaultLayout().size());

        inputEventList.slots = &eventStorage;
        inputEventList.count = &eventCount;
        inputEvents.ctx = &inputEventList;
        inputEvents.size = detail::InputEventList::sizeCallback;
        inputEvents.get = detail::InputEventList::getCallback;

        readNotePorts();
        rebuildParameters();

        outputEvents.ctx = this;
        outputEvents.try_push = tryPushOutputEvent;

        // Last: from here on host callbacks on any thread may reach this instance.
        hostContext->owner.exchange (this);
        startTimerHz (housekeepingRateHz);
    }

    PluginInstance::~PluginInstance()
    {
        stopTimer();

        // First: host callbacks made from now on no longer reach this instance, and work posted to the
        // message thread that is using it right now finishes before the instance goes.
        {
            const std::lock_guard<std::recursive_mutex> guard (hostContext->ownerLock);
            hostContext->owner.exchange (nullptr);
        }

        auto release = std::make_shared<PluginRelease> (PluginRelease { module, hostContext, plugin, stopAndMarkInactive() });

        // CLAP's deactivate and destroy belong to the main thread; the release keeps the library
        // and the host context alive until it has run there.
        if (juce::MessageManager::getInstanceWithoutCreating() == nullptr || juce::MessageManager::existsAndIsCurrentThread()
            || ! juce::MessageManager::callAsync ([release] { release->run(); }))
            release->run();
    }

    template <typename Extension>
    const Extension* PluginInstance::extension (const char* id) const
    {
        return static_cast<const Extension*> (plugin->get_extension (plugin, id));
    }

    //==============================================================================
    bool PluginInstance::stopAndMarkInactive()
    {
        const juce::SpinLock::ScopedLockType lock (processLock);

        if (processing.exchange (false))
        {
            const detail::ScopedAudioThreadRole role;
            plugin->stop_processing (plugin);
        }

        return active.exchange (false);
    }

    void PluginInstance::deactivatePlugin()
    {
        if (stopAndMarkInactive())
            plugin->deactivate (plugin);
    }

    void PluginInstance::releaseResources()
    {
        deactivatePlugin();
    }

    void PluginInstance::prepareToPlay (double sampleRate, int blockSize)
    {
        const auto frames = (juce::uint32) juce::jmax (blockSize, minimumActivationFrames);

        if (active && sampleRate == activeSampleRate && maxFrames >= frames)
            return;

        deactivatePlugin();
        activatePlugin (sampleRate, frames);
    }

    void PluginInstance::activatePlugin (double sampleRate, juce::uint32 maximumFrames)
    {
        {
            const juce::SpinLock::ScopedLockType lock (processLock);
            maxFrames = maximumFrames;
            activeSampleRate = sampleRate;
            rebuildStaging();

            eventStorage.resize (eventSlotsWanted());
            eventCount = 0;
            midiOut.ensureSize (midiOutReserveBytes);
        }

        if (! plugin->activate (plugin, sampleRate, 1, maximumFrames))
        {
            juce::Logger::writeToLog ("[CLAP] " + getName() + " refused to activate at " + juce::String (sampleRate)
                                      + " Hz / " + juce::String (maximumFrames));
            return;
        }

        active = true;
        hostContext->latencyChanged = false;
        updateLatency();
    }

    void PluginInstance::updateLatency()
    {
        if (latencyExt == nullptr || ! active)
            return;

        const auto latency = (int) juce::jmin (latencyExt->get (plugin), maximumLatencySamples);

        if (latency != getLatencySamples())
            setLatencySamples (latency);
    }

    void PluginInstance::rebuildStaging()
    {
        const auto stage = [this] (bool isInput, const std::vector<juce::uint32>& portChannels,
                                   std::vector<clap_audio_buffer_t>& buffers, std::vector<std::vector<float*>>& pointers,
                                   std::vector<std::vector<int>>& maps, std::vector<std::vector<float>>& scratch)
        {
            const auto busCount = portChannels.size();
            buffers.assign (busCount, clap_audio_buffer_t {});
            pointers.assign (busCount, {});
            maps.assign (busCount, {});
            scratch.assign (busCount, {});

            // processBlock's buffer holds the channels of the buses one bus after another, a disabled
            // bus taking none (what getChannelIndexInProcessBlockBuffer answers); the running count
            // keeps this linear, where asking the framework per channel walks every bus before it.
            int firstChannelOfBus = 0;

            for (size_t j = 0; j < busCount; ++j)
            {
                const auto channels = portChannels[j];
                scratch[j].assign ((size_t) channels * maxFrames, 0.0f);
                maps[j].assign (channels, -1);

                for (juce::uint32 k = 0; k < channels; ++k)
                    pointers[j].push_back (scratch[j].data() + (size_t) k * maxFrames);

                if (const auto* bus = getBus (isInput, (int) j); bus != nullptr && bus->isEnabled())
                {
                    for (int k = 0; k < juce::jmin ((int) channels, bus->getNumberOfChannels()); ++k)
                        maps[j][(size_t) k] = firstChannelOfBus + k;

                    firstChannelOfBus += bus->getNumberOfChannels();
                }

                buffers[j].data32 = pointers[j].data();
                buffers[j].channel_count = channels;
            }
        };

        stage (true, inputPortChannels, inputBuffers, inputChannelPointers, inputChannelMap, inputScratch);
        stage (false, outputPortChannels, outputBuffers, outputChannelPointers, outputChannelMap, outputScratch);
    }

    void PluginInstance::reset()
    {
        const juce::SpinLock::ScopedTryLockType lock (processLock);

        if (! lock.isLocked() || ! active)
            return;

        const detail::ScopedAudioThreadRole role;
        plugin->reset (plugin);
    }

    //==============================================================================
    const juce::String PluginInstance::getName() const              { return description.name; }
    bool PluginInstance::supportsDoublePrecisionProcessing() const  { return false; }
    bool PluginInstance::acceptsMidi() const                        { return noteInputPort >= 0; }
    bool PluginInstance::producesMidi() const                       { return producesMidiEvents; }

    bool PluginInstance::isMidiEffect() const
    {
        return getTotalNumInputChannels() == 0 && getTotalNumOutputChannels() == 0 && acceptsMidi();
    }

    double PluginInstance::getTailLengthSeconds() const
    {
        if (tailExt == nullptr || ! active || ! (getSampleRate() > 0.0))
            return 0.0;

        const auto tail = tailExt->get (plugin);
        return tail > longestFiniteTailSamples ? tailForeverSeconds : tail / getSampleRate();
    }

    juce::AudioProcessorParameter* PluginInstance::getBypassParameter() const { return bypassParameter; }

    bool PluginInstance::isBusesLayoutSupported (const BusesLayout& layouts) const
    {
        const auto matches = [] (const juce::Array<juce::AudioChannelSet>& requested, const std::vector<juce::uint32>& ports)
        {
            if ((size_t) requested.size() != ports.size())
                return false;

            for (size_t j = 0; j < ports.size(); ++j)
            {
                const auto channels = requested.getReference ((int) j).size();

                if ((juce::uint32) channels != ports[j] && ! (j > 0 && channels == 0))
                    return false;
            }

            return true;
        };

        return matches (layouts.inputBuses, inputPortChannels) && matches (layouts.outputBuses, outputPortChannels);
    }

    void PluginInstance::fillInPluginDescription (juce::PluginDescription& result) const
    {
        result = description;
        result.numInputChannels = getBusCount (true) > 0 ? getBus (true, 0)->getNumberOfChannels() : 0;
        result.numOutputChannels = getBusCount (false) > 0 ? getBus (false, 0)->getNumberOfChannels() : 0;
    }

    //==============================================================================
    void PluginInstance::readNotePorts()
    {
        noteInputPort = -1;
        useClapNoteEvents = false;
        producesMidiEvents = false;

        if (notePortsExt == nullptr)
            return;

        clap_note_port_info_t info {};

        if (notePortsExt->count (plugin, true) > 0 && notePortsExt->get (plugin, 0, true, &info))
        {
            noteInputPort = 0;
            noteDialects = info.supported_dialects;

            const auto speaksClap = (info.supported_dialects & CLAP_NOTE_DIALECT_CLAP) != 0;
            const auto prefersClap = info.preferred_dialect == CLAP_NOTE_DIALECT_CLAP;
            const auto speaksMidi = (info.supported_dialects & CLAP_NOTE_DIALECT_MIDI) != 0;
            useClapNoteEvents = speaksClap && (prefersClap || ! speaksMidi);
        }

        producesMidiEvents = notePortsExt->count (plugin, false) > 0;
    }
}
