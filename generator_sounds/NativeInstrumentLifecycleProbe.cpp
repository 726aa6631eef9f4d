/*
 * Drives one instrument through a small state machine, one stage step per timer tick. Loading
 * leads to settling, then to rendering a held note, then to the exercise, which either ends the
 * test or prepares another pass and goes back to settling. The stage and the counters carry the
 * position between ticks, so a step that needs more time simply returns and is called again. A
 * failure in any stage goes through the same finishing step as success, which stops the timer,
 * closes the editor before the instance and reports the verdict last.
 */
#include "generator_sounds/NativeInstrumentLifecycleProbe.h"

#include "app/BoundedFileReading.h"
#include "app/QuelvoraUserDataPaths.h"

#include <sstream>

namespace quelvora::dev
{
    namespace
    {
        // The stage member is an int that starts at 0, so loading must keep that value for the
        // first tick to load.
        enum Stage { loading = 0, settling = 1, rendering = 2, exercising = 3 };

        constexpr int midiChannel = 1;
        constexpr int testNote = 60;
        constexpr juce::uint8 testVelocity = 100;
        constexpr size_t midiBytesReserved = 2048;

        /** A rate as a stream writes a double: 44100 and 48000 without decimals. */
        juce::String rateText (double rate)
        {
            std::ostringstream stream;
            stream << rate;
            return stream.str();
        }

        juce::String millisecondsSince (double start)
        {
            return juce::String (juce::Time::getMillisecondCounterHiRes() - start, 2);
        }

        /** A new editor of the instrument, made its active one; the caller owns it. The framework of this
            build names this createEditorIfNeeded. */
        juce::AudioProcessorEditor* makeActiveEditor (juce::AudioProcessor& processor)
        {
            return processor.createEditorIfNeeded();
        }

        // Only these exercises render again after the first pass. Any other name, including an
        // empty or unknown one, ends the test after one pass.
        bool hasRenderPasses (const juce::String& exercise)
        {
            return exercise == "reset" || exercise == "rate" || exercise == "offline";
        }
    }

    //==============================================================================
    NativeInstrumentLifecycleProbe::NativeInstrumentLifecycleProbe (juce::File report, std::function<void (bool)> onComplete)
        : reportFile (std::move (report)), onDone (std::move (onComplete))
    {
        JUCE_ASSERT_MESSAGE_THREAD
        formatManager.addFormat (new juce::VST3PluginFormat());

        reportFile.getParentDirectory().createDirectory();
        // Overwrites an earlier report so its verdict cannot be mistaken for this run's. If the
        // plug-in brings the process down, the report stays without a RESULT line.
        reportFile.replaceWithText ("RUNNING native instrument lifecycle\n", false, false, "\r\n");

        exerciseName = juce::SystemStats::getEnvironmentVariable ("QUELVORA_NATIVE_LIFECYCLE_EXERCISE", {}).trim();
        log ("Exercise=" + (exerciseName.isEmpty() ? juce::String ("initial") : exerciseName));

        // Started last: loading happens in the first tick, after the constructor has returned, so
        // the callback cannot arrive during construction.
        startTimer (tickMilliseconds);
    }

    // Does not call the completion callback; destroying a running probe ends the test without a
    // verdict.
    NativeInstrumentLifecycleProbe::~NativeInstrumentLifecycleProbe()
    {
        stopTimer();
        closeEditor();
    }

    void NativeInstrumentLifecycleProbe::log (const juce::String& line)
    {
        // Each line is opened, appended and closed on its own, so the steps before a crash inside
        // the plug-in remain readable.
        reportFile.appendText (line + "\n", false, false, "\r\n");
    }

    //==============================================================================
    void NativeInstrumentLifecycleProbe::timerCallback()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        switch (stage)
        {
            case loading:    load();     break;
            case settling:   settle();   break;
            case rendering:  render();   break;
            case exercising: exercise(); break;
            default:         break;
        }
    }

    // Does all the setup in one tick: description, instance, buses, program, buffers and, for the
    // desktop exercise, the window. Any missing piece finishes the test as failed.
    void NativeInstrumentLifecycleProbe::load()
    {
        const auto descriptionPath = juce::SystemStats::getEnvironmentVariable ("QUELVORA_EXPORT_TEST_DESCRIPTION", {});
        juce::PluginDescription description;

        if (! isAbsolutePathText (descriptionPath))
            return finish (false);

        // The caller's plug-in description: one element with at most a level inside it.
        constexpr files::DocumentLimit descriptionLimit { { 1024 * 1024, files::Links::follow }, 8 };
        const auto parsed = files::parseXmlFile (juce::File (descriptionPath), descriptionLimit);

        // The refusal is only logged here; the missing root below is what fails the test.
        if (parsed.refusal.isNotEmpty())
            log ("Refused " + parsed.refusal);

        if (parsed.root == nullptr || ! description.loadFromXml (*parsed.root))
            return finish (false);

        log ("Creating " + description.name);
        juce::String error;
        instance = formatManager.createPluginInstance (description, defaultSampleRate, blockSize, error);

        if (instance == nullptr)
        {
            log (error);
            return finish (false);
        }

        log ("Preparing default supported buses");
        // Buses are enabled before preparing, since the layout has to be settled by then, and the
        // channel counts read further down include them.
        instance->enableAllBuses();
        prepare (defaultSampleRate);

        // Only the instrument's side is trimmed: a requested name with blanks around it matches nothing.
        const auto programName = juce::SystemStats::getEnvironmentVariable ("QUELVORA_EXPORT_TEST_PROGRAM_NAME", {});

        if (programName.isNotEmpty())
        {
            auto found = -1;

            // Stops at the first match, so of several programs with the same name the lowest
            // number is used.
            for (int program = 0; program < instance->getNumPrograms() && found < 0; ++program)
                if (instance->getProgramName (program).trim() == programName)
                    found = program;

            if (found < 0)
            {
                log ("Requested program missing");
                return finish (false);
            }

            log ("Selecting " + programName);
            instance->setCurrentProgram (found);
        }

        // processBlock uses one buffer for input and output, so it needs the larger of the two
        // counts, and at least two. An instrument with no input and 16 outputs gets 16 channels,
        // one with a single output gets 2.
        const auto channels = juce::jmax (2, instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());

        if (buffer.getNumChannels() != channels || buffer.getNumSamples() != blockSize)
            buffer.setSize (channels, blockSize);

        midi.ensureSize (midiBytesReserved);

        if (exerciseName == "desktop")
        {
            editor.reset (makeActiveEditor (*instance));

            if (editor == nullptr)
            {
                log ("No native editor returned");
                return finish (false);
            }

            editorWindow = std::make_unique<juce::DocumentWindow> ("Quelvora native test - " + description.name,
                                                                   juce::Colours::black, 0, true);
            editorWindow->setUsingNativeTitleBar (true);
            // The window does not own the editor; the unique_ptr does. closeEditor must therefore
            // detach the content before the editor is deleted.
            editorWindow->setContentNonOwned (editor.get(), true);
            editorWindow->centreWithSize (editor->getWidth(), editor->getHeight());
            editorWindow->setVisible (true);
            log ("Desktop peer attached; native editor is visible");
        }

        stage = settling;
        settleTicks = settleTickCount;
    }

    void NativeInstrumentLifecycleProbe::settle()
    {
        // With 20 ticks of 100 ms this waits about two seconds; rendering starts on the tick after
        // the countdown ends.
        if (--settleTicks > 0)
            return;

        log ("Rendering MIDI through the native processor directly");
        stage = rendering;
    }

    // Renders at most 8 blocks per tick so the message thread gets to run in between. A pass of
    // 260 blocks takes 33 ticks, the last with 4 blocks, and covers about 3 seconds of audio at
    // 44100 Hz.
    void NativeInstrumentLifecycleProbe::render()
    {
        for (int block = 0; block < blocksPerTick && blocksRendered < blocksPerPass; ++block)
        {
            if (! buffer.hasBeenCleared())
                buffer.clear();

            // The plug-in may have left events of its own in the buffer, and without this the
            // note-on would be sent again in the next block.
            midi.clear();

            if (blocksRendered == 0)
                midi.addEvent (juce::MidiMessage::noteOn (midiChannel, testNote, testVelocity), 0);
            else if (blocksRendered == noteOffBlock)
                midi.addEvent (juce::MidiMessage::noteOff (midiChannel, testNote, (juce::uint8) 0), 0);

            instance->processBlock (buffer, midi);

            // A buffer still flagged as cleared was not written to, so it is silent and needs no
            // scan.
            if (! buffer.hasBeenCleared())
                for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                    peak = juce::jmax (peak, buffer.getMagnitude (channel, 0, blockSize));

            ++blocksRendered;
        }

        if (blocksRendered < blocksPerPass)
            return;

        log ("Pass " + juce::String (passIndex) + " direct peak=" + juce::String (peak, 8));
        // Stays false once any pass was too quiet; a later loud pass does not make up for it.
        passed = passed && peak > audiblePeak;

        log ("Capturing state");
        // Emptied first, so a plug-in that returns nothing in this pass is not credited with the
        // state of the pass before.
        state.reset();
        instance->getStateInformation (state);
        log ("State bytes=" + juce::String ((juce::int64) state.getSize()));
        stage = exercising;
    }

    // Decides after each pass whether to go on. The editor and desktop exercises spend ticks here
    // until their counters run out, then finish; reset, rate and offline start another pass.
    void NativeInstrumentLifecycleProbe::exercise()
    {
        if (exerciseName == "editor" && editorCycles < editorCycleCount)
        {
            exerciseEditor();
            return;
        }

        // Keeps the window open for 600 ticks, about one minute, before the verdict.
        if (exerciseName == "desktop" && desktopTicks-- > 0)
            return;

        // Passes 0, 1 and 2 make three in all. The verdict needs each of them audible and the last
        // captured state not empty.
        if (passIndex >= 2 || ! hasRenderPasses (exerciseName))
            return finish (passed && ! state.isEmpty());

        ++passIndex;

        if (exerciseName == "reset")
        {
            log ("Resetting the prepared native processor");
            instance->reset();
        }
        else
        {
            log ("Releasing for native processing setup change");
            instance->releaseResources();

            // Pass 1 runs offline and pass 2 returns to realtime, so both directions of the change
            // are covered.
            if (exerciseName == "offline")
                instance->setNonRealtime (passIndex == 1);

            // The rate exercise renders at 44100, then 48000, then 44100 again.
            const auto rate = exerciseName == "rate" && passIndex == 1 ? changedSampleRate : defaultSampleRate;
            log ("Preparing rate=" + rateText (rate) + " offline=" + (instance->isNonRealtime() ? "1" : "0"));
            prepare (rate);
        }

        // Back at 0, the block counter makes render send a new note-on, and the cleared peak lets
        // the pass be judged by its own sound.
        blocksRendered = 0;
        peak = 0.0f;
        stage = settling;
        settleTicks = settleTickCount;
    }

    // Each cycle opens the editor in one tick, keeps it for 10 ticks and closes it. The next one
    // opens on a later tick, so the message loop runs between the two.
    void NativeInstrumentLifecycleProbe::exerciseEditor()
    {
        if (editor != nullptr)
        {
            if (--editorTicks <= 0)
            {
                closeEditor();
                ++editorCycles;
            }

            return;
        }

        log ("Constructing native editor " + juce::String (editorCycles + 1));
        const auto start = juce::Time::getMillisecondCounterHiRes();
        editor.reset (makeActiveEditor (*instance));
        log ("Native editor create ms=" + millisecondsSince (start));

        if (editor == nullptr)
        {
            log ("No native editor returned");
            return finish (false);
        }

        log ("Native editor bounds=" + juce::String (editor->getWidth()) + "x" + juce::String (editor->getHeight()));
        editorTicks = editorOpenTicks;
    }

    void NativeInstrumentLifecycleProbe::prepare (double sampleRate)
    {
        // prepareToPlay does not store the rate and block size in the processor; this call does,
        // so that its getters agree with what is prepared.
        instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
        instance->prepareToPlay (sampleRate, blockSize);
    }

    //==============================================================================
    void NativeInstrumentLifecycleProbe::closeEditor()
    {
        // Returns at once without an editor, which lets finish and the destructor both call it.
        if (editor == nullptr)
            return;

        log ("Destroying native editor");
        const auto start = juce::Time::getMillisecondCounterHiRes();

        if (editorWindow != nullptr)
        {
            editorWindow->clearContentComponent();
            editorWindow.reset();
        }

        // The processor remembers its active editor. Without this notice it would keep a pointer
        // to the deleted one and createEditorIfNeeded would hand it out in the next cycle.
        if (instance != nullptr)
            instance->editorBeingDeleted (editor.get());

        editor.reset();
        log ("Native editor destroy ms=" + millisecondsSince (start));
    }

    // The timer stops first so that no tick meets a missing instance. The callback comes last, and
    // no member is used after it.
    void NativeInstrumentLifecycleProbe::finish (bool verdict)
    {
        stopTimer();
        closeEditor();
        log ("Destroying native instance");

        if (instance != nullptr)
        {
            instance->releaseResources();
            instance.reset();
        }

        log (verdict ? "RESULT: PASS" : "RESULT: FAIL");

        if (onDone)
            onDone (verdict);
    }
}
