/** The entry points of the audio codec library: registering the readable formats with a format manager,
    the Opus export format, the lossy bitrate table, the MP3 reader's cancellation, and the AAC and
    native video stubs of this platform.
*/
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>

namespace quelvora::audio
{
    /** Registers, in this order, the gapless MP3 format, the framework's basic formats, the 64-bit float WAV
        format and the Ogg Opus format. The framework's WAV format stays the default; the manager owns them.
        Because the manager tries matching formats in this order, ".mp3" files reach the gapless reader first,
        while WAV and Ogg files reach this library's readers only when the framework's own refuse them. */
    void registerStandardFormats (juce::AudioFormatManager& manager);

    /** A new Opus export format ("Opus", ".opus"), owned by the caller. */
    std::unique_ptr<juce::AudioFormat> createOpusExportFormat();

    /** No AAC encoder exists on this platform: always empty. */
    std::unique_ptr<juce::AudioFormat> createAacExportFormat();

    /** False on this platform. */
    bool isAacEncoderAvailable();

    /** "96 kbps" .. "320 kbps": the quality choices of the lossy export formats. */
    juce::StringArray lossyBitrateOptions();

    /** The bit rate in kbit/s of a quality index, clamped to the table. */
    int lossyBitrateKbps (int index);

    /** Gives a gapless MP3 reader a new cancel predicate (empty: never cancelled); other readers are left
        as they are. */
    void setReaderCancellation (juce::AudioFormatReader& reader, std::function<bool()> shouldCancel);
}

namespace quelvora::video
{
    /** A native video track; none can be opened on this platform. */
    class NativeVideo
    {
    public:
        virtual ~NativeVideo() = default;
    };

    /** The error text of every video call on this platform. */
    inline constexpr const char* unsupportedVideoText = "Video track playback is available on Windows in this version.";

    /** False on this platform. */
    bool isNativeVideoSupported();

    /** Sets the error text and returns nothing. */
    std::unique_ptr<NativeVideo> openNativeVideo (const juce::File& file, int options, juce::String& error);

    /** Sets the error text and returns false without calling the frame callback. */
    bool writeTestVideo (const juce::File& file, int width, int height, int framesPerSecond, int frameCount,
                         const std::function<void (int, juce::Image&)>& renderFrame, juce::String& error);
}
