// The two offline renderers of a loaded instrument: the audibility probe and the drum preview.
// Both run on the worker's message thread, which also owns the instrument; no audio device is involved.
#include "generator_sounds/QuelvoraExternalGeneratorSounds.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace quelvora
{
    namespace
    {
        using Sounds = QuelvoraExternalGeneratorSounds;

        constexpr double renderSampleRate = 44100.0;
        // Upper bound for any settle wait, whatever the caller asks for.
        constexpr int maximumSettleMilliseconds = 5000;
        constexpr int maximumChannels = 64;

        constexpr int probeBlockSize = 512;
        // 345 blocks of 512 frames hold each probe note for about 4 seconds at 44100 Hz.
        constexpr int probeBlocksPerNote = 345;
        constexpr juce::uint8 noteVelocity = 110;
        // The loudest sample must reach this level for a probe note or a drum to count as audible.
        constexpr float audiblePeak = 0.001f;
        // Played before and after the sound's own note when it has no audition notes.
        constexpr std::array<int, 2> probeOuterNotes { 36, 72 };

        constexpr int drumBlockSize = 256;
        // The fewest blocks that cover the capture: 516 blocks give 132096 frames, 517 give
        // 132352, and the capture needs 132300.
        constexpr int drumBlocks = 517;
        constexpr int drumCaptureFrames = 132300;                  // 3 seconds
        constexpr int drumNoteOffFrame = 11025;                    // 0.25 seconds
        // Lower than audiblePeak: it only marks where the sound begins and ends, so quiet onsets
        // and tails are kept in a drum that is loud enough overall.
        constexpr float drumAudibleSample = 0.0001f;
        constexpr float drumPeakLimit = 0.95f;
        constexpr int drumLeadFrames = 16;
        constexpr int drumTailFrames = 512;
        constexpr int drumFadeInFrames = 8;
        constexpr int drumFadeOutFrames = 128;
        constexpr int wavBitsPerSample = 24;
        constexpr int wavStreamBufferBytes = 32768;

        //==============================================================================
        struct RealSettleClock final : Sounds::SettleClock
        {
            double nowMilliseconds() override { return juce::Time::getMillisecondCounterHiRes(); }
            void sleepMilliseconds (int milliseconds) override { juce::Thread::sleep (milliseconds); }
        };

        Sounds::SettleClock& realSettleClock()
        {
            static RealSettleClock clock;
            return clock;
        }

        /** The clock the renderers wait on; message thread only, like the renderers. */
        Sounds::SettleClock*& currentSettleClock()
        {
            // Returned by reference so that useSettleClock can replace the pointer itself.
            static Sounds::SettleClock* clock = &realSettleClock();
            return clock;
        }

        /** Gives an instrument time to load what it loads in the background before it is played. */
        void settleWait (int milliseconds)
        {
            auto& clock = *currentSettleClock();
            // Negative waits become 0 and longer ones are cut to 5000 ms.
            const auto end = clock.nowMilliseconds() + juce::jlimit (0, maximumSettleMilliseconds, milliseconds);

            // Ends only when the clock moves on, so a replacement clock has to advance while it
            // sleeps or is read.
            while (clock.nowMilliseconds() < end)
                clock.sleepMilliseconds (1);
        }

        /** Prepares an instrument for offline rendering and releases it (and puts its play head back)
            however the rendering ends, exceptions from plug-in code included. */
        class OfflineSession
        {
        public:
            OfflineSession (juce::AudioPluginInstance& instrumentToUse, int blockSize, juce::AudioPlayHead* playHead)
                : instrument (instrumentToUse), previousPlayHead (instrument.getPlayHead())
            {
                // A null play head means that the instrument keeps the one it has, and nothing is
                // put back later.
                if (playHead != nullptr)
                {
                    instrument.setPlayHead (playHead);
                    restorePlayHead = true;
                }

                // The buses and the offline mode are set before prepareToPlay, so the instrument
                // allocates for the layout and mode it will render in.
                instrument.enableAllBuses();
                instrument.setNonRealtime (true);
                instrument.setRateAndBufferSizeDetails (renderSampleRate, blockSize);
                instrument.prepareToPlay (renderSampleRate, blockSize);
            }

            ~OfflineSession() { release(); }

            void release()
            {
                // Lets a renderer release early; the destructor's later call then does nothing.
                if (std::exchange (released, true))
                    return;

                instrument.releaseResources();

                if (restorePlayHead)
                    instrument.setPlayHead (previousPlayHead);
            }

        private:
            juce::AudioPluginInstance& instrument;
            juce::AudioPlayHead* previousPlayHead;
            bool restorePlayHead = false, released = false;

            JUCE_DECLARE_NON_COPYABLE (OfflineSession)
        };

        bool isFinite (float sample) { return std::isfinite (sample); }

        /** Writes the kept range of a two-channel capture as a WAV file, through a temporary sibling. */
        bool writePreview (const juce::AudioBuffer<float>& capture, int start, int length, const juce::File& target)
        {
            if (! target.getParentDirectory().createDirectory())
                return false;

            // The target is replaced only by the last step. Every earlier return leaves it as it
            // was, and the temporary file is deleted with this object, after the writer and stream
            // declared below it have closed it.
            juce::TemporaryFile temporary (target);
            auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile(), wavStreamBufferBytes);

            if (! stream->openedOk())
                return false;

            juce::WavAudioFormat wav;
            // The writer takes the stream over only when it is created.
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), renderSampleRate, 2,
                                                                                   wavBitsPerSample, {}, 0));
            if (writer == nullptr)
                return false;

            // The writer deletes the stream from here on; keeping it in the unique_ptr as well
            // would delete it twice.
            stream.release();

            if (! writer->writeFromAudioSampleBuffer (capture, start, length))
                return false;

            // Destroying the writer completes the WAV header and closes the file, which must
            // happen before it is moved over the target.
            writer.reset();
            return temporary.overwriteTargetFileWithTemporary();
        }
    }

    //==============================================================================
    void QuelvoraExternalGeneratorSounds::useSettleClock (SettleClock* clock)
    {
        // Null brings the real clock back. The pointer is not owned, so a replacement must outlive
        // its use here.
        currentSettleClock() = clock != nullptr ? clock : &realSettleClock();
    }

    // Reports a steady 120 BPM in 4/4, which is two quarter notes per second and a bar every two
    // seconds. After 132300 frames the time is 3 s, the position is quarter note 6 and the last
    // bar began at 4.
    juce::Optional<juce::AudioPlayHead::PositionInfo> QuelvoraExternalGeneratorSounds::ProbePlayHead::getPosition() const
    {
        const auto seconds = (double) framesRendered / renderSampleRate;

        PositionInfo position;
        position.setIsPlaying (true);
        position.setBpm (120.0);
        position.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        position.setTimeInSamples (framesRendered);
        position.setTimeInSeconds (seconds);
        position.setPpqPosition (seconds * 2.0);
        position.setPpqPositionOfLastBarStart (4.0 * std::floor (seconds / 2.0));
        return position;
    }

    //==============================================================================
    bool QuelvoraExternalGeneratorSounds::probeInstrumentAudio (juce::AudioPluginInstance& instrument, const Sound& sound,
                                                                int settleMilliseconds, AudioProbeDiagnostics* diagnostics)
    {
        AudioProbeDiagnostics local;
        // Falls back to a local object so the code below can record without testing for null. The
        // reset that follows discards whatever the caller's object held.
        auto& seen = diagnostics != nullptr ? *diagnostics : local;
        seen = {};

        // Declared before the session so that it outlives it: the session's destructor takes this
        // play head off the instrument again.
        ProbePlayHead playHead;
        OfflineSession session (instrument, probeBlockSize, &playHead);

        juce::String error;

        if (! restoreSoundState (instrument, sound, error))
        {
            seen.failure = "restore-state: " + error;
            return false;
        }

        // Read only after the session has enabled the buses and the sound is restored, so the
        // counts describe what will be rendered.
        seen.inputChannels = instrument.getTotalNumInputChannels();
        seen.outputChannels = instrument.getTotalNumOutputChannels();

        if (! instrument.acceptsMidi()
            || juce::jmax (seen.inputChannels, seen.outputChannels) > maximumChannels
            || seen.outputChannels < 1)
        {
            seen.failure = "unsupported-midi-or-audio-layout";
            return false;
        }

        settleWait (settleMilliseconds);

        juce::AudioBuffer<float> buffer (juce::jmax (seen.inputChannels, seen.outputChannels), probeBlockSize);
        juce::MidiBuffer midi;

        // The two modes judge differently. With audition notes every one must be audible; without
        // them a single audible note out of three is enough. A sound with note 60 is tried at 36,
        // 60 and 72.
        const auto useAuditionNotes = ! sound.auditionNotes.empty();
        const auto notes = useAuditionNotes ? sound.auditionNotes
                                            : std::vector<int> { probeOuterNotes[0], sound.note, probeOuterNotes[1] };

        const auto processOneBlock = [&]
        {
            instrument.processBlock (buffer, midi);
            // Advanced after the block, so during processBlock the play head shows the position of
            // the block's first frame.
            playHead.framesRendered += probeBlockSize;
            seen.processedFrames += probeBlockSize;
        };

        for (const auto note : notes)
        {
            seen.lastNote = note;

            buffer.clear();
            midi.clear();
            // Silences the previous note, which gets no note-off, in a block of its own that is
            // not measured. Otherwise its tail could make the next note look audible.
            midi.addEvent (juce::MidiMessage::allSoundOff (sound.auditionChannel), 0);
            processOneBlock();

            auto peak = 0.0f;

            for (int block = 0; block < probeBlocksPerNote; ++block)
            {
                buffer.clear();
                midi.clear();

                if (block == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (sound.auditionChannel, note, noteVelocity), 0);

                processOneBlock();

                // Only output channels are measured; the buffer can be wider when the instrument
                // has more inputs than outputs.
                for (int channel = 0; channel < seen.outputChannels; ++channel)
                {
                    const auto* samples = buffer.getReadPointer (channel);

                    for (int frame = 0; frame < probeBlockSize; ++frame)
                    {
                        // Needs its own test, because comparisons with NaN are false and jmax
                        // would silently keep the old peak.
                        if (! isFinite (samples[frame]))
                        {
                            seen.failure = "nonfinite-audio";
                            return false;
                        }

                        peak = juce::jmax (peak, std::abs (samples[frame]));
                    }
                }
            }

            // Recorded before the verdict, so the report also shows the peak of a note that fails.
            seen.notes.emplace_back (note, peak);

            if (! useAuditionNotes && peak >= audiblePeak)
                return true;

            if (useAuditionNotes && peak < audiblePeak)
            {
                seen.failure = "inaudible-required-register";
                return false;
            }
        }

        // Reached only when every audition note was loud enough.
        if (useAuditionNotes)
            return true;

        seen.failure = "inaudible-preset";
        return false;
    }

    //==============================================================================
    bool QuelvoraExternalGeneratorSounds::renderDrum (juce::AudioPluginInstance& instrument, const Sound& sound,
                                                      const juce::File& target, int settleMilliseconds)
    {
        // Drums are rendered without a play head of their own; the instrument keeps whatever it
        // has.
        OfflineSession session (instrument, drumBlockSize, nullptr);

        juce::String error;

        if (! restoreSoundState (instrument, sound, error))
            return false;

        settleWait (settleMilliseconds);

        const auto outputs = instrument.getTotalNumOutputChannels();
        const auto channels = juce::jmax (instrument.getTotalNumInputChannels(), outputs);

        // Without an output there is nothing to capture (and no channel to read the right side from).
        if (channels > maximumChannels || outputs < 1)
            return false;

        // At least two channels, while capture always has exactly two, whatever the instrument's
        // layout.
        juce::AudioBuffer<float> buffer (juce::jmax (2, channels), drumBlockSize);
        juce::AudioBuffer<float> capture (2, drumCaptureFrames);
        capture.clear();

        // A mono instrument supplies both sides from channel 0, since jmin (1, 0) is 0; with two
        // or more outputs the right side is channel 1.
        const std::array<int, 2> sourceChannels { 0, juce::jmin (1, outputs - 1) };
        // The note-off falls inside a block: 11025 / 256 gives block 43, which starts at frame
        // 11008, so the event goes in at offset 17.
        const auto noteOffBlockStart = (drumNoteOffFrame / drumBlockSize) * drumBlockSize;

        juce::MidiBuffer midi;
        auto peak = 0.0f;
        // Start values lie outside the capture on opposite sides, so the first audible sample sets
        // both, and a silent render leaves lastAudible at -1.
        int firstAudible = drumCaptureFrames, lastAudible = -1;

        for (int block = 0; block < drumBlocks; ++block)
        {
            const auto blockStart = block * drumBlockSize;

            buffer.clear();
            midi.clear();

            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, sound.note, noteVelocity), 0);

            if (blockStart == noteOffBlockStart)
                midi.addEvent (juce::MidiMessage::noteOff (1, sound.note), drumNoteOffFrame - noteOffBlockStart);

            instrument.processBlock (buffer, midi);

            // The last block starts at frame 132096 and only 204 of its 256 frames fit into the
            // capture.
            const auto frames = juce::jmin (drumBlockSize, drumCaptureFrames - blockStart);

            for (int side = 0; side < 2; ++side)
            {
                const auto* source = buffer.getReadPointer (sourceChannels[(size_t) side]);
                auto* destination = capture.getWritePointer (side, blockStart);

                for (int frame = 0; frame < frames; ++frame)
                {
                    const auto sample = source[frame];

                    if (! isFinite (sample))
                        return false;

                    destination[frame] = sample;
                    peak = juce::jmax (peak, std::abs (sample));

                    if (std::abs (sample) > drumAudibleSample)
                    {
                        // One range serves both sides, so trimming does not shift left against
                        // right.
                        firstAudible = juce::jmin (firstAudible, blockStart + frame);
                        lastAudible = juce::jmax (lastAudible, blockStart + frame);
                    }
                }
            }
        }

        // The rest works on the capture alone, so the instrument is released before trimming and
        // writing.
        session.release();

        // Rejects a drum that is too quiet or has no more than one audible frame position.
        if (peak < audiblePeak || lastAudible < 0 || firstAudible >= lastAudible)
            return false;

        // Keeps 16 frames before the onset and a short tail after the last audible frame, within
        // the capture. With audible frames from 100 to 20000, start is 84 and length is 19916 +
        // 512 = 20428.
        const auto start = juce::jmax (firstAudible - drumLeadFrames, 0);
        const auto length = juce::jmin (drumCaptureFrames - start, lastAudible - start + drumTailFrames);

        // Only turns down: a peak of 1.9 is scaled by 0.5, while a quiet drum keeps its level.
        if (peak > drumPeakLimit)
            capture.applyGain (drumPeakLimit / peak);

        // Limiting each fade to a quarter of the length keeps the two from overlapping. A length
        // of 20428 gets 8 and 128 frames, a length of 100 gets 8 and 25.
        const auto fadeIn = juce::jmin (length / 4, drumFadeInFrames);
        const auto fadeOut = juce::jmin (length / 4, drumFadeOutFrames);

        for (int side = 0; side < 2; ++side)
        {
            auto* samples = capture.getWritePointer (side, start);

            // The first sample becomes 0 and the ninth is the first at full level, so the cut
            // start does not click.
            for (int k = 0; k < fadeIn; ++k)
                samples[k] *= (float) k / (float) fadeIn;

            // Runs from full level down to 1/128 on the last sample when the fade has its full 128
            // frames.
            for (int k = 0; k < fadeOut; ++k)
                samples[length - fadeOut + k] *= 1.0f - (float) k / (float) fadeOut;
        }

        return writePreview (capture, start, length, target);
    }
}
