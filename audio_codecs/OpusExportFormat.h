/** The export side of Opus: an audio format ("Opus", ".opus") whose writer encodes 48 kHz mono or stereo
    audio with libopus into 960-frame packets and lays them out in Ogg pages with the OpusHead and
    OpusTags headers. Its classes are private to OpusExportFormat.cpp; quelvora::audio::createOpusExportFormat
    makes the format.
*/
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace quelvora::audio
{
    /** The bit rate that an Opus export writer's encoder was set to, in bit/s; -1 for any other writer. */
    int opusWriterBitrate (juce::AudioFormatWriter& writer);
}
