/** One parameter of a hosted CLAP plug-in, shown to the framework as a hosted parameter.

    It keeps the plug-in's clap_param_info and a normalised value (0 to 1), maps between normalised
    and plain values, and asks the plug-in for value texts only where CLAP allows it: on the message
    thread while it does not act as the audio thread. Host changes are flagged here and sent by the
    next processed block; changes the plug-in reports arrive through its output events.
*/
#pragma once

#include "clap_host/ClapAbi.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace quelvora::clap_host
{
    class PluginInstance;

    class ClapParameter : public juce::HostedAudioProcessorParameter
    {
    public:
        //==============================================================================
        ClapParameter (PluginInstance& owner, const clap_param_info_t& parameterInfo, double plainValueNow);

        float getValue() const override;
        void setValue (float newValue) override;
        float getDefaultValue() const override;
        juce::String getName (int maximumStringLength) const override;
        juce::String getLabel() const override;
        int getNumSteps() const override;
        bool isDiscrete() const override;
        bool isBoolean() const override;
        juce::String getText (float normalisedValue, int maximumStringLength) const override;
        float getValueForText (const juce::String& text) const override;
        bool isAutomatable() const override;
        bool isMetaParameter() const override;
        juce::StringArray getAllValueStrings() const override;
        juce::String getParameterID() const override;

        /** The plain value of a normalised one, rounded when the parameter is stepped. */
        double plainFor (double normalised) const;

        bool isStepped() const { return (info.flags & CLAP_PARAM_IS_STEPPED) != 0; }

        /** A stepped parameter with more steps than this lists no value strings. */
        static constexpr int maximumValueStrings = 256;

        //==============================================================================
        // Set by the plug-in's output events on the thread that processes, taken on the message thread.
        std::atomic<bool> changedByPlugin { false };
        std::atomic<int32_t> gestureBeginCount { 0 };
        std::atomic<int32_t> gestureEndCount { 0 };

        PluginInstance& instance;

        /** The plug-in's description of the parameter; written on the message thread under the
            instance's processLock, read by the thread that processes while it holds that lock. */
        clap_param_info_t info {};

        std::atomic<float> value { 0.0f };
        std::atomic<bool> pendingToPlugin { false };

        /** The plug-in listed this parameter at the last rebuild; guarded like info. */
        bool present = true;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapParameter)
    };
}
