/** The command-line tests of the start-up roles.

    A text is one of the options when the framework's argument list holds it: the command line is split
    into arguments (quotes respected) and an argument matches a long option when it equals the option's
    name or is the name followed by "=" and a value.
*/
#pragma once

#include <juce_core/juce_core.h>

namespace quelvora::commandline
{
    /** The command line split as the framework's argument list splits it. */
    inline juce::ArgumentList argumentsOf (const juce::String& commandLine)
    {
        return juce::ArgumentList (juce::String(), commandLine);
    }

    /** True when the option is one of the command line's arguments. */
    inline bool hasOption (const juce::String& commandLine, juce::StringRef option)
    {
        return argumentsOf (commandLine).containsOption (option);
    }

    /** The text after "=" of the first argument made of the option, "=" and a value; empty otherwise. */
    inline juce::String optionValue (const juce::String& commandLine, juce::StringRef option)
    {
        return argumentsOf (commandLine).getValueForOption (option);
    }
}
