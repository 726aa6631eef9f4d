/** The scan worker role: a short-lived process of this executable that the isolated scanner starts for
    one plug-in file. It reads its arguments, prepares a fresh object of the requested format, has the
    format examine the file (this is where the plug-in's code runs), writes the descriptions it found
    to the result file and ends with an exit code that says how it went (QuelvoraScanWorkerProtocol).

    It keeps no scan state: it makes no scanner, no window and no process log, and it checks neither
    hostability nor duplicates, since the parent filters what it reads back.
*/
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

class QuelvoraIsolatedWorker
{
public:
    //==============================================================================
    /** What a worker is asked to do, as its arguments give it. */
    struct Request
    {
        juce::String plugin;     ///< the file or identifier, unchanged
        juce::String formatName; ///< "VST3" when the arguments name none
        juce::String output;     ///< the result file's path
    };

    /** The request of a worker's arguments; none when the worker option is not one of them. */
    static std::optional<Request> requestIn (const juce::StringArray& arguments);

    /** The role itself: true when the command line holds the worker option, with the process's return
        value set to the worker's exit code (when there is an application object); false when the
        process is no scan worker, and nothing was done. */
    static bool runIsolatedWorker (const juce::String& commandLine);

    //==============================================================================
    explicit QuelvoraIsolatedWorker (Request requestToUse);

    /** Examines the file and writes the result file; returns the worker's exit code. */
    int run() const;

private:
    //==============================================================================
    const Request request;

    /** A fresh format object for the requested format, chosen by its exact name; none for an unknown
        name and for a VST3 module that exports no plug-in factory. */
    std::unique_ptr<juce::AudioPluginFormat> prepareFormat() const;

    /** The result document: one element per description the format found, cleaned, in its order. */
    juce::XmlElement examine() const;

    /** Writes the result beside the output file and renames it into place; false when it could not. */
    bool writeResultFile (const juce::XmlElement& root) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelvoraIsolatedWorker)
};
