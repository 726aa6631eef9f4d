/** The command-line tests of the start-up roles.

    A text is one of the options when one argument equals the option's name or is the name followed by
    "=" and a value. The arguments are the process's own argument array whenever the text is the process's
    command line: splitting the joined text again would cut an argument that holds a tab, a newline or
    quotes (a plug-in path handed to a worker, say) and could let part of it pass for another option.
*/
#pragma once

#include <juce_events/juce_events.h>

#include <optional>

namespace quelvora::commandline
{
    /** The arguments of a command line: the process's own when the text is its joined command line,
        otherwise the text split at white space with quoted parts kept together and unquoted. */
    inline juce::StringArray argumentsOf (const juce::String& commandLine)
    {
        if (juce::JUCEApplicationBase::getInstance() != nullptr
            && commandLine == juce::JUCEApplicationBase::getCommandLineParameters())
            return juce::JUCEApplicationBase::getCommandLineParameterArray();

        juce::StringArray arguments;

        for (const auto& token : juce::StringArray::fromTokens (commandLine, true))
            if (token.isNotEmpty())
                arguments.add (token.unquoted());

        return arguments;
    }

    /** The value of a long option: the text after the first "=" of the first argument made of the option
        and "="; an empty value for the bare option; nothing when no argument names the option. */
    inline std::optional<juce::String> optionValue (const juce::StringArray& arguments, const juce::String& option)
    {
        for (const auto& argument : arguments)
        {
            if (argument == option)
                return juce::String();

            if (argument.startsWith (option + "="))
                return argument.fromFirstOccurrenceOf ("=", false, false);
        }

        return std::nullopt;
    }

    /** True when the option is one of the command line's arguments. */
    inline bool hasOption (const juce::String& commandLine, const juce::String& option)
    {
        return optionValue (argumentsOf (commandLine), option).has_value();
    }

    /** The option's value in the command line; empty when absent or bare. */
    inline juce::String optionValue (const juce::String& commandLine, const juce::String& option)
    {
        return optionValue (argumentsOf (commandLine), option).value_or (juce::String());
    }
}
