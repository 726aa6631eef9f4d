/** The generator-sound library: the playable sounds of installed instrument plug-ins that the
    workstation's song and drum generators read, sorted into musical roles by their names.

    The library is a folder of small XML files, one per instrument (its classified programs) or per saved
    sound, with one-shot WAV previews of the drum sounds beside them. This group of static functions holds
    the sound record, the file format and names, the classification of program names, the offline
    renderers (the audibility probe and the drum preview), and the worker process that loads one
    instrument and writes one result file.

    Nothing here keeps state apart from the library folder, worked out once per process, and the clock
    the renderers wait on.
*/
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <utility>
#include <vector>

namespace quelvora
{
    struct QuelvoraExternalGeneratorSounds
    {
        //==============================================================================
        /** One generator sound: a program of an instrument, or a saved plug-in state. */
        struct Sound
        {
            juce::PluginDescription plugin;  ///< the instrument that plays the sound
            juce::String name;               ///< a program name, or the name a saved sound was given
            juce::String role;               ///< one of roles, spelled as listed there
            juce::String genre;              ///< free text, carried through unchanged
            int program = -1;                ///< the program that selects the sound; -1 for a saved state
            int note = 60;                   ///< trigger note, MIDI 0..127
            int auditionChannel = 1;         ///< MIDI channel for auditioning, 1..16
            juce::MemoryBlock state;         ///< the plug-in state that recreates the sound; empty for a program
            juce::File preview;              ///< the drum one-shot WAV; the empty File when there is none
            std::vector<int> auditionNotes;  ///< up to 3 notes that must all sound; empty = the probe's defaults
        };

        /** The thirteen roles, drums first. Roles compare case-sensitively everywhere. */
        static constexpr std::array<const char*, 13> roles {
            "Kick", "Snare", "Clap", "Hat", "Perc", "808", "Bass", "Lead", "Keys", "Pad", "Arp", "Vocal", "FX"
        };

        /** The most audition notes a sound keeps. */
        static constexpr int maximumAuditionNotes = 3;

        //==============================================================================
        /** The library folder: "GeneratorSounds" in the PluginDatabase folder. Worked out once per
            process; not created here. */
        static juce::File folder();

        /** The result file name of an instrument's programs: "programs-" and the 64-bit hash of its
            identifier string in lower-case hexadecimal, then ".xml". The workstation finds it by this name. */
        static juce::String programsFileName (const juce::PluginDescription& instrument);

        /** A new file name for one saved sound: "saved-" and a new UUID, then ".xml". */
        static juce::String newSavedSoundFileName();

        /** The drum preview of a program in a result file: the result's name without its extension, "-",
            the program index, ".wav", in the same folder. */
        static juce::File programPreviewFile (const juce::File& resultFile, int program);

        /** A new input file for a worker: "quelvora-generator-" and a new UUID, ".xml", in the temporary folder. */
        static juce::File newWorkerInputFile();

        /** Writes the sounds (and, when given, the instrument they were read from) through a temporary
            sibling file; false leaves any previous file as it was. */
        static bool writeFile (const juce::File& file, const std::vector<Sound>& sounds,
                               const juce::PluginDescription* catalogueSource);

        /** The valid sounds of a file, in file order; empty for a missing, unreadable or foreign file. */
        static std::vector<Sound> readFile (const juce::File& file);

        /** The root element of a library file, or of a worker's input or result file, whatever its tag;
            null when the file is missing or not XML, or when it is refused (not a regular file, a
            link, too large or nested too deep), which is logged. */
        static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);

        //==============================================================================
        /** The role of a program name, or the empty text when the program is no generator sound. */
        static juce::String classify (const juce::String& name);

        /** True for the five drum roles. */
        static bool isDrum (const juce::String& role);

        /** The note that plays a sound: its stored note, except for drum programs whose names carry the
            note of the one instrument that names them so. */
        static int programTriggerNote (const Sound& sound);

        //==============================================================================
        /** What the audibility probe saw, for the caller's report. */
        struct AudioProbeDiagnostics
        {
            juce::String failure;                        ///< why the probe failed; empty when it passed
            int inputChannels = 0;
            int outputChannels = 0;
            int lastNote = -1;                           ///< the note being probed when the probe ended
            juce::int64 processedFrames = 0;
            std::vector<std::pair<int, float>> notes;    ///< (note, peak) of every note probed to its end
        };

        /** The play head of the probe: a transport playing at 120 BPM in 4/4 from frame 0. */
        class ProbePlayHead : public juce::AudioPlayHead
        {
        public:
            juce::Optional<PositionInfo> getPosition() const override;

            juce::int64 framesRendered = 0;   ///< advanced by the probe after every block
        };

        /** Renders the sound offline and tells whether it is audible: on the first of the default notes
            that sounds, or on every one of the sound's audition notes. */
        static bool probeInstrumentAudio (juce::AudioPluginInstance& instrument, const Sound& sound,
                                          int settleMilliseconds, AudioProbeDiagnostics* diagnostics);

        /** Renders a trimmed, faded one-shot of a drum sound into a 44.1 kHz 24-bit stereo WAV file. */
        static bool renderDrum (juce::AudioPluginInstance& instrument, const Sound& sound,
                                const juce::File& target, int settleMilliseconds);

        /** The clock of the settle wait before rendering; tests put in their own through useSettleClock. */
        struct SettleClock
        {
            virtual ~SettleClock() = default;
            virtual double nowMilliseconds() = 0;
            virtual void sleepMilliseconds (int milliseconds) = 0;
        };

        /** Makes the renderers wait on this clock; nullptr puts the real one back. */
        static void useSettleClock (SettleClock* clock);

        //==============================================================================
        /** The worker's exit code when its result file was written. */
        static constexpr int workerSuccessExitCode = 0;

        /** The worker's exit code when no result was written. */
        static constexpr int workerFailureExitCode = 44;

        /** Runs the worker when "--generator-sound-worker" is one of the options and returns true, with
            the application's return value set; returns false, doing nothing, otherwise. */
        static bool runWorker (const juce::String& commandLine);

        /** Puts a stored sound into a loaded instrument; false with the reason in the error text. */
        static bool restoreSoundState (juce::AudioPluginInstance& instrument, const Sound& sound, juce::String& error);

        /** The worker's three jobs on a loaded instrument; each returns true when its result was written. */
        static bool enumeratePrograms (juce::AudioPluginInstance& instrument, const Sound& sound, const juce::File& output);
        static bool captureSound (juce::AudioPluginInstance& instrument, const Sound& sound, const juce::File& output);
        static bool checkAudibility (juce::AudioPluginInstance& instrument, const Sound& sound, const juce::File& output);
    };
}
