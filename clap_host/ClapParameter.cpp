/*
 * Shows a plug-in's parameters to JUCE and keeps their descriptions and values current.
 * ClapParameter stores a normalised value and converts through detail::normalisedValue and
 * detail::plainValue, while texts are asked of the plug-in through the instance, with a fallback
 * when it has no answer. A host change only sets a flag for processing to pick up. In the other
 * direction, rebuildParameters adds parameters and updates known ones, refreshParameterInfo
 * updates descriptions alone, and refreshParameterValues reads values and tells the listeners.
 */
#include "clap_host/ClapParameter.h"

#include "clap_host/PluginInstance.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_set>

namespace quelvora::clap_host
{
    namespace
    {
        /** How long a value text may be at most, whatever the plug-in writes. */
        constexpr int maximumValueStringLength = 1024;

        /** The buffer a plug-in writes a value text into. */
        constexpr juce::uint32 valueTextCapacity = 256;
    }

    //==============================================================================
    ClapParameter::ClapParameter (PluginInstance& owner, const clap_param_info_t& parameterInfo, double plainValueNow)
        : instance (owner), info (parameterInfo)
    {
        value = (float) detail::normalisedValue (info, plainValueNow);
    }

    float ClapParameter::getValue() const { return value; }

    void ClapParameter::setValue (float newValue)
    {
        // The value is stored before the flag is raised, so a thread that sees pendingToPlugin set
        // also sees this value or a newer one.
        value = juce::jlimit (0.0f, 1.0f, newValue);
        pendingToPlugin = true;
        instance.hostChangedParameters();
    }

    float ClapParameter::getDefaultValue() const { return (float) detail::normalisedValue (info, info.default_value); }

    juce::String ClapParameter::getName (int maximumStringLength) const
    {
        return pluginText (info.name, sizeof (info.name)).substring (0, maximumStringLength);
    }

    // clap_param_info carries no unit, so there is no label to give.
    juce::String ClapParameter::getLabel() const { return {}; }

    int ClapParameter::getNumSteps() const
    {
        if (! isStepped())
            return juce::AudioProcessor::getDefaultNumParameterSteps();

        const auto range = info.max_value - info.min_value;

        // An empty, reversed or unreadable range still counts as two steps, which keeps the
        // division by steps - 1 in getAllValueStrings valid.
        if (std::isnan (range) || range < 1.0)
            return 2;

        // A range wider than an int can count has as many steps as an int can say.
        if (range >= (double) INT_MAX - 1.0)
            return INT_MAX;

        // Both ends count, so a range from 0 to 3 has 4 steps. The check above keeps the added 1
        // from overflowing an int.
        return juce::jmax ((int) std::llround (range) + 1, 2);
    }

    bool ClapParameter::isDiscrete() const { return isStepped(); }
    bool ClapParameter::isBoolean() const  { return isStepped() && getNumSteps() == 2; }

    juce::String ClapParameter::getText (float normalisedValue, int maximumStringLength) const
    {
        return instance.valueToText (*this, plainFor (normalisedValue)).substring (0, maximumStringLength);
    }

    float ClapParameter::getValueForText (const juce::String& text) const
    {
        // The plug-in's own reading of the text comes first; the number parsing below is the
        // fallback.
        if (const auto converted = instance.textToValue (*this, text))
            return (float) detail::normalisedValue (info, *converted);

        const auto trimmed = text.trim();

        // Text without a digit would parse as 0 and move the parameter there, so the current value
        // is returned instead.
        if (! trimmed.containsAnyOf ("0123456789"))
            return value;

        // The leading number is taken as a plain value: "-6 dB" in a range from -60 to 0 gives (-6
        // + 60) / 60 = 0.9.
        return (float) detail::normalisedValue (info, trimmed.getDoubleValue());
    }

    bool ClapParameter::isAutomatable() const
    {
        // A hidden or read-only parameter is not automatable, even if the plug-in also sets the
        // automatable flag.
        return (info.flags & CLAP_PARAM_IS_AUTOMATABLE) != 0
            && (info.flags & (CLAP_PARAM_IS_HIDDEN | CLAP_PARAM_IS_READONLY)) == 0;
    }

    bool ClapParameter::isMetaParameter() const { return false; }

    juce::StringArray ClapParameter::getAllValueStrings() const
    {
        const auto steps = getNumSteps();

        if (! isStepped() || steps > maximumValueStrings)
            return {};

        juce::StringArray strings;

        for (int j = 0; j < steps; ++j)
        {
            // Spreads the steps evenly over 0 to 1, so the position in the list is the step
            // number. With a range from 10 to 14, j = 3 gives 0.75 and plainFor makes that 13.
            const auto normalised = (float) j / (float) (steps - 1);
            strings.add (instance.valueToText (*this, plainFor (normalised)).substring (0, maximumValueStringLength));
        }

        return strings;
    }

    juce::String ClapParameter::getParameterID() const { return juce::String ((juce::uint32) info.id); }

    double ClapParameter::plainFor (double normalised) const { return detail::plainValue (info, normalised); }

    //==============================================================================
    void PluginInstance::rebuildParameters()
    {
        if (! calls.hasParams())
            return;

        // Held to the end, because descriptions, lists and staging all change here. A
        // juce::SpinLock is not re-entrant, so nothing called below may take processLock again.
        const juce::SpinLock::ScopedLockType lock (processLock);

        // Parameters the plug-in no longer lists end up with present false. They are not removed,
        // so pointers to them stay valid.
        for (auto* parameter : parameters)
            parameter->present = false;

        const auto count = calls.paramCount();
        std::unordered_set<clap_id> listed;

        for (juce::uint32 index = 0; index < count; ++index)
        {
            clap_param_info_t info {};

            if (! calls.paramInfo (index, info))
                continue;

            // A second parameter with an id already listed would take over the first one's place.
            if (! listed.insert (info.id).second)
            {
                calls.misbehaved ("lists two parameters with one id");
                continue;
            }

            // Starts from the default, which stands if paramValue writes nothing.
            auto plain = info.default_value;
            calls.paramValue (info.id, plain);

            if (auto* known = parameterWithId (info.id))
            {
                known->info = info;
                known->present = true;
                known->value = (float) detail::normalisedValue (info, plain);
                continue;
            }

            auto created = std::make_unique<ClapParameter> (*this, info, plain);
            // The raw pointer is taken before the move, which leaves created empty.
            auto* parameter = created.get();
            addHostedParameter (std::move (created));
            parameters.push_back (parameter);

            // Keeps parameterIndex sorted by id: 5 goes between 4 and 9. The id cannot be there
            // yet, since the lookup above did not find it.
            const auto place = std::upper_bound (parameterIndex.begin(), parameterIndex.end(), info.id,
                                                 [] (clap_id id, const auto& entry) { return id < entry.first; });
            parameterIndex.insert (place, { info.id, parameter });

            // The first bypass parameter found is kept; later ones do not replace it.
            if ((info.flags & CLAP_PARAM_IS_BYPASS) != 0 && bypassParameter == nullptr)
                bypassParameter = parameter;
        }

        // Grown under the lock and never shrunk here, so a smaller parameter list keeps its slots.
        if (staging.eventCapacity() < eventSlotsWanted())
            staging.resizeEvents (eventSlotsWanted());
    }

    void PluginInstance::refreshParameterInfo()
    {
        if (! calls.hasParams())
            return;

        // The thread that processes reads the info (range, flags, cookie) while it holds the lock.
        const juce::SpinLock::ScopedLockType lock (processLock);
        const auto count = calls.paramCount();

        for (juce::uint32 index = 0; index < count; ++index)
        {
            clap_param_info_t info {};

            if (! calls.paramInfo (index, info))
                continue;

            // Ids not known yet are skipped, because only rebuildParameters creates parameters.
            // The stored normalised value is not recomputed here, even if the range changed.
            if (auto* known = parameterWithId (info.id))
            {
                known->info = info;
                known->present = true;
            }
        }
    }

    void PluginInstance::refreshParameterValues()
    {
        if (! calls.canReadParamValues())
            return;

        for (auto* parameter : parameters)
        {
            double plain = 0.0;

            if (! parameter->present || ! calls.paramValue (parameter->info.id, plain))
                continue;

            const auto normalised = (float) detail::normalisedValue (parameter->info, plain);

            // exchange returns the old value, so listeners hear only of a real change. setValue is
            // bypassed on purpose: it would flag the plug-in's own value to be sent back to it.
            if (parameter->value.exchange (normalised) != normalised)
                parameter->sendValueChangedMessageToListeners (normalised);
        }
    }

    juce::String PluginInstance::valueToText (const ClapParameter& parameter, double plain) const
    {
        char text[valueTextCapacity] = {};

        if (calls.valueToText (parameter.info.id, plain, text, valueTextCapacity))
            return pluginText (text, sizeof (text));

        // Converting a NaN or a double beyond the int range to int is undefined, so NaN becomes 0
        // and the rest is limited first.
        if (parameter.isStepped())
            return juce::String (std::isnan (plain) ? 0 : (int) juce::jlimit ((double) INT_MIN, (double) INT_MAX, std::round (plain)));

        return juce::String (plain, 3);
    }

    std::optional<double> PluginInstance::textToValue (const ClapParameter& parameter, const juce::String& text) const
    {
        return calls.textToValue (parameter.info.id, text.toRawUTF8());
    }
}
