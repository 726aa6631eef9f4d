// The generator-sound worker: one process, one instrument, one result file.
//
// Loading an instrument runs plug-in code from other makers that may hang or crash, so it happens only
// in this worker role of the executable; its parent watches it and sees a crash as a failed worker.
// Everything runs on the process's message thread, which creates, renders and destroys the instrument.
#include "generator_sounds/QuelvoraExternalGeneratorSounds.h"

#include "app/CommandLineOptions.h"
#include "app/QuelvoraUserDataPaths.h"
#include "clap_host/PresetStore.h"
#include "clap_host/QuelvoraClapPluginFormat.h"

#include <juce_cryptography/juce_cryptography.h>

namespace quelvora
{
    namespace
    {
        using Sounds = QuelvoraExternalGeneratorSounds;

        // The mere presence of this option puts the process in the worker role; runWorker ignores
        // its value.
        constexpr const char* workerOption = "--generator-sound-worker";
        // These two apply only to creation. The probe and the drum renderer prepare the instrument
        // again with their own rate and block size.
        constexpr double instanceSampleRate = 44100.0;
        constexpr int instanceBlockSize = 256;
        constexpr int maximumPrograms = 16384;
        // Counts successful drum renders only, so a silent or failed drum does not use up a place.
        constexpr int maximumRenderedDrums = 24;
        constexpr int enumerationSettleMilliseconds = 0;
        // Equals the upper clamp of the settle wait in the renderers, so raising it here alone
        // would not lengthen the wait.
        constexpr int captureSettleMilliseconds = 5000;
        constexpr int audibilitySettleMilliseconds = 2000;
        constexpr size_t maximumStateBytes = 64 * 1024 * 1024;

        void logLine (const juce::String& text)
        {
            juce::Logger::writeToLog ("[GENERATOR SOUNDS] " + text);
        }

        // Reads the first sound of the input, loads its instrument and hands both to one of three
        // jobs. Every early failure returns the failure code before any result is written, and the
        // final code depends only on what the job returned.
        int runJob (const juce::StringArray& arguments)
        {
            const auto input = commandline::optionValue (arguments, "--input").value_or (juce::String());
            const auto output = commandline::optionValue (arguments, "--output").value_or (juce::String());

            // Checked as text before a juce::File is made of either one, because juce::File
            // expects an absolute path.
            if (! isAbsolutePathText (input) || ! isAbsolutePathText (output))
            {
                logLine ("Worker needs an absolute --input and --output");
                return Sounds::workerFailureExitCode;
            }

            const auto sounds = Sounds::readFile (juce::File (input));

            if (sounds.empty())
            {
                logLine ("Worker input holds no valid sound: " + input);
                return Sounds::workerFailureExitCode;
            }

            // Only the first sound counts; further entries in the input are ignored. For an
            // enumeration it serves just as the carrier of the plug-in description.
            const auto sound = sounds.front();

            // LV2 instruments are not loadable here. The formats' order decides which one is asked
            // first for a description; each answers only for its own format name anyway.
            juce::AudioPluginFormatManager formats;
            // The manager takes ownership of each format added, so neither is deleted here.
            formats.addFormat (new juce::VST3PluginFormat());
            formats.addFormat (new QuelvoraClapPluginFormat());

            // A CLAP instrument's programs are its presets: discovered here at once, so that the list is
            // complete when it is counted.
            clap_host::presets::blockingDiscovery() = true;

            juce::String creationError;
            auto instrument = formats.createPluginInstance (sound.plugin, instanceSampleRate, instanceBlockSize, creationError);

            if (instrument == nullptr)
            {
                logLine ("Could not load the instrument " + sound.plugin.name + " (" + sound.plugin.pluginFormatName + ")");
                return Sounds::workerFailureExitCode;
            }

            const juce::File outputFile (output);
            bool written = false;

            // Only the presence of these options matters. With both given the audibility check
            // wins, and with neither the worker lists the programs.
            if (commandline::optionValue (arguments, "--verify-audio").has_value())
                written = Sounds::checkAudibility (*instrument, sound, outputFile);
            else if (commandline::optionValue (arguments, "--capture").has_value())
                written = Sounds::captureSound (*instrument, sound, outputFile);
            else
                written = Sounds::enumeratePrograms (*instrument, sound, outputFile);

            // The instance goes before the format manager that made it.
            instrument.reset();

            if (! written)
                logLine ("Worker wrote no result: " + output);

            return written ? Sounds::workerSuccessExitCode : Sounds::workerFailureExitCode;
        }
    }

    //==============================================================================
    bool QuelvoraExternalGeneratorSounds::runWorker (const juce::String& commandLine)
    {
        // True means that the command line belonged to the worker, not that the job succeeded.
        // Success or failure travels only through the application's return value.
        const auto arguments = commandline::argumentsOf (commandLine);

        if (! commandline::optionValue (arguments, workerOption).has_value())
            return false;

        const auto code = runJob (arguments);

        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->setApplicationReturnValue (code);

        return true;
    }

    // Tries three ways in a fixed order: the saved state, the default sound, then a program that
    // still has both its number and its name. If program 3 was saved as "Warm Pad" and number 3 is
    // now "Bass", the result is an error instead of the wrong sound. Both renderers call this
    // after preparing the instrument.
    bool QuelvoraExternalGeneratorSounds::restoreSoundState (juce::AudioPluginInstance& instrument, const Sound& sound,
                                                             juce::String& error)
    {
        try
        {
            // A saved state takes precedence over the program number and name. The call reports no
            // result, so true here means only that the plug-in did not throw.
            if (! sound.state.isEmpty())
            {
                instrument.setStateInformation (sound.state.getData(), (int) sound.state.getSize());
                return true;
            }

            // Program 0 named like the plug-in itself is the instrument's default sound.
            if (sound.program == 0 && sound.name.trim().equalsIgnoreCase (instrument.getName().trim()))
                return true;

            // The range is tested first, so a number from a longer, older program list is not
            // passed to the plug-in. Unlike the default-sound test above, this comparison respects
            // case.
            if (sound.program >= 0 && sound.program < instrument.getNumPrograms()
                && instrument.getProgramName (sound.program).trim() == sound.name.trim())
            {
                instrument.setCurrentProgram (sound.program);
                return true;
            }

            error = "Preset is no longer available; refresh Generator Sounds.";
        }
        catch (...)
        {
            error = "Could not restore the saved instrument sound.";
        }

        return false;
    }

    //==============================================================================
    bool QuelvoraExternalGeneratorSounds::enumeratePrograms (juce::AudioPluginInstance& instrument, const Sound& sound,
                                                             const juce::File& output)
    {
        // A count of zero skips the loop, and an empty list is still written as a valid result.
        const auto programCount = juce::jmin (instrument.getNumPrograms(), maximumPrograms);
        std::vector<Sound> kept;
        int renderedDrums = 0;

        for (int program = 0; program < programCount; ++program)
        {
            Sound found;
            found.plugin = sound.plugin;
            found.program = program;
            found.name = instrument.getProgramName (program).trim();
            found.role = classify (found.name);

            // A name that classify gives no role is left out of the list before any time goes into
            // rendering it.
            if (found.role.isEmpty())
                continue;

            // Must be set before renderDrum, which plays this note.
            found.note = programTriggerNote (found);

            if (isDrum (found.role))
            {
                if (renderedDrums < maximumRenderedDrums)
                {
                    // renderDrum selects the program again through restoreSoundState, except for a
                    // program 0 that bears the instrument's own name, which is taken as selected
                    // already.
                    instrument.setCurrentProgram (program);
                    const auto preview = programPreviewFile (output, program);

                    if (renderDrum (instrument, found, preview, enumerationSettleMilliseconds))
                    {
                        found.preview = preview;
                        ++renderedDrums;
                    }
                }

                // A drum without its one-shot is no use to the drum generator.
                if (! found.preview.existsAsFile())
                    continue;
            }

            kept.push_back (std::move (found));
        }

        // The plug-in is passed separately because the list may hold no sound to take it from.
        return writeFile (output, kept, &sound.plugin);
    }

    // Stores a sound whose state is already known. A drum must also yield a fresh one-shot, or
    // nothing is written; other roles are written without a render.
    bool QuelvoraExternalGeneratorSounds::captureSound (juce::AudioPluginInstance& instrument, const Sound& sound,
                                                        const juce::File& output)
    {
        if (sound.state.isEmpty())
            return false;

        instrument.setStateInformation (sound.state.getData(), (int) sound.state.getSize());
        auto kept = sound;

        if (isDrum (kept.role))
        {
            // Drops the preview that came with the input, so an older file cannot pass for the
            // result of this render when renderDrum fails.
            kept.preview = juce::File();
            const auto preview = output.withFileExtension (".wav");

            if (renderDrum (instrument, kept, preview, captureSettleMilliseconds))
                kept.preview = preview;

            if (! kept.preview.existsAsFile())
                return false;
        }

        return writeFile (output, { kept }, &sound.plugin);
    }

    // The return value says whether the report was written, not whether the sound is audible. An
    // inaudible or throwing instrument still gives a report, with the reason in its failure
    // attribute.
    bool QuelvoraExternalGeneratorSounds::checkAudibility (juce::AudioPluginInstance& instrument, const Sound& sound,
                                                           const juce::File& output)
    {
        AudioProbeDiagnostics seen;
        auto passed = false;

        try
        {
            // The diagnostics live outside the try block, so the notes measured before an
            // exception still reach the report.
            passed = probeInstrumentAudio (instrument, sound, audibilitySettleMilliseconds, &seen);
        }
        catch (...)
        {
            seen.failure = "plugin-exception";
        }

        // Set only once the probe has passed and the state is on disk. A sound that was heard but
        // whose state cannot be kept is therefore reported as not audible.
        auto audible = false;
        juce::String stateHash;

        if (passed)
        {
            juce::MemoryBlock state;

            try
            {
                instrument.getStateInformation (state);
            }
            catch (...)
            {
                // Discards any partly written bytes; the size of 0 then fails the range check
                // below and ends as "state-capture".
                state.reset();
            }

            if (state.getSize() >= 1 && state.getSize() <= maximumStateBytes)
            {
                // The folder is made first: an audible sound must not fail for want of its folder.
                output.getParentDirectory().createDirectory();

                if (output.withFileExtension (".state").replaceWithData (state.getData(), state.getSize()))
                {
                    audible = true;
                    // Taken over the same bytes that were just written to the .state file.
                    stateHash = juce::SHA256 (state).toHexString();
                }
                else
                {
                    seen.failure = "state-write";
                }
            }
            else
            {
                seen.failure = "state-capture";
            }
        }

        juce::XmlElement report ("AUDIO_CHECK");
        report.setAttribute ("audible", audible ? 1 : 0);
        report.setAttribute ("failure", seen.failure);
        report.setAttribute ("lastNote", seen.lastNote);
        report.setAttribute ("inputChannels", seen.inputChannels);
        report.setAttribute ("outputChannels", seen.outputChannels);
        report.setAttribute ("processedFrames", juce::String (seen.processedFrames));

        if (audible)
            report.setAttribute ("stateHash", stateHash);

        // Holds only notes that were rendered to their end. One cut short by an exception or a
        // non-finite sample shows up as lastNote but has no NOTE element.
        for (const auto& [note, peak] : seen.notes)
        {
            auto* element = report.createNewChildElement ("NOTE");
            element->setAttribute ("midi", note);
            element->setAttribute ("peak", (double) peak);
        }

        // The earlier call runs only after a passed probe, and a failed check needs the folder for
        // its report too.
        output.getParentDirectory().createDirectory();
        return report.writeTo (output);
    }
}
