/*
 * Creates a CLAP plug-in behind JUCE's plug-in instance interface, activates it, answers the
 * framework's questions about it and tears it down. Creation turns the declared audio ports into
 * buses and keeps two counts for a port: its bus's default channels, for judging requested
 * layouts, and its staged channels, for the buffers built at activation. Preparing deactivates
 * first, rebuilds the staging under processLock and activates outside that lock. Destruction runs
 * in the opposite direction: host callbacks are cut off, processing stops, and a separate release
 * object finishes on the message thread.
 */
#include "clap_host/PluginInstance.h"


namespace quelvora::clap_host
{
    namespace
    {
        /** The widest bus a CLAP port becomes. */
        constexpr juce::uint32 maximumBusChannels = 64;

        // Zero channels also become mono, so no port yields an empty bus. Three channels give a
        // discrete layout of 3, and 100 give one of 64.
        juce::AudioChannelSet layoutForPort (juce::uint32 channelCount)
        {
            if (channelCount <= 1)
                return juce::AudioChannelSet::mono();

            if (channelCount == 2)
                return juce::AudioChannelSet::stereo();

            return juce::AudioChannelSet::discreteChannels ((int) juce::jmin (channelCount, maximumBusChannels));
        }

        /** One bus per declared port of one direction, and in declared the channels each port gets
            from the staging: all it declared, and at least its bus's. False with the error set when a
            port's info cannot be read, because the plug-in expects a buffer for each port it declares. */
        template <typename BusesProperties>
        bool addBusesForPorts (BusesProperties& buses, std::vector<juce::uint32>& declared, PluginCalls& calls,
                               bool isInput, const juce::String& name, juce::String& errorText)
        {
            const auto count = calls.audioPortCount (isInput);

            for (juce::uint32 k = 0; k < count; ++k)
            {
                clap_audio_port_info_t info {};

                if (! calls.audioPortInfo (k, isInput, info))
                {
                    errorText = name + ": the audio " + (isInput ? "input" : "output") + " port "
                                + juce::String (k + 1) + " cannot be read";
                    return false;
                }

                auto busName = pluginText (info.name, sizeof (info.name)).trim();

                // A blank name is replaced by one counted from 1, such as "Input 1" for port 0.
                if (busName.isEmpty())
                    busName = juce::String (isInput ? "Input " : "Output ") + juce::String (k + 1);

                const auto layout = layoutForPort (info.channel_count);
                // Just the first port's bus starts enabled; the others stay off until a layout
                // turns them on.
                buses.addBus (isInput, busName, layout, k == 0);
                // A port of 100 channels has a 64-channel bus but records 100, while a port of 0
                // channels has a mono bus and records 1.
                declared.push_back (juce::jmax (info.channel_count, (juce::uint32) layout.size()));
            }

            return true;
        }

        /** Releases the plug-in after its instance is gone: on the message thread, with the library
            kept loaded until the plug-in is destroyed. The context goes before the module. */
        struct PluginRelease
        {
            std::shared_ptr<Module> module;
            std::shared_ptr<detail::HostContext> context;

            void run()
            {
                context->calls.reportDeferredFaults();
                context->calls.deactivate();
                context->releasePlugin();
                // Dropped here explicitly, so that the references end with this run and not when
                // the last pointer to this object goes.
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
        const clap_plugin_descriptor_t* chosen = nullptr;
        const clap_plugin_descriptor_t* firstWithName = nullptr;

        // A match of the id's hash with either stored id outranks a match by name, so a plug-in
        // that was renamed is still found.
        module->forEachUsableDescriptor ([&] (const clap_plugin_descriptor_t& descriptor)
        {
            const auto hash = pluginText (descriptor.id).hashCode();

            if (hash == description.uniqueId || hash == description.deprecatedUid)
            {
                chosen = &descriptor;
                return false;
            }

            // The null check keeps the first descriptor of that name; it is used when no id
            // matches.
            if (firstWithName == nullptr && pluginText (descriptor.name) == description.name)
                firstWithName = &descriptor;

            return true;
        });

        if (chosen == nullptr)
            chosen = firstWithName;

        if (chosen == nullptr)
        {
            errorText = noLongerContained;
            return {};
        }

        const auto* factory = module->factory;
        auto context = std::make_shared<detail::HostContext>();
        // The plug-in receives a pointer into the context, so the context has to outlive it.
        const auto* plugin = factory->create_plugin (factory, &context->host, chosen->id);

        if (plugin == nullptr)
        {
            errorText = "The CLAP factory could not create " + description.name;
            return {};
        }

        auto& calls = context->calls;
        // From here on a failure has a plug-in to release before returning. The reference stays
        // valid when the context is moved into the instance below, because that moves the pointer
        // and not the object.
        calls.attach (plugin, pluginText (chosen->id));

        if (! calls.hasRequiredFunctions())
        {
            context->releasePlugin();
            errorText = description.name + " lacks functions every CLAP plug-in must have";
            return {};
        }

        // Has to precede the port queries, since CLAP lets the host ask for extensions only once
        // init has been called.
        if (! calls.init())
        {
            context->releasePlugin();
            errorText = description.name + " failed to initialise";
            return {};
        }

        BusesProperties buses;
        StagedChannels staged;

        // Inputs go first; when they fail, the outputs are not asked and the error text stays that
        // of the input port.
        if (! addBusesForPorts (buses, staged.inputs, calls, true, description.name, errorText)
            || ! addBusesForPorts (buses, staged.outputs, calls, false, description.name, errorText))
        {
            context->releasePlugin();
            return {};
        }

        // The constructor is private, which rules out make_unique.
        std::unique_ptr<PluginInstance> instance (new PluginInstance (std::move (module), std::move (context), description,
                                                                      buses, std::move (staged)));
        // Records the rate and size without activating; activation waits for prepareToPlay.
        instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
        return instance;
    }

    // The calls reference is bound through hostContext, so hostContext must stay declared before
    // it in the class.
    PluginInstance::PluginInstance (std::shared_ptr<Module> loadedModule, std::shared_ptr<detail::HostContext> context,
                                    const juce::PluginDescription& createdFrom, const BusesProperties& buses,
                                    StagedChannels channelsOfPorts)
        : juce::AudioPluginInstance (buses),
          module (std::move (loadedModule)),
          hostContext (std::move (context)),
          calls (hostContext->calls),
          description (createdFrom),
          stagedChannels (std::move (channelsOfPorts))
    {
        description.pluginFormatName = "CLAP";

        // Takes the default layout and not the current one: buses after the first start disabled
        // and would count 0 channels.
        for (int bus = 0; bus < getBusCount (true); ++bus)
            inputPortChannels.push_back ((juce::uint32) getBus (true, bus)->getDefaultLayout().size());

        for (int bus = 0; bus < getBusCount (false); ++bus)
            outputPortChannels.push_back ((juce::uint32) getBus (false, bus)->getDefaultLayout().size());

        readNotePorts();
        rebuildParameters();

        // Last: from here on host callbacks on any thread may reach this instance.
        hostContext->owner.exchange (this);
        startTimerHz (housekeepingRateHz);
    }

    PluginInstance::~PluginInstance()
    {
        // Ends housekeeping ticks before the state they use is dismantled.
        stopTimer();

        // First: host callbacks made from now on no longer reach this instance, and work posted to the
        // message thread that is using it right now finishes before the instance goes.
        {
            const std::lock_guard<std::recursive_mutex> guard (hostContext->ownerLock);
            hostContext->owner.exchange (nullptr);
        }

        stopAndMarkInactive();
        // Copies the pointers, so the instance's own members remain valid to the end of the
        // destructor. It is shared so that the posted call can hold it and the fallback can still
        // run it when posting fails.
        auto release = std::make_shared<PluginRelease> (PluginRelease { module, hostContext });

        // CLAP's deactivate and destroy belong to the main thread; the release keeps the library
        // and the host context alive until it has run there.
        if (PluginCalls::onMainThreadOrWithoutLoop() || ! juce::MessageManager::callAsync ([release] { release->run(); }))
            release->run();
    }

    //==============================================================================
    bool PluginInstance::stopAndMarkInactive()
    {
        // Waits for a block in progress to finish.
        const juce::SpinLock::ScopedLockType lock (processLock);
        return calls.stopAndMarkInactive();
    }

    void PluginInstance::deactivatePlugin()
    {
        // Deactivation runs without the spin lock, which may be held only briefly. When the
        // plug-in is already inactive, nothing is called.
        if (stopAndMarkInactive())
            calls.deactivate();
    }

    void PluginInstance::releaseResources()
    {
        deactivatePlugin();
    }

    void PluginInstance::prepareToPlay (double sampleRate, int blockSize)
    {
        // A block size of 16 or 0 activates for 32 frames, and 512 stays 512.
        const auto frames = (juce::uint32) juce::jmax (blockSize, minimumActivationFrames);

        // A plug-in active for 512 frames is kept for 256 at the same rate and reactivated for
        // 1024. The isActive check matters because the rate and size are stored even when
        // activation is refused.
        if (calls.isActive() && sampleRate == activeSampleRate && maxFrames >= frames)
            return;

        deactivatePlugin();
        activatePlugin (sampleRate, frames);
    }

    void PluginInstance::activatePlugin (double sampleRate, juce::uint32 maximumFrames)
    {
        jassert (PluginCalls::onMainThreadOrWithoutLoop());

        {
            const juce::SpinLock::ScopedLockType lock (processLock);
            maxFrames = maximumFrames;
            activeSampleRate = sampleRate;
            staging.rebuild (stagingPorts (true, stagedChannels.inputs), stagingPorts (false, stagedChannels.outputs), maxFrames);
            // Ten parameters give 2 * 10 + 2048 = 2068 slots.
            staging.resizeEvents (eventSlotsWanted());
            midiOut.reserve (maximumOutputEventsPerBlock);
        }

        // Made with processLock released. The minimum of 1 frame allows short sub-blocks.
        if (! calls.activate (sampleRate, 1, maximumFrames))
        {
            juce::Logger::writeToLog ("[CLAP] " + getName() + " refused to activate at " + juce::String (sampleRate)
                                      + " Hz / " + juce::String (maximumFrames));
            return;
        }

        // Cleared before the latency is read, so that a change reported during the read is not
        // lost.
        hostContext->latencyChanged = false;
        updateLatency();
    }

    void PluginInstance::updateLatency()
    {
        const auto reported = calls.latency();

        // Without an answer the latency reported before stays in force.
        if (! reported.has_value())
            return;

        if (*reported > maximumLatencySamples)
            calls.misbehaved ("reported a latency longer than the host takes");

        // A report of 5000000 becomes 4194304; the limit also keeps the conversion to int in
        // range.
        const auto latency = (int) juce::jmin (*reported, maximumLatencySamples);

        if (latency != getLatencySamples())
            setLatencySamples (latency);
    }

    // Port and bus share an index because buses were added in port order. A disabled bus
    // contributes 0 channels but its port stays listed: a stereo main input with a stereo side
    // input turned off gives {2, 2} and {2, 0}.
    std::vector<AudioStaging::Port> PluginInstance::stagingPorts (bool isInput, const std::vector<juce::uint32>& portChannels) const
    {
        std::vector<AudioStaging::Port> ports;

        for (size_t j = 0; j < portChannels.size(); ++j)
        {
            const auto* bus = getBus (isInput, (int) j);
            ports.push_back ({ portChannels[j], bus != nullptr && bus->isEnabled() ? bus->getNumberOfChannels() : 0 });
        }

        return ports;
    }

    void PluginInstance::reset()
    {
        // Does not wait, since the audio thread may be the caller; when the lock is busy the reset
        // is dropped.
        const juce::SpinLock::ScopedTryLockType lock (processLock);

        if (lock.isLocked())
            calls.reset();
    }

    //==============================================================================
    const juce::String PluginInstance::getName() const              { return description.name; }
    bool PluginInstance::supportsDoublePrecisionProcessing() const  { return false; }
    bool PluginInstance::acceptsMidi() const                        { return noteInputPort >= 0; }
    bool PluginInstance::producesMidi() const                       { return producesMidiEvents; }

    bool PluginInstance::isMidiEffect() const
    {
        // Counts the channels of the current layout, so disabled audio buses do not stand in the
        // way.
        return getTotalNumInputChannels() == 0 && getTotalNumOutputChannels() == 0 && acceptsMidi();
    }

    double PluginInstance::getTailLengthSeconds() const
    {
        // Written as a negation so that NaN is caught along with zero, which would break the
        // division below.
        if (! (getSampleRate() > 0.0))
            return 0.0;

        const auto tail = calls.tail();

        if (! tail.has_value())
            return 0.0;

        // A tail of 96000 samples at 48000 Hz gives 2 seconds.
        return *tail > longestFiniteTailSamples ? tailForeverSeconds : *tail / getSampleRate();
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

                // Buses after the first may be off, the first may not. For ports {2, 2}, the
                // requests {2, 2} and {2, 0} pass, while {0, 2} and {1, 2} fail.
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
        // The stored counts are replaced by those of the first bus as currently laid out, or 0
        // without a bus.
        result.numInputChannels = getBusCount (true) > 0 ? getBus (true, 0)->getNumberOfChannels() : 0;
        result.numOutputChannels = getBusCount (false) > 0 ? getBus (false, 0)->getNumberOfChannels() : 0;
    }

    //==============================================================================
    void PluginInstance::readNotePorts()
    {
        // Reset first, so that the early return leaves a plug-in without note ports accepting and
        // producing no MIDI.
        noteInputPort = -1;
        useClapNoteEvents = false;
        producesMidiEvents = false;

        if (! calls.hasNotePorts())
            return;

        clap_note_port_info_t info {};

        // Port 0 is the one input used; if its info cannot be read, the plug-in counts as having
        // no note input.
        if (calls.notePortCount (true) > 0 && calls.notePortInfo (0, true, info))
        {
            noteInputPort = 0;
            noteDialects = info.supported_dialects;

            const auto speaksClap = (info.supported_dialects & CLAP_NOTE_DIALECT_CLAP) != 0;
            const auto prefersClap = info.preferred_dialect == CLAP_NOTE_DIALECT_CLAP;
            const auto speaksMidi = (info.supported_dialects & CLAP_NOTE_DIALECT_MIDI) != 0;
            // A plug-in that speaks both dialects gets CLAP notes if it prefers them and MIDI
            // otherwise; one that speaks CLAP but not MIDI gets CLAP notes whatever it prefers.
            useClapNoteEvents = speaksClap && (prefersClap || ! speaksMidi);
        }

        // One output port is enough, whatever its dialects.
        producesMidiEvents = calls.notePortCount (false) > 0;
    }
}
