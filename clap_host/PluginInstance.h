/** One CLAP plug-in, loaded from a ".clap" library, behind the framework's plug-in instance interface,
    so that everything that works through that interface can prepare and run it like any VST3.

    Two threads use it, as CLAP requires: the message thread (creation, activation, parameters'
    texts, destruction's last steps) and whatever thread calls processBlock (the audio thread).
    processLock separates them: the message thread takes it, processBlock only ever tries it and
    silences the block when it is busy. Every call into the plug-in goes through its PluginCalls, which
    makes the calls CLAP reserves for the audio thread with detail::audioThreadRole set, also when the
    message thread makes them.
*/
#pragma once

#include "clap_host/AudioStaging.h"
#include "clap_host/ClapParameter.h"
#include "clap_host/HostContext.h"
#include "clap_host/MidiOutputQueue.h"
#include "clap_host/Module.h"
#include "clap_host/PluginText.h"
#include "clap_host/PresetStore.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace quelvora::clap_host
{
    class PluginInstance : public juce::AudioPluginInstance,
                           private juce::Timer
    {
    public:
        //==============================================================================
        /** Loads the description's file, creates and initialises its plug-in and lays out its buses;
            nothing is activated. Null with errorText set to one line when it cannot. */
        static std::unique_ptr<PluginInstance> create (const juce::PluginDescription& description, double sampleRate,
                                                       int blockSize, juce::String& errorText);

        /** Stops and deactivates the plug-in; its destroy runs on the message thread (posted there when
            the instance is deleted on another thread while a message loop exists). */
        ~PluginInstance() override;

        //==============================================================================
        const juce::String getName() const override;
        void prepareToPlay (double sampleRate, int blockSize) override;
        void releaseResources() override;
        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
        bool supportsDoublePrecisionProcessing() const override;
        double getTailLengthSeconds() const override;
        bool acceptsMidi() const override;
        bool producesMidi() const override;
        bool isMidiEffect() const override;
        void reset() override;
        juce::AudioProcessorParameter* getBypassParameter() const override;
        juce::AudioProcessorEditor* createEditor() override;
        bool hasEditor() const override;
        int getNumPrograms() override;
        int getCurrentProgram() override;
        void setCurrentProgram (int index) override;
        const juce::String getProgramName (int index) override;
        void changeProgramName (int index, const juce::String& newName) override;
        void getStateInformation (juce::MemoryBlock& destData) override;
        void setStateInformation (const void* data, int sizeInBytes) override;
        bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
        void fillInPluginDescription (juce::PluginDescription& description) const override;

        //==============================================================================
        /** The housekeeping tick on the message thread: serves the plug-in's requests in a fixed order,
            passes its parameter reports on, flushes parameters while nothing is processed and keeps
            the cached state fresh. */
        void timerCallback() override;

        /** Housekeeping ticks per second. */
        static constexpr int housekeepingRateHz = 30;

        /** Parameters are flushed only after this long without a processed block. */
        static constexpr juce::uint32 flushAfterIdleMs = 150;

        /** The shortest time between two state snapshots. */
        static constexpr juce::uint32 stateSnapshotIntervalMs = 2000;

        /** The millisecond counter housekeeping compares with lastProcessMs; tests move it. */
        static juce::uint32 (*housekeepingClock)();

        //==============================================================================
        /** Builds the staging for the buses and calls the plug-in's activate; a refusal is logged and
            leaves the instance silent. Message thread. */
        void activatePlugin (double sampleRate, juce::uint32 maximumFrames);

        /** Stops processing when it runs and calls deactivate when the plug-in is active. */
        void deactivatePlugin();

        /** Reads which note input the plug-in has and whether it sends notes. */
        void readNotePorts();

        /** Builds or refreshes the parameter set from the plug-in; parameters are never removed. */
        void rebuildParameters();

        /** Re-reads the info of the parameters already known. */
        void refreshParameterInfo();

        /** Re-reads the values of the present parameters and tells listeners of changes. */
        void refreshParameterValues();

        /** The text of a plain value: the plug-in's own where CLAP allows asking, else a number. */
        juce::String valueToText (const ClapParameter& parameter, double plainValue) const;

        /** The plug-in's text_to_value where CLAP allows asking; nothing when it cannot answer. */
        std::optional<double> textToValue (const ClapParameter& parameter, const juce::String& text) const;

        /** The instance's try_push: what the plug-in reports while it processes or flushes. False for a
            null event, an event timed at or after the end of its sub-block, once the block has had
            maximumOutputEventsPerBlock events, and for MIDI that finds the queue full; the plug-in is
            named for each of these once. */
        static bool tryPushOutputEvent (const clap_output_events_t* list, const clap_event_header_t* event);

        /** A parameter was set by the host: the change goes to the plug-in with the next block or flush. */
        void hostChangedParameters() { paramsPendingToPlugin = true; }

        /** Restores a state block on the message thread: through "clap.state", or from the parameter
            document when the plug-in has no state of its own. */
        void loadState (const juce::MemoryBlock& block);

        /** The plug-in's presets, or null until they are known (the first call asks the preset store). */
        presets::PresetList presetRefs();

        /** Loads one preset; on another thread the load is posted to the message thread. */
        bool loadPreset (int index);

        /** The plug-in says it loaded this preset itself; it becomes the current program when listed. */
        void presetReportedLoaded (uint32_t kind, const juce::String& location, const juce::String& loadKey);

        /** The root element of the state document of a plug-in without "clap.state". */
        static constexpr const char* parameterDocumentTag = "QUELVORA_CLAP_PARAMS";

        /** The parameters in creation order. */
        const std::vector<ClapParameter*>& getClapParameters() const { return parameters; }

        /** The largest latency, in samples, reported to the framework. */
        static constexpr juce::uint32 maximumLatencySamples = 4194304;

        /** Tail lengths above this many samples mean an endless tail, reported as tailForeverSeconds. */
        static constexpr juce::uint32 longestFiniteTailSamples = 2147483646;
        static constexpr double tailForeverSeconds = 3600.0;

        /** Activation sizes: the smallest block the plug-in is activated for, and the default before the
            first activation. */
        static constexpr int minimumActivationFrames = 32;
        static constexpr juce::uint32 defaultMaxFrames = 512;

        /** Event slots beyond two per parameter, for MIDI and notes. */
        static constexpr size_t eventSlotsBesideParameters = 2048;

        /** The most output events (of every kind) one processBlock, or one flush, takes from the plug-in;
            the MIDI output queue holds as many, prepared at activation so the audio thread does not
            allocate. */
        static constexpr juce::uint32 maximumOutputEventsPerBlock = 4096;

    private:
        //==============================================================================
        /** The channels the staging gives each port, per direction in bus order. */
        struct StagedChannels
        {
            std::vector<juce::uint32> inputs, outputs;
        };

        PluginInstance (std::shared_ptr<Module> loadedModule, std::shared_ptr<detail::HostContext> context,
                        const juce::PluginDescription& createdFrom, const BusesProperties& buses,
                        StagedChannels channelsOfPorts);

        /** Stops processing (as the audio thread) and marks the plug-in inactive, under processLock;
            true when it was active, so the caller deactivates it outside the lock. */
        bool stopAndMarkInactive();

        std::vector<AudioStaging::Port> stagingPorts (bool isInput, const std::vector<juce::uint32>& portChannels) const;
        size_t eventSlotsWanted() const { return 2 * parameters.size() + eventSlotsBesideParameters; }
        void appendPendingParameterEvents();
        void silence (juce::AudioBuffer<float>& buffer, int start, int length) const;
        void processSubBlocks (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int numSamples);
        ClapParameter* parameterWithId (clap_id id) const;
        bool takeOutputEvent (const clap_event_header_t& event);
        void saveState (juce::MemoryBlock& block);
        void updateLatency();
        void announceProgramChange();

        //==============================================================================
        /** Keeps the library loaded for the life of the instance; released last. */
        std::shared_ptr<Module> module;
        std::shared_ptr<detail::HostContext> hostContext;

        /** The host context's calls into the plug-in. */
        PluginCalls& calls;
        juce::PluginDescription description;

        // The preset list and whether a request for it is outstanding; any thread.
        std::mutex presetMutex;
        presets::PresetList presetList;
        bool presetsRequested = false;
        std::atomic<int32_t> currentProgram { -1 };

        /** The channel count of each bus's default layout, in bus order. */
        std::vector<juce::uint32> inputPortChannels, outputPortChannels;

        /** What each port is given in process: every channel it declared (a port wider than the widest
            bus is processed whole, its channels beyond the bus kept apart), at least its bus's. */
        const StagedChannels stagedChannels;

        // Note input and output; written on the message thread while no block is processed.
        int32_t noteInputPort = -1;
        juce::uint32 noteDialects = 0;
        bool useClapNoteEvents = false;
        bool producesMidiEvents = false;

        // Parameters: the set changes only on the message thread under processLock.
        std::vector<ClapParameter*> parameters;
        std::vector<std::pair<clap_id, ClapParameter*>> parameterIndex;   ///< sorted by id
        ClapParameter* bypassParameter = nullptr;
        std::atomic<bool> paramsPendingToPlugin { false };
        std::atomic<bool> paramsChangedByPlugin { false };

        /** Guards the activation state, the audio staging and its event slots. */
        juce::SpinLock processLock;

        // Message thread, under processLock where the staging depends on them.
        double activeSampleRate = 0.0;
        juce::uint32 maxFrames = defaultMaxFrames;

        // The thread that processes, under processLock; subBlockFrames is 0 outside process calls.
        int64_t steadyTime = 0;
        int32_t blockOffset = 0;
        juce::uint32 subBlockFrames = 0;
        juce::uint32 outputEventsTaken = 0;
        std::atomic<juce::uint32> lastProcessMs { 0 };

        /** Rebuilt at each activation under processLock; its output list reaches takeOutputEvent. */
        AudioStaging staging { this, tryPushOutputEvent };

        /** The plug-in's MIDI output of the block being processed; written into processBlock's buffer at
            its end. Under processLock. */
        MidiOutputQueue midiOut;
        bool collectMidiOut = false;

        /** The last state saved on the message thread or loaded; what other threads are given. */
        juce::CriticalSection stateLock;
        juce::MemoryBlock cachedState;

        /** The plug-in gave no window once: hasEditor says no from then on. Set on the message thread. */
        std::atomic<bool> editorRefused { false };

        // Housekeeping, message thread: a snapshot is owed, and when the last one was taken.
        bool stateSnapshotDue = true;
        juce::uint32 lastStateSnapshotMs = 0;

        void flushParametersWhileIdle();
        void passParameterReports();
        void rescanParameters (juce::uint32 flags);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginInstance)
    };
}
