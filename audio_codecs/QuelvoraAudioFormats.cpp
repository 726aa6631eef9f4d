/*
 * Registers the readable audio formats, serves the lossy bitrate table and passes a cancel
 * predicate on to MP3 readers. The AAC and native video functions give fixed answers, an empty
 * pointer or false, and the calls that would open or write a video also set an error text. Nothing
 * here changes state between calls.
 */
#include "audio_codecs/QuelvoraAudioFormats.h"

#include "audio_codecs/OggOpusFormat.h"
#include "audio_codecs/QuelvoraGaplessMp3Reader.h"
#include "audio_codecs/WavFloat64Format.h"

#include <array>

namespace quelvora::audio
{
    namespace
    {
        struct LossyBitrate
        {
            int kbps;
            const char* label;
        };

        // Rate and label share a row, so an index into lossyBitrateOptions also fits
        // lossyBitrateKbps: index 3 is "192 kbps" and 192.
        constexpr std::array<LossyBitrate, 6> lossyBitrates { {
            { 96, "96 kbps" }, { 128, "128 kbps" }, { 160, "160 kbps" },
            { 192, "192 kbps" }, { 256, "256 kbps" }, { 320, "320 kbps" } } };
    }

    void registerStandardFormats (juce::AudioFormatManager& manager)
    {
        manager.registerFormat (new QuelvoraGaplessMp3Format(), false);
        manager.registerBasicFormats();
        manager.registerFormat (new WavFloat64Format(), false);
        manager.registerFormat (new OggOpusFormat(), false);
    }

    std::unique_ptr<juce::AudioFormat> createAacExportFormat() { return {}; }

    bool isAacEncoderAvailable() { return false; }

    juce::StringArray lossyBitrateOptions()
    {
        juce::StringArray labels;
        for (const auto& bitrate : lossyBitrates)
            labels.add (bitrate.label);
        return labels;
    }

    int lossyBitrateKbps (int index)
    {
        // An index outside the table takes the nearest row: -1 gives 96 and 9 gives 320.
        return lossyBitrates[(size_t) juce::jlimit (0, (int) lossyBitrates.size() - 1, index)].kbps;
    }

    void setReaderCancellation (juce::AudioFormatReader& reader, std::function<bool()> shouldCancel)
    {
        // The cast gives null for a reader of another type, and the predicate is then dropped.
        if (auto* mp3 = dynamic_cast<QuelvoraGaplessMp3Reader*> (&reader))
            mp3->setCancellation (std::move (shouldCancel));
    }
}

namespace quelvora::video
{
    bool isNativeVideoSupported() { return false; }

    std::unique_ptr<NativeVideo> openNativeVideo (const juce::File&, int, juce::String& error)
    {
        error = unsupportedVideoText;
        return {};
    }

    bool writeTestVideo (const juce::File&, int, int, int, int, const std::function<void (int, juce::Image&)>&,
                         juce::String& error)
    {
        error = unsupportedVideoText;
        return false;
    }
}
