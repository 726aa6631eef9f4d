/** An in-process instrument for the renderer and worker tests: what it plays, its layout, programs and
    state are set by the test, and it logs what the host did to it. */
#pragma once

#include "generator_sounds/QuelvoraExternalGeneratorSounds.h"

#include <functional>
#include <stdexcept>

namespace quelvora::test
{
    /** The channel counts of a fake instrument's one input and one output bus (0 = no such bus). */
    struct FakeLayout
    {
        int inputs = 0, outputs = 2;
    };

    // Plays one note at a time: processBlock logs the MIDI, remembers the latest note-on and asks
    // voice for each sample. A test sets the public fields before the host's calls and reads the
    // counters and logs after them.
    class FakeInstrument final : public juce::AudioPluginInstance
    {
    public:
        using Layout = FakeLayout;

        FakeInstrument() : FakeInstrument (Layout()) {}

        // The base class gets the buses here, so the layout is settled at construction and is not
        // kept.
        explicit FakeInstrument (Layout layout, bool acceptsMidiInput = true)
            : AudioPluginInstance (busesFor (layout)), midiInput (acceptsMidiInput)
        {
        }

        /** What a sounding note plays: the sample of an output channel, by the frames since its note-on.
            A note sounds from its note-on until an all-sound-off; note-offs do not stop it. */
        std::function<float (int note, juce::int64 framesSinceNoteOn, int channel)> voice = [] (int, juce::int64, int) { return 0.0f; };

        juce::StringArray programs { "Default" };
        juce::String name = "Fake Synth";
        juce::MemoryBlock stateToGive;
        // Each flag makes its method throw before it does its work. A failing block still counts
        // in processCalls, but logs no events and does not move the frame on.
        bool throwWhileProcessing = false, throwWhileGivingState = false, throwWhileRestoring = false;

        //==============================================================================
        struct Event
        {
            juce::int64 frame;
            juce::MidiMessage message;
        };

        // These counts and the logs below run on through repeated prepareToPlay calls; nothing
        // here clears them.
        int prepareCalls = 0, releaseCalls = 0, processCalls = 0;
        double preparedRate = 0.0;
        int preparedBlockSize = 0;
        bool preparedOffline = false;
        std::vector<Event> events;
        std::vector<juce::AudioPlayHead::PositionInfo> positions;   ///< the play head's position at each block
        std::vector<int> programSelections;
        std::vector<juce::MemoryBlock> restoredStates;
        int currentProgram = 0;

        //==============================================================================
        const juce::String getName() const override { return name; }

        void fillInPluginDescription (juce::PluginDescription& description) const override
        {
            description.name = name;
            description.pluginFormatName = "Fake";
            description.manufacturerName = "Quelvora Tests";
            description.isInstrument = true;
        }

        // Starts the time line again at frame 0 and silences a held note. Events logged before
        // keep their old frames, so frames can repeat in the log.
        void prepareToPlay (double rate, int blockSize) override
        {
            ++prepareCalls;
            preparedRate = rate;
            preparedBlockSize = blockSize;
            // Read at this moment, so the host has to choose offline rendering before it prepares
            // the instrument.
            preparedOffline = isNonRealtime();
            frame = 0;
            noteOn.reset();
        }

        void releaseResources() override { ++releaseCalls; }

        // Reads all of the block's MIDI before writing a sample, so the last note-on or
        // all-sound-off in a block decides for the whole of it. A note-on at sample 100 leaves
        // samples 0 to 99 silent.
        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
        {
            ++processCalls;

            if (throwWhileProcessing)
                throw std::runtime_error ("instrument failure");

            // A block without a play head, or with one that gives no position, adds nothing, so
            // positions can be shorter than processCalls.
            if (auto* head = getPlayHead())
                if (auto position = head->getPosition())
                    positions.push_back (*position);

            for (const auto metadata : midi)
            {
                const auto message = metadata.getMessage();
                // A message at sample 10 of a block that starts at frame 512 is logged at frame
                // 522.
                events.push_back ({ frame + metadata.samplePosition, message });

                if (message.isNoteOn())
                    noteOn = { message.getNoteNumber(), frame + metadata.samplePosition };
                else if (message.isAllSoundOff())
                    noteOn.reset();
            }

            // Overwrites the output channels and leaves further channels of the buffer, as with
            // more inputs than outputs, as they came.
            for (int sample = 0; sample < buffer.getNumSamples(); ++sample)
                for (int channel = 0; channel < getTotalNumOutputChannels(); ++channel)
                    buffer.setSample (channel, sample, noteOn.has_value() && frame + sample >= noteOn->second
                                                           ? voice (noteOn->first, frame + sample - noteOn->second, channel)
                                                           : 0.0f);

            frame += buffer.getNumSamples();
        }

        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return midiInput; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }

        int getNumPrograms() override { return programs.size(); }
        int getCurrentProgram() override { return currentProgram; }
        // Logs each call, a repeated index included, and takes the index without a check.
        void setCurrentProgram (int index) override
        {
            programSelections.push_back (index);
            currentProgram = index;
        }
        const juce::String getProgramName (int index) override { return programs[index]; }
        void changeProgramName (int, const juce::String&) override {}

        void getStateInformation (juce::MemoryBlock& data) override
        {
            if (throwWhileGivingState)
                throw std::runtime_error ("state failure");

            data = stateToGive;
        }

        void setStateInformation (const void* data, int size) override
        {
            if (throwWhileRestoring)
                throw std::runtime_error ("restore failure");

            // The memory block copies the bytes, so the log stays valid after the host frees its
            // data.
            restoredStates.emplace_back (data, (size_t) size);
        }

        /** The note-ons it received, as note numbers in order. */
        std::vector<int> notesPlayed() const
        {
            std::vector<int> notes;

            for (const auto& event : events)
                if (event.message.isNoteOn())
                    notes.push_back (event.message.getNoteNumber());

            return notes;
        }

    private:
        // Static because it runs for the base class, before the members exist. withInput and
        // withOutput return a changed copy, hence the assignments.
        static BusesProperties busesFor (Layout layout)
        {
            BusesProperties buses;

            if (layout.inputs > 0)
                buses = buses.withInput ("Input", juce::AudioChannelSet::discreteChannels (layout.inputs), true);

            if (layout.outputs > 0)
                buses = buses.withOutput ("Output", juce::AudioChannelSet::discreteChannels (layout.outputs), true);

            return buses;
        }

        bool midiInput;
        juce::int64 frame = 0;
        // The note number and its starting frame, on the same count as frame; empty while nothing
        // sounds.
        std::optional<std::pair<int, juce::int64>> noteOn;
    };

    /** A settle clock that does not wait: sleeping moves its time on. */
    struct FakeSettleClock final : QuelvoraExternalGeneratorSounds::SettleClock
    {
        // Installs itself for as long as it lives. The destructor passes null rather than the
        // clock that was there before, so two must not overlap.
        FakeSettleClock() { QuelvoraExternalGeneratorSounds::useSettleClock (this); }
        ~FakeSettleClock() override { QuelvoraExternalGeneratorSounds::useSettleClock (nullptr); }

        double nowMilliseconds() override { return now; }
        void sleepMilliseconds (int milliseconds) override
        {
            // Time moves only here: after sleeping 250, now is 1250 and slept is 250.
            now += milliseconds;
            slept += milliseconds;
        }

        double now = 1000.0;
        int slept = 0;
    };

    /** A program sound of a fake instrument. */
    inline QuelvoraExternalGeneratorSounds::Sound programSound (const juce::String& name, int program, int note = 60)
    {
        QuelvoraExternalGeneratorSounds::Sound sound;
        sound.plugin.name = "Fake Synth";
        sound.plugin.pluginFormatName = "Fake";
        sound.plugin.isInstrument = true;
        sound.name = name;
        // The role follows from the name, so a test picks the role by the name it passes.
        sound.role = QuelvoraExternalGeneratorSounds::classify (name);
        sound.program = program;
        sound.note = note;
        return sound;
    }
}
