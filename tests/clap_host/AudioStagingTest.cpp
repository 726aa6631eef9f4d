// The staging of one process call: which channel of processBlock's buffer each port channel reads and
// writes, what is cleared, and the input event slots.
#include "clap_host/AudioStaging.h"

#include <gtest/gtest.h>

using quelvora::clap_host::AudioStaging;

namespace
{
    bool refuse (const clap_output_events_t*, const clap_event_header_t*) { return false; }

    /** A buffer whose channel c holds 10 x (c + 1) in every sample. */
    juce::AudioBuffer<float> numberedBuffer (int channels, int samples)
    {
        juce::AudioBuffer<float> buffer (channels, samples);

        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 10.0f * (float) (c + 1), samples);

        return buffer;
    }

    /** Writes 100 x (port + 1) + channel into every frame of every output port channel. */
    void writeOutputs (const clap_process_t& process, juce::uint32 frames)
    {
        for (juce::uint32 port = 0; port < process.audio_outputs_count; ++port)
            for (juce::uint32 channel = 0; channel < process.audio_outputs[port].channel_count; ++channel)
                std::fill_n (process.audio_outputs[port].data32[channel], frames, 100.0f * (float) (port + 1) + (float) channel);
    }
}

TEST (AudioStaging, PortsReadAndWriteTheirBusesChannelsOneBusAfterAnother)
{
    AudioStaging staging (nullptr, refuse);

    // Inputs: a stereo bus, a disabled stereo bus and a three-channel port whose bus has two channels.
    // Outputs: a mono bus and a stereo bus; the buffer has five channels, the last only for input.
    staging.rebuild ({ { 2, 2 }, { 2, 0 }, { 3, 2 } }, { { 1, 1 }, { 2, 2 } }, 16);

    auto buffer = numberedBuffer (5, 8);
    staging.copyIn (buffer, 2, 4);

    clap_process_t process {};
    staging.fill (process);
    ASSERT_EQ (process.audio_inputs_count, 3u);
    ASSERT_EQ (process.audio_outputs_count, 2u);
    EXPECT_EQ (process.in_events, &staging.inputEvents());
    EXPECT_EQ (process.out_events, &staging.outputEvents());

    struct Expected { juce::uint32 port, channel; float value; };

    for (const auto& e : { Expected { 0, 0, 10.0f }, Expected { 0, 1, 20.0f }, Expected { 1, 0, 0.0f }, Expected { 1, 1, 0.0f },
                           Expected { 2, 0, 30.0f }, Expected { 2, 1, 40.0f }, Expected { 2, 2, 0.0f } })
    {
        ASSERT_EQ (process.audio_inputs[e.port].channel_count, e.port == 2 ? 3u : 2u);

        for (int frame = 0; frame < 4; ++frame)
            EXPECT_EQ (process.audio_inputs[e.port].data32[e.channel][frame], e.value) << "input port " << e.port << " channel " << e.channel;
    }

    writeOutputs (process, 4);
    staging.copyOut (buffer, 2, 4, 3, 5);

    // The mono port goes to channel 0, the stereo one to 1 and 2; channels 3 and 4 only carry input and
    // are silenced; the samples outside the sub-block stay as they were.
    const float expectedInBlock[] = { 100.0f, 200.0f, 201.0f, 0.0f, 0.0f };

    for (int c = 0; c < 5; ++c)
    {
        EXPECT_EQ (buffer.getSample (c, 2), expectedInBlock[c]) << c;
        EXPECT_EQ (buffer.getSample (c, 5), expectedInBlock[c]) << c;
        EXPECT_EQ (buffer.getSample (c, 1), 10.0f * (float) (c + 1)) << c;
        EXPECT_EQ (buffer.getSample (c, 6), 10.0f * (float) (c + 1)) << c;
    }
}

TEST (AudioStaging, OutputChannelsNoPortWritesAreCleared)
{
    AudioStaging staging (nullptr, refuse);

    // The second output bus is disabled, so the buffer's channel 1 has no port writing it.
    staging.rebuild ({}, { { 1, 1 }, { 1, 0 } }, 8);

    auto buffer = numberedBuffer (2, 8);
    clap_process_t process {};
    staging.fill (process);
    writeOutputs (process, 8);
    staging.copyOut (buffer, 0, 8, 2, 0);

    EXPECT_EQ (buffer.getSample (0, 3), 100.0f);
    EXPECT_EQ (buffer.getMagnitude (1, 0, 8), 0.0f);
}

TEST (AudioStaging, EventsFillTheSlotsUpToTheirNumberAndAreListedInOrder)
{
    AudioStaging staging (nullptr, refuse);
    staging.resizeEvents (2);
    const auto& list = staging.inputEvents();

    for (uint32_t time : { 5u, 9u })
    {
        auto* slot = staging.freeEventSlot();
        ASSERT_NE (slot, nullptr);
        slot->header.time = time;
        staging.keepEvent();
    }

    EXPECT_EQ (staging.freeEventSlot(), nullptr);
    ASSERT_EQ (list.size (&list), 2u);
    EXPECT_EQ (list.get (&list, 0)->time, 5u);
    EXPECT_EQ (list.get (&list, 1)->time, 9u);
    EXPECT_EQ (list.get (&list, 2), nullptr);

    staging.clearEvents();
    EXPECT_EQ (list.size (&list), 0u);
    EXPECT_NE (staging.freeEventSlot(), nullptr);
}
