/** The developer test mode for instrument plug-ins: loads one VST3 instrument, lets it settle, renders a
    note through it and exercises its editor, reset, sample rate or offline processing, writing every step
    to a report that ends in a pass or fail verdict.

    The environment names the instrument (QUELVORA_EXPORT_TEST_DESCRIPTION, an absolute path of a plug-in
    description XML file), the program to select (QUELVORA_EXPORT_TEST_PROGRAM_NAME) and the exercise
    (QUELVORA_NATIVE_LIFECYCLE_EXERCISE: initial, desktop, editor, reset, rate or offline).

    Everything runs on the message thread, one step per timer tick; the instrument is rendered there too,
    and no audio device is opened.
*/
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace quelvora::dev
{
    class NativeInstrumentLifecycleProbe : public juce::Timer
    {
    public:
        //==============================================================================
        /** Replaces the report with its first lines and starts the test; the callback receives the
            verdict once, on the message thread. */
        NativeInstrumentLifecycleProbe (juce::File report, std::function<void (bool)> onComplete);

        /** Stops the test and closes an open editor; the instance goes without a further release. */
        ~NativeInstrumentLifecycleProbe() override;

        void timerCallback() override;

        //==============================================================================
        static constexpr int tickMilliseconds = 100;
        static constexpr double defaultSampleRate = 44100.0;
        static constexpr double changedSampleRate = 48000.0;
        static constexpr int blockSize = 512;
        static constexpr int settleTickCount = 20;
        static constexpr int blocksPerTick = 8;
        static constexpr int blocksPerPass = 260;
        static constexpr int noteOffBlock = 220;
        static constexpr float audiblePeak = 0.0001f;
        static constexpr int editorCycleCount = 3;
        static constexpr int editorOpenTicks = 10;
        static constexpr int desktopTickCount = 600;

    private:
        //==============================================================================
        void log (const juce::String& line);
        void load();
        void settle();
        void render();
        void exercise();
        void exerciseEditor();
        void prepare (double sampleRate);
        void closeEditor();
        void finish (bool verdict);

        juce::File reportFile;
        std::function<void (bool)> onDone;
        juce::AudioPluginFormatManager formatManager;
        std::unique_ptr<juce::AudioPluginInstance> instance;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        std::unique_ptr<juce::DocumentWindow> editorWindow;
        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer midi;
        juce::MemoryBlock state;
        int stage = 0;
        int settleTicks = 0;
        int blocksRendered = 0;
        int passIndex = 0;
        int editorCycles = 0;
        int editorTicks = 0;
        int desktopTicks = desktopTickCount;
        juce::String exerciseName;
        bool passed = true;
        float peak = 0.0f;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NativeInstrumentLifecycleProbe)
    };
}
